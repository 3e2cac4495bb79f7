/*
 * Gives the time the deadlock guard is measured on: the steady clock, or the function a living
 * Scoped_Guard_Clock put in its place.
 */
#include "support/Guard_Clock.h"

#include <atomic>

namespace test_support {

namespace {

std::atomic<Guard_Clock::time_point (*)()> clock_in_place{nullptr};

}  // namespace

Guard_Clock::time_point Guard_Clock_Now() {
  const auto now = clock_in_place.load();
  return now ? now() : Guard_Clock::now();
}

Scoped_Guard_Clock::Scoped_Guard_Clock(Guard_Clock::time_point (*now)()) { clock_in_place = now; }

// Clears rather than restores, so the steady clock returns even if another clock was in place
// before.
Scoped_Guard_Clock::~Scoped_Guard_Clock() { clock_in_place = nullptr; }

}  // namespace test_support
