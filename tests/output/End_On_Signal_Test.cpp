// The end of a desktop session (SIGTERM, SIGHUP) or Ctrl+C in the terminal (SIGINT) during a
// print or a mail run ends the program as Exit does: a child program in the middle of a run
// is sent the signal for real and ends with status 128 + the signal, the run stopped (lp,
// the mail script ended) and its temporary files removed: the print's spool "Cards.pdf", the
// mail run's card pictures. Before, the signal ended the program outright and both stayed in
// the temporary folder until the next start. A signal ignored when the program was started
// (nohup) stays ignored.

#include "Mail_Test_Support.h"
#include "output/Mail_Plan.h"
#include "output/Print_Run.h"
#include "support/Deadlock_Guard.h"
#include "support/Stand_In_Lp.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

class End_On_Signal : public test_support::Design_Test {};

// The run's own folders of the process in the temporary folder ("lumigrove-print-<pid>-*"
// or "lumigrove-mail-<pid>-*").
QStringList Run_Folders(const char* kind, qint64 pid) {
  return QDir(QDir::tempPath())
      .entryList({QStringLiteral("lumigrove-%1-%2-*").arg(QLatin1String(kind)).arg(pid)},
                 QDir::Dirs | QDir::Hidden);
}

// Sends the signal and waits for the program's end: through the Exit road, with 128 + the
// signal. Says how long the end took.
// The status is that of the signal the end began on: `ending_on` when the program ends
// already (0: this one).
void Expect_Ended_By_Exit(QProcess& child, int signal_number,
                          int guard_ms = test_support::kDeadlock_Guard_Ms, int ending_on = 0) {
  QElapsedTimer since_signal;
  since_signal.start();
  ASSERT_EQ(::kill(pid_t(child.processId()), signal_number), 0);
  const bool ended = child.waitForFinished(guard_ms);
  if (!ended) child.kill();
  ASSERT_TRUE(ended) << "the program did not end on the signal";
  std::printf("[ measured ] ended %lld ms after %s\n",
              static_cast<long long>(since_signal.elapsed()), strsignal(signal_number));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
  EXPECT_EQ(child.exitCode(), 128 + (ending_on ? ending_on : signal_number));
}

const int Ending_Signals[] = {SIGTERM, SIGHUP, SIGINT};

// Starts the program: the ending signals have their default action in it (whatever they
// have in the test), but for `ignored` (0: none), which it starts with ignored, as nohup
// or a shell starts a program in the background.
void Start(QProcess& child, const QStringList& arguments, int ignored = 0) {
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.setChildProcessModifier([ignored] {
    for (const int signal_number : Ending_Signals)
      ::signal(signal_number, signal_number == ignored ? SIG_IGN : SIG_DFL);
  });
  child.start(QStringLiteral(END_ON_SIGNAL), arguments);
}

TEST_F(End_On_Signal, APrintRunIsStoppedAndItsSpoolRemoved) {
  for (const int signal_number : Ending_Signals) {
    SCOPED_TRACE(strsignal(signal_number));
    test_support::Stand_In_Lp lp;  // first on the program's PATH
    QProcess child;
    Start(child, {QStringLiteral("print")});
    ASSERT_TRUE(child.waitForStarted(test_support::kDeadlock_Guard_Ms));
    const qint64 pid = child.processId();
    ASSERT_TRUE(lp.Wait_Until_Started()) << "the job never reached lp";
    const QString spool = lp.Spool_File();
    ASSERT_EQ(QFileInfo(spool).fileName(), QStringLiteral("Cards.pdf"));
    ASSERT_TRUE(QFileInfo(spool).isFile());
    ASSERT_EQ(Run_Folders("print", pid).size(), 1);

    ASSERT_NO_FATAL_FAILURE(Expect_Ended_By_Exit(child, signal_number));
    EXPECT_FALSE(QFileInfo::exists(spool));
    EXPECT_TRUE(Run_Folders("print", pid).isEmpty()) << Run_Folders("print", pid).join(u' ');
    EXPECT_TRUE(test_support::Stand_In_Lp::Gone(lp.Pid())) << "lp outlived the program";
  }
}

