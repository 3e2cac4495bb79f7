/*
 * Encodes EAN-13, EAN-8, UPC-A and UPC-E from the set A patterns: right-hand digits invert them
 * and set B digits invert and reverse them. The shared base sizes the symbol, places its bars and
 * captions, and computes and checks the modulo-10 check digit, which is kept apart from content_
 * as an ASCII code. Each symbology's initWithContent splits a typed check digit off or computes
 * one, and expectedCheckDigit decides which content length gets one. UPC-E converts to and from
 * UPC-A numbers, takes its check from the UPC-A form and shows it only through the parity of its
 * six digits.
 */
#include "barcode/LinUPCEANBarcode.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// Left-hand digit patterns, number set A (odd parity), ISO/IEC 15420.
constexpr std::array<const char*, 10> Set_A = {"0001101", "0011001", "0010011", "0111101",
                                               "0100011", "0110001", "0101111", "0111011",
                                               "0110111", "0001011"};

// EAN-13: parity of the six left-hand digits for each leading digit (E even = set B).
constexpr std::array<const char*, 10> Ean13_Parity = {"OOOOOO", "OOEOEE", "OOEEOE", "OOEEEO",
                                                      "OEOOEE", "OEEOOE", "OEEEOO", "OEOEOE",
                                                      "OEOEEO", "OEEOEO"};

// UPC-E, number system 0: parity of the six digits for each check digit.
constexpr std::array<const char*, 10> Upce_Parity = {"EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE",
                                                     "EOEEOO", "EOOEEO", "EOOOEE", "EOEOEO",
                                                     "EOEOOE", "EOOEOE"};

bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Builds a QString from a brace list of characters, for the UPC-E digit picks.
QString chars(std::initializer_list<QChar> list) {
  return QString(list.begin(), qsizetype(list.size()));
}

}  // namespace

// Inverts every module ("0" becomes "1", anything else "0"), turning a set A pattern into its
// right-hand form: "0001101" becomes "1110010".
QString swapHandedness(const QString& pattern) {
  QString swapped(pattern.size(), QLatin1Char('0'));
  for (qsizetype i = 0; i < pattern.size(); ++i)
    if (pattern.at(i) == QLatin1Char('0')) swapped[i] = QLatin1Char('1');
  return swapped;
}

// Inverting and then reversing gives the set B pattern: "0001101" becomes "0100111".
QString swapParity(const QString& pattern) {
  QString swapped = swapHandedness(pattern);
  std::reverse(swapped.begin(), swapped.end());
  return swapped;
}

// ---- LinAbstractUPCEANBarcode ------------------------------------------------------

bool LinAbstractUPCEANBarcode::All_Digits(const QString& text) {
  // True for the empty text.
  return std::all_of(text.begin(), text.end(), [](QChar c) { return is_digit(c); });
}

// Weights 3, 1, 3, ... from the last digit; the result is the check as an ASCII code, or -1 if any
// character is not a digit. "03600029145" sums to 58 and gives "2"; an empty text gives "0".
int LinAbstractUPCEANBarcode::Check_Character(const QString& digits) {
  if (!All_Digits(digits)) return -1;
  int sum = 0, weight = 3;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    sum += weight * (digits.at(i).unicode() - '0');
    weight = 4 - weight;
  }
  return '0' + (10 - sum % 10) % 10;
}

// A typed check character is kept as its code, digit or not, and contentRefusal judges it later; a
// non-ASCII character gives -1.
int LinAbstractUPCEANBarcode::Check_Code(QChar c) { return c.unicode() < 128 ? c.unicode() : -1; }

QString LinAbstractUPCEANBarcode::_encodeChar(char c) const {
  return is_digit(c) ? QString::fromLatin1(Set_A[c - '0']) : QString();
}

// The 1.2 factor leaves room for the 10% margins that firstBar and lastBar keep at each side.
void LinAbstractUPCEANBarcode::calculateWidth() {
  if (content_.isEmpty()) {
    setWidth(0);
    return;
  }
  setWidth(float(completeBarcode().size()) * barWidth() * 1.2f);
}

float LinAbstractUPCEANBarcode::firstBar() const { return width() * 0.1f; }

float LinAbstractUPCEANBarcode::lastBar() const { return width() * 0.9f - barWidth(); }

QString LinAbstractUPCEANBarcode::checkText() const {
  return checkDigit() >= 0 ? QString(QChar(checkDigit())) : QString();
}

QString LinAbstractUPCEANBarcode::rightCaption() const { return checkText(); }

float LinAbstractUPCEANBarcode::barBottom(int module) const {
  const int length = int(completeBarcode().size());
  // Modules below 7, above length - 7 and from 45 to 49 reach down to 3.6 points; the others stop
  // at the caption height, in inches times 72.
  if (module < 7 || module > length - 7 || (module >= 45 && module <= 49)) return 3.6f;
  return captionHeight() * 72;
}

