// Handing a job to the print system's client (`lp`), with a stand-in `lp` that never
// answers: the hand-over begins only once the spool is whole, a stop ends it, and `lp` never
// outlives the program.

#include "model/Picture.h"
#include "model/Shared_Design_State.h"
#include "output/Print_Run.h"
#include "output/Print_Run_Queue.h"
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

// The hand-over's clock, which the hand-over reads once each time it has waited on `lp` and
// looked whether to stop. It stands still unless a test moves it (now), counts its
// readings (so that a test knows the hand-over has read what `lp` said since a moment), and
// makes the moment "Yes a moment before `lp` ends" on the painting thread: once armed and
// the print system holds the job (the run at Queued), it answers Yes (the flag Stop sets)
// and lets the stand-in end, and returns only once `lp` has ended: the hand-over's next
// wait then ends with `lp`, the Yes having come before. In place while the object lives.
class Hand_Over_Clock {
 public:
  Hand_Over_Clock() : saved_(Print_Hand_Over_Clock.load()) {
    now = 0;
    reads = 0;
    last_wait_run = nullptr;
    made = false;
    Print_Hand_Over_Clock = Read;
  }
  ~Hand_Over_Clock() {
    Print_Hand_Over_Clock = saved_;
    last_wait_run = nullptr;
  }
  Hand_Over_Clock(const Hand_Over_Clock&) = delete;
  Hand_Over_Clock& operator=(const Hand_Over_Clock&) = delete;
  // Arms the moment before `lp` ends.
  void Yes_In_Last_Wait(const Print_Run& run, const Stand_In_Lp& lp) {
    stand_in = &lp;
    last_wait_run = &run;
  }

  static inline std::atomic<qint64> now{0};
  static inline std::atomic<long> reads{0};
  static inline std::atomic<bool> made{false};

 private:
  static qint64 Read() {
    const Print_Run* r = last_wait_run;
    const Stand_In_Lp* l = stand_in;
    if (r && l && !made && r->stage() == Print_Stage::Queued) {
      made = true;
      Stop_SMS_Sending_Now = true;
      l->End();
      QDeadlineTimer guard(test_support::kPrompt_Guard_Ms);
      while (!Stand_In_Lp::Gone(l->Pid()) && !guard.hasExpired()) QThread::msleep(5);
    }
    ++reads;
    return now;
  }
  static inline std::atomic<const Print_Run*> last_wait_run{nullptr};
  static inline std::atomic<const Stand_In_Lp*> stand_in{nullptr};
  qint64 (*saved_)();
};

