#include "model/Whole_Picture_Headers.h"

#include "model/Picture_Rows.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>

namespace picture_reading {

namespace {


// A GIF up to its first picture (the one Qt decodes): when the control block before it says
// the screen is put back after it, Qt keeps a copy of the screen under it meanwhile.
Whole_Picture_Header gif_header(QIODevice& device) {
  Whole_Picture_Header header;
  header.format = QStringLiteral("GIF");
  const QByteArray head = device.read(13);
  if (head.size() < 13) return header;
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  const QSize screen(qFromLittleEndian<quint16>(h + 6), qFromLittleEndian<quint16>(h + 8));
  if (h[10] & 0x80) device.skip(3 * (qint64(2) << (h[10] & 7)));
  bool restores = false;
  char byte = 0;
  while (device.getChar(&byte)) {
    if (uchar(byte) == 0x2C) {  // the first picture
      const QByteArray at = device.read(8);
      if (at.size() < 8) return header;
      const auto* a = reinterpret_cast<const uchar*>(at.constData());
      const QSize frame(qFromLittleEndian<quint16>(a + 4), qFromLittleEndian<quint16>(a + 6));
      if (restores) header.extra_bytes = 4 * std::max(pixels_of(screen), pixels_of(frame));
      return header;
    }
    if (uchar(byte) != 0x21) return header;  // the end, or not a GIF
    char label = 0;
    if (!device.getChar(&label)) return header;
    // Sub-blocks up to an empty one; a control block's first says how the frame goes.
    bool first = true;
    char length = 0;
    while (device.getChar(&length) && length != 0) {
      const QByteArray block = device.read(uchar(length));
      if (block.size() < uchar(length)) return header;
      if (first && uchar(label) == 0xF9 && block.size() >= 1)
        restores = ((uchar(block[0]) >> 2) & 7) == 3;
      first = false;
    }
  }
  return header;
}

// An icon's directory, and its first picture's own header when it is a PNG (its IHDR).
Whole_Picture_Header icon_header(QIODevice& device, bool cursor) {
  Whole_Picture_Header header;
  header.format = cursor ? QStringLiteral("CUR") : QStringLiteral("ICO");
  const QByteArray directory = device.read(6 + 16);
  if (directory.size() < 22) return header;
  const auto* d = reinterpret_cast<const uchar*>(directory.constData());
  if (qFromLittleEndian<quint16>(d + 4) == 0) return header;
  const qint64 bytes = qFromLittleEndian<quint32>(d + 6 + 8);
  const qint64 offset = qFromLittleEndian<quint32>(d + 6 + 12);
  if (!device.seek(offset)) return header;
  const QByteArray picture = device.read(24);
  if (picture.size() < 24) return header;
  const auto* p = reinterpret_cast<const uchar*>(picture.constData());
  header.extra_bytes = std::clamp<qint64>(bytes, 0, device.size());
  if (picture.startsWith("\x89PNG\r\n\x1a\n")) {
    const quint32 width = qFromBigEndian<quint32>(p + 16), height = qFromBigEndian<quint32>(p + 20);
    header.size = QSize(int(std::min<quint32>(width, 0x7fffffff)),
                        int(std::min<quint32>(height, 0x7fffffff)));
  } else {
    // A bitmap is decoded at the directory's size (0 is 256).
    header.size = QSize(d[6] == 0 ? 256 : d[6], d[7] == 0 ? 256 : d[7]);
  }
  return header;
}

// P1 to P6: the magic number, then the width and height, each after white space and
// comments (from '#' to the end of the line).
Whole_Picture_Header pnm_header(QIODevice& device) {
  Whole_Picture_Header header;
  const QByteArray head = device.read(4096);
  const char kind = head.size() >= 2 ? head[1] : '0';
  header.format = kind == '1' || kind == '4'   ? QStringLiteral("PBM")
                  : kind == '2' || kind == '5' ? QStringLiteral("PGM")
                                               : QStringLiteral("PPM");
  qsizetype at = 2;
  qint64 numbers[2] = {-1, -1};
  for (qint64& number : numbers) {
    while (at < head.size()) {
      if (head[at] == '#') {
        while (at < head.size() && head[at] != '\n' && head[at] != '\r') ++at;
      } else if (head[at] == ' ' || (head[at] >= '\t' && head[at] <= '\r')) {
        ++at;
      } else {
        break;
      }
    }
    if (at >= head.size() || head[at] < '0' || head[at] > '9') return header;
    number = 0;
    while (at < head.size() && head[at] >= '0' && head[at] <= '9' && number <= 0x7fffffff)
      number = number * 10 + (head[at++] - '0');
  }
  header.size = QSize(int(std::min<qint64>(numbers[0], 0x7fffffff)),
                      int(std::min<qint64>(numbers[1], 0x7fffffff)));
  return header;
}

}  // namespace

Whole_Picture_Header whole_picture_header(QIODevice& device) {
  const QByteArray head = device.peek(4);
  if (head.size() < 4 || !device.seek(0)) return {};
  if (head.startsWith("GIF8")) return gif_header(device);
  if (head.startsWith(QByteArray("\0\0\1\0", 4)) || head.startsWith(QByteArray("\0\0\2\0", 4)))
    return icon_header(device, head[2] == 2);
  if (head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
      (head[2] == ' ' || (head[2] >= '\t' && head[2] <= '\r') || head[2] == '#'))
    return pnm_header(device);
  return {};
}

}  // namespace picture_reading
