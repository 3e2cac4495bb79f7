#pragma once
// TIFF files: libtiff on a device, and its RGBA rows a band at a time.

#include "model/Picture_Rows.h"
#include "model/Sized_Picture_Reader.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tiffio.h>

namespace picture_reading {

// libtiff on a device: its errors kept, no allocation past the bound of one reading.
struct Tiff_Handle {
  explicit Tiff_Handle(QIODevice& device) : device(device) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, &Tiff_Handle::on_error, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &Tiff_Handle::on_warning, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(Sized_Picture_Reader::Max_Reading_Bytes));
    if (device.seek(0))
      tiff = TIFFClientOpenExt("picture", "rm", this, read, write, seek, close, size, map, unmap,
                               options);
    TIFFOpenOptionsFree(options);
  }
  ~Tiff_Handle() {
    if (tiff) TIFFClose(tiff);
  }
  Tiff_Handle(const Tiff_Handle&) = delete;
  Tiff_Handle& operator=(const Tiff_Handle&) = delete;

  // The rows decoded at once, or 0 when libtiff's RGBA interface cannot read the picture.
  int Band_Rows() const {
    if (!tiff) return 0;
    char message[1024] = {};
    if (!Samples_Read_Here() && !TIFFRGBAImageOK(tiff, message)) return 0;
    uint32_t rows = 0;
    if (TIFFIsTiled(tiff)) {
      if (!TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows)) return 0;
    } else if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows)) {
      return 0;
    }
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    return int(std::clamp<uint32_t>(rows, 1, std::max<uint32_t>(height, 1)));
  }
  // Whether the rows are read a scan line at a time: strips so large that a band of them
  // decoded would take more than a little, stored so that libtiff decodes a strip a scan
  // line at a time (uncompressed, LZW or deflate, samples together), in a layout read here.
  bool Reads_Scanlines(int band_rows) const {
    if (!tiff || TIFFIsTiled(tiff) || !Scanline_Layout()) return false;
    uint32_t width = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    return 4 * qint64(width) * band_rows + 2 * qint64(TIFFVStripSize64(tiff, uint32_t(band_rows))) >
           kLarge_Band;
  }
  // What libtiff holds while it reads: a strip as stored and a scan line decoded from it;
  // or a band's strips (or a tile, each plane's when planes are stored apart) as decoded, a
  // strip's or tile's compressed data, and the band as RGBA (or as the samples read here
  // keep of it, when they take more).
  qint64 Holding_Bytes(int band_rows, bool scanlines) const {
    if (!tiff) return 0;
    const qint64 line = qint64(TIFFScanlineSize64(tiff));
    if (scanlines) return Largest_Stored_Piece() + 4 * line + (qint64(1) << 20);
    uint32_t width = 0;
    uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const qint64 piece = TIFFIsTiled(tiff) ? qint64(TIFFTileSize64(tiff))
                                           : qint64(TIFFVStripSize64(tiff, uint32_t(band_rows)));
    const qint64 planes = planar == PLANARCONFIG_SEPARATE ? std::max<qint64>(1, samples) : 1;
    // An uncompressed tile is read into a buffer of a whole tile (Hold_Raw_Tiles).
    const qint64 stored = Raw_Tiles()
                              ? std::max(Largest_Stored_Piece(), qint64(TIFFTileSize64(tiff)))
                              : Largest_Stored_Piece();
    return piece * planes + stored + std::max(4, Kept_Bytes()) * qint64(width) * band_rows;
  }
  // Whether its tiles are stored uncompressed.
  bool Raw_Tiles() const {
    uint16_t compression = COMPRESSION_NONE;
    return tiff && TIFFIsTiled(tiff) &&
           TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression) &&
           compression == COMPRESSION_NONE;
  }
  // libtiff's RGBA interface takes an uncompressed tile only from a buffer of the tile's own
  // size; its own buffer, when the file is not mapped (as it is not here), is rounded up to
  // a multiple of 1 KB, and a tile of any other size was refused ("Invalid tile byte count",
  // so "its data is damaged"): the buffer is given here, a tile's size. False when there is
  // no room for it.
  bool Hold_Raw_Tiles() {
    if (!Raw_Tiles()) return true;
    const qint64 bytes = qint64(TIFFTileSize64(tiff));
    if (bytes <= 0 || bytes > Sized_Picture_Reader::Max_Reading_Bytes) return false;
    raw_tile_.resize(size_t(bytes));
    return TIFFReadBufferSetup(tiff, raw_tile_.data(), tmsize_t(bytes)) != 0;
  }
  // The largest strip or tile as stored (libtiff reads one whole before it decodes it),
  // within the file.
  qint64 Largest_Stored_Piece() const {
    const bool tiled = TIFFIsTiled(tiff);
    uint64_t* counts = nullptr;
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    uint64_t largest = 0;
    if (TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) &&
        counts)
      for (uint32_t i = 0; i < pieces; ++i) largest = std::max(largest, counts[i]);
    return std::min<qint64>(qint64(std::min<uint64_t>(largest, uint64_t(INT64_MAX))),
                            device.size());
  }
  // Why its data cannot be decoded, in a reader's words: no memory for it, a strip or tile
  // past the end of the file, or data that is not what its compression makes.
  QString Data_Fault() const {
    if (error.contains(QLatin1String("memory"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("allocate"), Qt::CaseInsensitive))
      return QStringLiteral("there is no memory for it");
    if (!tiff) return QStringLiteral("its data is damaged");
    const bool tiled = TIFFIsTiled(tiff);
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    if (TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) &&
        TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) &&
        offsets && counts) {
      const uint64_t size = uint64_t(device.size());
      for (uint32_t i = 0; i < pieces; ++i)
        if (offsets[i] > size || counts[i] > size - offsets[i])
          return QStringLiteral("its data ends early");
    }
    return QStringLiteral("its data is damaged");
  }
  // Why libtiff refused the file's directory, in a reader's words: the tag it names, or
  // its header as a whole.
  QString Header_Fault() const {
    if (error.contains(QLatin1String("memory"), Qt::CaseInsensitive) ||
        error.contains(QLatin1String("allocate"), Qt::CaseInsensitive))
      return QStringLiteral("there is no memory for it");
    // libtiff names a tag in quotes: "Bad value 0 for "SamplesPerPixel" tag".
    const qsizetype open = error.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : error.indexOf(QLatin1Char('"'), open + 1);
    const QString name = close > open + 1 ? error.mid(open + 1, close - open - 1) : QString();
    const bool tag = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
      return c.isLetterOrNumber() && c.unicode() < 128;
    });
    return tag ? QStringLiteral("its %1 tag is damaged").arg(name)
               : QStringLiteral("its header is damaged");
  }
  // Its samples in words: "1 a pixel of 12 bits, grey", "3 a pixel of 32 bits, RGB,
  // floating point".
  QString Samples_Text() const {
    uint16_t photometric = 0xFFFF, bits = 1, samples = 1, format = SAMPLEFORMAT_UINT;
    if (!tiff) return {};
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    QString kind;
    switch (photometric) {
      case PHOTOMETRIC_MINISWHITE:
      case PHOTOMETRIC_MINISBLACK: kind = QStringLiteral("grey"); break;
      case PHOTOMETRIC_RGB: kind = QStringLiteral("RGB"); break;
      case PHOTOMETRIC_PALETTE: kind = QStringLiteral("a palette's"); break;
      case PHOTOMETRIC_SEPARATED: kind = QStringLiteral("inks"); break;
      case PHOTOMETRIC_YCBCR: kind = QStringLiteral("YCbCr"); break;
      case PHOTOMETRIC_CIELAB:
      case PHOTOMETRIC_ICCLAB:
      case PHOTOMETRIC_ITULAB: kind = QStringLiteral("Lab"); break;
      default: kind = QStringLiteral("colours of kind %1").arg(photometric); break;
    }
    const QString form = format == SAMPLEFORMAT_IEEEFP ? QStringLiteral(", floating point")
                         : format == SAMPLEFORMAT_INT  ? QStringLiteral(", signed")
                                                       : QString();
    return QStringLiteral("%1 a pixel of %2 bits, %3%4").arg(samples).arg(bits).arg(kind, form);
  }

  // The samples a pixel has past its colour's (grey's or a palette's one, RGB's three, CMYK's
  // four), and what the first of them is: an alpha, associated (EXTRASAMPLE_ASSOCALPHA) or not
  // (EXTRASAMPLE_UNASSALPHA), or none (0). The ExtraSamples tag names them; without it, the
  // first sample past the colour is an associated alpha, as libtiff's RGBA interface takes
  // an RGB picture's fourth: one rule for grey and colour. (A sample the tag names
  // unspecified is no alpha here; libtiff's RGBA interface takes an RGB picture's as one.)
  struct Extras {
    uint16_t count = 0;
    uint16_t alpha = 0;
  };
  Extras Extra_Samples() const {
    Extras extras;
    uint16_t photometric = 0, samples = 1, count = 0;
    uint16_t* kinds = nullptr;
    if (!tiff) return extras;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const uint16_t colour = photometric == PHOTOMETRIC_RGB         ? 3
                            : photometric == PHOTOMETRIC_SEPARATED ? 4
                                                                   : 1;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds)) {
      extras.count = count;
      if (count >= 1 && kinds &&
          (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA))
        extras.alpha = kinds[0];
    } else if (samples > colour) {
      extras.count = uint16_t(samples - colour);
      extras.alpha = EXTRASAMPLE_ASSOCALPHA;
    }
    return extras;
  }

  // The layout a scan line is read in here: unsigned samples, together, of grey (1 to 16
  // bits), RGB (8 or 16) or a palette (1 to 8), with or without an alpha.
  bool Scanline_Layout() const {
    uint16_t compression = COMPRESSION_NONE, photometric = 0, bits = 1, samples = 1,
             planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    const Extras extras = Extra_Samples();
    if (compression != COMPRESSION_NONE && compression != COMPRESSION_LZW &&
        compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE)
      return false;
    if (format != SAMPLEFORMAT_UINT || (planar != PLANARCONFIG_CONTIG && samples > 1)) return false;
    if (extras.count > 1 || (extras.count == 1 && !extras.alpha)) return false;
    switch (photometric) {
      case PHOTOMETRIC_MINISWHITE:
      case PHOTOMETRIC_MINISBLACK:
        return samples == 1 + extras.count &&
               (bits == 8 || bits == 16 || bits == 1 || bits == 2 || bits == 4);
      case PHOTOMETRIC_RGB: return samples == 3 + extras.count && (bits == 8 || bits == 16);
      case PHOTOMETRIC_PALETTE:
        return samples == 1 && extras.count == 0 &&
               (bits == 1 || bits == 2 || bits == 4 || bits == 8);
      default: return false;
    }
  }

  // Grey of 1, 2, 4, 8 or 16 bits a sample, with an alpha or without, and with any more
  // samples after them. libtiff's RGBA interface reads some of it wrong (with an alpha: 16
  // bits opaque, tiles of 8 bits with their last column from elsewhere, white as zero not
  // inverted, opaque with a sample more; without: tiles of 16 bits with their last column
  // from elsewhere) and some not at all (fewer than 8 bits with more than one sample, which
  // it refused, and Qt's reader after it, saying so on the terminal), so it is read here
  // (Tiff_Samples). The first extra sample is its alpha by the rule of Extra_Samples.
  bool Grey_Read_Here() const {
    if (!tiff) return false;
    uint16_t photometric = 0, bits = 1, samples = 1, format = SAMPLEFORMAT_UINT;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    return (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
           format == SAMPLEFORMAT_UINT && samples == 1 + Extra_Samples().count &&
           (bits == 8 || bits == 16 || bits == 1 || bits == 2 || bits == 4);
  }
  // CMYK of 8 or 16 bits a sample with an alpha (five samples, as print workflows store a
  // cut-out), and any more samples after them: libtiff's RGBA interface gives its colours
  // and drops its alpha (and reads none of 16 bits), so it is read here (Tiff_Samples),
  // its colours as libtiff makes them. Without an alpha libtiff's RGBA interface reads it.
  bool Inks_Read_Here() const {
    if (!tiff) return false;
    uint16_t photometric = 0, bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, inks = INKSET_CMYK;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
    const Extras extras = Extra_Samples();
    return photometric == PHOTOMETRIC_SEPARATED && inks == INKSET_CMYK &&
           format == SAMPLEFORMAT_UINT && extras.alpha != 0 && samples == 4 + extras.count &&
           (bits == 8 || bits == 16);
  }
  // Its samples are decoded and turned into pixels here, not by libtiff's RGBA interface.
  bool Samples_Read_Here() const { return Grey_Read_Here() || Inks_Read_Here(); }
  // The bytes of a pixel a band of samples read here keeps: its colour's samples and its
  // alpha, each of 8 bits or 16 (0 for a picture not read so).
  int Kept_Bytes() const {
    if (!Samples_Read_Here()) return 0;
    uint16_t bits = 8;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    const int colour = Inks_Read_Here() ? 4 : 1;
    return (colour + (Extra_Samples().alpha ? 1 : 0)) * (bits == 16 ? 2 : 1);
  }

  QIODevice& device;
  TIFF* tiff = nullptr;
  QString error;

 private:
  std::vector<uint8_t> raw_tile_;  // an uncompressed tile as stored (Hold_Raw_Tiles)
  // A band of strips larger than this is read a scan line at a time where it can be.
  static constexpr qint64 kLarge_Band = qint64(16) << 20;
  static int on_error(TIFF*, void* self, const char*, const char* format, va_list args) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    auto* handle = static_cast<Tiff_Handle*>(self);
    if (handle->error.isEmpty()) handle->error = QString::fromLocal8Bit(message);
    return 1;
  }
  static int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
  static tmsize_t read(thandle_t self, void* data, tmsize_t size) {
    return tmsize_t(static_cast<Tiff_Handle*>(self)->device.read(static_cast<char*>(data), size));
  }
  static tmsize_t write(thandle_t, void*, tmsize_t) { return 0; }
  static toff_t seek(thandle_t self, toff_t offset, int whence) {
    QIODevice& device = static_cast<Tiff_Handle*>(self)->device;
    // An offset past the end (or before the start) is refused here: a buffer would say so
    // on the terminal, and nothing can be read there.
    qint64 at = qint64(offset);  // a seek back from here comes as a wrapped value
    const qint64 from = whence == SEEK_CUR ? device.pos() : whence == SEEK_END ? device.size() : 0;
    if (__builtin_add_overflow(at, from, &at) || at < 0 || at > device.size()) return toff_t(-1);
    return device.seek(at) ? toff_t(at) : toff_t(-1);
  }
  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t self) {
    return toff_t(static_cast<Tiff_Handle*>(self)->device.size());
  }
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}
};

