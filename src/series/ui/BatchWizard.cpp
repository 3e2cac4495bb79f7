/*
 * A two-screen window for managing batch processing series: the first screen lists the series
 * named by Get_datasheet_File_Name_Array, and the second edits the values of one series. A
 * QStackedWidget holds both screens, and Show_hide_first_screen and Show_hide_Last_screen switch
 * between them only when passed false. The editor keeps the name a series was opened under in the
 * hidden update_list_name field, empty for a new series, so Save_Edited_Series receives both the
 * typed name and the former one. Generating values, importing them and editing a single value
 * happen in other dialogs opened modally from here. Generate_List and Import_Wizard are shared
 * instances, so their flags are set again before each Open_Wnd.
 */
#include "series/ui/BatchWizard.h"

#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "platform/Platform.h"
#include "series/Data_Series_Store.h"
#include "series/Series_Manager_Rules.h"
#include "series/ui/Generate_List.h"
#include "series/ui/Import_Wizard.h"
#include "series/ui/Series_Dialog_Parts.h"
#include "series/ui/Series_List_Model.h"
#include "series/ui/Series_Value_Sheets.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Created on the first call to defaultInstance and returned on every later call, so all callers
// share one window and its state.
BatchWizard* BatchWizard_Instance = nullptr;

const QString List_Empty = QStringLiteral("List is empty.");

// Builds a column with `buttons` at the top and `bottom` pushed to the lower edge by the stretch
// added between them.
QWidget* Button_Column(QWidget* parent, const char* name, const QList<QPushButton*>& buttons,
                       const QList<QPushButton*>& bottom) {
  auto* box = new QWidget(parent);
  box->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  for (QPushButton* button : buttons) column->addWidget(button);
  column->addStretch();
  for (QPushButton* button : bottom) column->addWidget(button);
  return box;
}

}  // namespace

BatchWizard* BatchWizard::defaultInstance() {
  if (!BatchWizard_Instance) BatchWizard_Instance = new BatchWizard;
  return BatchWizard_Instance;
}

