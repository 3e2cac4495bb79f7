// A picture file read on each of the program's roads: its bytes read whole (a picture
// pasted), the file read whole (Browse, a design opened), read at the pixels of a bound
// frame on a card picture (the record renderer's cache, then drawn in its frame) and read
// at a thumbnail's size (the picture library's browser).
//
// The seeds hold a small picture of every kind the reader meets, written here byte by byte
// or by the encoders the program links.

#include "model/Picture.h"
#include "Fuzz_Support.h"
#include "model/CRDImage.h"
#include "model/Sized_Picture_Reader.h"
#include "output/Batch_Binding.h"
#include "support/Jpeg_Writer.h"
#include "support/Webp_Writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

namespace {

// ---- Seeds -----------------------------------------------------------------------------

// The colour of a test picture at (x, y): gradients and a few sharp edges.
QRgb sample_colour(int x, int y) {
  const int r = (x * 37 + y * 3) & 0xff, g = (y * 41) & 0xff, b = ((x ^ y) & 4) ? 230 : 20;
  const int a = (x + y) % 7 == 0 ? 0 : 255 - ((x * 9) & 0x7f);
  return qRgba(r, g, b, a);
}

void put_be32(QByteArray& out, quint32 v) {
  char b[4];
  qToBigEndian(v, b);
  out.append(b, 4);
}
void put_be16(QByteArray& out, quint16 v) {
  char b[2];
  qToBigEndian(v, b);
  out.append(b, 2);
}
void put_le32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}
void put_le16(QByteArray& out, quint16 v) {
  char b[2];
  qToLittleEndian(v, b);
  out.append(b, 2);
}
void put_le24(QByteArray& out, quint32 v) {
  out.append(char(v & 0xff)).append(char((v >> 8) & 0xff)).append(char((v >> 16) & 0xff));
}

QByteArray deflated(const QByteArray& raw) {
  QByteArray z = qCompress(raw, 9);  // a 4-byte length, then a zlib stream
  return z.mid(4);
}

// -- PNG

void png_chunk(QByteArray& out, const char* type, const QByteArray& data) {
  put_be32(out, quint32(data.size()));
  const QByteArray typed = QByteArray(type, 4) + data;
  out += typed;
  put_be32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                              uInt(typed.size()))));
}

struct Png_Kind {
  int width, height;
  int colour_type;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  int depth;
  bool interlaced = false;
  bool text = false;  // text chunks, a resolution and a gamma before the data
};

