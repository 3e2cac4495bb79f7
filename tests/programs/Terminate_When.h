#pragma once
// The test programs end themselves through Terminate, as the design window's Exit does,
// once a condition holds; the event loop looks at the condition every `interval_ms`.

#include "platform/Platform.h"

#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace test_programs {

// Once `ready` holds, `say` prints what the program tells its test, then the process ends.
inline void Terminate_When(QTimer& poll, int interval_ms, std::function<bool()> ready,
                           std::function<void()> say) {
  QObject::connect(&poll, &QTimer::timeout,
                   [&poll, ready = std::move(ready), say = std::move(say)] {
                     if (!ready()) return;
                     poll.stop();
                     say();
                     std::fflush(stdout);
                     platform::Terminate(0);
                   });
  poll.start(interval_ms);
}

// Once `file` exists ("-": never), "exiting" is printed and the process ends.
inline void Terminate_When_File_Appears(QTimer& poll, const QString& file) {
  Terminate_When(
      poll, 10, [file] { return file != u"-" && QFileInfo::exists(file); },
      [] { std::printf("exiting\n"); });
}

}  // namespace test_programs
