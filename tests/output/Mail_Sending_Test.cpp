// Mail runs end to end: the mail dialog's Send with the real record renderer over a bound
// series, the real mail script and a real SMTP server. What arrives (messages, envelope
// recipients, attachments and their order), failures, the pictures' clean-up, and a real
// delivery pause stopped midway.

#include "Mail_Test_Support.h"
#include "Output_Test_Support.h"

#include "model/CRDImage.h"
#include "model/CRDText.h"
#include "model/Shape_Control.h"
#include "output/Batch_Binding.h"
#include "output/Record_Renderer.h"
#include "output/ui/Send_Mail.h"
#include "output/ui/Send_Modeless.h"
#include "platform/Scripted_Platform.h"
#include "platform/Worker_Runs.h"
#include "platform/ui/Qt_Platform.h"
#include "support/Test_Support.h"
#include "support/Watchdog.h"
#include "support/Deadlock_Guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QThreadStorage>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>


namespace {

using mail_test::Smtp_Server;

Card_Side_Snapshot Side(Graphic_List graphics, QColor fill, QSizeF size) {
  Card_Side_Snapshot side;
  side.side.Card_fill_chk = true;
  side.side.Card_fill_style = QStringLiteral("S");
  side.side.Card_fill_clr = CRDColor::fromQColor(fill);
  side.frame = QRectF(QPointF(0, 0), size);
  side.resource_path = Resource_Path;
  side.graphics = std::move(graphics);
  return side;
}

// The scripted platform, whose stop question a test may hold open: while on_question runs,
// the question is open; what it answers is the answer.
class Question_Platform : public platform::Scoped_Scripted_Platform {
 public:
  std::function<bool()> on_question;
  bool Yes_No_Box(const QString& text) override {
    if (!on_question) return Scoped_Scripted_Platform::Yes_No_Box(text);
    questions.append(text);
    return on_question();
  }
};

class Mail_Sending_Test : public test_support::Design_Test {
 protected:
  void SetUp() override {
    Design_Test::SetUp();
    output_test::Write_Series("Three", "first\nsecond\nthird\n");
    output_test::Write_Series("Two", "one\ntwo\n");
    output_test::Write_Series("Four", "1\n2\n3\n4\n");
    server = std::make_unique<Smtp_Server>();
    sender_email = mail_test::Login;
    sender_pwd = mail_test::Password;
    sending_server = QStringLiteral("127.0.0.1");
    sending_port = server->port_text();
    send_enable_ssl = QString();  // never stored: "N"

    dialog = Send_Mail::defaultInstance();
    dialog->hooks.batch_check = [this] {
      values = Batch_Check(front, back, true, {});
      Use_Data_Sheet_Values = values.use_series;
      Use_Excel_Binding_Values = values.use_sheet;
      Total_Batch_Excel_Card = values.total;
    };
    dialog->hooks.prepare_cards = [this](bool series, bool sheet) -> Mail_Card_Renderer {
      dialog->hooks.batch_check();
      values.use_series = values.use_series && series;
      values.use_sheet = values.use_sheet && sheet;
      values.Recount();
      Total_Batch_Excel_Card = values.total;
      auto renderer = std::make_shared<Record_Renderer>(Side(front, Qt::white, card_size),
                                                        Side(back, Qt::yellow, card_size), values,
                                                        Barcode_Designer(), 72);
      return [renderer](int record, int side, QString* reason, QString*) {
        Render_Report report;
        Picture picture = renderer->Render(record, side == 0 ? Card_Side::Front : Card_Side::Back, &report);
        if (picture.isNull() && reason) *reason = report.reason;
        return picture;
      };
    };
    dialog->hooks.write_back_first_record = [this] { ++write_backs; };
  }

  void TearDown() override {
    dialog->hooks = {};
    Design_Test::TearDown();
  }

  // A text on each side bound to the series (none for ""), and a shape on the back.
  void Use_Design(const QString& series) {
    front = {output_test::Bound<CRDText>(series.isEmpty() ? 0 : 1, series)};
    back = {output_test::Bound<CRDText>(series.isEmpty() ? 0 : 1, series),
            std::make_shared<Shape_Control>()};
    back[1]->setBounds(QRectF(5, 5, 40, 20));
  }

  // Opens the dialog as the Mail button does, lets `form` fill it and presses Send: the run
  // started, if any.
  Mail_Sender* Start_Sending(const std::function<void()>& form) {
    dialog->hooks.batch_check();
    dialog->Reset();
    form();
    dialog->Send_Button();
    return dialog->Current_Run();
  }

  // The same, waiting for the run's end (message box included).
  void Send(const std::function<void()>& form) {
    if (Mail_Sender* run = Start_Sending(form)) {
      run->waitForFinished();
      QCoreApplication::processEvents();
    }
  }

  // Lets the card of `record` be drawn only once `go` is ready (its promise kept, or gone):
  // `reached` tells that the worker came to it. The card fails with `reason` when one is
  // given.
  void Hold_Card(int record, std::atomic<bool>* reached, std::shared_future<void> go,
                 const QString& reason = {}) {
    auto prepare = dialog->hooks.prepare_cards;
    dialog->hooks.prepare_cards = [=](bool series, bool sheet) -> Mail_Card_Renderer {
      Mail_Card_Renderer real = prepare(series, sheet);
      return [=](int r, int side, QString* why, QString* incomplete) {
        if (r == record) {
          *reached = true;
          go.wait();
          if (!reason.isEmpty()) {
            *why = reason;
            return Picture();
          }
        }
        return real(r, side, why, incomplete);
      };
    };
  }

