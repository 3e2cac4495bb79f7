/*
 * Turns a workbook's sheet into series: a checkable table model lists the sheet's columns with
 * editable series names, the workbook is opened, its titles and rows are read, limits are checked
 * before values are made, and chosen columns are written as series files all or none. Calls go in
 * order: Open_Workbook, then Sheet_Titles for the chosen sheet, then Sheet_Data_Rows. An .ods or
 * .xml file is read whole into one function-local table that Open_Workbook resets each time; while
 * it is open, the later two answer from it instead of the workbook reader. Write_Column_Series
 * checks every column before its first write and puts back earlier writes when one fails.
 */
#include "series/Sheet_Import.h"

#include "model/Common_Functions.h"
#include "platform/Bounded_File.h"
#include "platform/Whole_File.h"
#include "series/Cell_Reference.h"
#include "model/Shared_Design_State.h"
#include "series/Data_From_Excel.h"
#include "series/Data_Series_Store.h"
#include "series/Import_Text.h"
#include "series/Series_Manager_Rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <optional>

#include <type_traits>

const QString Picker_No_Column = QStringLiteral("There is no column.");
const QString Picker_No_Selection = QStringLiteral("No column is selected.");
const QString Picker_Select_List = QStringLiteral("Please select list name.");
const QString Picker_No_Sheet_Data = QStringLiteral(
    "There is no data in selected sheet.\nPlease select another Sheet/Excel File.\nEither file "
    "is corrupted or selected file contains invalid characters.");

// ---- The column list ----------------------------------------------------------------------

Sheet_Column_List::Sheet_Column_List(bool with_header, QObject* parent)
    : QAbstractTableModel(parent), with_header_(with_header) {}

// The model is rebuilt in one reset. A title that Trim_Str leaves empty becomes "Untitled Column
// N" with N counted from 1, so a blank third title gives "Untitled Column 3". The series name
// keeps the title untrimmed when it is not blank, and the placeholder otherwise.
void Sheet_Column_List::Set_Titles(const QStringList& titles) {
  beginResetModel();
  rows_.clear();
  for (qsizetype j = 0; j < titles.size(); ++j) {
    Row row;
    row.title = Trim_Str(titles.at(j));
    if (row.title.isEmpty()) row.title = QStringLiteral("Untitled Column %1").arg(j + 1);
    row.header = Trim_Str(titles.at(j)).isEmpty() ? row.title : titles.at(j);
    rows_ << row;
  }
  endResetModel();
}

// One dataChanged covers every row, for the check state alone. It is skipped on an empty list,
// where index(count() - 1, 0) would point at row -1.
void Sheet_Column_List::Set_All(bool state) {
  for (Row& row : rows_) row.state = state;
  if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(count() - 1, 0), {Qt::CheckStateRole});
}

// A row outside the list reads as unticked (0) instead of failing.
int Sheet_Column_List::Get_Selection_State(int j) const {
  return j >= 0 && j < count() && rows_.at(j).state ? 1 : 0;
}

bool Sheet_Column_List::Check_For_One_Extension_Selection() const { return !Ticked().isEmpty(); }

// The ticked rows' indexes, in row order; the list is empty when none is ticked.
QList<int> Sheet_Column_List::Ticked() const {
  QList<int> ticked;
  for (int j = 0; j < count(); ++j)
    if (rows_.at(j).state) ticked << j;
  return ticked;
}

int Sheet_Column_List::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

int Sheet_Column_List::columnCount(const QModelIndex& parent) const {
  // Column 0 holds the check box, column 1 the title, and column 2 the series name, which is only
  // shown when the list was made with_header.
  return parent.isValid() ? 0 : (with_header_ ? 3 : 2);
}

// Column 0 answers only the check state. Every other column answers display and edit: column 1
// gives the title, and any other column gives the series name.
QVariant Sheet_Column_List::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const Row& row = rows_.at(index.row());
  if (index.column() == 0) {
    if (role == Qt::CheckStateRole) return row.state ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return index.column() == 1 ? row.title : row.header;
}

