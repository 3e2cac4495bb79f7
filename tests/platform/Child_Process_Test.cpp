// The test support that runs children: programs (Run_Program) and work in a forked child
// (Run_In_Child). Both tell a child that ran to its end from one that was ended: a runaway
// stopped by its CPU-time limit, a crash. A runaway here lowers its own limit to a second of
// CPU time, so the limit is reached at once however busy the machine is; that the support
// sets the limit itself, and that its only deadline is the deadlock guard, is shown apart.

#include "support/Child_Process.h"
#include "support/Guard_Clock.h"
#include "support/Test_Support.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <QTemporaryDir>

#include <atomic>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::Child_Result;

// What a runaway does: it takes a second of CPU time as its limit and spins.
[[noreturn]] void Run_Away() {
  rlimit cpu{};
  getrlimit(RLIMIT_CPU, &cpu);
  cpu.rlim_cur = 1;
  setrlimit(RLIMIT_CPU, &cpu);
  volatile unsigned long spin = 0;
  for (;;) spin = spin + 1;
}

TEST(Child_Process, AForkedChildSaysHowItEnded) {
  struct Case {
    const char* what;
    std::function<QByteArray()> work;
    Child_Result::End end;
    int signal;             // when a signal ended it
    const char* described;  // how describe() begins
  };
  const Case cases[] = {
      {"an answer", [] { return QByteArray("forty-two"); }, Child_Result::End::Answered, 0,
       "forty-two"},
      {"an exception", []() -> QByteArray { throw std::runtime_error("no paper"); },
       Child_Result::End::Answered, 0, "exception: no paper"},
      {"a runaway", []() -> QByteArray { Run_Away(); }, Child_Result::End::Out_Of_Cpu, SIGXCPU,
       "runaway:"},
      {"a crash",
       []() -> QByteArray {
         std::signal(SIGABRT, SIG_DFL);
         std::abort();
       },
       Child_Result::End::Killed, SIGABRT, "killed by signal 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Child_Result child = test_support::Run_In_Child(c.work);
    EXPECT_EQ(int(child.end), int(c.end)) << child.describe().toStdString();
    EXPECT_EQ(child.answered(), c.end == Child_Result::End::Answered);
    EXPECT_EQ(child.signal, c.signal);
    EXPECT_TRUE(child.describe().startsWith(QString::fromUtf8(c.described)))
        << child.describe().toStdString();
  }
}

// A program's output, errors, exit status and input; how a program that did not end by
// itself ended; and a program is waited for until it ends, not until everything it started
// has closed its output.
TEST(Child_Process, AProgramIsWaitedForAndSaysHowItEnded) {
  const QString python = test_support::System_Python();
  struct Case {
    const char* what;
    QString program;
    QStringList arguments;
    QByteArray input;
    int exit_code;
    int signal;
    QByteArray out, err;  // err: what it starts with
  };
  const Case cases[] = {
      {"output, errors and a status", "/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, {}, 3, 0,
       "out\n", "err\n"},
      {"input passed through", "cat", {}, "a line\nand more", 0, 0, "a line\nand more", ""},
      {"input left unread", "head", {"-c", "4"}, QByteArray(4 << 20, 'x'), 0, 0, "xxxx", ""},
      {"a runaway",
       python,
       {"-c", "import resource\n"
              "soft, hard = resource.getrlimit(resource.RLIMIT_CPU)\n"
              "resource.setrlimit(resource.RLIMIT_CPU, (1, hard))\n"
              "while True: pass\n"},
       {}, -1, SIGXCPU, "", ""},
      {"a crash", "/bin/sh", {"-c", "kill -SEGV $$"}, {}, -1, SIGSEGV, "", ""},
      {"no such program", "lumigrove-no-such-program", {}, {}, -1, 0, "", "lumigrove-no-such-program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::Process_Result run = test_support::Run_Program(c.program, c.arguments, c.input);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err.toStdString();
    EXPECT_EQ(run.signal, c.signal) << run.err.toStdString();
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(run.err.startsWith(c.err)) << run.err.toStdString();
  }

  // The program ends and leaves a program of its own running with its output: the run ends
  // with the program.
  const test_support::Process_Result left =
      test_support::Run_Program("/bin/sh", {"-c", "sleep 100000 & echo $!"});
  EXPECT_EQ(left.exit_code, 0) << left.err.toStdString();
  bool number = false;
  const int sleeping = left.out.trimmed().toInt(&number);
  ASSERT_TRUE(number && sleeping > 0) << left.out.toStdString();
  EXPECT_EQ(::kill(sleeping, SIGKILL), 0);
}

// The support limits a child's CPU time itself, whatever the child does: a program (and what
// it starts) and a forked child start with kChild_Cpu_Seconds of CPU time as their soft
// limit, ten seconds more as the hard one, and no core file.
TEST(Child_Process, ChildrenStartWithTheirCpuTimeLimit) {
  using test_support::kChild_Cpu_Seconds;
  const QByteArray limits = QByteArray::number(qint64(kChild_Cpu_Seconds)) + ' ' +
                            QByteArray::number(qint64(kChild_Cpu_Seconds + 10)) + " 0";
  const test_support::Process_Result program = test_support::Run_Program(
      "/bin/sh", {"-c", "echo $(ulimit -S -t) $(sh -c 'ulimit -H -t') $(ulimit -c)"});
  EXPECT_EQ(program.exit_code, 0) << program.err.toStdString();
  EXPECT_EQ(program.out.trimmed().toStdString(), limits.toStdString());
  const Child_Result child = test_support::Run_In_Child([] {
    rlimit cpu{}, core{};
    getrlimit(RLIMIT_CPU, &cpu);
    getrlimit(RLIMIT_CORE, &core);
    return QByteArray::number(qulonglong(cpu.rlim_cur)) + ' ' +
           QByteArray::number(qulonglong(cpu.rlim_max)) + ' ' +
           QByteArray::number(qulonglong(core.rlim_cur));
  });
  EXPECT_EQ(child.describe().toStdString(), limits.toStdString());
}

// A clock that runs `jump` ahead from its second reading on: the support reads it once to set
// its deadline, after the child started, then as it waits. At that second reading the child
// is released (`release`, when set): it then ends by itself.
std::atomic<int> clock_readings{0};
test_support::Guard_Clock::duration clock_jump{};
std::function<void()> release_child;

test_support::Guard_Clock::time_point Jumping_Clock() {
  const int reading = clock_readings++;
  if (reading == 1 && release_child) release_child();
  return test_support::Guard_Clock::now() + (reading == 0 ? clock_jump.zero() : clock_jump);
}

// The support's only deadline is the deadlock guard: a child still waiting when half the
// guard has gone by (on the support's clock, which the test moves on) is waited for and ends
// as it would, released then; one still waiting past the guard is killed as a deadlock. A
// program waits for a line on a FIFO, a forked child for a byte on a pipe.
TEST(Child_Process, TheDeadlockGuardIsTheOnlyDeadline) {
  using test_support::kDeadlock_Guard;
  QTemporaryDir folder;
  const QByteArray fifo = QFile::encodeName(folder.filePath(QStringLiteral("release")));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  const struct {
    const char* what;
    test_support::Guard_Clock::duration jump;
    bool released;
  } cases[] = {
      {"half the guard gone by", kDeadlock_Guard / 2, true},
      {"past the guard", kDeadlock_Guard + std::chrono::seconds(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clock_jump = c.jump;
    test_support::Scoped_Guard_Clock clock(Jumping_Clock);
    {
      // Opened for reading and writing, the FIFO takes the line whether or not the program
      // has opened it yet, and keeps it until it does.
      int writer = -1;
      release_child = c.released ? std::function<void()>([&] {
        writer = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_EQ(::write(writer, "go\n", 3), 3);
      })
                                 : nullptr;
      clock_readings = 0;
      const test_support::Process_Result program = test_support::Run_Program(
          "/bin/sh", {"-c", "read line < \"$0\"; echo \"$line\"", QString::fromLocal8Bit(fifo)});
      if (writer >= 0) ::close(writer);
      if (c.released) {
        EXPECT_EQ(program.exit_code, 0) << program.err.toStdString();
        EXPECT_EQ(program.out.toStdString(), "go\n");
      } else {
        EXPECT_EQ(program.exit_code, -1);
        EXPECT_TRUE(program.err.contains("did not end within the deadlock guard"))
            << program.err.toStdString();
      }
    }
    {
      int pipe_ends[2];
      ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
      release_child =
          c.released ? std::function<void()>([&] { ASSERT_EQ(::write(pipe_ends[1], "g", 1), 1); })
                     : nullptr;
      clock_readings = 0;
      const Child_Result child = test_support::Run_In_Child([&] {
        char got = 0;
        return ::read(pipe_ends[0], &got, 1) == 1 ? QByteArray("released") : QByteArray("no byte");
      });
      ::close(pipe_ends[0]);
      ::close(pipe_ends[1]);
      EXPECT_EQ(int(child.end),
                int(c.released ? Child_Result::End::Answered : Child_Result::End::Deadlock))
          << child.describe().toStdString();
      if (c.released) {
        EXPECT_EQ(child.answer.toStdString(), "released");
      }
    }
    release_child = nullptr;
  }
}

}  // namespace