// The picture size the first directory gives (ImageWidth and ImageLength), read here for a
// file whose directory libtiff refuses; invalid when it gives none.
inline QSize tiff_directory_size(QIODevice& device) {
  if (!device.seek(0)) return {};
  const QByteArray head = device.read(8);
  if (head.size() < 8) return {};
  const bool little = head.startsWith("II");
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  const auto u16 = [little](const uchar* p) {
    return little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
  };
  const auto u32 = [little](const uchar* p) {
    return little ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p);
  };
  if (!device.seek(qint64(u32(h + 4)))) return {};
  const QByteArray count_bytes = device.read(2);
  if (count_bytes.size() < 2) return {};
  const int count = u16(reinterpret_cast<const uchar*>(count_bytes.constData()));
  const QByteArray entries = device.read(qint64(count) * 12);  // 786 KB at most
  qint64 width = -1, height = -1;
  for (qsizetype at = 0; at + 12 <= entries.size(); at += 12) {
    const auto* e = reinterpret_cast<const uchar*>(entries.constData()) + at;
    const int tag = u16(e), type = u16(e + 2);
    if ((tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH) || u32(e + 4) < 1) continue;
    const qint64 value = type == TIFF_SHORT  ? qint64(u16(e + 8))
                         : type == TIFF_LONG ? qint64(u32(e + 8))
                                             : -1;
    (tag == TIFFTAG_IMAGEWIDTH ? width : height) = value;
  }
  if (width < 1 || height < 1) return {};
  return QSize(int(std::min<qint64>(width, 0x7fffffff)), int(std::min<qint64>(height, 0x7fffffff)));
}

