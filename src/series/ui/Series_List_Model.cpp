/*
 * Implements the one-column list model. values_ holds the raw texts, one per row. Every change
 * goes through a model reset (setValues, removeRows), a row insert, or dataChanged, so the
 * attached views stay in step. data shows each text trimmed while values returns them raw. The
 * free functions build a view for such a model and read or set its whole-row selection.
 */
#include "series/ui/Series_List_Model.h"

#include "model/Common_Functions.h"
#include "series/Data_Series_Store.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

Series_List_Model::Series_List_Model(const QString& identifier, const QString& title,
                                     QObject* parent)
    : QAbstractTableModel(parent), identifier_(identifier), title_(title) {}

// A row out of range is logged with the model's identifier and answers an empty string instead of
// failing.
QString Series_List_Model::value(qsizetype row) const {
  if (row < 0 || row >= values_.size()) {
    Show_NSLog_Message(QStringLiteral("pRowIndex >= 0 && pRowIndex < [%1 count]").arg(identifier_));
    return {};
  }
  return values_.at(row);
}

void Series_List_Model::setValues(const QStringList& values) {
  beginResetModel();
  values_ = values;
  endResetModel();
}

// For example, {" a", "", " b ", "", " "} trims to {"a", "", "b", "", ""}. After the trailing
// blanks are dropped, three rows are appended and the call answers 3.
qsizetype Series_List_Model::appendTrimmed(const QStringList& values) {
  QStringList added;
  added.reserve(values.size());
  for (const QString& value : values) added << Trim_Str(value);
  // Empty values keep their places between the others; after the last one they are none.
  Drop_Trailing_Blank_Values(added);
  // When nothing remains, no insert signals are sent and the call answers 0.
  if (added.isEmpty()) return 0;
  const int first = int(values_.size());
  // The last row is inclusive, hence the -1. With 5 existing rows and 3 added, rows 5 to 7 are
  // inserted.
  beginInsertRows({}, first, first + int(added.size()) - 1);
  values_ += added;
  endInsertRows();
  return added.size();
}

// A row out of range is ignored. The value is stored exactly as given, without trimming.
void Series_List_Model::replace(qsizetype row, const QString& value) {
  if (row < 0 || row >= values_.size()) return;
  values_[row] = value;
  const QModelIndex cell = index(int(row), 0);
  emit dataChanged(cell, cell);
}

// Sorting, removing duplicates and dropping rows out of range lets one pass with the next pointer
// skip each doomed row. For example, {4, 1, 4, 9} on 5 values becomes {1, 4}, keeping rows 0, 2
// and 3. The survivors replace the list through a full model reset.
void Series_List_Model::removeRows(QList<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [this](int r) { return r < 0 || r >= values_.size(); }),
             rows.end());
  if (rows.isEmpty()) return;
  QStringList kept;
  kept.reserve(values_.size() - rows.size());
  qsizetype next = 0;
  for (qsizetype i = 0; i < values_.size(); ++i) {
    if (next < rows.size() && rows.at(next) == i) {
      ++next;
      continue;
    }
    kept << values_.at(i);
  }
  setValues(kept);
}

int Series_List_Model::rowCount(const QModelIndex& parent) const {
  // The list is flat: an item has no children, so any valid parent has no rows.
  return parent.isValid() ? 0 : int(values_.size());
}

int Series_List_Model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant Series_List_Model::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() != 0) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  // A value as its series file holds it may have white space around it; it is shown, as a
  // card shows it, trimmed.
  return Trim_Str(value(index.row()));
}

QVariant Series_List_Model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section == 0 ? QVariant(title_) : QVariant();
  // Vertical sections show 1-based row numbers, so section 0 reads "1".
  return section + 1;
}

QTableView* Make_Series_Table(Series_List_Model* model, const QString& object_name,
                              QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setObjectName(object_name);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->horizontalHeader()->setStretchLastSection(true);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // One fixed height, the font height plus 6 pixels, lets the view skip measuring each row of a
  // long list.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->verticalHeader()->setVisible(false);
  view->setAlternatingRowColors(true);
  view->setWordWrap(false);
  return view;
}

// Answers an empty list when the view has no selection model.
QList<int> Selected_Rows(const QTableView* view) {
  QList<int> rows;
  if (!view->selectionModel()) return rows;
  for (const QModelIndex& index : view->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Prefers the current row when it is selected; otherwise answers the highest selected row. For
// example, with rows 2 and 7 selected and the current index on row 5, which is not selected, it
// answers 7.
int Last_Selected_Row(const QTableView* view) {
  const QItemSelectionModel* selection = view->selectionModel();
  if (!selection || !selection->hasSelection()) return -1;
  const QModelIndex current = selection->currentIndex();
  if (current.isValid() && selection->isRowSelected(current.row(), {})) return current.row();
  const QList<int> rows = Selected_Rows(view);
  return rows.isEmpty() ? -1 : rows.last();
}

// Any row out of range, -1 included, clears the selection. Otherwise ClearAndSelect with Rows
// replaces the selection with that whole row and makes it current.
void Select_Only_Row(QTableView* view, int row) {
  QItemSelectionModel* selection = view->selectionModel();
  if (!selection) return;
  if (row < 0 || row >= view->model()->rowCount()) {
    selection->clear();
    return;
  }
  const QModelIndex index = view->model()->index(row, 0);
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(index);
}
