#include "output/Mail_Script.h"

#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "platform/Child_Programs.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {
constexpr qsizetype kept_error_bytes = 16 * 1024;
}

QString Mail_Interpreter() { return QStringLiteral("/usr/bin/python3"); }

QString Mail_Script_Path() {
  return Resource_Path.isEmpty() ? QString() : Resource_Path + QStringLiteral("/pyth_mail.py");
}

QStringList Mail_Script_Arguments(const QString& script, const Mail_Message& message) {
  auto text = [](const QString& value) { return value.isNull() ? QString("") : value; };
  QStringList arguments{script,
                        text(message.sender),
                        text(message.server),
                        text(message.port),
                        text(message.sender),
                        message.ssl == QLatin1String("Y") ? QStringLiteral("Y")
                                                          : QStringLiteral("N")};
  arguments << message.attachments;
  return arguments;
}

QByteArray Mail_Script_Input(const Mail_Message& message) {
  auto text = [](const QString& value) { return value.isNull() ? QString("") : value; };
  const QJsonObject values{{QStringLiteral("password"), text(message.password)},
                           {QStringLiteral("recipient"), text(message.recipient)},
                           {QStringLiteral("subject"), text(message.subject)},
                           {QStringLiteral("body"), text(message.body)}};
  return QJsonDocument(values).toJson(QJsonDocument::Compact);
}

