#include "model/Picture_Reading_Budget.h"

#include <algorithm>

void Picture_Reading_Budget::Take(qint64 amount) {
  amount = std::clamp<qint64>(amount, 0, max_);
  std::unique_lock<std::mutex> lock(mutex_);
  // In turn: a large request is not passed over for ever by small ones that keep fitting.
  const quint64 ticket = next_ticket_++;
  freed_.wait(lock, [&] { return ticket == serving_ && held_ + amount <= max_; });
  held_ += amount;
  peak_ = std::max(peak_, held_);
  ++serving_;
  lock.unlock();
  freed_.notify_all();  // the next in line may fit as well
}

void Picture_Reading_Budget::Give_Back(qint64 amount) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = std::max<qint64>(0, held_ - std::clamp<qint64>(amount, 0, max_));
  }
  freed_.notify_all();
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
  return int(next_ticket_ - serving_);
}
