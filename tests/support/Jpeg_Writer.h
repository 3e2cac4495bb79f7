#pragma once
// JPEG files written by libjpeg a row at a time, for the tests, the benchmarks and the fuzz
// targets' seeds alike: header-only and without GoogleTest (target crd_picture_writers).

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace test_support {

struct Jpeg_Writing {
  QSize size;
  J_COLOR_SPACE colour = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  int quality = 0;                 // 0 for libjpeg's default
  int x_dpi = 0, y_dpi = 0;        // 0 for no density (libjpeg's default)
  bool progressive = false;
  std::vector<jpeg_scan_info> script = {};  // the scans, when not libjpeg's
  bool arithmetic = false;
  int restart_rows = 0;                // a restart marker after each so many rows of MCUs
  int restart_interval = 0;            // or after each so many MCUs
  int h_sampling = 0, v_sampling = 0;  // of the first component, 0 for libjpeg's
  int orientation = 0;                 // an Exif orientation written, 0 for none
  bool exif_little_endian = false;     // the Exif's TIFF header "II" rather than "MM"
  std::vector<std::pair<int, QByteArray>> markers = {};  // written after the Exif
  // Fills row y (size.width() pixels of the colour's components); rows are mid grey (128)
  // when none is given.
  std::function<void(int y, JSAMPLE* row)> fill_row = {};
};

inline int Jpeg_Components(J_COLOR_SPACE colour) {
  return colour == JCS_GRAYSCALE ? 1 : colour == JCS_CMYK ? 4 : 3;
}

// The Exif segment's body: a TIFF header and one entry, Orientation (274), a SHORT.
inline QByteArray Exif_Orientation(int orientation, bool little_endian) {
  QByteArray exif;
  if (little_endian) {
    exif = QByteArray("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += char(orientation);
    exif += QByteArray(7, '\0');  // the value's rest, and no next directory
  } else {
    exif = QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25);
    exif += char(orientation);
    exif += QByteArray(6, '\0');  // the value's rest, and no next directory
  }
  return exif;
}

// Compresses the picture to `info`'s destination, set by the caller after
// jpeg_create_compress.
inline void Compress_Jpeg(jpeg_compress_struct& info, const Jpeg_Writing& picture) {
  info.image_width = JDIMENSION(picture.size.width());
  info.image_height = JDIMENSION(picture.size.height());
  info.input_components = Jpeg_Components(picture.colour);
  info.in_color_space = picture.colour;
  jpeg_set_defaults(&info);
  if (picture.quality > 0) jpeg_set_quality(&info, picture.quality, TRUE);
  if (picture.x_dpi > 0) {
    info.density_unit = 1;
    info.X_density = UINT16(picture.x_dpi);
    info.Y_density = UINT16(picture.y_dpi);
  }
  if (picture.h_sampling > 0) {
    info.comp_info[0].h_samp_factor = picture.h_sampling;
    info.comp_info[0].v_samp_factor = picture.v_sampling;
  }
  if (picture.progressive) jpeg_simple_progression(&info);
  info.arith_code = picture.arithmetic ? TRUE : FALSE;
  info.restart_interval = unsigned(picture.restart_interval);
  info.restart_in_rows = picture.restart_rows;
  if (!picture.script.empty()) {
    info.scan_info = picture.script.data();
    info.num_scans = int(picture.script.size());
  }
  jpeg_start_compress(&info, TRUE);
  if (picture.orientation != 0) {
    const QByteArray exif = Exif_Orientation(picture.orientation, picture.exif_little_endian);
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                      unsigned(exif.size()));
  }
  for (const auto& [marker, body] : picture.markers)
    jpeg_write_marker(&info, marker, reinterpret_cast<const JOCTET*>(body.constData()),
                      unsigned(body.size()));
  std::vector<JSAMPLE> row(size_t(picture.size.width()) * size_t(info.input_components), 128);
  for (int y = 0; y < picture.size.height(); ++y) {
    if (picture.fill_row) picture.fill_row(y, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
}

// The picture's file in memory.
inline QByteArray Jpeg_Bytes(const Jpeg_Writing& picture) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* data = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&info, &data, &length);
  Compress_Jpeg(info, picture);
  jpeg_destroy_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
  std::free(data);
  return bytes;
}

// False when the file could not be written.
inline bool Write_Jpeg_File(const QString& path, const Jpeg_Writing& picture) {
  FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!out) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  Compress_Jpeg(info, picture);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0;
}

}  // namespace test_support
