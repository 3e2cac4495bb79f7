// Handing a job to the print system's client (`lp`), with a stand-in `lp` that never
// answers: the hand-over begins only once the spool is whole, a stop ends it, and `lp` never
// outlives the program.

#include "model/Picture.h"
#include "model/Shared_Design_State.h"
#include "output/Print_Run.h"
#include "output/Sheet_Pages.h"
#include "output/ui/Send_Modeless.h"
#include "platform/Scripted_Platform.h"
#include "platform/Worker_Runs.h"
#include "support/Child_Process.h"
#include "support/Deadlock_Guard.h"
#include "support/Unanswered_Questions.h"
#include "support/Stand_In_Lp.h"
#include "support/Test_Support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using test_support::Stand_In_Lp;

class Print_Hand_Over : public test_support::Design_Test {
 protected:
  static Print_Destination Stand_In_Printer() {
    Print_Destination destination;
    destination.printer = QStringLiteral("Stand_In");
    destination.page =
        QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    return destination;
  }
  static Sheet_Job Grey_Card(const Print_Destination& destination) {
    QImage card(100, 60, QImage::Format_RGB32);
    card.fill(Qt::gray);
    return One_Card_Job(Card_Drawing(Picture(card, QSizeF(100, 60))), destination.page);
  }
};

// The job goes to the printer only once its spool is whole: when the hand-over begins, the
// run's folder in the temporary folder holds the finished PDF and nothing else (it used to
// begin before the spool was written, so a full temporary folder "began" a hand-over that
// then failed). A stop from then on ends the hand-over, whether the run's stop() or the
// progress sheet's Stop asks for it: `lp` is ended, nothing is sent, the spool goes. What
// `lp` started in turn ends with it, a helper that ignores SIGTERM included (only `lp`'s own
// process used to be ended; the helper lived on). A stop that leaves the hand-over waiting
// fails the test within a minute (the test then ends the stand-in itself), rather than
// hanging it.
TEST_F(Print_Hand_Over, AHandOverBeginsWithTheSpoolWholeAndAStopEndsIt) {
  enum class By { Run_Stop, Stop_Button };
  const struct {
    const char* what;
    By by;
  } cases[] = {{"the run's stop()", By::Run_Stop}, {"the progress sheet's Stop", By::Stop_Button}};
  const QByteArray saved_tmpdir = qgetenv("TMPDIR");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stand_In_Lp lp(Stand_In_Lp::With_Helper);
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    qputenv("TMPDIR", temporary.path().toUtf8());
    const Print_Destination destination = Stand_In_Printer();
    Print_Run run(Grey_Card(destination), nullptr, destination);
    QStringList spool_at_hand_over;
    QByteArray spool_end;
    QObject::connect(
        &run, &Print_Run::handOverBegun, &run,
        [&] {
          for (const QFileInfo& folder :
               QDir(temporary.path()).entryInfoList({"lumigrove-print-*"}, QDir::Dirs)) {
            const QDir run_folder(folder.filePath());
            spool_at_hand_over << run_folder.entryList(QDir::Files | QDir::Hidden);
            QFile spool(run_folder.filePath(QStringLiteral("Cards.pdf")));
            if (spool.open(QIODevice::ReadOnly)) spool_end = spool.readAll().trimmed().right(5);
          }
        },
        Qt::DirectConnection);
    // Once `lp` runs, the stop; the run then ends by itself, or the test ends `lp` after the
    // guard.
    bool stopped = false, rescued = false;
    QDeadlineTimer guard;
    QEventLoop loop;
    QObject::connect(&run, &Print_Run::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (!stopped) {
        if (!lp.Started()) return;
        stopped = true;
        guard.setRemainingTime(test_support::kPrompt_Guard_Ms);
        if (c.by == By::Run_Stop) run.stop();
        else Stop_SMS_Sending_Now = true;  // Stop answered with Yes
      } else if (!rescued && guard.hasExpired()) {
        rescued = true;
        ::kill(lp.Pid(), SIGKILL);
      }
    });
    tick.start();
    run.start();
    if (!run.isFinished()) loop.exec();
    tick.stop();
    test_support::Put_Back_Environment("TMPDIR", saved_tmpdir);
    ASSERT_TRUE(stopped) << "lp was never started";
    ASSERT_FALSE(rescued) << "the stop did not end the hand-over";
    EXPECT_EQ(spool_at_hand_over, QStringList{"Cards.pdf"});
    EXPECT_EQ(spool_end, QByteArray("%%EOF")) << "the spool was whole";
    const Print_Run_Result& result = run.result();
    EXPECT_TRUE(result.withdrawn);
    EXPECT_FALSE(result.closed);
    EXPECT_EQ(Print_Result_Message(result, destination.printer),
              QStringLiteral("The print was stopped before the printer \"Stand_In\" took the "
                             "job: nothing was sent to it."));
    EXPECT_TRUE(Stand_In_Lp::Gone(lp.Pid())) << "lp still runs";
    const pid_t helper = lp.Helper_Pid();
    ASSERT_GT(helper, 0);
    // Sent SIGKILL when the run ended: gone once the system has carried it out.
    QDeadlineTimer helper_guard(test_support::kPrompt_Guard_Ms);
    while (!Stand_In_Lp::Gone(helper) && !helper_guard.hasExpired()) QThread::msleep(5);
    EXPECT_TRUE(Stand_In_Lp::Gone(helper)) << "what lp started outlived it";
    EXPECT_TRUE(QDir(temporary.path()).isEmpty()) << "the spool goes with the run's folder";
  }
}

