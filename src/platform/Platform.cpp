#include "platform/Platform.h"

#include "platform/Thread_Handover.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// Used until a real platform is installed, and when there is no display: nothing is
// dropped, messages go to standard error.
class Plain_Platform : public Platform {
 public:
  void Message_Box(const QString& text) override {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
  bool Yes_No_Box(const QString& text) override {
    std::fprintf(stderr, "%s [answered No]\n", text.toLocal8Bit().constData());
    return false;
  }
  std::optional<bool> Yes_No_Box_While(const QString& text,
                                       const std::function<bool()>& holds) override {
    if (!holds()) return std::nullopt;
    return Yes_No_Box(text);
  }
  QStringList Open_Panel(const Open_Panel_Options&) override { return {}; }
  QString Save_Panel(const Save_Panel_Options&) override { return {}; }
  std::optional<QColor> Color_Panel(const QColor&, const QString&) override { return {}; }
  std::optional<QFont> Font_Panel(const QFont&, const QString&) override { return {}; }
  int Run_Modal(QObject*) override { return 0; }
  void Stop_Modal(QObject*, int) override {}
  bool Open_Url(const QUrl&, const std::function<void()>& on_failure) override {
    if (on_failure) on_failure();
    return false;
  }
  void Terminate(int status) override {
    std::fflush(nullptr);
    std::exit(status);
  }
};

// Answers the calls no main thread can take: workers during shutdown, and every thread of a
// program without an application object. During shutdown the program is ending already, so
// a worker's request to end it is only logged.
class Fallback_Platform final : public Plain_Platform {
 public:
  void Terminate(int status) override {
    if (Shutting_Down()) {
      std::fprintf(stderr, "Request to end with status %d during shutdown; already ending.\n",
                   status);
      return;
    }
    Plain_Platform::Terminate(status);
  }
};

Plain_Platform plain;
Fallback_Platform fallback;
std::atomic<Platform*> installed{&plain};
// Serialises the fallback's answers (and the calls of a program without an application).
// Recursive: a call run there may ask the seam again.
std::recursive_mutex fallback_mutex;

// ---- Calls handed from workers to the main thread -------------------------------------------

struct Request {
  enum class State { waiting, running, done, withdrawn };
  std::function<void()> fn;
  State state = State::waiting;
  std::exception_ptr error;
  int waits_below = 0;  // the main thread's waits for workers when it began running fn
};

std::mutex seam_mutex;  // guards the queue, every request's state and shutting_down
// Signalled when a request arrives or finishes, when shutdown begins and when the main
// thread begins to wait for workers.
std::condition_variable seam_changed;
std::deque<std::shared_ptr<Request>> queue;
std::atomic<bool> shutting_down{false};
// How many waits for workers (Wait_Serving_Workers) the main thread is in now. One more than
// when it began running a request: that wait lies above the request on its stack, and the
// request cannot end before the wait does.
std::atomic<int> main_thread_waits{0};

// How often a worker whose question may pass looks whether it still holds.
constexpr auto Withdraw_Poll = std::chrono::milliseconds(10);

// Runs the oldest waiting request on this (the main) thread; false when none waits.
bool serve_one() {
  std::shared_ptr<Request> request;
  {
    std::lock_guard<std::mutex> lock(seam_mutex);
    if (queue.empty()) return false;
    request = std::move(queue.front());
    queue.pop_front();
    request->state = Request::State::running;
    request->waits_below = main_thread_waits;
  }
  try {
    request->fn();
  } catch (...) {
    request->error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(seam_mutex);
    request->state = Request::State::done;
  }
  seam_changed.notify_all();
  return true;
}

void serve_all() {
  while (serve_one()) {
  }
}

enum class Handed {
  ran,        // fn ran on the main thread
  not_run,    // shutdown: fn never runs, or holds the end's wait inside it and never returns
  withdrawn,  // `holds` answered false first: fn never runs, or is told to end (*withdrawn)
};

// Hands fn to the main thread and waits until it ran. The wait ends without it when
// shutdown began before the main thread took it, or when the main thread runs it and,
// shutdown begun, waits for the workers inside it (fn could not end first). With `holds`, the
// wait ends too once holds (asked here, every Withdraw_Poll) answers false: *withdrawn is
// then set, for fn to end early. fn is copied: a caller let go leaves it nothing to refer to.
Handed call_on_main_thread(const std::function<void()>& fn, const std::function<bool()>& holds = {},
                           std::atomic<bool>* withdrawn = nullptr) {
  auto request = std::make_shared<Request>();
  request->fn = fn;
  {
    std::lock_guard<std::mutex> lock(seam_mutex);
    if (shutting_down) return Handed::not_run;
    queue.push_back(request);
  }
  seam_changed.notify_all();  // a main thread inside Wait_Serving_Workers
  Post_To_Main([] { serve_all(); });
  std::unique_lock<std::mutex> lock(seam_mutex);
  const auto settled = [&] {
    switch (request->state) {
      case Request::State::done: return true;
      case Request::State::waiting: return shutting_down.load();
      case Request::State::running:
        return shutting_down && main_thread_waits > request->waits_below;
      case Request::State::withdrawn: return true;
    }
    return true;
  };
  bool passed = false;
  if (!holds) {
    seam_changed.wait(lock, settled);
  } else {
    while (!seam_changed.wait_for(lock, Withdraw_Poll, settled)) {
      lock.unlock();
      passed = !holds();
      lock.lock();
      if (passed && !settled()) break;
      passed = false;
    }
  }
  if (request->state == Request::State::done) {
    lock.unlock();
    if (request->error) std::rethrow_exception(request->error);
    return Handed::ran;
  }
  if (request->state == Request::State::waiting) {
    request->state = Request::State::withdrawn;
    queue.erase(std::remove(queue.begin(), queue.end(), request), queue.end());
  }
  if (withdrawn) *withdrawn = true;
  return passed ? Handed::withdrawn : Handed::not_run;
}

// Runs a platform call where it belongs: on the main thread with the installed platform, or
// with the fallback when no main thread can answer. The call holds its arguments by value and
// its answer is kept beside the request, not in the caller's frame, since a worker may be let
// go while the main thread still runs the call.
template <typename Answer>
Answer ask(const std::function<Answer(Platform&)>& call) {
  if (On_Main_Thread()) return call(Current());
  if (!shutting_down && QCoreApplication::instance()) {
    auto answer = std::make_shared<std::optional<Answer>>();
    if (call_on_main_thread([call, answer] { answer->emplace(call(Current())); }) == Handed::ran)
      return std::move(**answer);
  }
  std::lock_guard<std::recursive_mutex> lock(fallback_mutex);
  return call(fallback);
}

}  // namespace

