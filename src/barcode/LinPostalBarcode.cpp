/*
 * Builds the bar strings and bar heights of POSTNET, PLANET and RM4SCC. Each character's
 * _encodeChar gives only fixed bar-and-space modules, while barTop and barBottom map a module
 * index back to a character position and bar number and look up that character's tall/short or
 * four-state pattern. The height lookup therefore has to follow the same module layout as the
 * initiator, the characters and the terminator. The check digit or character is kept outside
 * content_ and is read as the position just past the value.
 */
#include "barcode/LinPostalBarcode.h"

namespace {

bool is_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Millimetres to points (72 points and 25.4 mm to the inch), so 0.5 mm is about 1.42 points.
constexpr float Points_Per_Mm = 72.0f / 25.4f;

// POSTNET: the two tall bars (1..5) of each digit.
constexpr int Postnet_Tall_Bars[10][2] = {{1, 2}, {4, 5}, {3, 5}, {3, 4}, {2, 5},
                                          {2, 4}, {2, 3}, {1, 5}, {1, 4}, {1, 3}};

// RM4SCC: "0".."9", "A".."Z" fill a 6 x 6 grid row by row; a character's ascenders follow
// its row and its descenders its column, both from this list (bar 1 the highest bit).
constexpr int Two_Of_Four[6] = {0b0011, 0b0101, 0b0110, 0b1001, 0b1010, 0b1100};
constexpr char Royal_Mail_Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Position of c in Royal_Mail_Chars, 0..35 with "A" at 10, or -1 for anything else, lower-case
// letters included.
int royal_mail_index(QChar c) {
  if (is_digit(c)) return c.unicode() - '0';
  if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) return c.unicode() - 'A' + 10;
  return -1;
}

}  // namespace

// ---- POSTNET and PLANET ----------------------------------------------------------------

bool LinPostnetBarcode::initWithContent(const std::optional<QString>& content, bool printsCaption) {
  if (!content) return false;
  setContent(*content);
  setBarWidth(1.08f);
  setPrintsCaption(printsCaption);
  generateChecksum();
  setHeight(9.0f);
  calculateWidth();
  return true;
}

QString LinPostnetBarcode::_encodeChar(char) const { return QStringLiteral("100100100100100"); }

bool LinPostnetBarcode::Postnet_Tall(char digit, int bar) {
  const int* tall = Postnet_Tall_Bars[digit - '0'];
  return bar == tall[0] || bar == tall[1];
}

float LinPostnetBarcode::_heightForDigit(int position, int andBar) const {
  // A position at or past the end of content_ reads the check digit, so the check is drawn as the
  // last character.
  const QChar c = position < content_.size() ? content_.at(position) : QChar(checkDigit());
  if (!is_digit(c)) return 0;
  // Heights in inches: 0.125 (9 points) for a tall bar, 0.05 (3.6 points) for a short one.
  return Postnet_Tall(char(c.unicode()), andBar) ? 0.125f : 0.05f;
}

float LinPlanetBarcode::_heightForDigit(int position, int andBar) const {
  // Swaps by comparing with the tall height: whatever POSTNET would not draw tall is drawn tall
  // here.
  return LinPostnetBarcode::_heightForDigit(position, andBar) == 0.125f ? 0.05f : 0.125f;
}

float LinPostnetBarcode::barTop(int module) const {
  const int last = int(completeBarcode().size()) - 1;
  // The first module and the last (the terminator bar) are the full-height frame bars.
  if (module <= 0 || module >= last) return 9.0f;
  // After the three initiator modules each digit takes 15 modules and each bar 3: module 3 is bar
  // 1 of digit 0, module 18 bar 1 of digit 1, module 30 bar 5 of digit 1.
  const int position = (module - 3) / 15;
  const int bar = (module - 15 * position) / 3;
  // Inches to points.
  return _heightForDigit(position, bar) * 72;
}

void LinPostnetBarcode::generateChecksum() {
  int sum = 0;
  for (QChar c : content_)
    if (is_digit(c)) sum += c.unicode() - '0';
  // "12345" sums to 15, so the check is "5"; non-digits add nothing.
  setCheckDigit(sum % 10 == 0 ? '0' : '0' + 10 - sum % 10);
}

bool LinPostnetBarcode::isContentValid() const {
  const qsizetype n = content_.size();
  if (n != 5 && n != 9 && n != 11) return false;
  return std::all_of(content_.begin(), content_.end(), [](QChar c) { return is_digit(c); });
}