int LinAbstractUPCEANBarcode::expectedCheckDigit() const {
  // In the base only an 11-digit content has an expected check digit; other lengths give -1.
  return content_.size() == 11 ? Check_Character(content_) : -1;
}

void LinAbstractUPCEANBarcode::generateChecksum() {
  const int check = expectedCheckDigit();
  // The check digit stays as it was when none can be computed.
  if (check != -1) setCheckDigit(check);
}

bool LinAbstractUPCEANBarcode::isContentValid() const {
  if (content_.size() != contentLength() || !All_Digits(content_)) return false;
  // A typed check digit that differs from the computed one refuses the value.
  return checkDigit() == expectedCheckDigit();
}

QString LinAbstractUPCEANBarcode::lengthsTaken() const {
  return QStringLiteral("%1 digits, or %2 with the check digit")
      .arg(contentLength())
      .arg(contentLength() + 1);
}

QString LinAbstractUPCEANBarcode::contentRefusal() const {
  // Refusals go from the broadest cause: a non-digit in the value or in the check, then the
  // length, then a check digit that does not fit.
  if (isContentValid()) return {};
  const int check = checkDigit();
  const bool check_is_digit = check >= '0' && check <= '9';
  if (!All_Digits(content_) || (content_.size() == contentLength() && !check_is_digit))
    return QStringLiteral("it takes digits only: %1").arg(lengthsTaken());
  if (content_.size() != contentLength()) return QStringLiteral("it takes %1").arg(lengthsTaken());
  const int expected = expectedCheckDigit();
  // A stored "1" where "8" fits reads "the check digit that fits is 8, not 1".
  if (expected >= 0 && check != expected)
    return QStringLiteral("the check digit that fits is %1, not %2")
        .arg(QChar(expected))
        .arg(QChar(check));
  return QStringLiteral("it takes %1").arg(lengthsTaken());
}

// ---- EAN-13 --------------------------------------------------------------------------

bool LinEAN13Barcode::initWithContent(const std::optional<QString>& content, bool printsCaption) {
  // LinBarcode's own initialisation runs first; after that the content is set and the check digit
  // is split off or computed.
  if (!LinBarcode::initWithContent(content, printsCaption)) return false;
  const QString& value = *content;
  setContent(value);
  // Up to 12 characters get a computed check, which exists only at exactly 12 digits; a 13th
  // character is taken as the typed check digit.
  if (value.size() < 13) {
    generateChecksum();
  } else if (value.size() == 13) {
    setCheckDigit(Check_Code(value.at(12)));
    setContent(value.left(12));
  }
  // A longer value stays whole, and its length refuses it.
  calculateWidth();
  return true;
}

int LinEAN13Barcode::expectedCheckDigit() const {
  return content_.size() == 12 ? Check_Character(content_) : -1;
}

// True selects set B for left digit forIndex (1..6). The leading digit picks the pattern, and "0"
// or anything outside 1..9 keeps all six in set A.
bool LinEAN13Barcode::_parityForSystemDigit(char systemDigit, int forIndex) const {
  if (systemDigit < '1' || systemDigit > '9' || forIndex < 1 || forIndex > 6) return false;
  return Ean13_Parity[systemDigit - '0'][forIndex - 1] == 'E';
}

QString LinEAN13Barcode::barcode() const {
  const QByteArray digits = asciiContent();
  QString bars;
  if (digits.isEmpty()) return bars;
  // Digit 0 gets no bars of its own; it is carried only by the parities of digits 1 to 6.
  for (int i = 1; i <= 6 && i < digits.size(); ++i) {
    const QString left = _encodeChar(digits[i]);
    bars += _parityForSystemDigit(digits[0], i) ? swapParity(left) : left;
  }
  bars += QLatin1String(Centre_Guard);
  // Digits 7 to 11 and then the check digit take the inverted right-hand patterns.
  for (int i = 7; i <= 11 && i < digits.size(); ++i) bars += swapHandedness(_encodeChar(digits[i]));
  if (checkDigit() != -1) bars += swapHandedness(_encodeChar(char(checkDigit())));
  return bars;
}

QString LinEAN13Barcode::caption() const {
  // The leading digit is left out; digits 1-6 and 7-11 are split by a tab, and the check digit
  // comes last.
  return QStringLiteral("  ") + content_.mid(1, 6) + QLatin1Char('\t') + content_.mid(7, 5) +
         checkText();
}

// ---- EAN-8 ---------------------------------------------------------------------------