int png_channels(int colour_type) {
  switch (colour_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

// The samples of one pixel at the picture's depth.
std::vector<int> png_samples(const Png_Kind& k, int x, int y) {
  const QRgb c = sample_colour(x, y);
  const int max = (1 << k.depth) - 1;
  const auto scaled = [&](int v8) { return k.depth >= 8 ? (v8 * max) / 255 : v8 >> (8 - k.depth); };
  switch (k.colour_type) {
    case 0: return {scaled(qGray(c))};
    case 2: return {scaled(qRed(c)), scaled(qGreen(c)), scaled(qBlue(c))};
    case 3: return {(x + 2 * y) % std::min(max + 1, 6)};
    case 4: return {scaled(qGray(c)), scaled(qAlpha(c))};
    default: return {scaled(qRed(c)), scaled(qGreen(c)), scaled(qBlue(c)), scaled(qAlpha(c))};
  }
}

// A row of pixels (x0, x0 + dx, ...) with its filter byte: each row a different filter of
// the five, so that every one is met.
void png_row(const Png_Kind& k, int y, int x0, int dx, QByteArray& raw, QByteArray& previous) {
  QByteArray row;
  int bits = 0, acc = 0;
  for (int x = x0; x < k.width; x += dx) {
    for (int s : png_samples(k, x, y)) {
      if (k.depth == 16) {
        row.append(char(s >> 8)).append(char(s & 0xff));
      } else if (k.depth == 8) {
        row.append(char(s));
      } else {
        acc = (acc << k.depth) | s;
        bits += k.depth;
        if (bits == 8) {
          row.append(char(acc));
          acc = bits = 0;
        }
      }
    }
  }
  if (bits) row.append(char(acc << (8 - bits)));
  if (row.isEmpty()) return;
  const int bpp = std::max(1, png_channels(k.colour_type) * k.depth / 8);
  if (previous.size() != row.size()) previous = QByteArray(row.size(), '\0');
  const int filter = y % 5;
  QByteArray filtered(row.size(), '\0');
  for (int i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? uchar(row[i - bpp]) : 0, b = uchar(previous[i]),
              c = i >= bpp ? uchar(previous[i - bpp]) : 0;
    int predictor = 0;
    switch (filter) {
      case 1: predictor = a; break;
      case 2: predictor = b; break;
      case 3: predictor = (a + b) / 2; break;
      case 4: {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        break;
      }
      default: break;
    }
    filtered[i] = char(uchar(row[i]) - predictor);
  }
  raw.append(char(filter)).append(filtered);
  previous = row;
}

QByteArray png(const Png_Kind& k) {
  QByteArray raw;
  if (!k.interlaced) {
    QByteArray previous;
    for (int y = 0; y < k.height; ++y) png_row(k, y, 0, 1, raw, previous);
  } else {
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : passes) {
      QByteArray previous;  // each pass starts anew
      for (int y = p[1]; y < k.height; y += p[3]) png_row(k, y, p[0], p[2], raw, previous);
    }
  }
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  put_be32(header, quint32(k.width));
  put_be32(header, quint32(k.height));
  header.append(char(k.depth)).append(char(k.colour_type)).append('\0').append('\0');
  header.append(char(k.interlaced ? 1 : 0));
  png_chunk(out, "IHDR", header);
  if (k.text) {
    QByteArray gamma;
    put_be32(gamma, 45455);
    png_chunk(out, "gAMA", gamma);
    QByteArray resolution;
    put_be32(resolution, 11811);  // 300 dpi across
    put_be32(resolution, 5906);   // 150 dpi down
    resolution.append('\1');
    png_chunk(out, "pHYs", resolution);
    png_chunk(out, "tEXt", QByteArray("Title\0Sand dunes", 16));
    png_chunk(out, "zTXt", QByteArray("Comment\0\0", 9) + deflated(QByteArray(300, 'w')));
    png_chunk(out, "iTXt",
              QByteArray("Author\0\1\0en\0Autor\0", 18) + deflated(QByteArray("Ann Lee")));
  }
  if (k.colour_type == 3) {
    QByteArray palette, alpha;
    for (int i = 0; i < std::min(6, 1 << k.depth); ++i) {
      palette.append(char(i * 40)).append(char(255 - i * 30)).append(char((i * 97) & 0xff));
      alpha.append(char(i == 2 ? 0 : 255 - i * 20));
    }
    png_chunk(out, "PLTE", palette);
    png_chunk(out, "tRNS", alpha);
  }
  // The data in two chunks.
  const QByteArray data = deflated(raw);
  png_chunk(out, "IDAT", data.left(data.size() / 2));
  png_chunk(out, "IDAT", data.mid(data.size() / 2));
  png_chunk(out, "IEND", {});
  return out;
}

// -- JPEG

struct Jpeg_Kind {
  int width = 40, height = 24;
  J_COLOR_SPACE colour = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  bool progressive = false;
  int orientation = 0;                 // an EXIF orientation, 0 for none
  int h_sampling = 2, v_sampling = 2;  // of the first component
  int restart_rows = 0;
  UINT16 dpi_x = 72, dpi_y = 72;
  bool arithmetic = false;
};

QByteArray jpeg(const Jpeg_Kind& k) {
  const bool colour = k.colour != JCS_GRAYSCALE && k.colour != JCS_CMYK;
  return test_support::Jpeg_Bytes({
      .size = {k.width, k.height},
      .colour = k.colour,
      .quality = 80,
      .x_dpi = k.dpi_x,
      .y_dpi = k.dpi_y,
      .progressive = k.progressive,
      .arithmetic = k.arithmetic,
      .restart_rows = k.restart_rows,
      .h_sampling = colour ? k.h_sampling : 0,
      .v_sampling = colour ? k.v_sampling : 0,
      .orientation = k.orientation,
      .markers = {{JPEG_COM, QByteArray("seed")}},
      .fill_row =
          [&](int y, JSAMPLE* row) {
            for (int x = 0; x < k.width; ++x) {
              const QRgb c = sample_colour(x, y);
              JSAMPLE* p = &row[size_t(x) * size_t(test_support::Jpeg_Components(k.colour))];
              if (k.colour == JCS_GRAYSCALE) {
                p[0] = JSAMPLE(qGray(c));
              } else if (k.colour == JCS_CMYK) {
                p[0] = JSAMPLE(255 - qRed(c));
                p[1] = JSAMPLE(255 - qGreen(c));
                p[2] = JSAMPLE(255 - qBlue(c));
                p[3] = JSAMPLE((x * 5) & 0xff);
              } else {
                p[0] = JSAMPLE(qRed(c));
                p[1] = JSAMPLE(qGreen(c));
                p[2] = JSAMPLE(qBlue(c));
              }
            }
          },
  });
}

// -- BMP

// A BMP of a header, a palette and its pixel data as given (rows bottom-up unless the
// height is negative).
QByteArray bmp(int width, int height, int bits, int compression, const QByteArray& palette,
               const QByteArray& pixels, quint32 colours_used = 0) {
  QByteArray out("BM");
  const quint32 offset = 14 + 40 + quint32(palette.size());
  put_le32(out, offset + quint32(pixels.size()));
  put_le32(out, 0);
  put_le32(out, offset);
  put_le32(out, 40);
  put_le32(out, quint32(width));
  put_le32(out, quint32(height));
  put_le16(out, 1);
  put_le16(out, quint16(bits));
  put_le32(out, quint32(compression));
  put_le32(out, quint32(pixels.size()));
  put_le32(out, 3780);  // 96 dpi
  put_le32(out, 2835);  // 72 dpi
  put_le32(out, colours_used);
  put_le32(out, 0);
  return out + palette + pixels;
}

QByteArray bmp_palette(int colours) {
  QByteArray palette;
  for (int i = 0; i < colours; ++i)
    palette.append(char(i * 13)).append(char(255 - i * 7)).append(char(i * 29)).append('\0');
  return palette;
}

QList<QByteArray> bmp_seeds() {
  const int w = 21, h = 13;
  QByteArray rgb, indexed, nibbles, rgba;
  for (int y = h - 1; y >= 0; --y) {  // bottom-up
    for (int x = 0; x < w; ++x) {
      const QRgb c = sample_colour(x, y);
      rgb.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
      indexed.append(char((x * 3 + y) % 16));
    }
    while (rgb.size() % 4) rgb.append('\0');
    while (indexed.size() % 4) indexed.append('\0');
    for (int x = 0; x < w; x += 2) nibbles.append(char(((x + y) % 16) << 4 | ((x + 1 + y) % 16)));
    while (nibbles.size() % 4) nibbles.append('\0');
  }
  for (int y = 0; y < h; ++y)  // top-down
    for (int x = 0; x < w; ++x) put_le32(rgba, sample_colour(x, y));
  // Run lengths: runs, a literal stretch, a skip, rows ended early, the end.
  QByteArray rle;
  for (int y = 0; y < h; ++y) {
    if (y == 5) {
      rle.append('\0').append('\2').append('\3').append('\1');  // 3 right, 1 up
      rle.append(char(w - 3)).append(char(9));
    } else {
      rle.append(char(7)).append(char(y % 16));
      rle.append('\0').append('\5');
      for (int i = 0; i < 5; ++i) rle.append(char((i * 3 + y) % 16));
      rle.append('\0');  // literal stretches end on a word
      if (y % 3) rle.append(char(w - 12)).append(char(15));
    }
    rle.append('\0').append('\0');  // end of row
  }
  rle.append('\0').append('\1');
  return {bmp(w, h, 24, 0, {}, rgb), bmp(w, h, 8, 0, bmp_palette(16), indexed, 16),
          bmp(w, h, 4, 0, bmp_palette(16), nibbles, 16), bmp(w, -h, 32, 0, {}, rgba),
          bmp(w, h, 8, 1, bmp_palette(16), rle, 16)};
}

// -- TIFF (through a file of the private folder)

struct Tiff_Kind {
  int width = 40, height = 30;
  int samples = 3;
  int bits = 8;
  int compression = COMPRESSION_NONE;
  int tile = 0;  // a tile's side, 0 for strips
  int rows_per_strip = 8;
  bool planar = false;
  bool named = true;  // its extra sample named by an ExtraSamples tag
  bool cmyk = false;  // 5 samples: C, M, Y, K and an alpha
};

QByteArray tiff_file(const Tiff_Kind& k) {
  const QString path = QDir(fuzz::Folder()).filePath(QStringLiteral("seed.tif"));
  TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(k.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(k.height));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(k.samples));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(k.bits));
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
               k.cmyk           ? PHOTOMETRIC_SEPARATED
               : k.samples >= 3 ? PHOTOMETRIC_RGB
                                : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, k.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(k.compression));
  if ((k.samples == 4 || k.samples == 2 || k.cmyk) && k.named) {
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
  }
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  const int bytes = k.bits / 8;
  const auto sample = [&](int x, int y, int s) {
    const QRgb c = sample_colour(x, y);
    const int v = k.cmyk          ? (s < 3    ? 255 - (c >> (16 - 8 * s) & 0xff)
                                     : s == 3 ? 0
                                              : qAlpha(c))
                  : k.samples < 3 ? (s == 0 ? qGray(c) : qAlpha(c))
                  : s == 0        ? qRed(c)
                  : s == 1        ? qGreen(c)
                  : s == 2        ? qBlue(c)
                                  : qAlpha(c);
    return k.bits < 8 ? v >> (8 - k.bits) : v * (bytes == 2 ? 257 : 1);
  };
  const auto put = [&](std::vector<uint8_t>& out, int v) {
    if (bytes == 2) {
      const uint16_t w = uint16_t(v);
      out.insert(out.end(), reinterpret_cast<const uint8_t*>(&w),
                 reinterpret_cast<const uint8_t*>(&w) + 2);
    } else {
      out.push_back(uint8_t(v));
    }
  };
  const int planes = k.planar ? k.samples : 1;
  const int per_pixel = k.planar ? 1 : k.samples;
  if (k.tile) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(k.tile));
    TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(k.tile));
    for (int plane = 0; plane < planes; ++plane)
      for (int ty = 0; ty < k.height; ty += k.tile)
        for (int tx = 0; tx < k.width; tx += k.tile) {
          std::vector<uint8_t> data;
          for (int y = ty; y < ty + k.tile; ++y)
            for (int x = tx; x < tx + k.tile; ++x)
              for (int s = 0; s < per_pixel; ++s)
                put(data, x < k.width && y < k.height ? sample(x, y, k.planar ? plane : s) : 0);
          TIFFWriteTile(t, data.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(plane));
        }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(k.rows_per_strip));
    for (int plane = 0; plane < planes; ++plane)
      for (int y = 0; y < k.height; ++y) {
        std::vector<uint8_t> row;
        if (k.bits == 12) {  // (a layout left to Qt's reader: any samples)
          row.assign(size_t(TIFFScanlineSize64(t)), 0x5A);
        } else if (k.bits < 8) {  // samples packed, the first in the high bits
          row.assign(size_t((k.width * per_pixel * k.bits + 7) / 8), 0);
          for (int i = 0; i < k.width * per_pixel; ++i)
            row[size_t(i * k.bits / 8)] |=
                uint8_t(sample(i / per_pixel, y, k.planar ? plane : i % per_pixel)
                        << (8 - k.bits - i * k.bits % 8));
        }
        for (int x = 0; x < k.width && (k.bits == 8 || k.bits == 16); ++x)
          for (int s = 0; s < per_pixel; ++s) put(row, sample(x, y, k.planar ? plane : s));
        TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(plane));
      }
  }
  TIFFClose(t);
  QFile file(path);
  const QByteArray out = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  file.remove();
  return out;
}