// Only two changes are taken: the tick in column 0 and an edit of the series name in column 2.
// Anything else returns false and emits nothing. A tick counts only when its value equals
// Qt::Checked, so a partial check state unticks the row.
bool Sheet_Column_List::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
    Show_NSLog_Message(QStringLiteral("Invalid parameter not satisfying: row within the column list"));
    return false;
  }
  Row& row = rows_[index.row()];
  if (index.column() == 0 && role == Qt::CheckStateRole) {
    row.state = value.toInt() == Qt::Checked;
  } else if (index.column() == 2 && role == Qt::EditRole) {
    row.header = value.toString();
  } else {
    return false;
  }
  emit dataChanged(index, index, {role});
  return true;
}

QVariant Sheet_Column_List::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 0: return QString();
    case 1: return QStringLiteral("Column");
    case 2: return QStringLiteral("Series Name");
    default: return {};
  }
}

// Every valid cell is enabled and selectable; only column 0 can be ticked and only column 2 can be
// edited.
Qt::ItemFlags Sheet_Column_List::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
  if (index.column() == 2) flags |= Qt::ItemIsEditable;
  return flags;
}

// ---- Reading the workbook -----------------------------------------------------------------

namespace {

// Runs a read of the workbook reader; a failure is logged, its reason goes to *reason, and
// it gives the fallback.
template <typename Read, typename Result = std::invoke_result_t<Read>>
Result Logged(Read read, QString* reason = nullptr, Result fallback = {}) {
  // Spreadsheet_Error is caught first for its own reason, and std::bad_alloc before
  // std::exception, because it derives from it and would otherwise report its bare what() text.
  // Any exception outside std::exception is not caught here.
  QString why;
  try {
    return read();
  } catch (const Spreadsheet_Error& error) {
    why = error.reason();
  } catch (const std::bad_alloc&) {
    why = QStringLiteral("There is not enough memory to read it.");
  } catch (const std::exception& error) {
    why = QString::fromUtf8(error.what());
  }
  Show_NSLog_Message(why);
  if (reason) *reason = why;
  return fallback;
}

// An OpenDocument spreadsheet or an XML Spreadsheet 2003 is read whole when it is opened:
// its first table stands for the one sheet the pickers show.
struct Single_Table {
  // While true, Sheet_Titles and Sheet_Data_Rows take their answers from rows and notes here, not
  // from the workbook reader.
  bool open = false;
  Sheet_Rows rows;
  Sheet_Notes notes;
};

// One table is shared by every call, so only one .ods or .xml workbook is open at a time.
Single_Table& Opened_Table() {
  static Single_Table table;
  return table;
}

}  // namespace

const QStringList& Import_Workbook_Extensions() {
  // Only all-lower and all-upper spellings are listed, so a mixed case such as "Xlsx" is not among
  // them.
  static const QStringList extensions = {"xlsx", "XLSX", "ods", "ODS", "xml", "XML"};
  return extensions;
}

