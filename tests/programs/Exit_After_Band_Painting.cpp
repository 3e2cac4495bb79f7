// Paints a tall layer of graphics in bands, as the canvas does, so that the band painters'
// threads are left waiting for work (they end by themselves only after a while), then ends
// itself through Terminate, as the design window's Exit does.
//
//   exit_after_band_painting
//
// Prints "painted: P pool threads" once the layer is painted (the threads of thread pools
// then waiting for work) and, as the last thing exit() runs, "at exit: P pool threads": an
// idle band painter still waiting then would end by itself under exit(), destroying what it
// kept for itself (its font caches) while exit() tears down what that uses.

#include "canvas/Graphic_Layer.h"
#include "model/Shape_Control.h"
#include "platform/Platform.h"
#include "platform/ui/Qt_Platform.h"
#include "programs/Pool_Threads.h"
#include "programs/Terminate_When.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void say_at_exit() {
  std::printf("at exit: %d pool threads\n", test_programs::Pool_Threads());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  platform::Qt_Platform qt_platform;
  platform::Install(&qt_platform);
  // Registered before anything static the painting uses is made: run last of all.
  std::atexit(say_at_exit);
  // A column of shapes taller than many bands: every band painter has work.
  std::vector<Layer_Item> items;
  for (int i = 0; i < 64; ++i) {
    auto shape = std::make_shared<Shape_Control>();
    shape->setBounds(QRectF(10, 10 + i * 40, 200, 30));
    items.emplace_back(shape);
  }
  (void)Paint_Layer_In_Bands(items, QRect(0, 0, 220, 64 * 40 + 20), 1, 1);
  QTimer poll;
  test_programs::Terminate_When(
      poll, 1, [] { return true; },
      [] { std::printf("painted: %d pool threads\n", test_programs::Pool_Threads()); });
  return app.exec();
}
