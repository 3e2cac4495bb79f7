#pragma once
// Picture files read whole, reduced, or at the size a card needs, with memory bounded.
//
// One bound holds on every road: a reading holds at most Max_Reading_Bytes (256 MB) besides
// what the program holds already, whatever the file's header says. A picture of at most
// Picture::Max_Pixels is read whole when that fits; a larger one (today's phone and camera
// photos: 48 or 50 million pixels and more), or one whose whole reading would pass the
// bound, is read reduced: a JPEG decoded by its decoder at 1/2, 1/4 or 1/8 of its size (the
// largest of those that fits), any other picture at the largest size of its proportions
// that fits. The picture keeps its size in points (as the file's resolution gives it), so it
// is drawn as the whole picture would be. A file that cannot be read within the bound is
// refused from its header, before anything large is allocated, with its size, its format,
// the reason and a way out where there is one; so is a file that cannot be a picture: a size
// past what any camera makes (more than Max_Side pixels a side or Max_File_Pixels in all) or
// its decoder takes, no size at all, or data that cannot be decoded.
//
// A frame of a card picture shows its picture at the frame's pixels (its size in points x
// dpi / 72), so a record renderer reads a bound picture only at that size. JPEG files, at
// every size (whole too: Qt's reader is never asked about a JPEG), are decoded by libjpeg
// at the smallest of 1/8, 1/4, 1/2 and 1/1 that is not smaller than the size asked, scan
// line by scan line, each line averaged into the result as it comes (a progressive or
// multi-scan JPEG holds its coefficients too, within what the bound leaves: one whose
// coefficients pass it is refused: "save it as a baseline JPEG"); one of more scans than a
// picture has, or that ends before its picture does, gives no picture (Jpeg_Reading.h).
// While reading smaller than the file:
// - PNG files (any depth, colour type and interlacing) are decoded by libpng alone (never
//   by Qt, not even their header), in 8 bits a sample, each row averaged into the result as
//   it comes; an interlaced one pixel by pixel as each of its seven passes comes, each pixel
//   where it lies, into sums of the result's size (8 bytes a pixel, which then become the
//   result); chunks a card does not use (text, profiles) are skipped unread, and of the
//   Exif chunk only the orientation is read;
// - BMP files (uncompressed) are read a row at a time where each row lies, TIFF files by
//   libtiff a band of rows (whole strips, or a row of tiles) at a time, or a scan line at a
//   time when its strips are large, still WebP files by libwebp at their own size a band of
//   rows at a time (the whole picture when it fits; a lossless one holds its whole picture
//   while it is decoded, a translucent lossy one its alpha plane), each row averaged into
//   the result, its colours weighted by its alpha;
// - every other file (GIF, ICO, PNM, BMP with run lengths, TIFF libtiff's RGBA interface
//   does not take, an animated WebP) is decoded whole by Qt and scaled down at once by area
//   averaging a band of rows at a time, so that the whole picture is let go as soon as the
//   small one is made; the whole picture (at the size its own header gives: a GIF's screen,
//   an icon's PNG, an animation's canvas), what Qt holds besides (a GIF's screen kept for a
//   frame that puts it back, an animation's frame and what decoding its largest frame
//   holds, looked at once the canvas fits), the band and the result must fit the
//   bound.
// Reading_Bytes says beforehand how much a reading holds at most, so that readings in flight
// on several threads can be kept to a budget.
//
// A file is read as what its bytes are, whatever its name says.
//
// One reader per file and thread; nothing is shared.

#include "model/Picture.h"
#include "model/Webp_Reading.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QSize>
#include <QString>

class Sized_Picture_Reader {
 public:
  // Past these a file is no picture any camera makes: refused whatever its format.
  static constexpr int Max_Side = 65535;
  static constexpr qint64 Max_File_Pixels = 1000LL * 1000 * 1000;
  // What one reading of a picture file may hold besides what the program holds already.
  static constexpr qint64 Max_Reading_Bytes = qint64(256) << 20;
  // libjpeg decodes at most this many pixels a side.
  static constexpr int Max_Jpeg_Side = 65500;
  // Any picture but a JPEG is decoded pixel by pixel whatever the size it is read at: past
  // this many pixels (a panorama of 250 million; a camera's photo has 100 million at most)
  // its reading would take more than a few seconds, and it is refused.
  static constexpr qint64 Max_Decoded_Pixels = 250LL * 1000 * 1000;

  // Opens a regular file and reads its header (nothing is decoded).
  explicit Sized_Picture_Reader(const QString& path);
  // Picture data held in memory (the bytes are shared, not copied).
  explicit Sized_Picture_Reader(const QByteArray& data);
  Sized_Picture_Reader(const Sized_Picture_Reader&) = delete;
  Sized_Picture_Reader& operator=(const Sized_Picture_Reader&) = delete;

  // The picture's size in its file, the file's orientation applied; invalid when the file is
  // no regular file or gives no size.
  QSize file_size() const { return shown_; }
  // The size the picture is read at whole: the file's size, or reduced to within
  // Picture::Max_Pixels. Invalid when the file gives no size or cannot be a picture.
  QSize size() const { return held_; }
  bool reduced() const { return held_.isValid() && held_ != shown_; }
  // Why the file cannot be read as a picture (no size, a size no camera makes, or a reading
  // that would pass Max_Reading_Bytes), with its size and format and a way out where there
  // is one; empty while it may be read (decoding may still fail: see error()).
  QString refusal() const { return refusal_; }
  // The file's format as messages name it ("JPEG", "PNG", "GIF", ...); empty when unknown.
  QString format() const { return format_name_; }
  // After a reading that gave no picture: why.
  QString error() const { return error_; }
  // After a reading of a JPEG: the size its decoder gave (it scales by 1/2, 1/4 or 1/8 as
  // it decodes), before the picture was reduced to the size asked; invalid before.
  QSize jpeg_decoded_size() const { return decoded_; }

