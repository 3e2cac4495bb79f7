// Waits in the middle of a print or a mail run, as the design window does, ending on
// SIGTERM, SIGHUP or SIGINT as the program does (platform::End_On_Termination_Signals): a
// print being handed to a print system client that never answers (its spool "Cards.pdf"
// written), a mail run whose script waits on a server that never answers (its card picture
// written), or an export or a preview's preparation whose cards wait for room to read their
// pictures behind a reading that never ends (the pictures' budget held by a thread at work).
// The test sends the signal.
//
//   end_on_signal [--question=patience|stop|late-yes|withdraw] print
//   end_on_signal [--question=stop|late-yes] mail <resource folder> <port on 127.0.0.1>
//   end_on_signal [--question=stop] export|preview <folder>
//
// Prints "ready" once the handlers are set up and the run has started (for an export or a
// preview, once its workers wait for the pictures; "gave up" instead when a wait gave up
// while the budget's holder is at work). With a question, a real question box is
// open meanwhile, as the user left it: the hand-over's patience question ("lp has not
// answered ..."), asked at once, or the progress sheet's stop question, asked (as Stop asks
// it) once the run waits (a print once its job goes to lp); "asked" is printed each time a
// box opens, and "closed" each time one has closed. With late-yes the stop question is
// answered Yes as soon as the stage it asked about has passed (the print system took the job,
// the server accepted the e-mail), as a user whose answer comes just too late. With withdraw,
// a print's Stop is pressed once the print system holds the job (`lp` said its id) and its
// question answered Yes at once: the job is then being withdrawn from the queue. A mail run's
// Stop is pressed once the file that the environment's STOP_WHEN names exists, when it is
// set. A print
// prints "finished" as it ends; a print or a mail run then prints "result: " and what the
// user is told of it (a print as File > Print... tells it; paragraphs joined by " | ").
// Run by the output tests.

#include "model/CRDImage.h"
#include "output/Batch_Export.h"
#include "output/Mail_Sender.h"
#include "output/Preview_Drawings.h"
#include "output/Print_Run.h"
#include "output/Sheet_Pages.h"
#include "output/ui/Send_Modeless.h"
#include "platform/Platform.h"
#include "platform/Termination_Signals.h"
#include "platform/ui/Qt_Platform.h"
#include "programs/Local_Mail_Run.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

void say(const char* word) {
  std::printf("%s\n", word);
  std::fflush(stdout);
}

// Says "asked" each time a question box is shown, and "closed" each time one is hidden.
class Question_Watch : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The box's own showing and hiding (not the window system's word about it).
    if (qobject_cast<QMessageBox*>(watched) && !event->spontaneous()) {
      if (event->type() == QEvent::Show) say("asked");
      if (event->type() == QEvent::Hide) say("closed");
    }
    return false;
  }
};

void Say_When_Asked(QApplication& app) { app.installEventFilter(new Question_Watch(&app)); }

// Answers Yes to every question box open once `passed` holds.
void Answer_Yes_Once(QApplication& app, std::function<bool()> passed) {
  auto* look = new QTimer(&app);
  QObject::connect(look, &QTimer::timeout, [passed = std::move(passed)] {
    if (!passed()) return;
    auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!open) return;
    for (QAbstractButton* button : open->buttons())
      if (button->text() == QLatin1String("Yes")) {
        button->click();
        return;
      }
  });
  look->start(5);
}

// What a run's result says, on one line.
void Say_Result(const QString& text) {
  say(("result: " + QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(" | "))
                        .replace(u'\n', u' '))
          .toUtf8()
          .constData());
}