// Ends the stand-in `lp` itself when the program has not ended it within the prompt guard
// (a hand-over that a stop does not end), so that the test fails within a minute instead of
// hanging; tells whether it had to.
class Lp_Rescue {
 public:
  explicit Lp_Rescue(const Stand_In_Lp& lp)
      : thread_([this, &lp] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (done_changed_.wait_for(lock, test_support::kPrompt_Guard, [this] { return done_; }))
            return;
          rescued_ = true;
          ::kill(lp.Pid(), SIGKILL);
        }) {}
  ~Lp_Rescue() { Disarm(); }
  Lp_Rescue(const Lp_Rescue&) = delete;
  Lp_Rescue& operator=(const Lp_Rescue&) = delete;
  bool Disarm() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return rescued_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::atomic<bool> rescued_{false};
  std::thread thread_;  // last: starts after the fields it uses
};

// `lp` never outlives the program: a program that ends while its job is being handed over
// ends `lp` with it, whether it ends by Exit (which stops the hand-over and waits for it) or
// is ended outright (the system ends `lp`). The program is a forked child of the test.
TEST_F(Print_Hand_Over, LpEndsWithTheProgram) {
  struct Case {
    const char* what;
    bool exit;  // Exit; otherwise the program ends at once, the hand-over still waiting
  };
  const Case cases[] = {{"Exit", true}, {"ended outright", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stand_In_Lp lp;
    const test_support::Child_Result child = test_support::Run_In_Child([&]() -> QByteArray {
      const Print_Destination destination = Stand_In_Printer();
      // Left to the end of the program, as a print under way is.
      auto* run = new Print_Run(Grey_Card(destination), nullptr, destination);
      run->start();
      if (!lp.Wait_Until_Started()) return "lp was never started";
      if (!c.exit) return "ending";
      Lp_Rescue rescue(lp);
      platform::Finish_Work_Before_Exit();
      if (rescue.Disarm()) return "Exit did not end the hand-over";
      return Stand_In_Lp::Gone(lp.Pid()) ? "ending" : "lp still runs after Exit";
    });
    ASSERT_TRUE(child.answered()) << child.describe();
    EXPECT_EQ(child.answer, QByteArray("ending"));
    const pid_t pid = lp.Pid();
    ASSERT_GT(pid, 0);
    // Once the program is gone, so is `lp`, or the system has killed it.
    ASSERT_TRUE(Stand_In_Lp::Gone_Or_Killed(pid)) << "lp outlived the program";
    QDeadlineTimer guard(test_support::kDeadlock_Guard_Ms);
    while (!Stand_In_Lp::Gone(pid) && !guard.hasExpired()) QThread::msleep(5);
    EXPECT_TRUE(Stand_In_Lp::Gone(pid));
  }
}

// Stop pressed while the spool is being finished (the sheets painted, the job not yet handed
// to `lp`) asks what Yes does there: the job is withdrawn before the printer takes it (not
// the painting's question, that the cards begun are finished). The painting thread is held
// there until the question has been answered; Yes keeps the job from `lp`.
TEST_F(Print_Hand_Over, StopWhileTheSpoolIsFinishedAsksWhetherToWithdrawTheJob) {
  platform::Scoped_Scripted_Platform platform;
  Stand_In_Lp lp;
  QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  const QByteArray saved_tmpdir = qgetenv("TMPDIR");
  qputenv("TMPDIR", temporary.path().toUtf8());
  const Print_Destination destination = Stand_In_Printer();
  Print_Run run(Grey_Card(destination), nullptr, destination);
  std::atomic<bool> finishing{false}, held_until_answered{false};
  std::atomic<Print_Stage> stage_when_finishing{Print_Stage::Painting};
  std::promise<void> answered;
  std::future<void> answer = answered.get_future();
  QObject::connect(
      &run, &Print_Run::spoolFinishing, &run,
      [&] {
        stage_when_finishing = run.stage();
        finishing = true;
        held_until_answered =
            answer.wait_for(test_support::kPrompt_Guard) == std::future_status::ready;
      },
      Qt::DirectConnection);
  Send_Modeless* sheet = Send_Modeless::defaultInstance();
  sheet->Start_Print_Run(nullptr, run);
  bool pressed = false;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!finishing || pressed) return;
    pressed = true;
    platform.yes_no_answers.push_back(true);
    sheet->_stop_btn->click();
    answered.set_value();
  });
  tick.start();
  run.start();
  run.waitForFinished();
  tick.stop();
  sheet->End_Run();
  Stop_SMS_Sending_Now = false;
  test_support::Put_Back_Environment("TMPDIR", saved_tmpdir);
  ASSERT_TRUE(pressed) << "the spool was never finished";
  EXPECT_TRUE(held_until_answered);
  EXPECT_EQ(stage_when_finishing.load(), Print_Stage::Finishing);
  EXPECT_EQ(platform.questions, QStringList{Send_Modeless::Hand_Over_Stop_Question});
  EXPECT_TRUE(run.result().withdrawn);
  EXPECT_FALSE(run.result().closed);
  EXPECT_FALSE(lp.Started()) << "the job went to lp after Stop";
  EXPECT_TRUE(QDir(temporary.path()).isEmpty()) << "the spool goes with the run's folder";
}

