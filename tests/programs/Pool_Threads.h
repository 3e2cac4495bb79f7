#pragma once
// What the test programs say of the threads of Qt's thread pools as they end.

#include <cstdio>
#include <cstring>
#include <string_view>

#include <dirent.h>

namespace test_programs {

// The threads of Qt's thread pools ("Thread (pooled)") that wait for work, read from the
// system (nothing of Qt's is used this late): a thread a pool has ended and joined may still
// be leaving the system's lists, but no longer waits.
inline int Pool_Threads() {
  int found = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return -1;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    char path[300];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", task->d_name);
    FILE* stat = std::fopen(path, "r");
    if (!stat) continue;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // "tid (name) state ...": the name may hold blanks and parentheses.
    const char* open = std::strchr(line, '(');
    const char* close = std::strrchr(line, ')');
    if (!read || !open || !close || close[1] != ' ') continue;
    const std::string_view name(open + 1, std::size_t(close - open - 1));
    if (name == "Thread (pooled)" && close[2] == 'S') ++found;
  }
  ::closedir(tasks);
  return found;
}

}  // namespace test_programs
