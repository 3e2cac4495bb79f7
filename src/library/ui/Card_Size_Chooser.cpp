/*
 * Builds the card-size chooser and drives its refresh chain. A category change clears and refills
 * the preset list, selects row 0, and that selection writes the preset's size into the width and
 * height fields through Get_My_card_Size. The orientation list's change is routed to the same
 * handler, which ignores it, so the orientation only takes effect at the next row selection.
 * Mark_List_New_Selection and Reset block signals while they set the state, then run the refresh
 * once themselves.
 */
#include "library/ui/Card_Size_Chooser.h"

#include "library/ui/Preset_Table_View.h"
#include "library/ui/Size_Field.h"

#include "model/Common_Functions.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

Card_Size_Chooser::Card_Size_Chooser(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Card_Size_Chooser"));
  Category_ComboBox = new QComboBox(this);
  Category_ComboBox->setObjectName(QStringLiteral("Category_ComboBox"));
  // Row 0 must stay the PVC category: comboBoxSelectionDidChange picks the PVC names when the
  // index is 0.
  Category_ComboBox->addItems({PVC_Card_Category, Paper_Card_Category});
  Preset_ComboBox = new QComboBox(this);
  Preset_ComboBox->setObjectName(QStringLiteral("Preset_ComboBox"));
  Preset_ComboBox->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});

  ListData = new Preset_List(this);
  ColList = Make_Preset_Table_View(ListData, this);
  ColList->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto make_stepper = [this](const char* name) {
    // A name starting with "width" makes a width field; any other name makes a height field.
    auto* stepper = new Size_Field(QString::fromLatin1(name).startsWith(QLatin1String("width"))
                                       ? QStringLiteral("width")
                                       : QStringLiteral("height"),
                                   this);
    stepper->setObjectName(QString::fromLatin1(name));
    stepper->setDecimals(3);
    // Sizes are limited to 1 to 2000 mm, with three decimals.
    stepper->setRange(1, 2000);
    stepper->setSuffix(QStringLiteral(" mm"));
    return stepper;
  };
  width_Stepper = make_stepper("width_Stepper");
  height_Stepper = make_stepper("height_Stepper");

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Category"), Category_ComboBox);
  form->addRow(QStringLiteral("Orientation"), Preset_ComboBox);
  auto* sizes = new QFormLayout;
  sizes->addRow(QStringLiteral("Width"), width_Stepper);
  sizes->addRow(QStringLiteral("Height"), height_Stepper);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(form);
  layout->addWidget(ColList, 1);
  layout->addLayout(sizes);

  connect(Category_ComboBox, &QComboBox::currentIndexChanged, this,
          [this] { comboBoxSelectionDidChange(Category_ComboBox); });
  // This signal reaches comboBoxSelectionDidChange, which returns early for any sender but the
  // category list.
  connect(Preset_ComboBox, &QComboBox::currentIndexChanged, this,
          [this] { comboBoxSelectionDidChange(Preset_ComboBox); });
  connect(ColList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &Card_Size_Chooser::tableViewSelectionDidChange);
}

void Card_Size_Chooser::comboBoxSelectionDidChange(QObject* sender) {
  if (sender != Category_ComboBox) return;
  ListData->Remove_All();
  // Any index other than 0 gets the paper names.
  const QStringList& names =
      Category_ComboBox->currentIndex() == 0 ? PVC_Card_Names() : Paper_Card_Names();
  for (const QString& name : names) Create_List(name);
  // If the category has no presets, row 0 is out of range, nothing is selected, and the size for
  // row -1 is shown.
  Mark_List_New_Selection(0);
}

void Card_Size_Chooser::Create_List(const QString& name) { ListData->Create_List(name); }

void Card_Size_Chooser::Mark_List_New_Selection(int row) {
  {
    // Blocking the selection model keeps clearSelection and select from firing the size refresh
    // twice, once with an empty selection.
    const QSignalBlocker quiet(ColList->selectionModel());
    ColList->selectionModel()->clearSelection();
    if (row >= 0 && row < ListData->rowCount())
      ColList->selectionModel()->select(ListData->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect |
                                            QItemSelectionModel::Rows);
  }
  // The view repaints its selection on the model's signals, which were blocked, so it is asked to
  // repaint here.
  ColList->viewport()->update();
  // The refresh runs exactly once, after the selection is final.
  tableViewSelectionDidChange();
}

void Card_Size_Chooser::tableViewSelectionDidChange() {
  const QModelIndexList rows = ColList->selectionModel()->selectedRows();
  // With nothing selected, row -1 is passed, and Get_My_card_Size decides the size.
  const int row = rows.isEmpty() ? -1 : rows.first().row();
  // Any text other than exactly "Horizontal" counts as vertical ("V").
  const QString orientation = Preset_ComboBox->currentText() == QLatin1String("Horizontal")
                                  ? QStringLiteral("H")
                                  : QStringLiteral("V");
  const QSizeF size = Get_My_card_Size(Category_ComboBox->currentText(), orientation, row);
  width_Stepper->setValue(size.width());
  height_Stepper->setValue(size.height());
}

bool Card_Size_Chooser::tableView_setObjectValue(int row, const QString& column,
                                                 const QVariant& value) {
  if (row < 0 || row >= ListData->rowCount()) {
    Show_NSLog_Message(QStringLiteral("Invalid parameter not satisfying: %1")
                           .arg(QStringLiteral("pRowIndex >= 0 && pRowIndex < [ListData count]")));
    return false;
  }
  Q_UNUSED(column);  // the table has the one column "Extension"
  // Every value is stored in column 0, whatever column is named.
  return ListData->setData(ListData->index(row, 0), value);
}

void Card_Size_Chooser::Reset() {
  // Signals are blocked so setting index 0 does not rebuild the list on its own. Without the
  // explicit call below, a list already at index 0 would emit nothing and would not be rebuilt.
  for (QComboBox* list : {Preset_ComboBox, Category_ComboBox}) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(0);
  }
  comboBoxSelectionDidChange(Category_ComboBox);
}

QSizeF Card_Size_Chooser::Size_mm() const {
  return {width_Stepper->value(), height_Stepper->value()};
}

bool Card_Size_Chooser::Accept_Typed_Size() {
  // The && short-circuits: when the width is refused, the typed height is not taken.
  return width_Stepper->Accept_Typed() && height_Stepper->Accept_Typed();
}
