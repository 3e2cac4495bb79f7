#include "output/Print_Run_Queue.h"

#include "platform/Child_Programs.h"
#include "platform/Termination_Signals.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// How often a wait looks whether to give up.
constexpr int Poll_ms = 50;
// What is kept of a client's standard output (a job list of thousands of lines is far less).
constexpr qsizetype Most_Said = 8 << 20;

// Characters that a queue's name may be run on from: before a job id stands none of them.
const QString Name_Before = QStringLiteral("(?<![A-Za-z0-9_.@-])");

// The lines' first columns: the job ids of a job list.
QString First_Column(const QString& line) {
  const QString trimmed = line.trimmed();
  const qsizetype end = trimmed.indexOf(QRegularExpression(QStringLiteral("\\s")));
  return end < 0 ? trimmed : trimmed.left(end);
}

// The number of a job id of the queue ("<queue>-<number>"), -1 when the text is none.
long long Job_Number(const QString& text, const QString& queue) {
  if (!text.startsWith(queue + QLatin1Char('-'))) return -1;
  bool ok = false;
  const long long number = text.mid(queue.size() + 1).toLongLong(&ok);
  return ok && number >= 0 && Job_Id_In(text, queue) == text ? number : -1;
}

// Whether the job id stands in the line: not run on from a name character before it, nor
// into a digit after it.
bool Stands_In(const QString& line, const QString& job_id) {
  const QRegularExpression id(Name_Before + QRegularExpression::escape(job_id) +
                              QStringLiteral("(?!\\d)"));
  return id.match(line).hasMatch();
}

// Whether a job list (`lpstat -o`) lists the job.
bool Lists(const Print_Client_Said& list, const QString& job_id) {
  return std::any_of(list.lines.cbegin(), list.lines.cend(),
                     [&](const QString& line) { return First_Column(line) == job_id; });
}

// The printer's status (`lpstat -p`): whether it says it prints the job; nothing when the
// print system did not say.
std::optional<bool> Printer_Prints(const QString& queue, const QString& job_id,
                                   Print_Client_Limits& limits) {
  const Print_Client_Said status =
      Run_Print_Client(QStringLiteral("lpstat"), {QStringLiteral("-p"), queue}, limits);
  if (!status.Succeeded()) return std::nullopt;
  return std::any_of(status.lines.cbegin(), status.lines.cend(),
                     [&](const QString& line) { return Stands_In(line, job_id); });
}

Print_Client_Said Job_List(const QString& queue, const char* which, Print_Client_Limits& limits) {
  return Run_Print_Client(QStringLiteral("lpstat"),
                          {QStringLiteral("-W"), QLatin1String(which), QStringLiteral("-o"), queue},
                          limits);
}

}  // namespace

Print_Client_Limits::Print_Client_Limits(int patience_ms, std::function<bool()> ending,
                                         std::function<bool()> stop)
    : patience_(patience_ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                : QDeadlineTimer(patience_ms)),
      ending_(std::move(ending)),
      stop_(std::move(stop)) {}

bool Print_Client_Limits::Over() {
  if (patience_.hasExpired() || (stop_ && stop_())) return true;
  if (!ending_ || !ending_()) return false;
  if (platform::Ending_In_Haste()) return true;
  if (!grace_began_) {
    grace_began_ = true;
    grace_.setRemainingTime(Print_Client_Grace_ms);
  }
  return grace_.hasExpired();
}

void End_Print_Client(QProcess& client, qint64 group) {
  if (client.state() == QProcess::NotRunning) return;
  if (!platform::Signal_Process_Group(group, SIGTERM)) client.terminate();
  QDeadlineTimer grace(Print_Client_Grace_ms);
  bool ended = false;
  for (;;) {
    ended = client.waitForFinished(int(std::clamp<qint64>(grace.remainingTime(), 0, Poll_ms)));
    if (ended || grace.hasExpired() || platform::Ending_In_Haste()) break;
  }
  platform::Signal_Process_Group(group, SIGKILL);
  if (ended) return;
  client.kill();
  client.waitForFinished(-1);
}

Print_Client_Said Run_Print_Client(const QString& program, const QStringList& arguments,
                                   Print_Client_Limits& limits) {
  Print_Client_Said said;
  if (limits.Over()) return said;
  QProcess client;
  client.setStandardInputFile(QProcess::nullDevice());
  platform::End_With_This_Program_In_Own_Group(client);
  client.start(program, arguments);
  if (!client.waitForStarted(-1)) {
    said.error = QStringLiteral("The print system's client (%1) could not be started: %2")
                     .arg(program, client.errorString());
    return said;
  }
  const qint64 group = client.processId();
  QByteArray out;
  const auto read = [&] {
    const QByteArray more = client.readAllStandardOutput();
    if (out.size() < Most_Said) out += more;
  };
  while (client.state() != QProcess::NotRunning && !client.waitForFinished(Poll_ms)) {
    read();
    if (limits.Over()) {
      End_Print_Client(client, group);
      return said;
    }
  }
  read();
  said.ran = true;
  said.exit_code = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
  Whole_Lines lines;
  said.lines = lines.Add(out);
  if (!lines.Rest().isEmpty()) said.lines << lines.Rest();
  said.error = QString::fromLocal8Bit(client.readAllStandardError()).trimmed();
  return said;
}

