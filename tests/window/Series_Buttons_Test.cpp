// The design window's series buttons: the manager and the generator open from the toolbar
// and use the window's in-use test and export-result box.

#include "Number_Field_Driver.h"
#include "Window_Fixture.h"
#include "model/CRDDocument.h"
#include "model/CRDText.h"
#include "model/Shared_Design_State.h"
#include "platform/Scripted_Platform.h"
#include "series/Series_Manager_Rules.h"
#include "series/ui/BatchWizard.h"
#include "series/ui/Generate_List.h"
#include "series/ui/Series_List_Model.h"
#include "support/Test_Support.h"
#include "window/ui/CRDWindowController.h"
#include "window/ui/Open_Export_Log.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Window_Fixture plus two extras: series hooks cleared once the window's own teardown has run, so
// the next test starts without them, and a lookup of the window's tool buttons by object name.
class Series_Buttons : public test_support::Window_Fixture {
 protected:
  void TearDown() override {
    Window_Fixture::TearDown();
    Series_Hooks() = {};
  }
  QToolButton* button(const char* name) {
    // findChild gives nullptr when no QToolButton has that name, so the tests assert the result
    // before clicking it.
    return window->findChild<QToolButton*>(QString::fromLatin1(name));
  }
};

TEST_F(Series_Buttons, CreateSeriesOpensTheGeneratorForANamedSeries) {
  QToolButton* create = button("Create_Series_btn");
  ASSERT_NE(create, nullptr);
  EXPECT_TRUE(create->isEnabled());
  Generate_List* generator = Generate_List::defaultInstance();
  // The button runs the generator modally and this callback stands in for the user. It checks that
  // the generator was set to ask for a series name, not insert one. It fills 1 to 3 under the name
  // Numbers and presses OK.
  platform.on_run_modal = [&](QObject* shown) {
    EXPECT_EQ(shown, generator);
    EXPECT_EQ(generator->file_name_required, 1);
    EXPECT_EQ(generator->file_name_Insert, 0);
    generator->from_txt->setText("1");
    generator->to_txt->setText("3");
    generator->seq_file_name->setText("Numbers");
    generator->OKPressed();
    return -1;
  };
  create->click();
  ASSERT_EQ(platform.modal_runs.size(), 1);
  // From 1 to 3 gives three values, one per line, written to Numbers.txt in the data folder.
  QFile written(Data_Folder_Path + "/Numbers.txt");
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("1\n2\n3\n"));
}