TEST_F(End_On_Signal, AMailRunIsStoppedAndItsCardPicturesRemoved) {
  mail_test::Silent_Server silent;
  QString script;
  ASSERT_NO_FATAL_FAILURE(mail_test::Mail_Script_Waits_A_Day(&script));
  for (const int signal_number : Ending_Signals) {
    SCOPED_TRACE(strsignal(signal_number));
    const int held_before = silent.Held();
    QProcess child;
    Start(child, {QStringLiteral("mail"), Resource_Path, silent.port_text()});
    ASSERT_TRUE(child.waitForStarted(test_support::kDeadlock_Guard_Ms));
    const qint64 pid = child.processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.Held() > held_before; },
                                test_support::kDeadlock_Guard_Ms))
        << "the mail script never reached the silent server";
    const QStringList folders = Run_Folders("mail", pid);
    ASSERT_EQ(folders.size(), 1) << "the run made no card folder";
    const QDir folder(QDir(QDir::tempPath()).filePath(folders[0]));
    ASSERT_FALSE(folder.entryList(QDir::Files).isEmpty()) << "no card picture was written";

    ASSERT_NO_FATAL_FAILURE(Expect_Ended_By_Exit(child, signal_number));
    EXPECT_FALSE(folder.exists()) << folder.path().toStdString();
    EXPECT_TRUE(mail_test::Processes_With_Argument(script).isEmpty())
        << "the mail script still runs";
  }
}

// The signals the process catches, as the system reports them (a handler set).
quint64 Caught_Signals(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("SigCgt:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
  return 0;
}

bool Catches(qint64 pid, int signal_number) {
  return (Caught_Signals(pid) >> (signal_number - 1)) & 1u;
}

// Started with SIGHUP (nohup) or SIGINT (a background job) ignored, the program leaves that
// signal ignored and goes on through it during a print; SIGTERM then ends it as above, with
// its status. (Each used to end it: the handler was set whatever the program was started
// with.)
TEST_F(End_On_Signal, ASignalIgnoredAtTheStartStaysIgnored) {
  for (const int ignored : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(ignored));
    test_support::Stand_In_Lp lp;
    QProcess child;
    Start(child, {QStringLiteral("print")}, ignored);
    ASSERT_TRUE(child.waitForStarted(test_support::kDeadlock_Guard_Ms));
    // The handlers are set before the run begins.
    ASSERT_TRUE(lp.Wait_Until_Started()) << "the job never reached lp";
    const QString spool = lp.Spool_File();
    ASSERT_TRUE(QFileInfo(spool).isFile());
    const qint64 pid = child.processId();
    ASSERT_TRUE(Catches(pid, SIGTERM));
    EXPECT_FALSE(Catches(pid, ignored)) << "the program took over a signal it was to ignore";

    // Ignored, it is dropped as it is sent.
    ASSERT_EQ(::kill(pid_t(pid), ignored), 0);
    ASSERT_NO_FATAL_FAILURE(Expect_Ended_By_Exit(child, SIGTERM));
    EXPECT_FALSE(QFileInfo::exists(spool));
    EXPECT_TRUE(test_support::Stand_In_Lp::Gone(lp.Pid())) << "lp outlived the program";
  }
}

}  // namespace

namespace {

// An export, or a preview's preparation, whose cards wait for room to read their pictures
// behind a reading that never ends ends on the signal at once: the waits give up, the cards
// begun are given up (no card file is left), and the program ends through Exit's road. It
// used to wait for every card begun, its readings one after the other behind the budget.
TEST_F(End_On_Signal, RunsWaitingForTheirPicturesEndAtOnce) {
  for (const char* road : {"export", "preview"}) {
    for (const int signal_number : Ending_Signals) {
      SCOPED_TRACE(std::string(road) + " " + strsignal(signal_number));
      QTemporaryDir folder;
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(QStringLiteral(END_ON_SIGNAL), {QLatin1String(road), folder.path()});
      ASSERT_TRUE(child.waitForStarted(test_support::kDeadlock_Guard_Ms));
      QByteArray said;
      while (!said.contains("ready") && !said.contains("gave up") &&
             child.waitForReadyRead(test_support::kDeadlock_Guard_Ms))
        said += child.readAll();
      ASSERT_FALSE(said.contains("gave up"))
          << "the cards' waits for their pictures gave up while the budget's holder was at work";
      ASSERT_TRUE(said.contains("ready")) << "the run's cards never waited for their pictures";
      // Ending follows at once from the signal: the prompt guard, not the deadlock one.
      ASSERT_NO_FATAL_FAILURE(
          Expect_Ended_By_Exit(child, signal_number, test_support::kPrompt_Guard_Ms));
      const QDir cards(QDir(folder.path()).filePath("ZELK Festival Greeting Card"));
      EXPECT_TRUE(cards.entryList(QDir::Files | QDir::Hidden).isEmpty())
          << cards.entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString();
    }
  }
}

}  // namespace

