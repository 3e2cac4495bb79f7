/*
 * Paints the base of a card side and records background pictures in a side's settings.
 * Card_Outline gives the shape, and Paint_Card_Base fills it white, then with the fill picked by
 * Card_fill_style, then strokes the border, all inside a save/restore of the painter.
 * Card_Base_Drawing takes its inputs from the window's design state, while the background setters
 * write a picture into one side's settings and refresh the card panel.
 */
#include "canvas/Card_Base.h"

#include "canvas/ImageProcesser.h"
#include "model/CRDImage.h"
#include "model/Common_Functions.h"
#include "model/Design_Window_Services.h"
#include "model/Shape_Control.h"
#include "model/Shared_Design_State.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>

QPainterPath Card_Outline(const QRectF& rect, int card_shape) {
  QPainterPath outline;
  // Corner radii are capped at half the side, so a 15-point-wide card gets 7.5-point corners
  // instead of 10, and the arcs never overlap.
  if (card_shape == 1)
    outline.addRoundedRect(rect, std::min(10.0, rect.width() / 2),
                           std::min(10.0, rect.height() / 2));
  else if (card_shape == 2)
    outline.addEllipse(rect);
  else
    outline.addRect(rect);
  outline.setFillRule(Qt::WindingFill);
  return outline;
}

namespace {

double picture_opacity(float alpha) {
  // A NaN alpha counts as fully opaque; other values are clamped, so 1.4 paints at 1.0.
  if (std::isnan(alpha)) return 1.0;
  return std::clamp(double(alpha), 0.0, 1.0);
}

void fill_if_valid(QPainter& painter, const QPainterPath& path, const CRDColor& color) {
  // An invalid colour paints nothing and leaves the white under it showing.
  const QColor q = color.toQColor();
  if (q.isValid()) painter.fillPath(path, q);
}

void paint_fill(QPainter& painter, const QPainterPath& outline, const Card_Property& side,
                const QRectF& stretch_area, const QString& resource_path) {
  const QString& style = side.Card_fill_style;
  // "G" is a gradient, "H" a hatch over its background colour, "I" a picture; any other style is a
  // plain colour.
  if (style == QLatin1String("G")) {
    Fill_With_Gradient(painter, outline, side.Card_fill_Grd_1_clr.toQColor(),
                       side.Card_fill_Grd_2_clr.toQColor(), side.Card_grad_Stepper);
  } else if (style == QLatin1String("H")) {
    fill_if_valid(painter, outline, side.Card_hatch_bk_clr);
    Fill_With_Pattern(
        painter, outline,
        Cached_Picture_File(Hatch_Pattern_Path(resource_path, side.Card_hatch_style)));
  } else if (style == QLatin1String("I")) {
    const Picture& picture = side.Card_BG_Image;
    // Without a picture the side stays white.
    if (picture.isNull()) return;
    painter.save();
    // Multiplying keeps any opacity the caller already set, e.g. 0.5 × 0.6 paints at 0.3.
    painter.setOpacity(painter.opacity() * picture_opacity(side.Card_alpha_Stepper));
    if (side.Card_BG_Image_Layout == QLatin1String("Tile")) {
      Fill_With_Pattern(painter, outline, picture);
    } else if (stretch_area.width() > 0 && stretch_area.height() > 0) {
      // Stretched over the canvas, and like every other fill kept inside the outline: a
      // rounded or elliptical card shows nothing of it beyond its edge.
      painter.setClipPath(outline, Qt::IntersectClip);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(stretch_area, picture.image());
    }
    painter.restore();
  } else {
    fill_if_valid(painter, outline, side.Card_fill_clr);
  }
}

}  // namespace

void Paint_Card_Base(QPainter& painter, const QRectF& rect, const Card_Property& side,
                     int card_shape, const QRectF& stretch_area, const QString& resource_path) {
  ImageProcesser::Install();
  painter.save();
  // A std::exception ends the painting at the step that threw, so a fill that throws leaves the
  // border undrawn; the painter is still restored below.
  try {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = Card_Outline(rect, card_shape);
    // The white goes down first, so transparent parts of a fill show white.
    painter.fillPath(outline, Qt::white);
    if (side.Card_fill_chk) paint_fill(painter, outline, side, stretch_area, resource_path);
    if (side.Card_border_chk) {
      const QColor color = side.Card_bordr_clr.toQColor();
      if (color.isValid())
        painter.strokePath(outline,
                           Border_Pen(color, side.Card_bor_Stepper, side.Card_border_style));
    }
  } catch (const std::exception& e) {
    Show_NSLog_Message(QString::fromUtf8(e.what()));
  }
  painter.restore();
}

void Card_Base_Drawing(QPainter& painter, const QRectF& rect) {
  // Any nonzero Card_Front_Or_Back picks the back settings; with no window settings, a
  // default-constructed Card_Property is painted.
  const Card_Property* window_side = Window_Side_Card_Property(Card_Front_Or_Back == 0 ? 0 : 1);
  const Card_Property defaults;
  Paint_Card_Base(painter, rect, window_side ? *window_side : defaults, Card_Shape,
                  Window_Front_Canvas_Bounds(), Resource_Path);
}

bool Apply_Card_BG_Image(Card_Property& side, const QString& path, QString* why) {
  if (why) why->clear();
  if (path.isEmpty()) return false;
  QString reason;
  const Picture picture = Picture::fromFile(Standardized_Path(path), Picture::Max_Pixels, nullptr, &reason);
  // The side is switched to the picture fill and keeps the path even when reading fails, so a null
  // picture then paints as white.
  side.Card_fill_chk = true;
  side.Card_fill_style = QStringLiteral("I");
  side.Card_BG_Image_Path = path;
  side.Card_BG_Image = picture;
  // *why is set only on failure, with a generic reason when the reader gave none.
  if (picture.isNull() && why) *why = reason.isEmpty() ? QStringLiteral("it cannot be read") : reason;
  return !picture.isNull();
}

QString Background_Not_Read(const QString& path, const QString& why) {
  return QStringLiteral("The background picture %1 cannot be shown: %2.").arg(path, why);
}

namespace {
QString set_side_background(int side, const QString& path) {
  Window_Show_Card_Image_Path(path);
  // An empty path only updates the panel's shown path and answers "".
  if (path.isEmpty()) return {};
  QString why;
  // The side's settings change only when the window provides them; the panel is refreshed either
  // way.
  if (Card_Property* properties = Window_Side_Card_Property(side))
    Apply_Card_BG_Image(*properties, path, &why);
  Window_Show_Card_Properties();
  return why;
}
}  // namespace

QString set_Front_BG_Image(const QString& path) { return set_side_background(0, path); }

QString set_Back_BG_Image(const QString& path) { return set_side_background(1, path); }
