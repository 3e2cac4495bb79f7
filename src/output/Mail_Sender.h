#pragma once
// The mail run: one worker thread that renders the cards of a run into a private
// temporary folder and delivers every e-mail by one run of the mail script, with delivery
// pauses and cooperative stop.
//
// Made and started on the GUI thread from a snapshot of every input taken at Send (the
// form, the SMTP settings, and a card renderer that owns copies of the design). The worker
// never touches widgets, the live design or the platform seam; it writes the progress
// counter curr_barcode_count and tests Stop_SMS_Sending_Now before each step, before each
// e-mail and during pauses; while the stop question is open (Stop_Question_Open) it begins
// no step and no e-mail until the answer. A stop also ends the mail script under way at
// once, unless the server has the e-mail whole: then the run waits for the server's answer
// and counts the e-mail as it says (Mail_Script.h). The end of the process ends the script
// at once. Pauses are announced to the GUI thread (pause_started /
// pause_ended), which counts the label down. finished() is delivered on the GUI thread; the
// pictures are gone by then, also after a stop or a failure. The folder holds the files of
// one card at a time: those of a card sent go before the next card is written.

#include "model/Picture.h"
#include "output/Mail_Plan.h"
#include "output/Mail_Script.h"
#include "output/Record_Reasons.h"
#include "platform/Worker_Runs.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// The card picture of record k (record < 0: the design as it is) of the front (0) or the
// back (1); null with the reason when it cannot be made. A card made without a picture or
// barcode its record binds is sent all the same and *incomplete says what it lacks
// (Binding_Report::Reason). Called on the worker thread only.
using Mail_Card_Renderer =
    std::function<Picture(int record, int side, QString* reason, QString* incomplete)>;

struct Mail_Run_Settings {
  Mail_Mode mode = Mail_Mode::Card;
  QString side = QStringLiteral("F");  // "BOTH" (back attached first), "F" or "B"
  QString picture_name = QStringLiteral("ZELKCard");
  int records = 0;  // batch modes
  QStringList recipients;
  Mail_Message message;  // sender, password, server, port, SSL flag, subject, body
  QString attachment;    // no-card mode: a file to attach (checked at Send), or none
  Pause_Plan pauses;
  int script_time_limit_ms = Mail_Script_Time_Limit_ms;
  QString script = Mail_Script_Path();  // taken where the settings are made (GUI thread)
};

struct Mail_Run_Result {
  int steps = 0;
  int planned = 0;  // e-mails the whole run would send
  int calls = 0;  // mail script calls made
  int sent = 0;
  bool last_sent = false;  // the last call sent its e-mail
  bool stopped = false;
  QString failure;  // why the last call failed
  // Recipients of e-mails counted as not sent that the server had whole and did not answer:
  // they may have arrived all the same.
  QStringList may_have_arrived;
  QList<int> skipped;       // records (from 0) whose card could not be made
  QString skipped_reason;   // the first one's reason
  int cards_sent = 0;       // records whose card went out in at least one e-mail
  // Those of them sent without a picture or barcode the record binds: how many, the first
  // records (from 0) each with its own reason.
  int incomplete = 0;
  std::vector<Record_Reason> incomplete_records;
  // One card per recipient with as many records as recipients: false. Otherwise the counts,
  // and the recipients past the last record that have no card at all, each named once
  // (records past the last recipient are the numbers from `recipients` on).
  bool counts_differ = false;
  int records = 0;
  int recipients = 0;
  QStringList recipients_without_card;
  // Recipients listed more than once that have a record at an earlier place but none at a
  // place past the last record: the records for them and those places (from 0).
  struct Listed_Again {
    QString address;
    QList<int> records;
    QList<int> places_without_record;
  };
  QList<Listed_Again> listed_again_without_record;
};

// The result box: the success text only for a run that sent every e-mail it planned;
// after a stop, that the run was stopped and how many e-mails of those planned were sent,
// and which e-mail may have arrived all the same; otherwise first how many of them were
// sent, then why the others were not: the failure text followed by the script's reason when
// an e-mail failed. Then the records sent
// without a picture or barcode they bind, and the records that could not be made (numbered
// from 1), when there were any. One card per recipient with more records than recipients
// names the records that had no recipient; with more recipients than records, the
// recipients that had no record.
QString Mail_Result_Message(const Mail_Run_Result& result);

