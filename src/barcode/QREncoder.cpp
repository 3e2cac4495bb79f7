/*
 * Wraps QR_Encoder for the designer. Capacity reads, from a table built once, how many characters
 * of a mode a version and level hold, and its four-argument form first takes off the ECI header.
 * encodeCStringWithECLevel checks the bytes against that capacity, runs QR_Encoder and copies its
 * module array into a DataMatrix. encodeWithECLevel and Refusal both pass text through it as
 * UTF-8, adding the UTF-8 ECI only when a byte is beyond ASCII. Refusal encodes again and, when no
 * symbol results, builds its explanation from the same capacity, and renderDataMatrix turns a grid
 * into a picture of whole, equal square modules.
 */
#include "barcode/QREncoder.h"

#include "barcode/Picture_Resolution.h"
#include "barcode/QR_Encoder.h"
#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace {

// Characters of a mode that fit into the data bits of a version group after the header bits
// (ISO/IEC 18004's data capacity table is this with no header).
int Characters_In(int mode, int bits, int g) {
  // Widths of the character count indicator in each mode for version groups 0, 1 and 2; the 4
  // subtracted below is the mode indicator.
  static constexpr int numeral[3] = {10, 12, 14}, alpha[3] = {9, 11, 13}, byte8[3] = {8, 16, 16},
                       kanji[3] = {8, 10, 12};
  int left = 0;
  switch (mode) {
    case 0:
      left = bits - 4 - numeral[g];
      // Numeric mode packs three digits in 10 bits, two in 7 and one in 4. With 100 bits in group
      // 0, left = 100 - 4 - 10 = 86, which gives 8 x 3 = 24 digits from 80 bits; the remaining 6
      // bits (at least 4) hold one more digit, so the result is 25.
      return left < 0 ? 0 : (left / 10) * 3 + (left % 10 >= 7 ? 2 : left % 10 >= 4 ? 1 : 0);
    case 1:
      left = bits - 4 - alpha[g];
      // Alphanumeric mode packs two characters in 11 bits, and a last single character in 6.
      return left < 0 ? 0 : (left / 11) * 2 + (left % 11 >= 6 ? 1 : 0);
    // Byte mode takes 8 bits per byte; the Kanji branch below takes 13 bits per character.
    case 2: left = bits - 4 - byte8[g]; return left < 0 ? 0 : left / 8;
    default: left = bits - 4 - kanji[g]; return left < 0 ? 0 : left / 13;
  }
}

// Versions 1 to 9 are group 0, 10 to 26 group 1 and 27 to 40 group 2, matching the three columns
// of the indicator width tables.
int Version_Group_Of(int version) { return version >= 27 ? 2 : version >= 10 ? 1 : 0; }

// Character capacities by mode, (version - 1) x 4 + level.
struct Capacity_Tables {
  // Each mode has 40 versions times 4 levels, so 160 entries; version 2 at level 3 is entry (2 -
  // 1) x 4 + 3 = 7.
  std::array<std::array<int, 160>, 4> table{};
  Capacity_Tables() {
    for (int v = 1; v <= 40; ++v)
      for (int level = 0; level < 4; ++level)
        for (int mode = 0; mode < 4; ++mode)
          table[mode][(v - 1) * 4 + level] =
              Characters_In(mode, QR_Encoder::DataBitSize(v, level), Version_Group_Of(v));
  }
};

// The tables are built on the first call, as a function-local static, and every later Capacity
// call shares them.
const Capacity_Tables& Capacities() {
  static const Capacity_Tables tables;
  return tables;
}

// Bytes beyond 7-bit ASCII need their encoding marked for every reader to take them alike.
bool Needs_Eci(const QByteArray& bytes) {
  // One byte above 127 is enough to need the mark, because UTF-8 text is plain ASCII exactly when
  // every byte is 127 or below.
  for (char c : bytes)
    if (static_cast<unsigned char>(c) > 127) return true;
  return false;
}

}  // namespace

// ---- DataMatrix -------------------------------------------------------------------------

DataMatrix::DataMatrix(int dimension)
    : dimension_(std::max(dimension, 0)),
      data_(static_cast<size_t>(dimension_) * static_cast<size_t>(dimension_), 0) {}

// Cells are stored row after row, so a coordinate outside 0 .. dimension - 1 is dropped rather
// than spilling into a neighbouring row.
void DataMatrix::set(std::uint8_t value, int x, int y) {
  if (x < 0 || y < 0 || x >= dimension_ || y >= dimension_) return;
  data_[static_cast<size_t>(y) * dimension_ + x] = value;
}

