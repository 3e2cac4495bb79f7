#include "platform/Termination_Signals.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int Ending_Signals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends: the handler writes, the notifier reads.
int signal_pipe[2] = {-1, -1};

// Which of Ending_Signals have the handler: not those ignored when the program started.
bool handled[std::size(Ending_Signals)] = {};

// Ending signals received so far (a lock-free atomic: written in the handler).
std::atomic<int> signals_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void note_signal(int signal_number) {
  const int saved = errno;
  signals_received.fetch_add(1, std::memory_order_relaxed);
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  // Non-blocking: a full pipe already holds a signal to end on.
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
  errno = saved;
}

void restore_default_actions() {
  for (std::size_t k = 0; k < std::size(Ending_Signals); ++k) {
    if (!handled[k]) continue;
    handled[k] = false;
    const int signal_number = Ending_Signals[k];
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

bool End_On_Termination_Signals() {
  if (signal_pipe[0] >= 0) return true;  // set up already
  if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "The program cannot end cleanly on SIGTERM, SIGHUP or SIGINT: %s\n",
                 std::strerror(errno));
    signal_pipe[0] = signal_pipe[1] = -1;
    return false;
  }
  // Made on the main thread, which runs the end.
  auto* notifier =
      new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    unsigned char byte = 0;
    if (::read(signal_pipe[0], &byte, 1) != 1) return;
    // The end runs once; a further signal hurries it (Ending_In_Haste) and is not read.
    notifier->setEnabled(false);
    Terminate(128 + int(byte));
  });
  for (std::size_t k = 0; k < std::size(Ending_Signals); ++k) {
    const int signal_number = Ending_Signals[k];
    // One ignored from the start (nohup, a background job of a shell without job control)
    // was meant not to end the program: it stays ignored.
    struct sigaction before {};
    if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    handled[k] = true;
    if (::sigaction(signal_number, &action, nullptr) != 0) {
      handled[k] = false;
      std::fprintf(stderr, "The program cannot end cleanly on signal %d: %s\n", signal_number,
                   std::strerror(errno));
      restore_default_actions();
      return false;
    }
  }
  return true;
}

bool Ending_In_Haste() { return signals_received.load(std::memory_order_relaxed) > 1; }

}  // namespace platform
