/*
 * Builds and runs the single SMTP settings dialog. The constructor lays out the fields, the
 * buttons and a hidden please-wait dialog, and Open_Wnd loads the stored preferences and runs the
 * dialog modally through Run_Mail_Dialog. Fields() is the one snapshot of the typed values that
 * validation, saving and the test mail all read, and every button except Close goes through
 * Check_Validation before storing or sending. The sending_ flag is set only while a test send
 * runs; meanwhile Save, Close, Reset, Escape and a second test return at once.
 */
#include "output/ui/Email_Setting.h"

#include "model/Common_Functions.h"
#include "output/Mail_Script.h"
#include "output/ui/Mail_Dialog_Support.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Shown both in the status field and in a message box after a test succeeds.
const QString Email_Setting::Sent_Text = QStringLiteral("E-mail has been sent successfully.");
// The failure advice. Send_Test_Email appends the script's reason after a blank line when the
// script gives one.
const QString Email_Setting::Failed_Text = QStringLiteral(
    "Please make sure that:\n1. Entered E-mail settings are correct.\n2. Internet connectivity "
    "to E-mail server is not interrupted and E-mail server is not down.\n3. Your Firewall or "
    "Security software (if any) is not blocking the software to communicate with your E-mail "
    "server.\n\nCould not send email.");

// The QPointer turns null if the dialog is ever destroyed, so the next call builds a fresh dialog
// instead of returning the destroyed one.
Email_Setting* Email_Setting::defaultInstance() {
  static QPointer<Email_Setting> instance;
  if (!instance) instance = new Email_Setting;
  return instance;
}

