// The picture formats read beside PNG and JPEG (WebP, TIFF, BMP, GIF, ICO, PNM): a reduced
// reading is the whole picture area-averaged, what a decoder holds is counted before it
// reads (or the file is refused, saying why), and every header that gives a size is read
// for it.

#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "model/Tiff_Reading.h"
#include "model/Webp_Reading.h"
#include "support/Memory_Limit.h"
#include "support/Stderr_Capture.h"
#include "support/Test_Support.h"
#include "support/Webp_Writer.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <malloc.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <zlib.h>

namespace {

using picture_reading::Webp_Facts;
using picture_reading::Webp_Rows;
using test_support::Encoded_Webp;

// Blocks of saturated colours with sharp edges, crossed by 1-pixel black and white rules,
// and a translucent ramp when `alpha`.
QImage Detailed_Picture(QSize size, bool alpha) {
  QImage image(size, QImage::Format_ARGB32);
  const QRgb colours[4] = {qRgb(230, 20, 20), qRgb(20, 200, 40), qRgb(30, 40, 220),
                           qRgb(250, 230, 30)};
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      QRgb p = colours[(x / 37 + y / 29) % 4];
      if (x % 50 == 7 || y % 40 == 11) p = qRgb(0, 0, 0);
      if (x % 50 == 23 || y % 40 == 31) p = qRgb(255, 255, 255);
      line[x] = alpha ? qRgba(qRed(p), qGreen(p), qBlue(p), (x * 3 + y) % 256) : p;
    }
  }
  return image;
}

QByteArray Webp_Of(const QImage& image, bool lossless) {
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  uint8_t* out = nullptr;
  const auto* bgra = pixels.constBits();
  const int w = pixels.width(), h = pixels.height(), stride = int(pixels.bytesPerLine());
  const size_t size = lossless ? WebPEncodeLosslessBGRA(bgra, w, h, stride, &out)
                               : WebPEncodeBGRA(bgra, w, h, stride, 90, &out);
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  return bytes;
}

// libwebp's own decoding of the whole picture, premultiplied.
QImage Whole_Webp(const QByteArray& webp) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config) ||
      WebPGetFeatures(reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size()),
                      &config.input) != VP8_STATUS_OK)
    return {};
  QImage image(config.input.width, config.input.height, QImage::Format_ARGB32_Premultiplied);
  config.output.colorspace = MODE_bgrA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.bits();
  config.output.u.RGBA.stride = int(image.bytesPerLine());
  config.output.u.RGBA.size = size_t(image.sizeInBytes());
  if (WebPDecode(reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size()),
                 &config) != VP8_STATUS_OK)
    return {};
  return image;
}

QByteArray Le16(int n) {
  const char bytes[2] = {char(n & 0xFF), char((n >> 8) & 0xFF)};
  return QByteArray(bytes, 2);
}
QByteArray Le32(qint64 n) { return Le16(int(n & 0xFFFF)) + Le16(int((n >> 16) & 0xFFFF)); }

// A BMP whose pixels are run lengths of 8 bits: the header, a grey palette, and the end.
QByteArray Run_Length_Bmp(QSize size) {
  QByteArray palette;
  for (int i = 0; i < 256; ++i) palette += QByteArray(3, char(i)) + '\0';
  const QByteArray pixels("\0\1", 2);  // the end of the picture
  const int offset = 14 + 40 + int(palette.size());
  return "BM" + Le32(offset + pixels.size()) + Le32(0) + Le32(offset) + Le32(40) +
         Le32(size.width()) + Le32(size.height()) + Le16(1) + Le16(8) + Le32(1) +
         Le32(pixels.size()) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) + palette + pixels;
}

// An animated WebP: its extended header with the canvas, and the animation's chunk.
QByteArray Animated_Webp(QSize canvas) {
  const auto le24 = [](int n) { return Le16(n & 0xFFFF) + char((n >> 16) & 0xFF); };
  const QByteArray chunks = "VP8X" + Le32(10) + QByteArray("\x02\0\0\0", 4) +
                            le24(canvas.width() - 1) + le24(canvas.height() - 1) + "ANIM" +
                            Le32(6) + Le32(0) + Le16(0);
  return "RIFF" + Le32(4 + chunks.size()) + "WEBP" + chunks;
}

// A still WebP's chunks up to its picture's header, with no picture data after it: enough
// for its size and kind. Lossy ("VP8 ": a key frame's header) or lossless ("VP8L"), with
// an extended header before it when it has an alpha chunk (its data `alpha`, its length
// `alpha_claimed` when not that of its data) or `translucent`, and `unknown_chunks` chunks
// of no length before the alpha chunk.
struct Webp_Header {
  QSize size;
  bool lossless = false;
  QByteArray alpha = {};
  qint64 alpha_claimed = -1;
  bool translucent = false;
  int unknown_chunks = 0;
};
QByteArray Webp_Header_Only(const Webp_Header& header) {
  const auto le24 = [](int n) { return Le16(n & 0xFFFF) + char((n >> 16) & 0xFF); };
  const int w = header.size.width(), h = header.size.height();
  const bool translucent = header.translucent || !header.alpha.isEmpty();
  QByteArray picture;
  if (header.lossless) {
    const quint32 bits = quint32(w - 1) | quint32(h - 1) << 14 | quint32(translucent) << 28;
    picture = "VP8L" + Le32(5 + 27) + '\x2F' + Le32(bits) + QByteArray(27, '\0') + '\0';
  } else {
    // A shown key frame whose first partition has 1 byte; its start code; its size.
    picture = "VP8 " + Le32(10 + 22) + QByteArray("\x30\0\0\x9D\x01\x2A", 6) + Le16(w) + Le16(h) +
              QByteArray(22, '\0');
  }
  QByteArray chunks;
  if (translucent || header.unknown_chunks > 0)
    chunks = "VP8X" + Le32(10) + QByteArray(translucent ? "\x10\0\0\0" : "\0\0\0\0", 4) +
             le24(w - 1) + le24(h - 1);
  for (int i = 0; i < header.unknown_chunks; ++i) chunks += "XTRA" + Le32(0);
  if (!header.alpha.isEmpty()) {
    chunks += "ALPH" +
              Le32(header.alpha_claimed >= 0 ? header.alpha_claimed : header.alpha.size()) +
              header.alpha;
    if (header.alpha.size() % 2) chunks += '\0';
  }
  chunks += picture;
  return "RIFF" + Le32(4 + chunks.size()) + "WEBP" + chunks;
}

// An alpha chunk's data of `bytes`: stored as it is, or compressed (and then, its stream
// being noise, of a kind libwebp's decoder holds in 4 bytes a pixel).
QByteArray Alpha_Data(int bytes, bool compressed) {
  return char(compressed ? 1 : 0) + QByteArray(bytes - 1, '\x07');
}

// The alpha chunk's data of a small translucent lossy picture whose alpha takes two
// values, which libwebp's encoder stores as a palette.
QByteArray Palette_Alpha_Data() {
  QImage image(64, 64, QImage::Format_ARGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 0));
  const QByteArray webp = Webp_Of(image, false);
  const qsizetype at = webp.indexOf("ALPH");
  if (at < 0) return {};
  return webp.mid(at + 8, qFromLittleEndian<quint32>(webp.constData() + at + 4));
}

// A cut-out: colour blocks with a translucent ramp and noise in its alpha (so that its
// alpha chunk is long) and a transparent hole.
QImage Cut_Out(QSize size) {
  QImage image = Detailed_Picture(size, false);
  unsigned noise = 7;
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      noise = noise * 1103515245u + 12345u;
      const int dx = x - size.width() / 2, dy = y - size.height() / 2;
      const bool hole = dx * dx + dy * dy < size.height() * size.height() / 16;
      const int alpha =
          hole ? 0 : std::clamp(y * 255 / size.height() + int(noise >> 28) - 8, 0, 255);
      line[x] = (line[x] & 0xFFFFFF) | QRgb(alpha) << 24;
    }
  }
  return image;
}

// A cut-out whose alpha falls off in rings of many levels from an opaque middle, which
// libwebp's encoder (from method 1 on) compresses with a cache of values: its decoder then
// holds 4 bytes a pixel besides the alpha plane.
QImage Ringed_Cut_Out(QSize size) {
  QImage image = Detailed_Picture(size, false);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const double u = double(x) / size.width() - 0.5, v = double(y) / size.height() - 0.5;
      const double d = std::sqrt(u * u + v * v);
      double alpha = std::clamp((0.45 - d) / 0.3, 0.0, 1.0);
      if (d > 0.15 && int(d * 40) % 3 == 0) alpha /= 2;
      line[x] = (line[x] & 0xFFFFFF) | QRgb(std::lround(alpha * 255)) << 24;
    }
  }
  return image;
}

