#pragma once
// TIFF files: libtiff on a device, and its RGBA rows a band at a time.

#include "model/Picture_Rows.h"
#include "model/Sized_Picture_Reader.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <tiffio.h>

namespace picture_reading {

// or a row of tiles, so that each is decoded once).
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
    if (!TIFFRGBAImageOK(tiff, message)) return 0;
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
  // The bytes one band's raw samples take as libtiff reads them.
  qint64 Band_Raw_Bytes(int rows) const {
    if (!tiff) return 0;
    return qint64(TIFFScanlineSize64(tiff)) * rows;
  }

  QIODevice& device;
  TIFF* tiff = nullptr;
  QString error;

 private:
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
    qint64 at = qint64(offset);
    if (whence == SEEK_CUR) at += device.pos();
    if (whence == SEEK_END) at += device.size();
    return device.seek(at) ? toff_t(at) : toff_t(-1);
  }
  static int close(thandle_t) { return 0; }
  static toff_t size(thandle_t self) {
    return toff_t(static_cast<Tiff_Handle*>(self)->device.size());
  }
  static int map(thandle_t, void**, toff_t*) { return 0; }
  static void unmap(thandle_t, void*, toff_t) {}
};

class Tiff_Rows : public Row_Source {
 public:
  Tiff_Rows(Tiff_Handle& handle, int band_rows) : handle_(handle), band_rows_(band_rows) {
    char message[1024] = {};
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
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(handle_.tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(handle_.tiff, TIFFTAG_XRESOLUTION, &x) &&
        TIFFGetField(handle_.tiff, TIFFTAG_YRESOLUTION, &y) && unit != RESUNIT_NONE) {
      const double per_metre = unit == RESUNIT_CENTIMETER ? 100.0 : 1 / 0.0254;
      dpm_x = int(std::lround(x * per_metre));
      dpm_y = int(std::lround(y * per_metre));
    }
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
        error_ =
            handle_.error.isEmpty() ? QStringLiteral("its data cannot be decoded") : handle_.error;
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
}  // namespace picture_reading
