// The mail script call and our mail script: real deliveries to an aiosmtpd server over
// STARTTLS and TLS, failures (wrong password, no server), a hostile subject, and a
// recording stub in place of the script that shows exactly what the call hands over.

#include "Mail_Test_Support.h"

#include "model/Shared_Design_State.h"
#include "model/Common_Functions.h"
#include "output/Mail_Script.h"
#include "output/Mail_Settings.h"
#include "output/ui/Email_Setting.h"
#include "platform/Scripted_Platform.h"
#include "support/Test_Support.h"
#include "support/Deadlock_Guard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

using mail_test::Smtp_Server;
using test_support::Design_Test;

class Mail_Script_Test : public Design_Test {
 protected:
  Mail_Message Message(const Smtp_Server& server, const QString& ssl = QStringLiteral("N")) {
    return Message(server.port_text(), ssl);
  }
  Mail_Message Message(const QString& port, const QString& ssl = QStringLiteral("N")) {
    Mail_Message m;
    m.sender = mail_test::Login;
    m.password = mail_test::Password;
    m.server = QStringLiteral("127.0.0.1");
    m.port = port;
    m.recipient = QStringLiteral("friend@example.org");
    m.subject = QStringLiteral("Greetings");
    m.body = QStringLiteral("Happy birthday!\nLine two.");
    m.ssl = ssl;
    return m;
  }

  QByteArray Png(QColor colour) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
  }

  QString Write(const QString& name, const QByteArray& data) {
    const QString path = files.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return path;
  }

  // A copy of the shipped script, as it is but for its wait for a silent server, cut to
  // 2 seconds; empty when the shipped script no longer has that wait in one place.
  QString Impatient_Script() {
    QFile shipped(Mail_Script_Path());
    if (!shipped.open(QIODevice::ReadOnly)) return {};
    QByteArray script = shipped.readAll();
    const QByteArray wait = "TIMEOUT_SECONDS = 60\n";
    if (script.count(wait) != 1) return {};
    script.replace(wait, "TIMEOUT_SECONDS = 2\n");
    return Write(QStringLiteral("pyth_mail.py"), script);
  }

  QTemporaryDir files;
};

TEST_F(Mail_Script_Test, DeliversOverStartTlsWithAttachmentsInOrderAndAnEncodedSubject) {
  Smtp_Server server;
  const QByteArray back = Png(Qt::blue), front = Png(Qt::red);
  Mail_Message m = Message(server);
  m.attachments = {Write(QStringLiteral("Party_Back.png"), back),
                   Write(QStringLiteral("Party.png"), front)};
  m.subject = QStringLiteral("Grüße ✨ $(touch x) `id`");
  m.recipient = QStringLiteral("  friend@example.org");  // blanks after a comma stay in it
  // A long letter: more than a command line can carry (128 KiB per argument).
  for (int line = 0; m.body.size() < 300 * 1024; ++line)
    m.body += QStringLiteral("\nLine %1: Grüße, \"quoted\" \\ and more.").arg(line);
  QDir::current().remove(QStringLiteral("x"));

  const Mail_Result result = sendEmail_pyth(m);
  ASSERT_TRUE(result.sent) << result.reason;

  const auto received = server.Messages();
  ASSERT_EQ(received.size(), 1);
  const auto& r = received[0];
  EXPECT_EQ(r.mail_from, mail_test::Login);
  EXPECT_EQ(r.rcpt_tos, QStringList{QStringLiteral("friend@example.org")});
  EXPECT_EQ(r.subject, m.subject);
  EXPECT_TRUE(r.raw_subject.contains(QStringLiteral("=?utf-8?"))) << r.raw_subject;
  EXPECT_FALSE(r.raw_subject.contains(QStringLiteral("ü"))) << r.raw_subject;
  EXPECT_TRUE(Trim_Str(r.body) == Trim_Str(m.body)) << r.body.size() << " of " << m.body.size();
  ASSERT_EQ(r.attachments.size(), 2);
  EXPECT_EQ(r.attachments[0].filename, QStringLiteral("Party_Back.png"));
  EXPECT_EQ(r.attachments[1].filename, QStringLiteral("Party.png"));
  for (const auto& part : r.attachments) EXPECT_EQ(part.content_type, QStringLiteral("image/png"));
  EXPECT_EQ(r.attachments[0].data, back);
  EXPECT_EQ(r.attachments[1].data, front);
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("x")));
  EXPECT_FALSE(QFileInfo::exists(files.filePath(QStringLiteral("x"))));
}

