/*
 * Builds three symbologies on one pair of pattern tables: Code 39, Extended Code 39 and Codabar.
 * Width strings are turned into module strings once and indexed by ASCII code, so an empty entry
 * means the character has no pattern and the base validation refuses it. Code 39 upper-cases the
 * value but remembers what was typed, for contentNote; Extended Code 39 writes each ASCII
 * character as one or two Code 39 characters; Codabar needs a letter A to D at each end and puts a
 * one-module gap between characters in its own barcode().
 */
#include "barcode/LinCode39Barcode.h"

#include <cstring>

namespace {

// Code 39 characters in the order of their check values (0-9, A-Z, then the seven signs),
// followed by the start/stop character.
constexpr char Code39_Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";

// Their element widths, bar first, 1 = wide (ISO/IEC 16388, table 1).
constexpr const char* Code39_Widths[] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000",
    "000100101", "100100100", "001100100", "100001001", "001001001", "101001000", "000011001",
    "100011000", "001011000", "000001101", "100001100", "001001100", "000011100", "100000011",
    "001000011", "101000010", "000010011", "100010010", "001010010", "000000111", "100000110",
    "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000",
    "011010000", "010000101", "110000100", "011000100", "010101000", "010100010", "010001010",
    "000101010", "010010100"};

// Codabar characters and their seven element widths, bar first, 1 = wide (the standard
// two-width table; ":" "/" "." "+" have three wide bars, A-D are the start/stop set).
constexpr char Codabar_Chars[] = "0123456789-$:/.+ABCD";
constexpr const char* Codabar_Widths[] = {"0000011", "0000110", "0001001", "1100000", "0010010",
                                          "1000010", "0100001", "0100100", "0110000", "1001000",
                                          "0001100", "0011000", "1000101", "1010001", "1010100",
                                          "0010101", "0011010", "0101001", "0001011", "0001110"};

// Bars and spaces alternate from a bar; a narrow element is one module, a wide one two.
QString modules(const char* widths) {
  // "000110100" gives "101001101101": each "1" doubles its element, 12 modules in all.
  QString out;
  for (int i = 0; widths[i]; ++i) {
    const QChar module = i % 2 == 0 ? QLatin1Char('1') : QLatin1Char('0');
    out += module;
    if (widths[i] == '1') out += module;
  }
  return out;
}

int index_in(const char* set, char c) {
  // strchr also finds the terminating NUL, which would give the index of the string's end; the
  // guard makes "\0" an unknown character.
  if (c == '\0') return -1;
  const char* found = std::strchr(set, c);
  return found ? int(found - set) : -1;
}

// Patterns built once, indexed by ASCII code.
struct Pattern_Table {
  QString code39[128];
  QString codabar[128];
  Pattern_Table() {
    for (int i = 0; Code39_Chars[i]; ++i)
      code39[int(Code39_Chars[i])] = modules(Code39_Widths[i]) + QLatin1Char('0');
    for (int i = 0; Codabar_Chars[i]; ++i)
      codabar[int(Codabar_Chars[i])] = modules(Codabar_Widths[i]);
  }
};

const Pattern_Table& patterns() {
  static const Pattern_Table table;
  return table;
}

bool is_codabar_start_stop(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('D'); }

}  // namespace

// ---- Code 39 -------------------------------------------------------------------------

QString LinCode39Barcode::Pattern(char c) { return c >= 0 ? patterns().code39[int(c)] : QString(); }

QString LinCode39Barcode::Start_Stop() { return Pattern('*'); }

bool LinCode39Barcode::initWithContent(const std::optional<QString>& content, bool printsCaption) {
  if (!content) return false;
  typed_ = *content;
  // content_ holds the upper-cased value and typed_ the value as given; contentNote compares the
  // two.
  return LinBarcode::initWithContent(Ascii_Upper(*content), printsCaption);
}

bool LinCode39Barcode::isContentValid() const {
  // "*" has a pattern (the start and stop), so the character check would pass it; it is refused
  // here instead.
  return !content_.contains(QLatin1Char('*')) && LinBarcode::isContentValid();
}

QString LinCode39Barcode::takenCharacters() const {
  return QStringLiteral("digits, capital letters, space and - . $ / + %");
}

QString LinCode39Barcode::contentRefusal() const {
  if (isContentValid()) return {};
  // Outside ASCII the base refusal is used, which names that character.
  if (content_.contains(QLatin1Char('*')) && hasAsciiForm())
    return QStringLiteral(
        "\u201c*\u201d frames every Code 39 symbol and cannot be in its value "
        "(Extended Code 39 takes it)");
  return LinBarcode::contentRefusal();
}

QString LinCode39Barcode::contentNote() const {
  // An invalid value gets its refusal, not a note.
  if (typed_ == content_ || !isContentValid()) return {};
  return QStringLiteral(
             "Code 39 has no small letters: \u201c%1\u201d is encoded as \u201c%2\u201d, and a "
             "scanner reads it in capitals. Extended Code 39 keeps small letters.")
      .arg(typed_, content_);
}

