#pragma once
// PNG files: libpng decoding rows on a device, and a PNG read whole or reduced by it.
//
// Only what a card shows is taken from the file: the header, the palette and its
// transparency, the resolution, the orientation its Exif chunk gives (png_orientation) and
// the picture's data. Every other chunk (text, compressed or not, colour profiles and any
// unknown chunk) is skipped unread, never inflated nor kept, whatever it says it holds.

#include "model/Picture_Rows.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <png.h>

namespace picture_reading {

// A PNG read: the picture (null when it cannot be read, `error` saying why: "it cannot be
// decoded (...)", "there is no memory for it") and the file's resolution.
struct Png_Picture {
  QImage image;
  int dpm_x = 0, dpm_y = 0;
  QString error;
};

// The PNG of `stored` pixels (as its header gives them) on `device`, from where the device
// stands, read at `at` (each way at least one pixel and at most `stored`), in 8 bits a sample
// whatever the file's depth (16-bit samples scaled, not cut). Read whole it is ARGB32 (with
// alpha) or RGB32; read smaller, every pixel of every row (of each of an interlaced
// picture's seven passes, each pixel where it lies) is averaged into the result as it comes
// (ARGB32_Premultiplied or RGB32), the same as Area_Scaled of the whole picture. A file that
// ends early or whose data cannot be decoded whole gives no picture.
Png_Picture Read_Png(QIODevice& device, QSize stored, QSize at);

// The bytes Read_Png holds at most: the result, libpng's rows, the reducer's sums (for an
// interlaced picture read smaller, 8 bytes a pixel of the result, which then become it, and
// exact sums of the two rows of the result a pass is in).
qint64 Png_Reading_Bytes(QSize stored, QSize at, bool interlaced);

// The orientation (1 to 8) of the file's Exif chunk (eXIf, before its picture's data), or
// 1 when it has none. Its chunks are passed over by seeking, at most Max_Png_Chunks of them;
// only the first 64 KB of the Exif chunk are read.
constexpr int Max_Png_Chunks = 100000;
int png_orientation(QIODevice& device);

// libpng on a device, rows as B G R A (alpha premultiplied by the caller) or B G R X.
class Png_Decoder {
 public:
  explicit Png_Decoder(QIODevice& device) : device_(device) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, failed,
                                  [](png_structp, png_const_charp) {});
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) return;
    // Every chunk but the header, the palette and its transparency, the picture's data and
    // the resolution is skipped unread (its data passed over, never inflated nor kept).
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte used[] = "pHYs";
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_AS_DEFAULT, used, 1);
    // Nets should a chunk be kept after all: none larger than its own length allows, and
    // few of them.
    png_set_chunk_cache_max(png_, 64);
    png_set_chunk_malloc_max(png_, 8000000);
  }
  ~Png_Decoder() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  Png_Decoder(const Png_Decoder&) = delete;
  Png_Decoder& operator=(const Png_Decoder&) = delete;

  // Reads the header and sets the rows up as 8-bit B G R A or B G R X, whatever the
  // file's depth and colour type (a palette, grey and 16-bit samples converted). An
  // interlaced picture's rows come pass by pass: each row of the picture's width, the
  // pass's pixels placed in it (`place_passes`), or each pass as the narrower picture the
  // file stores.
  bool Start(bool place_passes = true) {
    if (!png_ || !info_) return false;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, this, [](png_structp png, png_bytep data, size_t length) {
      auto* self = static_cast<Png_Decoder*>(png_get_io_ptr(png));
      if (self->device_.read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "the data ends early");
    });
    // The size was checked from the header already: libpng's own limit (a million rows) is
    // no reason to refuse.
    png_set_user_limits(png_, 0x7fffffff, 0x7fffffff);
    png_read_info(png_, info_);
    const int colour = png_get_color_type(png_, info_);
    alpha_ = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png_, info_, PNG_INFO_tRNS);
    png_set_expand(png_);  // palettes, grey under 8 bits, transparency as alpha
    png_set_scale_16(png_);
    if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png_);
    png_set_bgr(png_);
    if (!alpha_) png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
    interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
    passes_ = interlaced_ ? 7 : 1;
    if (place_passes) passes_ = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    return png_get_channels(png_, info_) == 4 && png_get_bit_depth(png_, info_) == 8 &&
           png_get_rowbytes(png_, info_) == size_t(png_get_image_width(png_, info_)) * 4;
  }
  QSize Size() const {
    return QSize(int(png_get_image_width(png_, info_)), int(png_get_image_height(png_, info_)));
  }
  bool Alpha() const { return alpha_; }
  bool Interlaced() const { return interlaced_; }
  // 1, or 7 for an interlaced picture: with its passes placed, Read_Row is called the
  // picture's height times for each pass, and the rows of pass p land in their places of
  // the rows given; else once for each row of each pass that has pixels.
  int Passes() const { return passes_; }
  void Resolution(int* x, int* y) const {
    *x = int(png_get_x_pixels_per_meter(png_, info_));
    *y = int(png_get_y_pixels_per_meter(png_, info_));
  }
  bool Read_Row(uchar* row) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_row(png_, row, nullptr);
    return true;
  }
  QString Error() const { return error_; }

 private:
  static void failed(png_structp png, png_const_charp message) {
    auto* self = static_cast<Png_Decoder*>(png_get_error_ptr(png));
    if (self) self->error_ = QString::fromLocal8Bit(message);
    png_longjmp(png, 1);
  }

  QIODevice& device_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool alpha_ = false;
  bool interlaced_ = false;
  int passes_ = 1;
  QString error_;
};

}  // namespace picture_reading
