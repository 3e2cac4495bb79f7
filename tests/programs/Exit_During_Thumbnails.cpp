// Ends itself through Terminate, as the design window's Exit does, while a browser's
// thumbnails of a folder of pictures wait for the reading budget, which a long reading holds
// (here a thread that holds the whole budget until the process ends). The process must end
// cleanly (status 0) and at once: the waits give up, and the thumbnail readers have all
// ended before exit() destroys what they use.
//
//   exit_during_thumbnails <folder>
//
// Prints "ending: W waiting" once every reader waits for the budget (after "gave up before
// the end: G" when waits gave up while the holder was at work), and, as the last thing
// exit() runs, "at exit: N reading, S served, G gave up, P pool threads": the readers still
// running then, the takes of the budget served (the holder's one, and any reading after the
// end), the waits that gave up, and the threads of thread pools still waiting for work (idle
// ones: one that ended by itself now would destroy its thread storage under exit()).

#include "library/Image_Browser_Model.h"
#include "platform/Platform.h"
#include "platform/Worker_Runs.h"
#include "platform/ui/Qt_Platform.h"
#include "programs/Pool_Threads.h"
#include "programs/Terminate_When.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

void say_at_exit() {
  const Picture_Reading_Budget& budget = Thumbnail_Reading_Budget();
  std::printf("at exit: %d reading, %lld served, %lld gave up, %d pool threads\n",
              Thumbnail_Readings_In_Flight(), static_cast<long long>(budget.served()),
              static_cast<long long>(budget.given_up()), test_programs::Pool_Threads());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: exit_during_thumbnails <folder>\n");
    return 2;
  }
  platform::Qt_Platform qt_platform;
  platform::Install(&qt_platform);
  // Registered before anything static the readers use is made: run last of all.
  std::atexit(say_at_exit);
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  for (int i = 0; i < 12; ++i) {
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 30, 200, 220));
    if (!picture.save(folder.filePath(QStringLiteral("picture%1.png").arg(i)))) return 2;
  }

  // The long reading: holds the whole budget until the process ends.
  Picture_Reading_Budget& budget = Thumbnail_Reading_Budget();
  std::mutex mutex;
  std::condition_variable ending;
  bool end = false;
  std::atomic<bool> finished{false};
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    budget.Take(budget.max());
    holding = true;
    std::unique_lock<std::mutex> lock(mutex);
    ending.wait(lock, [&] { return end; });
    budget.Give_Back(budget.max());
    finished = true;
  });
  while (!holding) std::this_thread::yield();

  Image_Browser_Model model;
  model.List_Picture_Folder(folder.path());
  for (int row = 0; row < model.rowCount(); ++row)  // every one shown at once
    model.data(model.index(row), Qt::DecorationRole);

  // Registered after the readers, so asked to stop after them.
  platform::Running_Work reading(
      [&] {
        {
          std::lock_guard<std::mutex> lock(mutex);
          end = true;
        }
        ending.notify_all();
      },
      [&] { return finished.load(); });

  QTimer poll;
  test_programs::Terminate_When(
      poll, 1,
      [&] {
        // Or a wait gave up while the holder was at work (a fault): said, and ended too.
        const int readers = Thumbnail_Readings_In_Flight();
        return (readers > 0 && budget.waiting() == readers) || budget.given_up() > 0;
      },
      [&] {
        if (budget.given_up() > 0)
          std::printf("gave up before the end: %lld\n", static_cast<long long>(budget.given_up()));
        std::printf("ending: %d waiting\n", budget.waiting());
        holder.detach();  // it ends with the process's end of work
      });
  return app.exec();
}