// -- WebP

// The seeds' colours, R G B A, with the alpha `alpha` gives.
std::vector<uint8_t> rgba_pixels(int width, int height, const std::function<int(int, int)>& alpha) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const QRgb c = sample_colour(x, y);
      uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      p[0] = uint8_t(qRed(c));
      p[1] = uint8_t(qGreen(c));
      p[2] = uint8_t(qBlue(c));
      p[3] = uint8_t(alpha(x, y));
    }
  return rgba;
}

QByteArray webp(int width, int height, bool lossless, bool alpha) {
  std::vector<uint8_t> rgba = rgba_pixels(
      width, height, [&](int x, int y) { return alpha ? qAlpha(sample_colour(x, y)) : 255; });
  uint8_t* out = nullptr;
  const size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out)
                               : WebPEncodeRGBA(rgba.data(), width, height, width * 4, 60, &out);
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  return bytes;
}

// A lossless WebP whose chunk says it holds its 5-byte header only: libwebp decodes the
// stream after it all the same.
QByteArray webp_short_lossless_chunk() {
  QByteArray bytes = webp(26, 19, true, true);
  if (bytes.mid(12, 4) != "VP8L") return {};
  return bytes.replace(16, 4, QByteArray("\5\0\0\0", 4));
}

// A translucent lossy WebP whose alpha (a level of its own on each row) libwebp's encoder
// compresses as a palette, each value predicted from the one on its left.
QByteArray webp_left_predicted_alpha() {
  const int width = 60, height = 40;
  std::vector<uint8_t> rgba = rgba_pixels(width, height, [](int x, int y) {
    return int((quint32(y) * 2654435761u) >> 24) % 200 + x / 30;
  });
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
  config.alpha_filtering = 2;
  picture.width = width;
  picture.height = height;
  if (!WebPPictureImportRGBA(&picture, rgba.data(), width * 4)) {
    WebPPictureFree(&picture);
    return {};
  }
  return test_support::Encoded_Webp(config, picture);
}