QStringList Whole_Lines::Add(const QByteArray& more) {
  pending_ += more;
  QStringList lines;
  qsizetype from = 0;
  for (qsizetype end; (end = pending_.indexOf('\n', from)) >= 0; from = end + 1) {
    QByteArray line = pending_.mid(from, end - from);
    if (line.endsWith('\r')) line.chop(1);
    lines << QString::fromLocal8Bit(line);
  }
  pending_.remove(0, from);
  return lines;
}

QString Whole_Lines::Rest() const { return QString::fromLocal8Bit(pending_).trimmed(); }

QString Print_Queue_Of(const QString& printer) { return printer.section(QLatin1Char('/'), 0, 0); }

QString Job_Id_In(const QString& line, const QString& queue) {
  if (queue.isEmpty()) return {};
  const QRegularExpression id(Name_Before + QStringLiteral("(") +
                              QRegularExpression::escape(queue) + QStringLiteral("-\\d+)"));
  const QRegularExpressionMatch match = id.match(line);
  return match.hasMatch() ? match.captured(1) : QString();
}

Print_Job_State Look_Up_Print_Job(const QString& queue, const QString& job_id,
                                  Print_Client_Limits& limits) {
  // The printer's status is asked before and after the job list: a job that begins between
  // two questions is seen printing by the later one (a job seen printing once has begun).
  const std::optional<bool> before = Printer_Prints(queue, job_id, limits);
  if (before.value_or(false)) return Print_Job_State::Printing;
  const Print_Client_Said pending = Job_List(queue, "not-completed", limits);
  if (!pending.Succeeded()) return Print_Job_State::Unknown;
  if (Lists(pending, job_id)) {
    const std::optional<bool> after = Printer_Prints(queue, job_id, limits);
    if (after.value_or(false)) return Print_Job_State::Printing;
    return before && after ? Print_Job_State::Waiting : Print_Job_State::Unknown;
  }
  const Print_Client_Said done = Job_List(queue, "completed", limits);
  return done.Succeeded() && Lists(done, job_id) ? Print_Job_State::Done : Print_Job_State::Unknown;
}

long long Last_Print_Job_Number(const QString& queue, Print_Client_Limits& limits) {
  const Print_Client_Said jobs = Job_List(queue, "all", limits);
  if (!jobs.Succeeded()) return -1;
  long long last = 0;
  for (const QString& line : jobs.lines)
    last = std::max(last, Job_Number(First_Column(line), queue));
  return last;
}

std::optional<QStringList> Print_Jobs_With_Mark(const QString& queue, const Print_Job_Mark& mark,
                                                Print_Client_Limits& limits) {
  if (mark.after < 0) return std::nullopt;
  const Print_Client_Said jobs = Job_List(queue, "all", limits);
  if (!jobs.Succeeded()) return std::nullopt;
  // The print system lists a job's size in whole kilobytes (1024 bytes), rounded up.
  const qint64 listed_size = (mark.bytes + 1023) / 1024 * 1024;
  QStringList marked;
  for (const QString& line : jobs.lines) {
    // Job id, owner, size, then the time.
    const QStringList columns =
        line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (columns.size() < 3 || Job_Number(columns[0], queue) <= mark.after) continue;
    bool sized = false;
    const qint64 size = qint64(columns[2].toDouble(&sized));
    if (columns[1] == mark.user && sized && size == listed_size && !marked.contains(columns[0]))
      marked << columns[0];
  }
  return marked;
}

QString Print_User_Name() {
#ifdef Q_OS_UNIX
  if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_name)
    return QString::fromLocal8Bit(user->pw_name);
#endif
  return qEnvironmentVariable("USER");
}

bool Cancel_Print_Job(const QString& job_id, QString* why, Print_Client_Limits& limits) {
  const Print_Client_Said said = Run_Print_Client(QStringLiteral("cancel"), {job_id}, limits);
  if (said.Succeeded()) return true;
  if (!said.ran)
    *why = said.error.isEmpty() ? QStringLiteral("The print system did not answer the withdrawal.")
                                : said.error;
  else
    *why = said.error.isEmpty() ? QStringLiteral("cancel ended with status %1").arg(said.exit_code)
                                : said.error;
  return false;
}