// The print system's id of a job in what its clients say, in any language: a whole id
// (the queue's name, '-' and the number up to the first character that cannot continue
// it, a full-width bracket included), never a longer queue's name nor a part of a number.
TEST_F(Print_Hand_Over, AJobIdIsReadWholeInAnyLanguage) {
  const struct {
    QString line, id;
  } cases[] = {
      {QStringLiteral("request id is Office-43 (1 file(s))"), QStringLiteral("Office-43")},
      {QStringLiteral("请求 ID 为 Office-43（1 个文件）"), QStringLiteral("Office-43")},
      {QStringLiteral("Anfrage-ID ist Office-43 (1 Datei(en))"), QStringLiteral("Office-43")},
      {QStringLiteral("リクエスト ID は Office-43 です (1 個のファイル)"),
       QStringLiteral("Office-43")},
      {QStringLiteral("打印机 Office 正在打印 Office-7。从 Mon 开始启用"),
       QStringLiteral("Office-7")},
      {QStringLiteral("Drucker Office druckt jetzt Office-7.  Aktiviert seit Mon"),
       QStringLiteral("Office-7")},
      {QStringLiteral("request id is BackOffice-12 (1 file(s))"), QString()},
      {QStringLiteral("request id is Office-"), QString()},
      {QStringLiteral("Office-120         root     1024   Mon Dec 14 2026"),
       QStringLiteral("Office-120")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Job_Id_In(c.line, QStringLiteral("Office")), c.id) << c.line.toStdString();
  // Lines are read whole: a line written in parts is read once its end has come.
  Whole_Lines lines;
  EXPECT_EQ(lines.Add("request id is Office-1"), QStringList());
  EXPECT_EQ(lines.Add("0 (1 file(s))\nnext"), QStringList{"request id is Office-10 (1 file(s))"});
  EXPECT_EQ(lines.Rest(), QStringLiteral("next"));
}

// Yes to the progress sheet's stop question at each moment of the hand-over, with a stand-in
// `lp`, `cancel` and `lpstat` that stand for a print system with a queue of its own (jobs
// waiting, being printed, printed), in Chinese, German and English: each result's words
// against what the stand-in's queue holds. Before the id nothing reached the queue. Once the
// print system holds the job, Yes learns its state first: withdrawn from the queue while it
// waits; cancelled while the printer prints it, which may then be printed in part or whole
// (it used to say "withdrawn" of a job cups-pdf had written whole); left alone once printed,
// which the result says. A Chinese `lp`'s id, followed by a full-width bracket, is read (it
// used to be missed: "nothing was sent", and the job printed). An id line written in two
// parts is read whole (the id's first digit was taken for the whole number, and another
// user's job cancelled). `lp` ended by the stop before it said an id, its job queued all the
// same: the job of the hand-over's mark (newer than the jobs queued before, this user's, of
// the spool's size) is withdrawn, another user's job and one of this user's of another size
// that came in meanwhile are not (it used to say "nothing was sent", and the job printed). A
// Yes within `lp`'s last wait is a stop all the same; after `lp` has ended the job is
// printed, as the result says.
TEST_F(Print_Hand_Over, YesOnceThePrintSystemHoldsTheJobSaysWhatTheQueueHolds) {
  enum class Moment { Before_Id, After_Id, Before_Id_Queued, Last_Wait, After_Lp_Ended };
  enum class State { Waiting, Printing, Printed };
  const QString sent = QStringLiteral("\n\n1 sheet was sent to the printer \"Stand_In\".");
  const QString cancelled_printing =
      QStringLiteral("The print was stopped while the printer \"Stand_In\" was printing the job "
                     "(Stand_In-7): it was cancelled, and it may be printed in part or whole.") +
      sent;
  const QString withdrawn = QStringLiteral(
      "The print was stopped: the printer \"Stand_In\" had taken the job (%1), "
      "and it was withdrawn from the printer's queue.");
  const struct Case {
    const char* what;
    const char* locale;
    Moment moment;
    State state;
    int number;         // of the job's id
    bool in_two_parts;  // `lp` writes its id line in two parts
    QString question;   // what Stop asked ("": Yes came without the button)
    QString said;
    QStringList queue, printing, printed, cancel_asked;
  } cases[] = {
      {"before the id",
       "en_GB.UTF-8",
       Moment::Before_Id,
       State::Waiting,
       7,
       false,
       Send_Modeless::Hand_Over_Stop_Question,
       QStringLiteral("The print was stopped before the printer \"Stand_In\" took the job: "
                      "nothing was sent to it."),
       {},
       {},
       {},
       {}},
      {"after the id, waiting",
       "en_GB.UTF-8",
       Moment::After_Id,
       State::Waiting,
       7,
       false,
       Send_Modeless::Queued_Stop_Question,
       withdrawn.arg("Stand_In-7"),
       {},
       {},
       {},
       {"Stand_In-7"}},
      {"after the id, waiting, Chinese",
       "zh_CN.UTF-8",
       Moment::After_Id,
       State::Waiting,
       43,
       false,
       Send_Modeless::Queued_Stop_Question,
       withdrawn.arg("Stand_In-43"),
       {},
       {},
       {},
       {"Stand_In-43"}},
      {"after the id, being printed, Chinese",
       "zh_CN.UTF-8",
       Moment::After_Id,
       State::Printing,
       7,
       false,
       Send_Modeless::Queued_Stop_Question,
       cancelled_printing,
       {},
       {},
       {},
       {"Stand_In-7"}},
      {"after the id, being printed, German",
       "de_DE.UTF-8",
       Moment::After_Id,
       State::Printing,
       7,
       false,
       Send_Modeless::Queued_Stop_Question,
       cancelled_printing,
       {},
       {},
       {},
       {"Stand_In-7"}},
      {"after the id, printed, German",
       "de_DE.UTF-8",
       Moment::After_Id,
       State::Printed,
       7,
       false,
       Send_Modeless::Queued_Stop_Question,
       QStringLiteral("The print could not be stopped: the printer \"Stand_In\" had already "
                      "printed the job (Stand_In-7).") +
           sent,
       {},
       {},
       {"Stand_In-7"},
       {}},
      {"after an id line written in two parts",
       "en_GB.UTF-8",
       Moment::After_Id,
       State::Waiting,
       10,
       true,
       Send_Modeless::Queued_Stop_Question,
       withdrawn.arg("Stand_In-10"),
       {"Stand_In-1"},
       {},
       {},
       {"Stand_In-10"}},
      {"lp ended by the stop before its id, the job queued",
       "zh_CN.UTF-8",
       Moment::Before_Id_Queued,
       State::Waiting,
       9,
       false,
       Send_Modeless::Hand_Over_Stop_Question,
       withdrawn.arg("Stand_In-9"),
       {"Stand_In-6", "Stand_In-8"},
       {},
       {"Stand_In-5"},
       {"Stand_In-9"}},
      {"within lp's last wait",
       "en_GB.UTF-8",
       Moment::Last_Wait,
       State::Waiting,
       7,
       false,
       QString(),
       withdrawn.arg("Stand_In-7"),
       {},
       {},
       {},
       {"Stand_In-7"}},
      {"after lp ended",
       "de_DE.UTF-8",
       Moment::After_Lp_Ended,
       State::Waiting,
       7,
       false,
       QString(),
       sent.mid(2),
       {"Stand_In-7"},
       {},
       {},
       {}},
  };
  const QString me = Print_User_Name();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::Print_Clients_Speak language(c.locale);
    platform::Scoped_Scripted_Platform platform;
    platform.default_yes_no = true;
    Hand_Over_Clock clock;
    Stand_In_Lp lp(Stand_In_Lp::Queueing);
    lp.Number(c.number);
    if (c.in_two_parts) lp.In_Two_Parts();
    const Print_Destination destination = Stand_In_Printer();
    Print_Run run(Grey_Card(destination), nullptr, destination);
    if (c.in_two_parts) lp.Add_Job("queue", "Stand_In-1", "someone", 1000);  // another user's
    if (c.moment == Moment::Before_Id_Queued) {
      lp.Silent();
      lp.Add_Job("printed", "Stand_In-5", me, 1000);  // printed before
    }
    if (c.moment == Moment::Last_Wait) clock.Yes_In_Last_Wait(run, lp);
    // After `lp` ended, the print system having taken the job: Yes then.
    if (c.moment == Moment::After_Lp_Ended)
      QObject::connect(
          &run, &Print_Run::jobTaken, &run, [] { Stop_SMS_Sending_Now = true; },
          Qt::DirectConnection);
    Send_Modeless* sheet = Send_Modeless::defaultInstance();
    sheet->Start_Print_Run(nullptr, run);
    bool done = false, came_in = false;
    // Whether the hand-over has read what `lp` said since a moment: it has looked twice since.
    long part_from = -1, said_from = -1;
    const auto looked = [](long& from) {
      if (from < 0) from = Hand_Over_Clock::reads;
      return Hand_Over_Clock::reads >= from + 2;
    };
    QDeadlineTimer guard(test_support::kDeadlock_Guard_Ms);  // the job is painted first
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (lp.Rescue_When_Expired(guard)) return;
      if (done || !lp.Started()) return;
      if (c.moment == Moment::Before_Id_Queued && !came_in) {
        // Jobs that came in while the hand-over began: another user's and one of this
        // user's of another size.
        came_in = true;
        lp.Add_Job("queue", "Stand_In-6", "someone", 1000);
        lp.Add_Job("queue", "Stand_In-8", me, 10000000);
      }
      switch (c.moment) {
        case Moment::Before_Id:
          if (run.stage() != Print_Stage::Handing_Over) return;
          break;
        case Moment::Before_Id_Queued:
          lp.Take();
          if (!lp.Queued() || run.stage() != Print_Stage::Handing_Over) return;
          break;
        case Moment::Last_Wait:
          lp.Take();  // the moment is made on the painting thread
          return;
        default:
          lp.Take();
          // The first part of a line written in two is read before the rest follows.
          if (c.in_two_parts) {
            if (!lp.Said_Part() || !looked(part_from)) return;
            lp.Go_On();
          }
          if (!lp.Said() || !looked(said_from)) return;
      }
      done = true;
      guard.setRemainingTime(test_support::kPrompt_Guard_Ms);
      if (c.state == State::Printing) lp.Start_Printing();
      if (c.state == State::Printed) lp.Print_Queued();
      switch (c.moment) {
        case Moment::Before_Id:
        case Moment::Before_Id_Queued:
        case Moment::After_Id: sheet->_stop_btn->click(); break;
        case Moment::After_Lp_Ended: lp.End(); break;
        case Moment::Last_Wait: break;
      }
    });
    tick.start();
    run.start();
    run.waitForFinished();
    tick.stop();
    sheet->End_Run();
    Stop_SMS_Sending_Now = false;
    ASSERT_FALSE(lp.Rescued()) << "the hand-over did not end (the test ended lp)";
    ASSERT_TRUE(c.moment == Moment::Last_Wait ? Hand_Over_Clock::made.load() : done)
        << "lp never came to the moment";
    EXPECT_EQ(Hand_Over_Clock::made.load(), c.moment == Moment::Last_Wait);
    EXPECT_EQ(platform.questions, c.question.isEmpty() ? QStringList() : QStringList{c.question});
    EXPECT_EQ(Print_Result_Message(run.result(), destination.printer), c.said);
    EXPECT_EQ(lp.Queue(), c.queue) << "what the queue holds";
    EXPECT_EQ(lp.Printing(), c.printing);
    EXPECT_EQ(lp.Printed(), c.printed);
    EXPECT_EQ(lp.Cancel_Asked(), c.cancel_asked);
    EXPECT_TRUE(Stand_In_Lp::Gone(lp.Pid())) << "lp still runs";
  }
}