void riff_chunk(QByteArray& out, const char* type, const QByteArray& data) {
  out.append(type, 4);
  put_le32(out, quint32(data.size()));
  out += data;
  if (data.size() % 2) out.append('\0');
}

// An animation of three frames: a lossy one over the whole canvas, then a lossless one
// blended at an offset and disposed of to the background, then a lossy one with an alpha.
QByteArray animated_webp() {
  const int w = 30, h = 20;
  QByteArray body("WEBP");
  QByteArray extended;
  extended.append(char(0x02 | 0x10)).append(3, '\0');  // animation, alpha
  put_le24(extended, w - 1);
  put_le24(extended, h - 1);
  riff_chunk(body, "VP8X", extended);
  QByteArray animation;
  put_le32(animation, 0xff336699);
  put_le16(animation, 0);
  riff_chunk(body, "ANIM", animation);
  const struct {
    int x, y, w, h;
    bool lossless;
    char flags;
    bool alpha = false;
  } frames[] = {
      {0, 0, w, h, false, 0x02}, {6, 4, 14, 10, true, 0x01}, {2, 2, 20, 12, false, 0, true}};
  for (const auto& f : frames) {
    QByteArray frame;
    put_le24(frame, quint32(f.x / 2));
    put_le24(frame, quint32(f.y / 2));
    put_le24(frame, quint32(f.w - 1));
    put_le24(frame, quint32(f.h - 1));
    put_le24(frame, 100);
    frame.append(f.flags);
    // Its chunks, without the RIFF header (and a lossy picture's extended header, of 18
    // bytes, before its alpha).
    frame += webp(f.w, f.h, f.lossless, f.lossless || f.alpha).mid(f.alpha ? 30 : 12);
    riff_chunk(body, "ANMF", frame);
  }
  QByteArray out("RIFF");
  put_le32(out, quint32(body.size()));
  return out + body;
}