// The painting thread's reading of the hand-over's clock, which the hand-over reads once
// each time it has waited on `lp` and looked whether to stop: the test's moment "Yes a
// moment before `lp` ends" is made there. Once armed and the print system holds the job
// (the run at Queued), it answers Yes (the flag Stop sets) and lets the stand-in end, and
// returns only once `lp` has ended: the hand-over's next wait then ends with `lp`, the Yes
// having come before.
struct Last_Wait_Moment {
  static inline std::atomic<const Print_Run*> run{nullptr};
  static inline std::atomic<const test_support::Stand_In_Lp*> lp{nullptr};
  static inline std::atomic<bool> made{false};
  static qint64 Clock() {
    const Print_Run* r = run;
    const test_support::Stand_In_Lp* l = lp;
    if (r && l && !made && r->stage() == Print_Stage::Queued) {
      made = true;
      Stop_SMS_Sending_Now = true;
      l->End();
      QDeadlineTimer guard(test_support::kPrompt_Guard_Ms);
      while (!test_support::Stand_In_Lp::Gone(l->Pid()) && !guard.hasExpired())
        QThread::msleep(5);
    }
    return 0;
  }
};

// Yes to the progress sheet's stop question at each moment of the hand-over, with a stand-in
// `lp` that queues the job in a queue of its own when the test lets it take the job, says
// its request id and holds until the test lets it end: each result's words against what
// the stand-in's queue holds. Before the id nothing reached the queue; once the print
// system holds the job, Yes withdraws it from the queue by its id (the job used to be
// printed while the result said that nothing was sent), or, when the queue had printed it
// meanwhile, says it is printed, in the print system's words; a Yes within `lp`'s last wait
// (it used to be lost: printed, and nothing said) is a stop all the same; after `lp` has
// ended the job is printed, as the result says.
TEST_F(Print_Hand_Over, YesOnceThePrintSystemHoldsTheJobWithdrawsItFromTheQueueOrSaysItIsPrinted) {
  enum class Moment { Before_Id, After_Id, After_Id_Printed, Last_Wait, After_Lp_Ended };
  const QString sent = QStringLiteral("1 sheet was sent to the printer \"Stand_In\".");
  const QString id = QStringLiteral("Stand_In-7");
  const struct {
    const char* what;
    Moment moment;
    QString question;  // what Stop asked ("": Yes came without the button)
    QString said;
    QStringList queue, printed, cancel_asked;
  } cases[] = {
      {"before the id", Moment::Before_Id, Send_Modeless::Hand_Over_Stop_Question,
       QStringLiteral("The print was stopped before the printer \"Stand_In\" took the job: "
                      "nothing was sent to it."),
       {}, {}, {}},
      {"after the id", Moment::After_Id, Send_Modeless::Queued_Stop_Question,
       QStringLiteral("The print was stopped: the printer \"Stand_In\" had taken the job "
                      "(Stand_In-7), and it was withdrawn from the printer's queue."),
       {}, {}, {id}},
      {"after the id, printed meanwhile", Moment::After_Id_Printed,
       Send_Modeless::Queued_Stop_Question,
       QStringLiteral("The print could not be stopped: the printer \"Stand_In\" had already "
                      "taken the job (Stand_In-7), which could not be withdrawn from its queue, "
                      "and it is printed.\n\ncancel: cancel-job failed: Stand_In-7 is already "
                      "completed - can't cancel.\n\n") +
           sent,
       {}, {id}, {id}},
      {"within lp's last wait", Moment::Last_Wait, QString(),
       QStringLiteral("The print was stopped: the printer \"Stand_In\" had taken the job "
                      "(Stand_In-7), and it was withdrawn from the printer's queue."),
       {}, {}, {id}},
      {"after lp ended", Moment::After_Lp_Ended, QString(), sent, {id}, {}, {}},
  };
  const auto saved_clock = Print_Hand_Over_Clock.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Scoped_Scripted_Platform platform;
    platform.default_yes_no = true;
    Stand_In_Lp lp(Stand_In_Lp::Queueing);
    const Print_Destination destination = Stand_In_Printer();
    Print_Run run(Grey_Card(destination), nullptr, destination);
    Last_Wait_Moment::made = false;
    Last_Wait_Moment::run = c.moment == Moment::Last_Wait ? &run : nullptr;
    Last_Wait_Moment::lp = &lp;
    Print_Hand_Over_Clock = Last_Wait_Moment::Clock;
    // After `lp` ended, the print system having taken the job: Yes then.
    if (c.moment == Moment::After_Lp_Ended)
      QObject::connect(
          &run, &Print_Run::jobTaken, &run, [] { Stop_SMS_Sending_Now = true; },
          Qt::DirectConnection);
    Send_Modeless* sheet = Send_Modeless::defaultInstance();
    sheet->Start_Print_Run(nullptr, run);
    bool done = false, rescued = false;
    QDeadlineTimer guard(test_support::kDeadlock_Guard_Ms);  // the job is painted first
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (guard.hasExpired()) {
        if (!rescued && lp.Pid() > 0) ::kill(lp.Pid(), SIGKILL);
        rescued = true;
        return;
      }
      if (done || !lp.Started()) return;
      if (c.moment == Moment::Before_Id) {
        if (run.stage() != Print_Stage::Handing_Over) return;
      } else {
        lp.Take();
        if (run.stage() != Print_Stage::Queued) return;
      }
      done = true;
      guard.setRemainingTime(test_support::kPrompt_Guard_Ms);
      switch (c.moment) {
        case Moment::After_Id_Printed:
          lp.Print_Queued();
          [[fallthrough]];
        case Moment::Before_Id:
        case Moment::After_Id:
          sheet->_stop_btn->click();
          break;
        case Moment::After_Lp_Ended:
          lp.End();
          break;
        case Moment::Last_Wait:
          break;  // made on the painting thread
      }
    });
    tick.start();
    run.start();
    run.waitForFinished();
    tick.stop();
    sheet->End_Run();
    Stop_SMS_Sending_Now = false;
    Print_Hand_Over_Clock = saved_clock;
    Last_Wait_Moment::run = nullptr;
    ASSERT_FALSE(rescued) << "the hand-over did not end (the test ended lp)";
    ASSERT_TRUE(done) << "lp never came to the moment";
    EXPECT_EQ(Last_Wait_Moment::made.load(), c.moment == Moment::Last_Wait);
    EXPECT_EQ(platform.questions, c.question.isEmpty() ? QStringList() : QStringList{c.question});
    EXPECT_EQ(Print_Result_Message(run.result(), destination.printer), c.said);
    EXPECT_EQ(lp.Queue(), c.queue) << "what the queue holds";
    EXPECT_EQ(lp.Printed(), c.printed);
    EXPECT_EQ(lp.Cancel_Asked(), c.cancel_asked);
    EXPECT_TRUE(Stand_In_Lp::Gone(lp.Pid())) << "lp still runs";
  }
}