  std::unique_ptr<Smtp_Server> server;
  Question_Platform scripted;
  Send_Mail* dialog = nullptr;
  QSizeF card_size{120, 80};  // of both sides
  Graphic_List front, back;
  Batch_Values values;
  int write_backs = 0;
};

QString Shown(const QString& text) { return QStringLiteral("\n") + text; }

// The one box a run ends with: the result, then the reason when one is named (its words).
void Expect_Result_Box(const QStringList& messages, const QString& result,
                       const char* reason_part) {
  ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
  if (reason_part) {
    EXPECT_TRUE(messages[0].startsWith(Shown(result))) << messages[0];
    EXPECT_TRUE(messages[0].contains(QString::fromLatin1(reason_part))) << messages[0];
  } else {
    EXPECT_EQ(messages[0], Shown(result));
  }
}

TEST_F(Mail_Sending_Test, WhatArrivesInEachMode) {
  struct Case {
    const char* what;
    QString series;  // bound to the front text ("" none)
    bool batch;
    bool all_to_every;
    int side_row;  // 0 both, 1 front, 2 back
    QString to;
    int messages;
    int attachments;  // per message
    int distinct_pictures;
    int steps;
    QString result;
  };
  const Case cases[] = {
      {"no batch, both sides, 2 recipients", "", false, true, 0,
       QStringLiteral("a@example.org, b@example.org"), 2, 2, 2, 2, Mail_Sent_Text},
      {"series of 3, every record to every recipient", QStringLiteral("Three"), true, true, 1,
       QStringLiteral("a@example.org,b@example.org"), 6, 1, 3, 3, Mail_Sent_Text},
      {"2 records, one per recipient, 5 recipients", QStringLiteral("Two"), true, false, 2,
       QStringLiteral("a@example.org,b@example.org,c@example.org,d@example.org,e@example.org"), 2, 1,
       2, 5,
       Mail_Sent_Text +
           QStringLiteral("\n\nOne card per recipient, 2 records for 5 recipients: 3 recipients "
                          "had no record and got no card (c@example.org, d@example.org, "
                          "e@example.org).")},
  };
  int before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use_Design(c.series);
    scripted.messages.clear();
    write_backs = 0;
    Send([&] {
      dialog->to_txt->setText(c.to);
      dialog->file_name_txt->setText(QStringLiteral("Party"));
      dialog->matrix_card_side->button(c.side_row)->click();
      dialog->send_with_batch_chk->setChecked(c.batch);
      if (!c.all_to_every) dialog->rd_one_per_recp->setChecked(true);
      dialog->subject_txt->setText(QStringLiteral("Hello"));
    });
    ASSERT_NE(dialog->Current_Run(), nullptr);
    EXPECT_EQ(scripted.messages, QStringList{Shown(c.result)});
    EXPECT_EQ(list_count.load(), c.steps);
    EXPECT_EQ(write_backs, c.batch ? 1 : 0);
    EXPECT_FALSE(QFileInfo::exists(dialog->Current_Run()->picture_folder()));

    const auto all = server->Messages();
    const auto received = all.mid(before);
    before = int(all.size());
    ASSERT_EQ(received.size(), c.messages);
    const QStringList recipients = c.to.split(QLatin1Char(','));
    QSet<QByteArray> pictures;
    for (int i = 0; i < received.size(); ++i) {
      const auto& r = received[i];
      const int who = c.all_to_every && c.batch ? i % 2 : i;
      EXPECT_EQ(r.rcpt_tos, QStringList{recipients[who].trimmed()});
      EXPECT_EQ(r.subject, QStringLiteral("Hello"));
      ASSERT_EQ(r.attachments.size(), c.attachments);
      // Name, type and bytes agree: PNG data travels as .png, image/png.
      const QStringList names = c.side_row == 0
                                    ? QStringList{QStringLiteral("Party_Back.png"), QStringLiteral("Party.png")}
                                : c.side_row == 1 ? QStringList{QStringLiteral("Party.png")}
                                                  : QStringList{QStringLiteral("Party_Back.png")};
      for (int p = 0; p < r.attachments.size(); ++p) {
        EXPECT_EQ(r.attachments[p].filename, names[p]);
        EXPECT_EQ(r.attachments[p].content_type, QStringLiteral("image/png"));
        EXPECT_TRUE(r.attachments[p].data.startsWith("\x89PNG\r\n\x1a\n"));
        pictures.insert(r.attachments[p].data);
      }
    }
    EXPECT_EQ(pictures.size(), c.distinct_pictures);
  }
}

TEST_F(Mail_Sending_Test, FailuresSendNothingAndSaySo) {
  Use_Design({});
  struct Case {
    const char* what;
    const char* reason_part;  // of the script's reason, shown after the general text
  };
  for (const Case& c : {Case{"wrong password", "refused the login"},
                        Case{"server stopped", "Could not connect to 127.0.0.1"}}) {
    SCOPED_TRACE(c.what);
    scripted.messages.clear();
    if (QByteArray(c.what) == "wrong password") sender_pwd = QStringLiteral("wrong");
    else server->Stop();
    Send([&] { dialog->to_txt->setText(QStringLiteral("a@example.org, b@example.org")); });
    ASSERT_EQ(scripted.messages.size(), 1);
    EXPECT_TRUE(
        scripted.messages[0].startsWith(Shown(QStringLiteral("0 of 2 e-mails were sent.\n\n") +
                                              Mail_Failed_Text + QStringLiteral("\n\n"))))
        << scripted.messages[0];
    EXPECT_TRUE(scripted.messages[0].contains(QString::fromLatin1(c.reason_part)))
        << scripted.messages[0];
    EXPECT_EQ(dialog->Current_Run()->result().calls, 1);  // the first failure ends the run
    EXPECT_FALSE(QFileInfo::exists(dialog->Current_Run()->picture_folder()));
  }
  EXPECT_TRUE(server->Messages().isEmpty());

  // Refused at Send: one message, no run, no picture.
  scripted.messages.clear();
  dialog->hooks.prepare_cards = nullptr;
  Send([&] {
    dialog->to_txt->setText(QStringLiteral("a@example.org, nobody"));
  });
  EXPECT_EQ(scripted.messages, QStringList{Shown(QStringLiteral("Recipient E-mail address is invalid or incomplete."))});
}

