#include "model/Picture.h"

#include "model/Sized_Picture_Reader.h"
#include "platform/Freed_Memory.h"

#include <QImageReader>

#include <algorithm>

#include <tiffio.h>

namespace {
// Qt's readers make no picture larger than what one reading of a picture may hold: every
// picture file is read here after its header said its size and the reading was found to fit
// (Sized_Picture_Reader), and any other decoding by Qt (a picture the clipboard decodes)
// stops there too.
const bool allocation_limit_set = [] {
  QImageReader::setAllocationLimit(int(Sized_Picture_Reader::Max_Reading_Bytes >> 20));
  // Blocks of a megabyte or more (pictures, the decoders' buffers) are mapped on their own
  // and given back as soon as they are freed (platform::Return_Freed_Memory fixes glibc's
  // thresholds the first time it is called). glibc otherwise raises that threshold once a
  // large block was freed (up to 32 MB), and what a reading freed stays in its thread's
  // arena: readings on several threads one after the other held as much as readings at once
  // (a browser's thumbnails of 48-million-pixel progressive JPEGs, one at a time, 285 MiB
  // where one takes 147).
  platform::Return_Freed_Memory();
  // libtiff says nothing on the terminal: Qt's reader of TIFF files leaves it its own
  // handlers, which print what it cannot read ("Sorry, can not handle images with 12-bit
  // samples"); the program's own readings and writings take libtiff's words through
  // handlers of their own.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  return true;
}();

QSizeF points_of(const QImage& image) {
  if (image.isNull()) return {};
  // QImage reports 96 dpi when the file carried no resolution; such pictures are laid
  // out one point per pixel, as the design has always done.
  static const int default_dpm = QImage(1, 1, QImage::Format_ARGB32).dotsPerMeterX();
  const int dpm_x = image.dotsPerMeterX(), dpm_y = image.dotsPerMeterY();
  if (dpm_x <= 0 || dpm_y <= 0 || (dpm_x == default_dpm && dpm_y == default_dpm))
    return QSizeF(image.width(), image.height());
  const double points_per_meter = 72.0 / 0.0254;
  return QSizeF(image.width() * points_per_meter / dpm_x,
                image.height() * points_per_meter / dpm_y);
}
}  // namespace

Picture::Picture(QImage image) : image_(std::move(image)), size_(points_of(image_)) {}

Picture::Picture(QImage image, QSizeF size_in_points)
    : image_(std::move(image)), size_(size_in_points) {}

Picture Picture::fromFile(const QString& path, qint64 max_pixels, QSize* read_size,
                         QString* why) {
  if (read_size) *read_size = QSize();
  if (why) why->clear();
  // Regular files only (the reader opens no FIFO or device): one would block the reader or
  // feed it without end.
  Sized_Picture_Reader reader(path);
  const QSize size = reader.size();
  if (read_size) *read_size = size;
  if (!size.isValid()) {
    if (why) *why = reader.refusal();
    return {};
  }
  if (qint64(size.width()) * size.height() > std::min(max_pixels, Max_Pixels)) {
    if (why) *why = QStringLiteral("it would take more pixels than are left");
    return {};
  }
  Picture picture = reader.Read();
  if (picture.isNull() && why) *why = reader.error();
  return picture;
}

bool Picture::operator==(const Picture& other) const {
  return size_ == other.size_ && image_ == other.image_;
}
