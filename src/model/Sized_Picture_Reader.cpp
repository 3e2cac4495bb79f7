#include "model/Sized_Picture_Reader.h"

#include "model/Bmp_Reading.h"
#include "model/Jpeg_Reading.h"
#include "model/Picture_Rows.h"
#include "model/Png_Reading.h"
#include "model/Tiff_Reading.h"
#include "model/Webp_Reading.h"
#include "model/Whole_Picture_Headers.h"
#include "platform/Bounded_File.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <tiffio.h>

using namespace picture_reading;

// ---- The reader ------------------------------------------------------------------------

namespace {

QString megabytes(qint64 bytes) { return grouped((bytes + (1 << 20) - 1) >> 20); }

// "a PNG", "an interlaced PNG", "a GIF"...
QString a_format(const QString& format) {
  if (format.isEmpty()) return QStringLiteral("a picture");
  const QChar first = format.front().toUpper();
  const bool vowel = QStringLiteral("AEIOU").contains(first) ||
                     format.startsWith(QLatin1String("interlaced")) ||
                     format == QLatin1String("MNG");
  return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + format;
}

QString size_text(QSize size) {
  return QStringLiteral("%1 x %2").arg(grouped(size.width()), grouped(size.height()));
}

}  // namespace

QString Sized_Picture_Reader::Size_Refusal(QSize size) {
  if (!size.isValid() || size.isEmpty()) return QStringLiteral("it is not a picture");
  if (size.width() <= Max_Side && size.height() <= Max_Side && pixels_of(size) <= Max_File_Pixels)
    return {};
  return QStringLiteral(
             "its %1 pixels are more than any camera makes (a picture may have at most "
             "%2 pixels a side and %3 million in all)")
      .arg(size_text(size), grouped(Max_Side), grouped(Max_File_Pixels / 1000000));
}

Sized_Picture_Reader::Sized_Picture_Reader(const QString& path) {
  if (path.isEmpty()) {
    refusal_ = QStringLiteral("no file is named");
    return;
  }
  QString not_opened;
  if (!Open_Regular_File(file_, path, &not_opened)) {
    refusal_ = not_opened;
    return;
  }
  device_ = &file_;
  start();
}

Sized_Picture_Reader::Sized_Picture_Reader(const QByteArray& data) {
  buffer_.setData(data);
  if (!buffer_.open(QIODevice::ReadOnly)) {
    refusal_ = QStringLiteral("it cannot be read");
    return;
  }
  device_ = &buffer_;
  start();
}

