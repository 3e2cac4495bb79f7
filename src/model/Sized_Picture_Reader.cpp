#include "model/Sized_Picture_Reader.h"

#include "platform/Bounded_File.h"

#include <QFileInfo>
#include <QLocale>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

namespace {

// Rows converted at once: under 65,536 pixels, which Qt converts on the calling thread
// (larger ones it hands to its thread pool in pieces, costly when every core reads or
// draws already).
int band_rows(int width) { return std::clamp(65535 / std::max(1, width), 1, 64); }

// QImage's resolution when the file gave none (96 dpi): such pictures are one point a pixel.
int default_dpm() {
  static const int dpm = QImage(1, 1, QImage::Format_ARGB32).dotsPerMeterX();
  return dpm;
}

constexpr double kPoints_Per_Meter = 72.0 / 0.0254;

// The size in points of a picture of `pixels` whose file gives the resolution (dots per
// metre, each way) as Picture(QImage) takes it: none, or Qt's default, is a point a pixel.
QSizeF points_of(QSize pixels, int dpm_x, int dpm_y) {
  if (dpm_x <= 0 || dpm_y <= 0 || (dpm_x == default_dpm() && dpm_y == default_dpm()))
    return QSizeF(pixels);
  return QSizeF(pixels.width() * kPoints_Per_Meter / dpm_x,
                pixels.height() * kPoints_Per_Meter / dpm_y);
}

qint64 pixels_of(QSize size) { return size.isValid() ? qint64(size.width()) * size.height() : 0; }

QString grouped(qint64 n) {
  QLocale english(QLocale::English);
  english.setNumberOptions(QLocale::DefaultNumberOptions);
  return english.toString(n);
}

bool read_exactly(QIODevice& device, char* data, qint64 size) {
  return device.read(data, size) == size;
}

// ---- Area averaging, a row at a time ---------------------------------------------------

// Scales rows down as they come, by area averaging: every pixel of the result is the mean of
// the part of the picture it covers. Rows are RGB32 (opaque) or ARGB32_Premultiplied (with
// alpha), `width` pixels each, `height` of them in order. Holds the result and three rows
// of sums of the result's width; a result of the picture's own size takes the rows as they
// are.
class Row_Reducer {
 public:
  Row_Reducer(int width, int height, QSize at, bool alpha)
      : w_(width),
        h_(height),
        tw_(std::min(at.width(), width)),
        th_(std::min(at.height(), height)),
        alpha_(alpha),
        copy_(tw_ == width && th_ == height) {
    if (w_ <= 0 || h_ <= 0 || tw_ <= 0 || th_ <= 0) return;
    out_ = QImage(tw_, th_, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out_.isNull() || copy_) return;
    columns_ = splits(w_, tw_);
    rows_ = splits(h_, th_);
    line_.assign(size_t(tw_ + 1) * 4, 0.0f);
    current_.assign(line_.size(), 0.0f);
    next_.assign(line_.size(), 0.0f);
    area_ = float(double(w_) / tw_ * (double(h_) / th_));
  }
  bool ok() const { return !out_.isNull(); }
  // The 4-byte pixels the sums take.
  static qint64 Working_Pixels(int result_width) { return 12 * qint64(result_width + 1); }

  void Add(const QRgb* source) {
    if (out_.isNull() || y_ >= h_) return;
    const int y = y_++;
    if (copy_) {
      std::memcpy(out_.scanLine(y), source, size_t(w_) * 4);
      return;
    }
    // The row's sums per result column, added up in registers while the column lasts: the
    // pixels it covers whole in integers, the parts of those it shares in floats.
    float* sums = line_.data();
    quint32 red = 0, green = 0, blue = 0, opacity = 0;
    float red_part = 0, green_part = 0, blue_part = 0, opacity_part = 0;
    int column = 0;
    auto put = [&] {
      float* at_x = sums + size_t(column) * 4;
      at_x[0] = float(red) + red_part, at_x[1] = float(green) + green_part;
      at_x[2] = float(blue) + blue_part, at_x[3] = float(opacity) + opacity_part;
    };
    const int* indexes = columns_.index.data();
    const float* firsts = columns_.first.data();
    for (int x = 0; x < w_; ++x) {
      const QRgb p = source[x];
      const int index = indexes[x];
      if (index != column) {
        put();
        column = index;
        red = green = blue = opacity = 0;
        red_part = green_part = blue_part = opacity_part = 0;
      }
      const float f = firsts[x];
      const quint32 a_p = alpha_ ? p >> 24 : 255u;
      if (f >= 1.0f) {
        red += (p >> 16) & 0xFF, green += (p >> 8) & 0xFF, blue += p & 0xFF, opacity += a_p;
      } else {
        const float r_p = float((p >> 16) & 0xFF), g_p = float((p >> 8) & 0xFF),
                    b_p = float(p & 0xFF), o_p = float(a_p);
        red_part += r_p * f, green_part += g_p * f, blue_part += b_p * f, opacity_part += o_p * f;
        put();
        ++column;
        const float g = 1.0f - f;
        red = green = blue = opacity = 0;
        red_part = r_p * g, green_part = g_p * g, blue_part = b_p * g, opacity_part = o_p * g;
      }
    }
    put();
    const int index = rows_.index[size_t(y)];
    while (row_of_current_ < index) {
      flush(row_of_current_++);
      current_.swap(next_);
      std::fill(next_.begin(), next_.end(), 0.0f);
    }
    const float f = rows_.first[size_t(y)], g = 1.0f - f;
    const size_t used = size_t(tw_) * 4;
    if (f >= 1.0f) {
      for (size_t i = 0; i < used; ++i) current_[i] += line_[i];
    } else {
      for (size_t i = 0; i < used; ++i) {
        current_[i] += line_[i] * f;
        next_[i] += line_[i] * g;
      }
    }
  }