// -- GIF

// Image data of 3-bit colour indexes, coded with a clear code every few codes so that the
// codes keep their first width.
QByteArray gif_data(const std::vector<int>& indexes) {
  const int min_size = 3, clear = 1 << min_size, end = clear + 1, width = min_size + 1;
  QByteArray packed;
  quint32 acc = 0;
  int bits = 0;
  const auto put = [&](int code) {
    acc |= quint32(code) << bits;
    bits += width;
    while (bits >= 8) {
      packed.append(char(acc & 0xff));
      acc >>= 8;
      bits -= 8;
    }
  };
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (i % 5 == 0) put(clear);
    put(indexes[i]);
  }
  put(end);
  if (bits) packed.append(char(acc & 0xff));
  QByteArray out;
  out.append(char(min_size));
  for (qsizetype i = 0; i < packed.size(); i += 255) {
    const QByteArray block = packed.mid(i, 255);
    out.append(char(block.size())).append(block);
  }
  out.append('\0');
  return out;
}

QByteArray gif_palette(int shift) {
  QByteArray palette;
  for (int i = 0; i < 8; ++i)
    palette.append(char((i * 36 + shift) & 0xff)).append(char(255 - i * 30)).append(char(i * 17));
  return palette;
}

QByteArray animated_gif() {
  const int w = 24, h = 18;
  QByteArray out("GIF89a");
  put_le16(out, w);
  put_le16(out, h);
  out.append(char(0xf2)).append('\3').append('\0');  // a global table of 8 colours
  out += gif_palette(0);
  out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0", 19);  // loops for ever
  out.append("\x21\xfe\x05seeds\0", 9);                     // a comment
  const struct {
    int x, y, w, h, disposal;
    bool local, interlaced;
  } frames[] = {{0, 0, w, h, 1, false, false},
                {4, 3, 10, 8, 2, true, false},
                {8, 6, 12, 9, 3, false, true},
                {2, 2, 6, 5, 0, true, false}};
  int n = 0;
  for (const auto& f : frames) {
    // Graphic control: the disposal, a transparent index, a delay.
    out.append("\x21\xf9\x04", 3).append(char((f.disposal << 2) | 1));
    put_le16(out, 10);
    out.append(char(n % 8)).append('\0');
    out.append(',');
    put_le16(out, quint16(f.x));
    put_le16(out, quint16(f.y));
    put_le16(out, quint16(f.w));
    put_le16(out, quint16(f.h));
    out.append(char((f.local ? 0x82 : 0) | (f.interlaced ? 0x40 : 0)));
    if (f.local) out += gif_palette(n * 50);
    std::vector<int> indexes;
    for (int y = 0; y < f.h; ++y)
      for (int x = 0; x < f.w; ++x) indexes.push_back((x / 2 + y + n) % 8);
    out += gif_data(indexes);
    ++n;
  }
  out.append(';');
  return out;
}

