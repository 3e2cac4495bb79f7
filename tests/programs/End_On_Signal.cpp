// Waits in the middle of a print or a mail run, as the design window does, ending on
// SIGTERM, SIGHUP or SIGINT as the program does (platform::End_On_Termination_Signals): a
// print being handed to a print system client that never answers (its spool "Cards.pdf"
// written), or a mail run whose script waits on a server that never answers (its card
// picture written). The test sends the signal.
//
//   end_on_signal print
//   end_on_signal mail <resource folder> <port on 127.0.0.1>
//
// Prints "ready" once the handlers are set up and the run has started. Run by the output
// tests.

#include "output/Mail_Sender.h"
#include "output/Print_Run.h"
#include "output/Sheet_Pages.h"
#include "platform/Platform.h"
#include "platform/Termination_Signals.h"
#include "platform/ui/Qt_Platform.h"
#include "programs/Local_Mail_Run.h"

#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>

#include <climits>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const bool print = argc >= 2 && std::strcmp(argv[1], "print") == 0;
  const bool mail = argc >= 4 && std::strcmp(argv[1], "mail") == 0;
  if (!print && !mail) {
    std::fprintf(stderr, "usage: end_on_signal print | mail <resource folder> <port>\n");
    return 2;
  }
  platform::Qt_Platform qt_platform;
  platform::Install(&qt_platform);
  if (!platform::End_On_Termination_Signals()) return 2;

  QImage card(100, 60, QImage::Format_RGB32);
  card.fill(Qt::gray);
  // Left to the end of the program, as the design window leaves a run under way.
  if (print) {
    Print_Hand_Over_Patience_ms = INT_MAX;  // nobody is asked whether to wait on
    Print_Destination destination;
    destination.printer = QStringLiteral("Stand_In");
    destination.page =
        QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    auto* run = new Print_Run(
        One_Card_Job(Card_Drawing(Picture(card, QSizeF(100, 60))), destination.page), nullptr,
        destination);
    run->start();
  } else {
    const Mail_Run_Settings settings = test_programs::Local_Mail_Run(
        Mail_Mode::Card, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    auto* run = new Mail_Sender(settings, [card](int, int, QString*, QString*) {
      return Picture(card, QSizeF(100, 60));
    });
    run->start();
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
