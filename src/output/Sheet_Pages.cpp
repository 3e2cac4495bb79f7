/*
 * Paints numbered sheet pages from a Sheet_Job, filling each page's rows and columns with the
 * design's drawings or, when a record source is set, each cell's record drawing, flipped from
 * sheet coordinates into the painter. Cards that fail or lack a bound picture are remembered in
 * sets and maps keyed by record, so the counts stay right however often the print system repaints
 * a page. Free functions build a preview's record source at a resolution that fits its cards'
 * pictures, and a job for a single card.
 */
#include "output/Sheet_Pages.h"

#include "model/Common_Functions.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

Sheet_Pages::Sheet_Pages(Sheet_Job job) : job_(std::move(job)) {}

qint64 Preview_Card_Count(const Sheet_Layout& layout) {
  // Rows and columns count at least 1: 3 preview sheets of 2 by 5 give 30 cells, cut to 25 when
  // Total_Label_Real is 25.
  const qint64 cells = qint64(Sheet_Count(layout, true)) * std::max(1, layout.Print_Row) *
                       std::max(1, layout.Print_Col);
  return std::max<qint64>(0, std::min<qint64>(cells, layout.Total_Label_Real));
}

double Preview_Picture_DPI(const Record_Renderer& renderer, const Sheet_Layout& layout,
                           qint64 max_pixels) {
  const qint64 cards = Preview_Card_Count(layout);
  const bool both = layout.Both(), back = layout.Print_Card_Side == QLatin1String("B");
  // A back-only layout reads back pictures alone, a both-sided one reads fronts and backs, and any
  // other reads fronts alone, matching the sides Paint_Page asks for.
  return renderer.Picture_DPI_Within(back ? 0 : cards, back || both ? cards : 0, max_pixels);
}

std::function<Card_Drawing(int, Card_Side, QString*)> Preview_Record_Pictures(
    std::shared_ptr<Record_Renderer> renderer, const Sheet_Layout& layout, qint64 max_pixels) {
  // The resolution is fixed once here; the lambda holds the shared renderer, so the renderer lives
  // as long as the function does.
  const double dpi = Preview_Picture_DPI(*renderer, layout, max_pixels);
  return [renderer, dpi](int record, Card_Side side, QString* reason) {
    Render_Report report;
    Card_Drawing card = renderer->Draw(record, side, &report, nullptr, dpi);
    if (card.isNull() && reason) *reason = report.reason;
    return card;
  };
}

Sheet_Job One_Card_Job(Card_Drawing card, const QPageLayout& page) {
  Sheet_Job job;
  Sheet_Layout& l = job.layout;
  Set_Margins_From_Printable_Area(l, page.fullRect(QPageLayout::Point).size(),
                                  page.paintRect(QPageLayout::Point));
  l.Print_Row = l.Print_Col = 1;
  l.Total_Label = l.Total_Label_Real = 1;
  l.label_align_val = 1;
  l.auto_center_flag = false;
  // The job is one cell holding one front card, sized to the drawing in points.
  l.Print_Card_Side = QStringLiteral("F");
  l.label_width = float(card.size().width());
  l.label_hight = float(card.size().height());
  job.front_image = std::move(card);
  return job;
}

int Sheet_Pages::Page_Count(bool preview, bool* cut) const {
  return Sheet_Count(job_.layout, preview, cut);
}

namespace {

QRectF Flipped(const QRectF& rect, double paper_height) {
  // Mirrors the rectangle vertically about the paper height: on 792-point paper, a rectangle at y
  // 72 with height 144 lands at y 576.
  return QRectF(rect.x(), paper_height - rect.y() - rect.height(), rect.width(), rect.height());
}

}  // namespace

void Draw_Sheet_Label(QPainter& painter, const QRectF& rect, const QString& text, bool grey,
                      double paper_height) {
  QFont font;
  font.setPointSizeF(11);
  font.setBold(true);
  painter.save();
  painter.setFont(font);
  painter.setPen(grey ? QColor(Qt::gray) : QColor(Qt::red));
  // Metrics taken on the painter's device match the output's resolution, so the centring holds on
  // screen and on the printer.
  const QFontMetricsF metrics(font, painter.device());
  const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
  const QRectF flipped = Flipped(rect, paper_height);
  const QPointF corner(flipped.x() + (flipped.width() - size.width()) / 2,
                       flipped.y() + (flipped.height() - size.height()) / 2);
  painter.drawText(QRectF(corner, size), Qt::AlignCenter, text);
  painter.restore();
}

namespace {

QString Side_Name(Card_Side side) {
  return side == Card_Side::Front ? QStringLiteral("front") : QStringLiteral("back");
}

}  // namespace