// -- ICO: a small 32-bit bitmap and a PNG

QByteArray ico() {
  const int w = 16, h = 16;
  QByteArray dib;
  put_le32(dib, 40);
  put_le32(dib, w);
  put_le32(dib, 2 * h);  // the colours and the mask
  put_le16(dib, 1);
  put_le16(dib, 32);
  put_le32(dib, 0);
  put_le32(dib, 0);
  put_le32(dib, 0);
  put_le32(dib, 0);
  put_le32(dib, 0);
  put_le32(dib, 0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) put_le32(dib, sample_colour(x, y));
  for (int y = 0; y < h; ++y) put_le32(dib, y % 3 ? 0 : 0xf0f0f0f0);  // the mask's rows
  const QByteArray embedded = png({32, 32, 6, 8});
  QByteArray out;
  put_le16(out, 0);
  put_le16(out, 1);
  put_le16(out, 2);
  const quint32 first = 6 + 2 * 16;
  const struct {
    int side;
    const QByteArray& data;
    quint32 offset;
  } entries[] = {{w, dib, first}, {32, embedded, first + quint32(dib.size())}};
  for (const auto& e : entries) {
    out.append(char(e.side)).append(char(e.side)).append('\0').append('\0');
    put_le16(out, 1);
    put_le16(out, 32);
    put_le32(out, quint32(e.data.size()));
    put_le32(out, e.offset);
  }
  return out + dib + embedded;
}

// -- Netpbm, plain and raw

QList<QByteArray> netpbm_seeds() {
  const int w = 13, h = 9;
  QByteArray p1 = "P1\n# plain bitmap\n13 9\n", p2 = "P2\n13 9\n255\n", p3 = "P3\n13 9 15\n",
             p4 = "P4\n13 9\n", p5 = "P5 13 9 65535\n", p6 = "P6\n13 9\n255\n";
  for (int y = 0; y < h; ++y) {
    int acc = 0, bits = 0;
    for (int x = 0; x < w; ++x) {
      const QRgb c = sample_colour(x, y);
      const int on = qGray(c) < 128;
      p1 += QByteArray::number(on) + (x + 1 < w ? " " : "\n");
      p2 += QByteArray::number(qGray(c)) + ' ';
      p3 += QByteArray::number(qRed(c) >> 4) + ' ' + QByteArray::number(qGreen(c) >> 4) + ' ' +
            QByteArray::number(qBlue(c) >> 4) + '\n';
      acc = (acc << 1) | on;
      if (++bits == 8) {
        p4.append(char(acc));
        acc = bits = 0;
      }
      put_be16(p5, quint16(qGray(c) * 257));
      p6.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    if (bits) p4.append(char(acc << (8 - bits)));
  }
  return {p1, p2, p3, p4, p5, p6};
}

// Written by Qt's own writers: the kinds Qt reads on its own besides those above.
QList<QByteArray> qt_written_seeds() {
  QImage picture(19, 11, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, sample_colour(x, y));
  QList<QByteArray> seeds;
  for (const char* format :
       {"png", "jpg", "bmp", "ico", "tga", "xpm", "xbm", "wbmp", "tiff", "webp", "icns"}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (writer.canWrite() && writer.write(picture)) seeds << bytes;
  }
  return seeds;
}

}  // namespace

