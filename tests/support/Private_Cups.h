#pragma once
// A cupsd of the test's own with one queue. The cupsd listens only on a socket in a
// temporary folder; the application is pointed at it with CUPS_SERVER and a temporary HOME,
// so no CUPS of the machine is ever asked. A cups-pdf queue (Queue_Kind::Pdf) writes its
// jobs as PDF files; cups-pdf reads its instance settings from /etc/cups: one is written
// under a name of its own and deleted at the end. It needs root (cupsd runs cups-pdf only
// as root). A queue whose jobs go nowhere (Queue_Kind::Nowhere: /dev/null, with cups-pdf's
// paper list) runs as any user, cupsd then running as that user: it is listed as a printer
// like any other, for tests that print nothing or hand their job to a stand-in `lp`. Used by
// the printing tests and the print measurement. A cups-pdf queue can be told to hold each job
// it prints, once its PDF is written whole, in a post-processing step until the test lets
// it end (Hold_While_Printing): the print system then reports the job as being printed.

#include "support/Test_Support.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <dlfcn.h>
#include <unistd.h>

namespace test_support {

enum class Queue_Kind { Pdf, Nowhere };

// A cupsd of the test's own with one queue.
class Private_Cups {
 public:
  // Whether a cups-pdf queue can print here (as root only).
  static bool Can_Print_Pdf() { return geteuid() == 0; }
  // The queue to start: a cups-pdf one where it can print, else one whose jobs go nowhere.
  static Queue_Kind Best_Queue() { return Can_Print_Pdf() ? Queue_Kind::Pdf : Queue_Kind::Nowhere; }

  bool Start(QString* why, Queue_Kind kind = Queue_Kind::Pdf) {
    if (!folder_.isValid()) return Fail(why, "no temporary folder");
    kind_ = kind;
    const bool root = geteuid() == 0;
    if (kind == Queue_Kind::Pdf && !root)
      return Fail(why, "a cups-pdf queue prints only for root");
    dir_ = QDir(folder_.path());
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::ExeOther);
    for (const char* sub : {"cache", "state", "log", "out", "pdf-spool", "spool", "tmp"})
      dir_.mkpath(QString::fromLatin1(sub));
    // The request and temporary folders as cupsd wants them: root:lp 0710 and 1770 (a
    // cupsd of another user owns its folders as they are).
    if (root && (Run("chown", {"root:lp", Path("spool"), Path("tmp")}) != 0 ||
                 Run("chmod", {"0710", Path("spool")}) != 0 ||
                 Run("chmod", {"1770", Path("tmp")}) != 0 ||
                 Run("chmod", {"1777", Path("out")}) != 0))
      return Fail(why, "cannot prepare the spool folders");
    Write("cupsd.conf", QStringLiteral("Listen %1\nBrowsing No\nDefaultAuthType None\n"
                                       "WebInterface No\nLogLevel warn\n"
                                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                       "  </Limit>\n</Policy>\n")
                            .arg(Socket()));
    // A cupsd that is not root runs as its user, whose group is its system group.
    QString user;
    if (!root) {
      const auto id_user = test_support::Run_Program("id", {"-un"});
      const auto id_group = test_support::Run_Program("id", {"-gn"});
      if (id_user.exit_code != 0 || id_group.exit_code != 0)
        return Fail(why, "cannot tell this user's name and group");
      user = QStringLiteral("User %1\nGroup %2\nSystemGroup %2\n")
                 .arg(QString::fromLocal8Bit(id_user.out.trimmed()),
                      QString::fromLocal8Bit(id_group.out.trimmed()));
    }
    Write("cups-files.conf",
          QStringLiteral("ServerRoot %1\nStateDir %1/state\nCacheDir %1/cache\n"
                         "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                         "PageLog %1/log/page_log\nPrintcap %1/printcap\n"
                         "RequestRoot %1/spool\nTempDir %1/tmp\nFileDevice Yes\n")
                  .arg(dir_.path()) +
              user);
    instance_ = QStringLiteral("lumigrove%1x%2").arg(getpid()).arg(QDateTime::currentMSecsSinceEpoch());
    if (kind == Queue_Kind::Pdf) {
      instance_conf_ = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(instance_);
      if (!Write_Instance_Settings(false))
        return Fail(why, "cannot write the cups-pdf instance settings");
    }