void LinCode39Barcode::generateChecksum() {
  int sum = 0;
  for (char c : asciiContent()) {
    const int value = index_in(Code39_Chars, c);
    // The start/stop "*" (index 43) and characters without a value add nothing; content "AB" sums
    // 10 + 11 = 21, and Code39_Chars[21] is "L".
    if (value >= 0 && value < 43) sum += value;
  }
  // The check digit holds the character code of the check character, which LinBarcode::barcode()
  // encodes through _encodeChar.
  setCheckDigit(Code39_Chars[sum % 43]);
  // Recomputed because the check character adds one more pattern to the bar string.
  calculateWidth();
}

// ---- Extended Code 39 -----------------------------------------------------------------

QString LinExtendedCode39Barcode::Full_Ascii(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == ' ')
    return QString(QLatin1Char(c));
  // Small letters become "+" and the capital, so "a" is written "+A".
  if (c >= 'a' && c <= 'z') return QStringLiteral("+") + QLatin1Char(char(c - 32));
  switch (c) {
    case '\t': return QStringLiteral("$I");
    case '\n': return QStringLiteral("$J");
    case '*': return QStringLiteral("/J");
    case '/': return QStringLiteral("/O");
    case ':': return QStringLiteral("/Z");
    case '@': return QStringLiteral("%V");
    case '`': return QStringLiteral("%W");
    default: break;
  }
  // "!" to "," are /A to /L ("*" is /J above, "-" and "." stand for themselves).
  if (c >= '!' && c <= ',') return QStringLiteral("/") + QLatin1Char(char('A' + (c - '!')));
  // ";" to "?" become %F to %J, "[" to "_" %K to %O, and "{" to "~" %P to %S.
  if (c >= ';' && c <= '?') return QStringLiteral("%") + QLatin1Char(char('F' + (c - ';')));
  if (c >= '[' && c <= '_') return QStringLiteral("%") + QLatin1Char(char('K' + (c - '[')));
  if (c >= '{' && c <= '~') return QStringLiteral("%") + QLatin1Char(char('P' + (c - '{')));
  // Other control characters and DEL get "", so the base validation refuses them.
  return {};
}

bool LinExtendedCode39Barcode::initWithContent(const std::optional<QString>& content,
                                               bool printsCaption) {
  if (!LinCode39Barcode::initWithContent(content, printsCaption)) return false;
  // Restores the value as typed, undoing the Code 39 upper-casing, so typed_ and content_ match
  // and contentNote stays empty.
  setContent(*content);
  return true;
}

QString LinExtendedCode39Barcode::takenCharacters() const {
  return QStringLiteral(
      "every ASCII character but the control characters other than tab and "
      "line feed");
}

QString LinExtendedCode39Barcode::_encodeChar(char c) const {
  QString bars;
  // Each part is a Code 39 character whose pattern already ends in its gap.
  for (QChar part : Full_Ascii(c)) bars += Pattern(char(part.unicode()));
  return bars;
}

// ---- Codabar ---------------------------------------------------------------------------

QString LinCodabarBarcode::_encodeChar(char c) const {
  return c >= 0 ? patterns().codabar[int(c)] : QString();
}

QString LinCodabarBarcode::barcode() const {
  QString bars;
  if (!hasAsciiForm()) return bars;
  bool first = true;
  for (char c : asciiContent()) {
    const QString pattern = _encodeChar(c);
    // Characters without a pattern are skipped here; isContentValid refuses such a value through
    // the base character check.
    if (pattern.isEmpty()) continue;
    // The one-module space goes only between characters, none after the last.
    if (!first) bars += QLatin1Char('0');
    bars += pattern;
    first = false;
  }
  return bars;
}

QString LinCodabarBarcode::takenCharacters() const {
  return QStringLiteral("digits and - $ : / . + between a start and a stop letter A to D");
}

QString LinCodabarBarcode::contentRefusal() const {
  if (isContentValid()) return {};
  const QString rule = QStringLiteral(
      "it starts and ends with one of the letters A, B, C or D and holds none of "
      "them in between");
  // A value shorter than two characters cannot have both a start and a stop letter.
  if (content_.size() < 2 || !is_codabar_start_stop(content_.front()) ||
      !is_codabar_start_stop(content_.back()))
    return rule;
  // The framing is checked before the base character check, so a misplaced A to D letter gets this
  // rule rather than a character refusal.
  for (qsizetype i = 1; i + 1 < content_.size(); ++i)
    if (is_codabar_start_stop(content_.at(i))) return rule;
  return LinBarcode::contentRefusal();
}

bool LinCodabarBarcode::isContentValid() const {
  if (content_.size() < 2 || !is_codabar_start_stop(content_.front()) ||
      !is_codabar_start_stop(content_.back()))
    return false;
  for (qsizetype i = 1; i + 1 < content_.size(); ++i)
    if (is_codabar_start_stop(content_.at(i))) return false;
  // Only once the framing holds does the per-character pattern check run.
  return LinBarcode::isContentValid();
}