bool LinEAN8Barcode::initWithContent(const std::optional<QString>& content, bool printsCaption) {
  // The EAN-13 step runs first and may set content and check for any length; its generateChecksum
  // already reaches EAN-8's expectedCheckDigit through the virtual call. Lengths 7 and 8 are then
  // redone here.
  if (!LinEAN13Barcode::initWithContent(content, printsCaption)) return false;
  const QString& value = *content;
  if (value.size() == 7) {
    setContent(value);
    generateChecksum();
  } else if (value.size() == 8) {
    setCheckDigit(Check_Code(value.at(7)));
    setContent(value.left(7));
  }
  calculateWidth();
  return true;
}

int LinEAN8Barcode::expectedCheckDigit() const {
  // Content of 7 or more characters gets a check from its first seven; longer content still has to
  // pass the length test in isContentValid.
  return content_.size() >= 7 ? Check_Character(content_.left(7)) : -1;
}

QString LinEAN8Barcode::barcode() const {
  const QByteArray digits = asciiContent();
  QString bars;
  if (digits.isEmpty()) return bars;
  // All four left digits take set A; EAN-8 has no parity pattern.
  for (int i = 0; i < 4 && i < digits.size(); ++i) bars += _encodeChar(digits[i]);
  bars += QLatin1String(Centre_Guard);
  for (int i = 4; i < 7 && i < digits.size(); ++i) bars += swapHandedness(_encodeChar(digits[i]));
  if (checkDigit() != -1) bars += swapHandedness(_encodeChar(char(checkDigit())));
  return bars;
}

QString LinEAN8Barcode::caption() const {
  // One leading space, four digits, a tab, three digits and the check digit.
  return QStringLiteral(" ") + content_.left(4) + QLatin1Char('\t') + content_.mid(4, 3) +
         checkText();
}

float LinEAN8Barcode::barBottom(int module) const {
  const int length = int(completeBarcode().size());
  // Modules below 4, above length - 4, and 33 and 35 reach down to 3.6 points.
  if (module < 4 || module > length - 4 || module == 33 || module == 35) return 3.6f;
  return captionHeight() * 72;
}

// ---- UPC-A ---------------------------------------------------------------------------

bool LinUPCABarcode::initWithContent(const std::optional<QString>& content, bool printsCaption) {
  if (!LinBarcode::initWithContent(content, printsCaption)) return false;
  const QString& value = *content;
  // Fewer than 12 characters get a computed check, which only 11 digits have; a 12th character is
  // taken as the typed check.
  if (value.size() < 12) {
    generateChecksum();
  } else if (value.size() == 12) {
    setCheckDigit(Check_Code(value.at(11)));
    setContent(value.left(11));
  }
  calculateWidth();
  return true;
}

QString LinUPCABarcode::barcode() const {
  const QByteArray digits = asciiContent();
  QString bars;
  if (digits.isEmpty()) return bars;
  // All six left digits, the number system included, take set A; the five right digits and the
  // check take the inverted patterns.
  for (int i = 0; i < 6 && i < digits.size(); ++i) bars += _encodeChar(digits[i]);
  bars += QLatin1String(Centre_Guard);
  for (int i = 6; i < 11 && i < digits.size(); ++i) bars += swapHandedness(_encodeChar(digits[i]));
  if (checkDigit() != -1) bars += swapHandedness(_encodeChar(char(checkDigit())));
  return bars;
}

QString LinUPCABarcode::caption() const {
  // The number system and the check digit are left out; rightCaption gives the check.
  return content_.mid(1, 5) + QLatin1Char('\t') + content_.mid(6, 5);
}

// ---- UPC-E ---------------------------------------------------------------------------

QString LinUPCEBarcode::UPCAToUPCE(const QString& upca) {
  // Returns the six UPC-E digits, or "" when the first 12 characters are not all digits or the
  // number fits no form; the number system and check digit are not in the result.
  if (upca.size() < 12 || !All_Digits(upca.left(12))) return {};
  // "012000003455" fits the first form: digits 1, 2, 8, 9, 10 and 3 give "123450".
  const auto at = [&](int i) { return upca.at(i); };
  const auto zeros = [&](int from, int count) {
    return upca.mid(from, count) == QString(count, QLatin1Char('0'));
  };
  // Manufacturer digits at 1..5, product digits at 6..10; each form keeps only the
  // digits that are not zero in it, so a number with a digit where its form needs a zero
  // has that form not.
  if (at(3) <= QLatin1Char('2') && zeros(4, 2) && zeros(6, 2))
    return chars({at(1), at(2), at(8), at(9), at(10), at(3)});
  // Reached only when the first form failed on a third digit above 2, since these zeros include
  // the first form's.
  if (zeros(4, 2) && zeros(6, 3))
    return chars({at(1), at(2), at(3), at(9), at(10), QLatin1Char('3')});
  if (zeros(5, 1) && zeros(6, 4))
    return chars({at(1), at(2), at(3), at(4), at(10), QLatin1Char('4')});
  // The last form keeps all five manufacturer digits and needs a final product digit of 5 to 9,
  // which becomes the sixth digit.
  if (zeros(6, 4) && at(10) >= QLatin1Char('5')) return upca.mid(1, 5) + at(10);
  return {};
}

