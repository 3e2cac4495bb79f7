// The Mail button of the design window: it opens the mail dialog with the stored sender,
// and a batch run over a bound series from the live design delivers one card per record
// to every recipient (real SMTP server), then shows record 0 on the front again.

#include "../output/Output_Test_Support.h"
#include "Mail_Driver.h"
#include "Number_Field_Driver.h"
#include "model/CRDDocument.h"
#include "output/Mail_Plan.h"
#include "output/Mail_Settings.h"
#include "output/ui/Email_Setting.h"
#include "platform/Scripted_Platform.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSet>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

class Mail_Button : public test_support::Design_Test {
 protected:
  void SetUp() override {
    Design_Test::SetUp();
    window = std::make_unique<CRDWindowController>(&document, scratch.filePath("Lumigrove"));
    window->SetDocumentCanvasSize(QSizeF(72, 36));
    server = std::make_unique<mail_test::Smtp_Server>();  // trusted by the window's folder
    test_support::Use_Mail_Server(*window, *server);
  }
  void TearDown() override {
    window.reset();
    Design_Test::TearDown();
  }

  // The mail dialog sends the cards of the bound series to `to`; `seen` looks at the dialog
  // as it opens.
  void Send_Series_To(const QString& to, std::function<void(Send_Mail&)> seen = {}) {
    platform.on_run_modal = [to, seen = std::move(seen)](QObject* modal) {
      return test_support::Answer_Mail_Run(modal, to, [&](Send_Mail& dialog) {
        if (seen) seen(dialog);
        dialog.send_with_batch_chk->click();
      });
    };
  }

  // The mail dialog, opened with the Mail button and shown, goes through `use`; then it is
  // closed.
  void Use_Mail_Dialog(const std::function<void(Send_Mail&)>& use) {
    bool opened = false;
    platform.on_run_modal = [&](QObject* modal) {
      auto* dialog = qobject_cast<Send_Mail*>(modal);
      if (!dialog) return 0;
      opened = true;
      test_support::Show_Dialog(dialog);
      use(*dialog);
      dialog->Close_Button();
      return -1;
    };
    window->findChild<QToolButton*>(QStringLiteral("Mail_btn"))->click();
    platform.on_run_modal = nullptr;
    EXPECT_TRUE(opened);
  }

  // The SMTP settings, opened from the mail dialog (the Mail button, then SMTP Settings...)
  // and shown, go through `use`; then both are closed.
  void Use_Smtp_Settings(const std::function<void(Email_Setting&)>& use) {
    Email_Setting* settings = Email_Setting::defaultInstance();
    int settings_runs = 0;
    platform.on_run_modal = [&](QObject* modal) {
      if (auto* dialog = qobject_cast<Send_Mail*>(modal)) {
        test_support::Show_Dialog(dialog);
        QTest::mouseClick(dialog->setting_button, Qt::LeftButton);
        dialog->Close_Button();
        return -1;
      }
      if (modal != settings) return 0;
      ++settings_runs;
      test_support::Show_Dialog(settings);
      use(*settings);
      return -1;
    };
    window->findChild<QToolButton*>(QStringLiteral("Mail_btn"))->click();
    platform.on_run_modal = nullptr;
    EXPECT_EQ(settings_runs, 1);
  }

  QTemporaryDir scratch;
  CRDDocument document;
  std::unique_ptr<CRDWindowController> window;
  std::unique_ptr<mail_test::Smtp_Server> server;
  platform::Scoped_Scripted_Platform platform;
};