using test_support::Unanswered_Questions;

// `lp` fails while the progress sheet's stop question is open: the failure ends the run,
// the question closes by itself (it used to stay open, with the sheet, until answered) and
// the result says the failure.
TEST_F(Print_Hand_Over, AHandOverThatFailsWhileTheStopQuestionIsOpenClosesIt) {
  Unanswered_Questions platform;
  Stand_In_Lp lp(Stand_In_Lp::Queueing);
  platform.while_open = [&] { lp.Fail(); };
  const Print_Destination destination = Stand_In_Printer();
  Print_Run run(Grey_Card(destination), nullptr, destination);
  Send_Modeless* sheet = Send_Modeless::defaultInstance();
  sheet->Start_Print_Run(nullptr, run);
  bool pressed = false;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (pressed || !lp.Started() || run.stage() != Print_Stage::Handing_Over) return;
    pressed = true;
    sheet->_stop_btn->click();
  });
  tick.start();
  run.start();
  run.waitForFinished();
  tick.stop();
  sheet->End_Run();
  Stop_SMS_Sending_Now = false;
  ASSERT_TRUE(pressed);
  EXPECT_EQ(platform.questions, QStringList{Send_Modeless::Hand_Over_Stop_Question});
  EXPECT_TRUE(platform.closed_by_itself) << "the question stayed open after lp failed";
  EXPECT_EQ(Print_Result_Message(run.result(), destination.printer),
            QStringLiteral("Nothing was sent to the printer \"Stand_In\": the print job could "
                           "not be completed.\n\nThe print system did not take the job: lp: "
                           "The printer or class is not accepting jobs."));
  EXPECT_TRUE(Stand_In_Lp::Gone(lp.Pid())) << "lp still runs";
}

}  // namespace