// A subject is one line: line breaks that slipped into it become blanks, so they neither
// fail the mail nor start a header of their own, whether the connection begins in plain
// text (and turns to TLS) or with TLS from the start.
TEST_F(Mail_Script_Test, SubjectsArriveInOneLineOverStartTlsAndTlsFromTheStart) {
  const struct {
    const char* typed;
    const char* received;
  } subjects[] = {
      {"Greetings", "Greetings"},
      {"Hi\r\nBcc: spy@example.org", "Hi Bcc: spy@example.org"},
      {"Happy\nbirthday", "Happy birthday"},
      {"One\rTwo", "One Two"},
  };
  const struct {
    const char* server_mode;
    const char* ssl;
  } connections[] = {{"starttls", "N"}, {"implicit", "Y"}};
  for (const auto& connection : connections) {
    Smtp_Server server(QString::fromLatin1(connection.server_mode));
    qsizetype count = 0;
    for (const auto& s : subjects) {
      SCOPED_TRACE(std::string(connection.server_mode) + ": " + s.received);
      Mail_Message m = Message(server, QString::fromLatin1(connection.ssl));
      m.subject = QString::fromUtf8(s.typed);
      const Mail_Result result = sendEmail_pyth(m);
      ASSERT_TRUE(result.sent) << result.reason;
      const auto received = server.Messages();
      ASSERT_EQ(received.size(), ++count);
      EXPECT_EQ(received.last().subject, QString::fromUtf8(s.received));
      EXPECT_EQ(received.last().rcpt_tos, QStringList{QStringLiteral("friend@example.org")});
      EXPECT_TRUE(received.last().attachments.isEmpty());
    }
  }
}