// Once the print system holds the job, it is the print system's however `lp` ends: killed
// or failing after it said the id, or killed after it queued the job without a word (the
// job of the hand-over's mark). The result says the job was sent, and the job stays in the
// queue; it used to say "The print system did not take the job: lp ended with status 9" (or
// "lp: ... not accepting jobs"), the job printing all the same. An `lp` that fails before
// the print system has the job still says so.
TEST_F(Print_Hand_Over, AJobThePrintSystemHoldsIsItsHoweverLpEnds) {
  enum class End { Killed, Failed };
  const struct {
    const char* what;
    bool silent;  // `lp` queues the job and says nothing
    End end;
    bool before_taking;  // `lp` ends before the print system has the job
  } cases[] = {{"killed after its id", false, End::Killed, false},
               {"failing after its id", false, End::Failed, false},
               {"killed before its id, the job queued", true, End::Killed, false},
               {"failing before the print system has the job", false, End::Failed, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stand_In_Lp lp(Stand_In_Lp::Queueing);
    if (c.silent) lp.Silent();
    const Print_Destination destination = Stand_In_Printer();
    Print_Run run(Grey_Card(destination), nullptr, destination);
    bool done = false;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (done || !lp.Started()) return;
      if (!c.before_taking) {
        lp.Take();
        if (c.silent ? !lp.Queued() : run.stage() != Print_Stage::Queued) return;
      }
      done = true;
      if (c.end == End::Killed)
        ::kill(lp.Pid(), SIGKILL);
      else
        lp.Fail();
    });
    tick.start();
    run.start();
    run.waitForFinished();
    tick.stop();
    ASSERT_TRUE(done);
    if (c.before_taking) {
      EXPECT_EQ(Print_Result_Message(run.result(), destination.printer),
                QStringLiteral("Nothing was sent to the printer \"Stand_In\": the print job "
                               "could not be completed.\n\nThe print system did not take the "
                               "job: lp: The printer or class is not accepting jobs."));
      EXPECT_EQ(lp.Queue(), QStringList());
      continue;
    }
    EXPECT_TRUE(run.result().closed);
    EXPECT_EQ(run.result().job_id, QStringLiteral("Stand_In-7"));
    EXPECT_EQ(Print_Result_Message(run.result(), destination.printer),
              QStringLiteral("1 sheet was sent to the printer \"Stand_In\"."));
    EXPECT_EQ(lp.Queue(), QStringList{"Stand_In-7"});
    EXPECT_EQ(lp.Cancel_Asked(), QStringList());
  }
}

