#pragma once
// The print system's queue as its own command-line clients tell it (`lpstat`, `cancel`), for
// a print run that hands its job over with `lp`: the job's id in what `lp` says, the job's
// state before a stop withdraws it, and the job that `lp` left in the queue without saying
// its id. The clients speak the user's language: only whole lines are read, and only their
// structure counts (a job id in the first column of a job list, a job id standing in a
// printer's status line, the exit status), never a translated word.
//
// Every client runs in a process group of its own that ends with the program; every wait
// here ends when its patience runs out, a stop comes, or the program ends (after a short
// grace, so that a print system that answers still gets the word): Print_Client_Limits.
// Any thread but the GUI thread (the waits block).

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QProcess;

// When a wait for a client of the print system gives up: its patience has run out, `stop`
// says so, or the program ends (`ending`) and the grace it gives has run out, at once when
// the end is hurried (platform::Ending_In_Haste). One object may serve several clients in
// turn: the patience and the grace are theirs together.
class Print_Client_Limits {
 public:
  // patience_ms < 0: no patience limit.
  explicit Print_Client_Limits(int patience_ms, std::function<bool()> ending = {},
                               std::function<bool()> stop = {});
  bool Over();

 private:
  QDeadlineTimer patience_;
  QDeadlineTimer grace_{QDeadlineTimer::Forever};
  bool grace_began_ = false;
  std::function<bool()> ending_, stop_;
};

// How long a client that is ended (and whatever it started) has between SIGTERM and SIGKILL.
inline constexpr int Print_Client_Grace_ms = 2000;

// Ends a client and whatever it started (its process group `group`, the client's process id
// taken while it ran): SIGTERM, then SIGKILL to what is left once the client has ended,
// after the grace, or as soon as the program's end is hurried.
void End_Print_Client(QProcess& client, qint64 group);

// What a client said, once it ended by itself within its limits (ran).
struct Print_Client_Said {
  bool ran = false;
  int exit_code = -1;  // -1 when it did not end normally
  QStringList lines;   // its standard output, line by line
  QString error;       // its standard error, trimmed: why, in the print system's words
  bool Succeeded() const { return ran && exit_code == 0; }
};
// Runs a client of the print system to its end, within the limits.
Print_Client_Said Run_Print_Client(const QString& program, const QStringList& arguments,
                                   Print_Client_Limits& limits);

// The lines of what a client says while it runs: only whole ones (a line end read), so that
// a line written in parts is read whole.
class Whole_Lines {
 public:
  // The lines that `more` completes, without their line ends.
  QStringList Add(const QByteArray& more);
  // What follows the last line end: the last line, once the client has ended by itself.
  QString Rest() const;

 private:
  QByteArray pending_;
};

// The queue of a printer name: the name without its instance ("queue/instance").
QString Print_Queue_Of(const QString& printer);
// The print system's id of a job of the queue ("<queue>-<number>") standing in a line, in
// whatever language: the queue's name not run on from a name character before it, then '-'
// and the digits up to the first character that cannot continue the number. "" when none.
QString Job_Id_In(const QString& line, const QString& queue);

enum class Print_Job_State {
  Unknown,   // the print system did not say (or no longer knows the job)
  Waiting,   // in the queue, not begun: waiting or held
  Printing,  // the printer has begun it
  Done,      // no longer in the queue: printed (or ended otherwise)
};
// The job's state as the print system tells it now.
Print_Job_State Look_Up_Print_Job(const QString& queue, const QString& job_id,
                                  Print_Client_Limits& limits);

// What marks the job of a hand-over in the queue when `lp` did not say its id: newer than
// every job the queue held when the hand-over began (the print system numbers its jobs in
// turn), this user's, and of the job's size.
struct Print_Job_Mark {
  long long after = -1;  // the highest job number the queue held before; -1: unknown
  QString user;
  qint64 bytes = -1;
};
// The highest job number the queue holds now (0 when it holds none); -1 when the print
// system did not say.
long long Last_Print_Job_Number(const QString& queue, Print_Client_Limits& limits);
// The jobs of the queue with the mark; nothing when the print system did not say.
std::optional<QStringList> Print_Jobs_With_Mark(const QString& queue, const Print_Job_Mark& mark,
                                                Print_Client_Limits& limits);
// This user's name, as the print system lists the jobs' owners.
QString Print_User_Name();

// Withdraws the job from its queue (`cancel`); false with the print system's words why not.
bool Cancel_Print_Job(const QString& job_id, QString* why, Print_Client_Limits& limits);