Workbook_Sheets Open_Workbook(const QString& path) {
  Workbook_Sheets result;
  Single_Table& table = Opened_Table();
  // The table is cleared first, so a table left from an earlier .ods file cannot answer for the
  // workbook opened now.
  table = {};
  // The suffix is lowered, so "ODS" and "ods" take the same road. Every suffix but ods and xml
  // goes to the workbook reader.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("ods") || suffix == QLatin1String("xml")) {
    QString reason;
    const bool read = Logged(
        [&] {
          table.rows = suffix == QLatin1String("ods")
                           ? SpreadsheetWriter::ReadODS(path, &table.notes)
                           : SpreadsheetWriter::ReadWorksheetXML2004(path, &table.notes);
          return true;
        },
        &reason, false);
    // A read that threw may have filled part of the table; it is cleared again so that open stays
    // false.
    if (!read) {
      table = {};
      // The reason names the file, as the workbook reader's do.
      const QString shown = QDir::toNativeSeparators(path);
      // A reason "bad archive" for C:/a.ods becomes "C:\a.ods: bad archive", with the native
      // separators; a reason that already names the path is kept as it is.
      if (!reason.contains(shown)) reason = shown + QStringLiteral(": ") + reason;
      result.error = With_Reason(Import_File_Corrupted, reason);
      return result;
    }
    table.open = true;
    // The single name stands for the first table, the one sheet offered.
    result.sheets = {QStringLiteral("sheet1")};
    return result;
  }
  QString reason;
  // Logged gives an empty list with a reason when the reader throws. A reader that succeeds yet
  // lists no sheet leaves reason empty, so one is made below.
  result.sheets = Logged(
      [&] {
        SpreadsheetWriter::ReadWorkbook(path, true);
        return SpreadsheetWriter::Worksheet_Names();
      },
      &reason);
  if (result.sheets.isEmpty()) {
    if (reason.isEmpty()) {
      reason = QStringLiteral("%1 holds no worksheet.").arg(QDir::toNativeSeparators(path));
      Show_NSLog_Message(reason);
    }
    result.error = With_Reason(Import_File_Corrupted, reason);
  }
  return result;
}

QStringList Sheet_Titles(int position, QString* reason) {
  // The 1-based sheet number is set before anything else, even when the single table answers, so
  // position 0 sets 1.
  Excel_Sheet_Number = position + 1;
  if (reason) reason->clear();
  // The first row of the table holds the titles; an empty table gives none.
  if (const Single_Table& table = Opened_Table(); table.open)
    return table.rows.isEmpty() ? QStringList() : table.rows.first();
  const Sheet_Rows titles =
      Logged([] { return SpreadsheetWriter::ReadData_only_column(); }, reason);
  return titles.isEmpty() ? QStringList() : titles.first();
}

Sheet_Rows Sheet_Data_Rows(QString* reason, Sheet_Notes* notes) {
  if (reason) reason->clear();
  if (notes) *notes = {};
  if (const Single_Table& table = Opened_Table(); table.open) {
    if (notes) *notes = table.notes;
    return table.rows;
  }
  // Notes are asked of the reader only when rows came back.
  Sheet_Rows rows = Logged([] { return SpreadsheetWriter::ReadWorkbook(QString(), false); }, reason);
  if (notes && !rows.isEmpty()) *notes = SpreadsheetWriter::Read_Notes();
  return rows;
}

// Empty paragraphs are dropped before the join, so {"A", "", "B"} gives "A\n\nB" with no stray
// blank lines.
QString Import_Closing_Note(const QStringList& paragraphs) {
  QStringList said;
  for (const QString& paragraph : paragraphs)
    if (!paragraph.isEmpty()) said << paragraph;
  return said.join(QStringLiteral("\n\n"));
}

QString With_Reason(const QString& message, const QString& reason) {
  return reason.isEmpty() ? message : message + QStringLiteral("\n\n") + reason;
}

// ---- Values ---------------------------------------------------------------------------------

const QString Import_Too_Many_Sheet_Values = QStringLiteral(
    "The chosen columns hold more than 1,000,000 values. A series can have at most 1,000,000 "
    "values.");

namespace {

// The part of a cell Trim_Str keeps, without copying it.
QStringView trimmed_view(const QString& cell) {
  // White space is cut from both ends first, then control and format characters; white space found
  // inside those characters is left as it is.
  QStringView view(cell);
  while (!view.isEmpty() && view.front().isSpace()) view = view.sliced(1);
  while (!view.isEmpty() && view.back().isSpace()) view.chop(1);
  const auto control = [](QChar c) {
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
  };
  while (!view.isEmpty() && control(view.front())) view = view.sliced(1);
  while (!view.isEmpty() && control(view.back())) view.chop(1);
  return view;
}

}  // namespace

