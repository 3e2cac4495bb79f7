// Programs started by Qt (QProcess: the mail script, the desktop's opener, the tests' own
// servers) under ThreadSanitizer, in the test programs and the programs they run.
//
// Qt starts a program with a vfork-like clone (CLONE_VM | CLONE_VFORK): the child runs in
// the parent's memory until it execs. ThreadSanitizer's clone interceptor (clang 14) makes
// the child take the thread state it shares with the parent, and the parent then stops on
// its own check when it takes that state back ("CHECK failed: tsan_rtl.cpp:234 ... in
// ForkAfter"). Under the sanitizer such a clone is made a fork here: the child gets memory
// of its own and the sanitizer's fork handling, which leaves a child of a threaded program
// alone until it execs (Qt's child only sets itself up, execs the program or says through a
// pipe why it could not). Every other clone goes to the sanitizer as it came. In other
// builds this file is empty.

#include "support/Sanitizer_Clone.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMIGROVE_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define LUMIGROVE_THREAD_SANITIZER 1
#endif

#ifdef LUMIGROVE_THREAD_SANITIZER

#include <csignal>
#include <cstdarg>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// The sanitizer's own clone (its `clone` is a weak alias of it, which this one replaces).
extern "C" int __interceptor_clone(int (*fn)(void*), void* stack, int flags, void* arg,
                                   int* parent_tid, void* tls, pid_t* child_tid);

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
  va_list more;
  va_start(more, arg);
  int* parent_tid = va_arg(more, int*);
  void* tls = va_arg(more, void*);
  pid_t* child_tid = va_arg(more, pid_t*);
  va_end(more);
  constexpr int vfork_like = CLONE_VM | CLONE_VFORK;
  const bool as_qt_starts_programs = (flags & vfork_like) == vfork_like &&
                                     (flags & ~(vfork_like | CLONE_PIDFD | 0xff)) == 0 &&
                                     (flags & 0xff) == SIGCHLD;
  if (!as_qt_starts_programs)
    return __interceptor_clone(fn, stack, flags, arg, parent_tid, tls, child_tid);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn(arg));
  if (pid > 0 && (flags & CLONE_PIDFD)) *parent_tid = int(::syscall(SYS_pidfd_open, pid, 0));
  return pid;
}

#endif

namespace test_support {

bool Programs_Start_As_Forks() {
#ifdef LUMIGROVE_THREAD_SANITIZER
  return true;
#else
  return false;
#endif
}

}  // namespace test_support