// One card per recipient with unequal counts sends a card to each recipient that has a
// record, one step per recipient, and the result says how many records and recipients
// there were and which were left without a card, whether the run went well or not. (The
// records past the last recipient, and the recipients past the last record, used to be
// passed over without a word.)
TEST_F(Mail_Sending_Test, OneCardPerRecipientNamesWhatWasLeftWithoutACard) {
  output_test::Write_Series("Ten", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
  output_test::Write_Series("One", "only\n");
  const QString five = QStringLiteral("r1@example.org, r2@example.org, r3@example.org, "
                                      "r4@example.org, r5@example.org");
  struct Case {
    const char* what;
    QString series;
    QString to;
    QString password;  // of the sender
    int arrived;
    QString result;
  };
  const Case cases[] = {
      {"10 records, 5 recipients", QStringLiteral("Ten"), five, mail_test::Password, 5,
       Mail_Sent_Text + QStringLiteral("\n\nOne card per recipient, 10 records for 5 recipients: "
                                       "records 6 to 10 had no recipient and were not sent.")},
      {"1 record, 2 recipients", QStringLiteral("One"),
       QStringLiteral("r1@example.org, r2@example.org"), mail_test::Password, 1,
       Mail_Sent_Text + QStringLiteral("\n\nOne card per recipient, 1 record for 2 recipients: "
                                       "1 recipient had no record and got no card "
                                       "(r2@example.org).")},
      {"4 records, 3 recipients, the login refused", QStringLiteral("Four"),
       QStringLiteral("r1@example.org, r2@example.org, r3@example.org"), QStringLiteral("wrong"),
       0,
       QStringLiteral("0 of 3 e-mails were sent.\n\n") + Mail_Failed_Text +
           QStringLiteral("\n\n…refused the login…\n\nOne card per recipient, 4 records for 3 "
                          "recipients: record 4 had no recipient and was not sent.")},
      // A recipient listed again past the last record has its card from its first place.
      // (The result used to say it "had no record and got no card".)
      {"3 records, a recipient listed twice", QStringLiteral("Three"),
       QStringLiteral("r1@example.org, r2@example.org, r3@example.org, r1@example.org"),
       mail_test::Password, 3,
       Mail_Sent_Text + QStringLiteral("\n\nOne card per recipient, 3 records for 4 recipients: "
                                       "r1@example.org is listed more than once and had record "
                                       "1; its place 4 past the last record had none.")},
      {"2 records, recipients listed twice", QStringLiteral("Two"),
       QStringLiteral("r1@example.org, r2@example.org, r3@example.org, r1@example.org, "
                      "r3@example.org"),
       mail_test::Password, 2,
       Mail_Sent_Text + QStringLiteral("\n\nOne card per recipient, 2 records for 5 recipients: "
                                       "1 recipient had no record and got no card "
                                       "(r3@example.org). r1@example.org is listed more than "
                                       "once and had record 1; its place 4 past the last "
                                       "record had none.")},
      {"as many records as recipients", QStringLiteral("Three"),
       QStringLiteral("r1@example.org, r2@example.org, r3@example.org"), mail_test::Password, 3,
       Mail_Sent_Text},
  };
  int before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use_Design(c.series);
    sender_pwd = c.password;
    scripted.messages.clear();
    Send([&] {
      dialog->to_txt->setText(c.to);
      dialog->send_with_batch_chk->click();
      dialog->rd_one_per_recp->click();
    });
    ASSERT_NE(dialog->Current_Run(), nullptr);
    EXPECT_EQ(list_count.load(), int(c.to.count(u',')) + 1);  // one step per recipient
    const auto all = server->Messages();
    const auto arrived = all.mid(before);
    before = int(all.size());
    ASSERT_EQ(arrived.size(), c.arrived);
    for (int k = 0; k < arrived.size(); ++k)
      EXPECT_EQ(arrived[k].rcpt_tos, QStringList{QStringLiteral("r%1@example.org").arg(k + 1)});
    ASSERT_EQ(scripted.messages.size(), 1);
    EXPECT_TRUE(output_test::Like(scripted.messages[0], Shown(c.result)))
        << scripted.messages[0].toStdString() << "\nis not like\n" << c.result.toStdString();
  }
}

// Every address is checked before the first e-mail: one with an invisible character inside
// (named with the character written out) or in a form that no server takes refuses the run,
// wherever it stands in the list, and nothing is sent, not even the login; the sender alike.
// (They used to pass: on a server that takes such addresses the card went to a mailbox other
// than the one shown, on others the run stopped after its first e-mails, "1 of 3 e-mails
// were sent", with a reason that did not name the address.)
TEST_F(Mail_Sending_Test, EveryAddressIsCheckedBeforeTheFirstEMail) {
  Use_Design({});
  const QString recipient = QStringLiteral(
      "The recipient address \"%1\" %2. Correct it (two addresses are separated by a comma); "
      "nothing was sent.");
  const QString invisible = QStringLiteral("has an invisible character inside it");
  struct Case {
    const char* what;
    QString from;
    QString to;
    QString message;
  };
  const QString me = mail_test::Login;
  const Case cases[] = {
      {"a zero-width space", me, QStringLiteral("r01@example.org, r\u200b02@example.org"),
       recipient.arg(QStringLiteral("r\\u200b02@example.org"), invisible)},
      {"a soft hyphen", me, QStringLiteral("r0\u00ad2@example.org, r01@example.org"),
       recipient.arg(QStringLiteral("r0\\u00ad2@example.org"), invisible)},
      {"a byte-order mark", me, QStringLiteral("r01@example.org,r02@exam\ufeffple.org"),
       recipient.arg(QStringLiteral("r02@exam\\ufeffple.org"), invisible)},
      {"a left-to-right mark", me, QStringLiteral("r02\u200e@example.org"),
       recipient.arg(QStringLiteral("r02\\u200e@example.org"), invisible)},
      {"a tag character", me, QStringLiteral("r02\U000E0041@example.org"),
       recipient.arg(QStringLiteral("r02\\U000e0041@example.org"), invisible)},
      {"a semicolon", me, QStringLiteral("r01@example.org, a;b@c.de, r03@example.org"),
       recipient.arg(QStringLiteral("a;b@c.de"),
                     QStringLiteral("has \";\" in it, which an address cannot hold"))},
      {"a final dot", me, QStringLiteral("r01@example.org, r02@example.org., r03@example.org"),
       recipient.arg(QStringLiteral("r02@example.org."), QStringLiteral("ends with a dot"))},
      {"the sender", QStringLiteral("me;x@example.org"), QStringLiteral("r01@example.org"),
       QStringLiteral("The sender address \"me;x@example.org\" has \";\" in it, which an address "
                      "cannot hold. Correct it; nothing was sent.")},
      {"the sender with an invisible character", QStringLiteral("me\u2060@example.org"),
       QStringLiteral("r01@example.org"),
       QStringLiteral("The sender address \"me\\u2060@example.org\" has an invisible character "
                      "inside it. Correct it; nothing was sent.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scripted.messages.clear();
    Send([&] {
      dialog->from_txt->setText(c.from);
      dialog->to_txt->setText(c.to);
    });
    EXPECT_EQ(scripted.messages, QStringList{Shown(c.message)});
    EXPECT_TRUE(server->Messages().isEmpty());
    EXPECT_EQ(server->Login_Attempts(), 0) << "the server was reached";
  }
}

// A run keeps its pictures in a folder named with our process id; one left by a run that
// died is removed at the next start, and only such a one.
TEST_F(Mail_Sending_Test, FoldersOfRunsThatDiedAreRemoved) {
  Use_Design({});
  Send([&] { dialog->to_txt->setText(QStringLiteral("a@example.org")); });
  ASSERT_NE(dialog->Current_Run(), nullptr);
  EXPECT_TRUE(QFileInfo(dialog->Current_Run()->picture_folder())
                  .fileName()
                  .startsWith(QStringLiteral("lumigrove-mail-%1-").arg(QCoreApplication::applicationPid())))
      << dialog->Current_Run()->picture_folder();

  QProcess ended;
  ended.start(QStringLiteral("/bin/true"));
  ASSERT_TRUE(ended.waitForStarted(test_support::kDeadlock_Guard_Ms));
  const qint64 gone = ended.processId();
  ASSERT_TRUE(ended.waitForFinished(test_support::kDeadlock_Guard_Ms));
  QTemporaryDir unique;  // a tag no parallel run uses
  const QString tag = QFileInfo(unique.path()).fileName().right(6);
  const QString temp = QDir::tempPath() + u'/';
  const QString abandoned = temp + QStringLiteral("lumigrove-mail-%1-%2").arg(gone).arg(tag);
  const QString ours =
      temp + QStringLiteral("lumigrove-mail-%1-%2").arg(QCoreApplication::applicationPid()).arg(tag);
  const QString running = temp + QStringLiteral("lumigrove-mail-1-%1").arg(tag);  // init runs
  // A link with the name of a dead run's folder, planted by someone, pointing at a folder
  // of the user's: neither the folder nor what it holds is touched.
  const QString planted = temp + QStringLiteral("lumigrove-mail-%1-%2x").arg(gone).arg(tag);
  const QString users = unique.path() + QStringLiteral("/Letters");
  for (const QString& folder : {abandoned, ours, running, users}) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile card(folder + QStringLiteral("/Party.png"));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QFile::link(users, planted));
  Remove_Abandoned_Mail_Folders();
  EXPECT_FALSE(QFileInfo::exists(abandoned));
  EXPECT_TRUE(QFileInfo::exists(ours + QStringLiteral("/Party.png")));
  EXPECT_TRUE(QFileInfo::exists(running + QStringLiteral("/Party.png")));
  EXPECT_TRUE(QFileInfo::exists(users + QStringLiteral("/Party.png")));
  EXPECT_TRUE(QFileInfo(planted).isSymLink());
  QFile::remove(planted);
  QDir(ours).removeRecursively();
  QDir(running).removeRecursively();
  QDir(abandoned).removeRecursively();
}

// The result's first line: the success text only when every e-mail the run planned went;
// otherwise how many of them did, then why the others did not.
TEST_F(Mail_Sending_Test, TheHeadlineSaysHowManyOfTheEMailsWereSent) {
  Use_Design(QStringLiteral("Three"));
  const auto prepare = dialog->hooks.prepare_cards;
  struct Case {
    const char* what;
    QString to;
    int failing_record;  // whose card cannot be made (-1: none)
    int arrived;
    QString result;  // the box, or its beginning when reason_part is given
    const char* reason_part;
  };
  const Case cases[] = {
      {"every card sent", QStringLiteral("a@example.org"), -1, 3, Mail_Sent_Text, nullptr},
      {"the second card cannot be made", QStringLiteral("a@example.org"), 1, 2,
       QStringLiteral("2 of 3 e-mails were sent.\n\n1 card could not be made and was not "
                      "sent (record 2): no picture for you"),
       nullptr},
      {"the second recipient refused by the server",
       QStringLiteral("a@example.org, refused@example.org"), -1, 1,
       QStringLiteral("1 of 6 e-mails were sent.\n\n") + Mail_Failed_Text + QStringLiteral("\n\n"),
       "The server refused the recipient"},
  };
  int before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scripted.messages.clear();
    dialog->hooks.prepare_cards = [&](bool series, bool sheet) -> Mail_Card_Renderer {
      Mail_Card_Renderer real = prepare(series, sheet);
      return [real, failing = c.failing_record](int record, int side, QString* reason,
                                                QString* incomplete) {
        if (record == failing) {
          *reason = QStringLiteral("no picture for you");
          return Picture();
        }
        return real(record, side, reason, incomplete);
      };
    };
    Send([&] {
      dialog->to_txt->setText(c.to);
      dialog->send_with_batch_chk->setChecked(true);
    });
    const int arrived = int(server->Messages().size());
    EXPECT_EQ(arrived - before, c.arrived);
    before = arrived;
    Expect_Result_Box(scripted.messages, c.result, c.reason_part);
  }
}