QString LinUPCEBarcode::UPCEToUPCA(const QString& upce) {
  if (upce.size() != 7 || !All_Digits(upce)) return {};
  const QChar ns = upce.at(0);
  const QString d = upce.mid(1);
  const QChar last = d.at(5);
  // The sixth digit picks the form: 0 to 2, 3, 4, or 5 to 9. "0123450" ends in 0 and expands to
  // "01200000345", the number UPCAToUPCA reduced; the result has 11 digits and no check.
  if (last <= QLatin1Char('2')) return ns + d.left(2) + last + QStringLiteral("0000") + d.mid(2, 3);
  if (last == QLatin1Char('3')) return ns + d.left(3) + QStringLiteral("00000") + d.mid(3, 2);
  if (last == QLatin1Char('4')) return ns + d.left(4) + QStringLiteral("00000") + d.at(4);
  return ns + d.left(5) + QStringLiteral("0000") + last;
}

bool LinUPCEBarcode::initWithContent(const std::optional<QString>& content, bool printsCaption) {
  // The UPC-A step runs first: at 11 digits it computes the check, at 12 it splits one off. The
  // content is then reset to the value, so any length but 11 and 8 keeps the whole value.
  if (!LinUPCABarcode::initWithContent(content, printsCaption)) return false;
  const QString& value = *content;
  setContent(value);
  if (value.size() == 11) {
    // A UPC-A number: its check digit is already computed; without a zero-suppressed
    // form only the number system remains, which is refused.
    const QString upce = checkDigit() >= 0 ? UPCAToUPCE(value + QChar(checkDigit())) : QString();
    setContent(value.left(1) + upce);
  } else if (value.size() == 8) {
    setCheckDigit(Check_Code(value.at(7)));
    setContent(value.left(7));
  }
  calculateWidth();
  return true;
}

int LinUPCEBarcode::expectedCheckDigit() const {
  // Seven digits are expanded to UPC-A and take its check digit; UPCEToUPCA gives "" for
  // non-digits, and that gives -1.
  if (content_.size() == 7) {
    const QString upca = UPCEToUPCA(content_);
    return upca.isEmpty() ? -1 : Check_Character(upca);
  }
  return LinUPCABarcode::expectedCheckDigit();
}

QString LinUPCEBarcode::lengthsTaken() const {
  return QStringLiteral(
      "the number system 0 or 1 and six digits, 8 digits with the check "
      "digit, or the 11 digits of a UPC-A number that has a zero-suppressed "
      "form");
}

QString LinUPCEBarcode::contentRefusal() const {
  if (isContentValid()) return {};
  if (!All_Digits(content_)) return QStringLiteral("it takes digits only: %1").arg(lengthsTaken());
  // The number system is tested before the inherited length and check tests.
  if (!content_.isEmpty() && content_.at(0) != QLatin1Char('0') &&
      content_.at(0) != QLatin1Char('1'))
    return QStringLiteral("its first digit, the number system, is 0 or 1, not %1")
        .arg(content_.at(0));
  return LinUPCABarcode::contentRefusal();
}

bool LinUPCEBarcode::isContentValid() const {
  if (content_.isEmpty()) return false;
  const QChar ns = content_.at(0);
  if (ns != QLatin1Char('0') && ns != QLatin1Char('1')) return false;
  return LinUPCABarcode::isContentValid();
}

bool LinUPCEBarcode::parityForDigit(int position) const {
  const int check = checkDigit();
  if (check < '0' || check > '9' || position < 1 || position > 6) return false;
  const bool even = Upce_Parity[check - '0'][position - 1] == 'E';
  // Number system 0 uses the table as given (E is set B); number system 1 uses its mirror.
  return content_.startsWith(QLatin1Char('0')) ? even : !even;
}

QString LinUPCEBarcode::barcode() const {
  const QByteArray digits = asciiContent();
  QString bars;
  // Only the six data digits are written, with no centre guard and no check digit, because the
  // parities carry the check. Digit 0, the number system, is skipped.
  for (int i = 1; i <= 6 && i < digits.size(); ++i) {
    const QString left = _encodeChar(digits[i]);
    bars += parityForDigit(i) ? swapParity(left) : left;
  }
  return bars;
}

QString LinUPCEBarcode::caption() const { return content_.mid(1, 6); }

float LinUPCEBarcode::barBottom(int module) const {
  const int length = int(completeBarcode().size());
  // Modules below 7 and above length - 4 reach down to 3.6 points.
  if (module < 7 || module > length - 4) return 3.6f;
  return captionHeight() * 72;
}
