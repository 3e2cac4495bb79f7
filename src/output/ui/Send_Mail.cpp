/*
 * Runs the e-mail dialog that sends the design's card, or a plain message, to a list of
 * recipients. The constructor builds the form once, and Reset puts back its defaults. Send_Button
 * checks the form with Check_Mail_Form, freezes every setting and the card renderer into a
 * Mail_Sender run, and hands that run to the Send_Modeless progress window. The run's pause
 * signals drive a one-second Pause_Timer that counts down the remaining pause on the progress
 * window, and its finished signal leads to run_ended, which shows the result. Only one run exists
 * in run_, and while it is unfinished both Send and Close do nothing.
 */
#include "output/ui/Send_Mail.h"

#include "model/Common_Functions.h"
#include "model/ui/Number_Field.h"
#include "model/Shared_Design_State.h"
#include "output/Mail_Settings.h"
#include "output/ui/Card_Side_Choice.h"
#include "output/ui/Email_Setting.h"
#include "output/ui/Mail_Dialog_Support.h"
#include "output/ui/Send_Modeless.h"
#include "platform/Platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

Send_Mail* Send_Mail::defaultInstance() {
  // The guarded pointer turns null if the dialog is deleted, so the next call builds a fresh one
  // instead of returning a dangling pointer.
  static QPointer<Send_Mail> instance;
  if (!instance) instance = new Send_Mail;
  return instance;
}

