// Memory a run freed goes back to the system when the run says so: not only the large
// blocks (mapped on their own), but the small ones a card's drawing leaves between the blocks
// still in use, which malloc keeps in its arena for the next allocations.

#include "platform/Freed_Memory.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// The sanitizers bring their own malloc: glibc's arenas hold nothing for malloc_trim then.
constexpr bool kGlibc_Malloc_In_Use = !test_support::kUnder_Memory_Sanitizer;

long resident_kib() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// 64 MiB of blocks of 16 KiB (each far below the size that is mapped on its own), one in
// sixteen kept: the freed ones lie between blocks in use, where freeing alone gives nothing
// back. Returning the freed memory gives back nearly all of the 60 MiB freed.
TEST(Freed_Memory, TheSmallBlocksARunFreedGoBackToTheSystem) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "malloc here is not glibc's";
#endif
  if (!kGlibc_Malloc_In_Use) {
    GTEST_SKIP() << "the sanitizer's malloc is in use: glibc's arenas hold nothing to give back";
  }
  platform::Return_Freed_Memory();  // the thresholds fixed, whatever ran before
  constexpr std::size_t block = std::size_t(16) << 10;
  constexpr int blocks = 4096;
  std::vector<char*> all;
  for (int i = 0; i < blocks; ++i) {
    all.push_back(static_cast<char*>(std::malloc(block)));
    ASSERT_NE(all.back(), nullptr);
    std::memset(all.back(), 1 + i % 200, block);  // resident
  }
  std::vector<char*> kept;
  for (int i = 0; i < blocks; ++i) {
    if (i % 16 == 15)
      kept.push_back(all[i]);
    else
      std::free(all[i]);
  }
  const long freed_kib = long(blocks - kept.size()) * long(block / 1024);
  const long before = resident_kib();
  platform::Return_Freed_Memory();
  const long after = resident_kib();
  for (char* b : kept) std::free(b);
  EXPECT_GE(before - after, freed_kib * 3 / 4)
      << "resident " << before << " KiB before the return, " << after << " after; "
      << freed_kib << " KiB were freed";
}

}  // namespace