  // The result, once every row was added; null before.
  QImage Take() {
    if (out_.isNull() || y_ < h_) return {};
    if (!copy_) flush(row_of_current_);
    return std::move(out_);
  }

 private:
  // Each source column (row) lies in one or two result columns (rows): result `index`
  // takes the part `first` of it, the next one the rest (none for the last).
  struct Split {
    std::vector<int> index;
    std::vector<float> first;
  };
  static Split splits(int count, int result) {
    const double scale = double(count) / result;
    Split split{std::vector<int>(size_t(count)), std::vector<float>(size_t(count))};
    for (int i = 0; i < count; ++i) {
      const int index = std::min(result - 1, int(i / scale));
      split.index[size_t(i)] = index;
      split.first[size_t(i)] =
          index == result - 1 ? 1.0f : float(std::clamp((index + 1) * scale - i, 0.0, 1.0));
    }
    return split;
  }
  // The means of the row of sums as pixels: a plain loop the compiler vectorises (sums are
  // never negative; rounding may take one just past 255, or a colour past its alpha).
  void flush(int y) {
    auto* target = reinterpret_cast<QRgb*>(out_.scanLine(y));
    const float per_area = 1.0f / area_;
    const float* v = current_.data();
    if (!alpha_) {
      for (int x = 0; x < tw_; ++x, v += 4) {
        const quint32 r = std::min(quint32(v[0] * per_area + 0.5f), 255u);
        const quint32 g = std::min(quint32(v[1] * per_area + 0.5f), 255u);
        const quint32 b = std::min(quint32(v[2] * per_area + 0.5f), 255u);
        target[x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
      return;
    }
    for (int x = 0; x < tw_; ++x, v += 4) {
      const quint32 a = std::min(quint32(v[3] * per_area + 0.5f), 255u);
      const quint32 r = std::min(quint32(v[0] * per_area + 0.5f), a);
      const quint32 g = std::min(quint32(v[1] * per_area + 0.5f), a);
      const quint32 b = std::min(quint32(v[2] * per_area + 0.5f), a);
      target[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }

  const int w_, h_, tw_, th_;
  const bool alpha_, copy_;
  QImage out_;
  Split columns_, rows_;
  // Sums of a source row per result column, and of the result's row being made and of the
  // next one: four channels a pixel, one pixel more than the result for a rest past the last.
  std::vector<float> line_, current_, next_;
  float area_ = 1;
  int y_ = 0;
  int row_of_current_ = 0;
};

// The picture turned as its file says, as Qt's readers turn it.
QImage oriented(QImage image, QImageIOHandler::Transformations t) {
  if (t == QImageIOHandler::TransformationNone || image.isNull()) return image;
  if (t == QImageIOHandler::TransformationRotate270)
    return image.transformed(QTransform().rotate(270));
  image = std::move(image).mirrored(t & QImageIOHandler::TransformationMirror,
                                    t & QImageIOHandler::TransformationFlip);
  if (t & QImageIOHandler::TransformationRotate90)
    image = image.transformed(QTransform().rotate(90));
  return image;
}

// ---- JPEG ------------------------------------------------------------------------------

struct Jpeg_Facts {
  bool known = false;     // the frame header and the first scan's were read
  bool one_scan = false;  // sequential, every component in the first scan
  bool progressive = false;
  qint64 coefficients = 0;  // bytes of the whole picture's coefficient buffers
  QSize size;               // as the frame header gives it (invalid: none met)
};

// Walks a JPEG's markers up to its first scan: a sequential (baseline or extended) picture
// whose first scan holds every component is decoded scan line by scan line; any other
// (progressive, components in separate scans, arithmetic coding) keeps the coefficients of
// the whole picture while it is decoded.
Jpeg_Facts jpeg_facts(QIODevice& file) {
  Jpeg_Facts facts;
  constexpr int Max_Markers = 512;
  constexpr qint64 Max_Walk = qint64(4) << 20;
  int frame = -1, components = 0;
  std::array<uchar, 2> marker{};
  if (!file.seek(2)) return facts;
  for (int n = 0; n < Max_Markers && file.pos() < Max_Walk; ++n) {
    if (!read_exactly(file, reinterpret_cast<char*>(marker.data()), 1) || marker[0] != 0xFF)
      return facts;
    uchar code = 0xFF;
    while (code == 0xFF)
      if (!read_exactly(file, reinterpret_cast<char*>(&code), 1)) return facts;
    if (code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xD9) return facts;
    uchar length_bytes[2];
    if (!read_exactly(file, reinterpret_cast<char*>(length_bytes), 2)) return facts;
    const int length = qFromBigEndian<quint16>(length_bytes);
    if (length < 2) return facts;
    const qint64 next = file.pos() + length - 2;
    const bool frame_header =
        code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (frame_header) {
      QByteArray header(length - 2, Qt::Uninitialized);
      if (length < 8 || !read_exactly(file, header.data(), header.size())) return facts;
      const auto* h = reinterpret_cast<const uchar*>(header.constData());
      const qint64 height = qFromBigEndian<quint16>(h + 1), width = qFromBigEndian<quint16>(h + 3);
      components = h[5];
      facts.size = QSize(int(width), int(height));
      facts.progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
      if (header.size() < 6 + 3 * components || components == 0) return facts;
      int h_max = 1, v_max = 1;
      for (int c = 0; c < components; ++c) {
        h_max = std::max(h_max, h[6 + 3 * c + 1] >> 4);
        v_max = std::max(v_max, h[6 + 3 * c + 1] & 15);
      }
      facts.coefficients = 0;
      for (int c = 0; c < components; ++c) {
        const int hs = std::max(1, h[6 + 3 * c + 1] >> 4), vs = std::max(1, h[6 + 3 * c + 1] & 15);
        const qint64 blocks_x = (width * hs / h_max + 7) / 8 + 1;
        const qint64 blocks_y = (height * vs / v_max + 7) / 8 + 1;
        facts.coefficients += blocks_x * blocks_y * 64 * 2;
      }
      frame = code;
    } else if (code == 0xDA) {
      uchar in_scan = 0;
      if (frame < 0 || !read_exactly(file, reinterpret_cast<char*>(&in_scan), 1)) return facts;
      facts.known = true;
      facts.one_scan = (frame == 0xC0 || frame == 0xC1) && in_scan == components;
      return facts;
    }
    if (!file.seek(next)) return facts;
  }
  return facts;
}

// libjpeg on a device, its errors ending the step under way (each step arms its own jump:
// nothing with a destructor lives in the frames a jump leaves).
class Jpeg_Decoder {
 public:
  explicit Jpeg_Decoder(QIODevice& device) : device_(device) {
    info_.err = jpeg_std_error(&error_.manager);
    error_.manager.error_exit = [](j_common_ptr info) {
      auto* error = reinterpret_cast<Error_Manager*>(info->err);
      error->code = info->err->msg_code;
      (*info->err->format_message)(info, error->message);
      std::longjmp(error->jump, 1);
    };
    error_.manager.output_message = [](j_common_ptr) {};  // warnings are not errors
    jpeg_create_decompress(&info_);
    created_ = true;
    source_.next_input_byte = nullptr;
    source_.bytes_in_buffer = 0;
    source_.init_source = [](j_decompress_ptr) {};
    source_.fill_input_buffer = fill;
    source_.skip_input_data = skip;
    source_.resync_to_restart = jpeg_resync_to_restart;
    source_.term_source = [](j_decompress_ptr) {};
    info_.src = &source_;
    info_.client_data = this;
  }
  ~Jpeg_Decoder() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  Jpeg_Decoder(const Jpeg_Decoder&) = delete;
  Jpeg_Decoder& operator=(const Jpeg_Decoder&) = delete;

  // Reads the header and starts decoding at 1/denominator; the whole picture's coefficients
  // (a progressive JPEG) may take at most max_memory bytes.
  bool Start(int denominator, long max_memory) {
    if (setjmp(error_.jump)) return false;
    info_.mem->max_memory_to_use = max_memory;
    jpeg_read_header(&info_, TRUE);
    info_.scale_num = 1;
    info_.scale_denom = unsigned(denominator);
    cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info_);
    return info_.output_components == 4;
  }
  QSize Output_Size() const { return QSize(int(info_.output_width), int(info_.output_height)); }
  bool Cmyk() const { return cmyk_; }
  // The resolution as the JFIF header gives it, in dots per metre (as Qt's reader takes it).
  void Resolution(int* x, int* y) const {
    *x = *y = 0;
    if (info_.density_unit == 1) {
      *x = int(100. * info_.X_density / 2.54);
      *y = int(100. * info_.Y_density / 2.54);
    } else if (info_.density_unit == 2) {
      *x = int(100. * info_.X_density);
      *y = int(100. * info_.Y_density);
    }
  }
  // The next scan line: four bytes a pixel, B G R X (or C M Y K).
  bool Read_Row(uchar* row) {
    if (setjmp(error_.jump)) return false;
    JSAMPROW rows[1] = {row};
    return jpeg_read_scanlines(&info_, rows, 1) == 1;
  }
  bool Finish() {
    if (setjmp(error_.jump)) return false;
    jpeg_abort_decompress(&info_);
    return true;
  }
  QString Error() const {
    if (error_.code == JERR_NO_BACKING_STORE || error_.code == JERR_OUT_OF_MEMORY)
      return QStringLiteral("decoding it would take more memory than a picture may take");
    return QString::fromLocal8Bit(error_.message);
  }

 private:
  struct Error_Manager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    int code = 0;
  };
  static boolean fill(j_decompress_ptr info) {
    auto* self = static_cast<Jpeg_Decoder*>(info->client_data);
    const qint64 got = self->device_.read(reinterpret_cast<char*>(self->buffer_.data()),
                                          qint64(self->buffer_.size()));
    if (got <= 0) {
      // The data ends early: an end marker ends the picture (the rest grey), as Qt's
      // reader does.
      WARNMS(info, JWRN_JPEG_EOF);
      self->buffer_[0] = 0xFF;
      self->buffer_[1] = JPEG_EOI;
      info->src->next_input_byte = self->buffer_.data();
      info->src->bytes_in_buffer = 2;
      return TRUE;
    }
    info->src->next_input_byte = self->buffer_.data();
    info->src->bytes_in_buffer = size_t(got);
    return TRUE;
  }
  static void skip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    while (count > long(info->src->bytes_in_buffer)) {
      count -= long(info->src->bytes_in_buffer);
      (void)fill(info);
    }
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= size_t(count);
  }

  QIODevice& device_;
  jpeg_decompress_struct info_{};
  Error_Manager error_{};
  jpeg_source_mgr source_{};
  std::array<JOCTET, 65536> buffer_{};
  bool created_ = false;
  bool cmyk_ = false;
};

// ---- PNG -------------------------------------------------------------------------------

// libpng on a device, rows as B G R A (alpha premultiplied by the caller) or B G R X.
class Png_Decoder {
 public:
  explicit Png_Decoder(QIODevice& device) : device_(device) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, failed,
                                  [](png_structp, png_const_charp) {});
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~Png_Decoder() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  Png_Decoder(const Png_Decoder&) = delete;
  Png_Decoder& operator=(const Png_Decoder&) = delete;

