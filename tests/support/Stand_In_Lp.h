#pragma once
// A print system client (`lp`) that never answers, as with a print server that does not
// answer: first on PATH while the object lives. It notes its process id and the file it
// was given, then waits for ever (it uses no CPU time). With_Helper, it first starts a
// helper of its own that waits for ever too and ignores SIGTERM (only SIGKILL ends it), and
// notes its process id. Deaf, it starts such a helper too and outlives SIGTERM itself,
// noting each one it gets (Termed()): only SIGKILL ends it. Taking, it waits until the test
// calls Take() and then ends with status 0, as a print system that took the job. Queueing,
// it stands for a print system with a queue of its own (a folder): once the test calls
// Take() it puts the job into the queue under the id "<printer>-7", says "request id is
// <printer>-7 (1 file(s))" as `lp` does, notes that it said so (Said()) and holds until the
// test calls End() (status 0) or Fail(); Fail() before Take() fails it at once, before it
// queues anything. A stand-in `cancel` beside it withdraws a job still in the queue (status
// 0) and refuses one the test has printed meanwhile (Print_Queued()). Holding_In_Cups, it
// hands the job to the real `lp` on hold (-H hold), so that the print system of the test
// holds it under its own id, says what `lp` said, and holds as above (the real `cancel`
// then withdraws it). Every wait of a stand-in is for a file the test makes, never for a
// time. The destructor puts PATH back and ends a stand-in or helper still running (left by
// a test that failed).

#include "support/Deadlock_Guard.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace test_support {

class Stand_In_Lp {
 public:
  enum Kind { Alone, With_Helper, Deaf, Taking, Queueing, Holding_In_Cups };
  explicit Stand_In_Lp(Kind kind = Alone) : kind_(kind) {
    const QString program = folder_.filePath(QStringLiteral("lp"));
    QFile script(program);
    if (script.open(QIODevice::WriteOnly)) {
      const QString helper = QStringLiteral(
          "( trap '' TERM; exec sleep 100000001 ) &\n"
          "echo $! > '%1/helper.part' && mv '%1/helper.part' '%1/helper'\n");
      const QString noted =
          QStringLiteral("echo $$ > '%1/pid.part' && mv '%1/pid.part' '%1/pid'\n");
      QString body;
      switch (kind) {
        case Alone: body = noted + QStringLiteral("exec sleep 100000000\n"); break;
        case With_Helper: body = helper + noted + QStringLiteral("exec sleep 100000000\n"); break;
        case Deaf:
          // The shell waits for its helper, and goes on waiting after each SIGTERM.
          body = QStringLiteral("trap \"echo >> '%1/termed'\" TERM\n") + helper + noted +
                 QStringLiteral("while :; do wait; done\n");
          break;
        case Taking:
          body = noted + QStringLiteral("while [ ! -e '%1/take' ]; do sleep 0.01; done\nexit 0\n");
          break;
        case Queueing:
        case Holding_In_Cups: {
          const QString refused = QStringLiteral(
              "if [ -e '%1/fail' ]; then\n"
              "  echo 'lp: The printer or class is not accepting jobs.' >&2; exit 1\nfi\n");
          const QString queue =
              kind == Queueing
                  ? QStringLiteral(
                        "dest=\n"
                        "while [ $# -gt 0 ]; do [ \"$1\" = -d ] && dest=$2; shift; done\n"
                        "echo \"$dest-7\" > '%1/queue/'\"$dest-7\"\n"
                        "echo \"request id is $dest-7 (1 file(s))\"\n")
                  : QStringLiteral("/usr/bin/lp -H hold \"$@\" || exit $?\n");
          body = noted +
                 QStringLiteral("while [ ! -e '%1/take' ] && [ ! -e '%1/fail' ]; do sleep 0.01; done\n") +
                 refused + queue + QStringLiteral("touch '%1/said'\n") +
                 QStringLiteral("while [ ! -e '%1/end' ] && [ ! -e '%1/fail' ]; do sleep 0.01; done\n") +
                 refused + QStringLiteral("exit 0\n");
          break;
        }
      }
      script.write((QStringLiteral("#!/bin/sh\n"
                                   "for last; do :; done\n"
                                   "echo \"$last\" > '%1/spool'\n") +
                    body)
                       .arg(folder_.path())
                       .toUtf8());
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (kind == Queueing) {
      QDir(folder_.path()).mkpath(QStringLiteral("queue"));
      QDir(folder_.path()).mkpath(QStringLiteral("printed"));
      QFile cancel(folder_.filePath(QStringLiteral("cancel")));
      if (cancel.open(QIODevice::WriteOnly)) {
        cancel.write(QStringLiteral(
                         "#!/bin/sh\n"
                         "for id; do :; done\n"
                         "echo \"$id\" >> '%1/cancelled'\n"
                         "if [ -e '%1/queue/'\"$id\" ]; then rm '%1/queue/'\"$id\"; exit 0; fi\n"
                         "echo \"cancel: cancel-job failed: $id is already completed - can't "
                         "cancel.\" >&2\n"
                         "exit 1\n")
                         .arg(folder_.path())
                         .toUtf8());
        cancel.close();
        cancel.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      }
    }
    saved_path_ = qgetenv("PATH");
    qputenv("PATH", folder_.path().toUtf8() + ':' + saved_path_);
  }
  ~Stand_In_Lp() {
    qputenv("PATH", saved_path_);
    End_Left_Over();
  }
  Stand_In_Lp(const Stand_In_Lp&) = delete;
  Stand_In_Lp& operator=(const Stand_In_Lp&) = delete;

  // The process id of the stand-in started last (0 before it has written it).
  pid_t Pid() const { return Noted_Pid("pid"); }
  // The process id of its helper (With_Helper; noted before Pid()).
  pid_t Helper_Pid() const { return Noted_Pid("helper"); }
  // Whether a stand-in has been started (and is waiting) since the last Forget().
  bool Started() const { return Pid() > 0; }
  // Waits until a stand-in has started (false after the deadlock guard).
  bool Wait_Until_Started() const {
    QDeadlineTimer guard(kDeadlock_Guard_Ms);
    while (!Started() && !guard.hasExpired()) QThread::msleep(5);
    return Started();
  }
  // The spool file the stand-in was handed.
  QString Spool_File() const {
    QFile file(folder_.filePath(QStringLiteral("spool")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().trimmed())
                                          : QString();
  }
  // Whether the process is gone: no such process (a zombie, which nobody waits for here,
  // counts as gone).
  static bool Gone(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end > 0 && end + 2 < text.size() && (text[end + 2] == 'Z' || text[end + 2] == 'X');
  }
  // Whether the process is gone or on its way: killed, the kill not yet carried out.
  static bool Gone_Or_Killed(pid_t pid) {
    if (Gone(pid)) return true;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return true;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
        if (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGKILL - 1))) return true;
    return false;
  }
  // Deaf: whether the stand-in has got SIGTERM.
  bool Termed() const { return QFileInfo::exists(folder_.filePath(QStringLiteral("termed"))); }
  // Taking: the stand-in takes the job, ending with status 0. Queueing, Holding_In_Cups:
  // the stand-in queues the job and says its id.
  void Take() const { Make("take"); }
  // Queueing, Holding_In_Cups: whether the stand-in has said the job's id; it then ends
  // with status 0 (End) or fails (Fail: at once when it has not queued the job yet).
  bool Said() const { return QFileInfo::exists(folder_.filePath(QStringLiteral("said"))); }
  void End() const { Make("end"); }
  void Fail() const { Make("fail"); }
  // Queueing: the ids of the jobs in the stand-in's queue, of those the test printed, and
  // those `cancel` was asked to withdraw.
  QStringList Queue() const { return Listed("queue"); }
  QStringList Printed() const { return Listed("printed"); }
  QStringList Cancel_Asked() const {
    QFile file(folder_.filePath(QStringLiteral("cancelled")));
    return file.open(QIODevice::ReadOnly)
               ? QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
               : QStringList();
  }
  // Queueing: the print system prints the jobs of its queue: `cancel` can no longer
  // withdraw them.
  void Print_Queued() const {
    for (const QString& id : Queue())
      QFile::rename(folder_.filePath(QStringLiteral("queue/") + id),
                    folder_.filePath(QStringLiteral("printed/") + id));
  }