Send_Mail::Send_Mail() {
  Prepare_Mail_Dialog(this, "Send_Mail", QStringLiteral("Send E-mail"));

  auto named = [](QWidget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  };
  auto button = [&](QPushButton*& b, const char* name, const QString& text) {
    b = Mail_Dialog_Button(this, name, text);
  };
  // Each pause number is a Whole_Number_Field held to low..high with a unit suffix, and the field
  // keeps the object name given for it.
  auto stepper = [&](QSpinBox*& s, const char* name, const QString& what, int low, int high,
                     const QString& suffix) {
    s = new Whole_Number_Field(what, this);
    named(s, name);
    s->setRange(low, high);
    s->setSuffix(suffix);
  };

  // Sender and recipients.
  from_txt = new QLineEdit(this);
  named(from_txt, "from_txt");
  to_txt = new QLineEdit(this);
  named(to_txt, "to_txt");
  to_txt->setPlaceholderText(QStringLiteral("friend@example.org, another@example.org"));
  button(setting_button, "setting_button", QStringLiteral("SMTP Settings..."));
  setTabOrder(from_txt, setting_button);  // beside From, before To
  auto* from_row = new QHBoxLayout;
  from_row->addWidget(from_txt, 1);
  from_row->addWidget(setting_button);
  auto* addresses = new QFormLayout;
  addresses->addRow(QStringLiteral("From :"), from_row);
  addresses->addRow(QStringLiteral("To :"), to_txt);

  // What to send.
  rd_mail_curr_barcode = new QRadioButton(QStringLiteral("Send the card"), this);
  named(rd_mail_curr_barcode, "rd_mail_curr_barcode");
  rd_without_barcode = new QRadioButton(QStringLiteral("Send a message without the card"), this);
  named(rd_without_barcode, "rd_without_barcode");
  // The group makes the two choices exclusive. Their handlers still set both states and enable or
  // disable the card box and the attachment buttons.
  auto* what = new QButtonGroup(this);
  what->addButton(rd_mail_curr_barcode);
  what->addButton(rd_without_barcode);
  connect(rd_mail_curr_barcode, &QRadioButton::clicked, this, &Send_Mail::send_barcode_rd_select);
  connect(rd_without_barcode, &QRadioButton::clicked, this, &Send_Mail::Without_barcode_rd_select);
  auto* what_row = new QHBoxLayout;
  what_row->addWidget(rd_mail_curr_barcode);
  what_row->addWidget(rd_without_barcode);
  what_row->addStretch(1);

  // Card settings.
  send_sett_box = new QGroupBox(QStringLiteral("Card"), this);
  named(send_sett_box, "send_sett_box");
  matrix_card_side = new QButtonGroup(this);
  auto* sides = new QHBoxLayout;
  // The order of these names matches the button ids 0, 1 and 2, which mail_card_side_CellClick
  // maps to "BOTH", "F" and "B".
  const char* side_names[] = {"Front and back", "Front", "Back"};
  for (int row = 0; row < 3; ++row) {
    auto* radio = new QRadioButton(QString::fromLatin1(side_names[row]), send_sett_box);
    radio->setObjectName(QStringLiteral("matrix_card_side_%1").arg(row));
    matrix_card_side->addButton(radio, row);
    sides->addWidget(radio);
  }
  sides->addStretch(1);
  connect(matrix_card_side, &QButtonGroup::idClicked, this, &Send_Mail::mail_card_side_CellClick);
  file_name_txt = new QLineEdit(send_sett_box);
  named(file_name_txt, "file_name_txt");
  send_with_batch_chk = new QCheckBox(QStringLiteral("Use data series"), send_sett_box);
  named(send_with_batch_chk, "send_with_batch_chk");
  send_with_excel_chk = new QCheckBox(QStringLiteral("Use spreadsheet columns"), send_sett_box);
  named(send_with_excel_chk, "send_with_excel_chk");
  connect(send_with_batch_chk, &QCheckBox::clicked, this, &Send_Mail::batch_chk_select);
  // Both record checkboxes share one handler, so the batch modes are enabled while either box is
  // checked.
  connect(send_with_excel_chk, &QCheckBox::clicked, this, &Send_Mail::batch_chk_select);
  rd_all_to_every = new QRadioButton(QStringLiteral("Every card to every recipient"), send_sett_box);
  named(rd_all_to_every, "rd_all_to_every");
  rd_one_per_recp = new QRadioButton(QStringLiteral("One card per recipient"), send_sett_box);
  named(rd_one_per_recp, "rd_one_per_recp");
  auto* card_form = new QFormLayout(send_sett_box);
  card_form->addRow(QStringLiteral("Side :"), sides);
  card_form->addRow(QStringLiteral("Picture name :"), file_name_txt);
  auto* sources = new QHBoxLayout;
  sources->addWidget(send_with_batch_chk);
  sources->addWidget(send_with_excel_chk);
  sources->addStretch(1);
  card_form->addRow(QStringLiteral("Records :"), sources);
  auto* batch_modes = new QHBoxLayout;
  batch_modes->addWidget(rd_all_to_every);
  batch_modes->addWidget(rd_one_per_recp);
  batch_modes->addStretch(1);
  card_form->addRow(QStringLiteral("Batch :"), batch_modes);

  // Delayed delivery.
  delayed_delv_chk = new QCheckBox(QStringLiteral("Delayed delivery"), this);
  named(delayed_delv_chk, "delayed_delv_chk");
  connect(delayed_delv_chk, &QCheckBox::clicked, this, &Send_Mail::delayed_delv_chk_select);
  delayed_box = new QGroupBox(QStringLiteral("Pause"), this);
  named(delayed_box, "delayed_box");
  // Pauses come after 1 to 100000 mails and last up to 99 h 59 min 59 s, which is 359,999,000 ms
  // and fits in an int in Send_Button.
  stepper(mail_count_stepper, "mail_count_stepper",
          QStringLiteral("The number of mails between pauses"), 1, 100000, QString());
  stepper(hour_stepper, "hour_stepper", QStringLiteral("The hours"), 0, 99, QStringLiteral(" h"));
  stepper(min_stepper, "min_stepper", QStringLiteral("The minutes"), 0, 59, QStringLiteral(" min"));
  stepper(sec_stepper, "sec_stepper", QStringLiteral("The seconds"), 0, 59, QStringLiteral(" s"));
  auto* pause_row = new QHBoxLayout(delayed_box);
  pause_row->addWidget(new QLabel(QStringLiteral("After every"), delayed_box));
  pause_row->addWidget(mail_count_stepper);
  pause_row->addWidget(new QLabel(QStringLiteral("steps pause for"), delayed_box));
  pause_row->addWidget(hour_stepper);
  pause_row->addWidget(min_stepper);
  pause_row->addWidget(sec_stepper);
  pause_row->addStretch(1);

  // The message.
  subject_txt = new QLineEdit(this);
  named(subject_txt, "subject_txt");
  message_txt = new QPlainTextEdit(this);
  named(message_txt, "message_txt");
  message_txt->setMinimumHeight(110);
  // Tab moves on, as in the other text boxes of a dialog: the keyboard reaches Attachment,
  // Close and Send, and no tab goes into the mail.
  message_txt->setTabChangesFocus(true);
  attachment = new QLineEdit(this);
  named(attachment, "attachment");
  button(browse_att, "browse_att", QStringLiteral("Browse..."));
  button(clear_att, "clear_att", QStringLiteral("Clear"));
  connect(browse_att, &QPushButton::clicked, this, &Send_Mail::browse_att_Button);
  connect(clear_att, &QPushButton::clicked, this, &Send_Mail::clear_att_Button);
  auto* attachment_row = new QHBoxLayout;
  attachment_row->addWidget(attachment, 1);
  attachment_row->addWidget(browse_att);
  attachment_row->addWidget(clear_att);
  auto* message_form = new QFormLayout;
  message_form->addRow(QStringLiteral("Subject :"), subject_txt);
  message_form->addRow(QStringLiteral("Message :"), message_txt);
  message_form->addRow(QStringLiteral("Attachment :"), attachment_row);

  button(close_button, "close_button", QStringLiteral("Close"));
  button(send_button, "send_button", QStringLiteral("Send"));
  send_button->setDefault(true);
  connect(close_button, &QPushButton::clicked, this, &Send_Mail::Close_Button);
  connect(send_button, &QPushButton::clicked, this, &Send_Mail::Send_Button);
  connect(setting_button, &QPushButton::clicked, this, &Send_Mail::Setting_Button);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_button);
  buttons->addWidget(send_button);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(addresses);
  layout->addLayout(what_row);
  layout->addWidget(send_sett_box);
  layout->addWidget(delayed_delv_chk);
  layout->addWidget(delayed_box);
  layout->addLayout(message_form, 1);
  layout->addLayout(buttons);
  resize(620, 640);

  // The progress window is fetched up front. Send_Button fetches it again if the guarded pointer
  // has since become null.
  send_modls_wnd = Send_Modeless::defaultInstance();
  delayed_box->setEnabled(false);
  // The one-second interval matches the 1000 ms that pause_tick takes off the countdown on each
  // tick.
  Pause_Timer.setInterval(1000);
  connect(&Pause_Timer, &QTimer::timeout, this, &Send_Mail::pause_tick);
}