// The file is read as what its bytes are, whatever its name says.
void Sized_Picture_Reader::start() {
  const QByteArray head = device_->peek(32);
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  QSize from_header;     // the size JPEG and PNG headers give, read here (not by Qt's readers)
  bool damaged = false;  // a header no decoder reads
  bool progressive = false;
  std::optional<Jpeg_Facts> jpeg;  // a JPEG is read by us alone: Qt's reader is asked nothing
  if (head.startsWith("\x89PNG\r\n\x1a\n")) {
    // Read by libpng alone, its header by us.
    kind_ = Kind::Png;
    format_name_ = QStringLiteral("PNG");
    if (head.size() >= 29 && head.mid(12, 4) == "IHDR") {
      const quint32 width = qFromBigEndian<quint32>(h + 16),
                    height = qFromBigEndian<quint32>(h + 20);
      from_header = QSize(int(std::min<quint32>(width, 0x7fffffff)),
                          int(std::min<quint32>(height, 0x7fffffff)));
      png_interlaced_ = h[28] != 0;
      if (png_interlaced_) format_name_ = QStringLiteral("interlaced PNG");
    }
    transformation_ = jpeg_transformation(png_orientation(*device_));
  } else if (head.size() >= 2 && h[0] == 0xFF && h[1] == 0xD8) {
    const Jpeg_Facts& facts = jpeg.emplace(jpeg_facts(*device_));
    kind_ = facts.known && facts.one_scan ? Kind::Jpeg_One_Scan : Kind::Jpeg_Coefficients;
    coefficient_bytes_ = facts.known ? facts.coefficients : -1;
    from_header = facts.size;
    progressive = facts.progressive;
    format_name_ = progressive ? QStringLiteral("progressive JPEG") : QStringLiteral("JPEG");
  } else if (head.startsWith("BM")) {
    const Bmp_Layout layout = bmp_layout(*device_);
    if (layout.ok) {
      kind_ = Kind::Bmp;
      format_name_ = QStringLiteral("BMP");
    }
    from_header = layout.size;  // whatever its compression (Qt decodes the others)
    if (layout.damaged) format_name_ = QStringLiteral("BMP");
    damaged = layout.damaged;
  } else if (head.startsWith("II*") || head.startsWith(QByteArray("MM\0*", 4))) {
    const Tiff_Handle handle(*device_);
    if (!handle.tiff) {
      // No directory libtiff can read: no other reader of TIFF files has one either (Qt's
      // would seek where there is nothing, and say so on the terminal). Its size when the
      // directory gives one, and why libtiff refused it.
      format_name_ = QStringLiteral("TIFF");
      const QSize size = tiff_directory_size(*device_);
      refusal_ = size.isValid()
                     ? QStringLiteral("it is a TIFF of %1 pixels and cannot be decoded (%2)")
                           .arg(size_text(size), handle.Header_Fault())
                     : QStringLiteral("it is a TIFF whose header gives no picture size");
      return;
    }
    if (const int rows = handle.Band_Rows(); rows > 0) {
      uint32_t width = 0, height = 0;
      TIFFGetField(handle.tiff, TIFFTAG_IMAGEWIDTH, &width);
      TIFFGetField(handle.tiff, TIFFTAG_IMAGELENGTH, &height);
      kind_ = Kind::Tiff;
      tiff_scanlines_ = handle.Reads_Scanlines(rows);
      tiff_band_rows_ = tiff_scanlines_ ? 1 : rows;
      tiff_band_bytes_ = handle.Holding_Bytes(rows, tiff_scanlines_);
      // Its orientation read here too: Qt's reader, asked nothing, says nothing on the
      // terminal.
      uint16_t orientation = ORIENTATION_TOPLEFT;
      TIFFGetField(handle.tiff, TIFFTAG_ORIENTATION, &orientation);
      transformation_ = jpeg_transformation(orientation);
      from_header = QSize(int(std::min<uint32_t>(width, 0x7fffffff)),
                          int(std::min<uint32_t>(height, 0x7fffffff)));
      format_name_ = QStringLiteral("TIFF");
    } else {
      tiff_samples_ = handle.Samples_Text();
    }
  } else if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") {
    webp_ = webp_facts(*device_);
    if (webp_.known && !webp_.animated) {
      kind_ = Kind::Webp;
      format_name_ = webp_.lossless ? QStringLiteral("lossless WebP") : QStringLiteral("WebP");
    }
    from_header = webp_.size;  // an animation's canvas, which Qt decodes onto
    // Its frame and the file Qt's reader holds whole (what libwebp holds to decode a frame
    // is counted once the canvas fits: choose_held_size).
    if (webp_.animated) whole_extra_bytes_ = 4 * pixels_of(webp_.size) + device_->size();
  }
  if (!device_->seek(0)) {
    refusal_ = QStringLiteral("it cannot be read");
    return;
  }
  if (kind_ != Kind::Png && kind_ != Kind::Tiff && !jpeg) {  // read by us alone
    reader_.setDecideFormatFromContent(true);                // not from the file's name
    reader_.setDevice(device_);
    reader_.setAutoTransform(true);
  }
  if (kind_ == Kind::Other) {
    // Named by its content, not by its file name.
    const QByteArray qt_format = QImageReader::imageFormat(device_).toUpper();
    if (!device_->seek(0)) {
      refusal_ = QStringLiteral("it cannot be read");
      return;
    }
    format_name_ = qt_format == "WEBP" ? QStringLiteral("WebP") : QString::fromLatin1(qt_format);
    const Whole_Picture_Header whole = whole_picture_header(*device_);
    if (!device_->seek(0)) {
      refusal_ = QStringLiteral("it cannot be read");
      return;
    }
    if (!from_header.isValid()) from_header = whole.size;
    whole_extra_bytes_ += whole.extra_bytes;
    if (format_name_.isEmpty()) format_name_ = whole.format;
  }
  // "its W x H pixels are more than ..." becomes "it is a PNG of W x H pixels, more than ...".
  const auto refuse = [&](const QString& why) {
    const QString prefix = QStringLiteral("its %1 pixels are ").arg(size_text(stored_));
    refusal_ = format_name_.isEmpty() || !why.startsWith(prefix)
                   ? why
                   : QStringLiteral("it is %1 of %2 pixels, %3")
                         .arg(a_format(format_name_), size_text(stored_), why.mid(prefix.size()));
  };
  // A size the header gives that no picture has is refused before any decoder sees it.
  if (from_header.isValid() && !from_header.isEmpty()) {
    if (const QString why = Size_Refusal(from_header); !why.isEmpty()) {
      stored_ = shown_ = from_header;
      refuse(why);
      return;
    }
    if ((kind_ == Kind::Jpeg_One_Scan || kind_ == Kind::Jpeg_Coefficients) &&
        (from_header.width() > Max_Jpeg_Side || from_header.height() > Max_Jpeg_Side)) {
      stored_ = shown_ = from_header;
      refuse(QStringLiteral(
                 "its %1 pixels are more than a JPEG decoder reads (at most %2 pixels a side)")
                 .arg(size_text(from_header), grouped(Max_Jpeg_Side)));
      return;
    }
  }
  stored_ = kind_ == Kind::Other && !from_header.isValid() ? reader_.size() : from_header;
  if (format_name_ == QLatin1String("GIF") && head.size() >= 10 && stored_.isValid()) {
    // Qt's reader tells the first frame's size but decodes onto the whole screen, which
    // the header gives.
    const QSize screen(qFromLittleEndian<quint16>(h + 6), qFromLittleEndian<quint16>(h + 8));
    stored_ = stored_.expandedTo(screen);
  }
  if (!stored_.isValid() || stored_.isEmpty()) {
    stored_ = QSize();
    refusal_ = format_name_.isEmpty()
                   ? (device_->size() == 0 ? QStringLiteral("it is empty") : Size_Refusal(stored_))
                   : QStringLiteral("it is %1 %2")
                         .arg(a_format(format_name_),
                              jpeg && !jpeg->problem.isEmpty()
                                  ? jpeg->problem
                                  : QStringLiteral("whose header gives no picture size"));
    return;
  }
  if (jpeg)
    transformation_ = jpeg_transformation(jpeg->orientation);
  else if (kind_ != Kind::Png && kind_ != Kind::Tiff)
    transformation_ = reader_.transformation();
  turned_ = transformation_ & QImageIOHandler::TransformationRotate90;
  shown_ = turned_ ? stored_.transposed() : stored_;
  if (const QString why = Size_Refusal(stored_); !why.isEmpty()) {
    refuse(why);
    return;
  }
  if ((kind_ == Kind::Jpeg_One_Scan || kind_ == Kind::Jpeg_Coefficients) && coefficient_bytes_ < 0)
    coefficient_bytes_ = 8 * pixels_of(stored_);  // four components, unknown layout
  if (damaged) {
    refusal_ = QStringLiteral("it is %1 of %2 pixels and cannot be decoded (its data is damaged)")
                   .arg(a_format(format_name_), size_text(shown_));
    return;
  }
  choose_held_size();
}