    cupsd_.setProgram(QStringLiteral("/usr/sbin/cupsd"));
    cupsd_.setArguments({"-f", "-c", Path("cupsd.conf"), "-s", Path("cups-files.conf")});
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    cupsd_.start();
    if (!cupsd_.waitForStarted(test_support::kDeadlock_Guard_Ms)) return Fail(why, "cupsd does not start");
    QDeadlineTimer deadline(test_support::kDeadlock_Guard_Ms);
    while (!QFileInfo::exists(Socket()) && !deadline.hasExpired()) QThread::msleep(50);
    if (!QFileInfo::exists(Socket())) return Fail(why, "cupsd made no socket");
    saved_server_ = qgetenv("CUPS_SERVER");
    saved_home_ = qgetenv("HOME");
    environment_set_ = true;
    qputenv("CUPS_SERVER", Socket().toUtf8());
    // libcups keeps the server a thread asked for first: after an earlier test's cupsd the
    // main thread is pointed at this one.
    if (void* cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD)) {
      using Set_Server = void (*)(const char*);
      if (auto set = reinterpret_cast<Set_Server>(dlsym(cups, "cupsSetServer")))
        set(Socket().toUtf8().constData());
      dlclose(cups);
    }
    qputenv("HOME", Path("home").toUtf8());
    dir_.mkpath(QStringLiteral("home"));
    // lpadmin warns that printer drivers are deprecated; the queue works all the same.
    // cups-pdf takes PostScript, which CUPS makes with pdftocairo here: through Ghostscript
    // (the default) the job's TrueType fonts come out of cups-pdf (PDF 1.2) as unnamed
    // Type 3 fonts whose text cannot be read back; pdftocairo keeps them fonts.
    // A queue going nowhere has cups-pdf's paper list all the same.
    const QString device =
        kind == Queue_Kind::Pdf ? "cups-pdf:/" + instance_ : QStringLiteral("file:///dev/null");
    const auto added = test_support::Run_Program(
        "lpadmin", {"-p", Queue(), "-v", device, "-P", "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd",
                    "-o", "pdftops-renderer-default=pdftocairo", "-E"});
    if (added.exit_code != 0) return Fail(why, "lpadmin failed: " + added.err);
    return true;
  }

  // A cups-pdf queue: from its next job on, each job is held in a post-processing step once
  // its PDF is written whole, until Let_Printing_End(); or no longer. cups-pdf reads its
  // settings for each job.
  bool Hold_While_Printing(bool hold) {
    if (hold) {
      QFile::remove(Path("printing-may-end"));
      Write("hold-printing", QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.05; done\n")
                                 .arg(Path("printing-may-end")));
      QFile::setPermissions(Path("hold-printing"), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner | QFile::ReadGroup |
                                                       QFile::ExeGroup | QFile::ReadOther |
                                                       QFile::ExeOther);
    }
    return Write_Instance_Settings(hold);
  }
  void Let_Printing_End() { Write("printing-may-end", QString()); }

  void Stop() {
    Let_Printing_End();
    if (cupsd_.state() == QProcess::NotRunning) return;
    cupsd_.terminate();  // SIGTERM to this cupsd's own pid
    if (!cupsd_.waitForFinished(test_support::kDeadlock_Guard_Ms)) {
      cupsd_.kill();
      cupsd_.waitForFinished(test_support::kDeadlock_Guard_Ms);
    }
  }

  ~Private_Cups() {
    Stop();
    if (!instance_conf_.isEmpty()) QFile::remove(instance_conf_);
    if (environment_set_) {
      if (saved_server_.isNull()) qunsetenv("CUPS_SERVER");
      else qputenv("CUPS_SERVER", saved_server_);
      qputenv("HOME", saved_home_);
    }
  }

  QString Queue() const { return QStringLiteral("q") + instance_; }
  // Whether the queue writes its jobs as PDF files (Wait_For_Pdf).
  bool Prints_Pdf() const { return kind_ == Queue_Kind::Pdf; }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  // The next PDF cups-pdf writes, once its job is done (or "" after the time limit).
  QString Wait_For_Pdf(int number) {
    QDeadlineTimer deadline(test_support::kDeadlock_Guard_Ms);
    while (!deadline.hasExpired()) {
      const QStringList pdfs =
          QDir(Path("out")).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
      const auto pending = test_support::Run_Program("lpstat", {"-o", Queue()});
      if (pdfs.size() >= number && pending.exit_code == 0 && pending.out.trimmed().isEmpty()) {
        // Job numbers grow; the newest job's file names its number last.
        QString newest;
        for (const QString& pdf : pdfs)
          if (pdf.contains(QStringLiteral("job_%1").arg(number))) newest = pdf;
        if (!newest.isEmpty()) return QDir(Path("out")).filePath(newest);
      }
      QThread::msleep(200);
    }
    return {};
  }

 private:
  static bool Fail(QString* why, const QString& text) {
    *why = text;
    return false;
  }
  int Run(const char* program, const QStringList& arguments) {
    return test_support::Run_Program(QString::fromLatin1(program), arguments).exit_code;
  }
  bool Write_Instance_Settings(bool hold_printing) {
    QFile conf(instance_conf_);
    if (instance_conf_.isEmpty() || !conf.open(QIODevice::WriteOnly)) return false;
    QString settings = QStringLiteral("Out %1\nAnonDirName %1\nSpool %2\nLog %3\n")
                           .arg(Path("out"), Path("pdf-spool"), Path("log"));
    if (hold_printing) settings += QStringLiteral("PostProcessing %1\n").arg(Path("hold-printing"));
    return conf.write(settings.toUtf8()) == settings.toUtf8().size();
  }
  void Write(const char* name, const QString& text) {
    QFile file(Path(name));
    if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
  }
  QString Socket() const { return Path("cups.sock"); }

  QTemporaryDir folder_;
  QDir dir_;
  QString instance_, instance_conf_;
  Queue_Kind kind_ = Queue_Kind::Pdf;
  QProcess cupsd_;
  QByteArray saved_server_, saved_home_;
  bool environment_set_ = false;
};

}  // namespace test_support
