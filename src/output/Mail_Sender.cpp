#include "output/Mail_Sender.h"

#include "output/Batch_Export.h"

#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "output/Card_Picture_File.h"
#include "output/Stop_Question_Hold.h"
#include "platform/Platform.h"
#include "platform/Thread_Handover.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

void Remove_Abandoned_Mail_Folders() {
#ifdef Q_OS_UNIX
  const QDir temp(QDir::tempPath());
  for (const QFileInfo& info :
       temp.entryInfoList({QStringLiteral("lumigrove-mail-*-*"), QStringLiteral("lumigrove-print-*-*")},
                          QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
    if (info.isSymLink() || info.ownerId() != ::getuid()) continue;
    const QStringList parts = info.fileName().split(u'-');
    bool number = false;
    const qint64 pid = parts.size() == 4 ? parts[2].toLongLong(&number) : 0;
    if (!number || pid <= 0 || pid == QCoreApplication::applicationPid()) continue;
    // Kept while the process runs (or may run: a process we may not signal is not ours).
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    QDir(info.filePath()).removeRecursively();
  }
#endif
}

namespace {

// One card per recipient with unequal counts: what was left without its other half.
QString Unmatched_Paragraph(const Mail_Run_Result& result) {
  const QString counts =
      QStringLiteral("One card per recipient, %1 %2 for %3 %4: ")
          .arg(result.records)
          .arg(result.records == 1 ? QStringLiteral("record") : QStringLiteral("records"))
          .arg(result.recipients)
          .arg(result.recipients == 1 ? QStringLiteral("recipient") : QStringLiteral("recipients"));
  if (result.records > result.recipients) {
    // Records past the last recipient, counted from 1.
    const int first = result.recipients + 1, last = result.records;
    const QString records = first == last     ? QStringLiteral("record %1").arg(first)
                            : last == first + 1 ? QStringLiteral("records %1, %2").arg(first).arg(last)
                                                : QStringLiteral("records %1 to %2").arg(first).arg(last);
    return counts + records +
           (first == last ? QStringLiteral(" had no recipient and was not sent.")
                          : QStringLiteral(" had no recipient and were not sent."));
  }
  constexpr int Named = 10;
  QStringList sentences;
  const QStringList& left = result.recipients_without_card;
  if (!left.isEmpty()) {
    QString names = left.mid(0, Named).join(QStringLiteral(", "));
    if (left.size() > Named) names += QStringLiteral(" and %1 more").arg(left.size() - Named);
    sentences << (left.size() == 1
                      ? QStringLiteral("1 recipient had no record and got no card (%1).").arg(names)
                      : QStringLiteral("%1 recipients had no record and got no card (%2).")
                            .arg(QString::number(left.size()), names));
  }
  // Listed more than once: a card for its place with a record, none for the place past.
  auto numbers = [](const QList<int>& from_0) {
    QStringList numbers;
    for (int n : from_0) numbers << QString::number(n + 1);
    return numbers.join(QStringLiteral(", "));
  };
  const auto& again = result.listed_again_without_record;
  for (qsizetype i = 0; i < again.size() && i < Named; ++i) {
    const auto& listed = again[i];
    sentences << QStringLiteral("%1 is listed more than once and had %2 %3; its %4 %5 past "
                                "the last record had none.")
                     .arg(listed.address,
                          listed.records.size() == 1 ? QStringLiteral("record") : QStringLiteral("records"),
                          numbers(listed.records),
                          listed.places_without_record.size() == 1 ? QStringLiteral("place")
                                                                   : QStringLiteral("places"),
                          numbers(listed.places_without_record));
  }
  if (again.size() > Named)
    sentences << QStringLiteral("%1 more recipients are listed more than once.").arg(again.size() - Named);
  return counts + sentences.join(u' ');
}

}  // namespace

QString Mail_Result_Message(const Mail_Run_Result& result) {
  const QString sent_of_planned =
      QStringLiteral("%1 of %2 %3 sent.")
          .arg(result.sent)
          .arg(result.planned)
          .arg(result.planned == 1 ? QStringLiteral("e-mail was") : QStringLiteral("e-mails were"));
  const bool failed = !result.stopped && result.calls > result.sent;  // an e-mail failed
  QStringList paragraphs;
  if (result.stopped) {
    paragraphs << QStringLiteral("Sending was stopped: ") + sent_of_planned;
    // (A run that was not stopped names it in the failure's reason.)
    if (!result.may_have_arrived.isEmpty())
      paragraphs << QStringLiteral(
                        "The e-mail to %1 may have arrived all the same: the server had it "
                        "whole but gave no answer to it.")
                        .arg(result.may_have_arrived.join(QStringLiteral(", ")));
  } else if (result.planned > 0 && result.sent == result.planned) {
    paragraphs << Mail_Sent_Text;
  } else {
    // Not every e-mail went: how many did comes first, then why the others did not.
    if (result.planned > 0) paragraphs << sent_of_planned;
    if (failed || result.planned == 0) paragraphs << Mail_Failed_Text;
    if (failed && !result.failure.isEmpty()) paragraphs << result.failure;
  }
  if (result.incomplete > 0)
    paragraphs << Empty_Frame_Paragraph(result.incomplete, result.cards_sent,
                                        result.incomplete_records, QStringLiteral("sent"));
  if (!result.skipped.isEmpty()) {
    QStringList numbers;
    for (int record : result.skipped.mid(0, 10)) numbers << QString::number(record + 1);
    paragraphs << (result.skipped.size() == 1
                       ? QStringLiteral("1 card could not be made and was not sent (%1): %2")
                       : QStringLiteral("%3 cards could not be made and were not sent (%1): %2"))
                      .arg(Record_Numbers(numbers, result.skipped.size() > 10),
                           result.skipped_reason, QString::number(result.skipped.size()));
  }
  if (result.counts_differ) paragraphs << Unmatched_Paragraph(result);
  return paragraphs.join(QStringLiteral("\n\n"));
}

Mail_Sender::Mail_Sender(Mail_Run_Settings settings, Mail_Card_Renderer renderer, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), renderer_(std::move(renderer)) {
  const int recipients = int(settings_.recipients.size());
  result_.steps = Mail_Steps(settings_.mode, recipients, settings_.records);
  switch (settings_.mode) {
    case Mail_Mode::All_To_Every: result_.planned = result_.steps * recipients; break;
    case Mail_Mode::One_Per_Recipient:
      result_.planned = std::min(result_.steps, settings_.records);
      break;
    default: result_.planned = result_.steps; break;
  }
  if (settings_.mode == Mail_Mode::One_Per_Recipient && settings_.records != recipients) {
    result_.counts_differ = true;
    result_.records = settings_.records;
    result_.recipients = recipients;
    // A recipient listed again past the last record has its card from its earlier place.
    const int records = std::max(settings_.records, 0);
    for (int place = records; place < recipients; ++place) {
      const QString& address = settings_.recipients[place];
      QList<int> meant;
      for (int k = 0; k < records && k < recipients; ++k)
        if (settings_.recipients[k] == address) meant << k;
      if (meant.isEmpty()) {
        if (!result_.recipients_without_card.contains(address))
          result_.recipients_without_card << address;
        continue;
      }
      auto& again = result_.listed_again_without_record;
      auto listed = std::find_if(again.begin(), again.end(),
                                 [&](const auto& one) { return one.address == address; });
      if (listed == again.end()) {
        again.append(Mail_Run_Result::Listed_Again{address, meant, {}});
        listed = again.end() - 1;
      }
      listed->places_without_record << place;
    }
  }
}

Mail_Sender::~Mail_Sender() {
  cancel_ = true;
  if (thread_) {
    // The worker sees cancel_ and ends the e-mail under way at once.
    platform::Wait_Serving_Workers([this] { return worker_ended(); });
    delete thread_;
  }
}

void Mail_Sender::start() {
  if (thread_) return;
  // A private folder (0700) per run: nobody else reads the cards or swaps them. Its name
  // carries our process id, so that one left by a run that died can be told from one in use.
  folder_ = std::make_unique<QTemporaryDir>(
      QDir::tempPath() +
      QStringLiteral("/lumigrove-mail-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
  folder_path_ = folder_->isValid() ? folder_->path() : QString();
  curr_barcode_count = 0;
  // The worker's end reaches the GUI thread through QThread's own signal: what it wrote
  // (the result, the folder it removed) is handed over there (platform/Thread_Handover.h).
  thread_ = QThread::create([this] {
    work();
    platform::Handed_Over(this);
  });
  thread_->setObjectName(QStringLiteral("Mail run"));
  connect(thread_, &QThread::finished, this, &Mail_Sender::worker_done, Qt::QueuedConnection);
  thread_->start();
}

bool Mail_Sender::more_to_send(int step) const {
  switch (settings_.mode) {
    case Mail_Mode::One_Per_Recipient: return step + 1 < std::min(result_.steps, settings_.records);
    default: return step + 1 < result_.steps;
  }
}

bool Mail_Sender::may_begin() {
  if (!Wait_For_Stop_Answer([this] { return Stop_SMS_Sending_Now || cancel_; },
                            [this](bool held) { holding_for_answer_ = held; }))
    return false;
  email_stage_ = EMail_Stage::Under_Way;
  return true;
}

void Mail_Sender::remove_card_files(QStringList* files) {
  for (const QString& file : std::as_const(*files)) QFile::remove(file);
  files->clear();
}

bool Mail_Sender::render_and_save(int record, QStringList* files) {
  // The card sent before goes first: the folder holds one card at a time, so a card that
  // fits there alone is never refused for the room another one takes.
  remove_card_files(files);
  card_incomplete_.clear();
  QString reason;
  // The temporary folder is named: it is full, or may not be written, not the user's own.
  const QString where = QStringLiteral(
                            "The card pictures could not be written in the temporary "
                            "folder %1: ")
                            .arg(QDir::tempPath());
  if (folder_path_.isEmpty()) reason = where + folder_->errorString();
  // The card pictures are PNG data: their names say so, as the attachments' type does.
  const QString front = QDir(folder_path_).filePath(settings_.picture_name + QStringLiteral(".png"));
  auto make = [&](int side, const QString& path) {
    if (!reason.isEmpty()) return false;
    QString lacks;
    const Picture picture = renderer_ ? renderer_(record, side, &reason, &lacks) : Picture();
    if (card_incomplete_.isEmpty()) card_incomplete_ = lacks;
    if (picture.isNull()) {
      if (reason.isEmpty()) reason = QStringLiteral("The card picture could not be made.");
      return false;
    }
    if (!Write_Card_PNG(picture, path, &reason)) {
      reason = where + reason;
      return false;
    }
    files->append(path);
    return true;
  };
  const QString& side = settings_.side;
  const bool ok = side == QLatin1String("BOTH")
                      ? make(1, Create_Back_Card_Path(front)) && make(0, Create_Front_Card_Path(front))
                  : side == QLatin1String("F") ? make(0, Create_Front_Card_Path(front))
                                               : make(1, Create_Back_Card_Path(front));
  if (!ok) {
    remove_card_files(files);  // a side written of a card that is not sent
    result_.skipped.append(std::max(record, 0));
    if (result_.skipped_reason.isEmpty()) result_.skipped_reason = reason;
  }
  return ok;
}

bool Mail_Sender::send_to(const QString& recipient, const QStringList& files) {
  if (!may_begin()) {
    result_.stopped = true;
    return false;
  }
  last_email_ = result_.calls + 1 >= result_.planned;
  Show_NSLog_Message(recipient);
  Mail_Message message = settings_.message;
  message.recipient = recipient;
  message.attachments = files;
  Mail_Call_Watch watch;
  watch.stop_requested = [this] { return Stop_SMS_Sending_Now || cancel_; };
  watch.end_now = [this] { return cancel_.load(); };
  watch.handed_over = [this] { email_stage_ = EMail_Stage::Handed_Over; };
  watch.accepted = [this] { email_stage_ = EMail_Stage::Accepted; };
  watch.awaiting_answer = [this] { awaiting_answer_ = true; };
  const Mail_Result sent =
      sendEmail_pyth(message, settings_.script_time_limit_ms, settings_.script, watch);
  email_stage_ = EMail_Stage::Ended;
  awaiting_answer_ = false;
  ++result_.calls;
  result_.last_sent = sent.sent;
  if (sent.sent) {
    ++result_.sent;
  } else if (sent.may_have_arrived) {
    result_.may_have_arrived << recipient;
    result_.failure = sent.reason;
    Show_NSLog_Message(QStringLiteral("error in mail"));
  } else if (sent.stopped) {
    result_.stopped = true;
  } else {
    result_.failure = sent.reason;
    Show_NSLog_Message(QStringLiteral("error in mail"));
  }
  // A stop that came while the server had the e-mail whole waited for its answer: an e-mail
  // the server did not accept ends the run here as stopped (one it accepted is counted, and
  // the run stops before the next one).
  if (!sent.sent && (Stop_SMS_Sending_Now || cancel_)) result_.stopped = true;
  return sent.sent;
}

void Mail_Sender::pause(int seconds) {
  using namespace std::chrono;
  emit pause_started(settings_.pauses.pause_ms());
  const auto end = steady_clock::now() + std::chrono::seconds(seconds);
  while (steady_clock::now() < end && !Stop_SMS_Sending_Now && !cancel_)
    std::this_thread::sleep_for(std::min<steady_clock::duration>(milliseconds(100),
                                                                 end - steady_clock::now()));
  emit pause_ended();
}

void Mail_Sender::work() {
  const Mail_Mode mode = settings_.mode;
  QStringList files;
  for (int k = 0; k < result_.steps; ++k) {
    if (!may_begin()) {
      result_.stopped = true;
      break;
    }
    curr_barcode_count = k + 1;
    bool sent = true;
    bool made = true;
    const int sent_before = result_.sent;
    switch (mode) {
      case Mail_Mode::No_Card: {
        Show_NSLog_Message(QStringLiteral("send without card."));
        // Checked at Send: a file gone since then fails the e-mail, with the script's reason.
        const QString path = Trim_Str(settings_.attachment);
        files.clear();
        if (!path.isEmpty()) files << path;
        sent = send_to(settings_.recipients[k], files);
        break;
      }
      case Mail_Mode::Card:
        Show_NSLog_Message(QStringLiteral("send card no batch."));
        // The design is rendered once, before the first e-mail; every recipient gets it.
        if (k == 0 && !render_and_save(-1, &files)) {
          k = result_.steps;
          made = false;
          break;
        }
        sent = send_to(settings_.recipients[k], files);
        break;
      case Mail_Mode::One_Per_Recipient:
        Show_NSLog_Message(QStringLiteral("send card with batch to one to one"));
        if (k >= settings_.records) {
          curr_barcode_count = result_.steps;
          k = result_.steps;
          made = false;
          break;
        }
        made = render_and_save(k, &files);
        if (made) sent = send_to(settings_.recipients[k], files);
        break;
      case Mail_Mode::All_To_Every:
        Show_NSLog_Message(QStringLiteral("send card with batch to all image to everyone"));
        made = render_and_save(k, &files);
        for (int r = 0; made && sent && r < settings_.recipients.size(); ++r)
          sent = send_to(settings_.recipients[r], files);
        break;
    }
    if (mode != Mail_Mode::No_Card && made && result_.sent > sent_before &&
        (mode != Mail_Mode::Card || k == 0)) {
      // A card that went out: named when it went without something its record binds.
      ++result_.cards_sent;
      if (!card_incomplete_.isEmpty()) {
        if (result_.incomplete++ < 10)
          result_.incomplete_records.push_back({std::max(k, 0), card_incomplete_});
      }
    }
    if (!sent || result_.stopped) break;
    if (!made) continue;  // a skipped record counts for no pause
    if (const int wait = settings_.pauses.Step_Done(more_to_send(k)); wait > 0) pause(wait);
  }
  if (folder_) folder_->remove();
}

bool Mail_Sender::worker_ended() const {
  if (!thread_) return true;
  // Not isFinished(): it is true already while Qt still ends the thread (destroying its
  // thread storage), and the end of the process must not exit under that.
  if (!thread_->wait(QDeadlineTimer(0))) return false;
  platform::Taken_Over(this);  // everything the worker did happened before this
  return true;
}

void Mail_Sender::worker_done() {
  if (finished_) return;
  platform::Taken_Over(this);
  finished_ = true;
  emit finished();
}

void Mail_Sender::waitForFinished() {
  if (finished_ || !thread_) return;
  QEventLoop loop;
  connect(this, &Mail_Sender::finished, &loop, &QEventLoop::quit);
  if (!finished_) loop.exec();
}