namespace {

// Reads the child's standard output until it has said `word`; false once it ended first,
// said a line of `instead` (a word that `word` will not follow) or the guard ran out.
bool Wait_Until_Said(QProcess& child, QByteArray& said, const QByteArray& word, int guard_ms,
                     const QList<QByteArray>& instead = {}) {
  QDeadlineTimer guard(guard_ms);
  const auto came = [&](const QByteArray& line) { return said.split('\n').contains(line); };
  const auto given_up = [&] {
    return std::any_of(instead.begin(), instead.end(), came);
  };
  while (!came(word)) {
    if (given_up()) return false;
    if (!child.waitForReadyRead(int(std::max<qint64>(guard.remainingTime(), 1)))) {
      said += child.readAll();
      return came(word);
    }
    said += child.readAll();
  }
  return true;
}

// A signal that comes while a question is open ends the program as it does without one: a
// print whose lp does not answer, with the question whether to wait on it open, and runs
// with the progress sheet's stop question open (the print being handed over, the mail run,
// the export, the preview's preparation). The run is stopped (lp and its helpers ended,
// nothing sent), its temporary files are removed and the process ends with 128 + the
// signal. With the patience question open the program used to hang for ever: the end
// waited for the hand-over's worker, the worker for the answer to a question that the
// main thread, inside the end, could no longer give.
TEST_F(End_On_Signal, AQuestionOpenWhenTheSignalComesIsAnsweredAsTheEndRequires) {
  mail_test::Silent_Server silent;
  QString script;
  ASSERT_NO_FATAL_FAILURE(mail_test::Mail_Script_Waits_A_Day(&script));
  QTemporaryDir folder;
  struct Case {
    const char* question;
    const char* road;
    int signal_number;
  };
  const Case cases[] = {
      {"patience", "print", SIGTERM}, {"patience", "print", SIGHUP}, {"patience", "print", SIGINT},
      {"stop", "print", SIGHUP},      {"stop", "mail", SIGTERM},     {"stop", "export", SIGINT},
      {"stop", "preview", SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.question) + " question, " + c.road + ", " +
                 strsignal(c.signal_number));
    const bool print = std::strcmp(c.road, "print") == 0;
    // lp's helper ignores SIGTERM: only the end of lp's whole group ends it.
    test_support::Stand_In_Lp lp(test_support::Stand_In_Lp::With_Helper);
    QStringList arguments{QStringLiteral("--question=") + QLatin1String(c.question),
                          QLatin1String(c.road)};
    if (std::strcmp(c.road, "mail") == 0) arguments << Resource_Path << silent.port_text();
    if (!print && std::strcmp(c.road, "mail") != 0) arguments << folder.path();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(END_ON_SIGNAL), arguments);
    ASSERT_TRUE(child.waitForStarted(test_support::kDeadlock_Guard_Ms));
    const qint64 pid = child.processId();
    QByteArray said;
    // A run whose cards' waits gave up while the budget's holder was at work never asks.
    ASSERT_TRUE(
        Wait_Until_Said(child, said, "asked", test_support::kDeadlock_Guard_Ms, {"gave up"}))
        << "the question never opened: " << said.constData();
    QString spool;
    if (print) {
      ASSERT_TRUE(lp.Wait_Until_Started()) << "the job never reached lp";
      spool = lp.Spool_File();
      ASSERT_TRUE(QFileInfo(spool).isFile());
    }

