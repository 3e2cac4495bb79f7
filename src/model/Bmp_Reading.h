/*
 * Reads uncompressed BMP files. bmp_layout parses the file and info headers, bit masks and colour
 * table into a Bmp_Layout. Bmp_Rows then decodes one row at a time into QRgb values, top row
 * first. Bmp_Rows seeks to each stored row, so the device must be seekable, and the layout it is
 * given must outlive it. A layout whose ok is false is a file this code does not handle.
 */
#pragma once
// BMP files: the layout of an uncompressed BMP and its rows read where they lie.

#include "model/Picture_Rows.h"

#include <QtEndian>

#include <array>
#include <bit>
#include <cstdlib>

namespace picture_reading {

// An uncompressed BMP (1, 4, 8, 16, 24 or 32 bits a pixel, bit fields too): each row read
// where it lies (most BMPs store their rows bottom up).
struct Bmp_Layout {
  bool ok = false;
  QSize size;
  bool top_down = false;
  int bits = 0;
  qint64 pixels_at = 0;  // offset of the pixel data
  qint64 stride = 0;
  std::array<quint32, 4> masks{};  // red, green, blue, alpha (16 and 32 bits)
  std::vector<QRgb> palette;
  int dpm_x = 0, dpm_y = 0;
  // Its pixels lie within its own header, or the file ends in its masks or colour table:
  // no decoder can read it.
  bool damaged = false;
};

inline Bmp_Layout bmp_layout(QIODevice& device) {
  Bmp_Layout layout;
  // Peeks without consuming: the 14-byte file header plus up to the largest, 124-byte, info
  // header. Anything shorter than a 40-byte info header is refused.
  const QByteArray head = device.peek(14 + 124);
  if (head.size() < 14 + 40 || !head.startsWith("BM")) return layout;
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  const quint32 header = qFromLittleEndian<quint32>(h + 14);
  // The info header size must be between 40 and 124, and the whole header must have been peeked.
  if (header < 40 || header > 124 || head.size() < qsizetype(14 + header)) return layout;
  const qint32 width = qFromLittleEndian<qint32>(h + 18),
               height = qFromLittleEndian<qint32>(h + 22);
  const int bits = qFromLittleEndian<quint16>(h + 28);
  const quint32 compression = qFromLittleEndian<quint32>(h + 30);
  quint32 colours = qFromLittleEndian<quint32>(h + 46);
  // INT32_MIN is refused because std::abs of it overflows; a negative height means the rows are
  // stored top down.
  if (width <= 0 || height == 0 || height == INT32_MIN) return layout;
  layout.size = QSize(width, std::abs(height));
  layout.top_down = height < 0;
  layout.bits = bits;
  layout.pixels_at = qFromLittleEndian<quint32>(h + 10);
  // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 = 3 words,
  // so 12 bytes.
  layout.stride = ((qint64(width) * bits + 31) / 32) * 4;
  const qint32 dpm_x = qFromLittleEndian<qint32>(h + 38), dpm_y = qFromLittleEndian<qint32>(h + 42);
  // Negative pixels-per-metre values become 0.
  layout.dpm_x = std::max(0, dpm_x);
  layout.dpm_y = std::max(0, dpm_y);
  qint64 after_header = 14 + header;
  if (compression == 0) {  // BI_RGB
    // Without bit fields, 16 bits a pixel means 5 bits each for red, green and blue, and 24 or 32
    // bits mean 8 each; neither has alpha.
    if (bits == 16) layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (bits == 32 || bits == 24) layout.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  } else if (compression == 3 && (bits == 16 || bits == 32)) {  // BI_BITFIELDS
    QByteArray masks;
    // Info headers of 52 bytes or more carry the masks themselves. A 40-byte header is followed by
    // 12 bytes of masks, which after_header then moves past.
    if (header >= 52) {
      masks = head.mid(14 + 40, 16);
    } else {
      if (!device.seek(after_header)) return layout;
      masks = device.read(12);
      after_header += 12;
    }
    if (masks.size() < 12) {
      layout.damaged = true;
      return layout;
    }
    const auto* m = reinterpret_cast<const uchar*>(masks.constData());
    for (int i = 0; i < 3; ++i) layout.masks[size_t(i)] = qFromLittleEndian<quint32>(m + 4 * i);
    // Only a header of 56 bytes or more has an alpha mask; otherwise it stays 0 and Bmp_Rows makes
    // opaque pixels.
    if (header >= 56 && masks.size() >= 16) layout.masks[3] = qFromLittleEndian<quint32>(m + 12);
  } else {
    return layout;  // run lengths, embedded JPEG or PNG: not here
  }
  if (bits <= 8) {
    if (bits != 1 && bits != 4 && bits != 8) return layout;
    // A zero or too large colour count means a full table: 8 bits with a count of 0 reads 256
    // entries.
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
    if (!device.seek(after_header)) return layout;
    const QByteArray table = device.read(qint64(colours) * 4);
    if (table.size() < qsizetype(colours) * 4) {
      layout.damaged = true;
      return layout;
    }
    const auto* t = reinterpret_cast<const uchar*>(table.constData());
    // The palette always has 2^bits entries, with unlisted ones black, so any index a row yields
    // is in range. File entries are stored as blue, green, red, then a spare byte.
    layout.palette.assign(size_t(1) << bits, qRgb(0, 0, 0));
    for (quint32 i = 0; i < colours; ++i)
      layout.palette[i] = qRgb(t[4 * i + 2], t[4 * i + 1], t[4 * i]);
  } else if (bits != 16 && bits != 24 && bits != 32) {
    return layout;
  }
  // Pixel data that starts before the end of the headers, masks and table marks the file damaged.
  if (layout.pixels_at < after_header) {
    layout.damaged = true;
    return layout;
  }
  layout.ok = true;
  return layout;
}

class Bmp_Rows : public Row_Source {
 public:
  Bmp_Rows(QIODevice& device, const Bmp_Layout& layout)
      : device_(device), layout_(layout), raw_(size_t(layout.stride)) {
    alpha_ = layout.masks[3] != 0;
    dpm_x = layout.dpm_x;
    dpm_y = layout.dpm_y;
  }
  bool Next(QRgb* row) override {
    const int height = layout_.size.height();
    if (y_ >= height) return false;
    // Rows come out top first: for a bottom-up image of height 4, the first call reads stored row
    // 3.
    const int stored_row = layout_.top_down ? y_ : height - 1 - y_;
    ++y_;
    // Each row is sought on its own; a failed seek or a short read sets error_ and ends reading.
    if (!device_.seek(layout_.pixels_at + qint64(stored_row) * layout_.stride) ||
        device_.read(reinterpret_cast<char*>(raw_.data()), layout_.stride) != layout_.stride) {
      error_ = QStringLiteral("the data ends early");
      return false;
    }
    const int width = layout_.size.width();
    const uchar* r = raw_.data();
    switch (layout_.bits) {
      case 1:
      case 4:
      case 8: {
        const int bits = layout_.bits, per_byte = 8 / bits, mask = (1 << bits) - 1;
        for (int x = 0; x < width; ++x) {
          // Pixels are packed high bits first: at 4 bits, x = 0 takes the byte's top nibble (shift
          // 4) and x = 1 the low one (shift 0).
          const int index = (r[x / per_byte] >> (8 - bits * (x % per_byte + 1))) & mask;
          row[x] = layout_.palette[size_t(index)];
        }
        return true;
      }
      case 24:
        for (int x = 0; x < width; ++x, r += 3) row[x] = qRgb(r[2], r[1], r[0]);
        return true;
      default: {
        const int bytes = layout_.bits / 8;
        for (int x = 0; x < width; ++x, r += bytes) {
          const quint32 v =
              bytes == 4 ? qFromLittleEndian<quint32>(r) : qFromLittleEndian<quint16>(r);
          const int red = channel(v, 0), green = channel(v, 1), blue = channel(v, 2);
          // Alpha pixels are stored premultiplied.
          row[x] = alpha_ ? qPremultiply(qRgba(red, green, blue, channel(v, 3)))
                          : qRgb(red, green, blue);
        }
        return true;
      }
    }
  }

 private:
  // Scales a masked field to 0..255: mask 0x7C00 gives shift 10 and top 31, so a field value of 16
  // becomes 16 * 255 / 31 = 131. A zero mask yields 0.
  int channel(quint32 value, int which) const {
    const quint32 mask = layout_.masks[size_t(which)];
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const quint32 top = mask >> shift;
    return int(((value & mask) >> shift) * 255u / top);
  }
  QIODevice& device_;
  // A reference to the caller's layout, not a copy, so the layout must stay alive while rows are
  // read.
  const Bmp_Layout& layout_;
  std::vector<uchar> raw_;
  int y_ = 0;
};

}  // namespace picture_reading
