// Series keep their records row by row on every road a user takes: imported with the
// window's Import button (a workbook's columns with empty cells at the start and between, one
// titled ".NET", a value that looks like the workbook's own escape of a character; pasted text
// with blank lines), they are listed, the series manager shows each record in its place and
// saves an unchanged series byte for byte, and the batch check and binding that export, print
// and mail run give every card its own row's value and make as many cards as there are rows.

#include "../output/Output_Test_Support.h"
#include "Series_Manager_Steps.h"
#include "Window_Fixture.h"
#include "output/Batch_Binding.h"
#include "series/Data_Series_Store.h"
#include "series/SpreadsheetWriter.h"
#include "series/ui/BatchWizard.h"
#include "series/ui/Import_Excel_DataSheet.h"
#include "series/ui/Import_Wizard.h"
#include "series/ui/Series_List_Model.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

#include <functional>

using namespace output_test;

namespace {

class Series_Rows : public test_support::Window_Fixture {
 protected:
  static QByteArray bytes_of(const QString& name) {
    QFile file(Series_Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // The window's Import button; `drive` fills the wizard (and the column picker) and
  // presses OK.
  void import(const std::function<void(QObject*)>& drive) {
    answer = [&](QObject* modal) {
      drive(modal);
      return -1;
    };
    window->findChild<QToolButton*>(QStringLiteral("Import_Wizard_btn"))->click();
    answer = nullptr;
  }
  // The series manager from the toolbar: `work` acts on it, then it is closed.
  void series_manager(const std::function<void(BatchWizard&)>& work) {
    answer = [&](QObject* modal) {
      if (auto* manager = qobject_cast<BatchWizard*>(modal)) {
        work(*manager);
        manager->Close_Btn_Clicked();
      }
      return -1;
    };
    window->findChild<QToolButton*>(QStringLiteral("Batch_Series_btn"))->click();
    answer = nullptr;
  }
  static QStringList shown(const QTableView* view) {
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
      texts << view->model()->index(row, 0).data().toString();
    return texts;
  }
};

TEST_F(Series_Rows, EveryCardTakesItsOwnRowOnEveryRoad) {
  const QString book = scratch.filePath(QStringLiteral("guests.xlsx"));
  ASSERT_TRUE(SpreadsheetWriter::WriteWorkbook(book,
                                               {{"Name", ".NET", "Note"},
                                                {"", "n1", "a_x000D_b"},
                                                {"", "", "two"},
                                                {"Cara", "n3", ""},
                                                {"", "n4", "_x000d_"},
                                                {"Eve", "", ""}},
                                               true));
  struct Series {
    QString name;
    QByteArray file;
    QStringList rows;  // record i is row i + 1 of what was imported
  };
  struct Case {
    const char* what;
    std::function<void(QObject*)> drive;
    QList<Series> series;
    int cards;
  };
  Import_Wizard* wizard = Import_Wizard::defaultInstance();
  Import_Excel_DataSheet* columns = Import_Excel_DataSheet::defaultInstance();
  const Case cases[] = {
      {"a workbook's columns, one series each",
       [&](QObject* modal) {
         if (modal == wizard) {
           wizard->Excel_path->setText(book);
           wizard->OKPressed();
         } else if (modal == columns) {
           columns->Select_ALL_Pressed();
           columns->OKPressed();
         }
       },
       {{"Name", "\n\nCara\n\nEve\n", {"", "", "Cara", "", "Eve"}},
        {".NET", "n1\n\nn3\nn4\n", {"n1", "", "n3", "n4"}},
        {"Note", "a_x000D_b\ntwo\n\n_x000d_\n", {"a_x000D_b", "two", "", "_x000d_"}}},
       5},
      {"pasted text with blank lines and lines of spaces or tabs, under a name with a dot",
       [&](QObject* modal) {
         if (modal != wizard) return;
         wizard->Manual_RD_Pressed();
         wizard->Manual_file_name->setText(QStringLiteral(".notes"));
         wizard->ManualEdit->setPlainText(QStringLiteral("a\n  \nb\n\t\nc\nd\n"));
         wizard->OKPressed();
       },
       {{".notes", "a\nb\nc\nd\n", {"a", "b", "c", "d"}}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(Data_Folder_Path).removeRecursively();
    import(c.drive);
    EXPECT_EQ(platform.messages, QStringList());
    const QStringList listed = window->Get_datasheet_File_Name_Array();
    for (const Series& s : c.series) {
      SCOPED_TRACE(s.name.toStdString());
      EXPECT_EQ(bytes_of(s.name), s.file);
      EXPECT_TRUE(listed.contains(s.name)) << listed.join(u',').toStdString();
      // The manager shows each record in its place, and its Save of the unchanged series
      // writes the same bytes.
      series_manager([&](BatchWizard& manager) {
        Select_Series_In_Manager(manager, s.name);
        manager.doubleClickInTable(manager.List);
        EXPECT_EQ(shown(manager.List_value), s.rows);
        EXPECT_EQ(manager.batch_value_count->text(),
                  QStringLiteral("Total Rows : %1").arg(s.rows.size()));
        manager.Save_Btn_Clicked();
      });
      EXPECT_EQ(platform.messages, QStringList());
      EXPECT_EQ(bytes_of(s.name), s.file);
    }
    // A text bound to each series: card i shows row i of each, and there are as many cards
    // as rows.
    Graphic_List front;
    for (const Series& s : c.series) front.push_back(Bound<CRDText>(1, s.name));
    const Batch_Values values = Batch_Check(front, {}, false, {});
    EXPECT_EQ(values.total, c.cards);
    Barcode_Designer designer;
    for (int card = 0; card < values.total; ++card) {
      Assign_Batch_Values(front, card, values, designer);
      for (qsizetype k = 0; k < c.series.size(); ++k)
        EXPECT_EQ(Text_Of(front[size_t(k)]), c.series[k].rows.value(card))
            << "card " << card + 1 << ", series " << c.series[k].name.toStdString();
    }
    // A series whose name begins with a dot is deleted like any other.
    for (const Series& s : c.series) {
      if (!s.name.startsWith(u'.')) continue;
      platform.yes_no_answers = {true};
      series_manager([&](BatchWizard& manager) {
        Select_Series_In_Manager(manager, s.name);
        manager.Delete_List_Btn_Clicked();
        EXPECT_FALSE(manager.ListData->values().contains(s.name));
      });
      EXPECT_FALSE(QFile::exists(Series_Path(s.name)));
    }
  }
}

}  // namespace