TEST_F(Mail_Button, SendsOneCardPerRecordFromTheLiveDesign) {
  output_test::Write_Series("Three", "first\nsecond\nthird\n");
  auto text = output_test::Bound<CRDText>(1, QStringLiteral("Three"));
  document.insertGraphics(CRDDocument::Side::Front, {text}, {0});

  QToolButton* button = window->findChild<QToolButton*>(QStringLiteral("Mail_btn"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  QString shown_sender;
  bool batch_offered = false;
  Send_Series_To(QStringLiteral("a@example.org, b@example.org"), [&](Send_Mail& dialog) {
    shown_sender = dialog.from_txt->text();
    batch_offered = dialog.send_with_batch_chk->isEnabled();
  });
  button->click();

  EXPECT_EQ(shown_sender, mail_test::Login);
  EXPECT_TRUE(batch_offered);
  EXPECT_EQ(platform.messages, QStringList{QStringLiteral("\n") + Mail_Sent_Text});
  const auto received = server->Messages();
  ASSERT_EQ(received.size(), 6);
  QSet<QByteArray> pictures;
  for (const auto& r : received) {
    ASSERT_EQ(r.attachments.size(), 1);
    EXPECT_EQ(r.attachments[0].filename, QStringLiteral("ZELKCard.png"));
    EXPECT_EQ(r.attachments[0].content_type, QStringLiteral("image/png"));
    EXPECT_TRUE(r.attachments[0].data.startsWith("\x89PNG\r\n\x1a\n"));
    pictures.insert(r.attachments[0].data);
  }
  EXPECT_EQ(pictures.size(), 3);
  EXPECT_EQ(output_test::Text_Of(text), QStringLiteral("first"));
}

TEST_F(Mail_Button, CardsWhoseBarcodeCannotBeDrawnAreNotSentAndNamedOnce) {
  output_test::Write_Series("Three", "first\nsecond\nthird\n");
  auto qr = output_test::Bound_Barcode(QStringLiteral("QR Code"), QStringLiteral("Three"));
  qr->qr_size_val = 1000000;  // no picture can be that large
  document.insertGraphics(CRDDocument::Side::Front, {qr}, {0});
  Send_Series_To(QStringLiteral("a@example.org"));
  window->findChild<QToolButton*>(QStringLiteral("Mail_btn"))->click();
  EXPECT_TRUE(server->Messages().isEmpty());
  ASSERT_EQ(platform.messages.size(), 1) << "the workers show nothing; the result once: "
                                         << platform.messages;
  EXPECT_TRUE(platform.messages[0].contains(
      "3 cards could not be made and were not sent (records 1, 2, 3): "
      "The picture would be 1000000 x 1000000 points at 600 dpi"))
      << platform.messages[0];
}

// A card whose bound picture cannot be drawn is sent with its frame empty, and the result
// names the records, the picture and why, as export and print do: a garbled file, and one
// whose header claims a size no picture has.
TEST_F(Mail_Button, CardsSentWithoutTheirPictureAreNamed) {
  const QString good = scratch.filePath("good.png");
  {
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(output_test::Png_Of(QSize(120, 60)));
  }
  const QList<output_test::Unreadable_Picture> bad = output_test::Unreadable_Pictures(scratch.path());
  auto frame = output_test::Bound<CRDImage>(1, QStringLiteral("Photos"), 0, QRectF(0, 0, 72, 36));
  document.insertGraphics(CRDDocument::Side::Front, {frame}, {0});
  Send_Series_To(QStringLiteral("a@example.org"));
  int sent = 0;
  for (const output_test::Unreadable_Picture& picture : {bad[1], bad[5]}) {
    SCOPED_TRACE(picture.what);
    platform.messages.clear();
    output_test::Write_Series(QStringLiteral("Photos"),
                              (good + "\n" + picture.path + "\n" + good + "\n").toUtf8());
    window->findChild<QToolButton*>(QStringLiteral("Mail_btn"))->click();
    sent += 3;
    EXPECT_EQ(server->Messages().size(), sent) << "every card is sent";
    EXPECT_TRUE(output_test::Like(
        platform.messages.join(u'|'),
        QStringLiteral("\n") + Mail_Sent_Text +
            QStringLiteral("\n\n1 of 3 cards were sent with an empty frame (record 2): ") +
            picture.reason))
        << platform.messages.join(u'|').toStdString() << "\nis not like\n"
        << picture.reason.toStdString();
  }
}

// Tab inside Message moves on, as in the other text boxes of a dialog, instead of typing a
// tab: a keyboard user reaches Attachment, Close and Send, and no tab goes into the mail. Shift+Tab
// goes back to Subject.
TEST_F(Mail_Button, TabInTheMessageMovesOnToAttachmentCloseAndSend) {
  QStringList forward, backward;
  QString typed;
  bool opened = false;
  platform.on_run_modal = [&](QObject* modal) {
    auto* dialog = qobject_cast<Send_Mail*>(modal);
    if (!dialog) return 0;
    opened = true;
    dialog->show();
    dialog->message_txt->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(dialog->message_txt, QStringLiteral("Hello"));
    for (int k = 0; k < 3; ++k) {
      QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
      forward << dialog->focusWidget()->objectName();
    }
    dialog->message_txt->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(dialog->message_txt, Qt::Key_Backtab, Qt::ShiftModifier);
    backward << dialog->focusWidget()->objectName();
    typed = dialog->message_txt->toPlainText();
    dialog->Close_Button();
    return 0;
  };
  window->findChild<QToolButton*>(QStringLiteral("Mail_btn"))->click();
  ASSERT_TRUE(opened) << "the Mail button opened no mail dialog";
  EXPECT_EQ(typed, QStringLiteral("Hello")) << "a tab went into the message";
  EXPECT_EQ(forward, (QStringList{"attachment", "close_button", "send_button"}));
  EXPECT_EQ(backward, QStringList{"subject_txt"});
}

// The pause's number fields refuse a number out of their range with a message that says the
// range and keep their value: a plain spin box cut "75" seconds to "7" without a word.
TEST_F(Mail_Button, ThePauseFieldsSayTheirRangeAndKeepTheirValue) {
  const struct {
    QSpinBox* Send_Mail::*field;
    const char* typed;
    const char* said;
  } cases[] = {
      {&Send_Mail::mail_count_stepper, "0",
       "The number of mails between pauses must be between 1 and 100000, not 0."},
      {&Send_Mail::mail_count_stepper, "2.5",
       "The number of mails between pauses must be a whole number between 1 and 100000, not 2.5."},
      {&Send_Mail::hour_stepper, "100", "The hours must be between 0 and 99 h, not 100 h."},
      {&Send_Mail::min_stepper, "60", "The minutes must be between 0 and 59 min, not 60 min."},
      {&Send_Mail::sec_stepper, "75", "The seconds must be between 0 and 59 s, not 75 s."},
  };
  Use_Mail_Dialog([&](Send_Mail& dialog) {
    dialog.delayed_delv_chk->click();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.said);
      test_support::Expect_Refused(dialog.*c.field, QString::fromLatin1(c.typed),
                                   QString::fromLatin1(c.said), platform);
    }
  });
}