// The largest size the picture is read at within Picture::Max_Pixels and Max_Reading_Bytes.
void Sized_Picture_Reader::choose_held_size() {
  const auto oriented_size = [&](QSize stored) { return turned_ ? stored.transposed() : stored; };
  const auto fits = [&](QSize stored) {
    return pixels_of(stored) <= Picture::Max_Pixels &&
           bytes_at(oriented_size(stored)) <= Max_Reading_Bytes;
  };
  QSize held;
  if (kind_ != Kind::Jpeg_One_Scan && kind_ != Kind::Jpeg_Coefficients) {
    if (pixels_of(stored_) > Max_Decoded_Pixels) {
      QString base = kind_ == Kind::Png ? QStringLiteral("PNG") : format_name_.section(' ', -1);
      if (base.isEmpty()) base = QStringLiteral("picture");
      refusal_ = QStringLiteral(
                     "it is %1 of %2 pixels, more than the %3 million a %4 is read up to "
                     "(every pixel is decoded, which would take too long): save it smaller, or "
                     "as a JPEG")
                     .arg(a_format(format_name_), size_text(shown_),
                          grouped(Max_Decoded_Pixels / 1000000), base);
      return;
    }
  }
  switch (kind_) {
    case Kind::Jpeg_One_Scan:
    case Kind::Jpeg_Coefficients:
      // The decoder's own steps: the largest of 1/1, 1/2, 1/4, 1/8 that fits.
      for (int d = 1; d <= 8 && !held.isValid(); d *= 2) {
        const QSize scaled((stored_.width() + d - 1) / d, (stored_.height() + d - 1) / d);
        if (fits(scaled)) held = scaled;
      }
      if (!held.isValid()) {
        const QSize eighth((stored_.width() + 7) / 8, (stored_.height() + 7) / 8);
        refusal_ =
            QStringLiteral(
                "it is %1 of %2 pixels, whose decoding would take %3 MB, more than the "
                "%4 MB one picture may take while it is read%5")
                .arg(a_format(format_name_), size_text(shown_),
                     megabytes(bytes_at(oriented_size(eighth))), megabytes(Max_Reading_Bytes),
                     kind_ == Kind::Jpeg_Coefficients
                         ? QStringLiteral(" (a progressive or multi-scan JPEG keeps all "
                                          "its coefficients): save it as a baseline JPEG")
                         : QString());
      }
      break;
    case Kind::Png:
      held = Size_Within(stored_, Picture::Max_Pixels);
      if (!fits(held)) held = QSize();
      if (!held.isValid())
        refusal_ =
            QStringLiteral(
                "it is %1 of %2 pixels, which cannot be read within the %3 MB "
                "one picture may take while it is read")
                .arg(a_format(format_name_), size_text(shown_), megabytes(Max_Reading_Bytes));
      break;
    case Kind::Bmp:
    case Kind::Tiff:
    case Kind::Webp: {
      if (kind_ == Kind::Webp) {
        // libwebp's bands take what its decoding and the largest result leave, so that the
        // picture is held as large as it can be; when that is too little, the smallest band,
        // the result taking what is left (a smaller picture rather than none); the whole
        // picture is counted when no band fits, and refused so.
        const QSize largest = Size_Within(stored_, Picture::Max_Pixels);
        const int times = transformation_ != QImageIOHandler::TransformationNone ? 2 : 1;
        const qint64 result = 4 * pixels_of(largest) * times +
                              4 * Row_Reducer::Working_Pixels(largest.width()) +
                              8 * (2 * qint64(stored_.width()) + stored_.height());
        const qint64 decoding = Webp_Decoding_Bytes(webp_, 0);
        int rows = Webp_Band_Rows(webp_, Max_Reading_Bytes - decoding - result);
        if (rows == 0)
          rows = Webp_Band_Rows(
              webp_, std::min(Webp_Least_Band_Bytes(webp_), Max_Reading_Bytes - decoding));
        webp_band_rows_ = rows > 0 ? rows : stored_.height();
      }
      // What the decoder holds besides the result, and the result within what that leaves.
      const qint64 fixed = bytes_at(QSize(1, 1));
      const int times = transformation_ != QImageIOHandler::TransformationNone ? 2 : 1;
      const qint64 left = (Max_Reading_Bytes - fixed) / 4 / times;
      held = Size_Within(stored_, std::min(left, Picture::Max_Pixels));
      // The reducer's sums grow with the result's width.
      for (int tries = 0; tries < 8 && left >= 1 && !fits(held); ++tries)
        held = Size_Within(stored_, pixels_of(held) * 15 / 16);
      if (left < 1 || !fits(held)) {
        held = QSize();
        refusal_ =
            QStringLiteral(
                "it is %1 of %2 pixels, whose decoding would take %3 MB, more than the %4 MB "
                "one picture may take while it is read: save it as a PNG or a JPEG")
                .arg(a_format(format_name_), size_text(shown_), megabytes(fixed),
                     megabytes(Max_Reading_Bytes));
      }
      break;
    }
    case Kind::Other: {
      // Decoded whole by Qt: the result takes what the whole picture and a band leave.
      qint64 whole = whole_decode_bytes();
      const qint64 band = 4 * qint64(shown_.width()) * band_rows(shown_.width());
      // An animation's frames are walked only when its canvas leaves room for them: one
      // refused by its canvas is refused at once, however many frames it has.
      if (webp_.animated && whole + band < Max_Reading_Bytes) {
        whole_extra_bytes_ += Webp_Frame_Bytes(*device_, webp_);
        whole = whole_decode_bytes();
      }
      const qint64 left = (Max_Reading_Bytes - whole - band) / 4;
      held = fits(stored_) ? stored_ : Size_Within(stored_, std::min(left, Picture::Max_Pixels));
      if (left < 1 || !fits(held)) {
        held = QSize();
        refusal_ = QStringLiteral(
                       "it is %1 of %2 pixels, which is decoded whole before it is reduced and "
                       "would take %3 MB, more than the %4 MB one picture may take while it is "
                       "read: save it as a PNG or a JPEG")
                       .arg(a_format(format_name_), size_text(shown_), megabytes(whole),
                            megabytes(Max_Reading_Bytes));
      }
      break;
    }
  }
  if (held.isValid()) held_ = oriented_size(held);
}