TEST_F(Series_Buttons, SeriesButtonOpensTheManagerWithTheWindowsServices) {
  ASSERT_TRUE(QDir().mkpath(Data_Folder_Path));
  // Two series of one value each, so the manager lists exactly Bound and Free.
  for (const char* name : {"Bound", "Free"}) {
    QFile file(Data_Folder_Path + '/' + name + ".txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("v\n");
  }
  // A front text bound to Bound with data_source_type 1 is what the window's in-use test finds, so
  // Bound can't be deleted.
  auto text = std::make_shared<CRDText>();
  text->data_source_type = 1;
  text->batch_list_name = "Bound";
  ASSERT_TRUE(document.insertGraphics(CRDDocument::Side::Front, {text}, {0}));

  QToolButton* series = button("Batch_Series_btn");
  ASSERT_NE(series, nullptr);
  EXPECT_TRUE(series->isEnabled());
  BatchWizard* manager = BatchWizard::defaultInstance();
  QTemporaryDir out;
  platform.on_run_modal = [&](QObject* shown) {
    // The callback serves two modals: the export result box, which opens from inside the manager's
    // export, and the manager itself.
    if (shown == window->Open_Export_Files) {
      EXPECT_EQ(window->Open_Export_Files->_open_log_message->text(),
                "Record has been exported successfully.");
      window->Open_Export_Files->CancelPressed();
      return -1;
    }
    EXPECT_EQ(shown, manager);
    EXPECT_EQ(manager->ListData->values(), (QStringList{"Bound", "Free"}));
    // The window's in-use test keeps the bound series.
    manager->List->selectionModel()->setCurrentIndex(
        manager->ListData->index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Deleting the bound series is refused with the in-use message, and Bound.txt stays on disk.
    manager->Delete_List_Btn_Clicked();
    // An export shows the window's result box.
    manager->doubleClickInTable(manager->List);
    // The export's save panel takes these queued answers: the target path and save type 1.
    platform.save_answers = {out.filePath("bound.txt")};
    platform.save_type_answers = {1};
    manager->Export_Value_Btn_Clicked();
    manager->Close_Btn_Clicked();
    return -1;
  };
  series->click();
  EXPECT_EQ(platform.messages,
            QStringList{"\nBatch Processing Series can't be delete because it is currently in use."});
  EXPECT_TRUE(QFileInfo::exists(Data_Folder_Path + "/Bound.txt"));
  EXPECT_TRUE(QFileInfo::exists(out.filePath("bound.txt")));
  // The run order is expected to list the manager first and then the result box.
  EXPECT_EQ(platform.modal_runs, (QList<QObject*>{manager, window->Open_Export_Files}));
}

// The generator's count and length fields keep their bounds as the user types, but say so:
// a key that is cut or replaced ("12345" becomes "10000", "0" becomes "1", "25" in the
// length becomes "2") is refused with the range, once; a key taken as typed says nothing.
TEST_F(Series_Buttons, TheGeneratorsCountAndLengthSayTheirRangeWhenTheyCutAKey) {
  using G = Generate_List;
  // Member pointers pick the mode button, field and stepper on the shared generator, so one loop
  // drives all three fields. For "123456", the keys 1 to 5 give 12345, which is cut to 10000 with
  // one message. The 6 then gives 100006, cut again with a second message.
  const struct {
    QRadioButton* G::*mode;
    QLineEdit* G::*field;
    QScrollBar* G::*stepper;
    const char* typed;
    QStringList said;  // one message for each key that was cut or replaced
    const char* kept;
    bool pasted = false;  // Ctrl+V of the text instead of its keys
  } cases[] = {
      {&G::radioButton_Constant, &G::count_txt, &G::count_stepper, "123456",
       {"The count must be between 1 and 10000, not 12345.",
        "The count must be between 1 and 10000, not 100006."},
       "10000"},
      {&G::radioButton_Constant, &G::count_txt, &G::count_stepper, "0",
       {"The count must be between 1 and 10000, not 0."}, "1"},
      {&G::radioButton_Constant, &G::count_txt, &G::count_stepper, "250", {}, "250"},
      {&G::radioButton_Random, &G::rand_count_txt, &G::rand_count_stepper, "10001",
       {"The count must be between 1 and 10000, not 10001."}, "10000"},
      {&G::radioButton_Random, &G::rand_count_txt, &G::rand_count_stepper, "-3",
       {"The count must be a whole number between 1 and 10000."}, "13"},
      {&G::radioButton_Random, &G::rand_length_txt, &G::rand_length_stepper, "25",
       {"The number of digits must be between 1 and 9, not 25."}, "2"},
      {&G::radioButton_Random, &G::rand_length_txt, &G::rand_length_stepper, "7", {}, "7"},
      // A number of the range that is too long for the field.
      {&G::radioButton_Random, &G::rand_length_txt, &G::rand_length_stepper, "05",
       {"The number of digits must be between 1 and 9, not 05."}, "1", true},
  };
  Generate_List* generator = Generate_List::defaultInstance();
  bool opened = false;
  platform.on_run_modal = [&](QObject* shown) {
    // Any other modal run ends at once.
    if (shown != generator) return 0;
    opened = true;
    // The dialog is shown so that focus and key clicks reach its fields.
    test_support::Show_Dialog(generator);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      (generator->*c.mode)->click();
      QLineEdit* field = generator->*c.field;
      field->setFocus(Qt::MouseFocusReason);
      EXPECT_TRUE(field->hasFocus());
      // Messages are cleared for each case, so `said` holds only that case's keys.
      platform.messages.clear();
      // Selecting all lets the typed text replace what the previous case left in the field.
      field->selectAll();
      if (c.pasted) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
      } else {
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
      }
      QStringList said;
      for (const QString& message : platform.messages) said << message.trimmed();
      // Both lists are joined with '|' so a failure prints them side by side.
      EXPECT_EQ(said.join(u'|').toStdString(), c.said.join(u'|').toStdString());
      EXPECT_TRUE(field->hasFocus());
      // Tab moves focus away. The field and its stepper must then hold the kept value, and leaving
      // the field must add no message.
      QTest::keyClick(field, Qt::Key_Tab);
      EXPECT_EQ(field->text(), QString::fromLatin1(c.kept));
      EXPECT_EQ((generator->*c.stepper)->value(), QString::fromLatin1(c.kept).toInt());
      EXPECT_EQ(platform.messages.size(), c.said.size()) << "more messages after Tab";
    }
    generator->CancelPressed();
    return -1;
  };
  // The generator is opened through the toolbar button. `opened` shows that the callback actually
  // ran the cases.
  press_tool("Create_Series_btn");
  EXPECT_TRUE(opened);
}

}  // namespace