TEST_F(Mail_Script_Test, FailuresSendNothingAndSayWhy) {
  Smtp_Server server;
  // More than the attachments may weigh together, without its bytes on the disk.
  const QString heavy = files.filePath(QStringLiteral("heavy.pdf"));
  {
    QFile file(heavy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(26 * 1024 * 1024));
  }
  struct Case {
    const char* what;
    std::function<void(Mail_Message&)> spoil;
    const char* reason_part;
  };
  const Case cases[] = {
      {"wrong password", [](Mail_Message& m) { m.password = QStringLiteral("wrong"); },
       "refused the login"},
      {"TLS from the start on a STARTTLS port", [](Mail_Message& m) { m.ssl = QStringLiteral("Y"); },
       "No TLS connection"},
      {"untrusted certificate",
       [](Mail_Message&) { QFile::remove(Resource_Path + QStringLiteral("/smtp-ca.pem")); },
       "certificate is not trusted"},
      {"port not a number", [](Mail_Message& m) { m.port = QStringLiteral("smtp"); },
       "not a port number"},
      {"header injection", [](Mail_Message& m) { m.recipient += QStringLiteral("\r\nBcc: x@y.org"); },
       "The recipient address \"friend@example.org\\r\\nBcc: x@y.org\" has a line break inside it"},
      {"missing attachment", [](Mail_Message& m) { m.attachments = {QStringLiteral("/nonexistent.png")}; },
       "Cannot read the attachment"},
      {"attachments over 25 MiB", [&](Mail_Message& m) { m.attachments = {heavy}; },
       "larger than 25 MiB"},
      {"text over 8 MiB", [](Mail_Message& m) { m.body = QString(9 * 1024 * 1024, u'x'); },
       "too long"},
  };
  for (const Case& c : cases) {
    Mail_Message m = Message(server);
    c.spoil(m);
    const Mail_Result result = sendEmail_pyth(m);
    EXPECT_FALSE(result.sent) << c.what;
    EXPECT_TRUE(result.reason.contains(QString::fromLatin1(c.reason_part))) << c.what << ": "
                                                                            << result.reason;
  }
  EXPECT_TRUE(server.Messages().isEmpty());

  server.Stop();
  const Mail_Result result = sendEmail_pyth(Message(server));
  EXPECT_FALSE(result.sent);
  EXPECT_TRUE(result.reason.startsWith(QStringLiteral("Could not connect to 127.0.0.1 port ")))
      << result.reason;
  EXPECT_TRUE(result.reason.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << result.reason;
}

// The script sends to an address as it is given or not at all: one with white space
// inside, or with a character smtplib would read as a comment, a name or a group (and send
// to what is left), is refused before the server is reached, and the reason names it.
// Only white space around an address is trimmed: an address wrapped in direction controls
// (pasted from a message) is refused, as the dialog refuses it. (Every blank used to be
// taken out: "a b@c.d" went to "ab@c.d".)
TEST_F(Mail_Script_Test, AnAddressIsSentAsGivenOrNotAtAll) {
  Smtp_Server server;
  const QString refused = QStringLiteral("The %1 address \"%2\" %3; nothing was sent.");
  const QString recipient = QStringLiteral("recipient");
  const struct {
    const char* what;
    QString sender;
    QString recipient;
    QString reason;  // "" for an e-mail that is sent
  } cases[] = {
      {"a blank inside", mail_test::Login, QStringLiteral("a b@c.d"),
       refused.arg(recipient, QStringLiteral("a b@c.d"), QStringLiteral("has a blank inside it"))},
      {"a blank inside the domain", mail_test::Login, QStringLiteral("anna@exa mple.org"),
       refused.arg(recipient, QStringLiteral("anna@exa mple.org"),
                   QStringLiteral("has a blank inside it"))},
      {"a tab inside", mail_test::Login, QStringLiteral("anna@exa\tmple.org"),
       refused.arg(recipient, QStringLiteral("anna@exa\\tmple.org"),
                   QStringLiteral("has a tab inside it"))},
      {"a no-break space inside", mail_test::Login, QStringLiteral("anna@exa\u00a0mple.org"),
       refused.arg(recipient, QStringLiteral("anna@exa\\u00a0mple.org"),
                   QStringLiteral("has a blank inside it"))},
      {"a line separator inside", mail_test::Login, QStringLiteral("anna@exa\u2028mple.org"),
       refused.arg(recipient, QStringLiteral("anna@exa\\u2028mple.org"),
                   QStringLiteral("has a line break inside it"))},
      {"a comment", mail_test::Login, QStringLiteral("friend(x)@example.org"),
       refused.arg(recipient, QStringLiteral("friend(x)@example.org"),
                   QStringLiteral("has \"(\" in it, which mail does not read as part of an "
                                  "address"))},
      {"a group", mail_test::Login, QStringLiteral("all:friend@example.org"),
       refused.arg(recipient, QStringLiteral("all:friend@example.org"),
                   QStringLiteral("has \":\" in it, which mail does not read as part of an "
                                  "address"))},
      {"the sender", QStringLiteral("me @example.org"), QStringLiteral("friend@example.org"),
       refused.arg(QStringLiteral("sender"), QStringLiteral("me @example.org"),
                   QStringLiteral("has a blank inside it"))},
      {"a zero-width space inside", mail_test::Login, QStringLiteral("friend\u200b@example.org"),
       refused.arg(recipient, QStringLiteral("friend\\u200b@example.org"),
                   QStringLiteral("has an invisible character inside it"))},
      {"a soft hyphen inside", mail_test::Login, QStringLiteral("fri\u00adend@example.org"),
       refused.arg(recipient, QStringLiteral("fri\\u00adend@example.org"),
                   QStringLiteral("has an invisible character inside it"))},
      {"wrapped in direction controls", mail_test::Login,
       QStringLiteral("\u202egro.elpmaxe@20r.treb\u202c"),
       refused.arg(recipient, QStringLiteral("\\u202egro.elpmaxe@20r.treb\\u202c"),
                   QStringLiteral("has an invisible character inside it"))},
      {"the sender wrapped in direction controls", QStringLiteral("\u202egro.elpmaxe@em\u202c"),
       QStringLiteral("friend@example.org"),
       refused.arg(QStringLiteral("sender"), QStringLiteral("\\u202egro.elpmaxe@em\\u202c"),
                   QStringLiteral("has an invisible character inside it"))},
      {"a character drawn as a blank", mail_test::Login,
       QStringLiteral("r05.em\u2800il@example.org"),
       refused.arg(recipient, QStringLiteral("r05.em\u2800il@example.org"),
                   QStringLiteral("has U+2800 in it, which an address cannot hold"))},
      {"a semicolon", mail_test::Login, QStringLiteral("a;b@example.org"),
       refused.arg(recipient, QStringLiteral("a;b@example.org"),
                   QStringLiteral("has \";\" in it, which an address cannot hold"))},
      {"a final dot", mail_test::Login, QStringLiteral("friend@example.org."),
       refused.arg(recipient, QStringLiteral("friend@example.org."),
                   QStringLiteral("ends with a dot"))},
      {"blanks around",
       QStringLiteral(" ") + mail_test::Login + QStringLiteral("\t"),
       QStringLiteral("\t friend@example.org \u3000"),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const qsizetype before = server.Messages().size();
    Mail_Message m = Message(server);
    m.sender = c.sender;
    m.recipient = c.recipient;
    const Mail_Result result = sendEmail_pyth(m);
    EXPECT_EQ(result.sent, c.reason.isEmpty());
    EXPECT_EQ(result.reason, c.reason);
    const auto arrived = server.Messages().mid(before);
    if (c.reason.isEmpty()) {
      ASSERT_EQ(arrived.size(), 1);
      EXPECT_EQ(arrived[0].mail_from, mail_test::Login);
      EXPECT_EQ(arrived[0].rcpt_tos, QStringList{QStringLiteral("friend@example.org")});
    } else {
      EXPECT_TRUE(arrived.isEmpty());
    }
  }
  // The refused ones never reached the server: the one login is the e-mail sent.
  EXPECT_EQ(server.Login_Attempts(), 1);
}

// One address rule, in the program and in the mail script: the table's addresses run
// through the dialog's test (isValidEmail, Address_Fault, Quoted_Address) and through the
// script's own, which must say the same of each. Only white space is trimmed; a format or
// control character at an end is one inside it. Beyond ASCII a name or a domain label takes
// letters of any script, digits and marks, a mark not at the start of a part; anything else
// (a symbol drawn as a blank, an unassigned or private-use code point, a superscript digit)
// is named by its code.
TEST_F(Mail_Script_Test, TheScriptAndTheDialogHoldOneAddressRule) {
  const QString inside = QStringLiteral("has an invisible character inside it");
  const QString cannot = QStringLiteral("has %1 in it, which an address cannot hold");
  const QString domain_cannot =
      QStringLiteral("has %1 in its domain, which a domain name cannot hold");
  const struct {
    QString address;
    bool valid;
    QString fault;
    QString quoted;  // "" when the address as trimmed is shown as it is
  } cases[] = {
      {QStringLiteral("\u202egro.elpmaxe@20r.treb\u202c"), false, inside,
       QStringLiteral("\"\\u202egro.elpmaxe@20r.treb\\u202c\"")},
      {QStringLiteral("\u200br02@example.org"), false, inside,
       QStringLiteral("\"\\u200br02@example.org\"")},
      {QStringLiteral(" r02@example.org\u00ad "), false, inside,
       QStringLiteral("\"r02@example.org\\u00ad\"")},
      {QStringLiteral("\u0001r02@example.org"), false,
       QStringLiteral("has a control character inside it"),
       QStringLiteral("\"\\u0001r02@example.org\"")},
      {QStringLiteral("r02@example.org\u001c"), false,
       QStringLiteral("has a control character inside it"),
       QStringLiteral("\"r02@example.org\\u001c\"")},
      {QStringLiteral("\u2028r02@example.org\u3000\t"),
       true,
       {},
       QStringLiteral("\"r02@example.org\"")},
      {QStringLiteral("r05.em\u2800il@example.org"),
       false,
       cannot.arg(QStringLiteral("U+2800")),
       {}},
      {QStringLiteral("r0\u0378@example.org"), false, cannot.arg(QStringLiteral("U+0378")), {}},
      {QStringLiteral("r02\ufffe@example.org"), false, cannot.arg(QStringLiteral("U+FFFE")), {}},
      {QStringLiteral("r02@exa\uffffmple.org"),
       false,
       domain_cannot.arg(QStringLiteral("U+FFFF")),
       {}},
      {QStringLiteral("r\ue00002@example.org"), false, cannot.arg(QStringLiteral("U+E000")), {}},
      {QStringLiteral("r02@exam\u00b2ple.org"),
       false,
       domain_cannot.arg(QStringLiteral("U+00B2")),
       {}},
      {QStringLiteral("\u0301r02@example.org"),
       false,
       QStringLiteral("has a combining mark (U+0301) at the start of a part of it"),
       {}},
      {QStringLiteral("r02.\u0301x@example.org"),
       false,
       QStringLiteral("has a combining mark (U+0301) at the start of a part of it"),
       {}},
      {QStringLiteral("r02@example.\u093fin"),
       false,
       QStringLiteral("has a combining mark (U+093F) at the start of a part of its domain"),
       {}},
      // Indic names and domains, their marks inside.
      {QStringLiteral("r02@\u0938\u0902\u0938\u094d\u0925\u093e.\u092d\u093e\u0930\u0924"),
       true,
       {},
       {}},
      {QStringLiteral("\u0930\u093e\u092e@\u0921\u093e\u091f\u093e\u092e\u0947\u0932."
                      "\u092d\u093e\u0930\u0924"),
       true,
       {},
       {}},
      {QStringLiteral("j\u00f6rg@m\u00fcnchen.de"), true, {}, {}},
      {QStringLiteral("\u7528\u6237@\u4f8b\u5b50.example"), true, {}, {}},
      {QStringLiteral("r\u0663@example.org"), true, {}, {}},  // an Arabic-Indic digit
      {QStringLiteral("a b@c.de"), false, QStringLiteral("has a blank inside it"), {}},
      {QStringLiteral("friend(x)@example.org"),
       false,
       QStringLiteral("has \"(\" in it, which mail does not read as part of an address"),
       {}},
      {QStringLiteral("a;b@c.de"), false, cannot.arg(QStringLiteral("\";\"")), {}},
      {QStringLiteral(".r02@example.org"), false, QStringLiteral("begins with a dot"), {}},
      {QStringLiteral("r02@example.org."), false, QStringLiteral("ends with a dot"), {}},
      {QStringLiteral("r02@exa_mple.org"), false, domain_cannot.arg(QStringLiteral("\"_\"")), {}},
      {QStringLiteral("r02@-example.org"),
       false,
       QStringLiteral("has a part of its domain that begins or ends with \"-\""),
       {}},
      // Incomplete, with nothing to name: two "@", five characters, no dot.
      {QStringLiteral("a@b@c.de"), false, {}, {}},
      {QStringLiteral("\U0001d4b6@b.c"), false, {}, {}},
      {QStringLiteral("r02@localhost"), false, {}, {}},
  };
  QJsonArray addresses;
  for (const auto& c : cases) addresses.append(c.address);
  const auto script_says = test_support::Run_Program(
      test_support::System_Python(),
      {QStringLiteral("-c"),
       QStringLiteral("import importlib.util, json, sys\n"
                      "spec = importlib.util.spec_from_file_location('pyth_mail', sys.argv[1])\n"
                      "mail = importlib.util.module_from_spec(spec)\n"
                      "spec.loader.exec_module(mail)\n"
                      "print(json.dumps([[mail.valid_address(a), mail.address_fault(a) or '',\n"
                      "                   mail.quoted(a)] for a in json.load(sys.stdin)]))\n"),
       Mail_Script_Path()},
      QJsonDocument(addresses).toJson());
  ASSERT_EQ(script_says.exit_code, 0) << script_says.err.toStdString();
  const QJsonArray said = QJsonDocument::fromJson(script_says.out).array();
  ASSERT_EQ(said.size(), qsizetype(std::size(cases)));
  for (qsizetype i = 0; i < said.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(Quoted_Address(c.address).toStdString());
    const QString quoted = c.quoted.isEmpty()
                               ? QLatin1Char('"') + Address_Trim(c.address) + QLatin1Char('"')
                               : c.quoted;
    EXPECT_EQ(isValidEmail(c.address), c.valid);
    EXPECT_EQ(Address_Fault(c.address), c.fault);
    EXPECT_EQ(Quoted_Address(c.address), quoted);
    const QJsonArray script = said[i].toArray();
    EXPECT_EQ(script[0].toBool(), c.valid) << "the script";
    EXPECT_EQ(script[1].toString(), c.fault) << "the script";
    EXPECT_EQ(script[2].toString(), quoted) << "the script";
  }
}

// An address with characters beyond ASCII goes to a server that takes it (SMTPUTF8) as it
// is. A server that does not take it gets nothing, not even the login, and the reason names
// the address and why. (smtplib's own words named neither: "One or more source or delivery
// addresses require internationalized email support".)
TEST_F(Mail_Script_Test, AnAddressBeyondAsciiNeedsAServerThatTakesIt) {
  const QString address = QStringLiteral("j\u00f6rg@m\u00fcnchen.de");
  for (const auto taken : {mail_test::International::Refused, mail_test::International::Taken}) {
    const bool takes = taken == mail_test::International::Taken;
    SCOPED_TRACE(takes ? "a server that takes it" : "a server that does not");
    Smtp_Server server(QStringLiteral("starttls"), taken);
    Mail_Message m = Message(server);
    m.recipient = address;
    const Mail_Result result = sendEmail_pyth(m);
    const auto arrived = server.Messages();
    if (takes) {
      EXPECT_TRUE(result.sent) << result.reason;
      ASSERT_EQ(arrived.size(), 1);
      EXPECT_EQ(arrived[0].rcpt_tos, QStringList{address});
      continue;
    }
    EXPECT_FALSE(result.sent);
    EXPECT_EQ(result.reason.toStdString(),
              QStringLiteral("The server 127.0.0.1 does not take the recipient address \"%1\": an "
                             "address with characters beyond ASCII needs a server that offers "
                             "internationalized e-mail (SMTPUTF8), and this one does not; nothing "
                             "was sent.")
                  .arg(address)
                  .toStdString());
    EXPECT_TRUE(arrived.isEmpty());
    EXPECT_EQ(server.Login_Attempts(), 0);
  }
}

// TLS chosen is TLS required: a server that offers no STARTTLS gets neither the password
// nor the message, also on this machine.
TEST_F(Mail_Script_Test, TlsChosenAndNotOfferedSendsNothing) {
  Smtp_Server server(QStringLiteral("plain"));
  for (const QString& password : {mail_test::Password, QString()}) {
    Mail_Message m = Message(server);
    m.password = password;
    const Mail_Result result = sendEmail_pyth(m);
    EXPECT_FALSE(result.sent);
    EXPECT_TRUE(result.reason.contains(QStringLiteral("offers no STARTTLS"))) << result.reason;
  }
  EXPECT_EQ(server.Login_Attempts(), 0);
  EXPECT_TRUE(server.Messages().isEmpty());
}

// A server whose greeting never ends is cut off after a bounded reply, with the reason.
TEST_F(Mail_Script_Test, AFloodedGreetingIsCutOff) {
  mail_test::Flooding_Server server;
  Mail_Message m;
  m.sender = mail_test::Login;
  m.password = mail_test::Password;
  m.server = QStringLiteral("127.0.0.1");
  m.port = server.port_text();
  m.recipient = QStringLiteral("friend@example.org");
  const Mail_Result result = sendEmail_pyth(m);
  EXPECT_FALSE(result.sent);
  EXPECT_TRUE(result.reason.contains(QStringLiteral("reply of more than 500 lines"))) << result.reason;
  // What the script took in before it left: the bound plus what the sockets held.
  const qint64 sent = server.Bytes_Sent();
  EXPECT_GE(sent, 0);
  EXPECT_LT(sent, 32 * 1024 * 1024);
}

// A server that connected and then misbehaved is not one that "could not be connected", and
// one that went silent did not "close the connection": each reason says what happened. The
// script runs as shipped but for its wait for a silent server, cut to 2 seconds here.
TEST_F(Mail_Script_Test, ServersThatMisbehaveAfterConnectingAreNamedForWhatTheyDid) {
  const QString impatient = Impatient_Script();
  ASSERT_FALSE(impatient.isEmpty());
  const struct {
    const char* mode;
    const char* reason;  // %1: the port
  } cases[] = {
      {"long greeting",
       "The server 127.0.0.1 sent a reply line longer than 8192 bytes, which SMTP does not "
       "allow; it is not an SMTP server that can be used."},
      {"long reply",
       "The server 127.0.0.1 sent a reply line longer than 8192 bytes, which SMTP does not "
       "allow; it is not an SMTP server that can be used."},
      {"refusal",
       "The server 127.0.0.1 port %1 answered, but refused the connection: 554 No mail here"},
      {"silent", "The server 127.0.0.1 did not answer within 2 seconds."},
      {"silent later", "The server 127.0.0.1 did not answer within 2 seconds."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    mail_test::Misbehaving_Server server(QString::fromLatin1(c.mode));
    const Mail_Message m = Message(server.port_text());
    const Mail_Result result = sendEmail_pyth(m, Mail_Script_Time_Limit_ms, impatient);
    EXPECT_FALSE(result.sent);
    QString expected = QString::fromLatin1(c.reason);
    if (expected.contains(QLatin1String("%1"))) expected = expected.arg(server.port_text());
    EXPECT_EQ(result.reason.toStdString(), expected.toStdString());
  }
}

// Once the server has accepted the e-mail, the script says QUIT, and a server that never
// answers it holds the script a few seconds, not the minute a silent server is given
// otherwise. (Every e-mail such a server had accepted cost a minute: two e-mails, more than
// two minutes.) The script runs as shipped but for the clock of that wait, which the test
// moves on by hand: ten seconds on it and the script has ended, however slow the machine.
TEST_F(Mail_Script_Test, AServerThatNeverAnswersQuitCostsSecondsNotAMinute) {
  QString script;
  {
    QFile shipped(Mail_Script_Path());
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray text = shipped.readAll();
    const QByteArray clock = "clock = time.monotonic\n";
    ASSERT_EQ(text.count(clock), 1);
    text.replace(clock,
                 "def clock():\n"
                 "    try:\n"
                 "        with open(os.path.join(os.path.dirname(__file__), 'clock')) as f:\n"
                 "            return float(f.read())\n"
                 "    except (OSError, ValueError):\n"
                 "        return 0.0\n");
    script = Write(QStringLiteral("pyth_mail.py"), text);
  }
  // The script's clock, whole whenever the script reads it.
  auto set_clock = [&](int seconds) {
    const QString part = Write(QStringLiteral("clock.part"), QByteArray::number(seconds));
    ASSERT_EQ(::rename(QFile::encodeName(part).constData(),
                       QFile::encodeName(files.filePath(QStringLiteral("clock"))).constData()),
              0);
  };
  set_clock(0);
  Smtp_Server server;
  // The copy trusts the server's certificate as the shipped one does.
  ASSERT_TRUE(QFile::copy(Resource_Path + QStringLiteral("/smtp-ca.pem"),
                          files.filePath(QStringLiteral("smtp-ca.pem"))));
  server.Hold("QUIT");
  struct Released {
    Smtp_Server& server;
    ~Released() { server.Release("QUIT"); }
  } released{server};
  Mail_Result result;
  std::atomic<bool> done{false};
  std::unique_ptr<QThread> call(QThread::create([&] {
    result = sendEmail_pyth(Message(server), Mail_Script_Time_Limit_ms, script);
    done = true;
  }));
  call->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.Holding("QUIT") || done; },
                              test_support::kDeadlock_Guard_Ms));
  // A script that has ended may have said QUIT just before: it reaches the server at once.
  const bool quit_said =
      server.Holding("QUIT") ||
      QTest::qWaitFor([&] { return server.Holding("QUIT"); }, test_support::kPrompt_Guard_Ms);
  EXPECT_TRUE(quit_said) << "the script never said QUIT";
  set_clock(10);
  // From here on the script only waits for the answer to QUIT, and its time is up.
  const bool ended = QTest::qWaitFor([&] { return done.load(); }, test_support::kPrompt_Guard_Ms);
  server.Release("QUIT");
  call->wait();
  EXPECT_TRUE(ended) << "the script still waited for the answer to QUIT";
  EXPECT_TRUE(result.sent) << result.reason;
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(server.Messages().size(), 1);
}