QSize Sized_Picture_Reader::Bounded(QSize at) const {
  if (!held_.isValid()) return {};
  return QSize(std::clamp(at.width(), 1, held_.width()),
               std::clamp(at.height(), 1, held_.height()));
}

// The smallest of the decoder's scales 1/8, 1/4, 1/2, 1/1 that gives at least `stored`.
int Sized_Picture_Reader::jpeg_denominator(QSize stored) const {
  for (int d = 8; d > 1; d /= 2)
    if ((stored_.width() + d - 1) / d >= stored.width() &&
        (stored_.height() + d - 1) / d >= stored.height())
      return d;
  return 1;
}

// The bytes a whole decoding by Qt takes: its own format, the decoders' buffers, and a
// picture turned by its orientation twice.
qint64 Sized_Picture_Reader::whole_decode_bytes() const {
  const qint64 whole = pixels_of(stored_);
  // A format Qt does not have (a reader that could not read its header leaves it unset)
  // counts as 32 bits a pixel.
  int bits = 32;
  const int format = int(reader_.imageFormat());
  if (format > QImage::Format_Invalid && format < QImage::NImageFormats)
    bits = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
  qint64 decoded = (whole * std::max(1, bits) + 7) / 8;
  decoded += decoded / 8;
  if (transformation_ != QImageIOHandler::TransformationNone) decoded *= 2;
  return decoded + whole_extra_bytes_;
}