std::uint8_t DataMatrix::valueAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= dimension_ || y >= dimension_) return 0;
  return data_[static_cast<size_t>(y) * dimension_ + x];
}

QString DataMatrix::description() const {
  QString text;
  text.reserve(dimension_ * (dimension_ + 1));
  for (int y = 0; y < dimension_; ++y) {
    for (int x = 0; x < dimension_; ++x) text += QString::number(valueAt(x, y));
    text += QLatin1Char('\n');
  }
  return text;
}

// ---- QREncoder --------------------------------------------------------------------------

int QREncoder::Capacity(int mode, int version, int level) {
  // An argument out of range gives 0, so the table is never indexed past its 160 entries.
  if (mode < 0 || mode > 3 || version < 1 || version > 40 || level < 0 || level > 3) return 0;
  return Capacities().table[mode][(version - 1) * 4 + level];
}

// Computed directly rather than read from the table, because the ECI header bits come off the data
// bits before the per-mode packing, and the table has no ECI column.
int QREncoder::Capacity(int mode, int version, int level, int eci) {
  if (mode < 0 || mode > 3 || version < 1 || version > 40 || level < 0 || level > 3) return 0;
  return Characters_In(mode, QR_Encoder::DataBitSize(version, level) - QR_Encoder::EciHeaderBits(eci),
                       Version_Group_Of(version));
}

std::unique_ptr<DataMatrix> QREncoder::encodeCStringWithECLevel(int level, int version,
                                                                const QByteArray& cstring, int eci) {
  try {
    // A level or version outside its range gives nullptr before any encoder is built.
    if (level < 0 || level > 3 || version < 0 || version > 40) return nullptr;
    // Only the bytes before the first zero byte count, so a seven-byte array with a zero byte at
    // index 2 is encoded as two bytes.
    const qsizetype zero = cstring.indexOf('\0');
    const qsizetype length = zero < 0 ? cstring.size() : zero;
    const auto* bytes = reinterpret_cast<const unsigned char*>(cstring.constData());

    auto encoder = std::make_unique<QR_Encoder>();
    encoder->m_bKanjiMode = false;  // text arrives as UTF-8
    encoder->m_nEci = eci;
    // "Auto" takes the smallest version that holds the data, so only what no version holds
    // is refused here; a fixed version is checked against its own capacity, which the ECI
    // header shares.
    if (length > QR_Encoder::MAX_SOURCE_BYTES) return nullptr;
    // The mode is taken from the bytes before the capacity check, because capacity depends on the
    // mode.
    const int mode = encoder->Get_Encoding_Mode(bytes, int(length));
    // For Auto the check uses version 40, the largest, so any length that version holds is passed
    // on and the encoder picks the version itself.
    if (Capacity(mode, version == 0 ? 40 : version, level, eci) < length) return nullptr;

    // The result is a grid of dimension 0 rather than nullptr when the value is empty or the
    // encoder fails, so callers can tell this case from a range or capacity refusal.
    auto grid = std::make_unique<DataMatrix>(0);
    if (length > 0 && encoder->EncodeData(level, version, true, -1, bytes, int(length))) {
      const int n = encoder->m_nSymbleSize;
      grid = std::make_unique<DataMatrix>(n);
      // m_byModuleData is indexed [x][y] and the grid is filled on the same axes; any module value
      // other than 1 becomes light.
      for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) grid->set(encoder->m_byModuleData[x][y] == 1 ? 1 : 0, x, y);
    }
    return grid;
  } catch (const std::exception& e) {
    // Any std::exception from the encoder is logged and then returned as nullptr, the same as a
    // refusal.
    Show_NSLog_Message(QString::fromLocal8Bit(e.what()));
    return nullptr;
  }
}

std::unique_ptr<DataMatrix> QREncoder::encodeWithECLevel(int level, int version,
                                                         const QString& string) {
  const QByteArray bytes = string.toUtf8();
  return encodeCStringWithECLevel(level, version, bytes, Needs_Eci(bytes) ? kEci_Utf8 : -1);
}