QString Import_Values_Refusal(const Sheet_Rows& rows, const QList<int>& columns, bool header_on,
                              qint64* count_out) {
  // Row 0 is the header row when header_on is set and gives no values.
  const qsizetype first = header_on ? 1 : 0;
  // How many values, and what the series file would hold, before any value is made: a
  // cell's text is shared with the sheet, its trimmed copy would not be.
  qint64 count = 0;
  // Every cell that exists in a chosen column counts, empty ones too, because empty cells keep
  // their places among the values. A column outside a row, or a negative one, counts nothing.
  for (qsizetype r = first; r < rows.size(); ++r)
    for (int column : columns)
      if (column >= 0 && column < rows.at(r).size()) ++count;
  if (count_out) *count_out = count;
  if (count > Import_Max_Values) return Import_Too_Many_Sheet_Values;
  // The loops below stop as soon as extent.past() is true; the refusal comes from
  // extent.Refusal().
  Series_Extent extent;
  // A cell with line breaks is measured as written, its breaks kept: a copy made once for a
  // text many cells share, the latest copies kept alive while the extent may remember them
  // by their data.
  struct Kept_Copy {
    const QChar* from = nullptr;
    qsizetype size = -1;
    QString value;
  };
  // A ring of 8 copies: the ninth different text takes slot 0 again (8 % 8), so the most recent
  // copies stay alive.
  std::array<Kept_Copy, 8> kept;
  size_t next_kept = 0;
  for (qsizetype r = first; r < rows.size() && !extent.past(); ++r) {
    const QStringList& row = rows.at(r);
    for (int column : columns) {
      if (column < 0 || column >= row.size()) continue;
      // The part kept is what the file holds (a shared text is measured once).
      const QStringView trimmed = trimmed_view(row.at(column));
      if (!Has_Line_Break(trimmed)) {
        extent.Add(trimmed);
      } else {
        // A copy is found by data pointer and size. Cells that share one string's data reuse it,
        // while equal texts held in separate strings are copied again.
        auto copy = std::find_if(kept.begin(), kept.end(), [&](const Kept_Copy& k) {
          return k.from == trimmed.data() && k.size == trimmed.size();
        });
        if (copy == kept.end()) {
          copy = kept.begin() + next_kept++ % kept.size();
          *copy = {trimmed.data(), trimmed.size(), Keep_Line_Breaks(trimmed.toString())};
        }
        extent.Add(copy->value);
      }
      if (extent.past()) break;
    }
  }
  return extent.Refusal();
}

// The refusal is checked first, so values are only made for columns within the limits; count from
// that check sizes the list ahead.
Import_Values Row_Major_Values(const Sheet_Rows& rows, const QList<int>& columns, bool header_on) {
  Import_Values taken;
  qint64 count = 0;
  taken.refusal = Import_Values_Refusal(rows, columns, header_on, &count);
  if (!taken.refusal.isEmpty()) return taken;
  const qsizetype first = header_on ? 1 : 0;
  taken.values.reserve(count);
  const QChar* last_from = nullptr;
  qsizetype last_size = -1;
  QString last_kept;
  for (qsizetype r = first; r < rows.size(); ++r) {
    const QStringList& row = rows.at(r);
    for (int column : columns) {
      if (column < 0 || column >= row.size()) continue;
      const QString& cell = row.at(column);
      QString value = Trim_Str(cell);
      // The break is looked for in the trimmed value, so a line break inside the trimmed white
      // space alone leaves the value as it is.
      if (Has_Line_Break(value)) {
        // A text many cells share is kept once, and shared by their values.
        if (cell.constData() != last_from || cell.size() != last_size) {
          last_from = cell.constData();
          last_size = cell.size();
          last_kept = Keep_Line_Breaks(value);
        }
        value = last_kept;
        ++taken.line_break_values;
      }
      taken.values << std::move(value);
    }
  }
  // Empty cells keep the rows' places; those after the last value hold none.
  Drop_Trailing_Blank_Values(taken.values);
  return taken;
}

Import_Values Column_Values(const Sheet_Rows& rows, int column, bool header_on) {
  return Row_Major_Values(rows, {column}, header_on);
}