// Stop pressed while a card is drawn, and the question left open: the worker begins no
// e-mail until the answer; Yes sends no other, No goes on. A run that ends while the
// question is open (its last card cannot be made) shows its result only once the question
// is answered, never over it.
TEST_F(Mail_Sending_Test, NoEMailBeginsWhileTheStopQuestionIsOpen) {
  Use_Design(QStringLiteral("Four"));
  const auto prepare = dialog->hooks.prepare_cards;
  Send_Modeless* sheet = Send_Modeless::defaultInstance();
  struct Case {
    const char* what;
    int stop_at;      // the record whose card is being drawn when Stop is pressed
    bool card_fails;  // that card cannot be made
    bool answer;      // Yes: stop
    bool holds;       // the worker waits for the answer before its next e-mail
    int arrived;      // e-mails that arrived in all
    QString result;
  };
  const Case cases[] = {
      {"Yes", 1, false, true, true, 1,
       QStringLiteral("Sending was stopped: 1 of 4 e-mails were sent.")},
      {"No", 1, false, false, true, 4, Mail_Sent_Text},
      {"the run ends while the question is open", 3, true, false, false, 3,
       QStringLiteral("3 of 4 e-mails were sent.\n\n1 card could not be made and was not "
                      "sent (record 4): no picture for you")},
  };
  int before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scripted.messages.clear();
    dialog->hooks.prepare_cards = prepare;
    std::atomic<bool> reached{false};
    std::promise<void> go;  // kept when the question is open (or broken when the case ends)
    Hold_Card(c.stop_at, &reached, go.get_future().share(),
              c.card_fails ? QStringLiteral("no picture for you") : QString());
    Mail_Sender* run = Start_Sending([&] {
      dialog->to_txt->setText(QStringLiteral("a@example.org"));
      dialog->send_with_batch_chk->setChecked(true);
    });
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached.load(); }, test_support::kDeadlock_Guard_Ms));

    bool held = false;
    int arrived_while_open = -1;
    QStringList boxes_while_open;
    scripted.on_question = [&] {
      go.set_value();  // the card is drawn now, with the question open
      // The worker comes to its next e-mail and waits there for the answer, or its run ends.
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return run->Holding_For_Stop_Answer() || run->isFinished(); },
                          test_support::kDeadlock_Guard_Ms));
      held = run->Holding_For_Stop_Answer();
      arrived_while_open = int(server->Messages().size()) - before;
      boxes_while_open = scripted.messages;
      return c.answer;
    };
    sheet->_stop_btn->click();
    scripted.on_question = nullptr;
    run->waitForFinished();
    QCoreApplication::processEvents();  // the result held back for the answer

    EXPECT_EQ(held, c.holds);
    EXPECT_EQ(arrived_while_open, c.stop_at) << "an e-mail began while the question was open";
    EXPECT_TRUE(boxes_while_open.isEmpty())
        << "shown over the open question: " << boxes_while_open.join(u'|').toStdString();
    const int arrived = int(server->Messages().size());
    EXPECT_EQ(arrived - before, c.arrived);
    before = arrived;
    EXPECT_EQ(scripted.messages, QStringList{Shown(c.result)});
    EXPECT_FALSE(sheet->isVisible());
  }
  EXPECT_EQ(scripted.questions.size(), 3);
}

