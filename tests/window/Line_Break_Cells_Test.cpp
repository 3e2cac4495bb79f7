// A cell that holds line breaks is one record of its row from the import to the cards. A
// workbook of each kind (.xlsx, .ods, XML Spreadsheet 2003) whose Name column holds cells
// over two lines (LF, CR LF) beside a plain Mail column is imported one series per column
// through the window's Import button; a comma-separated file with quoted fields over two
// lines through the wizard's text file; the .xlsx workbook is also loaded as the design's
// spreadsheet in the profile window. Two texts bound through the data-source page go out
// through the batch export: every card shows its own row's name and mail, the name's lines
// one under the other, and there are as many cards as rows.

#include "../output/Output_Test_Support.h"
#include "Export_Driver.h"
#include "Spreadsheet_Window_Fixture.h"
#include "canvas/CRDRenderingView.h"
#include "output/Batch_Export.h"
#include "output/ui/Export_Window.h"
#include "series/Data_From_Excel.h"
#include "series/Import_Text.h"
#include "series/SpreadsheetWriter.h"
#include "series/ui/Import_Excel.h"
#include "series/ui/Import_Excel_DataSheet.h"
#include "series/ui/Import_Wizard.h"
#include "window/ui/Data_Source_Panel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// A row's values as the cards show them.
struct Row {
  QString name, mail;
};

class Line_Break_Cells : public test_support::Spreadsheet_Window_Fixture {
 protected:
  void SetUp() override {
    Spreadsheet_Window_Fixture::SetUp();
    platform.on_run_modal = [this](QObject* modal) { return answer_run(modal); };
  }

  // The sheet of a workbook: titles, then a name over two lines by LF and by CR LF.
  static Sheet_Rows sheet(const QString& suffix) {
    return {{"Name " + suffix, "Mail " + suffix},
            {"Ann", "ann@example.org"},
            {"Ada\nLovelace", "ada@example.org"},
            {"Cy\r\nDee", "cy@example.org"},
            {"Eve", "eve@example.org"}};
  }
  // What the cards show of it, row by row.
  static QList<Row> rows_shown() {
    return {{"Ann", "ann@example.org"},
            {"Ada\u2028Lovelace", "ada@example.org"},
            {"Cy\u2028Dee", "cy@example.org"},
            {"Eve", "eve@example.org"}};
  }

  int answer_run(QObject* modal) {
    Import_Wizard* wizard = Import_Wizard::defaultInstance();
    if (modal == wizard) {
      if (csv_.isEmpty()) {
        wizard->Excel_path->setText(book_);
      } else {
        wizard->Text_RD_Pressed();
        wizard->Text_path->setText(csv_);
        wizard->Text_file_name->setText(csv_series_);
      }
      wizard->OKPressed();
      return -1;
    }
    if (modal == Import_Excel_DataSheet::defaultInstance()) {
      Import_Excel_DataSheet* columns = Import_Excel_DataSheet::defaultInstance();
      columns->Select_ALL_Pressed();
      columns->OKPressed();
      return -1;
    }
    if (auto* profile = qobject_cast<Profile_Dialog*>(modal)) {
      platform.open_answers.push_back({book_});
      profile->Browse_excel_btn->click();
      profile->OK_btn->click();
      return 0;
    }
    if (auto* picker = qobject_cast<Import_Excel*>(modal)) {
      picker->Select_ALL_Pressed();
      picker->OKPressed();
      return -1;
    }
    int code = 0;
    if (test_support::Answer_Export_Run(modal, *window, 1, false, result_boxes_, &code))
      return code;
    return 0;
  }

  // Import > Spreadsheet of the workbook, one series per column.
  void import_book(const QString& book) {
    book_ = book;
    csv_.clear();
    window->Import_Wizard_btn->click();
  }
  // Import > Text file of the comma-separated file into the series.
  void import_csv(const QString& csv, const QString& series) {
    csv_ = csv;
    csv_series_ = series;
    window->Import_Wizard_btn->click();
  }