// Both Help buttons lead to the same slot, and so do both Close buttons, so the two screens behave
// alike for them.
BatchWizard::BatchWizard() {
  setObjectName(QStringLiteral("BatchWizard"));
  setWindowTitle(QStringLiteral("Batch Processing Series"));
  Series_Dialog_Background(this);
  resize(560, 460);

  // List screen.
  ListData = new Series_List_Model(QStringLiteral("Extension"),
                                   QStringLiteral("Batch Processing Series"), this);
  List = Make_Series_Table(ListData, QStringLiteral("List"), this);
  batch_list_count = new QLabel(this);
  batch_list_count->setObjectName(QStringLiteral("batch_list_count"));
  avl_list_box = new QWidget(this);
  avl_list_box->setObjectName(QStringLiteral("avl_list_box"));
  auto* list_column = new QVBoxLayout(avl_list_box);
  list_column->setContentsMargins(0, 0, 0, 0);
  list_column->addWidget(List);
  list_column->addWidget(batch_list_count);

  QPushButton* create = Named_Button(QStringLiteral("Create Series..."), "CreateSeries_btn", this);
  QPushButton* import = Named_Button(QStringLiteral("Import..."), "Import_btn", this);
  QPushButton* add = Named_Button(QStringLiteral("Add New"), "AddNew_btn", this);
  QPushButton* update = Named_Button(QStringLiteral("Update"), "Update_btn", this);
  QPushButton* remove = Named_Button(QStringLiteral("Delete"), "Delete_List_btn", this);
  QPushButton* help = Named_Button(QStringLiteral("Help"), "Help_btn", this);
  QPushButton* close = Named_Button(QStringLiteral("Close"), "Close_btn", this);
  connect(create, &QPushButton::clicked, this, &BatchWizard::CreateSeries_Btn_Clicked);
  connect(import, &QPushButton::clicked, this, &BatchWizard::Import_Btn_Clicked);
  connect(add, &QPushButton::clicked, this, &BatchWizard::AddNew_Btn_Clicked);
  connect(update, &QPushButton::clicked, this, &BatchWizard::Update_Btn_Clicked);
  connect(remove, &QPushButton::clicked, this, &BatchWizard::Delete_List_Btn_Clicked);
  connect(help, &QPushButton::clicked, this, &BatchWizard::Help_Btn_Clicked);
  connect(close, &QPushButton::clicked, this, &BatchWizard::Close_Btn_Clicked);
  btn_box1 = Button_Column(this, "btn_box1", {create, import, add, update, remove}, {help, close});

  auto* first = new QWidget(this);
  auto* first_row = new QHBoxLayout(first);
  first_row->addWidget(avl_list_box, 1);
  first_row->addWidget(btn_box1);

  // Editor screen.
  batch_list_name = Named_Field("batch_list_name", this);
  // Hidden field holding the name the edited series was opened under. On_Update fills it, and
  // returning to the list screen clears it, so AddNew starts with it empty.
  update_list_name = Named_Field("update_list_name", this);
  update_list_name->hide();
  ListData_value = new Series_List_Model(QStringLiteral("Header"), QStringLiteral("Value"), this);
  List_value = Make_Series_Table(ListData_value, QStringLiteral("List_value"), this);
  batch_value_count = new QLabel(this);
  batch_value_count->setObjectName(QStringLiteral("batch_value_count"));
  list_value_box = new QWidget(this);
  list_value_box->setObjectName(QStringLiteral("list_value_box"));
  auto* value_column = new QVBoxLayout(list_value_box);
  value_column->setContentsMargins(0, 0, 0, 0);
  auto* name_row = new QHBoxLayout;
  name_row->addWidget(new QLabel(QStringLiteral("Series name:"), this));
  name_row->addWidget(batch_list_name, 1);
  value_column->addLayout(name_row);
  value_column->addWidget(List_value);
  value_column->addWidget(batch_value_count);
  value_column->addWidget(update_list_name);

  QPushButton* generate = Named_Button(QStringLiteral("Generate Values..."), "Series_Value_btn", this);
  QPushButton* import_values =
      Named_Button(QStringLiteral("Import Values..."), "Import_Value_btn", this);
  QPushButton* delete_rows = Named_Button(QStringLiteral("Delete Values"), "Delete_Rows_btn", this);
  QPushButton* save = Named_Button(QStringLiteral("Save"), "Save_btn", this);
  QPushButton* export_values = Named_Button(QStringLiteral("Export..."), "Export_Value_btn", this);
  QPushButton* back = Named_Button(QStringLiteral("Back"), "Back_btn", this);
  QPushButton* help2 = Named_Button(QStringLiteral("Help"), "Help_2_btn", this);
  QPushButton* close2 = Named_Button(QStringLiteral("Close"), "Close_2_btn", this);
  connect(generate, &QPushButton::clicked, this, &BatchWizard::Series_Value_Btn_Clicked);
  connect(import_values, &QPushButton::clicked, this, &BatchWizard::Import_Value_Btn_Clicked);
  connect(delete_rows, &QPushButton::clicked, this, &BatchWizard::Delete_Rows_Btn_Clicked);
  connect(save, &QPushButton::clicked, this, &BatchWizard::Save_Btn_Clicked);
  connect(export_values, &QPushButton::clicked, this, &BatchWizard::Export_Value_Btn_Clicked);
  connect(back, &QPushButton::clicked, this, &BatchWizard::Back_Btn_Clicked);
  connect(help2, &QPushButton::clicked, this, &BatchWizard::Help_Btn_Clicked);
  connect(close2, &QPushButton::clicked, this, &BatchWizard::Close_Btn_Clicked);
  btn_box2 = Button_Column(this, "btn_box2", {generate, import_values, delete_rows, save, export_values},
                           {back, help2, close2});

  auto* second = new QWidget(this);
  auto* second_row = new QHBoxLayout(second);
  second_row->addWidget(list_value_box, 1);
  second_row->addWidget(btn_box2);

  // The list screen is added first and the editor second, giving them indexes 0 and 1, which
  // Show_hide_first_screen and Show_hide_Last_screen rely on.
  screens_ = new QStackedWidget(this);
  screens_->addWidget(first);
  screens_->addWidget(second);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(screens_);

  // Both tables share one handler, which tells them apart by the table pointer it is passed.
  connect(List, &QTableView::doubleClicked, this, [this] { doubleClickInTable(List); });
  connect(List_value, &QTableView::doubleClicked, this, [this] { doubleClickInTable(List_value); });

  // The single-value dialog works on the same value model as the editor; its three fields are
  // cached here so OnGetSelected can fill them before showing it.
  Load_Number_Window = new Load_Num_Info(this);
  Update_Value_Wnd = new Update_Ex_Num(ListData_value, this);
  Update_m_ex_num_str = Update_Value_Wnd->m_ex_num_str;
  Update_m_s_number = Update_Value_Wnd->m_s_number;
  Update_m_ex_num_index = Update_Value_Wnd->m_ex_num_index;

  // Sets both count labels from the still-empty models before any list is filled.
  Update_batch_List_Count();
  Update_Value_List_Count();
}