    // Ending follows at once from the signal: the prompt guard, not the deadlock one.
    std::printf("%s question, %s:\n", c.question, c.road);
    ASSERT_NO_FATAL_FAILURE(
        Expect_Ended_By_Exit(child, c.signal_number, test_support::kPrompt_Guard_Ms));
    for (const char* kind : {"print", "mail"})
      EXPECT_TRUE(Run_Folders(kind, pid).isEmpty()) << Run_Folders(kind, pid).join(u' ');
    if (print) {
      EXPECT_FALSE(QFileInfo::exists(spool));
      EXPECT_TRUE(test_support::Stand_In_Lp::Gone_Or_Killed(lp.Pid())) << "lp outlived the program";
      EXPECT_TRUE(test_support::Stand_In_Lp::Gone_Or_Killed(lp.Helper_Pid()))
          << "lp's helper outlived the program";
    }
    EXPECT_TRUE(mail_test::Processes_With_Argument(script).isEmpty())
        << "the mail script still runs";
  }
}

// The question whether to wait on lp is about lp not having answered: once lp has ended
// (here killed) while it is open, it closes by itself, and the print ends with lp's own
// answer. It used to stay open, still saying lp had not answered, until the user answered.
TEST_F(End_On_Signal, ThePatienceQuestionClosesOnceLpHasEnded) {
  test_support::Stand_In_Lp lp;
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QStringLiteral(END_ON_SIGNAL), {"--question=patience", "print"});
  ASSERT_TRUE(child.waitForStarted(test_support::kDeadlock_Guard_Ms));
  QByteArray said;
  ASSERT_TRUE(Wait_Until_Said(child, said, "asked", test_support::kDeadlock_Guard_Ms))
      << "the question never opened: " << said.constData();
  ASSERT_TRUE(lp.Wait_Until_Started());
  const QString spool = lp.Spool_File();
  QElapsedTimer since_end;
  since_end.start();
  ASSERT_EQ(::kill(lp.Pid(), SIGKILL), 0);

  // It follows at once from lp's end.
  EXPECT_TRUE(Wait_Until_Said(child, said, "closed", test_support::kPrompt_Guard_Ms))
      << "the question stayed open after lp had ended: " << said.constData();
  std::printf("[ measured ] the question closed %lld ms after lp ended\n",
              static_cast<long long>(since_end.elapsed()));
  EXPECT_TRUE(Wait_Until_Said(child, said, "finished", test_support::kPrompt_Guard_Ms))
      << said.constData();
  EXPECT_FALSE(QFileInfo::exists(spool));
  ASSERT_NO_FATAL_FAILURE(Expect_Ended_By_Exit(child, SIGTERM, test_support::kPrompt_Guard_Ms));
}

}  // namespace

namespace {

// The line the child said that begins with `prefix`, without it ("" when none).
QByteArray Said_After(const QByteArray& said, const QByteArray& prefix) {
  for (const QByteArray& line : said.split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size());
  return {};
}

// Reads the child's standard output until it has said a line beginning with `prefix`.
bool Wait_Until_Said_Line(QProcess& child, QByteArray& said, const QByteArray& prefix,
                          int guard_ms) {
  QDeadlineTimer guard(guard_ms);
  const auto came = [&] {
    const QList<QByteArray> lines = said.split('\n');
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&](const QByteArray& line) { return line.startsWith(prefix); });
  };
  while (!came()) {
    if (!child.waitForReadyRead(int(std::max<qint64>(guard.remainingTime(), 1)))) {
      said += child.readAll();
      return came();
    }
    said += child.readAll();
  }
  return true;
}

