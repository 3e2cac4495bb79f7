#include "support/Test_Support.h"

#include "support/Guard_Clock.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

// The program's file: a path as it is, a bare name looked up on the PATH the program gets.
QString Program_File(const QString& program, const QProcessEnvironment& environment) {
  if (program.contains(u'/'))
    return QFileInfo(program).isExecutable() ? QFileInfo(program).absoluteFilePath() : QString();
  const QString path = environment.contains(QStringLiteral("PATH"))
                           ? environment.value(QStringLiteral("PATH"))
                           : QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
  return QStandardPaths::findExecutable(program, path.split(u':', Qt::SkipEmptyParts));
}

// util-linux's prlimit sets the limits on itself and runs the program in its place: the
// program and what it starts may use kChild_Cpu_Seconds of CPU time (SIGXCPU, then SIGKILL
// ten seconds later should it catch that) and write no core file.
QStringList Limited(const QString& file, const QStringList& arguments) {
  return QStringList{QStringLiteral("--cpu=%1:%2").arg(kChild_Cpu_Seconds).arg(kChild_Cpu_Seconds + 10),
                     QStringLiteral("--core=0"), QStringLiteral("--"), file} +
         arguments;
}

void Non_Blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what the pipe holds now; false at its end (the pipe is closed then).
bool Read_Available(int& fd, QByteArray& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    ::close(fd);
    fd = -1;
    return false;
  }
}

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Process_Result Run_Program(const QString& program, const QStringList& arguments,
                           const QByteArray& input, const QProcessEnvironment& environment) {
  Process_Result result;
  const QString file = Program_File(program, environment);
  const QString prlimit = Program_File(QStringLiteral("/usr/bin/prlimit"), environment);
  if (file.isEmpty() || prlimit.isEmpty()) {
    result.err = (file.isEmpty() ? program : QStringLiteral("/usr/bin/prlimit")).toLocal8Bit() +
                 " could not be found";
    return result;
  }

  std::vector<QByteArray> argument_bytes{prlimit.toLocal8Bit()};
  for (const QString& a : Limited(file, arguments)) argument_bytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : argument_bytes) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<QByteArray> environment_bytes;
  for (const QString& e : environment.toStringList()) environment_bytes.push_back(e.toLocal8Bit());
  std::vector<char*> envp;
  for (QByteArray& e : environment_bytes) envp.push_back(e.data());
  envp.push_back(nullptr);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    for (int* p : {in, out, err}) Close(p[0]), Close(p[1]);
    result.err = "no pipes for " + program.toLocal8Bit();
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // The program starts with no signal blocked and the usual actions, whatever the test's
  // threads have set.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGXCPU, SIGXFSZ, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM,
                SIGUSR1, SIGUSR2})
    sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  Close(in[0]);
  Close(out[1]);
  Close(err[1]);
  if (spawned != 0) {
    for (int fd : {in[1], out[0], err[0]}) ::close(fd);
    result.err = program.toLocal8Bit() + " could not be started: " + std::strerror(spawned);
    return result;
  }

  // A program that leaves its standard input unread must not end the test with SIGPIPE:
  // it is blocked on this thread while the input is written, and taken if it came.
  sigset_t pipe_signal, previous_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous_mask);

  int in_fd = in[1], out_fd = out[0], err_fd = err[0];
  for (int fd : {in_fd, out_fd, err_fd}) Non_Blocking(fd);
  qsizetype written = 0;
  if (input.isEmpty()) Close(in_fd);
  // The program's end is seen on its pidfd, as output is, without a wait of its own: the
  // pipes may stay open after it ended (a program it started and left running holds them).
  int process_fd = int(::syscall(SYS_pidfd_open, pid, 0));
  // The one deadline: the deadlock guard (a runaway is ended by its CPU-time limit).
  const Guard_Clock::time_point give_up = Guard_Clock_Now() + kDeadlock_Guard;
  bool ended = false, deadlock = false;
  int status = 0;
  while (!ended) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Guard_Clock_Now()).count();
    if (left <= 0) {
      deadlock = true;
      break;
    }
    std::vector<pollfd> watched;
    if (out_fd >= 0) watched.push_back({out_fd, POLLIN, 0});
    if (err_fd >= 0) watched.push_back({err_fd, POLLIN, 0});
    if (in_fd >= 0) watched.push_back({in_fd, POLLOUT, 0});
    if (process_fd >= 0) watched.push_back({process_fd, POLLIN, 0});
    // Without a pidfd the end is asked for now and then.
    const int wait_ms = int(std::min<long long>(left, process_fd >= 0 ? 60000 : 20));
    const int ready = ::poll(watched.data(), nfds_t(watched.size()), wait_ms);
    if (ready < 0 && errno != EINTR) {
      deadlock = true;
      break;
    }
    for (const pollfd& p : watched) {
      if (!p.revents) continue;
      if (p.fd == out_fd) Read_Available(out_fd, result.out);
      else if (p.fd == err_fd) Read_Available(err_fd, result.err);
      else if (p.fd == in_fd) {
        const ssize_t put =
            ::write(in_fd, input.constData() + written, size_t(input.size() - written));
        if (put > 0) written += put;
        if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
          if (put < 0 && errno == EPIPE) {
            const timespec now{0, 0};
            while (::sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
            }
          }
          Close(in_fd);
        }
      } else if (p.fd == process_fd) {
        ended = true;
      }
    }
    if (process_fd < 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      pid = -1;  // reaped
    }
  }
  if (deadlock) ::kill(pid, SIGKILL);
  if (pid > 0)
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  // What the program wrote before its end.
  if (out_fd >= 0) Read_Available(out_fd, result.out);
  if (err_fd >= 0) Read_Available(err_fd, result.err);
  for (int* fd : {&in_fd, &out_fd, &err_fd, &process_fd}) Close(*fd);
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);

  if (deadlock) {
    result.err += "\n[" + program.toLocal8Bit() + " did not end within the deadlock guard of " +
                  QByteArray::number(qint64(kDeadlock_Guard.count())) + " s and was killed]";
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.err += "\n[" + program.toLocal8Bit() + " was ended by signal " +
                  QByteArray::number(result.signal) + " (" + strsignal(result.signal) + ")" +
                  (result.signal == SIGXCPU ? ": it used up its CPU time" : "") + "]";
  } else if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace test_support