void Send_Mail::Open_Wnd() { Run_Mail_Dialog(this, [this] { Reset(); }); }

void Send_Mail::Reset() {
  // Button 1 is "Front", which matches the card_side_str set on the next line.
  matrix_card_side->button(1)->setChecked(true);
  card_side_str = QStringLiteral("F");
  Offer_Front_Only(matrix_card_side, CARD_SIDE_STR == QLatin1String("1"));
  from_txt->setText(sender_email.get());
  to_txt->clear();
  // Both record checkboxes are unchecked below, so the batch modes start disabled.
  set_batch_modes_enabled(false);
  rd_without_barcode->setChecked(false);
  rd_mail_curr_barcode->setChecked(true);
  send_sett_box->setEnabled(true);
  file_name_txt->setText(QStringLiteral("ZELKCard"));
  // A record checkbox can be used only when the design has that source, whether a data series or
  // spreadsheet bindings.
  send_with_batch_chk->setEnabled(Use_Data_Sheet_Values);
  send_with_batch_chk->setChecked(false);
  send_with_excel_chk->setEnabled(Use_Excel_Binding_Values);
  send_with_excel_chk->setChecked(false);
  rd_all_to_every->setChecked(true);
  subject_txt->clear();
  message_txt->clear();
  attachment->clear();
  // The attachment buttons stay disabled in card mode. Without_barcode_rd_select is what enables
  // them.
  browse_att->setEnabled(false);
  clear_att->setEnabled(false);
  delayed_delv_chk->setChecked(false);
  delayed_box->setEnabled(false);
  mail_count_stepper->setValue(1);
  hour_stepper->setValue(0);
  min_stepper->setValue(0);
  sec_stepper->setValue(0);
}

void Send_Mail::set_batch_modes_enabled(bool enabled) {
  rd_all_to_every->setEnabled(enabled);
  rd_one_per_recp->setEnabled(enabled);
}

void Send_Mail::Close_Button() {
  if (run_ && !run_->isFinished()) return;  // the progress sheet ends a run, not Close
  platform::Stop_Modal(this, 0);
}

// Escape and the window's close button go through Close_Button, so they cannot close the dialog
// while a run is unfinished either.
void Send_Mail::reject() { Close_Button(); }

void Send_Mail::Setting_Button() {
  Email_Setting::defaultInstance()->Open_Wnd();
  // The settings hook is preferred, and the stored details are reloaded only without it. In both
  // cases From is refreshed from sender_email afterwards.
  if (hooks.settings_changed) hooks.settings_changed();
  else Load_Email_Details();
  from_txt->setText(sender_email.get());
}