// Rows that have no cells at all are not counted; a row of empty cells still counts.
// Data_Table_Rows_Of skips the same rows.
qsizetype Data_Table_Row_Count(const Sheet_Rows& rows, bool header_on) {
  qsizetype count = 0;
  for (qsizetype r = header_on ? 1 : 0; r < rows.size(); ++r)
    if (!rows.at(r).isEmpty()) ++count;
  return count;
}

Data_Table_Rows Data_Table_Rows_Of(const Sheet_Rows& rows, const QList<int>& columns,
                                   bool header_on) {
  // Made straight from the sheet's rows: no copy of the chosen cells on the way.
  Data_Table_Rows made;
  made.reserve(Data_Table_Row_Count(rows, header_on));
  for (qsizetype r = header_on ? 1 : 0; r < rows.size(); ++r) {
    const QStringList& row = rows.at(r);
    // Rows are numbered from 1 over the rows kept, so an empty sheet row leaves no gap: rows 1,
    // (empty), 3 get the numbers 1 and 2.
    if (!row.isEmpty()) made.append(Data_From_Excel::Make_Row(int(made.size()) + 1, row, columns));
  }
  return made;
}

void Fill_Data_Table(Data_From_Excel& table, const Data_Table_Rows& made,
                     const QStringList& titles) {
  // The table's views see one reset, never 100,000 single inserts.
  table.Set_Columns(titles);
  // The columns are set before the rows, so the rows arrive in a table that already has its
  // columns.
  table.setListData(made);
}

void Fill_Data_Table(Data_From_Excel& table, const Sheet_Rows& rows, const QList<int>& columns,
                     const QStringList& titles, bool header_on) {
  Fill_Data_Table(table, Data_Table_Rows_Of(rows, columns, header_on), titles);
}

