#include "output/ui/Send_Modeless.h"

#include "model/Shared_Design_State.h"
#include "output/Mail_Sender.h"
#include "output/Print_Run.h"
#include "platform/Platform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

Send_Modeless::Send_Modeless(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Send_Models_Window"));
  setWindowTitle(QStringLiteral("Progress"));
  setStyleSheet(QStringLiteral("QDialog { background: rgb(241, 244, 250); }"));
  auto* layout = new QVBoxLayout(this);
  auto* totals = new QHBoxLayout;
  totals->addWidget(new QLabel(QStringLiteral("Total :"), this));
  _tot_msg_cnt = new QLabel(this);
  _tot_msg_cnt->setObjectName(QStringLiteral("_tot_msg_cnt"));
  totals->addWidget(_tot_msg_cnt);
  totals->addStretch(1);
  _curr_msg_cnt = new QLabel(this);
  _curr_msg_cnt->setObjectName(QStringLiteral("_curr_msg_cnt"));
  totals->addWidget(_curr_msg_cnt);
  layout->addLayout(totals);
  _Curr_Progress = new QProgressBar(this);
  _Curr_Progress->setObjectName(QStringLiteral("_Curr_Progress"));
  _Curr_Progress->setTextVisible(false);
  _Curr_Progress->setMinimumWidth(320);
  layout->addWidget(_Curr_Progress);
  auto* bottom = new QHBoxLayout;
  pause_label = new QLabel(this);
  pause_label->setObjectName(QStringLiteral("pause_label"));
  bottom->addWidget(pause_label, 1);
  _stop_btn = new QPushButton(Stop_Text, this);
  _stop_btn->setObjectName(QStringLiteral("_stop_btn"));
  _stop_btn->setAutoDefault(false);
  bottom->addWidget(_stop_btn);
  layout->addLayout(bottom);
  connect(_stop_btn, &QPushButton::clicked, this, &Send_Modeless::Stop_Sending_Pressed);
  msend_modTimer.setInterval(500);
  connect(&msend_modTimer, &QTimer::timeout, this, &Send_Modeless::update_sending_progress_bar);
}

Send_Modeless* Send_Modeless::defaultInstance() {
  static QPointer<Send_Modeless> instance;
  if (!instance) instance = new Send_Modeless;
  return instance;
}

void Send_Modeless::Start_Run(QWidget* owner, int steps, const QString& first_text_format,
                              const QString& stop_question) {
  list_count = steps;
  stop_question_ = stop_question;
  stop_question_source_ = nullptr;
  nothing_left_ = nullptr;
  stop_overtaken_ = false;
  stop_once_ = false;
  _stop_btn->setText(Stop_Text);
  _stop_btn->setEnabled(true);
  _Curr_Progress->setRange(0, std::max(steps, 0));
  _Curr_Progress->setValue(0);
  _tot_msg_cnt->setText(QString::number(steps));
  QString first = first_text_format;
  first.replace(first.indexOf(QLatin1String("%d")), 2, QStringLiteral("0"));
  first.replace(first.indexOf(QLatin1String("%d")), 2, QString::number(steps));
  curr_msg_count = first;
  _curr_msg_cnt->setText(first);
  // A window-modal sheet over the owner's window (closing it is not a way to stop).
  if (owner && parentWidget() != owner) setParent(owner, windowFlags() | Qt::Sheet);
  setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
  show();
  msend_modTimer.start();
  curr_barcode_count = 0;
}

void Send_Modeless::End_Run() {
  msend_modTimer.stop();
  stop_question_source_ = nullptr;
  nothing_left_ = nullptr;
  hide();
}

const QString Send_Modeless::Stop_Text = QStringLiteral("Stop");
const QString Send_Modeless::Stopping_Text = QStringLiteral("Stopping...");

const QString Send_Modeless::Stop_Question = QStringLiteral(
    "Stop now?\n\nYes: the cards being made are given up and no other is begun; the cards "
    "already written are kept.\nNo: go on.");

const QString Send_Modeless::Preview_Stop_Question = QStringLiteral(
    "Stop now?\n\nYes: the preview is not shown, and nothing is printed.\nNo: go on.");

const QString Send_Modeless::Painting_Stop_Question = QStringLiteral(
    "Stop now?\n\nYes: the sheet being painted is finished, no other is begun, and the "
    "whole sheets painted are printed.\nNo: go on.");

const QString Send_Modeless::Mail_Stop_Question = QStringLiteral(
    "Stop now?\n\nYes: the e-mail under way is given up and no other is sent (unless the "
    "server has it whole by the time you answer: then its answer is awaited and counted).\n"
    "No: go on.");

const QString Send_Modeless::Mail_Stop_Question_Handed_Over = QStringLiteral(
    "Stop now?\n\nThe server has the e-mail under way whole and has not answered yet: it can "
    "no longer be called back.\nYes: its answer is awaited (a minute at most while the "
    "server says nothing) and counted, and no other e-mail is sent.\nNo: go on.");

const QString Send_Modeless::Mail_Stop_Question_Accepted = QStringLiteral(
    "Stop now?\n\nYes: the e-mail under way was already accepted by the server and is sent; "
    "no other is sent.\nNo: go on.");

const QString Send_Modeless::Mail_Stop_Question_Between =
    QStringLiteral("Stop now?\n\nYes: no other e-mail is sent.\nNo: go on.");

