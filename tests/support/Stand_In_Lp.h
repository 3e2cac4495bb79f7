#pragma once
// A print system client (`lp`) that never answers, as with a print server that does not
// answer: first on PATH while the object lives. It notes its process id and the file it
// was given, then waits for ever (it uses no CPU time). With_Helper, it first starts a
// helper of its own that waits for ever too and ignores SIGTERM (only SIGKILL ends it), and
// notes its process id. Deaf, it starts such a helper too and outlives SIGTERM itself,
// noting each one it gets (Termed()): only SIGKILL ends it. Taking, it waits until the test
// calls Take() and then ends with status 0, as a print system that took the job.
//
// Queueing, it stands for a print system with a queue of its own (folders of jobs: waiting,
// printing, printed; each job a line "<owner> <bytes> <title>"): once the test calls Take()
// it queues the job under the id "<printer>-7" (or the number given with Number()), this
// user's, of the spool's size and under the job's title, notes that it did (Queued()), says
// its id as `lp` does in the language of LC_ALL, LC_MESSAGES or LANG (Chinese, German or
// English), notes that it said so (Said()) and holds until the test calls End() (status 0)
// or Fail(); Fail() before Take() fails it at once, before it queues anything. Silent(), it
// queues the job and says nothing; In_Two_Parts(), it writes its id line in two parts, cut
// after the number's first digit (Said_Part()), the rest once the test calls Go_On(). A
// stand-in `cancel` beside it withdraws a job that waits (status 0), cancels one being
// printed (status 0; the job leaves the queue, printed in part) and refuses one printed or
// unknown, in the same languages; with Cancel_Hangs() it notes its process id and never
// answers. A stand-in `lpstat` lists the printer's state (-p: printing the job being
// printed, or idle) and the jobs (-W not-completed|completed|all -o) as the print system's
// own does, in the same languages. The test moves jobs between the states (Start_Printing(),
// Print_Queued()) and adds other jobs (Add_Job()). The stand-ins of the other kinds have
// an empty queue.
//
// Holding_In_Cups, it hands the job to the real `lp` on hold (-H hold), so that the print
// system of the test holds it under its own id, says what `lp` said, and holds as above (the
// real `cancel` and `lpstat` then see it); Passing_To_Cups, the same without the hold, so
// that the print system prints the job at once. Every wait of a stand-in is for a file the
// test makes, never for a time. The destructor puts PATH back and ends a stand-in or helper
// still running (left by a test that failed).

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
  enum Kind { Alone, With_Helper, Deaf, Taking, Queueing, Holding_In_Cups, Passing_To_Cups };
  explicit Stand_In_Lp(Kind kind = Alone) {
    const bool in_cups = kind == Holding_In_Cups || kind == Passing_To_Cups;
    const QString helper = QStringLiteral(
        "( trap '' TERM; exec sleep 100000001 ) &\n"
        "echo $! > '%1/helper.part' && mv '%1/helper.part' '%1/helper'\n");
    const QString noted = QStringLiteral("echo $$ > '%1/pid.part' && mv '%1/pid.part' '%1/pid'\n");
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
      case Holding_In_Cups:
      case Passing_To_Cups: {
        const QString refused = QStringLiteral(
            "if [ -e '%1/fail' ]; then\n"
            "  echo 'lp: The printer or class is not accepting jobs.' >&2; exit 1\nfi\n");
        const QString queue =
            kind == Queueing
                ? QStringLiteral(
                      "dest= title=\n"
                      "while [ $# -gt 0 ]; do\n"
                      "  case \"$1\" in -d) dest=$2 ;; -t) title=$2 ;; esac; shift\n"
                      "done\n"
                      "number=7; [ -e '%1/number' ] && number=$(cat '%1/number')\n"
                      "echo \"$(id -un) $(wc -c < \"$last\") $title\" > "
                      "'%1/queue/'\"$dest-$number\"\n"
                      "touch '%1/queued'\n"
                      "[ -e '%1/silent' ] && exec sleep 100000000\n"
                      "case \"$language\" in\n"
                      "  zh*) before='请求 ID 为 ' after='（1 个文件）' ;;\n"
                      "  de*) before='Anfrage-ID ist ' after=' (1 Datei(en))' ;;\n"
                      "  *) before='request id is ' after=' (1 file(s))' ;;\n"
                      "esac\n"
                      "if [ -e '%1/parts' ]; then\n"
                      "  rest=${number#?}\n"
                      "  printf '%s' \"$before$dest-${number%$rest}\"\n"
                      "  touch '%1/said-part'\n"
                      "  while [ ! -e '%1/go-on' ]; do sleep 0.01; done\n"
                      "  printf '%s\\n' \"$rest$after\"\n"
                      "else\n"
                      "  printf '%s\\n' \"$before$dest-$number$after\"\n"
                      "fi\n")
                : QStringLiteral("/usr/bin/lp %1 \"$@\" || exit $?\n")
                      .arg(kind == Holding_In_Cups ? QStringLiteral("-H hold") : QString());
        body =
            noted +
            QStringLiteral(
                "while [ ! -e '%1/take' ] && [ ! -e '%1/fail' ]; do sleep 0.01; done\n") +
            refused + queue + QStringLiteral("touch '%1/said'\n") +
            QStringLiteral("while [ ! -e '%1/end' ] && [ ! -e '%1/fail' ]; do sleep 0.01; done\n") +
            refused + QStringLiteral("exit 0\n");
        break;
      }
    }
    Write_Script("lp", QStringLiteral("for last; do :; done\n"
                                      "echo \"$last\" > '%1/spool'\n") +
                           body);
    if (!in_cups) {
      for (const char* state : {"queue", "printing", "printed"})
        QDir(folder_.path()).mkpath(QLatin1String(state));
      Write_Script("cancel", Cancel_Script());
      Write_Script("lpstat", Lpstat_Script());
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
  // Taking: the stand-in takes the job, ending with status 0. Queueing, Holding_In_Cups,
  // Passing_To_Cups: the stand-in queues the job and says its id.
  void Take() const { Make("take"); }
  // Queueing: the number of the job's id (before Take()), whether to say nothing once the
  // job is queued, and whether to write the id line in two parts.
  void Number(int number) const { Write("number", QByteArray::number(number)); }
  void Silent() const { Make("silent"); }
  void In_Two_Parts() const { Make("parts"); }
  // Queueing: whether the job is in the queue, whether the first part of the id line is
  // written (In_Two_Parts), and the rest of it is to follow.
  bool Queued() const { return QFileInfo::exists(folder_.filePath(QStringLiteral("queued"))); }
  bool Said_Part() const {
    return QFileInfo::exists(folder_.filePath(QStringLiteral("said-part")));
  }
  void Go_On() const { Make("go-on"); }
  // Queueing, Holding_In_Cups, Passing_To_Cups: whether the stand-in has said the job's id;
  // it then ends with status 0 (End) or fails (Fail: at once when it has not queued the job
  // yet).
  bool Said() const { return QFileInfo::exists(folder_.filePath(QStringLiteral("said"))); }
  void End() const { Make("end"); }
  void Fail() const { Make("fail"); }
  // Queueing: the ids of the jobs waiting in the stand-in's queue, of those being printed,
  // of those printed, and those `cancel` was asked to withdraw.
  QStringList Queue() const { return Listed("queue"); }
  QStringList Printing() const { return Listed("printing"); }
  QStringList Printed() const { return Listed("printed"); }
  QStringList Cancel_Asked() const {
    QFile file(folder_.filePath(QStringLiteral("cancelled")));
    return file.open(QIODevice::ReadOnly)
               ? QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
               : QStringList();
  }
  // Queueing: the line a job holds ("<owner> <bytes> <title>"), in whichever state.
  QString Job(const QString& id) const {
    for (const char* state : {"queue", "printing", "printed"}) {
      QFile file(folder_.filePath(QLatin1String(state) + QLatin1Char('/') + id));
      if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll().trimmed());
    }
    return {};
  }
  // Queueing: another job in the queue ("queue", "printing" or "printed"), of the owner and
  // size given.
  void Add_Job(const char* state, const QString& id, const QString& owner, qint64 bytes) const {
    Write((QLatin1String(state) + QLatin1Char('/') + id).toUtf8().constData(),
          (owner + QStringLiteral(" %1 Other").arg(bytes)).toUtf8());
  }
  // Queueing: the printer begins the jobs waiting in its queue: `cancel` can then cancel
  // them only while they are printed.
  void Start_Printing() const { Move({"queue"}, "printing"); }
  // Queueing: the print system prints the jobs of its queue: `cancel` can no longer
  // withdraw them.
  void Print_Queued() const { Move({"queue", "printing"}, "printed"); }
  // Queueing: from now on `cancel` never answers; its process id once it runs.
  void Cancel_Hangs() const { Make("cancel-hangs"); }
  pid_t Cancel_Pid() const { return Noted_Pid("cancel-pid"); }

  // Ends the stand-in once the guard has run out, so that a hand-over that never ends fails
  // its test instead of hanging it: true from then on (Rescued()).
  bool Rescue_When_Expired(const QDeadlineTimer& guard) {
    if (!rescued_ && guard.hasExpired()) {
      rescued_ = true;
      if (Pid() > 0) ::kill(Pid(), SIGKILL);
    }
    return rescued_;
  }
  bool Rescued() const { return rescued_; }

  // Forgets the stand-in started last, so that the next one is waited for.
  void Forget() {
    rescued_ = false;
    End_Left_Over();
    for (const char* name :
         {"pid", "helper", "spool", "termed", "take", "said", "end", "fail", "cancelled", "number",
          "silent", "parts", "queued", "said-part", "go-on", "cancel-hangs", "cancel-pid"})
      QFile::remove(folder_.filePath(QLatin1String(name)));
    for (const char* folder : {"queue", "printing", "printed"})
      for (const QString& id : Listed(folder))
        QFile::remove(folder_.filePath(QLatin1String(folder) + QLatin1Char('/') + id));
  }

 private:
  // What the stand-ins say is chosen as the print system's clients choose it.
  static QString Language() {
    return QStringLiteral("language=${LC_ALL:-${LC_MESSAGES:-$LANG}}\n");
  }
  QString Cancel_Script() const {
    return QStringLiteral(
               "for job; do :; done\n"
               "echo \"$job\" >> '%1/cancelled'\n"
               "if [ -e '%1/cancel-hangs' ]; then\n"
               "  echo $$ > '%1/cancel-pid.part' && mv '%1/cancel-pid.part' '%1/cancel-pid'\n"
               "  exec sleep 100000002\n"
               "fi\n"
               "for state in queue printing; do\n"
               "  if [ -e \"%1/$state/$job\" ]; then rm \"%1/$state/$job\"; exit 0; fi\n"
               "done\n") +
           QStringLiteral(
               "number=${job##*-}\n"
               "if [ -e \"%1/printed/$job\" ]; then\n"
               "  case \"$language\" in\n"
               "    zh*) echo \"cancel：cancel-job 失败：任务 #$number 已完成 — 无法取消。\" ;;\n"
               "    de*) echo \"cancel: cancel-job fehlgeschlagen: Auftrag $number wurde bereits "
               "abgeschlossen – Abbruch nicht möglich.\" ;;\n"
               "    *) echo \"cancel: cancel-job failed: Job #$number is already completed - "
               "can't cancel.\" ;;\n"
               "  esac >&2\n"
               "else\n"
               "  echo \"cancel: cancel-job failed: Job #$number does not exist.\" >&2\n"
               "fi\n"
               "exit 1\n");
  }
  QString Lpstat_Script() const {
    return QStringLiteral(
        "which=not-completed list= printer=\n"
        "while [ $# -gt 0 ]; do\n"
        "  case \"$1\" in -W) which=$2; shift ;; -o) list=$2; shift ;; -p) printer=$2; "
        "shift ;; esac\n"
        "  shift\n"
        "done\n"
        "since='Mon Dec 14 01:33:07 2026'\n"
        "if [ -n \"$printer\" ]; then\n"
        "  job=$(ls '%1/printing' | head -n 1)\n"
        "  case \"$language\" in\n"
        "    zh*) [ -n \"$job\" ] && echo \"打印机 $printer 正在打印 $job。从 $since 开始启用\" "
        "|| echo \"打印机 $printer 目前空闲。从 $since 开始启用\" ;;\n"
        "    de*) [ -n \"$job\" ] && echo \"Drucker $printer druckt jetzt $job.  Aktiviert "
        "seit $since\" || echo \"Drucker $printer ist im Leerlauf.  Aktiviert seit $since\" ;;\n"
        "    *) [ -n \"$job\" ] && echo \"printer $printer now printing $job.  enabled "
        "since $since\" || echo \"printer $printer is idle.  enabled since $since\" ;;\n"
        "  esac\n"
        "fi\n"
        "if [ -n \"$list\" ]; then\n"
        "  case \"$which\" in completed) states=printed ;; all) states='queue printing "
        "printed' ;; *) states='queue printing' ;; esac\n"
        "  for state in $states; do\n"
        "    for job in $(ls \"%1/$state\"); do\n"
        "      read owner bytes title < \"%1/$state/$job\"\n"
        "      printf '%-23s %-13s %8s %s\\n' \"$job\" \"$owner\" "
        "$(( (bytes + 1023) / 1024 * 1024 )) \"$since\"\n"
        "    done\n"
        "  done\n"
        "fi\n"
        "exit 0\n");
  }
  void Write_Script(const char* name, const QString& body) const {
    QFile script(folder_.filePath(QLatin1String(name)));
    if (!script.open(QIODevice::WriteOnly)) return;
    script.write((QStringLiteral("#!/bin/sh\n") + Language() + body).arg(folder_.path()).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void Make(const char* name) const { Write(name, QByteArray()); }
  void Write(const char* name, const QByteArray& content) const {
    QFile file(folder_.filePath(QString::fromUtf8(name)));
    if (file.open(QIODevice::WriteOnly)) file.write(content);
  }
  void Move(std::initializer_list<const char*> from, const char* to) const {
    for (const char* state : from)
      for (const QString& id : Listed(state))
        QFile::rename(folder_.filePath(QLatin1String(state) + QLatin1Char('/') + id),
                      folder_.filePath(QLatin1String(to) + QLatin1Char('/') + id));
  }
  QStringList Listed(const char* folder) const {
    return QDir(folder_.filePath(QLatin1String(folder))).entryList(QDir::Files, QDir::Name);
  }
  pid_t Noted_Pid(const char* name) const {
    QFile file(folder_.filePath(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return pid_t(file.readAll().trimmed().toLong());
  }
  // Only the stand-ins and the helper: the processes of those ids still waiting as they do
  // (a stand-in `lp` that waits as a shell, Deaf or Taking and the queueing ones, runs its
  // script; a silent one waits as sleep).
  void End_Left_Over() const {
    static const char lp_waiting[] =
        "sleep\0"
        "100000000";  // its arguments, as it runs
    static const char helper_waiting[] =
        "sleep\0"
        "100000001";
    static const char cancel_waiting[] =
        "sleep\0"
        "100000002";
    const QByteArray lp_script =
        QByteArray("/bin/sh", 8) + folder_.filePath(QStringLiteral("lp")).toLocal8Bit() + '\0';
    const struct {
      pid_t pid;
      QByteArrayList command_lines;
    } left[] = {{Pid(), {lp_script, QByteArray(lp_waiting, sizeof lp_waiting)}},
                {Helper_Pid(), {QByteArray(helper_waiting, sizeof helper_waiting)}},
                {Cancel_Pid(), {QByteArray(cancel_waiting, sizeof cancel_waiting)}}};
    for (const auto& process : left) {
      if (process.pid <= 0 || Gone(process.pid)) continue;
      QFile command(QStringLiteral("/proc/%1/cmdline").arg(process.pid));
      if (!command.open(QIODevice::ReadOnly)) continue;
      const QByteArray running = command.readAll();
      for (const QByteArray& line : process.command_lines)
        if (running.startsWith(line)) ::kill(process.pid, SIGKILL);
    }
  }

  QTemporaryDir folder_;
  QByteArray saved_path_;
  bool rescued_ = false;
};

}  // namespace test_support

namespace test_support {

// The print system's clients (the stand-ins and the real ones) speak the language of the
// locale given (LC_ALL) while the object lives; "" leaves the language as it is.
class Print_Clients_Speak {
 public:
  explicit Print_Clients_Speak(const char* locale) : saved_(qgetenv("LC_ALL")) {
    if (*locale) qputenv("LC_ALL", locale);
  }
  ~Print_Clients_Speak() {
    if (saved_.isNull())
      qunsetenv("LC_ALL");
    else
      qputenv("LC_ALL", saved_);
  }
  Print_Clients_Speak(const Print_Clients_Speak&) = delete;
  Print_Clients_Speak& operator=(const Print_Clients_Speak&) = delete;

 private:
  QByteArray saved_;
};

}  // namespace test_support
