#pragma once
// The clock on which the test support measures the deadlock guard while it waits for a child
// (Run_Program, Run_In_Child): the steady clock, unless a test of the support puts a clock of
// its own in its place, to show that the guard is the only deadline a child has.

#include <chrono>

namespace test_support {

using Guard_Clock = std::chrono::steady_clock;

Guard_Clock::time_point Guard_Clock_Now();

// Puts `now` in place of the steady clock while it lives (one at a time, from one thread).
class Scoped_Guard_Clock {
 public:
  explicit Scoped_Guard_Clock(Guard_Clock::time_point (*now)());
  ~Scoped_Guard_Clock();
  Scoped_Guard_Clock(const Scoped_Guard_Clock&) = delete;
  Scoped_Guard_Clock& operator=(const Scoped_Guard_Clock&) = delete;
};

}  // namespace test_support