const QString Send_Modeless::Hand_Over_Stop_Question = QStringLiteral(
    "Stop now?\n\nYes: the job is withdrawn before the printer takes it, and nothing is "
    "printed (unless the printer has taken it by the time you answer).\nNo: go on.");

const QString Send_Modeless::Queued_Stop_Question = QStringLiteral(
    "Stop now?\n\nYes: the printer has taken the job, and it is withdrawn from the printer's "
    "queue; if the printer has begun printing it by the time you answer, it is cancelled and "
    "may be printed in part or whole, and if it is printed by then, you are told so.\nNo: go "
    "on.");

const QString Send_Modeless::Taken_Stop_Question = QStringLiteral(
    "Stop now?\n\nThe printer has already taken the job: Yes no longer withdraws it, and "
    "every sheet sent is printed.\nNo: go on.");

namespace {

// What Stop asks while a print stands at the stage: what Yes still does then.
QString Print_Stop_Question(Print_Stage stage) {
  switch (stage) {
    case Print_Stage::Painting:
      return Send_Modeless::Painting_Stop_Question;
    case Print_Stage::Finishing:
    case Print_Stage::Handing_Over:
      return Send_Modeless::Hand_Over_Stop_Question;
    case Print_Stage::Queued:
      return Send_Modeless::Queued_Stop_Question;
    case Print_Stage::Taken:
      return Send_Modeless::Taken_Stop_Question;
  }
  return Send_Modeless::Painting_Stop_Question;
}

}  // namespace

void Send_Modeless::Start_Print_Run(QWidget* owner, const Print_Run& run) {
  Start_Run(owner, run.Sheet_Count(), QStringLiteral("%d / %d"));
  // Once the print system has taken the job, or the run has ended, Yes withdraws nothing:
  // a run that has ended (its hand-over failed, say) has no question left, so one open then
  // closes by itself.
  Set_Stop_Question_Source(
      [&run] { return run.isFinished() ? QString() : Print_Stop_Question(run.stage()); },
      [&run] { return run.stage() == Print_Stage::Taken || run.isFinished(); });
}

void Send_Modeless::Start_Mail_Run(QWidget* owner, const Mail_Sender& run) {
  Start_Run(owner, run.steps(), QStringLiteral("%d / %d"), Mail_Stop_Question);
  // Nothing undoes a stop of a mail run: once decided, Stop asks nothing more.
  stop_once_ = true;
  // The question says the truth when it is asked: an e-mail the server has accepted is
  // sent, whatever the answer.
  const QPointer<const Mail_Sender> sender(&run);
  Set_Stop_Question_Source(
      [sender] {
        if (!sender) return Mail_Stop_Question_Between;
        switch (sender->Stage_Of_EMail()) {
          case Mail_Sender::EMail_Stage::Under_Way: return Mail_Stop_Question;
          case Mail_Sender::EMail_Stage::Handed_Over: return Mail_Stop_Question_Handed_Over;
          case Mail_Sender::EMail_Stage::Accepted: return Mail_Stop_Question_Accepted;
          case Mail_Sender::EMail_Stage::Ended: break;
        }
        return Mail_Stop_Question_Between;
      },
      [sender] { return !sender || sender->Nothing_Left_To_Stop(); });
}

void Send_Modeless::Stop_Sending_Pressed() {
  // A run that has no question left (a print that has ended) asks nothing, nor one whose
  // stop is decided.
  if (stop_question_source_ && stop_question_source_().isEmpty()) return;
  if (stop_once_ && Stop_SMS_Sending_Now) return;
  // No step begins while the question is open, so the answer decides about the rest.
  struct Question_Open {
    Question_Open() { Stop_Question_Open = true; }
    ~Question_Open() { Stop_Question_Open = false; }
  } open;
  // Taken now: the run may end while the question is open.
  const std::function<QString()> source = stop_question_source_;
  const std::function<bool()> nothing_left = nothing_left_;
  QString question = source ? source() : stop_question_;
  // The run has moved past the words asked, and nothing is left that Yes would stop.
  const auto overtaken = [&] {
    return source && nothing_left && source() != question && nothing_left();
  };
  std::optional<bool> answer =
      source ? platform::Yes_No_Box_While(question, [&] { return !overtaken(); })
             : std::optional<bool>(platform::Yes_No_Box(question));
  // A Yes to words the run has outgrown while they were open is not taken: the question is
  // asked again as it stands now, unless nothing is left to stop (No means "go on" in every
  // state).
  while (answer.value_or(false) && source) {
    const QString now = source();
    if (now == question) break;
    if (overtaken()) {
      answer.reset();
      break;
    }
    question = now;
    answer = platform::Yes_No_Box_While(question, [&] { return !overtaken(); });
  }
  if (!answer) stop_overtaken_ = true;
  if (answer.value_or(false)) {
    Stop_SMS_Sending_Now = true;
    if (stop_once_) {
      // The run may take a while yet (the answer to an e-mail the server has whole):
      // the button says so, and asks nothing whose answer would change nothing.
      _stop_btn->setEnabled(false);
      _stop_btn->setText(Stopping_Text);
    }
  }
  Stop_Question_Open = false;
  emit stop_question_closed();
}

void Send_Modeless::update_sending_progress_bar() {
  const int current = int(curr_barcode_count.load());
  _Curr_Progress->setValue(std::min(current, _Curr_Progress->maximum()));
  const QString text = QStringLiteral("%1 / %2 ").arg(current).arg(list_count.load());
  curr_msg_count = text;
  _curr_msg_cnt->setText(text);
}
