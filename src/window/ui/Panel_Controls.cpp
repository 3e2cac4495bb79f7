/*
 * Helpers the property panels use to build their pages. Fresh_Page_Layout clears a page's old
 * layout and its row labels, and the Make_ functions create named number fields and the border
 * group. Tab_Order_As_Laid_Out walks the finished layout tree and chains Tab focus in the order
 * the user sees. The walk recurses through nested layouts and scroll areas: grid items go row by
 * row, then column by column; form rows go label, then field; box layouts follow their direction.
 * Border_Controls keeps its group box enabled in step with its check box, and Decimal_Slider holds
 * decimals as integers multiplied by a scale.
 */
#include "window/ui/Panel_Controls.h"

#include "model/ui/Number_Field.h"
#include "model/ui/Set_Obj_Enabled.h"
#include "window/ui/Color_Well.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Recurses into nested layouts. Labels are only marked with deleteLater, so they go once control
// returns to the event loop, while every other widget stays on the page.
void delete_row_labels(QLayout* layout) {
  for (int i = 0; layout && i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (auto* label = qobject_cast<QLabel*>(item->widget())) label->deleteLater();
    delete_row_labels(item->layout());
  }
}
}  // namespace

QVBoxLayout* Fresh_Page_Layout(QWidget* page) {
  delete_row_labels(page->layout());
  // Deleting a layout leaves its widgets alive as children of the page, ready for the new layout;
  // a QWidget accepts a new layout only once the old one is gone.
  delete page->layout();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(6, 6, 6, 6);
  return layout;
}

namespace {

void take_in_layout_order(QLayout* layout, QList<QWidget*>& widgets);

// The widget, when Tab stops at it, then what its own layout (or scroll area) holds.
void take_widget(QWidget* w, QList<QWidget*>& widgets) {
  // Top-level windows are not followed, so a dialog parented inside the page stays out of the
  // chain.
  if (!w || w->isWindow()) return;
  // A widget whose focus policy includes Tab, or that passes focus to a proxy, is taken; any other
  // widget is skipped, but its children are still visited.
  if (w->focusPolicy() & Qt::TabFocus || w->focusProxy()) widgets << w;
  // A scroll area's content is not part of its layout, so it is reached through widget().
  if (auto* scroll = qobject_cast<QScrollArea*>(w)) take_widget(scroll->widget(), widgets);
  take_in_layout_order(w->layout(), widgets);
}

void take_item(QLayoutItem* item, QList<QWidget*>& widgets) {
  if (!item) return;
  if (item->widget())
    take_widget(item->widget(), widgets);
  else
    take_in_layout_order(item->layout(), widgets);
}

// As the layout places its items: a grid row by row, a form's label before its field, a
// box in its direction.
void take_in_layout_order(QLayout* layout, QList<QWidget*>& widgets) {
  if (!layout) return;
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    struct Placed {
      int row, column, index;
    };
    QList<Placed> placed;
    for (int i = 0; i < grid->count(); ++i) {
      int row = 0, column = 0, rows = 0, columns = 0;
      // getItemPosition gives an item's top-left cell, so an item that spans cells is sorted by
      // its first row and column.
      grid->getItemPosition(i, &row, &column, &rows, &columns);
      placed.append({row, column, i});
    }
    // Items added at (1,0), (0,1) and (0,0) are visited as (0,0), (0,1), (1,0); the stable sort
    // keeps insertion order for items that share a cell.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    for (const Placed& p : placed) take_item(grid->itemAt(p.index), widgets);
    return;
  }
  if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    for (int row = 0; row < form->rowCount(); ++row)
      for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
        take_item(form->itemAt(row, role), widgets);
    return;
  }
  const auto* box = qobject_cast<QBoxLayout*>(layout);
  // Right-to-left and bottom-to-top boxes are read from their last item, so Tab follows the
  // on-screen order.
  const bool reversed = box && (box->direction() == QBoxLayout::RightToLeft ||
                                box->direction() == QBoxLayout::BottomToTop);
  for (int i = 0; i < layout->count(); ++i)
    take_item(layout->itemAt(reversed ? layout->count() - 1 - i : i), widgets);
}

}  // namespace