// A server that has the whole e-mail and then says nothing: the e-mail is not counted as
// sent, and the reason says that it may have arrived all the same (the server kept it here).
// The script runs as shipped but for its wait for a silent server, cut to 2 seconds.
TEST_F(Mail_Script_Test, AnEMailTheServerHadWholeAndNeverAnsweredMayHaveArrived) {
  const QString impatient = Impatient_Script();
  ASSERT_FALSE(impatient.isEmpty());
  Smtp_Server server;
  // The copy trusts the server's certificate as the shipped one does.
  ASSERT_TRUE(QFile::copy(Resource_Path + QStringLiteral("/smtp-ca.pem"),
                          files.filePath(QStringLiteral("smtp-ca.pem"))));
  server.Hold("DATA");
  struct Released {
    Smtp_Server& server;
    ~Released() { server.Release("DATA"); }
  } released{server};
  const Mail_Result result = sendEmail_pyth(Message(server), Mail_Script_Time_Limit_ms, impatient);
  EXPECT_FALSE(result.sent);
  EXPECT_TRUE(result.handed_over);
  EXPECT_TRUE(result.may_have_arrived);
  EXPECT_EQ(result.reason.toStdString(),
            "The server 127.0.0.1 did not answer within 2 seconds. The server had the whole "
            "e-mail, so it may have arrived all the same.");
  EXPECT_EQ(server.Messages().size(), 1);
}

