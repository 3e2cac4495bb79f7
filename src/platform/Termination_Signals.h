#pragma once
// The end of a desktop session (SIGTERM, SIGHUP: a logout, a shutdown, a closed terminal)
// and Ctrl+C in the terminal that started the program (SIGINT) end the program as Exit
// does: every run of workers is stopped and waited for, so that a print's spool and a mail
// run's card pictures are removed, then the process ends with status 128 + the signal's
// number. A signal ignored when the program started (nohup, a background job of a shell
// without job control) stays ignored.
//
// The signal handler only writes the signal's number into a pipe (write(2) is safe there;
// nothing else is done in the handler); a QSocketNotifier on the other end runs the end on
// the main thread's event loop (platform::Terminate). The handlers stay while the program
// ends: a second signal does not cut the end short, leaving what the first one's end was to
// remove (a spool, a print system client's helpers). It hurries the end instead
// (Ending_In_Haste): what the runs give a grace to end (lp and whatever it started) is
// killed at once, and the program ends as the first signal asked, with its status.

namespace platform {

// Main thread, once a QCoreApplication exists. False (with the reason on standard error)
// when the pipe or the handlers cannot be set up; the signals then end the program as
// before.
bool End_On_Termination_Signals();

// True once a further ending signal came after the one the program ends on: a wait that
// gives a program time to end (a grace before SIGKILL) gives up (any thread).
bool Ending_In_Haste();

}  // namespace platform
