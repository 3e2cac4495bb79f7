/*
 * Implements the behaviour every linear model shares: initialisation, text-band sizes, validation
 * and refusal wording, the default bar string and width, captions and bar lengths. Validation and
 * the bar string both go through asciiContent() and the virtual _encodeChar(), so a symbology
 * mostly supplies per-character patterns; the base pattern accepts every character. The width is
 * always derived from completeBarcode(), so anything that changes the content, the check character
 * or the start and stop patterns must be followed by calculateWidth().
 */
#include "barcode/LinBarcode.h"

#include "barcode/Barcode_Gen.h"

// Only the 26 ASCII small letters move down by 32 ("a", 97, becomes "A", 65); other letters stay
// as they are, so hasAsciiForm() gives the same answer before and after.
QString Ascii_Upper(const QString& text) {
  QString upper = text;
  for (QChar& c : upper)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return upper;
}

bool LinBarcode::initWithContent(const std::optional<QString>& content, bool printsCaption) {
  return initWithContent(content, printsCaption, 0.936f, 36.0f, 6.0f, -1);
}

bool LinBarcode::initWithContent(const std::optional<QString>& content, bool printsCaption,
                                 float andBarWidth, float andHeight, float andFontSize,
                                 int andCheckDigit) {
  // An absent value stores nothing; the caller gets false and the model keeps its defaults.
  if (!content) return false;
  // setContent is virtual, so a symbology's normalisation of the value runs here, before the width
  // is measured.
  setContent(*content);
  setPrintsCaption(printsCaption);
  barWidth_ = andBarWidth;
  height_ = andHeight;
  caption_fontSize_ = andFontSize;
  // The check digit goes in before the width is computed, so that the width counts the
  // check character the model has (a new model's 0 is not one).
  setCheckDigit(andCheckDigit);
  calculateWidth();
  return true;
}

void LinBarcode::setCaptionFontSize(float size) {
  caption_fontSize_ = size;
  // The size argument does not enter the band; only the settings' font at this moment is measured.
  captionHeight_ = Barcode_Band_Height(Barcode_Gen_Var->value_font);
}

void LinBarcode::setHeaderFontSize(float size) {
  header_fontSize_ = size;
  const Barcode_Gen& settings = *Barcode_Gen_Var;
  headerHeight_ = Barcode_Band_Height(settings.header_font);
  headerWidth_ = Barcode_Text_Width(header_, settings.header_font);
}

void LinBarcode::setFooterFontSize(float size) {
  footer_fontSize_ = size;
  const Barcode_Gen& settings = *Barcode_Gen_Var;
  footerHeight_ = Barcode_Band_Height(settings.footer_font);
  footerWidth_ = Barcode_Text_Width(footer_, settings.footer_font);
}

bool LinBarcode::hasAsciiForm() const {
  for (QChar c : content_)
    if (c.unicode() > 127) return false;
  return true;
}

QByteArray LinBarcode::asciiContent() const {
  // The ASCII check first makes toLatin1() lossless, since every code below 128 maps to the same
  // byte.
  if (!hasAsciiForm()) return {};
  return content_.toLatin1();
}

// Every character gets the same pattern, so a plain model accepts any ASCII value.
QString LinBarcode::_encodeChar(char) const { return QStringLiteral("1010"); }

bool LinBarcode::isContentValid() const {
  if (!hasAsciiForm()) return false;
  // One character without a pattern makes the whole value invalid.
  for (char c : asciiContent())
    if (_encodeChar(c).isEmpty()) return false;
  return true;
}

QString LinBarcode::Character_Name(QChar c) {
  // Control codes print as two hex digits, for example a tab as "the control character 0x09".
  if (c.unicode() < 32 || c.unicode() == 127)
    return QStringLiteral("the control character 0x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
  return QStringLiteral("\u201c%1\u201d").arg(c);
}

QString LinBarcode::characterRefusal() const {
  for (QChar c : content_)
    if (c.unicode() > 127)
      return QStringLiteral("%1 is not an ASCII character").arg(Character_Name(c));
  // The non-ASCII pass above runs first, so this loop only sees values that have an ASCII form.
  for (char c : asciiContent()) {
    if (!_encodeChar(c).isEmpty()) continue;
    const QString taken = takenCharacters();
    return taken.isEmpty() ? QStringLiteral("%1 is not one of its characters")
                                 .arg(Character_Name(QLatin1Char(c)))
                           : QStringLiteral("%1 is not one of its characters (it takes %2)")
                                 .arg(Character_Name(QLatin1Char(c)), taken);
  }
  return {};
}

QString LinBarcode::contentRefusal() const {
  if (isContentValid()) return {};
  const QString refusal = characterRefusal();
  // A value whose characters all encode but that breaks another rule of the symbology gets this
  // general wording unless the symbology overrides contentRefusal.
  return refusal.isEmpty() ? QStringLiteral("the value breaks the symbology's rules") : refusal;
}

QString LinBarcode::barcode() const {
  QString bars;
  if (!hasAsciiForm()) return bars;
  for (char c : asciiContent()) bars += _encodeChar(c);
  // The check character is encoded as one more character through the same pattern function, so a
  // symbology that stores a character code (Code 39 stores a letter) gets that character's
  // pattern.
  if (checkDigit() != -1) bars += _encodeChar(char(checkDigit()));
  return bars;
}

void LinBarcode::calculateWidth() { width_ = float(completeBarcode().size()) * barWidth_; }

QString LinBarcode::leftCaption() const { return content_.left(digitsToLeft()); }

QString LinBarcode::rightCaption() const {
  const int n = digitsToRight();
  return n > 0 ? content_.right(n) : QString();
}

QString LinBarcode::caption() const {
  const int left = digitsToLeft(), right = digitsToRight();
  if (left == 0 && right == 0) return content_;
  // With content "12345", one character left and one right, the caption is "234"; the max keeps a
  // short content from giving a negative length.
  return content_.mid(left, std::max<qsizetype>(0, content_.size() - left - right));
}

float LinBarcode::barTop(int) const {
  const Barcode_Gen& settings = *Barcode_Gen_Var;
  float top = height_;
  // Band heights are stored in inches, hence the factor 72 to points; each printed band also gives
  // up its margin.
  if (printsCaption()) top -= captionHeight_ * 72 + settings.value_margin;
  if (printsHeader()) top -= headerHeight_ * 72 + settings.header_margin;
  if (printsFooter()) top -= footerHeight_ * 72 + settings.footer_margin;
  return top - 2 * settings.TB_margin;
}

float LinBarcode::barBottom(int) const {
  float bottom = 0;
  if (printsCaption()) bottom += captionHeight_ * 72;
  if (printsHeader()) bottom += headerHeight_ * 72;
  if (printsFooter()) bottom += footerHeight_ * 72;
  return bottom;
}