  // Forgets the stand-in started last, so that the next one is waited for.
  void Forget() {
    End_Left_Over();
    QFile::remove(folder_.filePath(QStringLiteral("pid")));
    QFile::remove(folder_.filePath(QStringLiteral("helper")));
    QFile::remove(folder_.filePath(QStringLiteral("spool")));
    QFile::remove(folder_.filePath(QStringLiteral("termed")));
    for (const char* name : {"take", "said", "end", "fail", "cancelled"})
      QFile::remove(folder_.filePath(QLatin1String(name)));
    for (const char* folder : {"queue", "printed"})
      for (const QString& id : Listed(folder))
        QFile::remove(folder_.filePath(QLatin1String(folder) + QLatin1Char('/') + id));
  }

 private:
  void Make(const char* name) const {
    QFile(folder_.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
  }
  QStringList Listed(const char* folder) const {
    return QDir(folder_.filePath(QLatin1String(folder))).entryList(QDir::Files, QDir::Name);
  }
  pid_t Noted_Pid(const char* name) const {
    QFile file(folder_.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return pid_t(file.readAll().trimmed().toLong());
  }
  // Only the stand-in and its helper: the processes of those ids still waiting as they do
  // (a stand-in that waits as a shell, Deaf or Taking, runs its script).
  void End_Left_Over() const {
    static const char lp_waiting[] =
        "sleep\0"
        "100000000";  // its arguments, as it runs
    static const char helper_waiting[] =
        "sleep\0"
        "100000001";
    const QByteArray lp_command =
        kind_ == Deaf || kind_ == Taking || kind_ == Queueing || kind_ == Holding_In_Cups
            ? QByteArray("/bin/sh", 8) + folder_.filePath(QStringLiteral("lp")).toLocal8Bit() + '\0'
            : QByteArray(lp_waiting, sizeof lp_waiting);
    const struct {
      pid_t pid;
      QByteArray command_line;
    } left[] = {{Pid(), lp_command},
                {Helper_Pid(), QByteArray(helper_waiting, sizeof helper_waiting)}};
    for (const auto& process : left) {
      if (process.pid <= 0 || Gone(process.pid)) continue;
      QFile command(QStringLiteral("/proc/%1/cmdline").arg(process.pid));
      if (command.open(QIODevice::ReadOnly) && command.readAll().startsWith(process.command_line))
        ::kill(process.pid, SIGKILL);
    }
  }

  Kind kind_;
  QTemporaryDir folder_;
  QByteArray saved_path_;
};

}  // namespace test_support