// The file's resolution in dots per metre, each way; left as it is when it gives none.
inline void tiff_resolution(TIFF* tiff, int* dpm_x, int* dpm_y) {
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) &&
      unit != RESUNIT_NONE) {
    const double per_metre = unit == RESUNIT_CENTIMETER ? 100.0 : 1 / 0.0254;
    *dpm_x = int(std::lround(x * per_metre));
    *dpm_y = int(std::lround(y * per_metre));
  }
}

// A grey pixel with an alpha, its samples of `max` at most (255 or 65,535), premultiplied
// in 8 bits: grey is the sample, or its inverse when white is zero; with an associated
// alpha that grey is premultiplied already (as libtiff takes it: white as zero, the inverse
// of the sample).
inline QRgb grey_alpha_pixel(quint32 grey, quint32 alpha, quint32 max, bool white_is_zero,
                             bool associated) {
  grey = std::min(grey, max), alpha = std::min(alpha, max);
  if (white_is_zero) grey = max - grey;
  const quint64 square = quint64(max) * max;
  // In units of max x max.
  const quint64 premultiplied =
      associated ? quint64(std::min(grey, alpha)) * max : quint64(grey) * alpha;
  const int a = int((quint64(alpha) * 255 + max / 2) / max);
  const int g = std::min(a, int((premultiplied * 255 + square / 2) / square));
  return qRgba(g, g, g, a);
}

