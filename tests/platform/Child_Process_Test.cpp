// The test support that runs children: programs (Run_Program) and work in a forked child
// (Run_In_Child). Both tell a child that ran to its end from one that was ended: a runaway
// stopped by its CPU-time limit, a crash. A runaway here lowers its own limit to a second of
// CPU time, so the limit is reached at once however busy the machine is.

#include "support/Child_Process.h"
#include "support/Test_Support.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <sys/resource.h>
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

}  // namespace
