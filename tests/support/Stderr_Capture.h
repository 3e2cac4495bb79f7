#pragma once
// What is written to the process's standard error (its file descriptor: libraries' own
// messages too) while a capture lives.

#include <QByteArray>

#include <cstdio>

#include <unistd.h>

namespace test_support {

class Stderr_Capture {
 public:
  Stderr_Capture() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    file_ = std::tmpfile();
    if (file_) dup2(fileno(file_), STDERR_FILENO);
  }
  ~Stderr_Capture() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    if (file_) std::fclose(file_);
  }
  QByteArray text() {
    std::fflush(stderr);
    if (!file_) return "no capture";
    std::rewind(file_);
    QByteArray all;
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file_)) > 0;)
      all.append(block, qsizetype(n));
    return all;
  }

 private:
  int saved_ = -1;
  FILE* file_ = nullptr;
};

}  // namespace test_support