// Every run keeps its card pictures in "lumigrove-mail-<process id>-XXXXXX" in the
// temporary folder and removes it at its end, as a print job its spool in
// "lumigrove-print-<process id>-XXXXXX". At start-up this removes the folders of this
// user's runs whose process is gone (killed, crashed); others' and live ones stay.
void Remove_Abandoned_Mail_Folders();

class Mail_Sender : public QObject {
  Q_OBJECT

 public:
  Mail_Sender(Mail_Run_Settings settings, Mail_Card_Renderer renderer, QObject* parent = nullptr);
  // Stops the run (ending the e-mail under way) and waits for the worker.
  ~Mail_Sender() override;

  // Starts the worker; list_count and curr_barcode_count are the caller's to show.
  void start();
  int steps() const { return result_.steps; }
  bool isFinished() const { return finished_; }
  // Waits for the end while serving the event loop.
  void waitForFinished();
  // Valid once finished.
  const Mail_Run_Result& result() const { return result_; }
  // The run's private picture folder (removed at its end).
  QString picture_folder() const { return folder_path_; }
  // The worker waits for the answer to the stop question before its next step or e-mail.
  bool Holding_For_Stop_Answer() const { return holding_for_answer_; }
  // Where the e-mail the run is at stands: what a stop still does to it. While the stop
  // question is open no e-mail begins, so it only moves forward then.
  enum class EMail_Stage {
    Under_Way,    // begun (its card being made or it being sent); the server has not got it whole
    Handed_Over,  // the server has it whole and has not answered: a stop awaits the answer
    Accepted,     // the server has accepted it: it is sent, whatever a stop does now
    Ended,        // sent or not, it is over; the next one has not begun
  };
  EMail_Stage Stage_Of_EMail() const { return email_stage_; }
  bool Under_Way_Accepted() const { return email_stage_ == EMail_Stage::Accepted; }
  // A stop came while the server had the e-mail under way whole: the run waits for the
  // server's answer to it, then ends.
  bool Awaiting_Answer_After_Stop() const { return awaiting_answer_; }
  // Whether a stop would change nothing any more: the run's last e-mail has been accepted by
  // the server or is over, or the run has finished (GUI thread).
  bool Nothing_Left_To_Stop() const {
    return finished_ || (last_email_ && email_stage_ != EMail_Stage::Under_Way);
  }

 signals:
  void pause_started(int pause_ms);
  void pause_ended();
  void finished();

 private:
  void work();
  [[nodiscard]] bool render_and_save(int record, QStringList* files);
  [[nodiscard]] bool send_to(const QString& recipient, const QStringList& files);
  bool more_to_send(int step) const;
  // False once the run is to stop; while the stop question is open, waits for its answer.
  bool may_begin();
  void remove_card_files(QStringList* files);
  void pause(int seconds);
  void worker_done();

  Mail_Run_Settings settings_;
  Mail_Card_Renderer renderer_;
  QString card_incomplete_;  // what the card last made lacks
  std::unique_ptr<QTemporaryDir> folder_;
  QString folder_path_;
  QThread* thread_ = nullptr;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> holding_for_answer_{false};
  std::atomic<EMail_Stage> email_stage_{EMail_Stage::Under_Way};
  std::atomic<bool> last_email_{false};  // the e-mail under way is the last the run plans
  std::atomic<bool> awaiting_answer_{false};
  Mail_Run_Result result_;  // written by the worker until it ends, then read on the GUI thread
  bool finished_ = false;
  // Quitting stops the run and waits for it (platform/Worker_Runs.h): until its thread has
  // ended for good. Once it has, what it did happened before what follows
  // (Thread_Handover.h).
  bool worker_ended() const;
  platform::Running_Work running_{[this] { cancel_ = true; }, [this] { return worker_ended(); }};
};
