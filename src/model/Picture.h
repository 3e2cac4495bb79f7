#pragma once
// A picture of the design: pixels plus the size in points at which it is drawn.

#include <QImage>
#include <QSizeF>
#include <QString>

class Picture {
 public:
  // What one picture holds at most (128 MB as RGBA): a larger picture file is read reduced
  // to within it (Sized_Picture_Reader).
  static constexpr qint64 Max_Pixels = 32LL * 1000 * 1000;

  Picture() = default;
  // The size follows the image's resolution; an image without one counts as 72 dpi,
  // so one pixel is one point.
  explicit Picture(QImage image);
  Picture(QImage image, QSizeF size_in_points);

  // Reads a picture file: whole when it has at most Max_Pixels and its reading fits the
  // bound of one reading (Sized_Picture_Reader::Max_Reading_Bytes), else reduced to within
  // both, keeping its size in points (Sized_Picture_Reader). A null picture when the file is
  // not a regular file, cannot be a picture (a size past what any camera makes), cannot be
  // read within the bound or cannot be decoded, and when the picture as read would have more
  // than max_pixels (nothing is decoded then). *read_size gets the size the picture has as
  // read (invalid when it cannot be a picture), *why the reason no picture came.
  static Picture fromFile(const QString& path, qint64 max_pixels = Max_Pixels,
                          QSize* read_size = nullptr, QString* why = nullptr);

  bool isNull() const { return image_.isNull(); }
  const QImage& image() const { return image_; }
  QSizeF size() const { return size_; }
  void setSize(QSizeF size_in_points) { size_ = size_in_points; }

  // Same pixels (shared data or equal contents) and the same size.
  bool operator==(const Picture& other) const;
  bool operator!=(const Picture& other) const { return !(*this == other); }

 private:
  QImage image_;
  QSizeF size_;
};
