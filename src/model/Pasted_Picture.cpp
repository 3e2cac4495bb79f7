/*
 * Keeps pasted pixels as a PNG under Resource_Path, named by its content, and places the pasted
 * object on the card. Pasted_Picture_Data encodes the picture with a resolution matching its size
 * in points. Keep_Pasted_Picture names the file from a hash of those bytes and reuses a file that
 * already holds them; otherwise it makes the folders and writes the file. Pasted_Picture_Frame
 * stands apart from both and works only in points.
 */
#include "model/Pasted_Picture.h"

#include "model/Shared_Design_State.h"
#include "platform/Whole_File.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

const QString Pasted_Picture_Folder_Name = QStringLiteral("PastedImage");

namespace {
// True when the regular file at the path holds exactly these bytes.
bool holds(const QString& path, const QByteArray& bytes) {
  const QFileInfo info(path);
  if (!info.isFile() || info.isSymLink() || info.size() != bytes.size()) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // Reading one byte past the expected size makes a file that grew after the size check compare
  // unequal.
  return file.read(bytes.size() + 1) == bytes;
}
}  // namespace

QByteArray Pasted_Picture_Data(const Picture& picture) {
  if (picture.isNull()) return {};
  QImage image = picture.image();
  // The resolution that gives the pixels back at the picture's size in points: one pixel a
  // point is written as the resolution an image has by default, which reads as none.
  const QSizeF points = picture.size();
  const QImage plain(1, 1, QImage::Format_ARGB32);
  int dpm_x = plain.dotsPerMeterX(), dpm_y = plain.dotsPerMeterY();
  // A size in points of zero or less counts as one pixel a point, so the default resolution stays.
  const double pixels_per_point_x = points.width() > 0 ? image.width() / points.width() : 1;
  const double pixels_per_point_y = points.height() > 0 ? image.height() / points.height() : 1;
  if (pixels_per_point_x != 1 || pixels_per_point_y != 1) {
    // For example, 200 pixels over 100 points is 2 pixels a point; times about 2834.6 points a
    // metre, that gives 5669 dots a metre. The max with 1 keeps a tiny ratio from rounding to
    // zero.
    const double points_per_meter = 72.0 / 0.0254;
    dpm_x = std::max(1, int(std::lround(pixels_per_point_x * points_per_meter)));
    dpm_y = std::max(1, int(std::lround(pixels_per_point_y * points_per_meter)));
  }
  image.setDotsPerMeterX(dpm_x);
  image.setDotsPerMeterY(dpm_y);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {};
  return data;
}

Kept_Picture Keep_Pasted_Picture(const Picture& picture) {
  Kept_Picture kept;
  if (Resource_Path.isEmpty()) {
    kept.error = QStringLiteral("the program has no data folder");
    return kept;
  }
  const QByteArray data = Pasted_Picture_Data(picture);
  if (data.isEmpty()) {
    kept.error = QStringLiteral("the picture could not be written as a PNG");
    return kept;
  }
  const QString folder = QDir(Resource_Path).filePath(Pasted_Picture_Folder_Name);
  const QString name =
      QStringLiteral("Pasted_%1.png")
          .arg(QString::fromLatin1(
              QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(32)));
  const QString path = QDir(folder).filePath(name);
  // A file already holding exactly these bytes is used as it is, and made stays false.
  if (holds(path, data)) {
    kept.path = path;
    return kept;
  }
  QString why;
  if (!Make_Own_Folders(Resource_Path, folder, &why) || !Write_Whole_File(path, data, &why)) {
    kept.error = why.isEmpty() ? QStringLiteral("%1 could not be written").arg(path) : why;
    return kept;
  }
  kept.path = path;
  kept.made = true;
  return kept;
}

QRectF Pasted_Picture_Frame(QSizeF size, QPointF point, QSizeF card) {
  double width = size.width(), height = size.height();
  if (card.width() > 0 && card.height() > 0 && width > 0 && height > 0) {
    // The 1.0 in the min means the picture only ever shrinks: a 200x50 picture on a 100x100 card
    // scales by 0.5 to 100x25. When any side is zero, no scaling is done.
    const double scale = std::min({1.0, card.width() / width, card.height() / height});
    width *= scale;
    height *= scale;
  }
  QRectF frame(point.x() - width / 2, point.y() - height - height / 2, width, height);
  // The max with 0 keeps the upper bound at or above the lower one, as std::clamp needs, when the
  // picture is wider than the card; such a frame is pinned to the left edge.
  frame.moveLeft(std::clamp(frame.left(), 0.0, std::max(0.0, card.width() - width)));
  frame.moveTop(std::clamp(frame.top(), 0.0, std::max(0.0, card.height() - height)));
  return frame;
}