// Presses the progress sheet's Stop once `waits` holds: its question opens and stays open.
void Ask_Stop_When(QApplication& app, std::function<bool()> waits) {
  auto* look = new QTimer(&app);
  QObject::connect(look, &QTimer::timeout, [look, waits = std::move(waits)] {
    if (!waits()) return;
    look->stop();
    Send_Modeless::defaultInstance()->_stop_btn->click();
  });
  look->start(5);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // As the design window does, the program stays when a question box, its only window, closes.
  QApplication::setQuitOnLastWindowClosed(false);
  QString question;
  if (argc >= 2 && std::strncmp(argv[1], "--question=", 11) == 0) {
    question = QString::fromLatin1(argv[1] + 11);
    --argc;
    ++argv;
  }
  const bool print = argc >= 2 && std::strcmp(argv[1], "print") == 0;
  const bool mail = argc >= 4 && std::strcmp(argv[1], "mail") == 0;
  const bool pictures = argc >= 3 && (std::strcmp(argv[1], "export") == 0 ||
                                      std::strcmp(argv[1], "preview") == 0);
  const bool late_yes = question == u"late-yes";
  const bool withdraw = question == u"withdraw";
  const bool stop_question = question == u"stop" || late_yes;
  if ((!print && !mail && !pictures) || (late_yes && pictures) ||
      (!question.isEmpty() && !stop_question &&
       !(print && (question == u"patience" || withdraw)))) {
    std::fprintf(stderr,
                 "usage: end_on_signal [--question=patience|stop|late-yes|withdraw] print | "
                 "[--question=stop|late-yes] mail <resource folder> <port> | "
                 "[--question=stop] export|preview <folder>\n");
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
    const bool exporting = std::strcmp(argv[1], "export") == 0;
    if (stop_question)
      Send_Modeless::defaultInstance()->Start_Run(
          nullptr, 8, QStringLiteral("%d / %d"),
          exporting ? Send_Modeless::Stop_Question : Send_Modeless::Preview_Stop_Question);
    if (exporting) {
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
    QObject::connect(ready, &QTimer::timeout, [ready, renderer, stop_question, &app] {
      // A wait that gave up while the budget's holder is at work is a fault the test names.
      const bool gave_up = renderer->Picture_Budget().given_up() > 0;
      if (!gave_up && renderer->Picture_Budget().waiting() < 2) return;
      ready->stop();
      say(gave_up ? "gave up" : "ready");
      if (!gave_up && stop_question) Ask_Stop_When(app, [] { return true; });
    });
    ready->start(5);
    if (stop_question) Say_When_Asked(app);
    return app.exec();
  }
  if (!question.isEmpty()) Say_When_Asked(app);
  if (print) {
    // Nobody is asked whether to wait on, but with the patience question: asked at once.
    Print_Hand_Over_Patience_ms = question == u"patience" ? 0 : INT_MAX;
    Print_Destination destination;
    destination.printer = QStringLiteral("Stand_In");
    destination.page =
        QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    auto* run = new Print_Run(
        One_Card_Job(Card_Drawing(Picture(card, QSizeF(100, 60))), destination.page), nullptr,
        destination);
    QObject::connect(run, &Print_Run::finished, [] { say("finished"); });
    Send_Modeless* sheet = Send_Modeless::defaultInstance();
    if (stop_question) {
      sheet->Start_Print_Run(nullptr, *run);
      Ask_Stop_When(app, [run] { return run->stage() == Print_Stage::Handing_Over; });
      if (late_yes) Answer_Yes_Once(app, [run] { return run->stage() == Print_Stage::Taken; });
    }
    if (withdraw) {
      sheet->Start_Print_Run(nullptr, *run);
      Ask_Stop_When(app, [run] { return run->stage() == Print_Stage::Queued; });
      Answer_Yes_Once(app, [] { return true; });
    }
    run->start();
    say("ready");
    // As File > Print... waits for its job and tells what came of it.
    run->waitForFinished();
    sheet->End_Run();
    Say_Result(Print_Document_Message(run->result(), destination, sheet->Stop_Overtaken()));
  } else {
    const Mail_Run_Settings settings = test_programs::Local_Mail_Run(
        Mail_Mode::Card, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    auto* run = new Mail_Sender(settings, [card](int, int, QString*, QString*) {
      return Picture(card, QSizeF(100, 60));
    });
    Send_Modeless* sheet = Send_Modeless::defaultInstance();
    if (stop_question) {
      sheet->Start_Mail_Run(nullptr, *run);
      // Once the file named by STOP_WHEN exists (the test makes it when the e-mail is under
      // way at its server), or at once.
      Ask_Stop_When(app, [when = qEnvironmentVariable("STOP_WHEN")] {
        return when.isEmpty() || QFileInfo::exists(when);
      });
      if (late_yes)
        Answer_Yes_Once(app, [run] {
          return run->Stage_Of_EMail() != Mail_Sender::EMail_Stage::Under_Way;
        });
    }
    run->start();
    say("ready");
    // As the mail dialog waits for its run and tells what came of it.
    run->waitForFinished();
    sheet->End_Run();
    Say_Result(Mail_Result_Message(run->result()));
  }
  return app.exec();
}
