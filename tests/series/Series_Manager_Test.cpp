// The series manager: its list of series, the editor's load, save (also under another name),
// delete and export, the edit sheet and the clear-or-keep question; and the series viewer.

#include "model/Common_Functions.h"
#include "series/Series_Manager_Rules.h"
#include "series/ui/BatchWizard.h"
#include "series/ui/Generate_List.h"
#include "series/ui/Series_List_Model.h"
#include "series/ui/Series_Value_Sheets.h"
#include "series/ui/View_Data_Series.h"

#include "Series_Dialog_Fixture.h"
#include "Series_Test_Support.h"
#include "support/File_Size_Limit.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>

using namespace series_test;

namespace {

// Selects the rows of the view, `last` the one selected last.
void Select(QTableView* view, const QList<int>& rows, int last) {
  // clear() drops both the selection and the current index, so nothing chosen by an earlier call
  // carries over into this one.
  QItemSelectionModel* selection = view->selectionModel();
  selection->clear();
  for (int row : rows)
    selection->select(view->model()->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Making `last` current with the Select flag keeps it selected. With a negative `last` the view
  // has no current row at all.
  if (last >= 0)
    selection->setCurrentIndex(view->model()->index(last, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> Selected(QTableView* view) { return Selected_Rows(view); }

// The texts the view shows, row by row.
QStringList Shown(QTableView* view) {
  // Reads the display text in column 0 of each row, which can differ from the stored values; the
  // editor shows them trimmed.
  QStringList shown;
  for (int row = 0; row < view->model()->rowCount(); ++row)
    shown << view->model()->index(row, 0).data().toString();
  return shown;
}

class SeriesManager : public Series_Dialog_Test {
 protected:
  // The manager comes from defaultInstance, so its value list and its field for the loaded series
  // name are emptied here. Otherwise values and a loaded name left by an earlier test would still
  // be there.
  void SetUp() override {
    Series_Dialog_Test::SetUp();
    manager_ = BatchWizard::defaultInstance();
    manager_->ListData_value->clear();
    manager_->update_list_name->clear();
  }
  // Opens the manager's list of the series files, as Open_Wnd does.
  void show_list(const std::map<QString, QByteArray>& files) {
    for (const auto& [name, bytes] : files) Write_File(series_file(name), bytes);
    // Open_Wnd runs the manager as a modal window, and this hook closes it at once so the call
    // returns with the list already filled. The hook is removed afterwards so that later modal
    // windows, such as the edit sheet, are not closed by it.
    platform_.on_run_modal = [this](QObject* window) {
      if (window == manager_) manager_->Close_Btn_Clicked();
      return -1;
    };
    manager_->Open_Wnd();
    platform_.on_run_modal = nullptr;
  }
  // Loads the series into the editor as a double click on its row does.
  void load(const QString& name) {
    // The row is found by name in the manager's list model, so the name must already be listed. A
    // failing ASSERT here returns only from load, and the test goes on.
    const int row = int(manager_->ListData->values().indexOf(name));
    ASSERT_GE(row, 0) << name;
    // Exactly one row is selected and current, as a double click needs.
    Select(manager_->List, {row}, row);
    manager_->doubleClickInTable(manager_->List);
  }
  QStringList values() const { return manager_->ListData_value->values(); }
  QStringList listed() const { return manager_->ListData->values(); }

  BatchWizard* manager_ = nullptr;
};

TEST_F(SeriesManager, OpensOnTheListOfSeries) {
  // The first call lists an empty folder. The second lists three files in the order A, b, c,
  // counts the empty file "c" as well, and leaves out the subfolder "folder".
  show_list({});
  EXPECT_EQ(manager_->batch_list_count->text(), "Total List : 0");
  EXPECT_TRUE(manager_->avl_list_box->isVisibleTo(manager_));
  EXPECT_FALSE(manager_->list_value_box->isVisibleTo(manager_));

  QDir().mkpath(Data_Folder_Path + "/folder");
  show_list({{"b", "1\n"}, {"A", "2\n"}, {"c", ""}});
  EXPECT_EQ(listed(), (QStringList{"A", "b", "c"}));
  EXPECT_EQ(manager_->batch_list_count->text(), "Total List : 3");
  // Each show_list call runs the manager once as a modal window.
  EXPECT_EQ(platform_.modal_runs.count(manager_), 2);
  EXPECT_TRUE(QFileInfo(Data_Folder_Path + "/../Background").isDir());  // data folders made
}

TEST_F(SeriesManager, LoadsASeriesIntoTheEditor) {
  // A .csv file in the data folder is listed too, under its base name.
  Write_File(Data_Folder_Path + "/notes.csv", "x\n");
  show_list({{"Guests", "a\n\n b \n"}});
  load("Guests");
  // Each line is a record in its place, held as the file has it and shown trimmed.
  EXPECT_EQ(values(), (QStringList{"a", "", " b "}));
  EXPECT_EQ(Shown(manager_->List_value), (QStringList{"a", "", "b"}));
  EXPECT_EQ(manager_->batch_value_count->text(), "Total Rows : 3");
  EXPECT_EQ(manager_->batch_list_name->text(), "Guests");
  EXPECT_EQ(manager_->update_list_name->text(), "Guests");
  EXPECT_TRUE(manager_->list_value_box->isVisibleTo(manager_));
  // Back returns to the list screen and forgets the loaded name, but it leaves the values in the
  // model.
  manager_->Back_Btn_Clicked();
  EXPECT_EQ(manager_->update_list_name->text(), "");
  EXPECT_EQ(values(), (QStringList{"a", "", " b "}));  // Back drops nothing

  // "notes.csv" is listed as "notes", whose series file "notes.txt" does not exist.
  load("notes");
  // A failed load shows a message and keeps the list screen.
  EXPECT_EQ(platform_.messages, QStringList{"\nError in file accessing."});
  EXPECT_TRUE(manager_->avl_list_box->isVisibleTo(manager_));
}

TEST_F(SeriesManager, SelectionChecksAndDoubleClicks) {
  show_list({});
  // The expected messages come in order from Update on the empty list, Update with no row
  // selected, and a double click with two rows selected.
  manager_->Update_Btn_Clicked();
  show_list({{"a", "1\n"}, {"b", "2\n"}});
  Select(manager_->List, {}, -1);
  manager_->Update_Btn_Clicked();
  Select(manager_->List, {0, 1}, 1);
  manager_->doubleClickInTable(manager_->List);
  Select(manager_->List, {}, -1);
  manager_->doubleClickInTable(manager_->List);  // nothing selected: nothing happens
  EXPECT_EQ(platform_.messages,
            (QStringList{"\nAvailable list is empty.",
                         "\nPlease select a record from the available list to continue.",
                         "\nPlease select only one record to update."}));
  EXPECT_TRUE(manager_->avl_list_box->isVisibleTo(manager_));
}

// Saving a loaded series that was not changed writes the bytes it was read from: the blanks
// around its values are part of them.
TEST_F(SeriesManager, ASeriesSavedUnchangedKeepsItsBytes) {
  // Blanks at the ends of lines, a tab, a blank line inside and blank lines at the start must all
  // come back. The trimmed values that are shown are not what gets written.
  const QByteArray kept[] = {"  Ann \nBob\t\n", "a\n\n b \n", "\n\nx\n"};
  for (const QByteArray& bytes : kept) {
    SCOPED_TRACE(bytes.toStdString());
    show_list({{"Guests", bytes}});
    load("Guests");
    // Cleared so that only what the save itself says is checked; an unchanged save asks nothing
    // and says nothing.
    platform_.messages.clear();
    manager_->Save_Btn_Clicked();
    EXPECT_EQ(platform_.messages, QStringList());
    EXPECT_EQ(Read_File(series_file("Guests")), bytes);
  }
}

TEST_F(SeriesManager, SavesUnderItsOwnAnotherAndANewName) {
  // Each case gives a way of saving: the series loaded (or Add New), the name typed, the queued
  // yes/no answers, the questions and messages expected, and the series files expected afterwards.
  const struct {
    const char* name;
    QString load;  // "" for Add New
    QString typed;
    std::deque<bool> answers;
    QStringList questions;
    QStringList messages;
    std::map<QString, QByteArray> files;  // the series folder afterwards
    bool saved;
  } cases[] = {
      {"own name", "Guests", "Guests", {}, {}, {},
       {{"Guests", "a\nb\n"}, {"Other", "o\n"}}, true},
      {"another series, yes", "Guests", "Other", {true}, {Series_Replace_Question}, {},
       {{"Guests", "g1\ng2\n"}, {"Other", "a\nb\n"}}, true},
      {"another series, no", "Guests", "Other", {false}, {Series_Replace_Question}, {},
       {{"Guests", "g1\ng2\n"}, {"Other", "o\n"}}, false},
      {"new name renames", "Guests", " Renamed? ", {}, {}, {},
       {{"Other", "o\n"}, {"Renamed?", "a\nb\n"}}, true},
      {"new series onto an existing one", "", "Other", {true}, {Series_Replace_Question}, {},
       {{"Guests", "g1\ng2\n"}, {"Other", "a\nb\n"}}, true},
      {"new series, new name", "", "Fresh", {}, {}, {},
       {{"Fresh", "a\nb\n"}, {"Guests", "g1\ng2\n"}, {"Other", "o\n"}}, true},
      {"invalid name", "Guests", "../x", {}, {}, {"\nPlease enter list name."},
       {{"Guests", "g1\ng2\n"}, {"Other", "o\n"}}, false},
  };
  // Examples: " Renamed? " is trimmed, written as "Renamed?.txt", and the loaded "Guests.txt" is
  // removed. "../x" is refused as a name and nothing changes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same two series, with whatever the previous case wrote removed.
    QDir(Data_Folder_Path).removeRecursively();
    show_list({{"Guests", "g1\ng2\n"}, {"Other", "o\n"}});
    if (c.load.isEmpty())
      manager_->AddNew_Btn_Clicked();
    else
      load(c.load);
    // The values are replaced after loading, so every save that goes ahead writes the file
    // "a\nb\n".
    manager_->ListData_value->setValues({"a", "b"});
    manager_->batch_list_name->setText(c.typed);
    platform_.questions.clear();
    platform_.messages.clear();
    // Answers to yes/no questions are queued, one for each question asked.
    platform_.yes_no_answers = c.answers;
    manager_->Save_Btn_Clicked();
    EXPECT_EQ(platform_.questions, c.questions);
    EXPECT_EQ(platform_.messages, c.messages);
    // std::map iterates by name, so `tree` lists the expected files in name order for the
    // comparison with Tree.
    QStringList tree;
    for (const auto& [name, bytes] : c.files) {
      tree << name + ".txt";
      EXPECT_EQ(Read_File(series_file(name)), bytes) << name;
    }
    EXPECT_EQ(Tree(Data_Folder_Path), tree);
    // A save shows the list screen with the fresh list; a refusal keeps the editor.
    EXPECT_EQ(manager_->avl_list_box->isVisibleTo(manager_), c.saved);
    if (c.saved) {
      // After a save the list is read again, so its count is the number of files now in the
      // folder.
      EXPECT_EQ(manager_->batch_list_count->text(),
                QStringLiteral("Total List : %1").arg(c.files.size()));
    } else {
      EXPECT_EQ(values(), (QStringList{"a", "b"}));
    }
  }
}

TEST_F(SeriesManager, SaveRefusals) {
  // bind marks "Bound" as a series in use, and each case below must be refused before any question
  // is asked.
  show_list({{"Bound", "b\n"}, {"Guests", "g\n"}});
  bind("Bound");
  const struct {
    const char* name;
    QString load, typed;
    QStringList messages;
  } cases[] = {
      {"loaded series in use", "Bound", "Elsewhere",
       {"\nBatch Processing Series can't be update because it is currently in use."}},
      {"target series in use", "Guests", "Bound",
       {"\nBatch Processing Series can't be update because it is currently in use."}},
      {"new series onto one in use", "", "Bound",
       {"\nBatch Processing Series can't be update because it is currently in use."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.load.isEmpty())
      manager_->AddNew_Btn_Clicked();
    else
      load(c.load);
    manager_->ListData_value->setValues({"new"});
    manager_->batch_list_name->setText(c.typed);
    platform_.messages.clear();
    // A default "yes" would let any question that was asked go ahead, so the empty-questions check
    // shows that the refusal comes first.
    platform_.default_yes_no = true;
    manager_->Save_Btn_Clicked();
    EXPECT_EQ(platform_.messages, c.messages);
    EXPECT_TRUE(platform_.questions.isEmpty());
    // Neither file changed and no file was added.
    EXPECT_EQ(Tree(Data_Folder_Path), (QStringList{"Bound.txt", "Guests.txt"}));
    EXPECT_EQ(Read_File(series_file("Bound")), QByteArray("b\n"));
    EXPECT_EQ(Read_File(series_file("Guests")), QByteArray("g\n"));
  }

  // With no values left, the save is refused because the list is empty.
  manager_->ListData_value->clear();
  platform_.messages.clear();
  manager_->Save_Btn_Clicked();
  EXPECT_EQ(platform_.messages, QStringList{"\nList is empty."});
}

TEST_F(SeriesManager, ARenameWhoseWriteFailsKeepsTheOldSeries) {
  show_list({{"Guests", "g1\ng2\n"}});
  // A folder at the target path makes the write fail after the "Yes" to replacing it.
  ASSERT_TRUE(QDir().mkpath(series_file("Blocked")));  // the target path is a folder
  load("Guests");
  manager_->ListData_value->setValues({"new", "values"});
  manager_->batch_list_name->setText("Blocked");
  platform_.default_yes_no = true;  // "Yes" to replacing what is there
  manager_->Save_Btn_Clicked();
  // The message names the step that failed and ends with the system's text for EISDIR.
  EXPECT_EQ(platform_.messages.last(), "\nError in file accessing.\nreplacing a folder failed: " +
                                           test_support::System_Error_Text(EISDIR));
  // The old series, the typed values and the loaded name all stay, and the editor remains shown.
  EXPECT_EQ(Read_File(series_file("Guests")), QByteArray("g1\ng2\n"));
  EXPECT_TRUE(QFileInfo(series_file("Blocked")).isDir());
  EXPECT_EQ(values(), (QStringList{"new", "values"}));
  EXPECT_EQ(manager_->update_list_name->text(), "Guests");
  EXPECT_TRUE(manager_->list_value_box->isVisibleTo(manager_));
}

// The system refuses to remove the series files (as a file the system keeps, whoever runs
// the program).
bool Refuse_Removal(const QString&) { return false; }

// A series file that cannot be removed is said, by a rename (the series is then listed
// under both names) and by Delete; nothing else is lost.
TEST_F(SeriesManager, ADeletionThatFailsIsSaid) {
  // The remover is swapped for one that always fails. The scope guard puts the old one back even
  // when an assertion leaves the test early.
  const File_Remover system = Replace_File_Remover(&Refuse_Removal);
  const auto put_back = qScopeGuard([system] { Replace_File_Remover(system); });
  const struct {
    const char* name;
    std::function<void()> act;
    QString said;
    QStringList left;
  } cases[] = {
      {"rename",
       [this] {
         // Saving under a new name writes the new file, but the old one stays, so both names are
         // listed.
         load("Guests");
         manager_->batch_list_name->setText("Renamed");
         manager_->Save_Btn_Clicked();
       },
       "\nThe series was saved as \u201cRenamed\u201d, but its old file could not be deleted, so "
       "it is listed under its old name \u201cGuests\u201d too:\n" +
           series_file("Guests"),
       {"Guests", "Other", "Renamed"}},
      {"delete",
       [this] {
         // Both series are selected and the deletion is confirmed; one message names every series
         // that failed.
         Select(manager_->List, {0, 1}, 1);
         platform_.yes_no_answers = {true};
         manager_->Delete_List_Btn_Clicked();
       },
       "\nThese series could not be deleted: Guests, Other.",
       {"Guests", "Other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(Data_Folder_Path).removeRecursively();
    show_list({{"Guests", "g1\ng2\n"}, {"Other", "o\n"}});
    platform_.messages.clear();
    c.act();
    EXPECT_EQ(platform_.messages, QStringList{c.said});
    EXPECT_EQ(listed(), c.left);
    // Guests keeps its bytes in both cases.
    EXPECT_EQ(Read_File(series_file("Guests")), QByteArray("g1\ng2\n"));
  }
}

TEST_F(SeriesManager, DeletesSeriesAndSelectsTheRowBefore) {
  // Selection_After_Delete takes the row selected last and the number of rows left. In these
  // checks it gives the row before that one when that row still exists, and -1 otherwise. Example:
  // deleting rows 3 and 4 of five leaves three rows, and row 3 no longer exists, so (4, 3) gives
  // -1.
  EXPECT_EQ(Selection_After_Delete(0, 4), -1);
  EXPECT_EQ(Selection_After_Delete(3, 4), 2);
  EXPECT_EQ(Selection_After_Delete(2, 3), 1);
  EXPECT_EQ(Selection_After_Delete(4, 3), -1);
  const struct {
    QList<int> rows;
    int last;
    QStringList left;
    QList<int> selected;
  } cases[] = {
      {{0}, 0, {"s1", "s2", "s3", "s4"}, {}},
      {{3}, 3, {"s0", "s1", "s2", "s4"}, {2}},
      {{1, 2}, 2, {"s0", "s3", "s4"}, {1}},
      {{3, 4}, 4, {"s0", "s1", "s2"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    QDir(Data_Folder_Path).removeRecursively();
    show_list({{"s0", "0\n"}, {"s1", "1\n"}, {"s2", "2\n"}, {"s3", "3\n"}, {"s4", "4\n"}});
    Select(manager_->List, c.rows, c.last);
    platform_.questions.clear();
    platform_.yes_no_answers = {true};
    manager_->Delete_List_Btn_Clicked();
    // One confirmation covers the whole selection.
    EXPECT_EQ(platform_.questions,
              QStringList{"Are you sure want to delete selected Batch Processing Series?"});
    EXPECT_EQ(listed(), c.left);
    // The manager's list and Get_datasheet_File_Name_Array agree after a delete.
    EXPECT_EQ(Get_datasheet_File_Name_Array(), c.left);
    EXPECT_EQ(Selected(manager_->List), c.selected);
    EXPECT_EQ(manager_->batch_list_count->text(),
              QStringLiteral("Total List : %1").arg(c.left.size()));
  }
}

TEST_F(SeriesManager, OneSeriesInUseKeepsEverySelectedSeries) {
  show_list({{"a", "1\n"}, {"b", "2\n"}, {"c", "3\n"}});
  bind("b");
  // All three rows are selected while "b" is in use. The whole deletion is refused with one
  // message and no question, even with "yes" as the default answer.
  Select(manager_->List, {0, 1, 2}, 2);
  platform_.default_yes_no = true;
  manager_->Delete_List_Btn_Clicked();
  EXPECT_EQ(platform_.messages,
            QStringList{"\nBatch Processing Series can't be delete because it is currently in use."});
  EXPECT_TRUE(platform_.questions.isEmpty());
  EXPECT_EQ(Tree(Data_Folder_Path), (QStringList{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(listed(), (QStringList{"a", "b", "c"}));

  // "No" to the question deletes nothing either.
  front_.clear();
  platform_.default_yes_no = false;
  manager_->Delete_List_Btn_Clicked();
  EXPECT_EQ(Tree(Data_Folder_Path), (QStringList{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(SeriesManager, DeletesValues) {
  // Delete on an empty list says so; with values but no selection, it asks for a selection.
  manager_->AddNew_Btn_Clicked();
  manager_->Delete_Rows_Btn_Clicked();
  manager_->ListData_value->setValues({"v0", "v1", "v2", "v3", "v4"});
  Select(manager_->List_value, {}, -1);
  manager_->Delete_Rows_Btn_Clicked();
  EXPECT_EQ(platform_.messages,
            (QStringList{"\nList is empty.",
                         "\nPlease select at least one record from the list to continue."}));
  Select(manager_->List_value, {1, 2}, 2);
  manager_->Delete_Rows_Btn_Clicked();
  EXPECT_EQ(values(), (QStringList{"v0", "v3", "v4"}));
  EXPECT_EQ(Selected(manager_->List_value), QList<int>{1});
  EXPECT_EQ(manager_->batch_value_count->text(), "Total Rows : 3");
  // Deleting values asks nothing and changes only the model; nothing reaches the disk before Save.
  EXPECT_TRUE(platform_.questions.isEmpty());
  EXPECT_TRUE(Tree(Data_Folder_Path).isEmpty());  // nothing written before Save
}

TEST_F(SeriesManager, ClearOrKeepBeforeGeneratingValues) {
  const struct {
    // The answer given to Load_Number_Window: Yes clears the old values before generating, No
    // keeps them and appends, and Cancel stops before the generator opens.
    int answer;
    QStringList values;
    bool generator_opened;
  } cases[] = {
      {Load_Num_Info::Yes, {"1", "2"}, true},
      {Load_Num_Info::No, {"old", "1", "2"}, true},
      {Load_Num_Info::Cancel, {"old"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    manager_->AddNew_Btn_Clicked();
    manager_->ListData_value->setValues({"old"});
    Generate_List* generator = Generate_List::defaultInstance();
    bool opened = false;
    // The hook answers the clear-or-keep window, then fills the generator with 1 to 2 and accepts,
    // which adds "1" and "2".
    platform_.on_run_modal = [&](QObject* window) {
      if (window == manager_->Load_Number_Window) {
        if (c.answer == Load_Num_Info::Yes) manager_->Load_Number_Window->YESPressed();
        if (c.answer == Load_Num_Info::No) manager_->Load_Number_Window->NOPressed();
        if (c.answer == Load_Num_Info::Cancel) manager_->Load_Number_Window->CancelPressed();
      } else if (window == generator) {
        opened = true;
        // These two generator fields are checked as the manager has set them by the time the
        // generator runs.
        EXPECT_EQ(generator->file_name_required, 0);
        EXPECT_EQ(generator->file_name_Insert, 1);
        generator->from_txt->setText("1");
        generator->to_txt->setText("2");
        generator->OKPressed();
      }
      return -1;
    };
    manager_->Series_Value_Btn_Clicked();
    EXPECT_EQ(opened, c.generator_opened);
    EXPECT_EQ(values(), c.values);
  }
  // Generating values writes no file.
  EXPECT_TRUE(Tree(Data_Folder_Path).isEmpty());
}

TEST_F(SeriesManager, EditSheetChangesOneValue) {
  Update_Ex_Num* sheet = manager_->Update_Value_Wnd;
  const struct {
    const char* name;
    QString typed;
    QString index;  // "" leaves the row the double click chose
    QStringList values;
    QStringList messages;
    bool fields_cleared;
  } cases[] = {
      {"trimmed", "  x  ", "", {"a", "x", "c"}, {}, true},
      {"unchanged", "b", "", {"a", "b", "c"}, {}, false},
      {"blanks", "   ", "", {"a", "b", "c"}, {"\nPlease enter a valid value."}, false},
      {"row gone", "y", "3", {"a", "b", "c"}, {}, true},
      {"negative row", "y", "-1", {"a", "b", "c"}, {}, true},
  };
  // Examples: "  x  " is trimmed and replaces "b". Typing "b" again changes nothing and leaves the
  // fields filled. Blanks are refused with a message. An index of 3 or -1 lies outside the three
  // rows, so nothing changes, a log line says so, and the fields are cleared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager_->AddNew_Btn_Clicked();
    manager_->ListData_value->setValues({"a", "b", "c"});
    Select(manager_->List_value, {1}, 1);
    platform_.messages.clear();
    platform_.on_run_modal = [&](QObject* window) {
      if (window != sheet) return -1;
      // When the sheet opens it already shows the double-clicked value and its row index.
      EXPECT_EQ(manager_->Update_m_s_number->text(), "b");
      EXPECT_EQ(manager_->Update_m_ex_num_index->text(), "1");
      sheet->m_ex_num_str->setText(c.typed);
      if (!c.index.isEmpty()) sheet->m_ex_num_index->setText(c.index);
      sheet->OKPressed();
      return -1;
    };
    // The log is captured so that the out-of-range index can be checked.
    series_test::Log_Capture log;
    manager_->doubleClickInTable(manager_->List_value);
    // The sheet is the last modal window that was run.
    EXPECT_EQ(platform_.modal_runs.last(), sheet);
    EXPECT_EQ(values(), c.values);
    EXPECT_EQ(platform_.messages, c.messages);
    EXPECT_EQ(sheet->m_ex_num_str->text().isEmpty(), c.fields_cleared);
    if (!c.index.isEmpty()) {
      EXPECT_TRUE(log.contains("is not in the list")) << log.text();
    }
  }
  // Cancel clears the value field as well.
  sheet->m_ex_num_str->setText("q");
  sheet->CancelPressed();
  EXPECT_EQ(sheet->m_ex_num_str->text(), "");
}

TEST_F(SeriesManager, ExportsAWorkbookOrTextLines) {
  // Exporting an empty list says so and asks for no file.
  manager_->AddNew_Btn_Clicked();
  manager_->Export_Value_Btn_Clicked();
  EXPECT_EQ(platform_.messages, QStringList{"\nList is empty."});
  platform_.messages.clear();

  QTemporaryDir out;
  manager_->ListData_value->setValues({"007", "Zo\u00eb & <x>", "3.5"});
  manager_->batch_list_name->setText("Guests");
  const QString chosen = out.path() + "/list.xlsx";
  // Both exports pick the same .xlsx name: type 1 turns it into list.txt and type 0 keeps it.
  platform_.save_answers = {chosen, chosen};
  platform_.save_type_answers = {1, 0};
  manager_->Export_Value_Btn_Clicked();  // type "txt": the extension follows the type
  manager_->Export_Value_Btn_Clicked();  // type "xlsx"
  ASSERT_EQ(platform_.save_requests.size(), 2);
  // The panel offers the workbook first and text second, matching types 0 and 1, and suggests the
  // series name.
  EXPECT_EQ(platform_.save_requests[0].file_types, (QStringList{"xlsx", "txt"}));
  EXPECT_EQ(platform_.save_requests[0].file_name, "Guests");
  // The text export is UTF-8 with one value per line, each ended by a line feed, and & or < are
  // not escaped.
  EXPECT_EQ(Read_File(out.path() + "/list.txt"), QByteArray("007\nZo\xc3\xab & <x>\n3.5\n"));
  // The workbook starts with "PK", as a zip archive does.
  EXPECT_TRUE(Read_File(chosen).startsWith("PK"));
  // Each successful export shows a result box holding the message and the path written, joined by
  // "|".
  EXPECT_EQ(result_boxes,
            (QStringList{"Record has been exported successfully.|" + out.path() + "/list.txt",
                         "Record has been exported successfully.|" + chosen}));
  EXPECT_TRUE(platform_.messages.isEmpty());
  EXPECT_TRUE(platform_.questions.isEmpty());

  // A changed extension that meets an existing file asks first; "No" leaves it.
  Write_File(out.path() + "/other.txt", "keep\n");
  // other.xlsx with type 1 becomes other.txt, which already exists, so a question comes before any
  // write.
  platform_.save_answers = {out.path() + "/other.xlsx"};
  platform_.save_type_answers = {1};
  platform_.yes_no_answers = {false};
  manager_->Export_Value_Btn_Clicked();
  EXPECT_EQ(platform_.questions,
            QStringList{"The file already exists. Do you want to replace it?"});
  EXPECT_EQ(Read_File(out.path() + "/other.txt"), QByteArray("keep\n"));
  EXPECT_EQ(result_boxes.size(), 2);

  // Cancel in the panel exports nothing.
  manager_->Export_Value_Btn_Clicked();
  EXPECT_EQ(result_boxes.size(), 2);
}

TEST_F(SeriesManager, AnImpossibleExportShowsNoResultBox) {
  manager_->AddNew_Btn_Clicked();
  manager_->ListData_value->setValues({"a"});
  QTemporaryDir out;
  Write_File(out.path() + "/plain", "file\n");
  // Both types fail at the same first step, creating the temporary file, because the folder on the
  // path is a plain file.
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    platform_.messages.clear();
    platform_.save_answers = {out.path() + "/plain/inside.xlsx"};  // below a plain file
    platform_.save_type_answers = {type};
    manager_->Export_Value_Btn_Clicked();
    EXPECT_EQ(platform_.messages,
              QStringList{"\nError in file accessing.\ncreating the temporary file failed: " +
                          test_support::System_Error_Text(ENOTDIR)});
  }
  // The failed exports show no result box and leave the plain file as it was.
  EXPECT_TRUE(result_boxes.isEmpty());
  EXPECT_EQ(Read_File(out.path() + "/plain"), QByteArray("file\n"));
}

// An export onto a disk that takes no more (files may not grow past a limit) says so with
// the reason, shows no result box, and leaves the file that was there.
TEST_F(SeriesManager, AnExportTheDiskRefusesSaysWhyAndKeepsTheOldFile) {
  const struct {
    const char* name;
    int type;  // 0 workbook, 1 text
    qint64 limit;
    int values;
  } cases[] = {
      {"small text, nothing reaches the disk", 1, 0, 3},
      {"small text, cut after 1 KB", 1, 1024, 600},
      {"large text, cut after 64 KB", 1, 64 * 1024, 60000},
      {"small workbook, nothing reaches the disk", 0, 0, 3},
      {"large workbook, cut after 64 KB", 0, 64 * 1024, 60000},
  };
  QTemporaryDir out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList values;
    // Example: 600 lines of at least "Guest number 0" plus a line feed come to at least 15 × 600 =
    // 9000 bytes, well past the 1 KB limit.
    for (int i = 0; i < c.values; ++i) values << QStringLiteral("Guest number %1").arg(i);
    manager_->AddNew_Btn_Clicked();
    manager_->ListData_value->setValues(values);
    const QString path = out.filePath(c.type == 0 ? "guests.xlsx" : "guests.txt");
    Write_File(path, "the old export");
    const test_support::Limited_Write child =
        test_support::Expect_Refused_Under_Limit(path, c.limit, [&](QString* shown) {
          platform_.messages.clear();
          result_boxes.clear();
          platform_.save_answers = {path};
          platform_.save_type_answers = {c.type};
          manager_->Export_Value_Btn_Clicked();
          *shown = (platform_.messages + result_boxes).join(u'|');
          return !result_boxes.isEmpty();
        });
    // The reason given starts with the usual file-access message.
    EXPECT_TRUE(child.reason.startsWith("\nError in file accessing.\n"))
        << child.reason.toStdString();
    // Without the limit the same export is written.
    platform_.save_answers = {path};
    platform_.save_type_answers = {c.type};
    manager_->Export_Value_Btn_Clicked();
    ASSERT_EQ(result_boxes.size(), 1);
    // The export written without a limit is larger than the limit, so the limit really did cut the
    // refused run short.
    EXPECT_GT(QFileInfo(path).size(), c.limit);
    result_boxes.clear();
    // Back returns to the list screen before the next case.
    manager_->Back_Btn_Clicked();
  }
}

TEST(SeriesExportPath, TheTypeDecidesTheExtension) {
  const struct {
    QString chosen;
    int type;
    QString path;
  } cases[] = {
      {"/d/list.xlsx", 0, "/d/list.xlsx"}, {"/d/list.xlsx", 1, "/d/list.txt"},
      {"/d/list", 0, "/d/list.xlsx"},      {"/d/list.tar.gz", 1, "/d/list.tar.txt"},
      {"/d.x/list", 1, "/d.x/list.txt"},  {"/d/list.txt", 7, "/d/list.txt"},
  };
  // Export_Path replaces only the last suffix of the file name with the type's extension, adds one
  // when there is none, and ignores dots in folder names, so "list.tar.gz" becomes "list.tar.txt".
  // Type 7 leaves "/d/list.txt" as given.
  for (const auto& c : cases) EXPECT_EQ(Export_Path(c.chosen, c.type), c.path) << c.chosen;
}

// ---- The viewer --------------------------------------------------------------------------

class SeriesViewer : public Series_Dialog_Test {};

TEST_F(SeriesViewer, ShowsTheSeriesValuesAndTheirNumber) {
  const struct {
    const char* name;
    QByteArray bytes;  // "-" for no file
    QStringList values;
  } cases[] = {
      {"gaps", "a\n\nb", {"a", "", "b"}},
      {"empty", "", {}},
      {"missing", "-", {}},
      {"not utf8", "\xff\xfe\n", {}},
      {"windows lines", " x \r\n\r\ny\r\n\r\n", {"x", "", "y"}},
  };
  View_Data_Series* viewer = View_Data_Series::defaultInstance();
  // Lines are shown trimmed, and blank lines inside are kept. A final line end adds no value, and
  // CRLF lines read like LF. An empty, missing or non-UTF-8 file shows no values and no message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // "-" writes no file, so the "missing" case reads a series file that does not exist.
    if (c.bytes != "-") Write_File(series_file(c.name), c.bytes);
    platform_.on_run_modal = [&](QObject* window) {
      EXPECT_EQ(window, viewer);
      EXPECT_EQ(viewer->series_name->text(), c.name);
      EXPECT_EQ(viewer->ListData->values(), c.values);
      EXPECT_EQ(viewer->list_count->text(), QStringLiteral("Total Rows : %1").arg(c.values.size()));
      viewer->OK_Btn_Clicked();
      return -1;
    };
    // The name is passed with a leading space and a trailing tab, and the viewer shows it trimmed.
    View_Data_Series::View_Series(QStringLiteral(" %1\t").arg(c.name));
  }
  // The viewer opens once for each case, even for the missing file.
  EXPECT_EQ(platform_.modal_runs.size(), std::size(cases));
  EXPECT_TRUE(platform_.messages.isEmpty());

  // A blank name only shows a message and opens nothing.
  View_Data_Series::View_Series("  ");
  EXPECT_EQ(platform_.messages, QStringList{"\nPlease select the series."});
  EXPECT_EQ(platform_.modal_runs.size(), std::size(cases));
}

}  // namespace
