#pragma once
// The memory that readings of picture files in flight together may hold, counted in the
// owner's unit: each reading takes what Sized_Picture_Reader says it needs (Reading_Bytes
// for thumbnails, Reading_Pixels for a run's records) before it reads and gives it back
// after; one that does not fit waits, in turn, until the readings before it are done (a
// request larger than the whole budget waits until it is the only one). Shared between
// threads.

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

class Picture_Reading_Budget {
 public:
  explicit Picture_Reading_Budget(qint64 max) : max_(max) {}
  Picture_Reading_Budget(const Picture_Reading_Budget&) = delete;
  Picture_Reading_Budget& operator=(const Picture_Reading_Budget&) = delete;

  // Waits until the amount (at most the whole budget) fits, then holds it.
  void Take(qint64 amount);
  void Give_Back(qint64 amount);

  qint64 max() const { return max_; }
  qint64 held() const;
  // The most held at once so far.
  qint64 peak() const;
  // Readings waiting for room.
  int waiting() const;

 private:
  const qint64 max_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  qint64 held_ = 0, peak_ = 0;
  quint64 next_ticket_ = 0, serving_ = 0;  // requests in the order they came
};

// Holds an amount of a budget for as long as it lives.
class Picture_Reading_Hold {
 public:
  Picture_Reading_Hold(Picture_Reading_Budget& budget, qint64 amount)
      : budget_(budget), amount_(amount) {
    budget_.Take(amount_);
  }
  ~Picture_Reading_Hold() { budget_.Give_Back(amount_); }
  Picture_Reading_Hold(const Picture_Reading_Hold&) = delete;
  Picture_Reading_Hold& operator=(const Picture_Reading_Hold&) = delete;

 private:
  Picture_Reading_Budget& budget_;
  qint64 amount_;
};
