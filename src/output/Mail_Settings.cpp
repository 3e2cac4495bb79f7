#include "output/Mail_Settings.h"

#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "model/Typed_Number.h"
#include "platform/Whole_File.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

const QString Preferences::Key_Recipient = QStringLiteral("SendEmailRecipient");
const QString Preferences::Key_Sender = QStringLiteral("SendEmailSender");
const QString Preferences::Key_Password = QStringLiteral("SendEmailPwd");
const QString Preferences::Key_Server = QStringLiteral("SendEmailSMTP");
const QString Preferences::Key_Port = QStringLiteral("SendEmailPORT");
const QString Preferences::Key_SSL = QStringLiteral("SendEnableSSL");

namespace {
constexpr QFileDevice::Permissions owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

QString Preferences::Settings_File_Path() {
  // No resource folder yet: no file (never one at the root of the file system).
  if (Resource_Path.isEmpty()) return {};
  return Resource_Path + QStringLiteral("/com.zelk.card.plist");
}

Preferences Preferences::sharedInstance() { return Preferences(Settings_File_Path()); }

Preferences::Preferences(const QString& path) : path_(path) {
  // A few strings: anything larger than this is not a settings file of ours.
  plist::Read_Limits limits;
  limits.max_bytes = 1024 * 1024;
  limits.max_depth = 4;
  if (auto root = plist::Read_File(path_, limits); root && root->dictionary()) {
    dict_ = *root->dictionary();
    return;
  }
  if (!path_.isEmpty() && !QFileInfo::exists(path_)) {
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, owner_only))
      Show_NSLog_Message(QStringLiteral("Could not create %1: %2").arg(path_, file.errorString()));
  }
  setDefaults();
}

void Preferences::setDefaults() {
  for (const QString* key : {&Key_Recipient, &Key_Sender, &Key_Password, &Key_Server, &Key_Port})
    dict_.insert(*key, QString(""));
}

QString Preferences::value(const QString& key) const {
  const plist::Value* value = dict_.find(key);
  const QString* text = value ? value->string() : nullptr;
  return text ? *text : QString();
}

void Preferences::setValue(const QString& key, const QString& value) {
  dict_.insert(key, value.isNull() ? QString("") : value);
}

bool Preferences::flush(QString* error) const {
  const QByteArray bytes = plist::Write(plist::Value(dict_), plist::Format::Xml);
  // The temporary file is the one renamed into place: it carries the mode from the start.
  Whole_File_Options options;
  options.permissions = owner_only;
  return Write_Whole_File(path_, bytes, error, options);
}

void Load_Email_Details() {
  const Preferences store = Preferences::sharedInstance();
  sender_email = store.send_email_SenderEmail();
  sender_pwd = store.send_email_Password();
  sending_server = store.send_email_SMTP_server();
  sending_port = store.send_email_PORT_num();
  send_enable_ssl = store.send_email_enable_ssl();
}

QString Address_Trim(const QString& text) {
  if (text.isNull()) return {};
  qsizetype start = 0, end = text.size();
  while (start < end && text.at(start).isSpace()) ++start;
  while (end > start && text.at(end - 1).isSpace()) --end;
  return text.mid(start, end - start);
}

bool isValidEmail(const QString& text) {
  const QString address = Address_Trim(text);
  return address.toUcs4().size() > 5 && address.count(QLatin1Char('@')) == 1 &&
         address.contains(QLatin1Char('.')) && Address_Fault(address).isEmpty();
}

