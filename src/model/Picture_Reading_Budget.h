#pragma once
// The memory that readings of picture files in flight together may hold, counted in the
// owner's unit: each reading takes what Sized_Picture_Reader says it needs (Reading_Bytes
// for thumbnails, Reading_Pixels for a run's records) before it reads and gives it back
// after; one that does not fit waits, in turn, until the readings before it are done (a
// request larger than the whole budget waits until it is the only one). Shared between
// threads.
//
// A wait never outlasts what could end it. Take gives up (answers false, holding nothing)
// when its wait is ended (End_Waits: a pool that is stopping, the end of the process), and
// when nothing held could ever be given back: every thread that holds part of the budget is
// itself waiting in Take (or for another reading, Waiting_For_A_Reading), or has ended. A
// reading that never gave its share back thus fails the readings after it instead of
// holding them for ever. A run that stops gives up its waits too (Give_Up_When): a reading
// waiting for room behind others ends at once, so a stop is not held up by the readings in
// line before it.

#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

class Picture_Reading_Budget {
 public:
  explicit Picture_Reading_Budget(qint64 max);
  ~Picture_Reading_Budget();
  Picture_Reading_Budget(const Picture_Reading_Budget&) = delete;
  Picture_Reading_Budget& operator=(const Picture_Reading_Budget&) = delete;

  // Waits until the amount (at most the whole budget) fits, then holds it for the calling
  // thread: true. False when the wait gave up (above); nothing is held then.
  bool Take(qint64 amount);
  // Gives back what the calling thread took (what it does not hold comes off the others').
  void Give_Back(qint64 amount);
  // Every Take waiting now gives up; those that come later wait as usual, or, `for_good`,
  // give up unless they fit at once.
  void End_Waits(bool for_good = false);
  // From now on a Take gives up as soon as `give_up` answers true, looked at before it waits
  // and every few milliseconds while it waits (a run's stop: an atomic flag read; it must
  // not block). An empty function ends that. Set it while no one else calls the budget's
  // owner for it (before a run starts, after it ended).
  void Give_Up_When(std::function<bool()> give_up);

  qint64 max() const { return max_; }
  qint64 held() const;
  // The most held at once so far.
  qint64 peak() const;
  // Readings waiting for room.
  int waiting() const;
  // Takes served so far.
  qint64 served() const;
  // Takes that gave up so far.
  qint64 given_up() const;

  // Called by the end of a thread that took from a budget: what it still holds can no
  // longer be given back.
  void Thread_Ended(std::thread::id thread);

  // For as long as it lives, the thread that made it waits for something only another
  // reading within the budget can end (another thread's reading of the same file): counted
  // as waiting here, since it gives nothing back meanwhile.
  class Waiting_For_A_Reading {
   public:
    explicit Waiting_For_A_Reading(Picture_Reading_Budget& budget);
    ~Waiting_For_A_Reading();
    Waiting_For_A_Reading(const Waiting_For_A_Reading&) = delete;
    Waiting_For_A_Reading& operator=(const Waiting_For_A_Reading&) = delete;

   private:
    Picture_Reading_Budget& budget_;
  };

 private:
  struct Holder {
    std::thread::id thread;
    qint64 amount = 0;
    bool ended = false;
  };
  struct Waiter {
    std::thread::id thread;
    quint64 ending = 0;  // the End_Waits count when it began to wait
  };
  // Nothing held can be given back: each holder waits here too, or has ended.
  bool held_for_ever() const;

  const qint64 max_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  qint64 held_ = 0, peak_ = 0, served_ = 0, given_up_ = 0;
  quint64 endings_ = 0;
  bool ended_for_good_ = false;
  std::function<bool()> give_up_;
  std::vector<Holder> holders_;
  std::list<Waiter> queue_;  // requests in the order they came
  std::vector<std::thread::id> waiting_for_readings_;
};

// Holds an amount of a budget for as long as it lives (nothing when the Take gave up).
class Picture_Reading_Hold {
 public:
  Picture_Reading_Hold(Picture_Reading_Budget& budget, qint64 amount)
      : budget_(budget), amount_(amount), held_(budget_.Take(amount_)) {}
  ~Picture_Reading_Hold() {
    if (held_) budget_.Give_Back(amount_);
  }
  Picture_Reading_Hold(const Picture_Reading_Hold&) = delete;
  Picture_Reading_Hold& operator=(const Picture_Reading_Hold&) = delete;
  // False when the Take gave up: the reading must not go on.
  bool held() const { return held_; }

 private:
  Picture_Reading_Budget& budget_;
  qint64 amount_;
  bool held_;
};
