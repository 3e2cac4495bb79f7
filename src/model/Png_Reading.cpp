#include "model/Png_Reading.h"

#include "model/Jpeg_Reading.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace picture_reading {

namespace {

QString not_decoded(const Png_Decoder& decoder) {
  return QStringLiteral("it cannot be decoded (%1)")
      .arg(decoder.Error().isEmpty() ? QStringLiteral("its data is damaged") : decoder.Error());
}

// The pixels of an interlaced picture's seven passes averaged into the result as they come,
// each where it lies in the picture: the sums of every pixel of the result (the means so
// far, in 1/256 of a level, 16 bits a channel) are kept until the last pass, in one block of
// 8 bytes a result pixel that then becomes the result (4 bytes a pixel) in place. The
// weights are Row_Reducer's, so that the result is the picture area-averaged. A pass's rows
// come down the picture: the rows of the result they fall in are summed exactly (in floats)
// until the pass leaves them, and only then rounded into the 16-bit sums, so that each sum
// is rounded once a pass however many rows of the picture it covers.
class Pass_Sums {
 public:
  Pass_Sums(QSize picture, QSize at, bool alpha)
      : w_(picture.width()),
        h_(picture.height()),
        tw_(at.width()),
        th_(at.height()),
        alpha_(alpha),
        columns_(Row_Reducer::splits(w_, tw_)),
        rows_(Row_Reducer::splits(h_, th_)),
        line_(size_t(tw_ + 1) * 4, 0.0f),
        open_(size_t(tw_) * 4 * 2, 0.0f),
        per_area_(float(256.0 / (double(w_) / tw_ * (double(h_) / th_)))) {
    sums_ = static_cast<quint16*>(std::calloc(size_t(tw_) * size_t(th_) * 4, sizeof(quint16)));
  }
  ~Pass_Sums() { std::free(sums_); }
  Pass_Sums(const Pass_Sums&) = delete;
  Pass_Sums& operator=(const Pass_Sums&) = delete;

  bool ok() const { return sums_ != nullptr; }

  // `count` pixels (B G R A, not premultiplied) of picture row `y`, at columns x0, x0 + dx...
  void Add(const QRgb* pixels, int count, int x0, int dx, int y) {
    std::fill(line_.begin(), line_.end(), 0.0f);
    const int* indexes = columns_.index.data();
    const float* firsts = columns_.first.data();
    for (int k = 0, x = x0; k < count; ++k, x += dx) {
      const QRgb p = alpha_ ? qPremultiply(pixels[k]) : pixels[k];
      const float r = float(qRed(p)), g = float(qGreen(p)), b = float(qBlue(p)),
                  a = alpha_ ? float(qAlpha(p)) : 255.0f;
      float* at = line_.data() + size_t(indexes[x]) * 4;
      const float f = firsts[x];
      if (f >= 1.0f) {
        at[0] += r, at[1] += g, at[2] += b, at[3] += a;
      } else {
        const float rest = 1.0f - f;
        at[0] += r * f, at[1] += g * f, at[2] += b * f, at[3] += a * f;
        at[4] += r * rest, at[5] += g * rest, at[6] += b * rest, at[7] += a * rest;
      }
    }
    const int index = rows_.index[size_t(y)];
    const float f = rows_.first[size_t(y)];
    open_rows_at(index);
    add_line(0, f >= 1.0f ? 1.0f : f);
    if (f < 1.0f && index + 1 < th_) add_line(1, 1.0f - f);
  }

  // The result: the sums' block, turned into 4-byte pixels in place and shrunk to them.
  QImage Take() {
    if (!sums_) return {};
    close_rows();
    const size_t pixels = size_t(tw_) * size_t(th_);
    auto* bytes = reinterpret_cast<uchar*>(sums_);
    for (size_t i = 0; i < pixels; ++i) {
      quint16 s[4];
      std::memcpy(s, bytes + i * 8, sizeof s);  // read before the pixel is written over it
      const auto level = [](quint16 v) { return std::min<quint32>((quint32(v) + 128) >> 8, 255u); };
      const quint32 a = alpha_ ? level(s[3]) : 255u;
      const quint32 r = std::min(level(s[0]), a), g = std::min(level(s[1]), a),
                    b = std::min(level(s[2]), a);
      const QRgb p = a << 24 | r << 16 | g << 8 | b;
      std::memcpy(bytes + i * 4, &p, sizeof p);
    }
    void* data = std::realloc(sums_, std::max<size_t>(pixels * 4, 1));
    if (!data) data = sums_;
    sums_ = nullptr;
    QImage image(
        static_cast<uchar*>(data), tw_, th_, qsizetype(tw_) * 4,
        alpha_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
        [](void* block) { std::free(block); }, data);
    if (image.isNull()) std::free(data);
    return image;
  }

 private:
  // The pass row's sums, weighted, into open row `which` (0: the first, 1: the next).
  void add_line(int which, float weight) {
    float* open = open_.data() + size_t(which) * size_t(tw_) * 4;
    const float scale = weight * per_area_;
    const size_t used = size_t(tw_) * 4;
    for (size_t i = 0; i < used; ++i) open[i] += line_[i] * scale;
  }
  // Makes result rows `row` and `row` + 1 the open ones, closing those the pass has left.
  void open_rows_at(int row) {
    if (row == open_row_) return;
    const size_t used = size_t(tw_) * 4;
    if (open_row_ >= 0 && row == open_row_ + 1) {
      close_row(0);
      std::copy_n(open_.begin() + std::ptrdiff_t(used), used, open_.begin());
      std::fill_n(open_.begin() + std::ptrdiff_t(used), used, 0.0f);
    } else {
      close_rows();
    }
    open_row_ = row;
  }
  void close_rows() {
    if (open_row_ < 0) return;
    close_row(0);
    close_row(1);
    open_row_ = -1;
  }
  // Open row `which` rounded into the sums, and emptied.
  void close_row(int which) {
    const int row = open_row_ + which;
    float* open = open_.data() + size_t(which) * size_t(tw_) * 4;
    const size_t used = size_t(tw_) * 4;
    if (row >= 0 && row < th_) {
      quint16* sums = sums_ + size_t(row) * used;
      for (size_t i = 0; i < used; ++i) {
        const quint32 v = quint32(sums[i]) + quint32(open[i] + 0.5f);
        sums[i] = quint16(std::min<quint32>(v, 65535u));
      }
    }
    std::fill_n(open, used, 0.0f);
  }