Sized_Picture_Reader::Road Sized_Picture_Reader::road() const {
  switch (kind_) {
    case Kind::Jpeg_One_Scan:
    case Kind::Jpeg_Coefficients: return Road::Jpeg_Rows;
    case Kind::Png: return Road::Png;
    case Kind::Bmp:
    case Kind::Tiff:
    case Kind::Webp: return Road::Rows;
    case Kind::Other: break;
  }
  return Road::Qt_Whole;
}

qint64 Sized_Picture_Reader::bytes_at(QSize at) const {
  const qint64 result = 4 * pixels_of(at);
  const qint64 turning = transformation_ != QImageIOHandler::TransformationNone ? result : 0;
  // The reducer's sums and its column and row splits.
  const qint64 reducing = 4 * Row_Reducer::Working_Pixels(at.width()) +
                          8 * (qint64(stored_.width()) + stored_.height());
  switch (road()) {
    case Road::Png: return Png_Reading_Bytes(stored_, stored_at(at), png_interlaced_) + turning;
    case Road::Jpeg_Rows: {
      const int d = jpeg_denominator(stored_at(at));
      // The decoder's rows of a band of blocks, and the whole picture's coefficients when
      // it keeps them.
      const qint64 row = (stored_.width() + d - 1) / d;
      return result + turning + 4 * 17 * row + reducing +
             (kind_ == Kind::Jpeg_Coefficients ? coefficient_bytes_ : 0);
    }
    case Road::Rows:
      // A row read and converted; what libtiff holds (a scan line, or a band of rows as
      // raw samples, as compressed data and as RGBA); libwebp's band, its own picture and
      // the file.
      return result + turning + reducing + 8 * qint64(stored_.width()) +
             (kind_ == Kind::Tiff ? tiff_band_bytes_ : 0) +
             (kind_ == Kind::Webp ? Webp_Decoding_Bytes(webp_, webp_band_rows_) : 0);
    case Road::Qt_Whole: break;
  }
  // Decoded whole, then (for a smaller size) scaled a band at a time.
  qint64 bytes = whole_decode_bytes();
  if (at != shown_) bytes += 4 * qint64(shown_.width()) * band_rows(shown_.width()) + result;
  return bytes;
}