// Send reads the pause still being typed in its field, as leaving the field would: a number
// of mails the field refuses stops Send with the field's message, and nothing is sent.
TEST_F(Mail_Button, SendStopsAtARefusedPauseStillBeingTyped) {
  Use_Mail_Dialog([&](Send_Mail& dialog) {
    dialog.to_txt->setText(QStringLiteral("a@example.org"));
    dialog.delayed_delv_chk->click();
    test_support::Type_Without_Leaving(dialog.mail_count_stepper, QStringLiteral("0"));
    platform.messages.clear();
    dialog.send_button->click();
    if (Mail_Sender* run = dialog.Current_Run()) run->waitForFinished();
    EXPECT_EQ(test_support::Said(platform),
              QStringList{"The number of mails between pauses must be between 1 and 100000, "
                          "not 0."});
    EXPECT_TRUE(dialog.mail_count_stepper->hasFocus());
  });
  EXPECT_TRUE(server->Messages().isEmpty());
}

// An address reaches the server as typed or not at all: one with a blank (or a tab, or
// another white space) inside, or with a character mail reads as a comment or a name
// around an address, is refused at Send with the address named, and nothing is sent to
// anyone, also when the others of the list are good. Blanks around an address are no part
// of it, and nothing else around it is trimmed. (The mail script used to take every blank
// out: "a b@c.d" went to "ab@c.d", and the result said the e-mail had been sent. An address
// wrapped in direction controls had them trimmed, and its card went to the reversed mailbox
// shown as "bert.r02@example.org".) An address beyond ASCII that the server does not take
// ends the run with the address named and why.
TEST_F(Mail_Button, AnAddressIsSentAsTypedOrNotAtAll) {
  const QString correct = QStringLiteral(" Correct it (two addresses are separated by a comma); "
                                         "nothing was sent.");
  const struct {
    const char* what;
    QString from;  // typed over the stored sender ("" keeps it)
    QString to;
    QString said;  // the refusal, or "" for a run that sends
    QStringList arrived;  // the envelope recipients, one per e-mail
  } cases[] = {
      {"a blank inside", {}, QStringLiteral("a b@c.d"),
       QStringLiteral("The recipient address \"a b@c.d\" has a blank inside it.") + correct, {}},
      {"a blank inside the domain", {}, QStringLiteral("anna@exa mple.org"),
       QStringLiteral("The recipient address \"anna@exa mple.org\" has a blank inside it.") + correct,
       {}},
      {"one of a list", {}, QStringLiteral("r01@example.org, a b@c.d, r03@example.org"),
       QStringLiteral("The recipient address \"a b@c.d\" has a blank inside it.") + correct, {}},
      {"a tab inside", {}, QStringLiteral("anna@exa\tmple.org"),
       QStringLiteral("The recipient address \"anna@exa\\tmple.org\" has a tab inside it.") + correct,
       {}},
      {"a no-break space inside, named as typed", {}, QStringLiteral("Anna@Exa\u00A0mple.org"),
       QStringLiteral("The recipient address \"Anna@Exa\\u00a0mple.org\" has a blank inside it.") +
           correct,
       {}},
      {"a comment", {}, QStringLiteral("anna(x)@example.org"),
       QStringLiteral("The recipient address \"anna(x)@example.org\" has \"(\" in it, which mail "
                      "does not read as part of an address.") +
           correct,
       {}},
      {"a name before the address", {}, QStringLiteral("x<anna@example.org>"),
       QStringLiteral("The recipient address \"x<anna@example.org>\" has \"<\" in it, which mail "
                      "does not read as part of an address.") +
           correct,
       {}},
      {"the sender", QStringLiteral("me @example.org"), QStringLiteral("r01@example.org"),
       QStringLiteral("The sender address \"me @example.org\" has a blank inside it. Correct it; "
                      "nothing was sent."),
       {}},
      {"blanks around", {}, QStringLiteral("  r01@example.org ,\tR02@example.org  "), {},
       {QStringLiteral("r01@example.org"), QStringLiteral("r02@example.org")}},
      // Pasted wrapped in direction controls, it shows as "bert.r02@example.org": only white
      // space is trimmed, so they are refused as inside it, written out.
      {"wrapped in direction controls",
       {},
       QStringLiteral("r01@example.org, \u202egro.elpmaxe@20r.treb\u202c"),
       QStringLiteral("The recipient address \"\\u202egro.elpmaxe@20r.treb\\u202c\" has an "
                      "invisible character inside it.") +
           correct,
       {}},
      {"the sender wrapped in direction controls",
       QStringLiteral("\u202egro.elpmaxe@em\u202c"),
       QStringLiteral("r01@example.org"),
       QStringLiteral("The sender address \"\\u202egro.elpmaxe@em\\u202c\" has an invisible "
                      "character inside it. Correct it; nothing was sent."),
       {}},
      {"a character drawn as a blank",
       {},
       QStringLiteral("r05.em\u2800il@example.org"),
       QStringLiteral("The recipient address \"r05.em\u2800il@example.org\" has U+2800 in it, "
                      "which an address cannot hold.") +
           correct,
       {}},
      // The server takes no address beyond ASCII: the run stops there, naming it and why.
      {"beyond ASCII to a server that does not take it",
       {},
       QStringLiteral("r01@example.org, r02@m\u00fcnchen.de, r03@example.org"),
       QStringLiteral("1 of 3 e-mails were sent.\n\n") + Mail_Failed_Text +
           QStringLiteral("\n\nThe server 127.0.0.1 does not take the recipient address "
                          "\"r02@m\u00fcnchen.de\": an address with characters beyond ASCII "
                          "needs a server that offers internationalized e-mail (SMTPUTF8), and "
                          "this one does not; nothing was sent."),
       {QStringLiteral("r01@example.org")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const qsizetype before = server->Messages().size();
    platform.messages.clear();
    bool opened = false;
    platform.on_run_modal = [&](QObject* modal) {
      auto* dialog = qobject_cast<Send_Mail*>(modal);
      if (!dialog) return 0;
      opened = true;
      if (!c.from.isEmpty()) dialog->from_txt->setText(c.from);
      dialog->to_txt->setText(c.to);
      dialog->send_button->click();
      if (Mail_Sender* run = dialog->Current_Run()) run->waitForFinished();
      QCoreApplication::processEvents();
      dialog->Close_Button();
      return -1;
    };
    window->findChild<QToolButton*>(QStringLiteral("Mail_btn"))->click();
    platform.on_run_modal = nullptr;
    ASSERT_TRUE(opened);
    const auto arrived = server->Messages().mid(before);
    QStringList recipients;
    for (const auto& message : arrived) recipients << message.rcpt_tos;
    EXPECT_EQ(recipients, c.arrived);
    EXPECT_EQ(test_support::Said(platform),
              QStringList{c.said.isEmpty() ? Mail_Sent_Text : c.said});
  }
}

// The SMTP settings refuse an address wrapped in direction controls, as test recipient or
// as sender (which is also the login), naming it with the controls written out: the test
// mail reaches no server, Save stores nothing. With the addresses put right, the same test
// mail arrives. (The controls used to be trimmed and the reversed address sent.)
TEST_F(Mail_Button, TheSmtpSettingsRefuseAnAddressWrappedInDirectionControls) {
  const QString wrapped = QStringLiteral("\u202egro.elpmaxe@20r.treb\u202c");
  const QString named = QStringLiteral(
      "\nThe address \"\\u202egro.elpmaxe@20r.treb\\u202c\" has an invisible character inside "
      "it.");
  Use_Smtp_Settings([&](Email_Setting& settings) {
    EXPECT_EQ(settings._send_mail_sender_mail->text(), mail_test::Login);
    const struct {
      const char* what;
      QLineEdit* field;
      QPushButton* button;
      QString said;
    } cases[] = {
        {"the test recipient", settings._send_mail_to, settings.test_button,
         QStringLiteral("Please enter valid recipient E-mail address.") + named},
        {"the sender, for a test mail", settings._send_mail_sender_mail, settings.test_button,
         QStringLiteral("Please enter valid sender E-mail address.") + named},
        {"the sender, saved", settings._send_mail_sender_mail, settings.save_button,
         QStringLiteral("Please enter valid sender E-mail address.") + named},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      settings._send_mail_sender_mail->setText(mail_test::Login);
      settings._send_mail_to->setText(QStringLiteral("friend@example.org"));
      c.field->setText(wrapped);
      platform.messages.clear();
      QTest::mouseClick(c.button, Qt::LeftButton);
      EXPECT_EQ(test_support::Said(platform), QStringList{c.said.trimmed()});
      EXPECT_EQ(settings.focusWidget(), c.field);
    }
    EXPECT_TRUE(server->Messages().isEmpty());
    EXPECT_EQ(server->Login_Attempts(), 0) << "the server was reached";
    EXPECT_EQ(Preferences::sharedInstance().send_email_SenderEmail(), mail_test::Login)
        << "a refused sender was stored";

    settings._send_mail_sender_mail->setText(mail_test::Login);
    settings._send_mail_to->setText(QStringLiteral("friend@example.org"));
    platform.messages.clear();
    QTest::mouseClick(settings.test_button, Qt::LeftButton);
    EXPECT_EQ(test_support::Said(platform), QStringList{Email_Setting::Sent_Text});
  });
  const auto received = server->Messages();
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0].rcpt_tos, QStringList{QStringLiteral("friend@example.org")});
  EXPECT_EQ(received[0].mail_from, mail_test::Login);
}

