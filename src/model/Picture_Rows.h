#pragma once
// What every picture format's reader shares: the area-averaging reducer that takes a
// picture's rows as they are decoded, the rows of a format read a row at a time, the
// size in points from a file's resolution, and the picture turned as its file says.

#include <QImage>
#include <QImageIOHandler>
#include <QIODevice>
#include <QLocale>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cstring>
#include <vector>

namespace picture_reading {

// Rows converted at once: under 65,536 pixels, which Qt converts on the calling thread
// (larger ones it hands to its thread pool in pieces, costly when every core reads or
// draws already).
inline int band_rows(int width) { return std::clamp(65535 / std::max(1, width), 1, 64); }

// QImage's resolution when the file gave none (96 dpi): such pictures are one point a pixel.
inline int default_dpm() {
  static const int dpm = QImage(1, 1, QImage::Format_ARGB32).dotsPerMeterX();
  return dpm;
}

constexpr double kPoints_Per_Meter = 72.0 / 0.0254;

// The size in points of a picture of `pixels` whose file gives the resolution (dots per
// metre, each way) as Picture(QImage) takes it: none, or Qt's default, is a point a pixel.
inline QSizeF points_of(QSize pixels, int dpm_x, int dpm_y) {
  if (dpm_x <= 0 || dpm_y <= 0 || (dpm_x == default_dpm() && dpm_y == default_dpm()))
    return QSizeF(pixels);
  return QSizeF(pixels.width() * kPoints_Per_Meter / dpm_x,
                pixels.height() * kPoints_Per_Meter / dpm_y);
}

inline qint64 pixels_of(QSize size) { return size.isValid() ? qint64(size.width()) * size.height() : 0; }

inline QString grouped(qint64 n) {
  QLocale english(QLocale::English);
  english.setNumberOptions(QLocale::DefaultNumberOptions);
  return english.toString(n);
}

inline bool read_exactly(QIODevice& device, char* data, qint64 size) {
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

 private:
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
inline QImage oriented(QImage image, QImageIOHandler::Transformations t) {
  if (t == QImageIOHandler::TransformationNone || image.isNull()) return image;
  if (t == QImageIOHandler::TransformationRotate270)
    return image.transformed(QTransform().rotate(270));
  image = std::move(image).mirrored(t & QImageIOHandler::TransformationMirror,
                                    t & QImageIOHandler::TransformationFlip);
  if (t & QImageIOHandler::TransformationRotate90)
    image = image.transformed(QTransform().rotate(90));
  return image;
}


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

}  // namespace picture_reading