Mail_Result sendEmail_pyth(const Mail_Message& message, int time_limit_ms,
                           const QString& script_path, const Mail_Call_Watch& watch) {
  Mail_Result result;
  auto stop_wanted = [&] { return watch.stop_requested && watch.stop_requested(); };
  auto end_now = [&] { return watch.end_now && watch.end_now(); };
  if (stop_wanted() || end_now()) {
    result.stopped = true;
    result.reason = QStringLiteral("Sending was stopped.");
    return result;
  }
  const QString script = script_path.isEmpty() ? Mail_Script_Path() : script_path;
  if (!QFileInfo(script).isFile()) {
    result.reason = QStringLiteral("The mail script %1 is missing.").arg(script);
    Show_NSLog_Message(result.reason);
    return result;
  }

  QProcess process;
  QProcessEnvironment environment;  // nothing of ours is passed on
  environment.insert(QStringLiteral("PYTHONPATH"), QString(""));
  environment.insert(QStringLiteral("PATH"), QStringLiteral("/bin:/usr/bin:/usr/local/bin"));
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setProgram(Mail_Interpreter());
  process.setArguments(Mail_Script_Arguments(script, message));
#ifdef Q_OS_UNIX
  // The script ends with the program: when the thread that started it ends (with the
  // program, killed or ended by a logout), the system kills the script. The script also
  // watches its parent itself. Its memory limit is set in the child, between fork and exec.
  platform::End_With_This_Program(process, [] {
    const rlimit limit{rlim_t(Mail_Script_Memory_Limit), rlim_t(Mail_Script_Memory_Limit)};
    ::setrlimit(RLIMIT_DATA, &limit);
  });
#endif

  QByteArray errors;
  bool timed_out = false;
  bool failed_to_start = false;
  bool stopped = false;  // asked to terminate (a stop, or the end of the program)
  bool killed = false;   // killed by us: after a grace, at the end of the program, at the limit
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  // A stop ends the script at once: the e-mail under way is given up, not waited for,
  // unless the server has it whole.
  QTimer watching;
  watching.setInterval(50);
  QTimer grace;
  grace.setSingleShot(true);
  auto kill = [&] {
    killed = true;
    process.kill();
  };
  // What the script says on its standard output, a line at a time: "handing over" and
  // "accepted".
  QByteArray output;
  auto read_output = [&] {
    output += process.readAllStandardOutput();
    for (qsizetype end; (end = output.indexOf('\n')) >= 0; output.remove(0, end + 1)) {
      const QByteArray line = output.left(end);
      if (line == "handing over" && !result.handed_over) {
        result.handed_over = true;
        // A stop already on its way no longer ends it (the script holds out from now on, or
        // ends on it before the end of the message goes): the answer is awaited.
        if (stopped && !end_now()) {
          grace.stop();
          if (watch.awaiting_answer) watch.awaiting_answer();
        }
        if (watch.handed_over) watch.handed_over();
      } else if (line == "accepted" && !result.accepted) {
        result.accepted = true;
        if (watch.accepted) watch.accepted();
      }
    }
    if (output.size() > 64) output.clear();  // anything else the script writes is no word of ours
  };
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, read_output);
  QObject::connect(&watching, &QTimer::timeout, &loop, [&] {
    if (end_now()) {
      // The program ends: at once, wherever the e-mail stands.
      if (!stopped) process.terminate();
      stopped = true;
      if (!grace.isActive() && !killed) grace.start(Mail_Script_Stop_Grace_ms);
      return;
    }
    if (stopped || !stop_wanted()) return;
    stopped = true;
    process.terminate();
    if (!result.handed_over) grace.start(Mail_Script_Stop_Grace_ms);
    else if (watch.awaiting_answer) watch.awaiting_answer();
  });
  QObject::connect(&grace, &QTimer::timeout, &loop, [&] {
    // A script that said it hands the message over before it was asked to end holds out:
    // what it said decides, also when its words have not been read yet.
    process.waitForReadyRead(0);
    read_output();
    if (result.handed_over && !end_now()) return;
    kill();
  });
  QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&] {
    const QByteArray more = process.readAllStandardError();
    if (errors.size() < kept_error_bytes) errors += more.left(kept_error_bytes - errors.size());
  });
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      failed_to_start = true;
      loop.quit();
    }
  });
  QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
    timed_out = true;
    kill();
  });

  process.start(QIODevice::ReadWrite);
  if (!failed_to_start) {
    process.write(Mail_Script_Input(message));
    process.closeWriteChannel();
    limit.start(time_limit_ms);
    if (watch.stop_requested || watch.end_now) watching.start();
    loop.exec();
  }
  limit.stop();
  watching.stop();
  grace.stop();
  if (process.state() != QProcess::NotRunning) {
    kill();
    process.waitForFinished(1000);
  }
  errors += process.readAllStandardError().left(qMax<qsizetype>(0, kept_error_bytes - errors.size()));
  read_output();

  const bool normal_exit = process.exitStatus() == QProcess::NormalExit;
  const bool ended_well = normal_exit && process.exitCode() == 0;
  // The script's own word that the server had the e-mail whole and did not answer.
  const bool script_unsure = normal_exit && process.exitCode() == Mail_Script_May_Have_Arrived;
  // Asked to terminate before it held out: it ended on that, and the end of the message never
  // went to the server.
  const bool ended_by_stop = stopped && !killed && !normal_exit;
  // A script that had sent its e-mail (the server accepted it) counts as sent, whether it
  // ended by itself or was ended by the stop.
  if (result.accepted) {
    result.sent = true;
  } else if (result.handed_over && (script_unsure || (!normal_exit && !ended_by_stop))) {
    // The server had it whole: it may have arrived, whatever ended the script.
    result.may_have_arrived = true;
    result.reason = script_unsure ? Trim_Str(QString::fromUtf8(errors)) : QString();
    if (result.reason.isEmpty())
      result.reason = QStringLiteral(
          "The mail script was ended while the server had the whole e-mail and had not "
          "answered; it may have arrived all the same.");
  } else if (stopped && !ended_well) {
    result.stopped = true;
    result.reason = QStringLiteral("Sending was stopped.");
  } else if (failed_to_start) {
    result.reason = QStringLiteral("%1 could not be started: %2")
                        .arg(Mail_Interpreter(), process.errorString());
  } else if (timed_out) {
    result.reason = QStringLiteral("The mail script did not end within %1 seconds.")
                        .arg(time_limit_ms / 1000);
  } else if (process.exitStatus() != QProcess::NormalExit) {
    result.reason = QStringLiteral("The mail script crashed.");
  } else if (process.exitCode() != 0) {
    result.reason = Trim_Str(QString::fromUtf8(errors));
    if (result.reason.isEmpty())
      result.reason = QStringLiteral("The mail script ended with status %1.").arg(process.exitCode());
  } else {
    result.sent = true;
  }
  if (!result.sent) Show_NSLog_Message(result.reason);
  return result;
}