TEST_F(Mail_Script_Test, TheSettingsDialogsTestMailUsesTheFieldsAndReportsTheResult) {
  Smtp_Server server;
  platform::Scoped_Scripted_Platform scripted;
  Email_Setting* dialog = Email_Setting::defaultInstance();
  dialog->_send_mail_sender_mail->setText(mail_test::Login.toUpper());
  dialog->_send_mail_password->setText(mail_test::Password);
  dialog->_send_mail_smtp->setText(QStringLiteral("127.0.0.1"));
  dialog->_send_mail_port->setText(server.port_text());
  dialog->_send_mail_to->setText(QStringLiteral("Friend@Example.org"));
  dialog->TLS_Selected();

  dialog->Send_Test_Email();
  EXPECT_EQ(dialog->_send_mail_result_status->text(), Email_Setting::Sent_Text);
  dialog->_send_mail_password->setText(QStringLiteral("wrong"));
  dialog->Send_Test_Email();
  // The failure says why: the general advice, then the script's reason.
  const QString failed = dialog->_send_mail_result_status->text();
  EXPECT_TRUE(failed.startsWith(Email_Setting::Failed_Text + QStringLiteral("\n\n"))) << failed;
  EXPECT_TRUE(failed.contains(QStringLiteral("refused the login"))) << failed;
  EXPECT_EQ(scripted.messages, (QStringList{QStringLiteral("\n") + Email_Setting::Sent_Text,
                                            QStringLiteral("\n") + failed}));

  const auto received = server.Messages();
  ASSERT_EQ(received.size(), 1);
  const QString app = QCoreApplication::applicationName();
  EXPECT_EQ(received[0].rcpt_tos, QStringList{QStringLiteral("friend@example.org")});
  EXPECT_EQ(received[0].mail_from, mail_test::Login);
  EXPECT_EQ(received[0].subject, app + QStringLiteral(" Test Mail"));
  EXPECT_EQ(Trim_Str(received[0].body), QStringLiteral("This is test mail sent by %1.").arg(app));
  // The test mail stores nothing.
  EXPECT_TRUE(Preferences::sharedInstance().send_email_SenderEmail().isEmpty());
}