// Each opening runs Check_Path_And_Create_Files before the list is read, and starts on the list
// screen with a fresh list. Run_Modal blocks until Close_Btn_Clicked stops it; then the window is
// hidden and kept for the next call.
void BatchWizard::Open_Wnd() {
  Check_Path_And_Create_Files();
  Show_hide_Last_screen(true);
  Show_hide_first_screen(false);
  Fill_List();
  platform::Run_Modal(this);
  hide();
}

// The list is emptied first, so series that left the folder since the last fill disappear; each
// name is then added through Create_Avail_List.
void BatchWizard::Fill_List() {
  ListData->setValues({});
  for (const QString& name : Get_datasheet_File_Name_Array()) Create_Avail_List(name);
  Update_batch_List_Count();
}

// Only false acts: it shows the list screen and clears the remembered series name. True changes
// nothing.
void BatchWizard::Show_hide_first_screen(bool hide) {
  if (!hide) {
    screens_->setCurrentIndex(0);
    update_list_name->clear();
  }
}

// Only false acts, showing the editor; true changes nothing.
void BatchWizard::Show_hide_Last_screen(bool hide) {
  if (!hide) screens_->setCurrentIndex(1);
}

void BatchWizard::Help_Btn_Clicked() { Open_Help_File(); }

// The editor opens with "Untitled" fully selected, so typing replaces it.
void BatchWizard::AddNew_Btn_Clicked() {
  Show_hide_first_screen(true);
  Show_hide_Last_screen(false);
  batch_list_name->setText(QStringLiteral("Untitled"));
  ListData_value->clear();
  Update_Value_List_Count();
  batch_list_name->setFocus();
  batch_list_name->selectAll();
}

// True only when the list has rows and its last selected row holds a name that is not blank after
// trimming. Otherwise it says why and returns false, also focusing the list when the selection is
// missing.
bool BatchWizard::Batch_List_Selection_Validation() {
  if (ListData->count() == 0) {
    Show_MessageBox(QStringLiteral("Available list is empty."));
    return false;
  }
  const int row = Last_Selected_Row(List);
  if (row >= 0 && !Trim_Str(ListData->value(row)).isEmpty()) return true;
  Show_MessageBox(QStringLiteral("Please select a record from the available list to continue."));
  List->setFocus();
  return false;
}

void BatchWizard::On_Update() {
  if (!Batch_List_Selection_Validation()) return;
  const QString name = Trim_Str(ListData->value(Last_Selected_Row(List)));
  // The series must be readable and writable, as a save will replace it.
  QFile test(Series_Path(name));
  // ExistingOnly keeps the test open from creating a missing file, and isFile turns away a folder
  // of that name. A name that Is_Valid_Series_Name rejects is refused before the file is touched.
  if (!Is_Valid_Series_Name(name) || !QFileInfo(test).isFile() ||
      !test.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
    Show_MessageBox(Series_Access_Error);
    return;
  }
  test.close();
  Show_hide_first_screen(true);
  Show_hide_Last_screen(false);
  batch_list_name->setText(name);
  update_list_name->setText(name);
  const Busy_Cursor busy;
  // The values as the file holds them: saved unchanged, the file stays as it is.
  ListData_value->setValues(Read_Series_Records(name));
  Update_Value_List_Count();
}

// Sets flags on the shared generator before opening it: file_name_required is 1 from here, while
// Series_Value_Btn_Clicked opens the same generator with 0.
void BatchWizard::CreateSeries_Btn_Clicked() {
  Generate_List* generator = Generate_List::defaultInstance();
  generator->file_name_required = 1;
  generator->file_name_Insert = 1;
  generator->Open_Wnd();
}

