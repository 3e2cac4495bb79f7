#pragma once
// The programs this program starts and waits for (the desktop's opener and its type query,
// lp, the mail script) end when this program ends, however it ends: Exit, a crash, SIGTERM
// from a logout, SIGKILL. None of them is left running with no one waiting for its answer.
//
// The child asks the system, before it runs the program, to be sent SIGKILL when the thread
// that started it ends (Linux's parent-death signal). So start the program from a thread that
// lives as long as the program is needed: the main thread, or the thread that waits for it.
// A program it starts in turn (a browser the opener hands an address to) is not ended: it
// belongs to the desktop. Where there is no such signal (not Linux), this does nothing.

#include <QtGlobal>

#include <functional>

class QProcess;

namespace platform {

// Call before process.start(): the program it starts ends with this program. A child that
// finds this program gone already (it ended between the start and the request) ends at once,
// with status 127. `in_child`, when given, runs in the child too, before the program: between
// fork and exec, so system calls only (setrlimit and the like). It replaces any child process
// modifier set before.
void End_With_This_Program(QProcess& process, std::function<void()> in_child = {});

// End_With_This_Program for a program whose helpers are to end with it: the program runs in
// a process group of its own, which whatever it starts in turn joins, so that
// Signal_Process_Group(its process id) reaches them all. (When this program is ended
// outright, the system ends only the program itself.)
void End_With_This_Program_In_Own_Group(QProcess& process);
// Sends the signal to the process group `group` (the process id of a program started as
// above, taken while it ran). False when there is no such group (everything in it has ended).
bool Signal_Process_Group(qint64 group, int signal_number);

}  // namespace platform