  // Reads the header and sets the rows up as 8-bit B G R A or B G R X, whatever the
  // file's depth and colour type (a palette, grey and 16-bit samples converted).
  bool Start() {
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
    passes_ = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    return png_get_channels(png_, info_) == 4 && png_get_bit_depth(png_, info_) == 8 &&
           png_get_rowbytes(png_, info_) == size_t(png_get_image_width(png_, info_)) * 4;
  }
  QSize Size() const {
    return QSize(int(png_get_image_width(png_, info_)), int(png_get_image_height(png_, info_)));
  }
  bool Alpha() const { return alpha_; }
  // 1, or 7 for an interlaced picture: Read_Row is called the picture's height times for
  // each pass, and the rows of pass p land in their places of the rows given.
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
  int passes_ = 1;
  QString error_;
};

// ---- Rows of other formats ---------------------------------------------------------------

// Rows of a picture, top to bottom as the file stores them, as RGB32 (opaque) or
// ARGB32_Premultiplied (alpha()).
class Row_Source {
 public:
  virtual ~Row_Source() = default;
  virtual bool Next(QRgb* row) = 0;
  bool alpha() const { return alpha_; }
  QString error() const { return error_; }
  int dpm_x = 0, dpm_y = 0;

 protected:
  bool alpha_ = false;
  QString error_;
};

// An uncompressed BMP (1, 4, 8, 16, 24 or 32 bits a pixel, bit fields too): each row read
// where it lies (most BMPs store their rows bottom up).
struct Bmp_Layout {
  bool ok = false;
  QSize size;
  bool top_down = false;
  int bits = 0;
  qint64 pixels_at = 0;  // offset of the pixel data
  qint64 stride = 0;
  std::array<quint32, 4> masks{};  // red, green, blue, alpha (16 and 32 bits)
  std::vector<QRgb> palette;
  int dpm_x = 0, dpm_y = 0;
};

Bmp_Layout bmp_layout(QIODevice& device) {
  Bmp_Layout layout;
  const QByteArray head = device.peek(14 + 124);
  if (head.size() < 14 + 40 || !head.startsWith("BM")) return layout;
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  const quint32 header = qFromLittleEndian<quint32>(h + 14);
  if (header < 40 || header > 124 || head.size() < qsizetype(14 + header)) return layout;
  const qint32 width = qFromLittleEndian<qint32>(h + 18),
               height = qFromLittleEndian<qint32>(h + 22);
  const int bits = qFromLittleEndian<quint16>(h + 28);
  const quint32 compression = qFromLittleEndian<quint32>(h + 30);
  quint32 colours = qFromLittleEndian<quint32>(h + 46);
  if (width <= 0 || height == 0 || height == INT32_MIN) return layout;
  layout.size = QSize(width, std::abs(height));
  layout.top_down = height < 0;
  layout.bits = bits;
  layout.pixels_at = qFromLittleEndian<quint32>(h + 10);
  layout.stride = ((qint64(width) * bits + 31) / 32) * 4;
  const qint32 dpm_x = qFromLittleEndian<qint32>(h + 38), dpm_y = qFromLittleEndian<qint32>(h + 42);
  layout.dpm_x = std::max(0, dpm_x);
  layout.dpm_y = std::max(0, dpm_y);
  qint64 after_header = 14 + header;
  if (compression == 0) {  // BI_RGB
    if (bits == 16) layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (bits == 32 || bits == 24) layout.masks = {0xFF0000, 0xFF00, 0xFF, 0};
  } else if (compression == 3 && (bits == 16 || bits == 32)) {  // BI_BITFIELDS
    QByteArray masks;
    if (header >= 52) {
      masks = head.mid(14 + 40, 16);
    } else {
      if (!device.seek(after_header)) return layout;
      masks = device.read(12);
      after_header += 12;
    }
    if (masks.size() < 12) return layout;
    const auto* m = reinterpret_cast<const uchar*>(masks.constData());
    for (int i = 0; i < 3; ++i) layout.masks[size_t(i)] = qFromLittleEndian<quint32>(m + 4 * i);
    if (header >= 56 && masks.size() >= 16) layout.masks[3] = qFromLittleEndian<quint32>(m + 12);
  } else {
    return layout;  // run lengths, embedded JPEG or PNG: not here
  }
  if (bits <= 8) {
    if (bits != 1 && bits != 4 && bits != 8) return layout;
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
    if (!device.seek(after_header)) return layout;
    const QByteArray table = device.read(qint64(colours) * 4);
    if (table.size() < qsizetype(colours) * 4) return layout;
    const auto* t = reinterpret_cast<const uchar*>(table.constData());
    layout.palette.assign(size_t(1) << bits, qRgb(0, 0, 0));
    for (quint32 i = 0; i < colours; ++i)
      layout.palette[i] = qRgb(t[4 * i + 2], t[4 * i + 1], t[4 * i]);
  } else if (bits != 16 && bits != 24 && bits != 32) {
    return layout;
  }
  if (layout.pixels_at < after_header) return layout;
  layout.ok = true;
  return layout;
}

class Bmp_Rows : public Row_Source {
 public:
  Bmp_Rows(QIODevice& device, const Bmp_Layout& layout)
      : device_(device), layout_(layout), raw_(size_t(layout.stride)) {
    alpha_ = layout.masks[3] != 0;
    dpm_x = layout.dpm_x;
    dpm_y = layout.dpm_y;
  }
  bool Next(QRgb* row) override {
    const int height = layout_.size.height();
    if (y_ >= height) return false;
    const int stored_row = layout_.top_down ? y_ : height - 1 - y_;
    ++y_;
    if (!device_.seek(layout_.pixels_at + qint64(stored_row) * layout_.stride) ||
        device_.read(reinterpret_cast<char*>(raw_.data()), layout_.stride) != layout_.stride) {
      error_ = QStringLiteral("the data ends early");
      return false;
    }
    const int width = layout_.size.width();
    const uchar* r = raw_.data();
    switch (layout_.bits) {
      case 1:
      case 4:
      case 8: {
        const int bits = layout_.bits, per_byte = 8 / bits, mask = (1 << bits) - 1;
        for (int x = 0; x < width; ++x) {
          const int index = (r[x / per_byte] >> (8 - bits * (x % per_byte + 1))) & mask;
          row[x] = layout_.palette[size_t(index)];
        }
        return true;
      }
      case 24:
        for (int x = 0; x < width; ++x, r += 3) row[x] = qRgb(r[2], r[1], r[0]);
        return true;
      default: {
        const int bytes = layout_.bits / 8;
        for (int x = 0; x < width; ++x, r += bytes) {
          const quint32 v =
              bytes == 4 ? qFromLittleEndian<quint32>(r) : qFromLittleEndian<quint16>(r);
          const int red = channel(v, 0), green = channel(v, 1), blue = channel(v, 2);
          row[x] = alpha_ ? qPremultiply(qRgba(red, green, blue, channel(v, 3)))
                          : qRgb(red, green, blue);
        }
        return true;
      }
    }
  }