void BatchWizard::Delete_List_Btn_Clicked() {
  if (!Batch_List_Selection_Validation()) return;
  const QList<int> rows = Selected_Rows(List);
  const int last = Last_Selected_Row(List);
  // Every chosen series is tested before anything goes: one in use keeps them all.
  for (int row : rows) {
    if (Series_Hook_In_Use(ListData->value(row))) {
      Show_MessageBox(Series_Delete_In_Use);
      return;
    }
  }
  if (!Show_YES_NO_MessageBox(
          QStringLiteral("Are you sure want to delete selected Batch Processing Series?")))
    return;
  QStringList kept;
  for (int row : rows) {
    const QString name = ListData->value(row);
    // A name is reported only when deleting failed and its file is still there, so a file that is
    // already gone counts as removed.
    if (!Delete_Series(name) && QFileInfo::exists(Series_Path(name))) kept << name;
  }
  // The list shows what the folder holds now, also when a file could not be removed.
  Fill_List();
  // The row to select is worked out from the last selected row and the count after refilling.
  Select_Only_Row(List, Selection_After_Delete(last, int(ListData->count())));
  if (!kept.isEmpty())
    Show_MessageBox(QStringLiteral("These series could not be deleted: %1.").arg(kept.join(u", ")));
}

void BatchWizard::Close_Btn_Clicked() { platform::Stop_Modal(this, 0); }

// When the editor already holds values, asks through Load_Number_Window: Yes clears them first, No
// keeps them, and any other answer returns false to cancel. An empty editor asks nothing and
// returns true.
bool BatchWizard::Make_Room_For_Values() {
  if (ListData_value->count() > 0) {
    const int answer = platform::Run_Modal(Load_Number_Window);
    Load_Number_Window->hide();
    if (answer == Load_Num_Info::Yes) {
      ListData_value->clear();
      Update_Value_List_Count();
    } else if (answer != Load_Num_Info::No) {
      return false;
    }
  }
  return true;
}

void BatchWizard::Import_Btn_Clicked() {
  Import_Wizard* wizard = Import_Wizard::defaultInstance();
  wizard->file_name_required = 1;
  wizard->file_name_Insert = 1;
  wizard->Open_Wnd();
}

// Opens the same shared import wizard as Import_Btn_Clicked, but with file_name_required set to 0,
// and only after Make_Room_For_Values agrees.
void BatchWizard::Import_Value_Btn_Clicked() {
  if (!Make_Room_For_Values()) return;
  Import_Wizard* wizard = Import_Wizard::defaultInstance();
  wizard->file_name_required = 0;
  wizard->file_name_Insert = 1;
  wizard->Open_Wnd();
}

void BatchWizard::Series_Value_Btn_Clicked() {
  if (!Make_Room_For_Values()) return;
  Generate_List* generator = Generate_List::defaultInstance();
  generator->file_name_required = 0;
  generator->file_name_Insert = 1;
  generator->Open_Wnd();
}

void BatchWizard::Delete_Rows_Btn_Clicked() {
  if (ListData_value->count() == 0) {
    Show_MessageBox(List_Empty);
    List_value->setFocus();
    return;
  }
  const QList<int> rows = Selected_Rows(List_value);
  if (rows.isEmpty()) {
    Show_MessageBox(QStringLiteral("Please select at least one record from the list to continue."));
    List_value->setFocus();
    return;
  }
  // The rows removed are the whole selection, but the selection afterwards is placed from the last
  // selected row and the number of rows left.
  const int last = Last_Selected_Row(List_value);
  ListData_value->removeRows(rows);
  Select_Only_Row(List_value, Selection_After_Delete(last, int(ListData_value->count())));
  Update_Value_List_Count();
}

