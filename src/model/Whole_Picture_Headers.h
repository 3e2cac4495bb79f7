#pragma once
// Pictures Qt's readers decode whole (GIF, ICO and CUR, PBM, PGM and PPM): the size their
// header gives, read here before any decoder sees the file, and what the decoder holds
// besides the picture it makes.

#include <QIODevice>
#include <QSize>
#include <QString>

namespace picture_reading {

struct Whole_Picture_Header {
  // The picture the decoder makes: an icon's first picture at its own size (a PNG inside
  // says its size in its own header, whatever the icon's directory says), a PNM's size;
  // invalid for a file none of these, or one whose header gives no size (a GIF's screen is
  // known to the reader already).
  QSize size;
  // What the decoder holds besides that picture: a GIF's screen as it was before a frame
  // that puts it back ("restore to previous"), an icon's picture data as stored.
  qint64 extra_bytes = 0;
  QString format;  // "GIF", "ICO", "CUR", "PBM", "PGM", "PPM"; empty when none of these
};

Whole_Picture_Header whole_picture_header(QIODevice& device);

}  // namespace picture_reading