QString QREncoder::Refusal(int level, int version, const QString& string) {
  const QByteArray bytes = string.toUtf8();
  const std::unique_ptr<DataMatrix> grid =
      encodeCStringWithECLevel(level, version, bytes, Needs_Eci(bytes) ? kEci_Utf8 : -1);
  // The encoding is repeated, and only a failure is explained; a symbol with modules gives an
  // empty string.
  if (grid && grid->dimension() > 0) return {};
  if (level < 0 || level > 3 || version < 0 || version > 40)
    return QStringLiteral("the version or error-correction level is not one a QR Code has");
  // A zero byte gets its own reason, because encoding stops at the first one.
  if (bytes.contains('\0')) return QStringLiteral("a QR Code value cannot hold the character 0x00");
  QR_Encoder encoder;
  encoder.m_bKanjiMode = false;
  const int eci = Needs_Eci(bytes) ? kEci_Utf8 : -1;
  encoder.m_nEci = eci;
  // The mode scan reads at most one byte past the encoder's limit, which is enough for the mode
  // without scanning an overly long value in full.
  const int length = int(std::min<qsizetype>(bytes.size(), QR_Encoder::MAX_SOURCE_BYTES + 1));
  const int mode =
      encoder.Get_Encoding_Mode(reinterpret_cast<const unsigned char*>(bytes.constData()), length);
  static const char* const kinds[] = {"digits", "characters", "bytes", "Kanji characters"};
  const char* kind = kinds[std::clamp(mode, 0, 3)];
  // The level was range-checked above, so it indexes one of the four letters.
  const QString level_name = QString(QLatin1Char("LMQH"[level]));
  // The limit uses the same ECI as the encoding, so the number stated is the one the check
  // compared against.
  const int most = Capacity(mode, version == 0 ? 40 : version, level, eci);
  const QString symbol = version == 0 ? QStringLiteral("the largest QR Code (version 40)")
                                      : QStringLiteral("a QR Code of version %1").arg(version);
  // The value's size is counted in bytes in byte mode, and in QString characters in the other
  // modes.
  return QStringLiteral(
             "%1 holds at most %2 %3 at error-correction level %4, and the value has "
             "%5 (a lower level or a larger version holds more)")
      .arg(symbol)
      .arg(most)
      .arg(QLatin1String(kind), level_name)
      .arg(mode == 2 ? bytes.size() : string.size());
}

Picture QREncoder::renderDataMatrix(const DataMatrix* grid, int imageDimension) {
  return renderDataMatrix(grid, imageDimension, USED_DPI_VALUE.load());
}

Picture QREncoder::renderDataMatrix(const DataMatrix* grid, int imageDimension, double dpi,
                                    QString* failure) {
  if (!grid || grid->dimension() == 0) return {};
  const int n = grid->dimension();
  // Raising d to at least n keeps m = d / n at 1 or more.
  const int d = std::max(imageDimension, n);
  QImage image(d, d, QImage::Format_RGBA8888);
  if (image.isNull()) {
    const QString reason = QStringLiteral("Unable to draw a QR Code picture of %1 pixels.").arg(d);
    if (failure) *failure = reason;
    else Show_MessageBox(reason);
    return {};
  }
  // Each module gets m x m pixels, and the rest is split around the grid. For n = 21 and d = 100:
  // m = 4, the grid spans 84 pixels, rest = 16 and lead = 8, so pixels 8 through 91 hold modules.
  const int m = d / n;
  const int rest = d - m * n;
  const int lead = rest / 2;
  // Bytes are in RGBA order; the margin is white with alpha 0, so whatever lies below it shows
  // through.
  const uchar margin[4] = {255, 255, 255, 0};
  const uchar light[4] = {255, 255, 255, 255};
  const uchar dark[4] = {0, 0, 0, 255};
  auto put = [](uchar* pixel, const uchar* value) { std::memcpy(pixel, value, 4); };
  for (int py = 0; py < d; ++py) {
    uchar* row = image.scanLine(py);
    const int gy = py - lead;
    // A pixel belongs to the margin when its row or column falls outside lead .. lead + m x n - 1;
    // otherwise gx / m and gy / m pick its module.
    const bool margin_row = gy < 0 || gy >= m * n;
    for (int px = 0; px < d; ++px) {
      const int gx = px - lead;
      if (margin_row || gx < 0 || gx >= m * n)
        put(row + 4 * px, margin);
      else
        put(row + 4 * px, grid->valueAt(gx / m, gy / m) ? dark : light);
    }
  }
  // The picture measures d points as well as d pixels, so before Increase_DPI each module is m
  // points wide.
  return Increase_DPI(Picture(std::move(image), QSizeF(d, d)), dpi);
}