// A stand-in for the mail script: records its arguments, its environment as the kernel
// holds it, its standard input, which of the private values (password, recipient, subject,
// body) show in any process's command line, and whether it may take a gigabyte of memory;
// then ends with the status named in "stub-exit" (or by "crash" / "hang").
const char* Stub_Script = R"PY(
import json, os, signal, sys, time
here = os.path.dirname(os.path.abspath(__file__))
stdin = sys.stdin.buffer.read()
values = json.loads(stdin.decode("utf-8"))
private = [values[k].encode() for k in ("password", "recipient", "subject", "body")]
seen = []
for pid in os.listdir("/proc"):
    if pid.isdigit():
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read()
            seen += [pid for v in private if v and v in line]
        except OSError:
            pass
with open("/proc/self/environ", "rb") as f:
    environ = [v.decode() for v in f.read().split(b"\0") if v]
try:
    hog = bytearray(1 << 30)
    del hog
    gigabyte_refused = False
except MemoryError:
    gigabyte_refused = True
with open(os.path.join(here, "stub-record.json"), "w") as out:
    json.dump({"argv": sys.argv, "environ": environ, "stdin": values,
               "private_seen_in": seen, "gigabyte_refused": gigabyte_refused}, out)
action = open(os.path.join(here, "stub-exit")).read().strip()
if action == "crash":
    os.kill(os.getpid(), signal.SIGKILL)