void BatchWizard::Export_Value_Btn_Clicked() {
  if (ListData_value->count() == 0) {
    Show_MessageBox(List_Empty);
    List_value->setFocus();
    return;
  }
  // The panel writes the file type it was answered with into `type`, which Export_Path and
  // Export_Series_Values then use.
  int type = 0;
  platform::Save_Panel_Options options;
  options.title = QStringLiteral("Export Batch Processing Series");
  options.file_name = Clean_Series_Name(batch_list_name->text());
  options.file_types = Export_Types();
  options.chosen_type = &type;
  const QString chosen = platform::Save_Panel(options);
  raise();
  if (chosen.isEmpty()) return;
  const QString path = Export_Path(chosen, type);
  // The panel confirmed replacing the path it answered; a path whose extension changed
  // after it is asked about here.
  if (path != chosen && QFileInfo::exists(path) &&
      !Show_YES_NO_MessageBox(QStringLiteral("The file already exists. Do you want to replace it?")))
    return;
  bool written = false;
  QString reason;
  {
    const Busy_Cursor busy;
    QStringList values = ListData_value->values();
    for (QString& value : values) value = Trim_Str(value);  // as the list shows them
    written = Export_Series_Values(path, type, values, &reason);
  }
  if (!written) {
    Show_MessageBox(Series_Access_Error_Because(reason));
    return;
  }
  raise();
  // The result is stored in Export_File_Message and Export_File_Path, then shown by the
  // show_export_result hook when one is set; without a hook nothing is shown.
  Export_File_Message.set(QStringLiteral("Record has been exported successfully."));
  Export_File_Path.set(path);
  if (Series_Hooks().show_export_result) Series_Hooks().show_export_result();
}

void BatchWizard::Back_Btn_Clicked() {
  Show_hide_Last_screen(true);
  Show_hide_first_screen(false);
}

void BatchWizard::Save_Btn_Clicked() {
  QStringList values = ListData_value->values();
  // Values go through Drop_Trailing_Blank_Values before the empty check, so only what is left
  // after it decides whether there is anything to save.
  Drop_Trailing_Blank_Values(values);
  if (values.isEmpty()) {
    Show_MessageBox(List_Empty);
    List_value->setFocus();
    return;
  }
  // Passes the typed name and the name the series was opened under, which is empty for a series
  // started with AddNew.
  const Series_Write_Result result = Save_Edited_Series(
      batch_list_name->text(), update_list_name->text(), values);
  if (result != Series_Write_Result::Written) return;  // said why; the editor stays
  raise();
  Show_hide_Last_screen(true);
  Show_hide_first_screen(false);
  Fill_List();
  // Looks the saved series up by its cleaned name, since the refilled list shows names as the
  // folder holds them.
  const int saved = int(ListData->values().indexOf(Clean_Series_Name(batch_list_name->text())));
  Select_Only_Row(List, saved);
}

void BatchWizard::Create_Avail_List(const QString& name) {
  // The count label is refreshed only when appendTrimmed reports more than zero rows added.
  if (ListData->appendTrimmed({name}) > 0) Update_batch_List_Count();
}

void BatchWizard::Create_Value_List(const QString& value) { Append_Values({value}); }

void BatchWizard::Append_Values(const QStringList& values) {
  ListData_value->appendTrimmed(values);
  Update_Value_List_Count();
}

void BatchWizard::Update_Value_List_Count() {
  batch_value_count->setText(QStringLiteral("Total Rows : %1").arg(ListData_value->count()));
}

void BatchWizard::Update_batch_List_Count() {
  batch_list_count->setText(QStringLiteral("Total List : %1").arg(ListData->count()));
}

// Acts only when exactly one row is selected. A double click on the series list opens that series
// in the editor through On_Update; one on the value list opens the single-value dialog.
void BatchWizard::doubleClickInTable(QTableView* table) {
  const QList<int> rows = Selected_Rows(table);
  if (rows.isEmpty()) return;
  if (rows.size() > 1) {
    Show_MessageBox(QStringLiteral("Please select only one record to update."));
    return;
  }
  if (table == List)
    On_Update();
  else if (table == List_value)
    OnGetSelected();
}

// Fills the dialog's text fields with the trimmed value and its index field with the row number,
// then runs the dialog modally and hides it once the run ends.
void BatchWizard::OnGetSelected() {
  if (ListData_value->count() == 0) return;
  const int row = Last_Selected_Row(List_value);
  if (row < 0) return;
  const QString value = Trim_Str(ListData_value->value(row));
  Update_m_ex_num_str->setText(value);
  Update_m_s_number->setText(value);
  Update_m_ex_num_index->setText(QString::number(row));
  Update_m_ex_num_str->setFocus();
  platform::Run_Modal(Update_Value_Wnd);
  Update_Value_Wnd->hide();
}