// A CMYK pixel with an alpha, its samples of `max` at most (255 or 65,535), premultiplied
// in 8 bits: each colour (max - K) x (max - its ink) / max, as libtiff makes CMYK's; with an
// associated alpha the inks are premultiplied already (each ink x alpha), so that the
// colour premultiplied is (alpha - K) x (alpha - its ink) / alpha.
inline QRgb inks_alpha_pixel(const quint32 (&inks)[4], quint32 alpha, quint32 max,
                             bool associated) {
  alpha = std::min(alpha, max);
  const int a = int((quint64(alpha) * 255 + max / 2) / max);
  int rgb[3] = {};
  for (int i = 0; i < 3; ++i) {
    quint64 premultiplied = 0;  // in units of max
    if (!associated) {
      const quint64 colour =
          quint64(max - std::min(inks[3], max)) * (max - std::min(inks[i], max)) / max;
      premultiplied = (colour * alpha + max / 2) / max;
    } else if (alpha > 0) {
      premultiplied =
          (quint64(alpha - std::min(inks[3], alpha)) * (alpha - std::min(inks[i], alpha)) +
           alpha / 2) /
          alpha;
    }
    rgb[i] = std::min(a, int((premultiplied * 255 + max / 2) / max));
  }
  return qRgba(rgb[0], rgb[1], rgb[2], a);
}