if action == "hang":
    time.sleep(30)
sys.exit(int(action))
)PY";

TEST_F(Mail_Script_Test, TheCallHandsOverArgumentsEnvironmentAndPrivateValuesAsAgreed) {
  QFile stub(Mail_Script_Path());
  ASSERT_TRUE(stub.open(QIODevice::WriteOnly | QIODevice::Truncate));
  stub.write(Stub_Script);
  stub.close();
  auto set_action = [](const char* action) {
    QFile file(Resource_Path + QStringLiteral("/stub-exit"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(action);
  };
  auto record = [] {
    QFile file(Resource_Path + QStringLiteral("/stub-record.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
  };

  Mail_Message m;
  m.sender = QStringLiteral("me@example.org");
  m.password = QStringLiteral("s3cret-Päss\"{}");
  m.server = QStringLiteral("smtp.example.org");
  m.port = QStringLiteral("587");
  m.recipient = QStringLiteral("friend-7f3a@example.org");
  m.subject = QStringLiteral("$(id) ✨ private subject");
  m.body = QStringLiteral("Line 1\nLine 2 private body");
  m.attachments = {QStringLiteral("/tmp/a b.png"), QStringLiteral("/tmp/c.png")};
  // ssl left unset: "N"

  set_action("0");
  const Mail_Result sent = sendEmail_pyth(m);
  EXPECT_TRUE(sent.sent) << sent.reason;
  const QJsonObject r = record();
  QStringList argv;
  for (const auto& a : r["argv"].toArray()) argv << a.toString();
  EXPECT_EQ(argv, (QStringList{Mail_Script_Path(), m.sender, m.server, m.port, m.sender,
                               QStringLiteral("N"), m.attachments[0], m.attachments[1]}));
  QStringList environ;
  for (const auto& v : r["environ"].toArray()) environ << v.toString();
  environ.sort();
  EXPECT_EQ(environ, (QStringList{QStringLiteral("PATH=/bin:/usr/bin:/usr/local/bin"),
                                  QStringLiteral("PYTHONPATH=")}));
  const QJsonObject input = r["stdin"].toObject();
  EXPECT_EQ(input["password"].toString(), m.password);
  EXPECT_EQ(input["recipient"].toString(), m.recipient);
  EXPECT_EQ(input["subject"].toString(), m.subject);
  EXPECT_EQ(input["body"].toString(), m.body);
  EXPECT_TRUE(r["private_seen_in"].toArray().isEmpty());
  // The script's memory is bounded: a gigabyte is refused (it would not be without a bound).
  EXPECT_TRUE(r["gigabyte_refused"].toBool());

  // A setting never stored is passed as an empty argument; every fixed one is there.
  Mail_Message bare;
  sendEmail_pyth(bare);
  QStringList bare_argv;
  for (const auto& a : record()["argv"].toArray()) bare_argv << a.toString();
  EXPECT_EQ(bare_argv, (QStringList{Mail_Script_Path(), "", "", "", "", QStringLiteral("N")}));
  EXPECT_EQ(record()["stdin"].toObject().keys().size(), 4);

  struct Failure {
    const char* action;
    int limit_ms;
    const char* reason_part;
  };
  // The script that hangs meets the run's own limit; the others end by themselves and are
  // given all the time a loaded machine may need.
  for (const Failure& f : {Failure{"3", test_support::kDeadlock_Guard_Ms, "status 3"},
                           Failure{"crash", test_support::kDeadlock_Guard_Ms, "crashed"},
                           Failure{"hang", 1500, "did not end"}}) {
    set_action(f.action);
    const Mail_Result failed = sendEmail_pyth(m, f.limit_ms);
    EXPECT_FALSE(failed.sent) << f.action;
    EXPECT_TRUE(failed.reason.contains(QString::fromLatin1(f.reason_part))) << failed.reason;
  }

  QFile::remove(Mail_Script_Path());
  const Mail_Result missing = sendEmail_pyth(m);
  EXPECT_FALSE(missing.sent);
  EXPECT_EQ(missing.reason, QStringLiteral("The mail script %1 is missing.").arg(Mail_Script_Path()));
}

}  // namespace