Email_Setting::Email_Setting() {
  Prepare_Mail_Dialog(this, "Email_Setting", QStringLiteral("E-mail Settings"));

  // Each line edit carries its member name as its object name and gets a common minimum width.
  auto line = [this](QLineEdit*& edit, const char* name) {
    edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(280);
  };
  line(_send_mail_sender_mail, "_send_mail_sender_mail");
  line(_send_mail_password, "_send_mail_password");
  _send_mail_password->setEchoMode(QLineEdit::Password);
  line(_send_mail_smtp, "_send_mail_smtp");
  line(_send_mail_port, "_send_mail_port");
  line(_send_mail_to, "_send_mail_to");
  line(_send_mail_test_mail, "_send_mail_test_mail");
  _send_mail_test_mail->hide();  // only a reset empties it; nothing shows it
  line(_send_mail_result_status, "_send_mail_result_status");
  // Read-only: only Send_Test_Email writes the outcome here.
  _send_mail_result_status->setReadOnly(true);

  _send_mail_ssl = new QRadioButton(QStringLiteral("SSL"), this);
  _send_mail_ssl->setObjectName(QStringLiteral("_send_mail_ssl"));
  _send_mail_tls = new QRadioButton(QStringLiteral("TLS"), this);
  _send_mail_tls->setObjectName(QStringLiteral("_send_mail_tls"));
  // TLS is the starting choice; loadPreferences switches to SSL only when the stored flag is
  // exactly "Y".
  _send_mail_tls->setChecked(true);
  connect(_send_mail_ssl, &QRadioButton::clicked, this, &Email_Setting::SSL_Selected);
  connect(_send_mail_tls, &QRadioButton::clicked, this, &Email_Setting::TLS_Selected);
  auto* security = new QHBoxLayout;
  security->addWidget(_send_mail_ssl);
  security->addWidget(_send_mail_tls);
  security->addStretch(1);

  test_button = Mail_Dialog_Button(this, "test_button", QStringLiteral("Send Test Mail"));
  reset_button = Mail_Dialog_Button(this, "reset_button", QStringLiteral("Reset"));
  close_button = Mail_Dialog_Button(this, "close_button", QStringLiteral("Close"));
  save_button = Mail_Dialog_Button(this, "save_button", QStringLiteral("Save"));
  // Save is the default button. Mail_Dialog_Button turns autoDefault off on all four buttons, so
  // Return presses Save rather than whichever button has the focus.
  save_button->setDefault(true);
  connect(test_button, &QPushButton::clicked, this, &Email_Setting::Send_Test_Email);
  connect(reset_button, &QPushButton::clicked, this, &Email_Setting::Reset_Button);
  connect(close_button, &QPushButton::clicked, this, &Email_Setting::Close_Button);
  connect(save_button, &QPushButton::clicked, this, &Email_Setting::Save_Button);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Sender E-mail :"), _send_mail_sender_mail);
  form->addRow(QStringLiteral("Password :"), _send_mail_password);
  form->addRow(QStringLiteral("SMTP Server :"), _send_mail_smtp);
  form->addRow(QStringLiteral("Port :"), _send_mail_port);
  form->addRow(QStringLiteral("Security :"), security);

  auto* test_box = new QFormLayout;
  auto* test_row = new QHBoxLayout;
  test_row->addWidget(_send_mail_to, 1);
  test_row->addWidget(test_button);
  test_box->addRow(QStringLiteral("Test recipient :"), test_row);
  test_box->addRow(QStringLiteral("Status :"), _send_mail_result_status);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(reset_button);
  buttons->addStretch(1);
  buttons->addWidget(close_button);
  buttons->addWidget(save_button);

  auto* title = new QLabel(QStringLiteral("<b>SMTP settings for sending cards by e-mail</b>"), this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addLayout(form);
  layout->addSpacing(8);
  layout->addLayout(test_box);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // Tab goes down the form as it reads: the security choice before the test recipient.
  QWidget* const order[] = {_send_mail_port, _send_mail_ssl, _send_mail_tls,
                            _send_mail_to,   test_button,    _send_mail_result_status,
                            reset_button,    close_button,   save_button};
  // Chains each widget to the next, port to SSL, SSL to TLS and so on: eight calls for nine
  // widgets.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // The please-wait sheet is a child dialog, window-modal over this one, with a copy of its style
  // sheet. It is built once and is then only shown and hidden.
  plz_wait_Window = new QDialog(this);
  plz_wait_Window->setObjectName(QStringLiteral("plz_wait_Window"));
  plz_wait_Window->setWindowModality(Qt::WindowModal);
  plz_wait_Window->setStyleSheet(styleSheet());
  auto* wait_layout = new QVBoxLayout(plz_wait_Window);
  auto* wait_label = new QLabel(QStringLiteral("Sending the test mail, please wait..."),
                                plz_wait_Window);
  wait_label->setAlignment(Qt::AlignCenter);
  wait_layout->addWidget(wait_label);
  plz_wait_Window->resize(340, 80);
}

// The preferences are loaded inside Run_Mail_Dialog, so an exception while loading is logged and
// gives 0, like a close.
int Email_Setting::Open_Wnd() {
  return Run_Mail_Dialog(this, [this] { loadPreferences(); });
}

void Email_Setting::loadPreferences() {
  // Reads from a copy of the shared preferences; nothing here writes back.
  const Preferences store = Preferences::sharedInstance();
  _send_mail_to->setText(store.send_email_Recipient());
  _send_mail_sender_mail->setText(store.send_email_SenderEmail());
  _send_mail_smtp->setText(store.send_email_SMTP_server());
  _send_mail_port->setText(store.send_email_PORT_num());
  _send_mail_password->setText(store.send_email_Password());
  // Any stored value other than "Y", including an empty one, selects TLS.
  if (store.send_email_enable_ssl() == QLatin1String("Y")) SSL_Selected();
  else TLS_Selected();
}

Mail_Settings_Fields Email_Setting::Fields() const {
  Mail_Settings_Fields fields;
  fields.recipient = _send_mail_to->text();
  fields.sender = _send_mail_sender_mail->text();
  fields.password = _send_mail_password->text();
  fields.server = _send_mail_smtp->text();
  fields.port = _send_mail_port->text();
  // SSL counts only when its button is checked and TLS is not. With both checked, or neither, the
  // fields say TLS (ssl false).
  fields.ssl = _send_mail_ssl->isChecked() && !_send_mail_tls->isChecked();
  return fields;
}

bool Email_Setting::flushPreferences() {
  const Mail_Settings_Fields fields = Fields();
  // Fills a copy of the shared store and flushes it. If the flush fails, the path and the store's
  // error text are shown, and false keeps Save from closing the dialog.
  Preferences store = Preferences::sharedInstance();
  store.setsend_email_Recipient(fields.recipient);
  store.setsend_email_SenderEmail(fields.sender);
  store.setsend_email_SMTP_server(fields.server);
  store.setsend_email_PORT_num(fields.port);
  store.setsend_email_Password(fields.password);
  // Stored as "Y" or "N", the same form loadPreferences tests for.
  store.setsend_email_enable_ssl(fields.ssl ? QStringLiteral("Y") : QStringLiteral("N"));
  QString error;
  if (store.flush(&error)) return true;
  Show_MessageBox(QStringLiteral("The E-mail settings could not be saved to %1:\n%2")
                      .arg(store.mPreferencesPath(), error));
  return false;
}

// Maps a failing field of the check back to its editor. None, or any other value, gives null, and
// Check_Validation then moves no focus.
QLineEdit* Email_Setting::field(Mail_Settings_Field which) const {
  switch (which) {
    case Mail_Settings_Field::Recipient: return _send_mail_to;
    case Mail_Settings_Field::Sender: return _send_mail_sender_mail;
    case Mail_Settings_Field::Password: return _send_mail_password;
    case Mail_Settings_Field::Server: return _send_mail_smtp;
    case Mail_Settings_Field::Port: return _send_mail_port;
    case Mail_Settings_Field::None: break;
  }
  return nullptr;
}

bool Email_Setting::Check_Validation(bool test_mail) {
  // A field of None means every check passed. Otherwise only the first failure is shown.
  const Mail_Settings_Check check = Check_Mail_Settings(Fields(), test_mail);
  if (check.field == Mail_Settings_Field::None) return true;
  Show_MessageBox(check.message);
  if (QLineEdit* edit = field(check.field)) edit->setFocus();
  return false;
}

void Email_Setting::Send_Test_Email() {
  // Once sending_ is set, a click that arrives while a send is under way returns at once.
  if (sending_ || !Check_Validation(true)) return;
  sending_ = true;
  // The please-wait sheet appears only if this dialog is visible.
  Show_Create_Modeless();
  const Mail_Settings_Fields fields = Fields();
  const QString app = QCoreApplication::applicationName();
  Mail_Message message;
  // The addresses the test took: the blanks around them are no part of them.
  message.recipient = Address_Trim(fields.recipient.toLower());
  message.sender = Address_Trim(fields.sender.toLower());
  message.password = fields.password;
  message.server = fields.server;
  message.port = fields.port;
  // The mail layer takes the security choice as "Y" or "N" text, like the stored preference.
  message.ssl = fields.ssl ? QStringLiteral("Y") : QStringLiteral("N");
  message.body = QStringLiteral("This is test mail sent by %1.").arg(app);
  message.subject = app + QStringLiteral(" Test Mail");
  // Set before the blocking send, so the status field already asks the user to wait.
  _send_mail_result_status->setText(QStringLiteral("It may take a while, Please wait..."));
  // Blocks until the script reports. The wait sheet is hidden and sending_ is cleared before any
  // result text is shown.
  const Mail_Result result = sendEmail_pyth(message);
  Hide_Destroy_Modeless();
  sending_ = false;
  // A failure says what the script found (login refused, certificate not trusted, no TLS).
  const QString text = result.sent ? Sent_Text
                       : result.reason.isEmpty()
                           ? Failed_Text
                           : Failed_Text + QStringLiteral("\n\n") + result.reason;
  // The same text goes to the status field and to a message box.
  _send_mail_result_status->setText(text);
  Show_MessageBox(text);
}

void Email_Setting::Save_Button() {
  // A validation failure or an unwritable file keeps the dialog open. Only a successfully written
  // store ends the run with 1.
  if (sending_ || !Check_Validation(false)) return;
  if (flushPreferences()) platform::Stop_Modal(this, 1);
}

void Email_Setting::Close_Button() {
  // Stores nothing and ends the run with 0; during a test send the click is ignored.
  if (!sending_) platform::Stop_Modal(this, 0);
}

void Email_Setting::reject() { Close_Button(); }

void Email_Setting::Reset_Button() {
  // Nothing happens during a send or when the user answers No.
  if (sending_ ||
      !Show_YES_NO_MessageBox(QStringLiteral("Are you sure you want to reset current email settings?")))
    return;
  // The file holds the password: one that stays is said, and nothing is shown as reset.
  const QString file = Preferences::Settings_File_Path();
  // A failed delete is reported only while the file still exists; a file that is already absent
  // counts as reset.
  if (!Delete_File(file) && QFileInfo::exists(file)) {
    Show_MessageBox(
        QStringLiteral("The e-mail settings were not reset: the file %1 could not be deleted.")
            .arg(QDir::toNativeSeparators(file)));
    return;
  }
  // The fields are cleared only after the file is gone, and the hidden test-mail field is cleared
  // too.
  for (QLineEdit* edit : {_send_mail_to, _send_mail_sender_mail, _send_mail_smtp, _send_mail_port,
                          _send_mail_password, _send_mail_test_mail})
    edit->clear();
  // Back to the starting TLS choice.
  TLS_Selected();
  Load_Email_Details();
}

void Email_Setting::SSL_Selected() {
  // Both buttons are set explicitly, so a call from loadPreferences or Reset leaves exactly one of
  // them checked.
  _send_mail_ssl->setChecked(true);
  _send_mail_tls->setChecked(false);
}

void Email_Setting::TLS_Selected() {
  _send_mail_tls->setChecked(true);
  _send_mail_ssl->setChecked(false);
}

void Email_Setting::Show_Create_Modeless() {
  // The sheet shows only while this dialog is on screen; a hidden dialog sends without one.
  if (isVisible()) plz_wait_Window->show();
}

void Email_Setting::Hide_Destroy_Modeless() { plz_wait_Window->hide(); }