Card_Drawing Sheet_Pages::Record_Picture(int record, Card_Side side) {
  QString reason;
  Card_Drawing card = job_.record_picture(record, side, &reason);
  // insert answers false for a pair seen before, so a repainted page adds no line; lines stop at
  // 10 while failed_ goes on counting.
  if (card.isNull() && failed_.insert({record, int(side)}).second && failed_.size() <= 10)
    failures_ << QStringLiteral("Record %1 (%2): %3")
                     .arg(QString::number(record + 1), Side_Name(side),
                          reason.isEmpty() ? QStringLiteral("the card picture could not be made.")
                                           : reason);
  note_incomplete(record, card);
  return card;
}

void Sheet_Pages::note_incomplete(int record, const Card_Drawing& card) {
  if (card.Incomplete().isEmpty()) return;
  // The reasons of the first records are kept; the others are only counted.
  const bool keep = incomplete_.size() < 10 || record < incomplete_.rbegin()->first;
  incomplete_.emplace(record, keep ? card.Incomplete() : QString());
}

std::vector<Record_Reason> Sheet_Pages::Incomplete_Records() const {
  std::vector<Record_Reason> records;
  for (const auto& [record, reason] : incomplete_) {
    if (records.size() == 10) break;
    records.push_back({record, reason});
  }
  return records;
}

void Sheet_Pages::paint_card(QPainter& painter, const Card_Drawing& card, const QRectF& place,
                             int record, Card_Side side) {
  // A graphic that fails to draw leaves the ones in front of it out of this card, as on a
  // card picture; the card is printed all the same.
  const Render_Report report = card.Paint(painter, place);
  if (report.failed)
    Show_NSLog_Message((record >= 0 ? QStringLiteral("Record %1 (%2): %3")
                                          .arg(QString::number(record + 1), Side_Name(side))
                                    : QStringLiteral("The design (%1): %2").arg(Side_Name(side)))
                           .arg(report.reason));
}

void Sheet_Pages::Paint_Page(QPainter& painter, int page) {
  const Sheet_Layout& l = job_.layout;
  const double ph = l.paper.height();
  painter.fillRect(QRectF(QPointF(0, 0), l.paper), Qt::white);
  // Cells per sheet use at least 1 row and column; page 3 of a 2 by 5 sheet starts at card 20.
  const long long per_sheet = (long long)std::max(1, l.Print_Row) * std::max(1, l.Print_Col);
  long long card = (page - 1) * per_sheet;
  const bool records = bool(job_.record_picture);
  for (int i = 1; i <= l.Print_Row; ++i) {
    for (int j = 1; j <= l.Print_Col && card < l.Total_Label_Real; ++j, ++card) {
      Card_Drawing front = job_.front_image, back = job_.back_image;
      bool front_is_record = false, back_is_record = false;
      if (records) {
        // continue still advances card through the loop's increment.
        if (card >= job_.record_count) continue;  // more cards than records: left free
        if (l.Both() || l.Print_Card_Side != QLatin1String("F")) {
          back = Record_Picture(int(card), Card_Side::Back);
          back_is_record = true;
        }
        if (l.Both() || l.Print_Card_Side == QLatin1String("F")) {
          front = Record_Picture(int(card), Card_Side::Front);
          front_is_record = true;
        }
        // A record front that cannot be drawn falls back to the design's front, whose size places
        // the cell; with no front at all, the cell gets the red label instead.
        if (front.isNull()) {
          front = job_.front_image;
          front_is_record = false;
        }
      }
      cards_painted_ = std::max(cards_painted_, card + 1);
      const QSizeF size = front.isNull() ? QSizeF(0, 0) : front.size();
      const Cell_Place place = Place_Cell(l, i, j, size);
      if (front.isNull()) {
        Draw_Sheet_Label(painter, place.front, QStringLiteral("Invalid Data"), false, ph);
        continue;
      }
      const int record = int(card);
      // A back-only layout prints the back in the cell's front place; passing -1 makes a failure
      // log name the design.
      if (l.Print_Card_Side == QLatin1String("B")) {
        if (!back.isNull())
          paint_card(painter, back, Flipped(place.front, ph), back_is_record ? record : -1,
                     Card_Side::Back);
      } else {
        paint_card(painter, front, Flipped(place.front, ph), front_is_record ? record : -1,
                   Card_Side::Front);
      }
      if (l.Both() && !back.isNull())
        paint_card(painter, back, Flipped(place.back, ph), back_is_record ? record : -1,
                   Card_Side::Back);
    }
  }
}
