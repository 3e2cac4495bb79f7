/*
 * Keeps a barcode object's painted picture in step with its record. The picture is the rendered
 * barcode picture when there is one, otherwise a sample picture, or nothing when a bound barcode
 * is painted for card output. A thread-local flag, set and restored by the nesting
 * Card_Output_Painting scope, drives that last case. Painting, drawing bounds and hit testing all
 * place the picture at the bounds' top-left corner, at the shown picture's own size.
 */
#include "model/CRDBarcode.h"

#include "model/CRDImage.h"
#include "model/Shape_Control.h"
#include "model/Shared_Design_State.h"

#include <QPainter>

namespace {
// Kept per thread, so an output paint on one thread does not hide the sample on another thread's
// canvas. Each scope saves the value it found and puts it back, so nested scopes unwind correctly.
thread_local bool painting_card_output = false;

Picture sample_picture() {
  return Cached_Picture_File(
      Standardized_Path(Painting_Resource_Path() + QStringLiteral("/barcode_sample.png")));
}
}  // namespace

CRDBarcode::CRDBarcode(const QPointF& position, const Picture&) {
  barcode_image_var_assign();
  // A null sample gives a zero size, so the bounds collapse to the point itself.
  const QSizeF size = _contents.isNull() ? QSizeF(0, 0) : _contents.size();
  _bounds = QRectF(position.x() - size.width() / 2, position.y() - size.height() / 2, size.width(),
                   size.height());
}

Card_Output_Painting::Card_Output_Painting() : previous_(painting_card_output) {
  painting_card_output = true;
}

Card_Output_Painting::~Card_Output_Painting() { painting_card_output = previous_; }

bool Card_Output_Painting::Active() { return painting_card_output; }

Picture CRDBarcode::Shown_Picture() const {
  if (!_barcode_image.isNull()) return _barcode_image;
  // Data source types 1 and 2 are the bound ones. While output painting is active they get a null
  // picture, which drawContentsInView then skips.
  if ((data_source_type == 1 || data_source_type == 2) && painting_card_output) return {};
  return sample_picture();
}

void CRDBarcode::barcode_image_var_assign() { _contents = Shown_Picture(); }

QRectF CRDBarcode::Picture_Rect() const {
  return QRectF(bounds().topLeft(), Shown_Picture().size());
}

void CRDBarcode::Hold_Barcode_Picture() {
  if (_barcode_image.isNull()) return;
  _bounds.setSize(_bounds.size().expandedTo(_barcode_image.size()));
}

void CRDBarcode::drawContentsInView(QPainter& painter, bool) {
  if (!ctrl_is_visible) return;
  // Refreshed on every paint, so entering an output scope or receiving a new barcode picture shows
  // without another call.
  barcode_image_var_assign();
  const QSizeF size = _contents.isNull() ? QSizeF(0, 0) : _contents.size();
  if (_contents.isNull() || !(size.width() > 0) || !(size.height() > 0)) return;
  Painter_State_Guard guard(painter);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(bounds().topLeft(), size), _contents.image());
}

QRectF CRDBarcode::drawingBounds() const {
  const QRectF own = CRDGraphic::drawingBounds();
  const QRectF picture = Picture_Rect();
  if (!(picture.width() > 0) || !(picture.height() > 0)) return own;
  const double outset = CRDGraphicHandleHalfWidth;
  return Union_Rect(own, picture.adjusted(-outset, -outset, outset + 1, outset + 1));
}

bool CRDBarcode::isContentsUnderPoint(const QPointF& point) const {
  if (CRDGraphic::isContentsUnderPoint(point)) return true;
  const QRectF picture = Picture_Rect();
  return point.x() >= picture.left() && point.x() < picture.right() && point.y() >= picture.top() &&
         point.y() < picture.bottom();
}