// The stop question says what Yes will still do at the moment it is asked: while the
// server has not got the e-mail under way, Yes gives it up; once the server has it whole
// (its answer still awaited), Yes can no longer call it back and waits for the answer; once
// the server has accepted it (its answer to QUIT still awaited), the e-mail is sent and Yes
// only keeps the others from beginning, and the result counts it.
TEST_F(Mail_Sending_Test, TheStopQuestionSaysWhatYesWillStillDo) {
  Use_Design(QStringLiteral("Four"));
  Send_Modeless* sheet = Send_Modeless::defaultInstance();
  struct Released {
    Smtp_Server& server;
    ~Released() {
      for (const char* command : {"RCPT", "DATA", "QUIT"}) server.Release(command);
    }
  } released{*server};
  for (const char* command : {"RCPT", "DATA", "QUIT"}) server->Hold(command);
  scripted.messages.clear();
  Mail_Sender* run = Start_Sending([&] {
    dialog->to_txt->setText(QStringLiteral("a@example.org"));
    dialog->send_with_batch_chk->setChecked(true);
  });
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->Holding("RCPT"); },
                              test_support::kDeadlock_Guard_Ms));

  // The message has not gone to the server yet: No.
  scripted.on_question = [] { return false; };
  sheet->_stop_btn->click();
  ASSERT_EQ(scripted.questions.size(), 1);
  EXPECT_EQ(scripted.questions.last(), Send_Modeless::Mail_Stop_Question);

  // The server has the message whole and has not answered it: No.
  server->Release("RCPT");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return server->Holding("DATA") &&
               run->Stage_Of_EMail() == Mail_Sender::EMail_Stage::Handed_Over;
      },
      test_support::kDeadlock_Guard_Ms))
      << "the run never learnt that the server had the whole e-mail";
  sheet->_stop_btn->click();
  ASSERT_EQ(scripted.questions.size(), 2);
  EXPECT_EQ(scripted.questions.last(), Send_Modeless::Mail_Stop_Question_Handed_Over);

  // The server accepts it and keeps the script waiting for its QUIT: Yes.
  server->Release("DATA");
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->Holding("QUIT"); },
                              test_support::kDeadlock_Guard_Ms));
  ASSERT_TRUE(QTest::qWaitFor([&] { return run->Under_Way_Accepted(); },
                              test_support::kDeadlock_Guard_Ms))
      << "the run never learnt that the server accepted the e-mail";
  scripted.on_question = [] { return true; };
  sheet->_stop_btn->click();
  scripted.on_question = nullptr;
  ASSERT_EQ(scripted.questions.size(), 3);
  EXPECT_EQ(scripted.questions.last(), Send_Modeless::Mail_Stop_Question_Accepted);
  EXPECT_TRUE(scripted.questions.last().contains("already accepted by the server"));
  run->waitForFinished();
  QCoreApplication::processEvents();
  EXPECT_EQ(server->Messages().size(), 1);
  EXPECT_EQ(scripted.messages,
            QStringList{Shown(QStringLiteral("Sending was stopped: 1 of 4 e-mails were sent."))});
}

// Stop and Yes while the server has an e-mail whole and holds its answer (it has kept the
// e-mail, as a real server queues it before it answers): the e-mail can no longer be called
// back, so the run waits for the answer and counts what the server says; the result's count
// is what the server holds. The server answers only once the stop has reached the e-mail
// under way. (The mail script used to be ended there, the e-mail counted as not sent while
// the server kept it: "1 of 4" with 2 held, "2 of 3" with 3.) Meanwhile Stop asks nothing
// more: it is disabled and says the run is stopping, until the next run. (It stayed enabled
// and asked again, and its "No: go on" was not taken: the next recipient got nothing.)
TEST_F(Mail_Sending_Test, AStopWhileTheServerHasTheWholeEMailCountsWhatTheServerKeeps) {
  Send_Modeless* sheet = Send_Modeless::defaultInstance();
  struct Case {
    const char* what;
    QString series;
    QString to;
    int passing;  // e-mails answered before the one held
    QString result;
  };
  const Case cases[] = {
      {"the second of four", QStringLiteral("Four"), QStringLiteral("a@example.org"), 1,
       QStringLiteral("Sending was stopped: 2 of 4 e-mails were sent.")},
      {"every card to two recipients, the third of six", QStringLiteral("Three"),
       QStringLiteral("a@example.org, b@example.org"), 2,
       QStringLiteral("Sending was stopped: 3 of 6 e-mails were sent.")},
      {"the last of three", QStringLiteral("Three"), QStringLiteral("a@example.org"), 2,
       Mail_Sent_Text},
  };
  struct Released {
    Smtp_Server& server;
    ~Released() { server.Release("DATA"); }
  } released{*server};
  int before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Use_Design(c.series);
    scripted.questions.clear();
    scripted.messages.clear();
    server->Hold("DATA", before + c.passing);  // every e-mail before it was kept
    Mail_Sender* run = Start_Sending([&] {
      dialog->to_txt->setText(c.to);
      dialog->send_with_batch_chk->setChecked(true);
    });
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(sheet->_stop_btn->isEnabled());
    EXPECT_EQ(sheet->_stop_btn->text(), Send_Modeless::Stop_Text);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return server->Holding("DATA") &&
                 run->Stage_Of_EMail() == Mail_Sender::EMail_Stage::Handed_Over;
        },
        test_support::kDeadlock_Guard_Ms))
        << "the held e-mail never reached the server whole";
    scripted.yes_no_answers = {true};
    sheet->_stop_btn->click();
    EXPECT_EQ(scripted.questions, QStringList{Send_Modeless::Mail_Stop_Question_Handed_Over});
    // The stop has reached the e-mail under way (or ended it) before the server answers.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return run->Awaiting_Answer_After_Stop() || run->isFinished(); },
        test_support::kDeadlock_Guard_Ms));
    // Pressed again, with No to answer: nothing is asked.
    EXPECT_FALSE(sheet->_stop_btn->isEnabled());
    EXPECT_EQ(sheet->_stop_btn->text(), Send_Modeless::Stopping_Text);
    scripted.yes_no_answers = {false};
    sheet->_stop_btn->click();
    sheet->Stop_Sending_Pressed();
    EXPECT_EQ(scripted.questions, QStringList{Send_Modeless::Mail_Stop_Question_Handed_Over});
    scripted.yes_no_answers.clear();
    server->Release("DATA");
    run->waitForFinished();
    QCoreApplication::processEvents();
    const int held = int(server->Messages().size()) - before;
    before += held;
    EXPECT_EQ(run->result().sent, held) << "counted sent is not what the server holds";
    EXPECT_EQ(scripted.messages, QStringList{Shown(c.result)});
  }
}

