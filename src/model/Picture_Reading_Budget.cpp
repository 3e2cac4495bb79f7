#include "model/Picture_Reading_Budget.h"

#include <algorithm>
#include <chrono>

namespace {

// The budgets that exist, so that a thread's end reaches those it may hold a share of.
// Never destroyed: threads may end while static objects go.
std::mutex& budgets_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::vector<Picture_Reading_Budget*>& budgets() {
  static auto* all = new std::vector<Picture_Reading_Budget*>;
  return *all;
}

// One for each thread that took from a budget: its end tells every budget.
struct Thread_End_Note {
  ~Thread_End_Note() {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(budgets_mutex());
    for (Picture_Reading_Budget* budget : budgets()) budget->Thread_Ended(self);
  }
};

}  // namespace

Picture_Reading_Budget::Picture_Reading_Budget(qint64 max) : max_(max) {
  std::lock_guard<std::mutex> lock(budgets_mutex());
  budgets().push_back(this);
}

Picture_Reading_Budget::~Picture_Reading_Budget() {
  std::lock_guard<std::mutex> lock(budgets_mutex());
  auto& all = budgets();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool Picture_Reading_Budget::held_for_ever() const {
  if (held_ <= 0) return false;
  for (const Holder& holder : holders_) {
    if (holder.ended || holder.amount <= 0) continue;
    const bool waits =
        std::any_of(queue_.begin(), queue_.end(),
                    [&](const Waiter& waiter) { return waiter.thread == holder.thread; }) ||
        std::find(waiting_for_readings_.begin(), waiting_for_readings_.end(), holder.thread) !=
            waiting_for_readings_.end();
    if (!waits) return false;  // a holder at work: it will give back
  }
  return true;
}

bool Picture_Reading_Budget::Take(qint64 amount) {
  static thread_local Thread_End_Note note;
  (void)&note;
  amount = std::clamp<qint64>(amount, 0, max_);
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(mutex_);
  // In turn: a large request is not passed over for ever by small ones that keep fitting.
  const auto me = queue_.insert(queue_.end(), Waiter{self, endings_});
  bool served = false;
  // A waiter that finds nothing can be given back wakes the others: they give up too.
  if (held_ + amount > max_ && held_for_ever()) freed_.notify_all();
  const auto done = [&] {
    if (me->ending != endings_) return true;  // ended, even if it would fit now
    if (give_up_ && give_up_()) return true;  // the run stops: not even what fits is read
    if (me == queue_.begin() && held_ + amount <= max_) return served = true;
    return ended_for_good_ || held_for_ever();
  };
  // A stop is no event of the budget's own: a wait that may give up for it looks again
  // every few milliseconds.
  if (give_up_) {
    while (!done()) freed_.wait_for(lock, std::chrono::milliseconds(5));
  } else {
    freed_.wait(lock, done);
  }
  queue_.erase(me);
  if (served) {
    held_ += amount;
    peak_ = std::max(peak_, held_);
    ++served_;
    const auto own = std::find_if(holders_.begin(), holders_.end(),
                                  [&](const Holder& h) { return h.thread == self && !h.ended; });
    if (own != holders_.end())
      own->amount += amount;
    else
      holders_.push_back(Holder{self, amount, false});
  } else {
    ++given_up_;
  }
  lock.unlock();
  freed_.notify_all();  // the next in line may fit as well (or is first now)
  return served;
}

void Picture_Reading_Budget::Give_Back(qint64 amount) {
  {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mutex_);
    amount = std::min(std::clamp<qint64>(amount, 0, max_), held_);
    held_ -= amount;
    // The caller's own share first, then the others' (a test that gives back for a thread).
    std::stable_partition(holders_.begin(), holders_.end(),
                          [&](const Holder& h) { return h.thread == self && !h.ended; });
    for (Holder& holder : holders_) {
      const qint64 off = std::min(amount, holder.amount);
      holder.amount -= off;
      amount -= off;
      if (amount == 0) break;
    }
    holders_.erase(std::remove_if(holders_.begin(), holders_.end(),
                                  [](const Holder& h) { return h.amount <= 0; }),
                   holders_.end());
  }
  freed_.notify_all();
}

void Picture_Reading_Budget::End_Waits(bool for_good) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++endings_;
    ended_for_good_ = ended_for_good_ || for_good;
  }
  freed_.notify_all();
}

void Picture_Reading_Budget::Give_Up_When(std::function<bool()> give_up) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    give_up_ = std::move(give_up);
  }
  freed_.notify_all();
}

void Picture_Reading_Budget::Thread_Ended(std::thread::id thread) {
  bool any = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Holder& holder : holders_)
      if (holder.thread == thread && !holder.ended) holder.ended = any = true;
  }
  if (any) freed_.notify_all();
}

Picture_Reading_Budget::Waiting_For_A_Reading::Waiting_For_A_Reading(
    Picture_Reading_Budget& budget)
    : budget_(budget) {
  {
    std::lock_guard<std::mutex> lock(budget_.mutex_);
    budget_.waiting_for_readings_.push_back(std::this_thread::get_id());
  }
  budget_.freed_.notify_all();  // a wait may find nothing can end it now
}

Picture_Reading_Budget::Waiting_For_A_Reading::~Waiting_For_A_Reading() {
  std::lock_guard<std::mutex> lock(budget_.mutex_);
  auto& threads = budget_.waiting_for_readings_;
  threads.erase(std::find(threads.begin(), threads.end(), std::this_thread::get_id()));
}

qint64 Picture_Reading_Budget::held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

qint64 Picture_Reading_Budget::peak() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}

int Picture_Reading_Budget::waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(queue_.size());
}

qint64 Picture_Reading_Budget::served() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return served_;
}

qint64 Picture_Reading_Budget::given_up() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return given_up_;
}
