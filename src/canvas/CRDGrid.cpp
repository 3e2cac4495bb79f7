/*
 * Holds the canvas grid's settings (colour, spacing, always shown, constraining) and uses them to
 * snap points and rectangles and to paint grid lines. Each setter stores its value and announces
 * it under its own key and then under the "any" key. A single-shot precise timer lets a spacing
 * change show the grid for a while even when it is not always shown. When the timer fires, only
 * the "any" key is announced, so listeners can repaint without the grid.
 */
#include "canvas/CRDGrid.h"

#include "model/Design_Window_Services.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

// The key every change is also announced under, so one connection can follow all settings.
const QString CRDGridAnyKey = QStringLiteral("any");

CRDGrid::CRDGrid(QObject* parent) : QObject(parent) {
  _hidingTimer.setSingleShot(true);
  // A whole second after the last change, never a little less (a coarse timer may end up
  // to 5 % early).
  _hidingTimer.setTimerType(Qt::PreciseTimer);
  connect(&_hidingTimer, &QTimer::timeout, this, &CRDGrid::stopShowingGridForTimer);
}

void CRDGrid::notify(const QString& key) {
  // The specific key goes out before the "any" key, so listeners of both see the specific change
  // first.
  emit valueChanged(key);
  emit valueChanged(CRDGridAnyKey);
}

void CRDGrid::setColor(const CRDColor& color) {
  _color = color;
  notify(QStringLiteral("color"));
}

void CRDGrid::setSpacing(double spacing) {
  // Setting the same spacing again still notifies but does not restart the temporary showing; a
  // spacing of zero or less never starts the timer.
  if (spacing != _spacing) {
    _spacing = spacing;
    if (spacing > 0 && !_isAlwaysShown) {
      // Show the grid until one second after the last change; start() restarts a
      // pending timer.
      _hidingTimer.start(CRDGridTemporaryShowingTimeMs);
    }
  }
  notify(QStringLiteral("spacing"));
}

void CRDGrid::setAlwaysShown(bool shown) {
  if (shown != _isAlwaysShown) {
    _isAlwaysShown = shown;
    Window_Set_Align_With_Grid_Enabled(shown);
    // Leaving or entering the always-shown state ends any temporary showing.
    _hidingTimer.stop();
  }
  notify(QStringLiteral("alwaysShown"));
}

void CRDGrid::setConstraining(bool constraining) {
  _isConstraining = constraining;
  notify(QStringLiteral("constraining"));
}

void CRDGrid::stopShowingGridForTimer() {
  _hidingTimer.stop();
  emit valueChanged(CRDGridAnyKey);
}

QPointF CRDGrid::constrainedPoint(const QPointF& point) const {
  if (!isUsable() || !_isConstraining) return point;
  const double s = _spacing;
  // Rounds half up to the nearest multiple; with spacing 10, x 14.9 gives floor(1.99) = 1, so 10;
  // x 15 gives 20; x -15 gives floor(-1.0) = -1, so -10.
  return QPointF(std::floor(point.x() / s + 0.5) * s, std::floor(point.y() / s + 0.5) * s);
}

// Unlike constrainedPoint, this ignores the constraining flag and snaps each edge on its own, so
// the size can change or collapse: spacing 10, x 12 and width 2 give left 10 and right 10, so
// width 0.
QRectF CRDGrid::alignedRect(const QRectF& rect) const {
  const double s = _spacing;
  if (!(s > 0)) return rect;
  const double left = std::floor(rect.x() / s + 0.5) * s;
  const double top = std::floor(rect.y() / s + 0.5) * s;
  const double right = std::floor((rect.x() + rect.width()) / s + 0.5) * s;
  const double bottom = std::floor((rect.y() + rect.height()) / s + 0.5) * s;
  return QRectF(left, top, right - left, bottom - top);
}

void CRDGrid::drawRect(QPainter& painter, const QRectF& rect) const {
  if (!isUsable() || !(_isAlwaysShown || isShownTemporarily())) return;
  const double s = _spacing;
  const double min_x = rect.left(), max_x = rect.right();
  const double min_y = rect.top(), max_y = rect.bottom();
  QPainterPath path;
  // Lines fall only on multiples of the spacing inside the rect, ends included: rect 5 to 35 with
  // spacing 10 gives i = 1..3, so lines at 10, 20 and 30.
  for (double i = std::ceil(min_x / s); i <= std::floor(max_x / s); ++i) {
    path.moveTo(i * s, min_y);
    path.lineTo(i * s, max_y);
  }
  for (double j = std::ceil(min_y / s); j <= std::floor(max_y / s); ++j) {
    path.moveTo(min_x, j * s);
    path.lineTo(max_x, j * s);
  }
  // save and restore keep the caller's pen and brush.
  painter.save();
  QPen pen(_color.toQColor());
  pen.setWidthF(0);  // cosmetic hairline: the thinnest line the device draws
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}
