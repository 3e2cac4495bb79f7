#pragma once
// The progress sheet of batch export and e-mail sending: total steps, current step, a
// bar, a pause text and a Stop button. A window-modal dialog over the window that runs
// the batch; its bar and current label are refreshed every 0.5 s by a timer on the GUI
// thread from the shared counters (curr_barcode_count, list_count), which the workers
// write. Stop asks whether to stop through the platform seam, the question saying what
// each answer does; while it is open Stop_Question_Open holds the workers before their next
// step; Yes sets Stop_SMS_Sending_Now, which they test before each step. A question about
// a stage of the run (a print's hand-over, a mail run's e-mail) closes by itself once the
// stage has passed with nothing left that Yes would stop.


#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class Mail_Sender;
class Print_Run;

class Send_Modeless : public QDialog {
  Q_OBJECT

 public:
  explicit Send_Modeless(QWidget* parent = nullptr);

  // The one sheet (made on first use, GUI thread).
  static Send_Modeless* defaultInstance();

  QLabel* _tot_msg_cnt = nullptr;
  QLabel* _curr_msg_cnt = nullptr;
  QProgressBar* _Curr_Progress = nullptr;
  QPushButton* _stop_btn = nullptr;
  QLabel* pause_label = nullptr;
  QTimer msend_modTimer;  // the 0.5 s refresh while a run shows the sheet

  // The stop questions: of an export (the cards being made are given up), of a mail run
  // (the e-mail under way is given up; once the server has it whole, that its answer is
  // awaited and counted; once the server has accepted it, that it is sent; between e-mails,
  // only that no other is sent), of a print being painted (the sheet being
  // painted is finished and the whole sheets printed), of one painted and not yet taken by
  // the print system (the job is withdrawn), of one the print system holds under its id,
  // `lp` not yet ended (the job is withdrawn from the printer's queue while it waits, or
  // cancelled, perhaps printed in part or whole, once the printer has begun it), of one the print
  // system has taken (nothing is withdrawn) and of a preview's preparation (the preview is
  // not shown).
  // The stop button's caption, and its caption once a mail run's stop is decided.
  static const QString Stop_Text;      // "Stop"
  static const QString Stopping_Text;  // "Stopping..."
  static const QString Stop_Question;
  static const QString Painting_Stop_Question;
  static const QString Preview_Stop_Question;
  static const QString Mail_Stop_Question;
  static const QString Mail_Stop_Question_Handed_Over;
  static const QString Mail_Stop_Question_Accepted;
  static const QString Mail_Stop_Question_Between;
  static const QString Hand_Over_Stop_Question;
  static const QString Queued_Stop_Question;
  static const QString Taken_Stop_Question;
  // The start of a print run's sheet (Start_Run with a step a sheet): Stop asks what Yes
  // still does where the job stands when it is pressed.
  void Start_Print_Run(QWidget* owner, const Print_Run& run);

  // Start of a run: list_count = steps, the stop button enabled, the bar 0 .. steps at 0,
  // the total label "%d", the current label (and curr_msg_count) the first text filled
  // with 0 and steps ("%d / %d Card" for export, "%d / %d" for e-mail); then the sheet is
  // shown window-modal over `owner` and the refresh starts; curr_barcode_count = 0. Stop
  // asks `stop_question`.
  void Start_Run(QWidget* owner, int steps, const QString& first_text_format,
                 const QString& stop_question = Stop_Question);
  // End of a run: the refresh stops and the sheet is hidden (no final refresh).
  void End_Run();
  // The start of a mail run's sheet: Stop asks what Yes still does to the e-mail the run is
  // at when it is pressed. Once Yes is taken, nothing is asked again: Stop is disabled and
  // says Stopping_Text until the run ends (a No then could not undo the stop).
  void Start_Mail_Run(QWidget* owner, const Mail_Sender& run);
  // Stop asks what `source` answers at the moment it is pressed (until the run ends): a
  // question whose truth changes during the run. Yes is taken only while `source` still
  // answers the words that were asked. When the run moves past them while the question is
  // open and `nothing_left` then says that Yes would stop nothing any more (the job taken by
  // the print system, the run's last e-mail accepted, the run ended), the question closes by
  // itself, and a Yes that came too late is not taken (Stop_Overtaken). When something is
  // left to stop, a Yes to the outgrown words asks again in the words true now, and that
  // answer decides. An empty text from `source` says that the run has no question left (it
  // has ended): Stop then asks nothing, and a question open closes by itself.
  void Set_Stop_Question_Source(std::function<QString()> source,
                                std::function<bool()> nothing_left) {
    stop_question_source_ = std::move(source);
    nothing_left_ = std::move(nothing_left);
  }
  // Whether, in the run shown last, Stop was pressed and the run moved past everything a Yes
  // could stop before the answer: its result then says what came of it.
  bool Stop_Overtaken() const { return stop_overtaken_; }

 public slots:
  // The Stop button: asks the run's stop question; Yes stops the run, No changes nothing.
  // A mail run whose stop is decided asks nothing.
  void Stop_Sending_Pressed();
  // One refresh: the bar at curr_barcode_count, the label "%d / %d " of it and list_count.
  void update_sending_progress_bar();
  // Escape does not close the sheet: only the run ends it.
  void reject() override {}

 signals:
  // The stop question was answered (Stop_Question_Open is false again).
  void stop_question_closed();

 private:
  QString stop_question_ = Stop_Question;
  std::function<QString()> stop_question_source_;
  std::function<bool()> nothing_left_;
  bool stop_overtaken_ = false;
  bool stop_once_ = false;  // a Yes ends the questions of this run
};