// The stop question stays true while it is open: Stop is pressed before the server has
// the first e-mail ("given up" is true then), and the server takes that e-mail before the
// user answers. Yes to the words that are no longer true is not taken: the
// question is asked again as it stands, and that answer decides. (Yes to the first words
// used to stop the run at once, the e-mail reported sent.)
TEST_F(Mail_Sending_Test, AStopQuestionTheRunOutgrewWhileOpenIsAskedAgain) {
  struct Case {
    const char* what;
    bool hold_quit;  // the server keeps the script waiting for its answer to QUIT
    bool second_answer;
    QString second_question;
    int arrived;
    QString result;
  };
  const Case cases[] = {
      {"accepted while open, then Yes", true, true, Send_Modeless::Mail_Stop_Question_Accepted, 1,
       QStringLiteral("Sending was stopped: 1 of 4 e-mails were sent.")},
      {"sent while open, then No", false, false, Send_Modeless::Mail_Stop_Question_Between, 4,
       Mail_Sent_Text},
  };
  Use_Design(QStringLiteral("Four"));
  Send_Modeless* sheet = Send_Modeless::defaultInstance();
  struct Released {
    Smtp_Server& server;
    ~Released() {
      server.Release("RCPT");
      server.Release("QUIT");
    }
  } released{*server};
  int before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server->Hold("RCPT");
    if (c.hold_quit) server->Hold("QUIT");
    scripted.questions.clear();
    scripted.messages.clear();
    Mail_Sender* run = Start_Sending([&] {
      dialog->to_txt->setText(QStringLiteral("a@example.org"));
      dialog->send_with_batch_chk->setChecked(true);
    });
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server->Holding("RCPT"); }, test_support::kDeadlock_Guard_Ms));

    bool moved_on = false;
    scripted.on_question = [&] {
      if (scripted.questions.size() > 1) return c.second_answer;
      // Open: the server takes the e-mail now, and the user answers Yes after that.
      server->Release("RCPT");
      moved_on = QTest::qWaitFor(
          [&] { return c.hold_quit ? run->Under_Way_Accepted() : run->Holding_For_Stop_Answer(); },
          test_support::kDeadlock_Guard_Ms);
      return true;
    };
    sheet->_stop_btn->click();
    scripted.on_question = nullptr;
    server->Release("QUIT");
    run->waitForFinished();
    QCoreApplication::processEvents();  // the result held back for the answer

    EXPECT_TRUE(moved_on) << "the e-mail did not move on while the question was open";
    EXPECT_EQ(scripted.questions,
              QStringList({Send_Modeless::Mail_Stop_Question, c.second_question}))
        << scripted.questions.join(QStringLiteral(" | ")).toStdString();
    const int arrived = int(server->Messages().size());
    EXPECT_EQ(arrived - before, c.arrived);
    before = arrived;
    EXPECT_EQ(scripted.messages, QStringList{Shown(c.result)});
  }
}

// A key pressed for a stop question that closed by itself (the run went past what Yes could
// stop) does not dismiss the result that comes next unseen: the result box takes no Return,
// Enter, Space or Escape until the user has moved in it (Tab). Real boxes, as the user
// meets them: the question opens before the server has the run's one e-mail, the server
// takes it, and the question closes by itself.
TEST_F(Mail_Sending_Test, AKeyPressedForAQuestionThatClosedItselfLeavesTheResultOpen) {
  Use_Design({});
  platform::Qt_Platform qt;
  struct Installed {
    platform::Platform* previous;
    ~Installed() { platform::Install(previous); }
  } installed{platform::Install(&qt)};
  server->Hold("RCPT");
  struct Released {
    Smtp_Server& server;
    ~Released() { server.Release("RCPT"); }
  } released{*server};
  Mail_Sender* run = Start_Sending([&] { dialog->to_txt->setText(QStringLiteral("a@example.org")); });
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return server->Holding("RCPT"); },
                              test_support::kDeadlock_Guard_Ms));

  bool asked = false;
  QString result;
  QStringList taken;  // the keys the result box took before Tab
  bool return_after_tab = false;
  QTimer look;
  look.setInterval(5);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (box->text().contains(QStringLiteral("Stop now?"))) {
      // The question is open: the server takes the e-mail now.
      if (!asked) server->Release("RCPT");
      asked = true;
      return;
    }
    if (!result.isEmpty()) return;
    result = box->text();
    QAbstractButton* ok = box->buttons().value(0);
    ASSERT_NE(ok, nullptr);
    const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_Return, "Return"},
                                                    {Qt::Key_Enter, "Enter"},
                                                    {Qt::Key_Space, "Space"},
                                                    {Qt::Key_Escape, "Escape"}};
    for (const auto& [key, name] : keys) {
      QTest::keyClick(key == Qt::Key_Space ? static_cast<QWidget*>(ok) : box, key);
      if (!box->isVisible() || ok->isDown()) {
        taken << QString::fromLatin1(name);
        break;
      }
    }
    if (!box->isVisible()) return;
    // Moved in it, the user's Return answers it.
    QTest::keyClick(box, Qt::Key_Tab);
    QTest::keyClick(box, Qt::Key_Return);
    return_after_tab = !box->isVisible() || ok->isDown();
    if (box->isVisible() && !ok->isDown()) ok->click();
  });
  look.start();
  Send_Modeless::defaultInstance()->_stop_btn->click();  // returns once the question closed
  run->waitForFinished();
  QCoreApplication::processEvents();
  look.stop();

  EXPECT_TRUE(asked);
  EXPECT_TRUE(Send_Modeless::defaultInstance()->Stop_Overtaken());
  EXPECT_EQ(result, Shown(Mail_Sent_Text));
  EXPECT_TRUE(taken.isEmpty()) << "the result box took " << taken.join(u' ').toStdString();
  EXPECT_TRUE(return_after_tab);
  EXPECT_EQ(server->Messages().size(), 1);
}