  // The bytes a reading at `at` (see Read) holds at most while it reads: about the result
  // for the files decoded row by row (a progressive or multi-scan JPEG holds its
  // coefficients too), the whole picture as decoded plus a band of rows and the result for
  // the others. At most Max_Reading_Bytes for every size up to size(); 0 when the file is
  // refused.
  qint64 Reading_Bytes(QSize at) const;
  // The same in 4-byte pixels.
  qint64 Reading_Pixels(QSize at) const { return (Reading_Bytes(at) + 3) / 4; }

  // The picture at `at` pixels, each way no more than size() (nor less than one), smoothly
  // scaled; its size in points is the whole picture's. Null, with error() saying why, when
  // the file cannot be read or decoded. One reading per reader.
  Picture Read(QSize at);
  // The picture at size(): whole, or reduced.
  Picture Read() { return Read(size()); }

  // `at` as Read takes it: at least one pixel and at most size() each way.
  QSize Bounded(QSize at) const;

  // Why a picture of this size (as a header gives it) cannot be one; empty when it can be.
  static QString Size_Refusal(QSize size);

 private:
  enum class Kind { Other, Png, Jpeg_One_Scan, Jpeg_Coefficients, Bmp, Tiff, Webp };
  // How a reading at a size goes.
  enum class Road {
    Qt_Whole,   // Qt decodes the picture whole (then scaled down when smaller)
    Jpeg_Rows,  // libjpeg, scaled, a scan line at a time
    Png,        // libpng, whole, or every row (every pass) averaged as it comes
    Rows        // our BMP reader, libtiff or libwebp, a row (a band of rows) at a time
  };
  void start();
  void choose_held_size();
  // The size stored in the file (before orientation) of a reading at `at`.
  QSize stored_at(QSize at) const { return turned_ ? at.transposed() : at; }
  int jpeg_denominator(QSize stored) const;
  Road road() const;                // the format decides it, whatever the size asked
  qint64 bytes_at(QSize at) const;  // Reading_Bytes for a size within shown_
  qint64 whole_decode_bytes() const;
  Picture read_whole();
  QString qt_fault() const;
  Picture read_jpeg(QSize at);
  Picture read_png(QSize at);
  Picture read_other(QSize at);
  Picture read_rows(QSize at);
  Picture finish(QImage image, QSize at, int dpm_x, int dpm_y);

  // Pasted bytes: a seek past their end fails, as a buffer's does, without a word on the
  // terminal (decoders seek where a damaged file says).
  class Quiet_Buffer : public QBuffer {
   public:
    bool seek(qint64 pos) override { return pos >= 0 && pos <= size() && QBuffer::seek(pos); }
  };
  QFile file_;
  Quiet_Buffer buffer_;
  QIODevice* device_ = nullptr;
  QImageReader reader_;
  QSize shown_;          // the picture's size, oriented
  QSize stored_;         // as the file stores it
  QSize held_;           // as read whole, oriented
  bool turned_ = false;  // the orientation swaps width and height
  QImageIOHandler::Transformations transformation_ = QImageIOHandler::TransformationNone;
  Kind kind_ = Kind::Other;
  qint64 coefficient_bytes_ = 0;  // a JPEG's coefficient buffers
  bool png_interlaced_ = false;
  int tiff_band_rows_ = 0;            // rows libtiff decodes at once
  qint64 tiff_band_bytes_ = 0;        // what libtiff holds meanwhile
  bool tiff_scanlines_ = false;       // a scan line at a time
  // A TIFF left to Qt's reader (libtiff's RGBA interface takes not its samples): its
  // samples, said when Qt's reader cannot read it either.
  QString tiff_samples_;
  QSize decoded_;                     // a JPEG's, as its decoder gave it
  picture_reading::Webp_Facts webp_;  // a WebP's, from its header
  int webp_band_rows_ = 0;            // rows libwebp decodes at once
  qint64 whole_extra_bytes_ = 0;      // what Qt's decoder holds besides the picture it makes
  QString format_name_;
  QString refusal_;
  QString error_;
};

// A picture made from pixels already decoded (a pasted picture): as it is when it has at most
// Picture::Max_Pixels, else reduced by area averaging to the largest size of its proportions
// within them, keeping its size in points.
Picture Picture_Within_Limit(QImage image);
// The largest size of the proportions of `size` with at most `max_pixels` (itself when it
// has no more); no size when `max_pixels` is less than one.
QSize Size_Within(QSize size, qint64 max_pixels);

// The picture scaled down to `at` (each way at most its own size) by area averaging: every
// pixel of the result is the mean of the part of the picture it covers. The picture's rows
// are converted a band at a time, so that besides the picture and the result little is
// held. ARGB32_Premultiplied when the picture has alpha, else RGB32; its resolution
// follows the scale.
QImage Area_Scaled(const QImage& picture, QSize at);