Column_Import Write_Column_Series(const Sheet_Rows& rows, const QList<Column_Series>& columns,
                                  bool header_on) {
  Column_Import result;
  // Every check comes before the first write, so that the import writes all its columns or
  // none.
  QStringList names, invalid, twice, in_use, existing;
  for (const Column_Series& column : columns) {
    // A column without a valid name is skipped, so names can end up shorter than columns; the size
    // check below only runs when none was skipped.
    const QString name = Clean_Series_Name(column.name);
    if (!Is_Valid_Series_Name(name)) {
      invalid << QStringLiteral("Column %1").arg(column.column + 1);
      continue;
    }
    // Names are compared without case, and the spelling listed is the earlier one: "Data", "data",
    // "DATA" list "Data" once.
    for (const QString& earlier : names)  // named as the first column that has it
      if (earlier.compare(name, Qt::CaseInsensitive) == 0 && !twice.contains(earlier)) twice << earlier;
    names << name;
    // A series that does not exist yet is neither in use nor replaced, so it is neither tested nor
    // asked about.
    if (!QFile::exists(Series_Path(name))) continue;
    if (Series_Hook_In_Use(name))
      in_use << name;
    else
      existing << name;
  }
  const QString nothing = QStringLiteral("Nothing was imported: every series is as it was.\n\n");
  // Columns a series file cannot hold are refused before any question or write.
  QStringList too_large;
  // With an invalid name, names.at(i) would no longer belong to columns.at(i), so this loop is
  // skipped and the name refusal follows.
  for (qsizetype i = 0; i < columns.size() && invalid.isEmpty(); ++i) {
    const QString refusal = Import_Values_Refusal(rows, {columns.at(i).column}, header_on);
    if (!refusal.isEmpty())
      too_large << QStringLiteral("%1 (column %2): %3")
                       .arg(names.at(i), Column_Letters(columns.at(i).column + 1), refusal);
  }
  // Columns that are too large are refused alone, before and instead of the name problems.
  if (!too_large.isEmpty()) {
    result.refusal = nothing + QStringLiteral("These columns cannot be series:\n%1\n\nUntick them, "
                                              "then press OK again.")
                                   .arg(too_large.join(u'\n'));
    return result;
  }
  if (!invalid.isEmpty() || !twice.isEmpty() || !in_use.isEmpty()) {
    result.refusal = nothing;
    if (!in_use.isEmpty())
      result.refusal += QStringLiteral("These series are used by objects of the design, and a series "
                                       "in use cannot be replaced:\n%1\n\n")
                            .arg(in_use.join(QStringLiteral(", ")));
    if (!invalid.isEmpty())
      result.refusal += QStringLiteral("These columns have no valid series name:\n%1\n\n")
                            .arg(invalid.join(QStringLiteral(", ")));
    if (!twice.isEmpty())
      result.refusal += QStringLiteral("These series names are given to more than one column:\n%1\n\n")
                            .arg(twice.join(QStringLiteral(", ")));
    result.refusal += QStringLiteral("Give these columns other names in the Series Name column, or "
                                     "untick them, then press OK again.");
    return result;
  }
  if (!existing.isEmpty()) {
    const QString text =
        QStringLiteral("These series already exist:\n%1\n\nYes replaces them with the sheet's "
                       "columns and imports every chosen column.\nNo imports nothing and leaves every "
                       "series as it is.")
            .arg(existing.join(QStringLiteral(", ")));
    // Only an answer of 1 goes on to the writes; any other answer returns with no refusal and
    // nothing written.
    if (Ask_Long_Question(QStringLiteral("Batch Processing Series already exists :"), text, false) != 1)
      return result;
  }

  // The writes; a failure puts back what the import had written before it.
  struct Written {
    QString path;
    // On a failure, a new series is deleted and an old one is written back from these bytes.
    std::optional<QByteArray> old;  // none: the series was new
  };
  QList<Written> done;
  for (qsizetype i = 0; i < columns.size(); ++i) {
    const QString path = Series_Path(names.at(i));
    Written entry{path, std::nullopt};
    // The old series is kept to be put back; it is read as every series file is (a FIFO
    // or a device there is refused at once, not waited on).
    if (QFileInfo::exists(path)) {
      QByteArray bytes;
      QString why;
      if (!Read_Bounded_File(path, Series_Max_Bytes, &bytes, &why))
        result.refusal = nothing + QStringLiteral("The series %1 cannot be read (%2).")
                                       .arg(names.at(i), why);
      else
        entry.old = std::move(bytes);
    }
    QString reason;
    // The write is skipped when reading the old file has already failed.
    if (result.refusal.isEmpty()) {
      const Import_Values taken = Column_Values(rows, columns.at(i).column, header_on);
      if (Write_Series_File(path, taken.values, &reason))
        result.line_break_values += taken.line_break_values;
      else
        result.refusal = nothing + QStringLiteral("The series %1 cannot be written (%2).")
                                       .arg(names.at(i), reason);
    }
    if (!result.refusal.isEmpty()) {
      // Only earlier columns are in done; the column that failed was never added to it.
      for (const Written& w : done) {
        QString why;
        if (!w.old) {
          // A failed delete is reported only when the file is still there afterwards.
          if (!Delete_File(w.path) && QFileInfo::exists(w.path))
            result.refusal +=
                QStringLiteral("\nThe new series file %1 could not be removed.").arg(w.path);
        } else if (!Write_Whole_File(w.path, *w.old, &why))
          result.refusal += QStringLiteral("\nThe series file %1 could not be put back (%2).")
                                .arg(w.path, why);
      }
      return result;
    }
    done << entry;
  }
  // Set only once every chosen column has been written.
  result.written = true;
  return result;
}

Long_Question& Long_Question_Hook() {
  static Long_Question hook;
  return hook;
}

int Ask_Long_Question(const QString& title, const QString& text, bool show_apply) {
  // A set hook gives its own answer. Otherwise a yes/no box gives 1 for yes and 0 for no, and the
  // title and show_apply are not used.
  if (Long_Question_Hook()) return Long_Question_Hook()(title, text, show_apply);
  return Show_YES_NO_MessageBox(text) ? 1 : 0;
}