// With the temporary folder nearly full (a tmpfs of 1 MB as TMPDIR) every card that fits
// there alone is sent: the folder holds the files of one card at a time (each side a
// picture of noise, about 420 KB as PNG: one card fits, one and a half do not). A card
// larger than the folder is not sent, and the result says so.
TEST_F(Mail_Sending_Test, EveryCardThatFitsTheTemporaryFolderAloneIsSent) {
  QTemporaryDir scratch;
  const QString small = scratch.filePath(QStringLiteral("small"));
  ASSERT_TRUE(QDir().mkpath(small));
  if (test_support::Run_Program(
          QStringLiteral("mount"),
          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
           QStringLiteral("size=1m"), QStringLiteral("tmpfs"), small})
          .exit_code != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here (run as root)";
  const QByteArray tmpdir_before = qgetenv("TMPDIR");
  struct Put_Back {
    QByteArray tmpdir;
    QString folder;
    ~Put_Back() {
      test_support::Put_Back_Environment("TMPDIR", tmpdir);
      test_support::Run_Program(QStringLiteral("umount"), {folder});
    }
  } put_back{tmpdir_before, small};

  struct Case {
    const char* what;
    QSize side;  // pixels of each side (and of its photo), at 72 dpi
    int arrived;
    QString result;  // the box, or its beginning when reason_part is given
    const char* reason_part;
  };
  const Case cases[] = {
      {"cards of 2 x 420 KB", QSize(400, 350), 3, Mail_Sent_Text, nullptr},
      {"cards of 2 x 1.4 MB", QSize(700, 700), 0,
       QStringLiteral("0 of 3 e-mails were sent.\n\n3 cards could not be made and were not "
                      "sent (records 1, 2, 3): The card pictures could not be written in the "
                      "temporary folder %1: ")
           .arg(small),
       "No space left on device"},
  };
  int before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto photo = [&](const char* name, quint32 seed) {
      const QString file =
          scratch.filePath(QStringLiteral("%1-%2.png").arg(name).arg(c.side.width()));
      QImage noise(c.side, QImage::Format_RGB32);
      QRandomGenerator random(seed);
      for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate());
      EXPECT_TRUE(noise.save(file));
      auto picture = std::make_shared<CRDImage>();
      picture->setFilePath(file);
      picture->setBounds(QRectF(QPointF(0, 0), QSizeF(c.side)));
      return picture;
    };
    Use_Design(QStringLiteral("Three"));
    front.push_back(photo("front", 1));
    back.push_back(photo("back", 2));
    card_size = QSizeF(c.side);
    scripted.messages.clear();
    qputenv("TMPDIR", small.toUtf8());
    Send([&] {
      dialog->to_txt->setText(QStringLiteral("a@example.org"));
      dialog->matrix_card_side->button(0)->click();  // both sides
      dialog->send_with_batch_chk->setChecked(true);
    });
    test_support::Put_Back_Environment("TMPDIR", tmpdir_before);
    const auto all = server->Messages();
    ASSERT_EQ(all.size() - before, c.arrived);
    for (const auto& message : all.mid(before)) EXPECT_EQ(message.attachments.size(), 2);
    before = int(all.size());
    Expect_Result_Box(scripted.messages, c.result, c.reason_part);
    EXPECT_TRUE(QDir(small).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  }
}

// A pause of an hour after the first e-mail: Stop pressed while it shows ends the pause and
// the run at once (were it to wait out the pause, the watchdog ends the test instead).
TEST_F(Mail_Sending_Test, APauseCountsDownAndStopEndsItAndTheRun) {
  Use_Design({});
  Send_Modeless* sheet = Send_Modeless::defaultInstance();
  QString label_at_start;
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!label_at_start.isEmpty() || sheet->pause_label->text().isEmpty()) return;
    label_at_start = sheet->pause_label->text();
    scripted.yes_no_answers.push_back(true);
    sheet->_stop_btn->click();
  });
  watch.start();
  {
    test_support::Watchdog watchdog("Stop during a pause of an hour ending the run");
    Send([&] {
      dialog->to_txt->setText(QStringLiteral("a@example.org, b@example.org, c@example.org"));
      dialog->delayed_delv_chk->click();
      dialog->hour_stepper->setValue(1);
    });
  }
  watch.stop();
  EXPECT_EQ(label_at_start, QStringLiteral("Pausing the process for 1 Hour 0 Minute 0 Second."));
  EXPECT_TRUE(sheet->pause_label->text().isEmpty());
  EXPECT_EQ(server->Messages().size(), 1);
  EXPECT_TRUE(dialog->Current_Run()->result().stopped);
  // The result says the run was stopped and how many of the e-mails went.
  EXPECT_EQ(scripted.messages,
            QStringList{Shown(QStringLiteral("Sending was stopped: 1 of 3 e-mails were sent."))});
}

// The end of the program waits until the mail run's thread has ended for good, not only its
// work: Qt ends a thread after its work, destroying what the thread keeps for itself (its
// thread storage: font caches and the like), and exit() pulls away what that destruction
// uses. The run's thread here keeps an object whose destruction is held: the end is not
// over while it is held. (The end used to take the thread's isFinished(), which is true
// already then, and exit() under it: a crash, once in ten, after a run stopped and sent
// again.)
TEST_F(Mail_Sending_Test, TheEndWaitsUntilTheRunsThreadHasEndedForGood) {
  struct Held_End {
    std::atomic<bool> began{false}, released{false}, over{false};
  };
  static Held_End held;
  struct Kept_By_The_Thread {
    ~Kept_By_The_Thread() {
      held.began = true;
      held.began.notify_all();
      held.released.wait(false);
      held.over = true;
    }
  };
  static QThreadStorage<Kept_By_The_Thread*> kept;
  held.began = held.released = held.over = false;
  Mail_Run_Settings settings;
  settings.mode = Mail_Mode::Card;
  settings.recipients = {QStringLiteral("a@example.org")};
  // The card cannot be made: the run ends at once, without the mail script.
  Mail_Sender run(settings, [](int, int, QString* reason, QString*) {
    kept.setLocalData(new Kept_By_The_Thread);
    *reason = QStringLiteral("no card here");
    return Picture();
  });
  run.start();
  // The run's work is over; Qt is ending its thread.
  ASSERT_TRUE(QTest::qWaitFor([] { return held.began.load(); }, test_support::kDeadlock_Guard_Ms));
  EXPECT_FALSE(platform::Stop_All_Work(0)) << "the end took the run as over while its thread ended";
  held.released = true;
  held.released.notify_all();
  EXPECT_TRUE(platform::Stop_All_Work(test_support::kPrompt_Guard_Ms));
  EXPECT_TRUE(held.over);
  run.waitForFinished();
  EXPECT_EQ(run.result().skipped, QList<int>{0});
}