 private:
  int channel(quint32 value, int which) const {
    const quint32 mask = layout_.masks[size_t(which)];
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const quint32 top = mask >> shift;
    return int(((value & mask) >> shift) * 255u / top);
  }
  QIODevice& device_;
  const Bmp_Layout& layout_;
  std::vector<uchar> raw_;
  int y_ = 0;
};

// A TIFF through libtiff's RGBA interface a band of rows at a time (a band is whole strips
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

}  // namespace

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
  if (!size.isValid() || size.isEmpty()) return QStringLiteral("it gives no picture size");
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
  start(QFileInfo(path).suffix().toLower().toLatin1());
}

Sized_Picture_Reader::Sized_Picture_Reader(const QByteArray& data) {
  buffer_.setData(data);
  if (!buffer_.open(QIODevice::ReadOnly)) {
    refusal_ = QStringLiteral("it cannot be read");
    return;
  }
  device_ = &buffer_;
  start(QByteArray());
}

void Sized_Picture_Reader::start(const QByteArray& format) {
  const QByteArray head = device_->peek(32);
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  QSize from_header;  // the size JPEG and PNG headers give, read here (not by Qt's readers)
  bool progressive = false;
  if (head.size() >= 29 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR") {
    kind_ = Kind::Png;
    const quint32 width = qFromBigEndian<quint32>(h + 16), height = qFromBigEndian<quint32>(h + 20);
    from_header = QSize(int(std::min<quint32>(width, 0x7fffffff)),
                        int(std::min<quint32>(height, 0x7fffffff)));
    png_depth_ = h[24];
    png_interlaced_ = h[28] != 0;
    format_name_ = png_interlaced_ ? QStringLiteral("interlaced PNG") : QStringLiteral("PNG");
  } else if (head.size() >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) {
    const Jpeg_Facts facts = jpeg_facts(*device_);
    kind_ = facts.known && facts.one_scan ? Kind::Jpeg_One_Scan : Kind::Jpeg_Coefficients;
    coefficient_bytes_ = facts.known ? facts.coefficients : -1;
    from_header = facts.size;
    progressive = facts.progressive;
    format_name_ = progressive ? QStringLiteral("progressive JPEG") : QStringLiteral("JPEG");
  } else if (head.startsWith("BM")) {
    if (const Bmp_Layout layout = bmp_layout(*device_); layout.ok) {
      kind_ = Kind::Bmp;
      from_header = layout.size;
      format_name_ = QStringLiteral("BMP");
    }
  } else if (head.startsWith("II*") || head.startsWith(QByteArray("MM\0*", 4))) {
    const Tiff_Handle handle(*device_);
    if (const int rows = handle.Band_Rows(); rows > 0) {
      uint32_t width = 0, height = 0;
      TIFFGetField(handle.tiff, TIFFTAG_IMAGEWIDTH, &width);
      TIFFGetField(handle.tiff, TIFFTAG_IMAGELENGTH, &height);
      kind_ = Kind::Tiff;
      tiff_band_rows_ = rows;
      tiff_band_bytes_ = handle.Band_Raw_Bytes(rows);
      from_header = QSize(int(std::min<uint32_t>(width, 0x7fffffff)),
                          int(std::min<uint32_t>(height, 0x7fffffff)));
      format_name_ = QStringLiteral("TIFF");
    }
  } else if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") {
    const QByteArray start = device_->peek(4096);
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(start.constData()), size_t(start.size()),
                        &features) == VP8_STATUS_OK &&
        !features.has_animation) {
      kind_ = Kind::Webp;
      from_header = QSize(features.width, features.height);
      webp_lossless_ = features.format != 1;  // lossless, or mixed
      format_name_ = webp_lossless_ ? QStringLiteral("lossless WebP") : QStringLiteral("WebP");
    }
  }
  if (!device_->seek(0)) {
    refusal_ = QStringLiteral("it cannot be read");
    return;
  }
  reader_.setDevice(device_);
  if (!format.isEmpty()) reader_.setFormat(format);
  reader_.setAutoTransform(true);
  if (kind_ == Kind::Other) {
    // Named by its content, not by its file name.
    const QByteArray qt_format = QImageReader::imageFormat(device_).toUpper();
    if (!device_->seek(0)) {
      refusal_ = QStringLiteral("it cannot be read");
      return;
    }
    format_name_ = qt_format == "WEBP" ? QStringLiteral("WebP") : QString::fromLatin1(qt_format);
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
  stored_ = kind_ == Kind::Other ? reader_.size() : from_header;
  if (format_name_ == QLatin1String("GIF") && head.size() >= 10 && stored_.isValid()) {
    // Qt's reader tells the first frame's size but decodes onto the whole screen, which
    // the header gives.
    const QSize screen(qFromLittleEndian<quint16>(h + 6), qFromLittleEndian<quint16>(h + 8));
    stored_ = stored_.expandedTo(screen);
  }
  if (!stored_.isValid() || stored_.isEmpty()) {
    stored_ = QSize();
    refusal_ = format_name_.isEmpty()
                   ? Size_Refusal(stored_)
                   : QStringLiteral("it is %1 whose header gives no picture size")
                         .arg(a_format(format_name_));
    return;
  }
  transformation_ = reader_.transformation();
  turned_ = transformation_ & QImageIOHandler::TransformationRotate90;
  shown_ = turned_ ? stored_.transposed() : stored_;
  if (const QString why = Size_Refusal(stored_); !why.isEmpty()) {
    refuse(why);
    return;
  }
  if ((kind_ == Kind::Jpeg_One_Scan || kind_ == Kind::Jpeg_Coefficients) && coefficient_bytes_ < 0)
    coefficient_bytes_ = 8 * pixels_of(stored_);  // four components, unknown layout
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
  if (kind_ == Kind::Png || kind_ == Kind::Bmp || kind_ == Kind::Tiff || kind_ == Kind::Webp) {
    if (pixels_of(stored_) > Max_Decoded_Pixels) {
      const QString base =
          kind_ == Kind::Png ? QStringLiteral("PNG") : format_name_.section(' ', -1);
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
      if (png_interlaced_ && held != stored_ && stored_.height() >= 2) {
        // Read from the last pass's rows: at most half the picture's rows.
        const int rows = stored_.height() / 2;
        if (held.height() > rows)
          held = QSize(std::max(1, int(qint64(stored_.width()) * rows / stored_.height())), rows);
      }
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
      // What the decoder holds besides the result, and the result within what that leaves.
      const qint64 fixed = bytes_at(QSize(1, 1));
      const int times = transformation_ != QImageIOHandler::TransformationNone ? 2 : 1;
      const qint64 left = (Max_Reading_Bytes - fixed) / 4 / times;
      held = Size_Within(stored_, std::min(left, Picture::Max_Pixels));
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
      const qint64 whole = whole_decode_bytes();
      const qint64 band = 4 * qint64(shown_.width()) * band_rows(shown_.width());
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
  // Qt's JPEG reader leaves its format unset when it cannot read the header (a damaged
  // one): it is asked only once it gave the size, and a format Qt does not have counts as
  // 32 bits a pixel.
  int bits = 32;
  if ((kind_ != Kind::Jpeg_One_Scan && kind_ != Kind::Jpeg_Coefficients) ||
      reader_.size().isValid()) {
    const int format = int(reader_.imageFormat());
    if (format > QImage::Format_Invalid && format < QImage::NImageFormats)
      bits = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
  }
  qint64 decoded = (whole * std::max(1, bits) + 7) / 8;
  decoded += decoded / 8;
  if (transformation_ != QImageIOHandler::TransformationNone) decoded *= 2;
  if (kind_ == Kind::Jpeg_Coefficients) decoded += coefficient_bytes_;
  return decoded;
}

Sized_Picture_Reader::Road Sized_Picture_Reader::road(QSize at) const {
  switch (kind_) {
    case Kind::Jpeg_One_Scan:
    case Kind::Jpeg_Coefficients: return at == shown_ ? Road::Qt_Whole : Road::Jpeg_Rows;
    case Kind::Png:
      if (!png_interlaced_)
        return at == shown_ && png_depth_ <= 8 ? Road::Qt_Whole : Road::Png_Rows;
      if (stored_.height() >= 2 && stored_at(at).height() <= stored_.height() / 2)
        return Road::Png_Last_Pass;
      return at == shown_ && png_depth_ <= 8 ? Road::Qt_Whole : Road::Png_Whole_8_Bit;
    case Kind::Bmp:
    case Kind::Tiff: return Road::Rows;
    case Kind::Webp: return Road::Webp_Scaled;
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
  switch (road(at)) {
    case Road::Png_Rows:
    case Road::Png_Last_Pass:
      // libpng's current and previous rows (up to 8 bytes a pixel) and ours.
      return result + turning + reducing + 20 * qint64(stored_.width());
    case Road::Png_Whole_8_Bit:
      return 4 * pixels_of(stored_) + (at != shown_ ? result : 0) + turning + reducing +
             20 * qint64(stored_.width());
    case Road::Jpeg_Rows: {
      const int d = jpeg_denominator(stored_at(at));
      // The decoder's rows of a band of blocks, and the whole picture's coefficients when
      // it keeps them.
      const qint64 row = (stored_.width() + d - 1) / d;
      return result + turning + 4 * 17 * row + reducing +
             (kind_ == Kind::Jpeg_Coefficients ? coefficient_bytes_ : 0);
    }
    case Road::Rows:
      // A row read and converted; libtiff's band of rows as raw samples, as compressed data
      // and as RGBA.
      return result + turning + reducing + 8 * qint64(stored_.width()) +
             (kind_ == Kind::Tiff
                  ? 2 * tiff_band_bytes_ + 4 * qint64(stored_.width()) * tiff_band_rows_
                  : 0);
    case Road::Webp_Scaled:
      // The decoder's rows (a lossless picture whole) and a chunk of the file.
      return result + turning + (qint64(1) << 16) +
             4 * qint64(stored_.width()) * (webp_lossless_ ? stored_.height() + 32 : 64);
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
  switch (road(at)) {
    case Road::Qt_Whole: picture = at == shown_ ? read_whole() : read_other(at); break;
    case Road::Jpeg_Rows: picture = read_jpeg(at); break;
    case Road::Png_Rows:
    case Road::Png_Last_Pass: picture = read_png(at); break;
    case Road::Png_Whole_8_Bit: picture = read_png_whole(at); break;
    case Road::Rows: picture = read_rows(at); break;
    case Road::Webp_Scaled: picture = read_webp(at); break;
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

Picture Sized_Picture_Reader::read_whole() {
  QImage image = reader_.read();
  if (image.isNull()) {
    error_ = QStringLiteral("it cannot be decoded (%1)").arg(reader_.errorString());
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
    error_ = QStringLiteral("it cannot be decoded (%1)").arg(reader_.errorString());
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
    error_ = QStringLiteral("it cannot be decoded (%1)").arg(decoder.Error());
    return {};
  }
  const QSize decoded = decoder.Output_Size();
  if (decoded.width() < stored.width() || decoded.height() < stored.height() ||
      decoded.width() > stored_.width() || decoded.height() > stored_.height()) {
    error_ = QStringLiteral("it gives another size than its header");
    return {};
  }
  Row_Reducer reducer(decoded.width(), decoded.height(), stored, false);
  std::vector<QRgb> row(size_t(decoded.width()));
  if (!reducer.ok()) {
    error_ = QStringLiteral("there is no memory for it");
    return {};
  }
  const bool cmyk = decoder.Cmyk();
  for (int y = 0; y < decoded.height(); ++y) {
    if (!decoder.Read_Row(reinterpret_cast<uchar*>(row.data()))) {
      error_ = QStringLiteral("it cannot be decoded (%1)").arg(decoder.Error());
      return {};
    }
    if (cmyk) {
      // Adobe's inverted CMYK, as Qt's reader takes every CMYK JPEG.
      for (QRgb& p : row) {
        const auto* c = reinterpret_cast<const uchar*>(&p);
        const int k = c[3];
        p = qRgb(k * c[0] / 255, k * c[1] / 255, k * c[2] / 255);
      }
    } else {
      for (QRgb& p : row) p |= 0xFF000000u;
    }
    reducer.Add(row.data());
  }
  int dpm_x = 0, dpm_y = 0;
  decoder.Resolution(&dpm_x, &dpm_y);
  decoder.Finish();
  return finish(oriented(reducer.Take(), transformation_), at, dpm_x, dpm_y);
}

namespace {

// Why a PNG whose header was read cannot be decoded after all, or nothing when it can.
QString Png_Start_Refusal(Png_Decoder& decoder, QSize stored) {
  if (!decoder.Start()) return QStringLiteral("it cannot be decoded (%1)").arg(decoder.Error());
  if (decoder.Size() != stored) return QStringLiteral("it gives another size than its header");
  return {};
}

}  // namespace

// A PNG a row at a time: every row of a picture that is not interlaced, or the rows of an
// interlaced picture's last pass (every second row, whole), averaged into the result.
Picture Sized_Picture_Reader::read_png(QSize at) {
  if (!device_->seek(0)) return {};
  const QSize stored = stored_at(at);
  Png_Decoder decoder(*device_);
  if (const QString refusal = Png_Start_Refusal(decoder, stored_); !refusal.isEmpty()) {
    error_ = refusal;
    return {};
  }
  const bool alpha = decoder.Alpha();
  const int passes = decoder.Passes();
  const int rows = passes > 1 ? stored_.height() / 2 : stored_.height();
  Row_Reducer reducer(stored_.width(), rows, stored, alpha);
  std::vector<QRgb> row(size_t(stored_.width()));
  if (!reducer.ok()) {
    error_ = QStringLiteral("there is no memory for it");
    return {};
  }
  for (int pass = 0; pass < passes; ++pass) {
    const bool last = pass == passes - 1;
    for (int y = 0; y < stored_.height(); ++y) {
      if (!decoder.Read_Row(reinterpret_cast<uchar*>(row.data()))) {
        error_ = QStringLiteral("it cannot be decoded (%1)").arg(decoder.Error());
        return {};
      }
      // The last pass of seven holds the odd rows whole.
      if (!last || (passes > 1 && y % 2 == 0)) continue;
      if (alpha)
        for (QRgb& p : row) p = qPremultiply(p);
      reducer.Add(row.data());
    }
  }
  int dpm_x = 0, dpm_y = 0;
  decoder.Resolution(&dpm_x, &dpm_y);
  return finish(oriented(reducer.Take(), transformation_), at, dpm_x, dpm_y);
}

// An interlaced PNG whole, in 8 bits a sample, then scaled down to `at`.
Picture Sized_Picture_Reader::read_png_whole(QSize at) {
  if (!device_->seek(0)) return {};
  Png_Decoder decoder(*device_);
  if (const QString refusal = Png_Start_Refusal(decoder, stored_); !refusal.isEmpty()) {
    error_ = refusal;
    return {};
  }
  const bool alpha = decoder.Alpha();
  QImage whole(stored_, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (whole.isNull()) {
    error_ = QStringLiteral("there is no memory for it");
    return {};
  }
  for (int pass = 0; pass < decoder.Passes(); ++pass)
    for (int y = 0; y < stored_.height(); ++y)
      if (!decoder.Read_Row(whole.scanLine(y))) {
        error_ = QStringLiteral("it cannot be decoded (%1)").arg(decoder.Error());
        return {};
      }
  if (alpha) {
    for (int y = 0; y < stored_.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(whole.scanLine(y));
      for (int x = 0; x < stored_.width(); ++x) line[x] = qPremultiply(line[x]);
    }
    whole.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  }
  int dpm_x = 0, dpm_y = 0;
  decoder.Resolution(&dpm_x, &dpm_y);
  const QSize stored = stored_at(at);
  QImage image = stored == stored_ ? std::move(whole) : Area_Scaled(whole, stored);
  whole = QImage();
  return finish(oriented(std::move(image), transformation_), at, dpm_x, dpm_y);
}

// A BMP or TIFF a row at a time, each row averaged into the result.
Picture Sized_Picture_Reader::read_rows(QSize at) {
  std::optional<Bmp_Layout> bmp;
  std::optional<Tiff_Handle> tiff;
  std::unique_ptr<Row_Source> rows;
  if (kind_ == Kind::Bmp) {
    bmp = bmp_layout(*device_);
    if (bmp->ok && bmp->size == stored_) rows = std::make_unique<Bmp_Rows>(*device_, *bmp);
  } else {
    tiff.emplace(*device_);
    auto tiff_rows = std::make_unique<Tiff_Rows>(*tiff, tiff_band_rows_);
    if (!tiff_rows->ok()) {
      error_ = QStringLiteral("it cannot be decoded (%1)").arg(tiff_rows->error());
      return {};
    }
    if (tiff_rows->size() == stored_) rows = std::move(tiff_rows);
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

// A WebP decoded by libwebp at the size asked, the file given to it a chunk at a time.
Picture Sized_Picture_Reader::read_webp(QSize at) {
  if (!device_->seek(0)) return {};
  const QSize stored = stored_at(at);
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return {};
  const QByteArray start = device_->peek(4096);
  if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(start.constData()), size_t(start.size()),
                      &config.input) != VP8_STATUS_OK ||
      QSize(config.input.width, config.input.height) != stored_) {
    error_ = QStringLiteral("it gives another size than its header");
    return {};
  }
  const bool alpha = config.input.has_alpha;
  QImage image(stored, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (image.isNull()) {
    error_ = QStringLiteral("there is no memory for it");
    return {};
  }
  if (stored != stored_) {
    config.options.use_scaling = 1;
    config.options.scaled_width = stored.width();
    config.options.scaled_height = stored.height();
  }
  // B G R A in memory: Qt's 32-bit pixels on a little-endian machine.
  config.output.colorspace = alpha ? MODE_bgrA : MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.bits();
  config.output.u.RGBA.stride = int(image.bytesPerLine());
  config.output.u.RGBA.size = size_t(image.sizeInBytes());
  WebPIDecoder* decoder = WebPIDecode(nullptr, 0, &config);
  if (!decoder) {
    error_ = QStringLiteral("there is no memory for it");
    return {};
  }
  std::vector<char> chunk(size_t(1) << 16);
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  while (status == VP8_STATUS_SUSPENDED) {
    const qint64 got = device_->read(chunk.data(), qint64(chunk.size()));
    if (got <= 0) break;
    status = WebPIAppend(decoder, reinterpret_cast<const uint8_t*>(chunk.data()), size_t(got));
  }
  WebPIDelete(decoder);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) {
    error_ = status == VP8_STATUS_SUSPENDED
                 ? QStringLiteral("it cannot be decoded (the data ends early)")
                 : QStringLiteral("it cannot be decoded (libwebp's status %1)").arg(int(status));
    return {};
  }
  return finish(oriented(std::move(image), transformation_), at, 0, 0);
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