// A translucent lossy WebP whose alpha (a level of its own on each row, rising slowly to
// the right) libwebp's encoder compresses as a palette, each value predicted from the one
// on its left: none when the encoder chose otherwise.
QByteArray Left_Predicted_Alpha_Webp(QSize size) {
  QImage image = Detailed_Picture(size, false);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const int alpha = int((quint32(y) * 2654435761u) >> 24) % 200 + x / 30;
      image.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFF) | QRgb(alpha) << 24);
    }
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
  config.alpha_filtering = 2;  // the best of the predictions
  picture.width = size.width();
  picture.height = size.height();
  if (!WebPPictureImportBGRA(&picture, image.constBits(), int(image.bytesPerLine()))) return {};
  const QByteArray webp = Encoded_Webp(config, picture);
  const qsizetype at = webp.indexOf("ALPH");
  return at > 0 && webp[at + 8] == '\x05' ? webp : QByteArray();
}

// A lossy WebP encoded fast (at libwebp's fastest method, or `method`).
QByteArray Lossy_Webp_Fast(const QImage& image, int method = 0) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
  config.method = method;
  config.quality = 80;
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  picture.width = pixels.width();
  picture.height = pixels.height();
  if (!WebPPictureImportBGRA(&picture, pixels.constBits(), int(pixels.bytesPerLine()))) return {};
  return Encoded_Webp(config, picture);
}

// A GIF whose first frame covers the screen and, when `restores`, puts the screen back as
// it was after it is shown.
QByteArray Gif_Of_Screen(QSize screen, bool restores) {
  QByteArray gif = "GIF89a" + Le16(screen.width()) + Le16(screen.height()) +
                   QByteArray("\x80\0\0\0\0\0\xFF\xFF\xFF", 9);
  gif +=
      QByteArray("\x21\xF9\x04", 3) + char(restores ? 3 << 2 : 1 << 2) + QByteArray(3, '\0') + '\0';
  gif += "\x2C" + Le16(0) + Le16(0) + Le16(screen.width()) + Le16(screen.height()) + '\0';
  return gif + QByteArray("\x02\x02\x44\x01\x00\x3B", 6);
}

// An icon whose directory says 256 x 256 and whose picture is a PNG of `size`.
QByteArray Icon_Holding_Png(QSize size) {
  const QByteArray png = test_support::Png_Claiming_Size(size);
  return QByteArray("\0\0\1\0\1\0", 6) + QByteArray("\0\0\0\0", 4) + Le16(1) + Le16(32) +
         Le32(png.size()) + Le32(22) + png;
}

// A TIFF written by libtiff: a pattern of its own value on every pixel and row, in the
// layout asked.
struct Tiff_Layout {
  QSize size;
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t bits = 8;
  uint16_t samples = 3;
  uint16_t extra = 0;           // EXTRASAMPLE_ASSOCALPHA or EXTRASAMPLE_UNASSALPHA: one more sample
  bool named = true;            // ... written in an ExtraSamples tag
  uint32_t rows_per_strip = 0;  // 0: one strip
  uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
  bool planes_apart = false;
  uint16_t orientation = 0;  // none written when 0
};

bool Write_Tiff(const QString& path, const Tiff_Layout& layout) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tiff) return false;
  const int w = layout.size.width(), h = layout.size.height();
  const uint16_t samples = layout.samples + (layout.extra ? 1 : 0);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  if (layout.compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
               layout.planes_apart ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
               layout.rows_per_strip ? layout.rows_per_strip : uint32_t(h));
  if (layout.orientation) TIFFSetField(tiff, TIFFTAG_ORIENTATION, layout.orientation);
  if (layout.extra && layout.named) {
    const uint16_t extra[1] = {layout.extra};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  std::vector<uint16_t> map[3];
  if (layout.photometric == PHOTOMETRIC_PALETTE) {
    for (int c = 0; c < 3; ++c) {
      map[c].resize(size_t(1) << layout.bits);
      for (size_t i = 0; i < map[c].size(); ++i)
        map[c][i] = uint16_t((i * 97 + size_t(c) * 40) % 256 * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  }
  const int planes = layout.planes_apart ? samples : 1;
  const int per_pixel = layout.planes_apart ? 1 : samples;
  std::vector<uint8_t> line(size_t(TIFFScanlineSize64(tiff)) + 8);
  const uint32_t top = (1u << layout.bits) - 1;
  bool written = true;
  for (int plane = 0; plane < planes; ++plane)
    for (int y = 0; y < h; ++y) {
      std::fill(line.begin(), line.end(), 0);
      for (int x = 0; x < w; ++x)
        for (int s = 0; s < per_pixel; ++s) {
          const int sample = plane + s;
          uint32_t v = uint32_t(x * (7 + 13 * sample) + y * (3 + 5 * sample) + (x / 9) * (y / 7)) %
                       (top + 1);
          if (layout.extra && sample == samples - 1) v = uint32_t((x + 2 * y) % 256) * top / 255;
          if (layout.extra == EXTRASAMPLE_ASSOCALPHA && sample < samples - 1) {
            // Colours premultiplied by the alpha of their pixel.
            const uint32_t alpha = uint32_t((x + 2 * y) % 256) * top / 255;
            v = v * alpha / top;
          }
          const size_t index = size_t(x) * per_pixel + size_t(s);
          if (layout.bits == 16) {
            const uint16_t v16 = uint16_t(v);
            std::memcpy(&line[index * 2], &v16, 2);
          } else if (layout.bits == 8) {
            line[index] = uint8_t(v);
          } else {
            const size_t bit = index * layout.bits;
            line[bit / 8] |= uint8_t(v << (8 - layout.bits - int(bit % 8)));
          }
        }
      written = written && TIFFWriteScanline(tiff, line.data(), uint32_t(y), uint16_t(plane)) >= 0;
    }
  TIFFClose(tiff);
  return written;
}

// How a TIFF's pieces are laid out, for the tables of layouts a TIFF is read in.
struct Piece_Layout {
  const char* name;
  QSize size;
  uint32_t rows_per_strip;  // or
  QSize tile;
  bool planes_apart;
  bool large = false;  // (read a scan line at a time)
  uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
};

// A TIFF's samples: its colour's (`colour_samples` of them) then `extras`, named in an
// ExtraSamples tag when `named`, each of `bits` (1 to 16).
struct Sample_Kind {
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t bits = 8;
  int colour_samples = 1;
  std::vector<uint16_t> extras = {};
  bool named = true;
};
// A TIFF written piece by piece as `layout` says (the picture's edges cutting its last row
// and column of pieces), sample `s` of (x, y) as `stored` gives it. Its bytes; none when it
// could not be written.
QByteArray Write_Sample_Tiff(const QString& path, const Piece_Layout& layout,
                             const Sample_Kind& kind,
                             const std::function<quint32(int x, int y, int s)>& stored) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tiff) return QByteArray();
  const int w = layout.size.width(), h = layout.size.height(), bits = kind.bits;
  const int samples = kind.colour_samples + int(kind.extras.size());
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
               layout.planes_apart ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  if (!kind.extras.empty() && kind.named)
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(kind.extras.size()), kind.extras.data());
  const QSize tile = layout.tile;
  if (tile.isValid()) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(tile.width()));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(tile.height()));
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.rows_per_strip);
  }
  const bool apart = layout.planes_apart;
  const int planes = apart ? samples : 1, per_pixel = apart ? 1 : samples;
  const int columns = tile.isValid() ? tile.width() : w, rows = tile.isValid() ? tile.height() : 1;
  const size_t row_bytes = (size_t(columns) * size_t(per_pixel) * bits + 7) / 8;
  std::vector<uint8_t> piece(row_bytes * size_t(rows));
  bool written = true;
  for (int plane = 0; plane < planes; ++plane)
    for (int y0 = 0; y0 < h; y0 += rows)
      for (int x0 = 0; x0 < w; x0 += columns) {
        std::fill(piece.begin(), piece.end(), 0);
        for (int r = 0; r < rows && y0 + r < h; ++r)
          for (int c = 0; c < columns && x0 + c < w; ++c)
            for (int s = 0; s < per_pixel; ++s) {
              const quint32 v = stored(x0 + c, y0 + r, apart ? plane : s);
              const size_t bit =
                  size_t(r) * row_bytes * 8 + (size_t(c) * size_t(per_pixel) + size_t(s)) * bits;
              if (bits == 16) {
                const uint16_t v16 = uint16_t(v);
                std::memcpy(&piece[bit / 8], &v16, 2);
              } else {
                piece[bit / 8] |= uint8_t(v << (8 - bits - int(bit % 8)));
              }
            }
        written = written && (tile.isValid() ? TIFFWriteTile(tiff, piece.data(), uint32_t(x0),
                                                             uint32_t(y0), 0, uint16_t(plane)) >= 0
                                             : TIFFWriteScanline(tiff, piece.data(), uint32_t(y0),
                                                                 uint16_t(plane)) >= 0);
      }
  TIFFClose(tiff);
  QFile in(path);
  return written && in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A TIFF of `size` pixels stored in one deflate tile of `tile` x `tile` (all zeros, which
// compress to almost nothing).
bool Write_One_Tile_Tiff(const QString& path, QSize size, uint32_t tile) {
  z_stream zip{};
  if (deflateInit(&zip, 9) != Z_OK) return false;
  std::vector<uint8_t> zeros(1 << 20, 0), out(1 << 20);
  QByteArray compressed;
  qint64 left = qint64(tile) * tile * 3;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    const qint64 part = std::min<qint64>(left, qint64(zeros.size()));
    zip.next_in = zeros.data();
    zip.avail_in = uInt(part);
    left -= part;
    do {
      zip.next_out = out.data();
      zip.avail_out = uInt(out.size());
      status = deflate(&zip, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(reinterpret_cast<const char*>(out.data()),
                        qsizetype(out.size() - zip.avail_out));
    } while (zip.avail_out == 0);
  }
  deflateEnd(&zip);
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tiff) return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
  TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
  const bool written = TIFFWriteRawTile(tiff, 0, compressed.data(), compressed.size()) > 0;
  TIFFClose(tiff);
  return written;
}