// A stop question is about a stage of the run: Stop pressed while the job is handed to the
// print system (Yes would withdraw it), or while the run's one e-mail is under way before
// the server has it (Yes would give it up). When the stage passes while the question is
// open -- the print system takes the job, the server gets the e-mail -- nothing is left that
// Yes would stop: the question closes by itself, and a Yes that comes just after (the user's answer
// too late) is not taken. The result then says what happened: the job is printed (File >
// Print... used to say nothing at all, as after a print nobody stopped), the e-mail sent.
// The questions used to stay open, the print's promising that nothing would be printed, and
// the mail's Yes asked again whether to send "no other e-mail" (there was none). Real boxes
// in a child program, as the user meets them.
TEST_F(End_On_Signal, AStopQuestionClosesOnceTheStageItAskedAboutHasPassed) {
  struct Case {
    const char* road;
    const char* question;  // "stop": left open; "late-yes": answered Yes once the stage passed
  };
  const Case cases[] = {
      {"print", "late-yes"}, {"mail", "late-yes"}, {"print", "stop"}, {"mail", "stop"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.road) + ", " + c.question);
    const bool print = std::strcmp(c.road, "print") == 0;
    test_support::Stand_In_Lp lp(test_support::Stand_In_Lp::Taking);
    std::unique_ptr<mail_test::Smtp_Server> server;
    QTemporaryDir signs;
    const QString stop_when = signs.filePath(QStringLiteral("press stop"));
    QStringList arguments{QStringLiteral("--question=") + QLatin1String(c.question),
                          QLatin1String(c.road)};
    QProcess child;
    if (!print) {
      server = std::make_unique<mail_test::Smtp_Server>();
      server->Hold("RCPT");
      arguments << Resource_Path << server->port_text();
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("STOP_WHEN"), stop_when);
      child.setProcessEnvironment(environment);
    }
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(END_ON_SIGNAL), arguments);
    ASSERT_TRUE(child.waitForStarted(test_support::kDeadlock_Guard_Ms));
    const qint64 pid = child.processId();
    QByteArray said;
    if (!print) {
      // Stop once the e-mail is at the server, which holds its answer to the recipient.
      ASSERT_TRUE(QTest::qWaitFor([&] { return server->Holding("RCPT"); },
                                  test_support::kDeadlock_Guard_Ms))
          << "the e-mail never reached the server";
      QFile(stop_when).open(QIODevice::WriteOnly);
    }
    ASSERT_TRUE(Wait_Until_Said(child, said, "asked", test_support::kDeadlock_Guard_Ms))
        << "the question never opened: " << said.constData();
    if (print) {
      ASSERT_TRUE(lp.Wait_Until_Started());
    }

    // The stage passes: the print system takes the job, the server gets the e-mail.
    QElapsedTimer since_passed;
    since_passed.start();
    if (print) lp.Take();
    else server->Release("RCPT");
    ASSERT_TRUE(Wait_Until_Said(child, said, "closed", test_support::kPrompt_Guard_Ms))
        << "the question stayed open: " << said.constData();
    std::printf("[ measured ] the question closed %lld ms after its stage passed\n",
                static_cast<long long>(since_passed.elapsed()));
    ASSERT_TRUE(Wait_Until_Said_Line(child, said, "result: ", test_support::kPrompt_Guard_Ms))
        << said.constData();
    EXPECT_EQ(said.split('\n').count("asked"), 1) << "asked again: " << said.constData();
    EXPECT_EQ(QString::fromUtf8(Said_After(said, "result: ")),
              print ? Print_Overtaken_Message(QStringLiteral("Stand_In")) : Mail_Sent_Text);
    if (!print) {
      EXPECT_EQ(server->Messages().size(), 1);
    }
    ASSERT_NO_FATAL_FAILURE(Expect_Ended_By_Exit(child, SIGTERM, test_support::kPrompt_Guard_Ms));
    for (const char* kind : {"print", "mail"})
      EXPECT_TRUE(Run_Folders(kind, pid).isEmpty()) << Run_Folders(kind, pid).join(u' ');
  }
}