void Tab_Order_As_Laid_Out(QWidget* page) {
  QList<QWidget*> widgets;
  take_in_layout_order(page->layout(), widgets);
  // Each widget is chained after the one before it; with fewer than two widgets, no order is set.
  for (qsizetype i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

QHBoxLayout* Row_Of(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* w : widgets) row->addWidget(w);
  // The trailing stretch keeps the widgets packed to the left.
  row->addStretch(1);
  return row;
}

QSpinBox* Make_Int_Stepper(QWidget* parent, const char* name, const QString& what, int minimum,
                           int maximum, const QString& suffix) {
  auto* stepper = Named(new Whole_Number_Field(what, parent), name);
  stepper->setRange(minimum, maximum);
  stepper->setSuffix(suffix);
  return stepper;
}

QDoubleSpinBox* Make_Decimal_Stepper(QWidget* parent, const char* name, const QString& what,
                                     double minimum, double maximum, int decimals,
                                     const QString& suffix) {
  auto* stepper = Named(new Decimal_Number_Field(what, parent), name);
  stepper->setRange(minimum, maximum);
  stepper->setDecimals(decimals);
  stepper->setSuffix(suffix);
  return stepper;
}

void Add_Border_Style_Items(QComboBox* combo) {
  for (const char* item : {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"})
    combo->addItem(QString::fromLatin1(item));
}

Border_Group Border_Controls::values() const {
  return {check->isChecked(), color->color(), width->value(), style->currentIndex()};
}

void Border_Controls::load(const Border_Group& group) {
  check->setChecked(group.on);
  color->setColor(group.color);
  width->setValue(group.width);
  // A negative style index leaves the combo's current choice as it was.
  if (group.style >= 0) style->setCurrentIndex(group.style);
  // Runs last so the box's enabled state follows the check box value just loaded.
  enable_box();
}

void Border_Controls::enable_box() { SetObjEnabled(box, check->isChecked()); }

Border_Controls Make_Border_Controls(QWidget* page, QVBoxLayout* layout,
                                     std::initializer_list<const char*> names, QComboBox* style) {
  // names needs at least five entries, used by position; the fifth is read only when this call
  // makes the style combo itself.
  const char* const* n = names.begin();
  Border_Controls c;
  c.check = Named(new QCheckBox(QStringLiteral("Border"), page), n[0]);
  c.box = Named(new QGroupBox(page), n[1]);
  c.width = Make_Int_Stepper(c.box, n[2], QStringLiteral("The border width"), 0, 100,
                             QStringLiteral(" pt"));
  c.color = new Color_Well(c.box, QString::fromLatin1(n[3]));
  if (!style) {
    style = Named(new QComboBox(c.box), n[4]);
    Add_Border_Style_Items(style);
  }
  c.style = style;
  // Re-parented into the group box, so a combo passed in sits in the form and is enabled or
  // disabled with the box.
  c.style->setParent(c.box);
  auto* form = new QFormLayout(c.box);
  form->addRow(QStringLiteral("Colour"), c.color);
  form->addRow(QStringLiteral("Width"), c.width);
  form->addRow(QStringLiteral("Style"), c.style);
  layout->addWidget(c.check);
  layout->addWidget(c.box);
  return c;
}

Decimal_Slider::Decimal_Slider(QWidget* parent, const char* name, double minimum, double maximum,
                               int scale)
    : QSlider(Qt::Horizontal, parent), scale_(scale) {
  setObjectName(QString::fromLatin1(name));
  // A range of 0.0 to 2.5 at scale 100 becomes 0 to 250; rounding matters because 0.29 times 100
  // is 28.999999999999996 in floating point, which lround turns into 29.
  setRange(int(std::lround(minimum * scale)), int(std::lround(maximum * scale)));
}

// Uses the same rounding as the range, so a value at either end maps exactly onto that end.
void Decimal_Slider::setDecimalValue(double value) { setValue(int(std::lround(value * scale_))); }