  const int w_, h_, tw_, th_;
  const bool alpha_;
  const Row_Reducer::Split columns_, rows_;
  std::vector<float> line_;  // a pass row's sums per result column
  std::vector<float> open_;  // the sums of the two result rows the pass is in
  int open_row_ = -1;        // the first of them; -1: none
  const float per_area_;
  quint16* sums_ = nullptr;
};

}  // namespace

Png_Picture Read_Png(QIODevice& device, QSize stored, QSize at) {
  Png_Picture read;
  at = QSize(std::clamp(at.width(), 1, std::max(1, stored.width())),
             std::clamp(at.height(), 1, std::max(1, stored.height())));
  const bool whole = at == stored;
  Png_Decoder decoder(device);
  // An interlaced picture read smaller takes each pass as the file stores it.
  if (!decoder.Start(whole)) {
    read.error = not_decoded(decoder);
    return read;
  }
  if (decoder.Size() != stored) {
    read.error = QStringLiteral("it gives another size than its header");
    return read;
  }
  const bool alpha = decoder.Alpha();
  const int w = stored.width(), h = stored.height();
  const QString no_memory = QStringLiteral("there is no memory for it");
  if (whole) {
    // Each row where it lies (an interlaced picture's passes placed in them by libpng).
    QImage image(stored, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
      read.error = no_memory;
      return read;
    }
    for (int pass = 0; pass < decoder.Passes(); ++pass)
      for (int y = 0; y < h; ++y)
        if (!decoder.Read_Row(image.scanLine(y))) {
          read.error = not_decoded(decoder);
          return read;
        }
    read.image = std::move(image);
  } else if (!decoder.Interlaced()) {
    Row_Reducer reducer(w, h, at, alpha);
    std::vector<QRgb> row(static_cast<size_t>(w));
    if (!reducer.ok()) {
      read.error = no_memory;
      return read;
    }
    for (int y = 0; y < h; ++y) {
      if (!decoder.Read_Row(reinterpret_cast<uchar*>(row.data()))) {
        read.error = not_decoded(decoder);
        return read;
      }
      if (alpha)
        for (QRgb& p : row) p = qPremultiply(p);
      reducer.Add(row.data());
    }
    read.image = reducer.Take();
  } else {
    Pass_Sums sums(stored, at, alpha);
    std::vector<QRgb> row(static_cast<size_t>(w));
    if (!sums.ok()) {
      read.error = no_memory;
      return read;
    }
    for (int pass = 0; pass < 7; ++pass) {
      const int columns = int(PNG_PASS_COLS(png_uint_32(w), pass));
      const int rows = int(PNG_PASS_ROWS(png_uint_32(h), pass));
      if (columns == 0 || rows == 0) continue;  // libpng passes over an empty pass
      for (int r = 0; r < rows; ++r) {
        if (!decoder.Read_Row(reinterpret_cast<uchar*>(row.data()))) {
          read.error = not_decoded(decoder);
          return read;
        }
        sums.Add(row.data(), columns, PNG_PASS_START_COL(pass), PNG_PASS_COL_OFFSET(pass),
                 PNG_PASS_START_ROW(pass) + r * PNG_PASS_ROW_OFFSET(pass));
      }
    }
    read.image = sums.Take();
  }
  if (read.image.isNull()) {
    read.error = no_memory;
    return read;
  }
  decoder.Resolution(&read.dpm_x, &read.dpm_y);
  return read;
}

int png_orientation(QIODevice& device) {
  const qint64 end = device.size();
  qint64 at = 8;  // past the signature
  for (int n = 0; n < Max_Png_Chunks && at + 8 <= end; ++n) {
    if (!device.seek(at)) break;
    uchar head[8];
    if (!read_exactly(device, reinterpret_cast<char*>(head), 8)) break;
    const qint64 length = qFromBigEndian<quint32>(head);
    const QByteArray type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "IDAT" || type == "IEND") break;
    if (type == "eXIf") {
      QByteArray exif(int(std::min<qint64>(length, 65536)), Qt::Uninitialized);
      if (!read_exactly(device, exif.data(), exif.size())) break;
      return std::max(1, exif_orientation(exif));
    }
    at += 12 + length;  // its length, type, data and check
  }
  return 1;
}

qint64 Png_Reading_Bytes(QSize stored, QSize at, bool interlaced) {
  const qint64 result = 4 * pixels_of(at);
  // libpng's current and previous rows (up to 8 bytes a pixel) and ours.
  const qint64 rows = 20 * qint64(stored.width());
  if (at == stored) return result + rows;
  // The reducer's sums and its column and row splits.
  const qint64 splits = 8 * (qint64(stored.width()) + stored.height());
  // An interlaced picture's sums, its pass row's and those of the two rows a pass is in.
  if (interlaced) return 2 * result + 48 * qint64(at.width() + 1) + splits + rows;
  return result + 4 * Row_Reducer::Working_Pixels(at.width()) + splits + rows;
}

}  // namespace picture_reading
