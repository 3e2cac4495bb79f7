/*
 * Paints the print dialog's sheet preview from the shared Print_Layout(). Each of the Print_Row by
 * Print_Col cells is placed by Place_Cell and labelled through Draw_Sheet_Label, and it gets an
 * outline when the layout's Show_margin_rect is set. The layout's rectangles count y upward from
 * the foot of the paper, so every drawing step flips them against the paper height.
 */
#include "output/ui/Sample_Preview.h"

#include "model/Picture.h"
#include "output/Sheet_Layout.h"
#include "output/Sheet_Pages.h"

#include <QFont>
#include <QPainter>

Sample_Preview::Sample_Preview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PrintView"));
}

int Sample_Preview::Get_Curr_Label_Index(int row, int column) {
  // Rows and columns are 1-based: row 2, column 3 on a 4-column sheet gives 4 + 3 - 1 = 6.
  return (row - 1) * Print_Layout().Print_Col + column - 1;
}

QImage Sample_Preview::imageRepresentation() {
  if (!Print_Layout().Has_Paper()) return {};
  return grab().toImage();
}

void Sample_Preview::paintEvent(QPaintEvent*) {
  const Sheet_Layout& l = Print_Layout();
  if (!l.Has_Paper()) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const double ph = l.paper.height();
  // The card's own size is used when both its sides are positive. Otherwise the front picture's
  // size is used, and if that is missing too an empty size marks every cell "Invalid Data".
  QSizeF card = card_size_ ? *card_size_ : QSizeF();
  if (!(card.width() > 0 && card.height() > 0))
    card = front_ && !front_->isNull() ? front_->size() : QSizeF(0, 0);
  const bool has_card = card.width() > 0 && card.height() > 0;
  auto outline = [&](const QRectF& r) {
    if (!l.Show_margin_rect) return;
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::NoBrush);
    // The flip to widget coordinates: with ph 842, a cell at y 100 with height 200 is drawn from
    // 842 - 100 - 200 = 542.
    painter.drawRect(QRectF(r.x(), ph - r.y() - r.height(), r.width(), r.height()));
  };
  // The product is taken in long long so that large row and column counts cannot overflow int
  // before the test.
  if ((long long)l.Print_Row * l.Print_Col > Preview_Cell_Limit) {
    // Too many cells to label one by one (each label would cost a text layout).
    QFont font;
    font.setPointSizeF(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::red);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("%1 x %2 cards on a sheet: too many to show.")
                         .arg(l.Print_Row)
                         .arg(l.Print_Col));
    return;
  }
  for (int i = 1; i <= l.Print_Row; ++i) {
    for (int j = 1; j <= l.Print_Col; ++j) {
      const Cell_Place place = Place_Cell(l, i, j, card);
      // The number shown is 1-based in reading order: row 2, column 1 on a 3-column sheet is card
      // 4.
      const int number = (i - 1) * l.Print_Col + j;
      if (!has_card) {
        Draw_Sheet_Label(painter, place.area, QStringLiteral("Invalid Data"), false, ph);
        outline(place.area);
        continue;
      }
      // Only side "B" is labelled "Back". "F" and "BOTH" label the main area "Card".
      const QString word = l.Print_Card_Side == QLatin1String("B") ? QStringLiteral("Back")
                                                                   : QStringLiteral("Card");
      Draw_Sheet_Label(painter, place.area, QStringLiteral("%1 %2").arg(word).arg(number), true,
                       ph);
      outline(place.area);
      // With both sides, each cell also has a back area, which is labelled and outlined with the
      // same number as its front.
      if (l.Both()) {
        Draw_Sheet_Label(painter, place.back, QStringLiteral("Back %1").arg(number), true, ph);
        outline(place.back);
      }
    }
  }
}
