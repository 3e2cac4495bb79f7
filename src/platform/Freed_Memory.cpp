#include "platform/Freed_Memory.h"

#include <cstddef>  // defines __GLIBC__ where malloc is glibc's

#if defined(__GLIBC__)
#include <malloc.h>

#include <mutex>
#endif

namespace platform {

void Return_Freed_Memory() {
#if defined(__GLIBC__)
  // Setting either size turns glibc's raising of both off for good.
  static std::once_flag fixed;
  std::call_once(fixed, [] {
    mallopt(M_MMAP_THRESHOLD, int(Large_Block_Bytes));
    mallopt(M_TRIM_THRESHOLD, int(Large_Block_Bytes));
  });
  malloc_trim(0);
#endif
}

}  // namespace platform
