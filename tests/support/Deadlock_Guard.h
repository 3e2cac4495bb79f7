#pragma once
// The one deadline the tests know. A test waits for the event itself, never for a time; a
// wait that could hang for ever (a deadlock, a lost signal, a child that never answers)
// gives up after this guard and calls it a deadlock. It says nothing about speed: it sits
// far above the slowest honest wait on a shared, loaded two-core machine (the slowest test
// took 81 s on two cores beside two CPU burners: Record_Sides' print of 20 sheets through
// cups-pdf), and CTest's own timeout
// (TIMEOUT of every test, 10 minutes, cmake/Lumigrove.cmake) sits above it again. It is no
// longer, so that a hang ends its test well within a CI run (90 minutes for the whole
// suite, which takes about 9 on two cores). A child that may run away gets a CPU-time limit
// (kChild_Cpu_Seconds), not a wall-clock kill.

#include <chrono>

namespace test_support {

inline constexpr std::chrono::seconds kDeadlock_Guard{5 * 60};
// The same, in milliseconds, for Qt's waits (QTest::qWaitFor, QSignalSpy::wait,
// QProcess::waitFor..., QDeadlineTimer).
inline constexpr int kDeadlock_Guard_Ms = int(kDeadlock_Guard.count() * 1000);

// The deadline of a wait for what follows at once from a step the test took, with no work
// between (a child ending on the signal the program sends it after Stop, a thread woken
// by a flag, a loop's next turn): on a loaded two-core machine that takes milliseconds, a
// second or two at worst, so half a minute is no judgement of speed either; a fault that
// keeps it from following fails its test within a minute instead of hanging it.
inline constexpr std::chrono::seconds kPrompt_Guard{30};
inline constexpr int kPrompt_Guard_Ms = int(kPrompt_Guard.count() * 1000);

// CPU time a forked child may use (RLIMIT_CPU) before it is stopped as a runaway. It counts
// only the child's own work, so a busy machine does not bring it nearer; the largest honest
// child takes well under a tenth of it.
inline constexpr long kChild_Cpu_Seconds = 300;

}  // namespace test_support