// A TIFF through libtiff's RGBA interface a band of rows at a time (a band is whole strips
// or a row of tiles, so that each is decoded once).
class Tiff_Rows : public Row_Source {
 public:
  Tiff_Rows(Tiff_Handle& handle, int band_rows) : handle_(handle), band_rows_(band_rows) {
    char message[1024] = {};
    if (!handle_.Hold_Raw_Tiles()) {
      error_ = QStringLiteral("there is no memory for it");
      return;
    }
    if (!handle_.tiff || !TIFFRGBAImageBegin(&image_, handle_.tiff, 1, message)) {
      error_ = QString::fromLocal8Bit(message);
      return;
    }
    begun_ = true;
    // Rows as the file stores them: the caller turns them as the file says.
    image_.req_orientation = ORIENTATION_TOPLEFT;
    image_.orientation = ORIENTATION_TOPLEFT;
    alpha_ = image_.alpha != 0;
    width_ = int(image_.width);
    height_ = int(image_.height);
    tiff_resolution(handle_.tiff, &dpm_x, &dpm_y);
  }
  ~Tiff_Rows() override {
    if (begun_) TIFFRGBAImageEnd(&image_);
  }
  bool ok() const { return begun_; }
  QSize size() const { return QSize(width_, height_); }

  bool Next(QRgb* row) override {
    if (!begun_ || next_row_ >= height_) return false;
    if (next_row_ >= band_start_ + band_height_) {
      band_start_ = next_row_;
      band_height_ = std::min(band_rows_, height_ - band_start_);
      band_.resize(size_t(width_) * size_t(band_height_));
      image_.row_offset = band_start_;
      image_.col_offset = 0;
      if (!TIFFRGBAImageGet(&image_, band_.data(), uint32_t(width_), uint32_t(band_height_))) {
        error_ = handle_.Data_Fault();
        return false;
      }
    }
    // libtiff's pixels: A B G R from the top byte down, premultiplied.
    const uint32_t* in = band_.data() + size_t(next_row_ - band_start_) * size_t(width_);
    for (int x = 0; x < width_; ++x) {
      const uint32_t p = in[x];
      row[x] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)),
                     alpha_ ? int(TIFFGetA(p)) : 255);
    }
    ++next_row_;
    return true;
  }

 private:
  Tiff_Handle& handle_;
  TIFFRGBAImage image_{};
  bool begun_ = false;
  int band_rows_ = 1;
  int width_ = 0, height_ = 0;
  int next_row_ = 0, band_start_ = 0, band_height_ = 0;
  std::vector<uint32_t> band_;
};
// A grey or CMYK TIFF whose samples are read here (Samples_Read_Here) a band of rows at a
// time, whole strips or a row of tiles, each decoded once (each plane's that is read, when
// the samples are stored apart), and each pixel with an alpha premultiplied here. A band
// keeps the colour's samples and the alpha (if any) of 8 or 16 bits (grey of fewer bits
// made 8); the samples after them are left out.
class Tiff_Samples : public Row_Source {
 public:
  Tiff_Samples(Tiff_Handle& handle, int band_rows) : handle_(handle), band_rows_(band_rows) {
    TIFF* tiff = handle_.tiff;
    if (!tiff || !handle_.Samples_Read_Here() || band_rows_ < 1) return;
    uint32_t width = 0, height = 0;
    uint16_t photometric = 0, bits = 8, planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const Tiff_Handle::Extras extras = handle_.Extra_Samples();
    width_ = int(std::min<uint32_t>(width, 0x7fffffff));
    height_ = int(std::min<uint32_t>(height, 0x7fffffff));
    bits_ = bits;
    bytes_ = bits == 16 ? 2 : 1;
    samples_ = samples;
    white_ = photometric == PHOTOMETRIC_MINISWHITE;
    alpha_ = extras.alpha != 0;
    associated_ = extras.alpha == EXTRASAMPLE_ASSOCALPHA;
    colour_ = handle_.Inks_Read_Here() ? 4 : 1;
    kept_ = colour_ + (alpha_ ? 1 : 0);
    planes_apart_ = planar == PLANARCONFIG_SEPARATE && samples > 1;
    tiled_ = TIFFIsTiled(tiff);
    // A band is a strip or a row of tiles, each of whose rows of the picture is read at
    // once: a tile taller than the picture gives it all (its rows past the picture's are
    // left).
    if (tiled_) {
      TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tile_width_);
      TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tile_height_);
      if (tile_width_ == 0 || tile_height_ == 0 ||
          int(std::min<uint32_t>(tile_height_, std::max<uint32_t>(height, 1))) != band_rows_)
        return;
      piece_row_bytes_ = size_t(TIFFTileRowSize64(tiff));
    } else {
      uint32_t rows = 0;
      TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
      if (int(std::clamp<uint32_t>(rows, 1, std::max<uint32_t>(height, 1))) != band_rows_) return;
      piece_row_bytes_ = size_t(TIFFScanlineSize64(tiff));
    }
    piece_.resize(size_t(tiled_ ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff)));
    tiff_resolution(tiff, &dpm_x, &dpm_y);
    ok_ = !piece_.empty() && piece_row_bytes_ > 0 && width_ > 0 && height_ > 0;
  }
  bool ok() const { return ok_; }
  QSize size() const { return QSize(width_, height_); }

  bool Next(QRgb* row) override {
    if (!ok_ || next_row_ >= height_) return false;
    if (next_row_ >= band_start_ + band_height_ && !read_band()) {
      error_ = handle_.Data_Fault();
      ok_ = false;
      return false;
    }
    const uchar* in = band_.data() + size_t(next_row_ - band_start_) * row_bytes();
    const quint32 max = bytes_ == 2 ? 65535 : 255;
    const size_t kept = size_t(kept_), colour = size_t(colour_);
    for (int x = 0; x < width_; ++x) {
      const size_t at = size_t(x) * kept;
      const quint32 alpha = alpha_ ? sample(in, at + colour) : max;
      if (colour == 1) {
        row[x] = grey_alpha_pixel(sample(in, at), alpha, max, white_, associated_);
      } else {
        const quint32 inks[4] = {sample(in, at), sample(in, at + 1), sample(in, at + 2),
                                 sample(in, at + 3)};
        row[x] = inks_alpha_pixel(inks, alpha, max, associated_);
      }
    }
    ++next_row_;
    return true;
  }

 private:
  size_t row_bytes() const { return size_t(width_) * size_t(kept_) * size_t(bytes_); }
  quint32 sample(const uchar* line, size_t index) const {
    if (bytes_ == 1) return line[index];
    uint16_t v;
    std::memcpy(&v, line + index * 2, 2);  // libtiff gives them in the machine's order
    return v;
  }
  // Of the samples of plane `plane` (-1: all, together) of `rows` rows from `piece`
  // (`columns` pixels a row), those kept, into the band from column `x` on.
  void place(const uchar* piece, size_t columns, int rows, int x, int plane) {
    const size_t count = size_t(std::min<qint64>(qint64(columns), width_ - x));
    const size_t kept = size_t(kept_), sample_bytes = size_t(bytes_);
    // Samples a pixel in the piece; of them, those taken into the band, from `first` on.
    const size_t stride = plane < 0 ? size_t(samples_) : 1;
    const size_t taken = plane < 0 ? kept : 1, first = plane < 0 ? 0 : size_t(plane);
    const int bits = bits_, mask = (1 << bits) - 1;
    for (int r = 0; r < rows; ++r) {
      const uchar* in = piece + size_t(r) * piece_row_bytes_;
      uchar* out = band_.data() + size_t(r) * row_bytes() + size_t(x) * kept * sample_bytes;
      if (bits < 8) {  // made 8 bits as libtiff makes grey
        for (size_t i = 0; i < count; ++i)
          for (size_t t = 0; t < taken; ++t) {
            const size_t bit = (i * stride + t) * size_t(bits);
            out[i * kept + first + t] =
                uchar(((in[bit / 8] >> (8 - bits - int(bit % 8))) & mask) * 255 / mask);
          }
      } else if (stride == kept && taken == kept) {
        std::memcpy(out, in, count * kept * sample_bytes);
      } else {
        for (size_t i = 0; i < count; ++i)
          std::memcpy(out + (i * kept + first) * sample_bytes, in + i * stride * sample_bytes,
                      taken * sample_bytes);
      }
    }
  }
  bool read_band() {
    TIFF* tiff = handle_.tiff;
    band_start_ = next_row_;
    band_height_ = std::min(band_rows_, height_ - band_start_);
    band_.assign(row_bytes() * size_t(band_height_), 0);
    // Planes apart: only the colour's and alpha's are decoded.
    const int planes = planes_apart_ ? kept_ : 1;
    const size_t needed = size_t(band_height_) * piece_row_bytes_;
    for (int plane = 0; plane < planes; ++plane) {
      const int which = planes_apart_ ? plane : -1;
      if (!tiled_) {
        const uint32_t strip = TIFFComputeStrip(tiff, uint32_t(band_start_), uint16_t(plane));
        const tmsize_t got =
            TIFFReadEncodedStrip(tiff, strip, piece_.data(), tmsize_t(piece_.size()));
        if (got < 0 || size_t(got) < needed) return false;
        place(piece_.data(), size_t(width_), band_height_, 0, which);
        continue;
      }
      for (int x = 0; x < width_; x += int(tile_width_)) {
        const uint32_t tile =
            TIFFComputeTile(tiff, uint32_t(x), uint32_t(band_start_), 0, uint16_t(plane));
        if (TIFFReadEncodedTile(tiff, tile, piece_.data(), tmsize_t(piece_.size())) < 0)
          return false;
        place(piece_.data(), tile_width_, band_height_, x, which);
      }
    }
    return true;
  }

  Tiff_Handle& handle_;
  int band_rows_ = 1;
  int width_ = 0, height_ = 0;
  int bits_ = 8, bytes_ = 1;  // a sample as stored, and in the band
  int samples_ = 1;           // a pixel's as stored
  int colour_ = 1;            // of them, the colour's: grey's one, or CMYK's four
  int kept_ = 1;              // a pixel's in the band: the colour's, and alpha if any
  bool white_ = false, associated_ = false, planes_apart_ = false, tiled_ = false;
  uint32_t tile_width_ = 0, tile_height_ = 0;
  size_t piece_row_bytes_ = 0;  // a row of a strip or tile (of a plane) as decoded
  std::vector<uchar> piece_;    // a strip or a tile of a plane, as decoded
  std::vector<uchar> band_;     // the band's rows, grey and alpha (if any) together
  int band_start_ = 0, band_height_ = 0, next_row_ = 0;
  bool ok_ = false;
};