// A lossless WebP of four colours, encoded fast.
QByteArray Large_Lossless_Webp(QSize size) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
  config.lossless = 1;
  config.method = 0;
  config.quality = 0;
  picture.use_argb = 1;
  picture.width = size.width();
  picture.height = size.height();
  if (!WebPPictureAlloc(&picture)) return {};
  const uint32_t colours[4] = {0xFFDC1E1E, 0xFF1EC83C, 0xFF2832D2, 0xFFF0DC28};
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      picture.argb[size_t(y) * size_t(picture.argb_stride) + size_t(x)] =
          colours[(y >= size.height() / 2) * 2 + (x >= size.width() / 2)];
  return Encoded_Webp(config, picture);
}

// An uncompressed grey TIFF as many writers store it: the directory first, then the strips
// (of the row's number, as grey).
QByteArray Grey_Tiff_Directory_First(QSize size, int rows_per_strip, bool unknown_tag = false) {
  const int strips = (size.height() + rows_per_strip - 1) / rows_per_strip;
  const int entries = unknown_tag ? 10 : 9;
  const qint64 arrays = 8 + 2 + 12 * entries + 4;  // after the directory
  const qint64 data = arrays + 8 * strips;
  const auto entry = [](int tag, int type, qint64 count, qint64 value) {
    return Le16(tag) + Le16(type) + Le32(count) +
           (type == 3 && count == 1 ? Le16(int(value)) + Le16(0) : Le32(value));
  };
  const auto place = [&](qint64 at_one, qint64 array) { return strips == 1 ? at_one : array; };
  QByteArray tiff = QByteArray("II*\0", 4) + Le32(8) + Le16(entries);
  tiff += entry(256, 4, 1, size.width()) + entry(257, 4, 1, size.height()) + entry(258, 3, 1, 8) +
          entry(259, 3, 1, 1) + entry(262, 3, 1, 1) + entry(273, 4, strips, place(data, arrays)) +
          entry(277, 3, 1, 1) + entry(278, 4, 1, rows_per_strip) +
          entry(279, 4, strips, place(qint64(size.width()) * size.height(), arrays + 4 * strips));
  if (unknown_tag) tiff += entry(65000, 4, 1, 1);  // a tag libtiff does not know
  tiff += Le32(0);
  for (int i = 0; i < strips; ++i) tiff += Le32(data + qint64(i) * rows_per_strip * size.width());
  for (int i = 0; i < strips; ++i)
    tiff +=
        Le32(qint64(std::min(rows_per_strip, size.height() - i * rows_per_strip)) * size.width());
  for (int y = 0; y < size.height(); ++y) tiff += QByteArray(size.width(), char(y % 256));
  return tiff;
}

// A TIFF of `size` whose samples libtiff's RGBA interface does not take (grey of 12 bits,
// or RGB of 32): Qt's reader is given it.
QByteArray Unusual_Samples_Tiff(const QString& path, QSize size, uint16_t photometric,
                                uint16_t bits) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tiff) return {};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(photometric == PHOTOMETRIC_RGB ? 3 : 1));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
  std::vector<uint8_t> line(size_t(TIFFScanlineSize64(tiff)), 0x5A);
  bool written = true;
  for (int y = 0; y < size.height(); ++y)
    written = written && TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0) >= 0;
  TIFFClose(tiff);
  QFile in(path);
  return written && in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// `tiff` (little-endian) with the entry of `tag` in its first directory given another
// type and value, or, when `new_tag` is not 0, made the entry of another tag.
QByteArray With_Tiff_Entry(QByteArray tiff, int tag, int type, qint64 value, int new_tag = 0) {
  const qint64 directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
  const int entries = qFromLittleEndian<quint16>(tiff.constData() + directory);
  for (int i = 0; i < entries; ++i) {
    const qint64 at = directory + 2 + 12 * i;
    if (qFromLittleEndian<quint16>(tiff.constData() + at) != tag) continue;
    tiff.replace(at, 4, Le16(new_tag ? new_tag : tag) + Le16(type));
    tiff.replace(at + 8, 4, type == 3 ? Le16(int(value)) + Le16(0) : Le32(value));
  }
  return tiff;
}

// The picture file `bytes` (the file at `path`) read from the file and pasted, whole and at
// half its size, is `want` (area-averaged when reduced), each channel of each pixel within
// `whole` and `reduced`.
void Expect_Read_As(const QByteArray& bytes, const QString& path, const QImage& want, int whole,
                    int reduced) {
  for (const QSize at : {want.size(), want.size() / 2})
    for (const bool pasted : {false, true}) {
      SCOPED_TRACE(testing::Message() << (pasted ? "pasted, " : "file, ") << at.width());
      const auto reader = test_support::Picture_Reader(bytes, path, pasted);
      EXPECT_EQ(reader->size(), want.size()) << reader->refusal().toStdString();
      const QImage image = reader->Read(at).image();
      EXPECT_EQ(image.size(), at) << reader->error().toStdString();
      if (image.size() != at) continue;
      EXPECT_LE(
          test_support::Largest_Difference(image, at == want.size() ? want : Area_Scaled(want, at)),
          at == want.size() ? whole : reduced);
    }
}

class Picture_Formats : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = folder_.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_EQ(out.write(bytes), bytes.size());
    return path;
  }
  QTemporaryDir folder_;
};

// A WebP read smaller is the whole picture area-averaged, pixel by pixel, however it was
// compressed: colour edges and 1-pixel rules too (libwebp's own scaler put them up to 120
// off).
TEST_F(Picture_Formats, AWebpReadSmallerIsTheWholePictureAreaAveraged) {
  const struct {
    const char* name;
    bool lossless, alpha;
  } kinds[] = {{"lossy", false, false},
               {"lossy, translucent", false, true},
               {"lossless", true, false},
               {"lossless, translucent", true, true}};
  const QSize sizes[] = {{150, 101}, {97, 61}, {300, 201}, {601, 403}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const QByteArray webp = Webp_Of(Detailed_Picture({601, 403}, kind.alpha), kind.lossless);
    const QImage whole = Whole_Webp(webp);
    ASSERT_FALSE(whole.isNull());
    const QString path = write(QStringLiteral("picture.webp"), webp);
    for (const QSize at : sizes) {
      SCOPED_TRACE(testing::Message() << at.width() << " x " << at.height());
      Sized_Picture_Reader reader(path);
      ASSERT_EQ(reader.size(), QSize(601, 403)) << reader.refusal();
      const Picture picture = reader.Read(at);
      ASSERT_EQ(picture.image().size(), at) << reader.error();
      EXPECT_LE(test_support::Largest_Difference(picture.image(), Area_Scaled(whole, at)), 1);
    }
  }
}

// The rows of a WebP decoded a band at a time are the rows of the whole picture, at every
// seam between bands, whatever the band's height; translucent lossy ones too, their alpha
// compressed and predicted from the left (libwebp gives a band cropped out of such an alpha
// the wrong level from its first row on: 245 off).
TEST_F(Picture_Formats, AWebpsRowsInBandsAreTheWholePicturesRows) {
  const QSize size(203, 157);
  const struct {
    const char* name;
    QByteArray webp;
  } kinds[] = {
      {"lossy", Webp_Of(Detailed_Picture(size, false), false)},
      {"lossy, translucent", Webp_Of(Detailed_Picture(size, true), false)},
      {"lossy, translucent, alpha predicted from the left", Left_Predicted_Alpha_Webp(size)},
      {"lossless", Webp_Of(Detailed_Picture(size, false), true)},
      {"lossless, translucent", Webp_Of(Detailed_Picture(size, true), true)},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const QByteArray& webp = kind.webp;
    const QImage whole = Whole_Webp(webp);
    ASSERT_FALSE(whole.isNull());
    for (const int band : {2, 10, 64}) {
      SCOPED_TRACE(testing::Message() << band << " rows a band");
      QBuffer device;
      device.setData(webp);
      ASSERT_TRUE(device.open(QIODevice::ReadOnly));
      const Webp_Facts facts = picture_reading::webp_facts(device);
      ASSERT_EQ(facts.size, size);
      Webp_Rows rows(device, facts, band);
      std::vector<QRgb> row(size_t(size.width()));
      for (int y = 0; y < size.height(); ++y) {
        ASSERT_TRUE(rows.Next(row.data())) << "row " << y << ": " << rows.error();
        const auto* want = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
        for (int x = 0; x < size.width(); ++x)
          ASSERT_EQ(row[size_t(x)], want[x]) << "row " << y << ", column " << x;
      }
      EXPECT_FALSE(rows.Next(row.data()));
    }
  }
}