qint64 Sized_Picture_Reader::Reading_Bytes(QSize at) const {
  if (!held_.isValid()) return 0;
  return bytes_at(Bounded(at));
}

Picture Sized_Picture_Reader::Read(QSize at) {
  if (!held_.isValid()) {
    error_ = refusal_;
    return {};
  }
  at = Bounded(at);
  Picture picture;
  switch (road()) {
    case Road::Qt_Whole: picture = at == shown_ ? read_whole() : read_other(at); break;
    case Road::Jpeg_Rows: picture = read_jpeg(at); break;
    case Road::Png: picture = read_png(at); break;
    case Road::Rows: picture = read_rows(at); break;
  }
  if (picture.isNull()) {
    if (error_.isEmpty()) error_ = QStringLiteral("it cannot be decoded");
    // Said with the picture's format and size.
    if (error_.startsWith(QLatin1String("it ")))
      error_ = QStringLiteral("it is %1 of %2 pixels and %3")
                   .arg(a_format(format_name_), size_text(shown_), error_.mid(3));
  }
  return picture;
}

// Why Qt's reader could not read the picture: its own words, or, for a TIFF, its samples.
QString Sized_Picture_Reader::qt_fault() const {
  return tiff_samples_.isEmpty()
             ? reader_.errorString()
             : QStringLiteral("its samples, %1, are read by no decoder here").arg(tiff_samples_);
}

Picture Sized_Picture_Reader::read_whole() {
  QImage image = reader_.read();
  if (image.isNull()) {
    error_ = QStringLiteral("it cannot be decoded (%1)").arg(qt_fault());
    return {};
  }
  if (image.size() != shown_) {
    error_ = QStringLiteral("it gives another size than its header");
    return {};
  }
  return Picture(std::move(image));
}

Picture Sized_Picture_Reader::read_other(QSize at) {
  QImage whole = reader_.read();
  if (whole.isNull() || whole.size() != shown_) {
    error_ = QStringLiteral("it cannot be decoded (%1)").arg(qt_fault());
    return {};
  }
  const int dpm_x = whole.dotsPerMeterX(), dpm_y = whole.dotsPerMeterY();
  QImage image = Area_Scaled(whole, at);
  whole = QImage();
  // Qt's reader gives the resolution of the picture as shown.
  return finish(std::move(image), at, turned_ ? dpm_y : dpm_x, turned_ ? dpm_x : dpm_y);
}