void Send_Mail::browse_att_Button() {
  platform::Open_Panel_Options options;
  options.title = QStringLiteral("Choose a file to attach");
  const QString path = platform::Open_File_Panel(options);
  // An empty path, from a cancelled panel, keeps the attachment already chosen.
  if (!path.isEmpty()) attachment->setText(path);
}

void Send_Mail::clear_att_Button() { attachment->clear(); }

void Send_Mail::Without_barcode_rd_select() {
  rd_without_barcode->setChecked(true);
  rd_mail_curr_barcode->setChecked(false);
  // Without a card, the card settings do not apply and an attachment file may be chosen instead.
  send_sett_box->setEnabled(false);
  browse_att->setEnabled(true);
  clear_att->setEnabled(true);
}

void Send_Mail::send_barcode_rd_select() {
  // The batch check runs first, so Use_Data_Sheet_Values and Use_Excel_Binding_Values reflect the
  // design before they enable the checkboxes.
  if (hooks.batch_check) hooks.batch_check();
  rd_without_barcode->setChecked(false);
  rd_mail_curr_barcode->setChecked(true);
  send_sett_box->setEnabled(true);
  send_with_batch_chk->setEnabled(Use_Data_Sheet_Values);
  // A box whose source has gone is unchecked, so a disabled but checked box cannot make the run a
  // batch.
  if (!Use_Data_Sheet_Values) send_with_batch_chk->setChecked(false);
  send_with_excel_chk->setEnabled(Use_Excel_Binding_Values);
  if (!Use_Excel_Binding_Values) send_with_excel_chk->setChecked(false);
  set_batch_modes_enabled(send_with_batch_chk->isChecked() || send_with_excel_chk->isChecked());
  browse_att->setEnabled(false);
  clear_att->setEnabled(false);
}

void Send_Mail::batch_chk_select() {
  set_batch_modes_enabled(send_with_batch_chk->isChecked() || send_with_excel_chk->isChecked());
}

void Send_Mail::delayed_delv_chk_select() { delayed_box->setEnabled(delayed_delv_chk->isChecked()); }

void Send_Mail::mail_card_side_CellClick(int row) {
  // Row 0 is "BOTH", row 1 is "F" and any other row is "B", the same ids given to the buttons in
  // the constructor.
  card_side_str = row == 0 ? QStringLiteral("BOTH") : row == 1 ? QStringLiteral("F") : QStringLiteral("B");
  Show_NSLog_Message(card_side_str);
}