// The SMTP settings' port is a whole number from 1 to 65535: Save refuses any other with a
// message that says the range, stores nothing and leaves the focus on the port; a port it
// takes is stored as typed. It used to be stored whatever it was ("70000", "abc").
TEST_F(Mail_Button, TheSmtpPortSaysItsRangeWhenTheSettingsAreSaved) {
  const struct {
    const char* typed;
    const char* said;  // "" for a port that is saved
  } cases[] = {
      {"0", "The port must be between 1 and 65535, not 0."},
      {"70000", "The port must be between 1 and 65535, not 70000."},
      {"-25", "The port must be between 1 and 65535, not -25."},
      {"25.5", "The port must be a whole number between 1 and 65535, not 25.5."},
      {"1e3", "The port must be a whole number between 1 and 65535, not 1e3."},
      {"smtp", "The port must be a whole number between 1 and 65535."},
      {"2525", ""},
  };
  const QString stored_port = server->port_text();
  auto stored = [] { return Preferences::sharedInstance().send_email_PORT_num().toStdString(); };
  Use_Smtp_Settings([&](Email_Setting& settings) {
    QLineEdit* port = settings._send_mail_port;
    EXPECT_EQ(port->text(), stored_port);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      platform.messages.clear();
      port->setFocus(Qt::MouseFocusReason);
      port->selectAll();
      QTest::keyClicks(port, QString::fromLatin1(c.typed));
      QTest::keyClick(port, Qt::Key_Tab);
      EXPECT_TRUE(platform.messages.isEmpty()) << "said before Save";
      QTest::mouseClick(settings.save_button, Qt::LeftButton);
      if (*c.said == 0) {
        EXPECT_TRUE(platform.messages.isEmpty());
        EXPECT_EQ(stored(), c.typed);
        continue;
      }
      EXPECT_EQ(platform.messages.join(u'|').trimmed().toStdString(), c.said);
      EXPECT_EQ(stored(), stored_port.toStdString()) << "a refused port was saved";
      EXPECT_EQ(port->text(), QString::fromLatin1(c.typed));
      EXPECT_EQ(settings.focusWidget(), port);
    }
  });
}

}  // namespace
