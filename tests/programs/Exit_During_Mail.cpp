// Ends itself through Terminate, as the design window's Exit does, while a mail run waits
// for a server that never answers. The process has to end at once, with the mail script
// ended too, instead of waiting for the script's own time limit.
//
//   exit_during_mail <resource folder> <port on 127.0.0.1> <file whose appearance means: exit>
//
// Prints "exiting" when it begins to end and, as the very last thing, "result: stopped S
// sent N calls C" of the run. Run by the output tests.

#include "output/Mail_Sender.h"
#include "platform/Platform.h"
#include "platform/ui/Qt_Platform.h"
#include "programs/Local_Mail_Run.h"
#include "programs/Terminate_When.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

Mail_Sender* run = nullptr;

// Runs in exit(), after Terminate has waited for the run's worker.
void print_result() {
  if (!run) return;
  const Mail_Run_Result& r = run->result();
  std::printf("result: stopped %d sent %d calls %d\n", r.stopped ? 1 : 0, r.sent, r.calls);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: exit_during_mail <resource folder> <port> <exit file>\n");
    return 2;
  }
  platform::Qt_Platform qt_platform;
  platform::Install(&qt_platform);

  const Mail_Run_Settings settings = test_programs::Local_Mail_Run(
      Mail_Mode::No_Card, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  // Left to the end of the process, as the design window leaves its run.
  run = new Mail_Sender(settings, {});
  std::atexit(print_result);
  run->start();

  QTimer poll;
  test_programs::Terminate_When_File_Appears(poll, QString::fromLocal8Bit(argv[3]));
  return app.exec();
}