// The question whether to wait on `lp` after the patience says what holds: before `lp` has
// said an id, that the print system has not taken the job; once it has, that the print
// system holds the job under its id (it used to say it had not taken it). Yes then
// withdraws the job from the queue by that id. The patience runs on the test's clock.
TEST_F(Print_Hand_Over, ThePatienceQuestionSaysWhereTheJobStands) {
  constexpr int patience = 60000;
  const struct {
    const char* what;
    bool id_said;
    QString asked, said;
    QStringList queue;
  } cases[] = {
      {"before the id",
       false,
       Print_Hand_Over_Question("Stand_In", 60),
       QStringLiteral("The print was stopped before the printer \"Stand_In\" took the job: "
                      "nothing was sent to it."),
       {}},
      {"once the id is said",
       true,
       QStringLiteral("The print system holds the job for the printer \"Stand_In\" as "
                      "Stand_In-7, but has not finished taking it after 60 seconds.\n\nStop the "
                      "print?\n\nYes: the job is withdrawn from the printer's queue (if the "
                      "printer has begun or finished printing it by then, you are told so).\nNo: "
                      "wait for the print system."),
       QStringLiteral("The print was stopped: the printer \"Stand_In\" had taken the job "
                      "(Stand_In-7), and it was withdrawn from the printer's queue."),
       {}},
  };
  const int saved_patience = Print_Hand_Over_Patience_ms;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Scoped_Scripted_Platform platform;
    platform.default_yes_no = true;
    Hand_Over_Clock clock;
    Print_Hand_Over_Patience_ms = patience;
    Stand_In_Lp lp(Stand_In_Lp::Queueing);
    const Print_Destination destination = Stand_In_Printer();
    Print_Run run(Grey_Card(destination), nullptr, destination);
    bool moved = false;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (moved || !lp.Started()) return;
      if (c.id_said) {
        lp.Take();
        if (run.stage() != Print_Stage::Queued) return;
      }
      moved = true;
      Hand_Over_Clock::now = patience;
    });
    tick.start();
    run.start();
    run.waitForFinished();
    tick.stop();
    Print_Hand_Over_Patience_ms = saved_patience;
    ASSERT_TRUE(moved);
    EXPECT_EQ(platform.questions, QStringList{c.asked});
    EXPECT_EQ(Print_Result_Message(run.result(), destination.printer), c.said);
    EXPECT_EQ(lp.Queue(), c.queue);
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