Picture Sized_Picture_Reader::read_jpeg(QSize at) {
  if (!device_->seek(0)) return {};
  const QSize stored = stored_at(at);
  const int d = jpeg_denominator(stored);
  Jpeg_Decoder decoder(*device_);
  // The decoder's own memory (its coefficients above all) within what the reading may hold.
  const qint64 own = Max_Reading_Bytes - 4 * pixels_of(at) * 2;
  if (!decoder.Start(d, long(std::max<qint64>(own, 1 << 20)))) {
    error_ = QStringLiteral("it ") + decoder.Error();
    return {};
  }
  const QSize decoded = decoded_ = decoder.Output_Size();
  if (decoded.width() < stored.width() || decoded.height() < stored.height() ||
      decoded.width() > stored_.width() || decoded.height() > stored_.height()) {
    error_ = QStringLiteral("it gives another size than its header");
    return {};
  }
  // Decoded at the size asked: its rows straight into the picture; else each averaged in.
  QImage image;
  std::optional<Row_Reducer> reducer;
  if (decoded == stored)
    image = QImage(decoded, QImage::Format_RGB32);
  else
    reducer.emplace(decoded.width(), decoded.height(), stored, false);
  std::vector<QRgb> row(reducer ? size_t(decoded.width()) : 0);
  if (reducer ? !reducer->ok() : image.isNull()) {
    error_ = QStringLiteral("there is no memory for it");
    return {};
  }
  const bool cmyk = decoder.Cmyk();
  for (int y = 0; y < decoded.height(); ++y) {
    QRgb* line = reducer ? row.data() : reinterpret_cast<QRgb*>(image.scanLine(y));
    if (!decoder.Read_Row(reinterpret_cast<uchar*>(line))) {
      error_ = QStringLiteral("it ") + decoder.Error();
      return {};
    }
    if (cmyk) {
      // Adobe's inverted CMYK, as Qt's reader takes every CMYK JPEG.
      for (QRgb* p = line; p != line + decoded.width(); ++p) {
        const auto* c = reinterpret_cast<const uchar*>(p);
        const int k = c[3];
        *p = qRgb(k * c[0] / 255, k * c[1] / 255, k * c[2] / 255);
      }
    }
    if (reducer) reducer->Add(line);
  }
  int dpm_x = 0, dpm_y = 0;
  decoder.Resolution(&dpm_x, &dpm_y);
  if (!decoder.Finish()) {
    error_ = QStringLiteral("it ") + decoder.Error();
    return {};
  }
  return finish(oriented(reducer ? reducer->Take() : std::move(image), transformation_), at, dpm_x,
                dpm_y);
}

// A PNG by libpng alone: whole, or each row averaged into the result as it comes.
Picture Sized_Picture_Reader::read_png(QSize at) {
  if (!device_->seek(0)) return {};
  Png_Picture read = Read_Png(*device_, stored_, stored_at(at));
  if (read.image.isNull()) {
    error_ = read.error;
    return {};
  }
  return finish(oriented(std::move(read.image), transformation_), at, read.dpm_x, read.dpm_y);
}

// A BMP, TIFF or WebP a row at a time, each row averaged into the result.
Picture Sized_Picture_Reader::read_rows(QSize at) {
  std::optional<Bmp_Layout> bmp;
  std::optional<Tiff_Handle> tiff;
  std::unique_ptr<Row_Source> rows;
  if (kind_ == Kind::Bmp) {
    bmp = bmp_layout(*device_);
    if (bmp->ok && bmp->size == stored_) rows = std::make_unique<Bmp_Rows>(*device_, *bmp);
  } else if (kind_ == Kind::Webp) {
    const Webp_Facts facts = webp_facts(*device_);
    if (facts.known && !facts.animated && facts.size == stored_ && facts.alpha == webp_.alpha &&
        facts.lossless == webp_.lossless)
      rows = std::make_unique<Webp_Rows>(*device_, facts, webp_band_rows_);
  } else {
    tiff.emplace(*device_);
    if (tiff_scanlines_) {
      auto lines = std::make_unique<Tiff_Scanlines>(*tiff);
      if (lines->ok() && lines->size() == stored_) rows = std::move(lines);
    } else if (tiff->Samples_Read_Here()) {
      auto samples = std::make_unique<Tiff_Samples>(*tiff, tiff_band_rows_);
      if (samples->ok() && samples->size() == stored_) rows = std::move(samples);
    } else {
      auto tiff_rows = std::make_unique<Tiff_Rows>(*tiff, tiff_band_rows_);
      if (!tiff_rows->ok()) {
        error_ = QStringLiteral("it cannot be decoded (%1)").arg(tiff_rows->error());
        return {};
      }
      if (tiff_rows->size() == stored_) rows = std::move(tiff_rows);
    }
  }
  if (!rows) {
    error_ = QStringLiteral("it gives another size than its header");
    return {};
  }
  const QSize stored = stored_at(at);
  Row_Reducer reducer(stored_.width(), stored_.height(), stored, rows->alpha());
  std::vector<QRgb> row(size_t(stored_.width()));
  if (!reducer.ok()) {
    error_ = QStringLiteral("there is no memory for it");
    return {};
  }
  for (int y = 0; y < stored_.height(); ++y) {
    if (!rows->Next(row.data())) {
      error_ = QStringLiteral("it cannot be decoded (%1)").arg(rows->error());
      return {};
    }
    reducer.Add(row.data());
  }
  // Qt gives a picture without a resolution its default one (one point a pixel).
  return finish(oriented(reducer.Take(), transformation_), at, rows->dpm_x, rows->dpm_y);
}