// A TIFF whose strips libtiff decodes a scan line at a time (see Reads_Scanlines), each
// line made RGB32 or ARGB32_Premultiplied here.
class Tiff_Scanlines : public Row_Source {
 public:
  explicit Tiff_Scanlines(Tiff_Handle& handle) : handle_(handle) {
    TIFF* tiff = handle_.tiff;
    if (!tiff || !handle_.Scanline_Layout()) return;
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric_);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits_);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples_);
    const Tiff_Handle::Extras extras = handle_.Extra_Samples();  // one alpha at most here
    width_ = int(std::min<uint32_t>(width, 0x7fffffff));
    height_ = int(std::min<uint32_t>(height, 0x7fffffff));
    alpha_ = extras.count == 1;
    associated_ = extras.alpha == EXTRASAMPLE_ASSOCALPHA;
    if (photometric_ == PHOTOMETRIC_PALETTE) {
      uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
      if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return;
      // Colour maps of 8 bits stored in 16 (no entry past 255) are taken as they are.
      const size_t entries = size_t(1) << bits_;
      bool eight = true;
      for (size_t i = 0; i < entries; ++i)
        eight = eight && red[i] < 256 && green[i] < 256 && blue[i] < 256;
      const auto eight_bits = [eight](uint16_t v) {
        return eight ? int(v) : int(v * 255L / 65535);
      };
      palette_.resize(entries);
      for (size_t i = 0; i < entries; ++i)
        palette_[i] = qRgb(eight_bits(red[i]), eight_bits(green[i]), eight_bits(blue[i]));
    }
    raw_.resize(size_t(TIFFScanlineSize64(tiff)));
    tiff_resolution(tiff, &dpm_x, &dpm_y);
    ok_ = !raw_.empty();
  }
  bool ok() const { return ok_; }
  QSize size() const { return QSize(width_, height_); }

  bool Next(QRgb* row) override {
    if (!ok_ || y_ >= height_) return false;
    if (TIFFReadScanline(handle_.tiff, raw_.data(), uint32_t(y_), 0) < 0) {
      error_ = handle_.Data_Fault();
      ok_ = false;
      return false;
    }
    ++y_;
    for (int x = 0; x < width_; ++x) {
      const size_t at = size_t(x) * samples_;
      if (photometric_ == PHOTOMETRIC_PALETTE) {
        row[x] = palette_[size_t(sample_bits(at))];
        continue;
      }
      if (photometric_ != PHOTOMETRIC_RGB && alpha_) {
        row[x] = grey_alpha_pixel(quint32(sample_bits(at)), quint32(sample_bits(at + 1)),
                                  (1u << bits_) - 1, photometric_ == PHOTOMETRIC_MINISWHITE,
                                  associated_);
        continue;
      }
      int r, g, b, a = 255;
      if (photometric_ == PHOTOMETRIC_RGB) {
        r = sample(at), g = sample(at + 1), b = sample(at + 2);
        if (alpha_) a = sample(at + 3);
      } else {
        r = g = b = photometric_ == PHOTOMETRIC_MINISWHITE ? 255 - sample(at) : sample(at);
      }
      row[x] = !alpha_       ? qRgb(r, g, b)
               : associated_ ? qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a)
                             : qPremultiply(qRgba(r, g, b, a));
    }
    return true;
  }

 private:
  // The `index`th sample of the line as stored.
  int sample_bits(size_t index) const {
    if (bits_ == 8) return raw_[index];
    if (bits_ == 16) {
      uint16_t v;
      std::memcpy(&v, &raw_[index * 2], 2);  // libtiff gives them in the machine's order
      return v;
    }
    const size_t bit = index * bits_;
    return (raw_[bit / 8] >> (8 - bits_ - int(bit % 8))) & ((1 << bits_) - 1);
  }
  // The same in 8 bits.
  int sample(size_t index) const {
    const int v = sample_bits(index);
    if (bits_ == 8) return v;
    if (bits_ == 16) return (v * 255 + 32767) / 65535;
    return v * 255 / ((1 << bits_) - 1);
  }

  Tiff_Handle& handle_;
  uint16_t photometric_ = 0, bits_ = 8, samples_ = 1;
  bool associated_ = false;
  int width_ = 0, height_ = 0, y_ = 0;
  std::vector<QRgb> palette_;
  std::vector<uchar> raw_;
  bool ok_ = false;
};

}  // namespace picture_reading