// Stop while the server hangs: the first e-mail goes through, the second meets a server
// that takes the connection and never says a word. Stop ends that e-mail's script (its
// copy here waits a day for the server, so the run ends by Stop or not at all), the result
// says the run was stopped and how many e-mails went, and no mail script is left running.
TEST_F(Mail_Sending_Test, StopEndsTheEMailUnderWayWhenTheServerHangs) {
  Use_Design({});
  mail_test::Silent_Server silent(1, server->port());
  sending_port = silent.port_text();
  QString script;
  ASSERT_NO_FATAL_FAILURE(mail_test::Mail_Script_Waits_A_Day(&script));
  Send_Modeless* sheet = Send_Modeless::defaultInstance();
  Mail_Sender* run = Start_Sending([&] {
    dialog->to_txt->setText(QStringLiteral("a@example.org, b@example.org, c@example.org"));
  });
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return silent.Held() > 0; }, test_support::kDeadlock_Guard_Ms))
      << "the second e-mail never reached the silent server";
  ASSERT_EQ(mail_test::Processes_With_Argument(script).size(), 1) << "no mail script runs";

  scripted.yes_no_answers.push_back(true);
  QElapsedTimer since_stop;
  since_stop.start();
  sheet->_stop_btn->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return run->isFinished(); }, test_support::kDeadlock_Guard_Ms))
      << "the run did not end after Stop";
  std::printf("[ measured ] Stop during a hanging e-mail: the run ended after %lld ms\n",
              static_cast<long long>(since_stop.elapsed()));
  EXPECT_EQ(scripted.questions, QStringList{Send_Modeless::Mail_Stop_Question});
  EXPECT_TRUE(run->result().stopped);
  EXPECT_EQ(run->result().sent, 1);
  EXPECT_EQ(run->result().calls, 2);
  EXPECT_EQ(scripted.messages,
            QStringList{Shown(QStringLiteral("Sending was stopped: 1 of 3 e-mails were sent."))});
  EXPECT_TRUE(mail_test::Processes_With_Argument(script).isEmpty()) << "the mail script still runs";
  EXPECT_FALSE(QFileInfo::exists(run->picture_folder()));
  EXPECT_EQ(server->Messages().size(), 1);
}

TEST_F(Mail_Sending_Test, OpeningAndTheHandlersKeepTheControlsConsistent) {
  Use_Design(QStringLiteral("Three"));
  dialog->hooks.batch_check();
  dialog->Reset();
  EXPECT_EQ(dialog->from_txt->text(), mail_test::Login);
  EXPECT_EQ(dialog->card_side_str, QStringLiteral("F"));
  EXPECT_TRUE(dialog->matrix_card_side->button(1)->isChecked());
  EXPECT_EQ(dialog->file_name_txt->text(), QStringLiteral("ZELKCard"));
  EXPECT_TRUE(dialog->send_with_batch_chk->isEnabled());   // a series is bound
  EXPECT_FALSE(dialog->send_with_excel_chk->isEnabled());  // no column is
  EXPECT_FALSE(dialog->rd_all_to_every->isEnabled());
  EXPECT_FALSE(dialog->delayed_box->isEnabled());
  EXPECT_FALSE(dialog->browse_att->isEnabled());

  dialog->send_with_batch_chk->click();
  EXPECT_TRUE(dialog->rd_all_to_every->isEnabled());
  EXPECT_TRUE(dialog->rd_one_per_recp->isEnabled());
  dialog->send_with_batch_chk->click();
  EXPECT_FALSE(dialog->rd_one_per_recp->isEnabled());

  dialog->rd_without_barcode->click();
  EXPECT_FALSE(dialog->send_sett_box->isEnabled());
  EXPECT_TRUE(dialog->browse_att->isEnabled());
  scripted.open_answers.push_back({QStringLiteral("/tmp/invitation.pdf")});
  dialog->browse_att->click();
  EXPECT_EQ(dialog->attachment->text(), QStringLiteral("/tmp/invitation.pdf"));
  dialog->clear_att->click();
  EXPECT_TRUE(dialog->attachment->text().isEmpty());

  // Back to the card: the batch check runs again; a series that went away takes its box.
  front.clear();
  back.clear();
  dialog->send_with_batch_chk->setChecked(true);
  dialog->rd_mail_curr_barcode->click();
  EXPECT_TRUE(dialog->send_sett_box->isEnabled());
  EXPECT_FALSE(dialog->send_with_batch_chk->isEnabled());
  EXPECT_FALSE(dialog->send_with_batch_chk->isChecked());
  EXPECT_FALSE(dialog->rd_all_to_every->isEnabled());

  dialog->delayed_delv_chk->click();
  EXPECT_TRUE(dialog->delayed_box->isEnabled());
  dialog->matrix_card_side->button(0)->click();
  EXPECT_EQ(dialog->card_side_str, QStringLiteral("BOTH"));
  dialog->matrix_card_side->button(2)->click();
  EXPECT_EQ(dialog->card_side_str, QStringLiteral("B"));

  // A no-card message carries the chosen file. A file named that is not there, or is no
  // file, refuses the run before anything is sent, naming it. (A missing file used to be
  // left out and the e-mail said "sent successfully".)
  QTemporaryDir files;
  const QString pdf = files.filePath(QStringLiteral("invitation.pdf"));
  QFile out(pdf);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("%PDF-1.4\n%%EOF\n");
  out.close();
  const struct {
    QString path;
    QString result;
  } attachments[] = {
      {pdf, Mail_Sent_Text},
      {files.filePath(QStringLiteral("gone.pdf")),
       QStringLiteral("The file to attach \"%1\" does not exist. Choose it again or clear it; "
                      "nothing was sent.")
           .arg(files.filePath(QStringLiteral("gone.pdf")))},
      {files.path(), QStringLiteral("The file to attach \"%1\" is not a file. Choose it again or "
                                    "clear it; nothing was sent.")
                         .arg(files.path())},
  };
  for (const auto& a : attachments) {
    SCOPED_TRACE(a.path.toStdString());
    scripted.messages.clear();
    Send([&] {
      dialog->rd_without_barcode->click();
      dialog->to_txt->setText(QStringLiteral("a@example.org"));
      dialog->attachment->setText(a.path);
    });
    EXPECT_EQ(scripted.messages, QStringList{Shown(a.result)});
  }
  const auto received = server->Messages();
  ASSERT_EQ(received.size(), 1);
  ASSERT_EQ(received[0].attachments.size(), 1);
  EXPECT_EQ(received[0].attachments[0].filename, QStringLiteral("invitation.pdf"));
  EXPECT_EQ(received[0].attachments[0].content_type, QStringLiteral("application/pdf"));
  EXPECT_EQ(server->Login_Attempts(), 1);
}

}  // namespace
