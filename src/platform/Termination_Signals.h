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
// the main thread's event loop (platform::Terminate). From the first such signal on, the
// signals have their default action again: a second one ends the program at once.

namespace platform {

// Main thread, once a QCoreApplication exists. False (with the reason on standard error)
// when the pipe or the handlers cannot be set up; the signals then end the program as
// before.
bool End_On_Termination_Signals();

}  // namespace platform
