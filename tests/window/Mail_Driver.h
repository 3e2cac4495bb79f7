#pragma once
// Drives the design window's e-mail: the test's SMTP server stored as the sender's server,
// and the mail dialog answered as the user sends from it.

#include "../output/Mail_Test_Support.h"
#include "output/Mail_Sender.h"
#include "output/Mail_Settings.h"
#include "output/ui/Send_Mail.h"
#include "window/ui/CRDWindowController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <functional>

namespace test_support {

// The sender's settings name the server (on 127.0.0.1, no TLS, the test's login), stored as
// the settings sheet stores them; the window reads them as it does at its start.
inline void Use_Mail_Server(CRDWindowController& window, const mail_test::Smtp_Server& server) {
  Preferences store = Preferences::sharedInstance();
  store.setsend_email_SenderEmail(mail_test::Login);
  store.setsend_email_Password(mail_test::Password);
  store.setsend_email_SMTP_server(QStringLiteral("127.0.0.1"));
  store.setsend_email_PORT_num(server.port_text());
  store.setsend_email_enable_ssl(QStringLiteral("N"));
  ASSERT_TRUE(store.flush());
  window.Get_Email_Details();
}

// Answers the mail dialog's modal run as the user sends: the recipients typed, the rest set
// by `choose` (the sides, the data series or spreadsheet ticked), Send; once the run has
// ended and its result is shown, the dialog is closed. Any other modal run is answered 0.
inline int Answer_Mail_Run(QObject* modal, const QString& to,
                           const std::function<void(Send_Mail&)>& choose) {
  auto* dialog = qobject_cast<Send_Mail*>(modal);
  if (!dialog) return 0;
  dialog->to_txt->setText(to);
  choose(*dialog);
  dialog->Send_Button();
  if (Mail_Sender* run = dialog->Current_Run()) run->waitForFinished();
  QCoreApplication::processEvents();
  dialog->Close_Button();
  return -1;
}

// Answers the mail dialog as the user sends a card a record to `to` (the data series ticked).
inline int Answer_Record_Mail_Run(QObject* modal, const QString& to) {
  return Answer_Mail_Run(modal, to,
                         [](Send_Mail& dialog) { dialog.send_with_batch_chk->setChecked(true); });
}

}  // namespace test_support
