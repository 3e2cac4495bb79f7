#pragma once
// What a benchmark reads of its own memory, and the folder its files go to.

#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace bench_support {

// The process's resident memory now, in KiB.
inline long Rss_Kib() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The most resident memory the process has held so far, in KiB.
inline long Peak_Rss_Kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One temporary folder for the whole run, removed at its end.
inline QTemporaryDir& Scratch() {
  static QTemporaryDir folder;
  return folder;
}

}  // namespace bench_support
