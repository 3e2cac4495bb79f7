// Waits in the middle of a print or a mail run, as the design window does, ending on
// SIGTERM, SIGHUP or SIGINT as the program does (platform::End_On_Termination_Signals): a
// print being handed to a print system client that never answers (its spool "Cards.pdf"
// written), a mail run whose script waits on a server that never answers (its card picture
// written), or an export or a preview's preparation whose cards wait for room to read their
// pictures behind a reading that never ends (the pictures' budget held by a thread at work).
// The test sends the signal.
//
//   end_on_signal print
//   end_on_signal mail <resource folder> <port on 127.0.0.1>
//   end_on_signal export|preview <folder>
//
// Prints "ready" once the handlers are set up and the run has started (for an export or a
// preview, once its workers wait for the pictures; "gave up" instead when a wait gave up
// while the budget's holder is at work). Run by the output tests.

#include "model/CRDImage.h"
#include "output/Batch_Export.h"
#include "output/Mail_Sender.h"
#include "output/Preview_Drawings.h"
#include "output/Print_Run.h"
#include "output/Sheet_Pages.h"
#include "platform/Platform.h"
#include "platform/Termination_Signals.h"
#include "platform/ui/Qt_Platform.h"
#include "programs/Local_Mail_Run.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const bool print = argc >= 2 && std::strcmp(argv[1], "print") == 0;
  const bool mail = argc >= 4 && std::strcmp(argv[1], "mail") == 0;
  const bool pictures = argc >= 3 && (std::strcmp(argv[1], "export") == 0 ||
                                      std::strcmp(argv[1], "preview") == 0);
  if (!print && !mail && !pictures) {
    std::fprintf(stderr,
                 "usage: end_on_signal print | mail <resource folder> <port> | "
                 "export|preview <folder>\n");
    return 2;
  }
  platform::Qt_Platform qt_platform;
  platform::Install(&qt_platform);
  if (!platform::End_On_Termination_Signals()) return 2;

  QImage card(100, 60, QImage::Format_RGB32);
  card.fill(Qt::gray);
  // Left to the end of the program, as the design window leaves a run under way.
  if (pictures) {
    // Eight records, each showing the one picture of the folder.
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    const QString photo = folder.filePath(QStringLiteral("photo.png"));
    if (!card.save(photo)) return 2;
    Batch_Values values;
    values.use_series = true;
    values.series.insert(QStringLiteral("Photos"), QStringList(8, photo));
    values.counted_series.insert(QStringLiteral("Photos"));
    values.Recount();
    auto frame = std::make_shared<CRDImage>();
    frame->data_source_type = 1;
    frame->batch_list_name = QStringLiteral("Photos");
    frame->setBounds(QRectF(0, 0, 100, 60));
    Card_Side_Snapshot front;
    front.frame = QRectF(0, 0, 100, 60);
    front.graphics = {frame};
    auto renderer = std::make_shared<Record_Renderer>(front, Card_Side_Snapshot(), values,
                                                      Barcode_Designer());
    // A reading that never ends holds the whole budget, taken before the run starts (a run
    // that began first could read every card before the budget was held, and never wait).
    Record_Picture_Budget& budget = renderer->Picture_Budget();
    std::atomic<bool> holding{false};
    std::thread([&budget, &holding] {
      budget.Take(budget.max());
      holding = true;
      holding.notify_all();
      // Never destroyed: exit() must not wait for this waiter.
      auto* mutex = new std::mutex;
      auto* never = new std::condition_variable;
      std::unique_lock<std::mutex> lock(*mutex);
      never->wait(lock, [] { return false; });
    }).detach();
    holding.wait(false);
    if (std::strcmp(argv[1], "export") == 0) {
      Batch_Export_Options options;
      options.folder = Batch_Output_Folder(folder.path());
      options.threads = 2;
      (new Batch_Export(*renderer, options))->start();
    } else {
      Sheet_Layout layout;
      layout.paper = QSizeF(400, 300);
      layout.Print_Row = 2;
      layout.Print_Col = 2;
      layout.Print_Card_Side = QStringLiteral("F");
      layout.label_width = 100;
      layout.label_hight = 60;
      layout.Total_Label = layout.Total_Label_Real = 8;
      (new Preview_Drawings(renderer, layout, 8, 2))->start();
    }
    auto* ready = new QTimer(&app);
    QObject::connect(ready, &QTimer::timeout, [ready, renderer] {
      // A wait that gave up while the budget's holder is at work is a fault the test names.
      const bool gave_up = renderer->Picture_Budget().given_up() > 0;
      if (!gave_up && renderer->Picture_Budget().waiting() < 2) return;
      ready->stop();
      std::printf(gave_up ? "gave up\n" : "ready\n");
      std::fflush(stdout);
    });
    ready->start(5);
    return app.exec();
  }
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