  static void choose(QComboBox* list, const QString& item) {
    const int index = int(list->findText(item));
    ASSERT_GE(index, 0) << item.toStdString();
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  // Two texts made with the text tool, the second moved below the first by the mouse.
  void make_texts() {
    for (int i = 0; i < 2; ++i) {
      press_tool("Text_Tool_btn");
      texts_[i] = window->_graphicView->Selected_Graphic();
      ASSERT_TRUE(texts_[i]);
    }
    const QPointF from = texts_[1]->bounds().center();
    const QPointF to = from + QPointF(0, texts_[0]->bounds().bottom() + 10 - texts_[1]->bounds().top());
    mouse(window->_graphicView, QEvent::MouseButtonPress, from);
    mouse(window->_graphicView, QEvent::MouseMove, (from + to) / 2);
    mouse(window->_graphicView, QEvent::MouseMove, to);
    mouse(window->_graphicView, QEvent::MouseButtonRelease, to);
    ASSERT_FALSE(texts_[0]->bounds().intersects(texts_[1]->bounds()));
    ASSERT_TRUE(window->Front_Canvas_Bounds().contains(texts_[1]->bounds()));
  }
  // The text is clicked, and its data-source page binds it to the series or column.
  void bind(int text, int source, const QString& item) {
    // Back from an export, the user's click makes the window active again.
    if (!window->isActiveWindow()) QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(window->isActiveWindow());
    click(window->_graphicView, texts_[text]->bounds().center());
    ASSERT_EQ(window->_graphicView->Selected_Graphic(), texts_[text]);
    Data_Source_Panel& page = *window->data_source_panel;
    page.Data_source_type->setCurrentIndex(source);
    choose(page.Batch_Series, item);
    ASSERT_EQ(texts_[text]->data_source_type, source);
  }

  // The export's cards: card r shows want[r] in the two texts.
  void export_and_check(const QList<Row>& want) {
    result_boxes_.clear();
    QTemporaryDir out;
    platform.open_answers.push_back({out.path()});
    window->Export_Button();
    if (Batch_Export* run = window->Current_Batch_Export()) run->waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(result_boxes_, QStringList{Cards_Exported_Text(want.size())});
    const QDir folder(QDir(out.path()).filePath(QStringLiteral("ZELK Festival Greeting Card")));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), want.size());
    for (qsizetype r = 0; r < want.size(); ++r) {
      SCOPED_TRACE(QStringLiteral("card %1").arg(r + 1).toStdString());
      const QImage card(folder.filePath(QStringLiteral("Card_%1.png").arg(r + 1)));
      ASSERT_FALSE(card.isNull());
      const double dpi = Export_Window::Fixed_Resolution;  // PNG cards
      const QString values[2] = {want.at(r).name, want.at(r).mail};
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(values[i].toStdString());
        const QImage typed = typed_text(texts_[i], values[i], dpi);
        const QRectF points = texts_[i]->bounds();
        const QRect frame = QRectF(points.topLeft() * dpi / 72, points.size() * dpi / 72).toAlignedRect();
        EXPECT_TRUE(card.copy(frame).convertToFormat(typed.format()) == typed);
      }
    }
  }
  // The text as the renderer draws a copy of it typed with the value, on the card.
  QImage typed_text(const std::shared_ptr<CRDGraphic>& text, const QString& value, double dpi) {
    Card_Side_Snapshot typed;
    typed.side = window->Front_card_Prop;
    typed.card_shape = Card_Shape;
    typed.frame = window->Front_Canvas_Bounds();
    typed.resource_path = Resource_Path;
    auto copy = text->clone();
    copy->data_source_type = 0;
    copy->Text_contents()->replaceCharacters(value);
    typed.graphics = {copy};
    const QRectF points = text->bounds();
    return Render_Card_Picture(typed, dpi).image().copy(
        QRectF(points.topLeft() * dpi / 72, points.size() * dpi / 72).toAlignedRect());
  }

  QString book_, csv_, csv_series_;
  QStringList result_boxes_;
  std::shared_ptr<CRDGraphic> texts_[2];
};

TEST_F(Line_Break_Cells, EachRowIsOneCardOnEveryRoad) {
  ASSERT_NO_FATAL_FAILURE(make_texts());
  const QString note = Line_Break_Note(2);
  struct Book {
    const char* kind;
    bool (*write)(const QString&, const Sheet_Rows&);
  };
  const Book books[] = {
      {"xlsx", [](const QString& path, const Sheet_Rows& rows) {
         return SpreadsheetWriter::WriteWorkbook(path, rows, true);
       }},
      {"ods", [](const QString& path, const Sheet_Rows& rows) {
         return SpreadsheetWriter::WriteODS(path, rows, true);
       }},
      {"xml", [](const QString& path, const Sheet_Rows& rows) {
         return SpreadsheetWriter::WriteWorksheetXML2004(path, rows);
       }},
  };
  for (const Book& book : books) {
    SCOPED_TRACE(book.kind);
    const QString kind = QString::fromLatin1(book.kind);
    const QString path = scratch.filePath("people." + kind);
    ASSERT_TRUE(book.write(path, sheet(kind)));
    platform.messages.clear();
    import_book(path);
    EXPECT_EQ(platform.messages.join(u'|').trimmed(), note);
    // One value a row in each series: as many names as mails.
    EXPECT_EQ(Read_Series_Values("Name " + kind).size(), 4);
    EXPECT_EQ(Read_Series_Values("Mail " + kind).size(), 4);
    bind(0, 1, "Name " + kind);
    bind(1, 1, "Mail " + kind);
    export_and_check(rows_shown());
  }

  // The comma-separated file: one series of its fields row by row; both texts show it.
  const QString csv = scratch.filePath("people.csv");
  {
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name,Mail\r\nAnn,ann@example.org\r\n\"Ada\nLovelace\",ada@example.org\r\n"
               "\"Cy\r\nDee\",cy@example.org\r\nEve,eve@example.org\r\n");
  }
  platform.messages.clear();
  import_csv(csv, "People csv");
  EXPECT_EQ(platform.messages.join(u'|').trimmed(), note);
  QList<Row> fields{{"Name", "Name"}, {"Mail", "Mail"}};
  for (const Row& row : rows_shown()) fields << Row{row.name, row.name} << Row{row.mail, row.mail};
  bind(0, 1, "People csv");
  bind(1, 1, "People csv");
  export_and_check(fields);

  // The workbook as the design's spreadsheet: a row is a record there too.
  book_ = scratch.filePath("people.xlsx");
  press_tool("User_Profile_btn");
  ASSERT_EQ(Data_From_Excel::defaultInstance()->ListData().size(), 4);
  bind(0, 2, "Name xlsx");
  bind(1, 2, "Mail xlsx");
  export_and_check(rows_shown());
}

}  // namespace
