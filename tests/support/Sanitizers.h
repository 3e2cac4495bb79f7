#pragma once
// Whether this test program runs under AddressSanitizer or ThreadSanitizer. Both bring their
// own malloc (glibc's arenas, which malloc_trim gives back, hold nothing then) and reserve
// terabytes for their shadow memory (address-space limits mean nothing).

namespace test_support {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnder_Memory_Sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kUnder_Memory_Sanitizer = true;
#else
constexpr bool kUnder_Memory_Sanitizer = false;
#endif
#else
constexpr bool kUnder_Memory_Sanitizer = false;
#endif

}  // namespace test_support