// A translucent lossy picture whose alpha chunk is longer than the first 4,096 bytes, read
// by libwebp's feature query, is read as what its chunks say: lossy, as libwebp decodes it
// whole (it was taken as lossless and decoded in bands that lost its bottom rows), on every
// road; reduced, it is the whole picture area-averaged, its colours weighted by its alpha.
TEST_F(Picture_Formats, ATranslucentLossyWebpWithALongAlphaIsReadWhole) {
  // The larger one is more than one band, its alpha compressed as a palette and predicted
  // from the left (libwebp's bands of it lost the level of the rows above them). Too large
  // for one band, it was scaled by libwebp as it decoded it, whose scaler averages colours
  // unweighted: the colour under its transparent pixels came into its edges (29 off).
  const struct {
    QSize size;
    std::vector<QSize> at;
    bool left_predicted;  // its alpha, as libwebp's encoder chose
  } cases[] = {{{1200, 800}, {{1200, 800}, {300, 200}, {7, 5}}, false},
               {{5600, 3800}, {{1000, 679}}, true}};
  for (const auto& c : cases) {
    const QSize size = c.size;
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    const QByteArray webp = Lossy_Webp_Fast(Cut_Out(size));
    const qsizetype alpha = webp.indexOf("ALPH");
    ASSERT_GT(alpha, 0);
    ASSERT_GT(qFromLittleEndian<quint32>(webp.constData() + alpha + 4), 4096u);
    ASSERT_EQ(int(webp[alpha + 8]), c.left_predicted ? 0x05 : 0x01);  // compressed
    const QImage whole = Whole_Webp(webp);
    ASSERT_FALSE(whole.isNull());
    const QString path = write(QStringLiteral("cut-out.webp"), webp);
    for (const QSize at : c.at) {
      for (const bool pasted : {false, true}) {
        SCOPED_TRACE(testing::Message() << (pasted ? "pasted" : "file") << ", read at "
                                        << at.width() << " x " << at.height());
        const auto reader = test_support::Picture_Reader(webp, path, pasted);
        EXPECT_EQ(reader->format().toStdString(), "WebP");
        ASSERT_EQ(reader->size(), size) << reader->refusal().toStdString();
        const QImage image = reader->Read(at).image();
        ASSERT_EQ(image.size(), at) << reader->error().toStdString();
        EXPECT_LE(
            test_support::Largest_Difference(image, at == size ? whole : Area_Scaled(whole, at)),
            at == size ? 0 : 1);
      }
    }
  }
}

