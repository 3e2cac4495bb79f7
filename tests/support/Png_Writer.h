#pragma once
// PNG files written by libpng a row at a time, for the tests and the benchmarks alike:
// header-only and without GoogleTest (target crd_picture_writers).

#include <QFile>
#include <QString>

#include <csetjmp>
#include <cstdio>
#include <functional>

#include <png.h>

namespace test_support {

// Opens `path` and a libpng writer onto it; `write` writes the picture to its end
// (png_write_end). False when the file could not be opened or written, or libpng failed.
inline bool Write_Png_File(const QString& path,
                           const std::function<void(png_structp, png_infop)>& write) {
  FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  write(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

}  // namespace test_support