namespace {
bool Is_Line_Break(char32_t c) {
  return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 ||
         QChar::category(c) == QChar::Separator_Line ||
         QChar::category(c) == QChar::Separator_Paragraph;
}

// A character that shows nothing and is no blank: a format character (zero-width space,
// soft hyphen, byte-order mark, direction marks and embeddings, ...), or one of the others
// that text ignores when it is shown (fillers, variation selectors, the combining grapheme
// joiner), or half of a character (a lone surrogate).
bool Is_Invisible(char32_t c) {
  const QChar::Category category = QChar::category(c);
  if (category == QChar::Other_Format || category == QChar::Other_Surrogate) return true;
  return c == 0x034F || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

// What a character makes of an address it stands in, as the words after the address; ""
// when it may stand there. The ends of the address count as inside it: only white space
// around it is trimmed.
QString Character_Fault(char32_t c) {
  if (c == u'\t') return QStringLiteral("has a tab inside it");
  if (Is_Line_Break(c)) return QStringLiteral("has a line break inside it");
  if (QChar::category(c) == QChar::Separator_Space) return QStringLiteral("has a blank inside it");
  if (QChar::category(c) == QChar::Other_Control)
    return QStringLiteral("has a control character inside it");
  if (Is_Invisible(c)) return QStringLiteral("has an invisible character inside it");
  if (c < 0x80 && QByteArrayView("()<>:\",").contains(char(c)))
    return QStringLiteral("has \"%1\" in it, which mail does not read as part of an address")
        .arg(QChar(c));
  return {};
}

// A character beyond ASCII in a name or a domain label: a letter of any script, a mark
// (combining with the character before it) or a digit. Anything else (a symbol such as the
// blank-looking U+2800, a private-use or an unassigned code point) has no place there.
enum class Script_Character { Letter_Or_Digit, Mark, Other };
Script_Character Script_Kind(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit: return Script_Character::Letter_Or_Digit;
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return Script_Character::Mark;
    default: return Script_Character::Other;
  }
}

bool Ascii_Letter_Or_Digit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A character outside ASCII as a message names it.
QString Code_Point(char32_t c) {
  return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The characters of one part of the address: `part` is the name before the "@" (`domain`
// false) or the domain. Besides letters and digits, the name takes
// ! # $ % & ' * + - / = ? ^ _ ` { | } ~ and a domain label "-"; words and labels are
// separated by dots, and a mark does not begin one.
QString Part_Fault(const QString& part, bool domain) {
  bool word_start = true;
  for (const char32_t c : part.toUcs4()) {
    if (c == u'.') {
      word_start = true;
      continue;
    }
    const bool at_start = word_start;
    word_start = false;
    if (c < 0x80) {
      if (Ascii_Letter_Or_Digit(c) ||
          (domain ? c == u'-' : QByteArrayView("!#$%&'*+-/=?^_`{|}~").contains(char(c))))
        continue;
      return domain
                 ? QStringLiteral("has \"%1\" in its domain, which a domain name cannot hold")
                       .arg(QChar(c))
                 : QStringLiteral("has \"%1\" in it, which an address cannot hold").arg(QChar(c));
    }
    switch (Script_Kind(c)) {
      case Script_Character::Letter_Or_Digit: continue;
      case Script_Character::Mark:
        if (!at_start) continue;
        return domain ? QStringLiteral(
                            "has a combining mark (%1) at the start of a part of its "
                            "domain")
                            .arg(Code_Point(c))
                      : QStringLiteral("has a combining mark (%1) at the start of a part of it")
                            .arg(Code_Point(c));
      case Script_Character::Other:
        return domain ? QStringLiteral("has %1 in its domain, which a domain name cannot hold")
                            .arg(Code_Point(c))
                      : QStringLiteral("has %1 in it, which an address cannot hold")
                            .arg(Code_Point(c));
    }
  }
  return {};
}

// The form of an address with exactly one "@": the plain name@domain that mail sends as it
// stands, the name dot-separated words, the domain a host name.
QString Form_Fault(const QString& address) {
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  const QString name = address.left(at), domain = address.mid(at + 1);
  if (name.isEmpty()) return QStringLiteral("has nothing before the \"@\"");
  if (domain.isEmpty()) return QStringLiteral("has nothing after the \"@\"");
  if (address.startsWith(QLatin1Char('.'))) return QStringLiteral("begins with a dot");
  if (address.endsWith(QLatin1Char('.'))) return QStringLiteral("ends with a dot");
  if (name.endsWith(QLatin1Char('.')) || domain.startsWith(QLatin1Char('.')))
    return QStringLiteral("has a dot next to the \"@\"");
  if (address.contains(QStringLiteral(".."))) return QStringLiteral("has two dots in a row");
  if (QString fault = Part_Fault(name, false); !fault.isEmpty()) return fault;
  if (QString fault = Part_Fault(domain, true); !fault.isEmpty()) return fault;
  for (const QString& label : domain.split(QLatin1Char('.')))
    if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
      return QStringLiteral("has a part of its domain that begins or ends with \"-\"");
  return {};
}
}  // namespace

QString Address_Fault(const QString& text) {
  const QString address = Address_Trim(text);
  for (const char32_t c : address.toUcs4())
    if (QString fault = Character_Fault(c); !fault.isEmpty()) return fault;
  // Two "@" or none: the address test says that it is incomplete.
  if (address.count(QLatin1Char('@')) != 1) return {};
  return Form_Fault(address);
}

QString Quoted_Address(const QString& text) {
  QString shown;
  for (const char32_t c : Address_Trim(text).toUcs4()) {
    if (c == u'\t') shown += QStringLiteral("\\t");
    else if (c == u'\n') shown += QStringLiteral("\\n");
    else if (c == u'\r') shown += QStringLiteral("\\r");
    else if (c != u' ' && (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control ||
                           Is_Line_Break(c) || Is_Invisible(c)))
      shown += c > 0xFFFF ? QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'))
                          : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    else shown += QString::fromUcs4(&c, 1);
  }
  return QLatin1Char('"') + shown + QLatin1Char('"');
}

QString Port_Refusal(const QString& port) {
  const QString what = QStringLiteral("The port");
  const Number_Range range{1, 65535, 0, {}};
  const QString typed = port.trimmed();
  const bool digits = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) {
    return c >= u'0' && c <= u'9';
  });
  const QString refusal = Typed_Number_Refusal(what, typed, range, QLocale::c());
  if (digits || !refusal.isEmpty()) return refusal;
  // A number in the range written otherwise ("1e3", "+25", "25.0"): the port is digits.
  return QStringLiteral("%1 must be a whole number between 1 and 65535, not %2.").arg(what, typed);
}

