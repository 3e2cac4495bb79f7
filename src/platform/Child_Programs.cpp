#include "platform/Child_Programs.h"

#include <QProcess>

#include <utility>

#ifdef Q_OS_UNIX
#include <csignal>

#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace platform {

void End_With_This_Program(QProcess& process, std::function<void()> in_child) {
#ifdef Q_OS_LINUX
  const pid_t parent = ::getpid();
  process.setChildProcessModifier([parent, in_child = std::move(in_child)] {
    if (in_child) in_child();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // This program may have ended before the request was made: the child has another
    // parent then, and the request came too late.
    if (::getppid() != parent) ::_exit(127);
  });
#elif defined(Q_OS_UNIX)
  if (in_child) process.setChildProcessModifier(std::move(in_child));
#else
  (void)process;
  (void)in_child;
#endif
}

void End_With_This_Program_In_Own_Group(QProcess& process) {
#ifdef Q_OS_UNIX
  End_With_This_Program(process, [] { ::setpgid(0, 0); });
#else
  End_With_This_Program(process);
#endif
}

bool Signal_Process_Group(qint64 group, int signal_number) {
#ifdef Q_OS_UNIX
  return group > 0 && ::kill(-pid_t(group), signal_number) == 0;
#else
  (void)group;
  (void)signal_number;
  return false;
#endif
}

}  // namespace platform