Platform& Current() { return *installed.load(); }

Platform* Install(Platform* platform) {
  Platform* previous = installed.exchange(platform ? platform : &plain);
  return previous == &plain ? nullptr : previous;
}

bool On_Main_Thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool Run_On_Main_Thread(const std::function<void()>& fn) {
  if (On_Main_Thread()) {
    fn();
    return true;
  }
  if (!shutting_down) {
    if (QCoreApplication::instance()) return call_on_main_thread(fn) == Handed::ran;
    std::lock_guard<std::recursive_mutex> lock(fallback_mutex);
    fn();
    return true;
  }
  return false;
}

bool Wait_Serving_Workers(const std::function<bool()>& done, int timeout_ms) {
  using clock = std::chrono::steady_clock;
  constexpr auto poll = std::chrono::milliseconds(5);
  const auto deadline = clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  const bool serve = On_Main_Thread();
  // A worker whose call this thread is running, this wait inside it, is let go at the end.
  struct Counted {
    bool on;
    explicit Counted(bool serving) : on(serving) {
      if (!on) return;
      ++main_thread_waits;
      { std::lock_guard<std::mutex> lock(seam_mutex); }  // a worker about to sleep sees it
      seam_changed.notify_all();
    }
    ~Counted() {
      if (on) --main_thread_waits;
    }
  } counted(serve);
  for (;;) {
    if (serve) {
      while (serve_one())
        if (done()) return true;
    }
    if (done()) return true;
    auto slice = poll;
    if (timeout_ms >= 0) {
      const auto left = deadline - clock::now();
      if (left <= clock::duration::zero()) return false;
      slice = std::min(poll, std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                                 std::chrono::milliseconds(1));
    }
    std::unique_lock<std::mutex> lock(seam_mutex);
    seam_changed.wait_for(lock, slice, [&] { return serve && !queue.empty(); });
  }
}