void Send_Mail::Send_Button() {
  if (run_ && !run_->isFinished()) return;  // one run at a time
  // A number typed into the pause fields is the run's, or its refusal stops Send.
  if (!Settle_Typed_Number(this)) return;
  // The stop flag left by an earlier stopped run is cleared before the new one.
  Stop_SMS_Sending_Now = false;
  Mail_Form form;
  form.from = from_txt->text();
  form.to = to_txt->text();
  form.card = rd_mail_curr_barcode->isChecked();
  form.picture_name = file_name_txt->text();
  const bool use_series = send_with_batch_chk->isChecked();
  const bool use_sheet = send_with_excel_chk->isChecked();
  // The run is a batch only when a card is sent with at least one record source. With "without the
  // card" chosen, checked boxes are ignored.
  form.batch = form.card && (use_series || use_sheet);
  form.all_to_every = rd_all_to_every->isChecked();
  form.attachment = attachment->text();
  const Mail_Form_Check check = Check_Mail_Form(form);
  // A non-empty message means the form was refused. It is shown, and nothing is sent.
  if (!check.message.isEmpty()) {
    Show_MessageBox(check.message);
    return;
  }

  // Everything the run needs, taken now: later edits of the dialog, the settings or the
  // design do not reach it.
  Mail_Run_Settings settings;
  settings.mode = Mail_Run_Mode(form);
  settings.side = card_side_str;
  settings.picture_name = check.picture_name;
  settings.recipients = check.recipients;
  settings.message.sender = check.sender;
  settings.message.password = sender_pwd.get();
  settings.message.server = sending_server.get();
  settings.message.port = sending_port.get();
  settings.message.ssl = send_enable_ssl.get();
  settings.message.subject = subject_txt->text();
  settings.message.body = message_txt->toPlainText();
  settings.attachment = attachment->text();
  if (delayed_delv_chk->isChecked()) {
    // For example, 1 h 2 min 3 s gives 3600000 + 120000 + 3000 = 3723000 ms of pause after every
    // mail_count_stepper mails.
    settings.pauses = Pause_Plan(mail_count_stepper->value(), hour_stepper->value() * 3600000 +
                                                                  min_stepper->value() * 60000 +
                                                                  sec_stepper->value() * 1000);
  }
  Mail_Card_Renderer renderer;
  // Without the hook the renderer stays default-built. With it, an empty renderer stops Send
  // before any run exists.
  if (form.card && hooks.prepare_cards) {
    renderer = hooks.prepare_cards(use_series, use_sheet);
    if (!renderer) return;  // the design gives no cards now (the window has said why)
  }
  // The unreadable pictures are taken at send time, for the chosen side, and only when a card is
  // sent. run_ended reports them.
  unreadable_pictures_ = form.card && hooks.unreadable_pictures
                             ? hooks.unreadable_pictures(card_side_str)
                             : QStringList();
  // The record count is read from the shared total at send time.
  settings.records = Total_Batch_Excel_Card;

  // This line is reached only with no run or a finished one, so the old run is deleted before its
  // replacement. Deleting a null run does nothing.
  delete run_.data();
  auto* run = new Mail_Sender(std::move(settings), std::move(renderer), this);
  run_ = run;
  connect(run, &Mail_Sender::pause_started, this, &Send_Mail::pause_started);
  connect(run, &Mail_Sender::pause_ended, this, &Send_Mail::pause_ended);
  // The batch flag is captured now, so later changes to the checkboxes do not change what
  // run_ended does.
  connect(run, &Mail_Sender::finished, this, [this, batch = form.batch] { run_ended(batch); });
  if (!send_modls_wnd) send_modls_wnd = Send_Modeless::defaultInstance();
  // The progress window is set up for the run before start(), so it is in place when the run's
  // first signals arrive.
  send_modls_wnd->Start_Mail_Run(this, *run);
  run->start();
}

void Send_Mail::pause_started(int pause_ms) {
  if (send_modls_wnd) send_modls_wnd->pause_label->setText(Calculate_Pause_Time(pause_ms));
  // The label first shows the whole pause, and the countdown then starts one second lower. A 5500
  // ms pause shows 5500, sets (5 - 1) * 1000 = 4000, and the ticks then show 4000, 3000, 2000 and
  // 1000.
  Pause_Delay_Time = (pause_ms / 1000 - 1) * 1000;
  Pause_Timer.start();
}

void Send_Mail::pause_tick() {
  // At zero the label keeps its last value until pause_ended clears it.
  if (Pause_Delay_Time <= 0) return;
  if (send_modls_wnd) send_modls_wnd->pause_label->setText(Calculate_Pause_Time(Pause_Delay_Time));
  Pause_Delay_Time -= 1000;
}

void Send_Mail::pause_ended() {
  Pause_Timer.stop();
  Pause_Delay_Time = 0;
  if (send_modls_wnd) send_modls_wnd->pause_label->clear();
}

void Send_Mail::run_ended(bool batch) {
  // The deferred call is queued and single-shot, so run_ended runs again exactly once, from the
  // event loop, after the question closes.
  if (Stop_Question_Open && send_modls_wnd) {
    // The run ended while the user decides whether to stop it: its result waits for the
    // answer, so that no result stands over the open question.
    connect(
        send_modls_wnd, &Send_Modeless::stop_question_closed, this,
        [this, batch] { run_ended(batch); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    return;
  }
  pause_ended();
  if (send_modls_wnd) send_modls_wnd->End_Run();
  // After a batch run, the first record is written back into the design through the hook, even
  // when no result can be shown below.
  if (batch && hooks.write_back_first_record) hooks.write_back_first_record();
  // Without a run object there is no result to show.
  if (!run_) return;
  const Mail_Run_Result& result = run_->result();
  // The stop question closed by itself (the run went past what Yes could stop): a key the
  // user pressed for it does not dismiss the result unseen.
  std::optional<Keys_For_A_Closed_Question> keys_for_the_question;
  if (send_modls_wnd && send_modls_wnd->Stop_Overtaken()) keys_for_the_question.emplace();
  // Pictures that gave no picture leave their frames empty on every card sent.
  Show_MessageBox(With_Design_Pictures(Mail_Result_Message(result),
                                       result.cards_sent > 0 ? unreadable_pictures_ : QStringList()));
}