// The picture read at `at`, its size in points the whole picture's (from the file's
// resolution of its stored width and height), its resolution that of its own pixels.
Picture Sized_Picture_Reader::finish(QImage image, QSize at, int dpm_x, int dpm_y) {
  if (image.isNull() || image.size() != at) {
    if (error_.isEmpty()) error_ = QStringLiteral("there is no memory for it");
    return {};
  }
  QSizeF points = points_of(stored_, dpm_x, dpm_y);
  if (turned_) points.transpose();
  image.setDotsPerMeterX(std::max(1, qRound(at.width() * kPoints_Per_Meter / points.width())));
  image.setDotsPerMeterY(std::max(1, qRound(at.height() * kPoints_Per_Meter / points.height())));
  return Picture(std::move(image), points);
}

QSize Size_Within(QSize size, qint64 max_pixels) {
  if (max_pixels < 1) return {};
  if (!size.isValid() || size.isEmpty() || pixels_of(size) <= max_pixels) return size;
  const double scale = std::sqrt(double(max_pixels) / double(pixels_of(size)));
  QSize within(std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale)));
  while (pixels_of(within) > max_pixels && (within.width() > 1 || within.height() > 1))
    within = within.width() >= within.height() ? QSize(within.width() - 1, within.height())
                                               : QSize(within.width(), within.height() - 1);
  return within;
}

Picture Picture_Within_Limit(QImage image) {
  if (image.isNull() || pixels_of(image.size()) <= Picture::Max_Pixels)
    return Picture(std::move(image));
  const QSizeF points = Picture(image).size();
  QImage reduced = Area_Scaled(image, Size_Within(image.size(), Picture::Max_Pixels));
  image = QImage();
  if (reduced.isNull()) return {};
  return Picture(std::move(reduced), points);
}

QImage Area_Scaled(const QImage& picture, QSize at) {
  if (picture.isNull() || at.isEmpty()) return {};
  const int w = picture.width(), h = picture.height();
  const bool alpha = picture.hasAlphaChannel();
  const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  Row_Reducer reducer(w, h, at, alpha);
  if (!reducer.ok()) return {};
  const bool direct = picture.format() == format;
  const int band_height = band_rows(w);
  QImage band;
  for (int y0 = 0; y0 < h; y0 += band_height) {
    const int n = std::min(band_height, h - y0);
    if (!direct) {
      band = picture.copy(0, y0, w, n).convertToFormat(format);
      if (band.isNull()) return {};
    }
    for (int r = 0; r < n; ++r)
      reducer.Add(reinterpret_cast<const QRgb*>(direct ? picture.constScanLine(y0 + r)
                                                       : band.constScanLine(r)));
  }
  QImage out = reducer.Take();
  if (out.isNull()) return {};
  out.setDotsPerMeterX(std::max(1, qRound(picture.dotsPerMeterX() * double(out.width()) / w)));
  out.setDotsPerMeterY(std::max(1, qRound(picture.dotsPerMeterY() * double(out.height()) / h)));
  return out;
}