bool Wait_For_Pool(QThreadPool& pool, int timeout_ms) {
  if (!Wait_Serving_Workers([&pool] { return pool.waitForDone(0); }, timeout_ms)) return false;
  Pool_Joined(pool);
  return true;
}

void Begin_Shutdown() {
  {
    std::lock_guard<std::mutex> lock(seam_mutex);
    shutting_down = true;
  }
  seam_changed.notify_all();
}

bool Shutting_Down() { return shutting_down; }

void End_Shutdown() {
  std::lock_guard<std::mutex> lock(seam_mutex);
  shutting_down = false;
}

void Message_Box(const QString& text) {
  ask<bool>([text](Platform& p) {
    p.Message_Box(text);
    return true;
  });
}

bool Yes_No_Box(const QString& text) {
  return ask<bool>([text](Platform& p) { return p.Yes_No_Box(text); });
}

std::optional<bool> Yes_No_Box_While(const QString& text, const std::function<bool()>& holds) {
  if (On_Main_Thread()) return Current().Yes_No_Box_While(text, holds);
  if (!holds()) return std::nullopt;
  if (!shutting_down && QCoreApplication::instance()) {
    // The main thread's question holds while this worker has not withdrawn it.
    auto withdrawn = std::make_shared<std::atomic<bool>>(false);
    auto answer = std::make_shared<std::optional<bool>>();
    const auto on_main = [text, withdrawn, answer] {
      *answer = Current().Yes_No_Box_While(text, [withdrawn] { return !withdrawn->load(); });
    };
    switch (call_on_main_thread(on_main, holds, withdrawn.get())) {
      case Handed::ran: return *answer;
      case Handed::withdrawn: return std::nullopt;
      case Handed::not_run: break;
    }
  }
  std::lock_guard<std::recursive_mutex> lock(fallback_mutex);
  return fallback.Yes_No_Box_While(text, holds);
}

QStringList Open_Panel(const Open_Panel_Options& options) {
  return ask<QStringList>([options](Platform& p) { return p.Open_Panel(options); });
}

QString Open_File_Panel(const Open_Panel_Options& options) {
  const QStringList chosen = Open_Panel(options);
  return chosen.isEmpty() ? QString() : chosen.first();
}

QString Save_Panel(const Save_Panel_Options& options) {
  // The type chosen is kept beside the call too, and handed to the caller's variable here.
  int* const chosen_type = options.chosen_type;
  auto type = std::make_shared<int>(chosen_type ? *chosen_type : 0);
  Save_Panel_Options own = options;
  own.chosen_type = chosen_type ? type.get() : nullptr;
  QString path = ask<QString>([own, type](Platform& p) { return p.Save_Panel(own); });
  if (chosen_type) *chosen_type = *type;
  return path;
}

std::optional<QColor> Color_Panel(const QColor& initial, const QString& title) {
  return ask<std::optional<QColor>>(
      [initial, title](Platform& p) { return p.Color_Panel(initial, title); });
}

std::optional<QFont> Font_Panel(const QFont& initial, const QString& title) {
  return ask<std::optional<QFont>>(
      [initial, title](Platform& p) { return p.Font_Panel(initial, title); });
}

int Run_Modal(QObject* window) {
  return ask<int>([window](Platform& p) { return p.Run_Modal(window); });
}

void Stop_Modal(QObject* window, int code) {
  ask<bool>([window, code](Platform& p) {
    p.Stop_Modal(window, code);
    return true;
  });
}

bool Open_Url(const QUrl& url, const std::function<void()>& on_failure) {
  return ask<bool>([url, on_failure](Platform& p) { return p.Open_Url(url, on_failure); });
}

void Terminate(int status) {
  ask<bool>([status](Platform& p) {
    p.Terminate(status);
    return true;
  });
}

}  // namespace platform
