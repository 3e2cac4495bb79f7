/*
 * Holds a worker in a 5 ms polling loop while Stop_Question_Open is set, and calls `holding` at
 * most once on entry and once on exit. The loop ends early, returning false, as soon as `stopping`
 * turns true.
 */
#include "output/Stop_Question_Hold.h"

#include "model/Shared_Design_State.h"

#include <chrono>
#include <thread>

bool Wait_For_Stop_Answer(const std::function<bool()>& stopping,
                          const std::function<void(bool)>& holding) {
  bool held = false;
  const auto leave = [&](bool go_on) {
    if (held && holding) holding(false);
    return go_on;
  };
  for (;;) {
    if (stopping()) return leave(false);
    if (!Stop_Question_Open) return leave(true);
    if (!held) {
      held = true;
      if (holding) holding(true);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
