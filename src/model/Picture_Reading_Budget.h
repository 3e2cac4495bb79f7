#pragma once
// The memory that readings of picture files in flight together may hold: each reading takes
// what Sized_Picture_Reader::Reading_Bytes says before it reads and gives it back after;
// one that does not fit waits, in turn, until the readings before it are done (a request
// larger than the whole budget waits until it is the only one). Shared between threads.

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

class Picture_Reading_Budget {
 public:
  explicit Picture_Reading_Budget(qint64 max_bytes) : max_(max_bytes) {}
  Picture_Reading_Budget(const Picture_Reading_Budget&) = delete;
  Picture_Reading_Budget& operator=(const Picture_Reading_Budget&) = delete;

  // Waits until the bytes fit, then holds them.
  void Take(qint64 bytes);
  void Give_Back(qint64 bytes);

  qint64 max_bytes() const { return max_; }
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

// Holds bytes of a budget for as long as it lives.
class Picture_Reading_Hold {
 public:
  Picture_Reading_Hold(Picture_Reading_Budget& budget, qint64 bytes)
      : budget_(budget), bytes_(bytes) {
    budget_.Take(bytes_);
  }
  ~Picture_Reading_Hold() { budget_.Give_Back(bytes_); }
  Picture_Reading_Hold(const Picture_Reading_Hold&) = delete;
  Picture_Reading_Hold& operator=(const Picture_Reading_Hold&) = delete;

 private:
  Picture_Reading_Budget& budget_;
  qint64 bytes_;
};