// A still WebP is named and held as its chunks say, whatever its first 4,096 bytes say: a
// translucent lossy one is a "WebP" however long its alpha, however many chunks come before
// its picture's (more than 99,997 of them, past the first megabyte, made it a lossless WebP), and
// when its alpha chunk is said to run past the end of the file (it was refused as a lossless WebP);
// a lossless one as large as what its decoder holds leaves. What libwebp holds for its
// alpha is counted as its alpha's stream says: a palette a byte a pixel (a 60-million-pixel
// picture was refused as taking 290 MB), another stream 4 bytes. One whose decoder would
// hold more than a reading may is refused, saying so.
TEST_F(Picture_Formats, AWebpIsNamedAndHeldAsItsChunksSay) {
  const QSize size_60(9500, 6316);
  const QByteArray palette_alpha = Palette_Alpha_Data();
  ASSERT_FALSE(palette_alpha.isEmpty());
  const struct {
    const char* name;
    QByteArray bytes;
    const char* format;  // empty: refused
    QString refused;
    qint64 at_least = 0;  // pixels held
  } cases[] = {
      {"translucent, 1,200 x 800",
       Webp_Header_Only({.size = {1200, 800}, .alpha = Alpha_Data(5000, true)}),
       "WebP",
       {},
       1200 * 800},
      // libwebp's alpha plane, twice, besides its band.
      {"translucent, 60 million pixels",
       Webp_Header_Only({.size = size_60, .alpha = Alpha_Data(5000, false)}),
       "WebP",
       {},
       27'000'000},
      {"translucent, 60 million pixels, alpha in a palette",
       Webp_Header_Only({.size = size_60, .alpha = palette_alpha}),
       "WebP",
       {},
       20'000'000},
      {"translucent, 60 million pixels, alpha in a palette, 140,000 chunks before it",
       Webp_Header_Only({.size = size_60, .alpha = palette_alpha, .unknown_chunks = 140'000}),
       "WebP",
       {},
       20'000'000},
      // Its alpha planes leave too little for a band and the largest picture, and more
      // than the smallest band but less than twice it: that band is taken, the picture
      // held smaller (it was refused).
      {"translucent, 94 million pixels, alpha in a palette",
       Webp_Header_Only({.size = {11500, 8200}, .alpha = palette_alpha}),
       "WebP",
       {},
       4'000'000},
      {"translucent, 60 million pixels, an alpha chunk said to be of 4 GB",
       Webp_Header_Only({.size = size_60, .alpha = palette_alpha, .alpha_claimed = 0xFFFFFFF0}),
       "WebP",
       {},
       20'000'000},
      // Its alpha's decoder holds 4 bytes a pixel besides the planes.
      {"translucent, 60 million pixels, compressed alpha",
       Webp_Header_Only({.size = size_60, .alpha = Alpha_Data(5000, true)}), "",
       "it is a WebP of 9,500 x 6,316 pixels, whose decoding would take"},
      {"opaque, 60 million pixels", Webp_Header_Only({.size = size_60}), "WebP", {}, 31'000'000},
      {"opaque, 60 million pixels, 140,000 chunks before it",
       Webp_Header_Only({.size = size_60, .unknown_chunks = 140'000}),
       "WebP",
       {},
       31'000'000},
      {"lossless, translucent",
       Webp_Header_Only({.size = {1200, 800}, .lossless = true, .translucent = true}),
       "lossless WebP",
       {},
       1200 * 800},
      // The decoder's whole picture, its band and the file besides the result (held at
      // 4,689 x 3,165 when its bands took half of what that leaves).
      {"lossless, 35 million pixels",
       Webp_Header_Only({.size = {7200, 4861}, .lossless = true}),
       "lossless WebP",
       {},
       25'000'000},
      {"lossless, 60 million pixels", Webp_Header_Only({.size = {9000, 6700}, .lossless = true}),
       "", "it is a lossless WebP of 9,000 x 6,700 pixels, whose decoding would take"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(c.bytes);
    if (!c.refused.isEmpty()) {
      EXPECT_FALSE(reader.size().isValid());
      EXPECT_TRUE(reader.refusal().startsWith(c.refused)) << reader.refusal().toStdString();
      continue;
    }
    EXPECT_EQ(reader.format().toStdString(), c.format);
    EXPECT_TRUE(reader.size().isValid()) << reader.refusal().toStdString();
    if (!reader.size().isValid()) continue;
    EXPECT_LE(reader.Reading_Bytes(reader.size()), Sized_Picture_Reader::Max_Reading_Bytes);
    EXPECT_GE(qint64(reader.size().width()) * reader.size().height(), c.at_least)
        << reader.size().width() << " x " << reader.size().height();
  }
}

// A header that gives a size is read for it, whatever the decoder: a file too large is
// refused for what it is (such files were refused as "giving no picture size").
TEST_F(Picture_Formats, AFileIsRefusedForItsRealReason) {
  const QString whole =
      QStringLiteral("which is decoded whole before it is reduced and would take");
  const QByteArray tiff = Grey_Tiff_Directory_First({120, 80}, 16);
  static constexpr char big_endian[] =
      "MM\0*\0\0\0\x08\0\x04"
      "\x01\x00\0\x03\0\0\0\x01\x01\x2C\0\0"    // width, a short: 300
      "\x01\x01\0\x04\0\0\0\x01\0\x01\x00\x02"  // height, a long: 65,538
      "\x01\x06\0\x03\0\0\0\x01\0\x01\0\0"      // black is zero
      "\x01\x15\0\x03\0\0\0\x01\0\0\0\0"        // no samples a pixel
      "\0\0\0\0";
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList why;
  } cases[] = {
      {"run-lengths.bmp",
       Run_Length_Bmp({30000, 30000}),
       {"it is a BMP of 30,000 x 30,000 pixels, more than the 250 million a BMP is read up to"}},
      {"run-lengths-within.bmp",
       Run_Length_Bmp({20000, 12000}),
       {"it is a BMP of 20,000 x 12,000 pixels, " + whole, "more than the 256 MB"}},
      {"wide.pbm",
       QByteArray("P4\n# a comment\n65535 15000\n") + QByteArray(64, '\0'),
       {"it is a PBM of 65,535 x 15,000 pixels, more than the 250 million a PBM is read up to"}},
      // Its pixels said to lie within its own header (it was decoded whole, 50 million
      // pixels from 64 bytes).
      {"inside-header.bmp",
       "BM" + Le32(64) + Le32(0) + Le32(51) + Le32(40) + Le32(2069) + Le32(24333) + Le16(1) +
           Le16(24) + Le32(0) + Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) +
           QByteArray(10, '\x7A'),
       {"it is a BMP of 2,069 x 24,333 pixels and cannot be decoded (its data is damaged)"}},
      {"animated.webp",
       Animated_Webp({16383, 16383}),
       {"it is a WebP of 16,383 x 16,383 pixels, more than the 250 million a WebP is read up to"}},
      {"animated-within.webp",
       Animated_Webp({7000, 7000}),
       {"it is a WebP of 7,000 x 7,000 pixels, " + whole, "more than the 256 MB"}},
      // A directory libtiff refuses for a tag it names, or for none, gives its size all
      // the same (it was "a TIFF whose header gives no picture size"): big-endian too, its
      // width a short and its height a long.
      {"no-samples.tif",
       With_Tiff_Entry(tiff, 277, 3, 0),
       {"it is a TIFF of 120 x 80 pixels and cannot be decoded (its SamplesPerPixel tag is "
        "damaged)"}},
      {"bits-as-text.tif",
       With_Tiff_Entry(tiff, 258, 2, 8),
       {"it is a TIFF of 120 x 80 pixels and cannot be decoded (its BitsPerSample tag is "
        "damaged)"}},
      {"no-bits.tif",
       With_Tiff_Entry(tiff, 258, 3, 0),
       {"it is a TIFF of 120 x 80 pixels and cannot be decoded (its header is damaged)"}},
      {"big-endian.tif",
       QByteArray(big_endian, sizeof big_endian - 1),
       {"it is a TIFF of 300 x 65,538 pixels and cannot be decoded (its SamplesPerPixel tag is "
        "damaged)"}},
      {"no-width.tif",
       With_Tiff_Entry(tiff, 256, 4, 120, 65000),
       {"it is a TIFF whose header gives no picture size"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(write(QString::fromLatin1(c.name), c.bytes));
    EXPECT_FALSE(reader.size().isValid());
    for (const QString& part : c.why)
      EXPECT_TRUE(reader.refusal().contains(part)) << reader.refusal() << "\nlacks: " << part;
  }
}

// What a decoder holds besides the picture it makes is counted before it reads: a GIF's
// screen kept while a frame that puts it back is shown, an icon's PNG at its own size (not
// the directory's). A reading that would pass the bound so is refused, saying so.
TEST_F(Picture_Formats, WhatADecoderHoldsIsCountedBeforeItReads) {
  const qint64 mb = 1 << 20;
  const struct {
    const char* name;
    QByteArray bytes;
    qint64 holds;     // at least, at any size
    QString refused;  // empty: read
  } cases[] = {
      {"screen.gif", Gif_Of_Screen({5000, 5000}, false), 4 * 25'000'000, {}},
      {"restoring.gif", Gif_Of_Screen({5000, 5000}, true), 8 * 25'000'000, {}},
      {"restoring-large.gif", Gif_Of_Screen({7000, 7000}, true), 0,
       "it is a GIF of 7,000 x 7,000 pixels, which is decoded whole before it is reduced and "
       "would take 398 MB"},
      {"small.ico", Icon_Holding_Png({2000, 1500}), 4 * 3'000'000, {}},
      {"large.ico", Icon_Holding_Png({8000, 7900}), 0,
       "it is an ICO of 8,000 x 7,900 pixels, which is decoded whole before it is reduced and "
       "would take 272 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(write(QString::fromLatin1(c.name), c.bytes));
    if (!c.refused.isEmpty()) {
      EXPECT_TRUE(reader.refusal().startsWith(c.refused)) << reader.refusal();
      continue;
    }
    ASSERT_TRUE(reader.size().isValid()) << reader.refusal();
    EXPECT_GE(reader.Reading_Bytes({1, 1}), c.holds) << reader.Reading_Bytes({1, 1}) / mb << " MB";
    EXPECT_LE(reader.Reading_Bytes(reader.size()), Sized_Picture_Reader::Max_Reading_Bytes);
  }
  // A TIFF in one tile: libtiff decodes the whole tile. One of 9,472 x 9,472 takes more
  // than a reading may hold; one of 9,424 leaves room for a little more than one row of
  // 65,535 pixels, not for the reducer's sums of a row so wide, however it is shrunk.
  const struct {
    QSize size;
    uint32_t tile;
    bool refused;
  } tiles[] = {
      {{100, 100}, 4096, false},
      {{100, 100}, 9216, false},
      {{100, 100}, 9472, true},
      {{65535, 1}, 9424, true},
  };
  for (const auto& t : tiles) {
    SCOPED_TRACE(testing::Message()
                 << t.size.width() << " x " << t.size.height() << " in a tile of " << t.tile);
    const QString path = folder_.filePath(QStringLiteral("tile.tif"));
    ASSERT_TRUE(Write_One_Tile_Tiff(path, t.size, t.tile));
    ASSERT_LT(QFile(path).size(), 1 << 20);
    Sized_Picture_Reader reader(path);
    if (t.refused) {
      EXPECT_FALSE(reader.size().isValid());
      EXPECT_TRUE(reader.refusal().startsWith(
          QStringLiteral("it is a TIFF of %1 x %2 pixels, whose decoding would take")
              .arg(QLocale(QLocale::English).toString(t.size.width()))
              .arg(t.size.height())))
          << reader.refusal().toStdString();
      continue;
    }
    ASSERT_TRUE(reader.size().isValid()) << reader.refusal();
    EXPECT_GE(reader.Reading_Bytes({1, 1}), 3 * qint64(t.tile) * t.tile);
    EXPECT_LE(reader.Reading_Bytes(reader.size()), Sized_Picture_Reader::Max_Reading_Bytes);
  }
}

// A TIFF read a scan line at a time gives the rows libtiff's RGBA reading gives, in every
// layout it is read so.
TEST_F(Picture_Formats, ATiffsScanLinesAreTheRowsOfItsRgbaReading) {
  const struct {
    const char* name;
    Tiff_Layout layout;
  } cases[] = {
      {"RGB", {.size = {67, 23}}},
      {"RGB, LZW", {.size = {67, 23}, .compression = COMPRESSION_LZW}},
      {"RGB, uncompressed", {.size = {67, 23}, .compression = COMPRESSION_NONE}},
      {"RGB, 16 bits", {.size = {67, 23}, .bits = 16}},
      {"RGB, alpha", {.size = {67, 23}, .extra = EXTRASAMPLE_UNASSALPHA}},
      {"RGB, premultiplied alpha", {.size = {67, 23}, .extra = EXTRASAMPLE_ASSOCALPHA}},
      // (No ExtraSamples tag: a premultiplied alpha, as libtiff takes it.)
      {"RGB, an unnamed fourth sample",
       {.size = {67, 23}, .extra = EXTRASAMPLE_ASSOCALPHA, .named = false}},
      {"grey", {.size = {67, 23}, .photometric = PHOTOMETRIC_MINISBLACK, .samples = 1}},
      {"grey, 16 bits",
       {.size = {67, 23}, .photometric = PHOTOMETRIC_MINISBLACK, .bits = 16, .samples = 1}},
      {"grey, 4 bits",
       {.size = {67, 23}, .photometric = PHOTOMETRIC_MINISBLACK, .bits = 4, .samples = 1}},
      // (libtiff leaves the grey of an unassociated alpha as it is.)
      {"grey, alpha",
       {.size = {67, 23},
        .photometric = PHOTOMETRIC_MINISBLACK,
        .samples = 1,
        .extra = EXTRASAMPLE_ASSOCALPHA}},
      {"white is zero, 1 bit",
       {.size = {67, 23}, .photometric = PHOTOMETRIC_MINISWHITE, .bits = 1, .samples = 1}},
      {"palette", {.size = {67, 23}, .photometric = PHOTOMETRIC_PALETTE, .samples = 1}},
      {"palette, 2 bits",
       {.size = {67, 23}, .photometric = PHOTOMETRIC_PALETTE, .bits = 2, .samples = 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder_.filePath(QStringLiteral("lines.tif"));
    ASSERT_TRUE(Write_Tiff(path, c.layout));
    const int w = c.layout.size.width(), h = c.layout.size.height();
    std::vector<uint32_t> rgba(size_t(w) * size_t(h));
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_TRUE(tiff);
    ASSERT_TRUE(TIFFReadRGBAImageOriented(tiff, uint32_t(w), uint32_t(h), rgba.data(),
                                          ORIENTATION_TOPLEFT, 0));
    TIFFClose(tiff);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    picture_reading::Tiff_Handle handle(file);
    ASSERT_TRUE(handle.Scanline_Layout());
    picture_reading::Tiff_Scanlines lines(handle);
    ASSERT_TRUE(lines.ok());
    ASSERT_EQ(lines.size(), c.layout.size);
    std::vector<QRgb> row(static_cast<size_t>(w));
    int largest = 0;
    for (int y = 0; y < h; ++y) {
      ASSERT_TRUE(lines.Next(row.data())) << "row " << y << ": " << lines.error();
      for (int x = 0; x < w; ++x) {
        const uint32_t p = rgba[size_t(y) * size_t(w) + size_t(x)];
        const QRgb q = row[size_t(x)];
        largest = std::max(
            {largest, std::abs(int(TIFFGetR(p)) - qRed(q)), std::abs(int(TIFFGetG(p)) - qGreen(q)),
             std::abs(int(TIFFGetB(p)) - qBlue(q)), std::abs(int(TIFFGetA(p)) - qAlpha(q))});
      }
    }
    EXPECT_LE(largest, 1);
    EXPECT_FALSE(lines.Next(row.data()));
  }
}

// A large picture's reading holds no more than it counts beforehand, whatever its decoder
// holds besides the result: each is read where only what it counts and a little are free.
// A TIFF in one strip is read a scan line at a time, holding little more than the result
// and the strip as stored (libtiff decoded the whole strip, and it was refused as taking
// 239 MB); with its planes apart libtiff decodes the strip of every plane; a lossless WebP
// is held whole by libwebp, and a translucent lossy one's alpha plane. A translucent lossy
// WebP read in three bands had its band's vector grown from the first band to the next
// (which has rows above it too): twice the band, 39 MB past what it counted.
TEST_F(Picture_Formats, ALargePicturesReadingHoldsNoMoreThanItCounts) {
  if (!test_support::kMemory_Limit_Works) GTEST_SKIP() << "no address-space limit here";
  const QSize square(5000, 5000), frame(1200, 1200);
  const struct {
    const char* name;
    Tiff_Layout tiff;
    QSize webp;           // a lossless WebP of this size, when valid
    QSize at;             // invalid: size()
    bool little = false;  // counted: little more than the result and the file
    bool lossy = false;   // the WebP a translucent lossy one
    bool ringed = false;  // ... whose alpha is Ringed_Cut_Out's
  } cases[] = {
      {"one-strip.tif", {.size = square}, {}, frame, true},
      {"one-strip-lzw.tif",
       {.size = square,
        .photometric = PHOTOMETRIC_MINISBLACK,
        .bits = 16,
        .samples = 1,
        .compression = COMPRESSION_LZW},
       {},
       frame,
       true},
      {"one-strip-whole.tif", {.size = square}, {}, {}},
      {"planes-apart.tif", {.size = square, .planes_apart = true}, {}, {}},
      {"planes-apart-alpha.tif",
       {.size = {4000, 4000}, .extra = EXTRASAMPLE_UNASSALPHA, .planes_apart = true},
       {},
       frame},
      {"lossless.webp", {}, {7000, 5000}, {}},
      // libwebp holds its alpha plane, and decodes the alpha's own stream.
      {"translucent.webp", {}, {4200, 4100}, {}, false, true},
      // Its alpha's decoder leaves room for bands of 1,770 rows of the 4,000.
      {"translucent-in-bands.webp", {}, {5600, 4000}, {}, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder_.filePath(QString::fromLatin1(c.name));
    if (c.webp.isValid()) {
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(c.ringed  ? Lossy_Webp_Fast(Ringed_Cut_Out(c.webp), 1)
                : c.lossy ? Lossy_Webp_Fast(Cut_Out(c.webp))
                          : Large_Lossless_Webp(c.webp));
    } else {
      ASSERT_TRUE(Write_Tiff(path, c.tiff));
    }
    qint64 counted = 0;
    QSize at;
    {
      Sized_Picture_Reader reader(path);
      ASSERT_TRUE(reader.size().isValid()) << reader.refusal();
      at = c.at.isValid() ? c.at : reader.size();
      counted = reader.Reading_Bytes(at);
    }
    EXPECT_LE(counted, Sized_Picture_Reader::Max_Reading_Bytes);
    if (c.little) {
      EXPECT_LE(counted, 4 * qint64(at.width()) * at.height() + QFile(path).size() + (8 << 20));
    }
    const QString answer = test_support::Run_With_Memory_Limit(counted + (qint64(16) << 20), [&] {
      // Blocks of a megabyte or more counted as they are made, in one arena.
      mallopt(M_MMAP_THRESHOLD, 1 << 20);
      mallopt(M_ARENA_MAX, 1);
      Sized_Picture_Reader reader(path);
      const Picture picture = reader.Read(at);
      if (picture.isNull()) return QStringLiteral("no picture: ") + reader.error();
      return QStringLiteral("read %1 x %2")
          .arg(picture.image().width())
          .arg(picture.image().height());
    });
    EXPECT_EQ(answer.toStdString(),
              QStringLiteral("read %1 x %2").arg(at.width()).arg(at.height()).toStdString())
        << (counted >> 20) << " MB counted, the file " << (QFile(path).size() >> 20) << " MB";
    QFile::remove(path);
  }
}

// A TIFF whose data cannot be decoded says why in a reader's words, with its format and
// size (libtiff's own, "Read error at scanline 4294967295", were passed on).
TEST_F(Picture_Formats, ATiffThatCannotBeDecodedSaysWhy) {
  const auto bytes_of = [&](const Tiff_Layout& layout) {
    const QString path = folder_.filePath(QStringLiteral("whole.tif"));
    EXPECT_TRUE(Write_Tiff(path, layout));
    QFile in(path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
  };
  // Read a scan line at a time, and a band of strips at a time; cut in half after its
  // directory.
  const QByteArray one_strip = Grey_Tiff_Directory_First({2400, 2400}, 2400);
  const QByteArray strips = Grey_Tiff_Directory_First({1200, 800}, 16);
  QByteArray damaged = bytes_of({.size = {1200, 800}, .rows_per_strip = 16});
  for (qsizetype i = 4096; i < damaged.size() - 4096; i += 7) damaged[i] = char(damaged[i] ^ 0x5A);
  ASSERT_EQ(Sized_Picture_Reader(write(QStringLiteral("whole.tif"), one_strip))
                .Read()
                .image()
                .pixel(5, 3),
            qRgb(3, 3, 3));
  const struct {
    const char* name;
    QByteArray bytes;
    QString why;
  } cases[] = {
      {"cut-one-strip.tif", one_strip.left(one_strip.size() / 2),
       "it is a TIFF of 2,400 x 2,400 pixels and cannot be decoded (its data ends early)"},
      {"cut-strips.tif", strips.left(strips.size() / 2),
       "it is a TIFF of 1,200 x 800 pixels and cannot be decoded (its data ends early)"},
      {"damaged.tif", damaged,
       "it is a TIFF of 1,200 x 800 pixels and cannot be decoded (its data is damaged)"},
      // Left to Qt's reader, which reads it not ("Unable to read image data").
      {"grey-12.tif",
       Unusual_Samples_Tiff(folder_.filePath(QStringLiteral("grey-12.tif")), {1200, 800},
                            PHOTOMETRIC_MINISBLACK, 12),
       "it is a TIFF of 1,200 x 800 pixels and cannot be decoded (its samples, 1 a pixel of 12 "
       "bits, grey, are read by no decoder here)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(write(QString::fromLatin1(c.name), c.bytes));
    ASSERT_TRUE(reader.size().isValid()) << reader.refusal();
    EXPECT_TRUE(reader.Read({300, 200}).isNull());
    EXPECT_EQ(reader.error().toStdString(), c.why.toStdString());
  }
}

// An uncompressed colour TIFF in tiles is read exactly, whatever a tile's size in bytes:
// RGB of 8 and 16 bits and a palette of 8 and 4 bits, samples together or in planes apart,
// the picture's edges cutting its last row and column of tiles. libtiff's RGBA reading,
// given the file unmapped, refused every tile whose size is not a multiple of 1 KB ("its
// data is damaged"); one of 64 x 64 (12 KB) was read.
TEST_F(Picture_Formats, AnUncompressedColourTiffIsReadInTilesOfAnySize) {
  const QSize size(250, 130);
  // The colour of (x, y), and a palette entry's.
  const auto colour = [](int x, int y) {
    return qRgb((x * 7 + y * 3) % 256, (x * 5 + y * 11) % 256, (x * 13 + y) % 256);
  };
  const auto entry = [](int i) {
    return qRgb((i * 97) % 256, (i * 97 + 40) % 256, (i * 31) % 256);
  };
  const auto index = [](int x, int y, int bits) { return (x * 3 + y * 5) % (1 << bits); };
  const struct {
    const char* name;
    QSize tile;
    uint16_t photometric;
    uint16_t bits;
    bool planes_apart = false;
  } cases[] = {
      {"RGB, 48 x 48 (6,912 bytes)", {48, 48}, PHOTOMETRIC_RGB, 8},
      {"RGB, 80 x 80", {80, 80}, PHOTOMETRIC_RGB, 8},
      {"RGB, 112 x 112", {112, 112}, PHOTOMETRIC_RGB, 8},
      {"RGB, 240 x 240", {240, 240}, PHOTOMETRIC_RGB, 8},
      {"RGB, 16 x 32", {16, 32}, PHOTOMETRIC_RGB, 8},
      {"RGB, 64 x 64 (12 KB)", {64, 64}, PHOTOMETRIC_RGB, 8},
      {"RGB, 16 bits, 16 x 16", {16, 16}, PHOTOMETRIC_RGB, 16},
      {"RGB, 16 bits, 48 x 48", {48, 48}, PHOTOMETRIC_RGB, 16},
      {"RGB, planes apart, 48 x 48", {48, 48}, PHOTOMETRIC_RGB, 8, true},
      {"palette, 48 x 48", {48, 48}, PHOTOMETRIC_PALETTE, 8},
      {"palette, 4 bits, 16 x 32 (256 bytes)", {16, 32}, PHOTOMETRIC_PALETTE, 4},
      {"palette, 4 bits, 112 x 112", {112, 112}, PHOTOMETRIC_PALETTE, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder_.filePath(QStringLiteral("tiles.tif"));
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_TRUE(tiff);
    const bool palette = c.photometric == PHOTOMETRIC_PALETTE;
    const int samples = palette ? 1 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 c.planes_apart ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(c.tile.width()));
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(c.tile.height()));
    std::vector<uint16_t> map[3];
    if (palette) {
      for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 1 << c.bits; ++i) {
          const QRgb e = entry(i);
          map[m].push_back(uint16_t((m == 0 ? qRed(e) : m == 1 ? qGreen(e) : qBlue(e)) * 257));
        }
      TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    const tmsize_t tile_bytes = TIFFTileSize(tiff);
    const int planes = c.planes_apart ? samples : 1, per_pixel = c.planes_apart ? 1 : samples;
    const size_t row_bytes = (size_t(c.tile.width()) * size_t(per_pixel) * c.bits + 7) / 8;
    ASSERT_EQ(size_t(tile_bytes), row_bytes * size_t(c.tile.height()));
    std::vector<uint8_t> piece(static_cast<size_t>(tile_bytes));
    bool written = true;
    for (int plane = 0; plane < planes; ++plane)
      for (int y0 = 0; y0 < size.height(); y0 += c.tile.height())
        for (int x0 = 0; x0 < size.width(); x0 += c.tile.width()) {
          std::fill(piece.begin(), piece.end(), 0);
          for (int r = 0; r < c.tile.height() && y0 + r < size.height(); ++r)
            for (int col = 0; col < c.tile.width() && x0 + col < size.width(); ++col)
              for (int s = 0; s < per_pixel; ++s) {
                const int x = x0 + col, y = y0 + r, sample = c.planes_apart ? plane : s;
                const QRgb p = colour(x, y);
                const int v = palette       ? index(x, y, c.bits)
                              : sample == 0 ? qRed(p)
                              : sample == 1 ? qGreen(p)
                                            : qBlue(p);
                const size_t bit = size_t(r) * row_bytes * 8 +
                                   (size_t(col) * size_t(per_pixel) + size_t(s)) * c.bits;
                if (c.bits == 16) {
                  const uint16_t v16 = uint16_t(v * 257);
                  std::memcpy(&piece[bit / 8], &v16, 2);
                } else {
                  piece[bit / 8] |= uint8_t(v << (8 - c.bits - int(bit % 8)));
                }
              }
          written = written && TIFFWriteTile(tiff, piece.data(), uint32_t(x0), uint32_t(y0), 0,
                                             uint16_t(plane)) >= 0;
        }
    TIFFClose(tiff);
    ASSERT_TRUE(written);
    QImage want(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        want.setPixel(x, y, palette ? entry(index(x, y, c.bits)) : colour(x, y));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    Expect_Read_As(bytes, path, want, 0, 1);  // whole, exactly
  }
}

// A grey TIFF, with an alpha (two samples, as many writers store grey and alpha) or without,
// is drawn as its samples say, in 1, 2, 4, 8 or 16 bits a sample, black or white as zero, in
// strips, in one large strip (read a scan line at a time), in tiles whose last column the picture's
// edge cuts, in tiles taller than the picture (as tiffcp -t makes of any picture under 256 rows:
// they were refused, "it gives another size than its header"), and with its samples in planes
// apart: an unassociated alpha's grey is premultiplied here (libtiff gives it as stored: grey 38 at
// alpha 8 was drawn as white at alpha 8), an associated one's is premultiplied as stored (white as
// zero: its inverse). libtiff's RGBA reading drew those with an alpha of 16 bits opaque, the last
// column of tiles of 8 bits from other rows, and planes apart white as zero not inverted (or of 8
// bits premultiplied twice here); without an alpha the last column of tiles of 16 bits from other
// rows (up to 187 off); with an extra sample after the alpha the picture opaque; and it refused
// grey of 1 bit in tiles ("its data is damaged") and grey of fewer than 8 bits with an alpha (Qt's
// reader refused it then, "Unable to read image data"). A second sample that no ExtraSamples tag
// names is an associated alpha, as an RGB picture's fourth is (it was drawn opaque); one the tag
// names unspecified is none. From the file and pasted, whole and reduced.
TEST_F(Picture_Formats, AGreyTiffIsDrawnAsItsSamplesSay) {
  // The picture as made: grey and alpha in 8 bits, varying along rows and columns.
  const auto grey = [](int x, int y) { return (x * 7 + y * 13) % 256; };
  const auto opacity = [](int x, int y) { return (x * 3 + y * 5 + 40) % 256; };
  // (A large one is read a scan line at a time: 8 bits only, the same way at 16.)
  const Piece_Layout layouts[] = {
      {"strips", {67, 48}, 8, {}, false, false},
      {"strips, planes apart", {67, 48}, 8, {}, true, false},
      {"one large strip", {2100, 2000}, 2000, {}, false, true},
      {"tiles, the last column cut", {100, 70}, 0, {32, 32}, false, false},
      {"tiles, planes apart", {100, 70}, 0, {32, 32}, true, false},
      // (Of 1 bit, 512 bytes a tile.)
      {"uncompressed tiles of 64", {150, 70}, 0, {64, 64}, false, false, COMPRESSION_NONE},
      {"tiles taller than the picture", {301, 203}, 0, {256, 256}, false, false},
      {"tiles of 32 x 512", {301, 203}, 0, {32, 512}, false, false},
      {"tiles of 32 x 512, planes apart", {301, 203}, 0, {32, 512}, true, false},
  };
  // The samples after the grey: its ExtraSamples.
  const struct {
    const char* name;
    std::vector<uint16_t> extras;
    bool large;         // in a large strip too (read a scan line at a time)
    bool named = true;  // written in an ExtraSamples tag
  } kinds[] = {
      {"no alpha", {}, true},
      {"unassociated alpha", {EXTRASAMPLE_UNASSALPHA}, true},
      {"associated alpha", {EXTRASAMPLE_ASSOCALPHA}, true},
      {"unassociated alpha and another sample",
       {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_UNSPECIFIED},
       false},
      {"associated alpha and two more samples",
       {EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNSPECIFIED, EXTRASAMPLE_UNSPECIFIED},
       false},
      {"a sample that is not an alpha", {EXTRASAMPLE_UNSPECIFIED}, false},
      // With no ExtraSamples tag: an associated alpha, as an RGB picture's unnamed fourth
      // sample is (it was drawn opaque).
      {"an unnamed sample, an associated alpha", {EXTRASAMPLE_ASSOCALPHA}, true, false},
      {"an unnamed sample and another",
       {EXTRASAMPLE_ASSOCALPHA, EXTRASAMPLE_UNSPECIFIED},
       false,
       false},
  };
  const auto write_tiff = [&](const Piece_Layout& layout, uint16_t bits,
                              const std::vector<uint16_t>& extras, bool named, bool white) {
    const bool alpha = !extras.empty() && extras[0] != EXTRASAMPLE_UNSPECIFIED;
    // Sample `s` (0 grey, 1 alpha, then the others) of (x, y) as stored.
    const quint32 max = (1u << bits) - 1;
    const auto stored = [&](int x, int y, int s) {
      const quint32 a = alpha ? quint32(opacity(x, y)) * max / 255 : max;
      if (s > 1 || (s == 1 && !alpha)) return quint32(x * 11 + y * 5 + s) % (max + 1);
      if (s == 1) return a;
      quint32 g = (quint32(grey(x, y)) * max + 127) / 255;
      if (alpha && extras[0] == EXTRASAMPLE_ASSOCALPHA)
        g = quint32((quint64(g) * a + max / 2) / max);
      return white ? max - g : g;
    };
    return Write_Sample_Tiff(
        folder_.filePath(QStringLiteral("grey-alpha.tif")), layout,
        {.photometric = uint16_t(white ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK),
         .bits = bits,
         .extras = extras,
         .named = named},
        stored);
  };
  for (const uint16_t bits : {8, 16, 1, 2, 4})
    for (const auto& kind : kinds)
      for (const bool white : {false, true})
        for (const auto& layout : layouts) {
          if (layout.large && (bits != 8 || !kind.large)) continue;
          SCOPED_TRACE(testing::Message()
                       << bits << " bits, " << kind.name
                       << (white ? ", white is zero, " : ", black is zero, ") << layout.name);
          const QByteArray bytes = write_tiff(layout, bits, kind.extras, kind.named, white);
          ASSERT_FALSE(bytes.isEmpty());
          const QString path = write(QStringLiteral("picture.tif"), bytes);
          const bool alpha = !kind.extras.empty() && kind.extras[0] != EXTRASAMPLE_UNSPECIFIED;
          const bool associated = alpha && kind.extras[0] == EXTRASAMPLE_ASSOCALPHA;
          const int max = (1 << bits) - 1;
          QImage want(layout.size, QImage::Format_ARGB32_Premultiplied);
          for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x) {
              const int g = (grey(x, y) * max + 127) / 255 * 255 / max;  // as stored
              if (bits >= 8 || !alpha) {
                want.setPixel(x, y, qPremultiply(qRgba(g, g, g, alpha ? opacity(x, y) : 255)));
                continue;
              }
              // Fewer bits: the alpha as stored too, and an associated one's grey
              // premultiplied in those bits.
              const int a = opacity(x, y) * max / 255;
              const int stored = associated ? ((grey(x, y) * max + 127) / 255 * a + max / 2) / max
                                            : (grey(x, y) * max + 127) / 255;
              const int g8 = stored * 255 / max, a8 = a * 255 / max;
              want.setPixel(x, y,
                            associated
                                ? qRgba(std::min(g8, a8), std::min(g8, a8), std::min(g8, a8), a8)
                                : qPremultiply(qRgba(g8, g8, g8, a8)));
            }
          Expect_Read_As(bytes, path, want, 1, 1);
        }
}

// A CMYK TIFF with an alpha (five samples, as print workflows store a cut-out: an
// unassociated alpha the ExtraSamples tag names) is drawn with its alpha, its colours as
// libtiff makes CMYK's ((255 - K) x (255 - ink) / 255): 8 or 16 bits a sample, in strips or
// in tiles the picture's edge cuts, samples together or in planes apart, with an associated
// alpha (its inks premultiplied) too, and with a sample more after the alpha; from the
// file and pasted, whole and reduced. libtiff's RGBA reading drew it opaque (255 off), and
// read none of 16 bits.
TEST_F(Picture_Formats, ACmykTiffIsDrawnWithItsAlpha) {
  // The picture as made, in 8 bits: inks and opacity varying along rows and columns.
  const auto ink = [](int x, int y, int i) {
    return (x * (5 + 2 * i) + y * (3 + i) + 40 * i) % 256;
  };
  const auto opacity = [](int x, int y) { return (x * 3 + y * 5 + 40) % 256; };
  const Piece_Layout layouts[] = {
      {"strips", {67, 48}, 8, {}, false},
      {"strips, planes apart", {67, 48}, 8, {}, true},
      {"tiles, the last column cut", {100, 70}, 0, {32, 32}, false},
      {"tiles, planes apart", {100, 70}, 0, {32, 32}, true},
  };
  const struct {
    const char* name;
    std::vector<uint16_t> extras;
  } kinds[] = {
      {"unassociated alpha", {EXTRASAMPLE_UNASSALPHA}},
      {"associated alpha", {EXTRASAMPLE_ASSOCALPHA}},
      {"unassociated alpha and another sample", {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_UNSPECIFIED}},
  };
  for (const uint16_t bits : {8, 16})
    for (const auto& kind : kinds)
      for (const auto& layout : layouts) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << kind.name << ", " << layout.name);
        const bool associated = kind.extras[0] == EXTRASAMPLE_ASSOCALPHA;
        const quint32 max = (1u << bits) - 1;
        const auto stored = [&](int x, int y, int s) {
          const quint32 alpha = quint32(opacity(x, y)) * max / 255;
          if (s == 4) return alpha;
          if (s > 4) return quint32(x + y) % (max + 1);
          const quint32 v = quint32(ink(x, y, s)) * max / 255;
          return associated ? quint32((quint64(v) * alpha + max / 2) / max) : v;
        };
        const QString path = folder_.filePath(QStringLiteral("cmyk.tif"));
        const QByteArray bytes = Write_Sample_Tiff(path, layout,
                                                   {.photometric = PHOTOMETRIC_SEPARATED,
                                                    .bits = bits,
                                                    .colour_samples = 4,
                                                    .extras = kind.extras},
                                                   stored);
        ASSERT_FALSE(bytes.isEmpty());
        QImage want(layout.size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < want.height(); ++y)
          for (int x = 0; x < want.width(); ++x) {
            const auto colour = [&](int i) {
              return (255 - ink(x, y, 3)) * (255 - ink(x, y, i)) / 255;
            };
            want.setPixel(x, y,
                          qPremultiply(qRgba(colour(0), colour(1), colour(2), opacity(x, y))));
          }
        Expect_Read_As(bytes, path, want, associated ? 2 : 1, associated ? 2 : 1);
      }
}

// A TIFF is shown as its orientation tag says (read with its header by libtiff, Qt's reader
// asked nothing), from the file and pasted.
TEST_F(Picture_Formats, ATiffIsShownAsItsOrientationSays) {
  const QSize stored(67, 23);
  for (const uint16_t orientation :
       {uint16_t(0), uint16_t(ORIENTATION_BOTRIGHT), uint16_t(ORIENTATION_RIGHTTOP),
        uint16_t(ORIENTATION_LEFTBOT)}) {
    SCOPED_TRACE(orientation);
    const QString path = folder_.filePath(QStringLiteral("turned.tif"));
    ASSERT_TRUE(
        Write_Tiff(path, {.size = stored, .rows_per_strip = 8, .orientation = orientation}));
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QSize shown = orientation >= ORIENTATION_LEFTTOP ? stored.transposed() : stored;
    Sized_Picture_Reader from_file(path), pasted(bytes);
    EXPECT_EQ(from_file.size(), shown);
    EXPECT_EQ(pasted.size(), shown);
    EXPECT_EQ(pasted.Read().image().size(), shown) << pasted.error().toStdString();
  }
}

// Reading a TIFF says nothing on the terminal, from the file or pasted, whatever it holds
// (samples libtiff's RGBA interface takes not, given to Qt's reader, too):
// libtiff's warnings (a tag it does not know) and a seek past the end of pasted bytes (a
// strip said to lie past the end: "QBuffer::seek: Invalid pos") were printed; so was a seek
// to a row of a BMP cut short.
TEST_F(Picture_Formats, ReadingATiffPrintsNothing) {
  const QByteArray whole = Grey_Tiff_Directory_First({1200, 800}, 16, true);
  // One strip, said to lie 2 GB on (its offset is the value of its entry, after the tag,
  // the type and the count).
  QByteArray far = Grey_Tiff_Directory_First({1200, 800}, 800);
  const qsizetype offset = far.indexOf(Le16(273) + Le16(4) + Le32(1)) + 8;
  ASSERT_GT(offset, 8);
  far.replace(offset, 4, Le32(0x7FFFFFF0));
  // Grey and alpha of 4 bits: libtiff's RGBA interface refused it, and Qt's reader, given
  // it then, printed libtiff's "Sorry, can not handle contiguous data ..." and refused it.
  const QString grey_alpha_path = folder_.filePath(QStringLiteral("grey-alpha.tif"));
  ASSERT_TRUE(Write_Tiff(grey_alpha_path, {.size = {1200, 800},
                                           .photometric = PHOTOMETRIC_MINISBLACK,
                                           .bits = 4,
                                           .samples = 1,
                                           .extra = EXTRASAMPLE_UNASSALPHA,
                                           .rows_per_strip = 16}));
  QFile grey_alpha_file(grey_alpha_path);
  ASSERT_TRUE(grey_alpha_file.open(QIODevice::ReadOnly));
  const struct {
    const char* name;
    QByteArray bytes;
    bool read;
  } cases[] = {
      {"an unknown tag", whole, true},
      {"grey and alpha of 4 bits", grey_alpha_file.readAll(), true},
      // Left to Qt's reader, whose libtiff printed "Sorry, can not handle images with 12-bit
      // samples" (and 32-bit).
      {"grey of 12 bits",
       Unusual_Samples_Tiff(folder_.filePath(QStringLiteral("grey-12.tif")), {1200, 800},
                            PHOTOMETRIC_MINISBLACK, 12),
       false},
      {"RGB of 32 bits",
       Unusual_Samples_Tiff(folder_.filePath(QStringLiteral("rgb-32.tif")), {1200, 800},
                            PHOTOMETRIC_RGB, 32),
       false},
      {"cut in half", whole.left(whole.size() / 2), false},
      {"a strip past the end", far, false},
      // Its directory where there is none: given to Qt's reader, whose libtiff printed what
      // it could not read, and which sought past the end of pasted bytes.
      {"no directory", "II*" + QByteArray(1, '\0') + Le32(3804) + QByteArray(200, '\x11'), false},
      // 19 x 11 pixels of 24 bits, two rows of them there.
      {"a BMP cut short",
       "BM" + Le32(54 + 11 * 60) + Le32(0) + Le32(54) + Le32(40) + Le32(19) + Le32(11) + Le16(1) +
           Le16(24) + Le32(0) + Le32(11 * 60) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) +
           QByteArray(2 * 60, '\x40'),
       false},
  };
  const test_support::Log_Capture log;
  test_support::Stderr_Capture errors;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = write(QStringLiteral("picture.tif"), c.bytes);
    for (const bool pasted : {false, true}) {
      SCOPED_TRACE(pasted ? "pasted" : "file");
      const auto reader = test_support::Picture_Reader(c.bytes, path, pasted);
      if (c.bytes.size() > 1000) {
        ASSERT_EQ(reader->size(), QSize(1200, 800)) << reader->refusal().toStdString();
      }
      EXPECT_EQ(reader->Read({300, 200}).isNull(), !c.read) << reader->error().toStdString();
    }
  }
  EXPECT_EQ(errors.text().toStdString(), "");
  EXPECT_EQ(log.text().join('\n').toStdString(), "");
}

}  // namespace