// A second signal while the program ends on the first keeps the first one's end: a print
// whose lp and lp's helper outlive SIGTERM (the end gives lp's group its grace before
// SIGKILL) gets a second signal within that grace. The program ends with 128 + the first
// signal, at once, lp's whole group killed and the spool removed. The second signal used to
// end the program by its default action there, leaving the spool in the temporary folder and
// lp's helper running.
TEST_F(End_On_Signal, ASecondSignalWhileTheProgramEndsKeepsItsCleanUp) {
  const struct {
    int first, second;
  } cases[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGHUP, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.first)) + ", then " + strsignal(c.second));
    test_support::Stand_In_Lp lp(test_support::Stand_In_Lp::Deaf);
    QProcess child;
    Start(child, {QStringLiteral("print")});
    ASSERT_TRUE(child.waitForStarted(test_support::kDeadlock_Guard_Ms));
    const qint64 pid = child.processId();
    ASSERT_TRUE(lp.Wait_Until_Started()) << "the job never reached lp";
    const QString spool = lp.Spool_File();
    ASSERT_TRUE(QFileInfo(spool).isFile());
    QElapsedTimer since_first;
    since_first.start();
    ASSERT_EQ(::kill(pid_t(pid), c.first), 0);
    // The end has sent lp's group SIGTERM and gives it its grace now.
    QDeadlineTimer guard(test_support::kPrompt_Guard_Ms);
    while (!lp.Termed() && !guard.hasExpired() && child.state() != QProcess::NotRunning)
      child.waitForFinished(5);
    ASSERT_TRUE(lp.Termed()) << "the end never sent lp SIGTERM";

    ASSERT_NO_FATAL_FAILURE(
        Expect_Ended_By_Exit(child, c.second, test_support::kPrompt_Guard_Ms, c.first));
    std::printf("[ measured ] ended %lld ms after the first signal\n",
                static_cast<long long>(since_first.elapsed()));
    EXPECT_FALSE(QFileInfo::exists(spool));
    EXPECT_TRUE(Run_Folders("print", pid).isEmpty()) << Run_Folders("print", pid).join(u' ');
    EXPECT_TRUE(test_support::Stand_In_Lp::Gone_Or_Killed(lp.Pid())) << "lp outlived the program";
    EXPECT_TRUE(test_support::Stand_In_Lp::Gone_Or_Killed(lp.Helper_Pid()))
        << "lp's helper outlived the program";
  }
}

}  // namespace

namespace {

// A signal while the print system does not answer the withdrawal of a job (Stop answered Yes
// once `lp` had said the job's id, and `cancel` gets no answer, as from a stalled print
// server) ends the program as every other wait does: within the print system's short grace,
// through Exit's road, with 128 + the signal; the job is left to the print system, and
// `cancel` and the spool are gone. The program used to wait for `cancel` until a second
// signal or the patience ran out (two minutes: "waiting for 2 runs of workers ...").
TEST_F(End_On_Signal, ASignalEndsAWithdrawalThePrintSystemDoesNotAnswer) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    test_support::Stand_In_Lp lp(test_support::Stand_In_Lp::Queueing);
    lp.Cancel_Hangs();
    QProcess child;
    Start(child, {QStringLiteral("--question=withdraw"), QStringLiteral("print")});
    ASSERT_TRUE(child.waitForStarted(test_support::kDeadlock_Guard_Ms));
    const qint64 pid = child.processId();
    ASSERT_TRUE(lp.Wait_Until_Started()) << "the job never reached lp";
    const QString spool = lp.Spool_File();
    lp.Take();
    // Stop is answered Yes once lp has said the id: the withdrawal's cancel runs, and hangs.
    QDeadlineTimer guard(test_support::kDeadlock_Guard_Ms);
    while (lp.Cancel_Pid() <= 0 && !guard.hasExpired() && child.state() != QProcess::NotRunning)
      child.waitForFinished(5);
    ASSERT_GT(lp.Cancel_Pid(), 0) << "the job was never withdrawn";

    // Ending follows at once from the signal: the prompt guard, not the deadlock one.
    ASSERT_NO_FATAL_FAILURE(
        Expect_Ended_By_Exit(child, signal_number, test_support::kPrompt_Guard_Ms));
    EXPECT_FALSE(QFileInfo::exists(spool));
    EXPECT_TRUE(Run_Folders("print", pid).isEmpty()) << Run_Folders("print", pid).join(u' ');
    EXPECT_TRUE(test_support::Stand_In_Lp::Gone_Or_Killed(lp.Cancel_Pid()))
        << "cancel outlived the program";
    EXPECT_EQ(lp.Queue(), QStringList{"Stand_In-7"}) << "the job is left to the print system";
  }
}

}  // namespace