QList<QByteArray> Fuzz_Seeds() {
  QList<QByteArray> seeds;
  // PNG: each colour type, depths 1 to 16, interlaced, with text chunks, turned by Exif.
  for (const Png_Kind& k :
       {Png_Kind{24, 16, 2, 8}, Png_Kind{17, 11, 6, 16}, Png_Kind{20, 13, 3, 4},
        Png_Kind{19, 12, 3, 8, false, true}, Png_Kind{18, 14, 4, 8}, Png_Kind{23, 9, 0, 1},
        Png_Kind{15, 10, 0, 16}, Png_Kind{33, 21, 6, 8, true}, Png_Kind{29, 19, 4, 16, true},
        Png_Kind{11, 7, 3, 2, true}, Png_Kind{31, 17, 2, 8, true, true}})
    seeds << png(k);
  {  // an Exif chunk turning the picture a quarter (its orientation a LONG)
    const QByteArray plain = png(Png_Kind{24, 16, 2, 8});
    QByteArray exif;
    png_chunk(exif, "eXIf",
              QByteArray("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x04\0\0\0\x01\0\0\0\x06\0\0\0\0", 26));
    seeds << plain.left(33) + exif + plain.mid(33);
  }
  // JPEG: baseline in several samplings, progressive, turned, CMYK, grey, restarts,
  // arithmetic-coded, and without an end marker.
  Jpeg_Kind baseline;
  Jpeg_Kind progressive;
  progressive.progressive = true;
  Jpeg_Kind turned;
  turned.orientation = 6;
  turned.dpi_x = 72;
  turned.dpi_y = 144;
  Jpeg_Kind turned_progressive = turned;
  turned_progressive.orientation = 8;
  turned_progressive.progressive = true;
  Jpeg_Kind cmyk;
  cmyk.colour = JCS_CMYK;
  Jpeg_Kind grey;
  grey.colour = JCS_GRAYSCALE;
  grey.restart_rows = 1;
  Jpeg_Kind full_chroma;
  full_chroma.h_sampling = full_chroma.v_sampling = 1;
  full_chroma.width = 37;
  full_chroma.height = 29;
  Jpeg_Kind wide_chroma;
  wide_chroma.h_sampling = 2;
  wide_chroma.v_sampling = 1;
  wide_chroma.orientation = 3;
  Jpeg_Kind arithmetic = progressive;
  arithmetic.arithmetic = true;
  Jpeg_Kind arithmetic_baseline = baseline;
  arithmetic_baseline.arithmetic = true;
  for (const Jpeg_Kind& k : {baseline, progressive, turned, turned_progressive, cmyk, grey,
                             full_chroma, wide_chroma, arithmetic, arithmetic_baseline})
    seeds << jpeg(k);
  // Without their end marker, and cut short.
  seeds << jpeg(progressive).chopped(2) << jpeg(arithmetic).chopped(2)
        << jpeg(arithmetic_baseline).chopped(12);
  // Arithmetic-coded with restart markers, a fill byte before the first (in its first scan).
  Jpeg_Kind arithmetic_restarts = arithmetic;
  arithmetic_restarts.restart_rows = 1;
  {
    const QByteArray restarts = jpeg(arithmetic_restarts);
    const qsizetype first = restarts.indexOf(QByteArray("\xFF\xD0", 2));
    if (first > 0) seeds << restarts.left(first) + '\xFF' + restarts.mid(first);
  }
  seeds << bmp_seeds();
  // TIFF: strips, tiles (uncompressed, 768 bytes and 12 KB), deflate, 16 bits, planes, grey
  // with alpha (of 4 bits too, and one whose second sample no ExtraSamples tag names), grey
  // of 12 bits (left to Qt's reader), CMYK with an alpha (8 bits in strips, 16 in tiles and
  // planes apart).
  Tiff_Kind strips;
  Tiff_Kind tiles;
  tiles.tile = 16;
  Tiff_Kind deflate;
  deflate.compression = COMPRESSION_ADOBE_DEFLATE;
  deflate.samples = 4;
  Tiff_Kind deflate_tiles = tiles;
  deflate_tiles.compression = COMPRESSION_ADOBE_DEFLATE;
  deflate_tiles.bits = 16;
  Tiff_Kind planar;
  planar.planar = true;
  planar.compression = COMPRESSION_LZW;
  Tiff_Kind grey_alpha;
  grey_alpha.samples = 2;
  grey_alpha.compression = COMPRESSION_PACKBITS;
  Tiff_Kind grey_alpha_tiles = tiles;
  grey_alpha_tiles.samples = 2;
  grey_alpha_tiles.bits = 16;
  Tiff_Kind grey_alpha_planes = planar;
  grey_alpha_planes.samples = 2;
  Tiff_Kind wide_tiles = tiles;
  wide_tiles.tile = 48;
  wide_tiles.bits = 16;
  Tiff_Kind grey_alpha_4 = grey_alpha;
  grey_alpha_4.bits = 4;
  Tiff_Kind grey_unnamed = grey_alpha;
  grey_unnamed.named = false;
  Tiff_Kind grey_12;
  grey_12.samples = 1;
  grey_12.bits = 12;
  Tiff_Kind cmyk_alpha = deflate;
  cmyk_alpha.cmyk = true;
  cmyk_alpha.samples = 5;
  Tiff_Kind cmyk_alpha_tiles = deflate_tiles;
  cmyk_alpha_tiles.cmyk = true;
  cmyk_alpha_tiles.samples = 5;
  cmyk_alpha_tiles.planar = true;
  for (const Tiff_Kind& k : {strips, tiles, deflate, deflate_tiles, planar, grey_alpha,
                             grey_alpha_tiles, grey_alpha_planes, wide_tiles, grey_alpha_4,
                             grey_unnamed, grey_12, cmyk_alpha, cmyk_alpha_tiles})
    seeds << tiff_file(k);
  // WebP: lossy, lossy with alpha (one larger, one with its alpha predicted from the left),
  // lossless (one whose chunk says it is shorter than its stream), animated.
  seeds << webp(30, 20, false, false) << webp(27, 18, false, true) << webp(26, 19, true, true)
        << webp(211, 157, false, true) << webp_left_predicted_alpha() << webp_short_lossless_chunk()
        << animated_webp()
        // a frame said to be 4 x 4 whose stream of 16 groups of codes is 16 x 16
        << test_support::Webp_Animation(
               {16, 16}, {4, 4},
               {test_support::Webp_Chunk("VP8L", test_support::Lossless_Start({16, 16}) +
                                                     test_support::Many_Groups_Stream({16, 16}))});
  seeds << animated_gif() << ico() << netpbm_seeds() << qt_written_seeds();
  seeds.removeAll(QByteArray());
  return seeds;
}