namespace {
// The refusal of an address field: the request, then what is wrong with the address when
// it has a fault to name (the address as typed).
QString Address_Refusal(const QString& request, const QString& typed) {
  const QString fault = Address_Fault(typed.toLower());
  if (fault.isEmpty()) return request;
  return request + QStringLiteral("\nThe address %1 %2.").arg(Quoted_Address(typed), fault);
}
}  // namespace

Mail_Settings_Check Check_Mail_Settings(const Mail_Settings_Fields& fields, bool test_mail) {
  using F = Mail_Settings_Field;
  const QString sender = fields.sender.toLower();
  if (sender.isEmpty()) return {F::Sender, QStringLiteral("Please enter sender E-mail.")};
  if (!isValidEmail(sender))
    return {F::Sender, Address_Refusal(QStringLiteral("Please enter valid sender E-mail address."),
                                       fields.sender)};
  if (fields.password.isEmpty()) return {F::Password, QStringLiteral("Please enter password.")};
  if (fields.server.isEmpty()) return {F::Server, QStringLiteral("Please enter SMTP server.")};
  if (fields.port.isEmpty()) return {F::Port, QStringLiteral("Please enter port number.")};
  if (const QString refusal = Port_Refusal(fields.port); !refusal.isEmpty())
    return {F::Port, refusal};
  if (test_mail) {
    const QString recipient = fields.recipient.toLower();
    if (recipient.isEmpty())
      return {F::Recipient, QStringLiteral("Please enter recipient E-mail address.")};
    if (!isValidEmail(recipient))
      return {F::Recipient, Address_Refusal(QStringLiteral("Please enter valid recipient E-mail "
                                                           "address."),
                                            fields.recipient)};
  }
  return {};
}