QString LinPostnetBarcode::contentRefusal() const {
  if (isContentValid()) return {};
  for (QChar c : content_)
    if (!is_digit(c))
      return QStringLiteral("%1 is not a digit: it takes 5, 9 or 11 digits").arg(Character_Name(c));
  return QStringLiteral("it takes 5, 9 or 11 digits, not %1").arg(content_.size());
}

// ---- Royal Mail ------------------------------------------------------------------------

bool LinRoyalMailBarcode::initWithContent(const std::optional<QString>& content,
                                          bool printsCaption) {
  (void)printsCaption;  // the value is always printed
  if (!content) return false;
  // Upper case first, since only capitals have a Royal Mail index.
  setContent(Ascii_Upper(*content));
  setBarWidth(0.5f * Points_Per_Mm);
  // printsCaption() is overridden to answer true, so this stored flag is not what that getter
  // reports.
  setPrintsCaption(false);
  generateChecksum();
  setHeight(5.05f * Points_Per_Mm);
  calculateWidth();
  return true;
}

int LinRoyalMailBarcode::royalmail_characterDescriptor(QChar c) {
  const int index = royal_mail_index(c);
  if (index < 0) return 0;
  // The row (index / 6) picks the ascender pattern and the column (index % 6) the descender
  // pattern.
  const int ascenders = Two_Of_Four[index / 6], descenders = Two_Of_Four[index % 6];
  int descriptor = 0;
  for (int bar = 0; bar < 4; ++bar) {
    const int bit = 3 - bar;
    // Each bar joins its ascender bit (value 2) and descender bit (value 1); "A" (row 1, column 4)
    // gives bars 1, 2, 1, 2, packed as 0x1212.
    const int state = ((ascenders >> bit) & 1) * 2 + ((descenders >> bit) & 1);
    descriptor = descriptor << 4 | state;
  }
  return descriptor;
}

QString LinRoyalMailBarcode::_encodeChar(char c) const {
  // Eight modules, a bar and a space four times; an unknown character gets none.
  return royal_mail_index(QLatin1Char(c)) >= 0 ? QStringLiteral("10101010") : QString();
}

bool LinRoyalMailBarcode::isContentValid() const {
  return std::all_of(content_.begin(), content_.end(),
                     [](QChar c) { return royal_mail_index(c) >= 0; });
}

QString LinRoyalMailBarcode::contentRefusal() const {
  for (QChar c : content_)
    if (royal_mail_index(c) < 0)
      return QStringLiteral("%1 is not one of its characters (it takes digits and letters only)")
          .arg(Character_Name(c));
  return {};
}

void LinRoyalMailBarcode::generateChecksum() {
  int row = 0, col = 0;
  for (QChar c : content_) {
    const int index = royal_mail_index(c);
    if (index < 0) continue;
    // Rows and columns are counted from 1, summed modulo 6, and the final step takes 1 off again,
    // wrapping 0 to 5. "A" alone gives row 2, column 5, back to row 1, column 4, which is "A";
    // "AA" ends at row 3, column 3, which is "L".
    row = (row + index / 6 + 1) % 6;
    col = (col + index % 6 + 1) % 6;
  }
  row = row == 0 ? 5 : row - 1;
  col = col == 0 ? 5 : col - 1;
  setCheckDigit(Royal_Mail_Chars[6 * row + col]);
}

int LinRoyalMailBarcode::_barDescriptor(int module) const {
  // Module 0 is the initiator's start bar, an ascender.
  if (module <= 0) return 2;
  const int n = int(content_.size());
  // Characters, the check character included, start at module 2 and take 8 modules each.
  if (module < 8 * (n + 1) + 2) {
    const int position = (module - 2) / 8;
    const QChar c = position < n ? content_.at(position) : QChar(checkDigit());
    // Offsets 0..7 inside the character map to bars 0..3; bar 0 takes the highest nibble.
    const int bar = (module - 2) % 8 / 2;
    return royalmail_characterDescriptor(c) >> (4 * (3 - bar)) & 0xF;
  }
  // Past the check character lies the terminator bar, a full bar.
  return 3;
}

float LinRoyalMailBarcode::barTop(int module) const {
  // A tracker spans 1.9 mm to 3.15 mm; an ascender lifts the top to 5.05 mm and a descender drops
  // the bottom to 0.
  return (_barDescriptor(module) & 2 ? 5.05f : 3.15f) * Points_Per_Mm;
}

float LinRoyalMailBarcode::barBottom(int module) const {
  return _barDescriptor(module) & 1 ? 0.0f : 1.9f * Points_Per_Mm;
}