namespace {

// A file's name as its owner gave it: most often what its bytes are, sometimes not.
QString file_name(const uint8_t* data, size_t size) {
  static const char* const suffixes[] = {"png", "jpg", "jpeg", "bmp", "tif", "webp",
                                         "gif", "ico", "ppm",  "PNG", ""};
  const char* suffix = suffixes[size ? data[size - 1] % std::size(suffixes) : 0];
  return *suffix ? QStringLiteral("picture.") + QLatin1String(suffix) : QStringLiteral("picture");
}

// The picture library's thumbnail: the picture read at the browser's box.
void read_thumbnail(const QString& path) {
  Sized_Picture_Reader reader(path);
  const QSize full = reader.size();
  if (!full.isValid()) return;
  const QSize at = full.scaled(QSize(96, 96), Qt::KeepAspectRatio);
  reader.Reading_Bytes(at);
  reader.Read(at);
}

// A frame of a card picture bound to the file, read at its pixels through the renderer's
// cache and drawn.
void read_bound_frame(const QString& path, double dpi, float turn, Frame_Fit fit) {
  Picture_File_Cache pictures;
  const QSize size = pictures.Size_Of(path);
  if (!size.isValid()) {
    Sized_Picture_Reader(path).refusal();
    return;
  }
  CRDImage frame;
  frame.setBounds(QRectF(0, 0, 54, 36));
  frame.rotate_image = turn;
  double scale = 1;
  const QSize at = Frame_Picture_Pixels(frame, size, dpi, &scale, fit);
  frame.Set_Control_File_path(path);
  frame._contents = CRDImage::Capped_Picture(pictures.Picture_Of(path, at));
  frame._pixel_scale = scale;
  QImage card(int(54 * dpi / 72) + 1, int(36 * dpi / 72) + 1, QImage::Format_ARGB32_Premultiplied);
  card.fill(Qt::white);
  QPainter painter(&card);
  painter.scale(dpi / 72, dpi / 72);
  frame.drawContentsInView(painter, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  {  // pasted
    Sized_Picture_Reader reader(bytes);
    reader.Reading_Bytes(reader.size());
    reader.Read();
  }
  const QString path = fuzz::Write_File(file_name(data, size), data, size);
  Picture::fromFile(path);  // Browse, a design opened
  read_bound_frame(path, 150, 0, Frame_Fit::Fill);
  read_bound_frame(path, 300, 30, Frame_Fit::Within);
  read_thumbnail(path);
  QFile::remove(path);
  return 0;
}
