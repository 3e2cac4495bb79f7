#pragma once
// Picture files of today's phones and cameras (48 and 50 million pixels and more), written a
// row at a time by libjpeg and libpng so that a test holds none of them whole: four
// quadrants of their own colours, at a resolution, so that a reader's result can be checked
// for its size in points and for where each quadrant landed.

#include "support/Jpeg_Writer.h"
#include "support/Png_Writer.h"

#include <QByteArray>
#include <QFile>
#include <QRgb>
#include <QSize>
#include <QString>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>

namespace test_support {

// Top left, top right, bottom left, bottom right.
using Quadrant_Colours = std::array<QRgb, 4>;

inline QRgb Quadrant_Colour(const Quadrant_Colours& colours, QSize size, int x, int y) {
  return colours[size_t((y >= size.height() / 2) * 2 + (x >= size.width() / 2))];
}

struct Large_Jpeg {
  QSize size;
  int dpi = 300;
  Quadrant_Colours colours{};
  bool progressive = false;
  int orientation = 1;  // Exif orientation: 6 is turned a quarter clockwise
  bool arithmetic = false;
};

// False when the file could not be written.
inline bool Write_Large_Jpeg(const QString& path, const Large_Jpeg& picture) {
  return Write_Jpeg_File(path, {.size = picture.size,
                                .quality = 92,
                                .x_dpi = picture.dpi,
                                .y_dpi = picture.dpi,
                                .progressive = picture.progressive,
                                .arithmetic = picture.arithmetic,
                                .orientation = picture.orientation != 1 ? picture.orientation : 0,
                                .exif_little_endian = true,
                                .fill_row = [&](int y, JSAMPLE* row) {
                                  for (int x = 0; x < picture.size.width(); ++x) {
                                    const QRgb c =
                                        Quadrant_Colour(picture.colours, picture.size, x, y);
                                    row[size_t(x) * 3] = JSAMPLE(qRed(c));
                                    row[size_t(x) * 3 + 1] = JSAMPLE(qGreen(c));
                                    row[size_t(x) * 3 + 2] = JSAMPLE(qBlue(c));
                                  }
                                }});
}

struct Large_Png {
  QSize size;
  int dpi = 300;
  Quadrant_Colours colours{};  // with alpha when `alpha`
  int depth = 8;               // 8 or 16 bits a sample
  bool alpha = false;
  bool grey = false;     // the colours' green as grey
  bool palette = false;  // the four colours as a palette of 2 bits a pixel
  bool interlaced = false;
};

inline bool Write_Large_Png(const QString& path, const Large_Png& picture) {
  return test_support::Write_Png_File(path, [&](png_structp png, png_infop info) {
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    const int type = picture.palette ? PNG_COLOR_TYPE_PALETTE
                     : picture.grey
                         ? (picture.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                         : (picture.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB);
    const int depth = picture.palette ? 2 : picture.depth;
    png_set_IHDR(png, info, png_uint_32(picture.size.width()), png_uint_32(picture.size.height()),
                 depth, type, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const png_uint_32 per_metre = png_uint_32(picture.dpi / 0.0254 + 0.5);
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    if (picture.palette) {
      png_color entries[4];
      for (int i = 0; i < 4; ++i)
        entries[i] = {png_byte(qRed(picture.colours[size_t(i)])),
                      png_byte(qGreen(picture.colours[size_t(i)])),
                      png_byte(qBlue(picture.colours[size_t(i)]))};
      png_set_PLTE(png, info, entries, 4);
    }
    png_write_info(png, info);
    const int passes = picture.interlaced ? png_set_interlace_handling(png) : 1;
    const int channels = picture.palette ? 1 : (picture.grey ? 1 : 3) + (picture.alpha ? 1 : 0);
    const int bytes = picture.depth / 8;
    std::vector<png_byte> row(size_t(picture.size.width()) * size_t(channels * bytes) + 8, 0);
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < picture.size.height(); ++y) {
        std::fill(row.begin(), row.end(), png_byte(0));
        for (int x = 0; x < picture.size.width(); ++x) {
          const int quadrant =
              (y >= picture.size.height() / 2) * 2 + (x >= picture.size.width() / 2);
          if (picture.palette) {
            row[size_t(x) / 4] |= png_byte(quadrant << (6 - 2 * (x % 4)));
            continue;
          }
          const QRgb c = picture.colours[size_t(quadrant)];
          int samples[4];
          int n = 0;
          if (picture.grey) {
            samples[n++] = qGreen(c);
          } else {
            samples[n++] = qRed(c);
            samples[n++] = qGreen(c);
            samples[n++] = qBlue(c);
          }
          if (picture.alpha) samples[n++] = qAlpha(c);
          png_byte* at = &row[size_t(x) * size_t(channels * bytes)];
          for (int i = 0; i < n; ++i) {
            if (bytes == 2) {
              *at++ = png_byte(samples[i]);  // 16 bits: the 8 repeated, big-endian
              *at++ = png_byte(samples[i]);
            } else {
              *at++ = png_byte(samples[i]);
            }
          }
        }
        png_write_row(png, row.data());
      }
    }
    png_write_end(png, info);
  });
}

}  // namespace test_support
