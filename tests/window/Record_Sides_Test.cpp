// Every card carries its own record on both of its sides, made as a new user makes it: the
// card wizard sets up the card, the tools place a text, a picture, a Code 128 and a QR Code
// on each side, the data-source page and the barcode designer bind one of each to a data
// series and one to a column of the spreadsheet loaded in the profile window, and then 20
// records go out through the batch export, the printer (a private cupsd with a cups-pdf
// queue) and e-mail (an aiosmtpd server). Each card is read back by independent tools
// (zbarimg for the barcodes, pdftotext for the printed texts, the pictures' colours) and
// checked against its own record; the Code 128 value of one record's series and of another
// record's spreadsheet column cannot be encoded: those frames are empty (no sample picture)
// and every output's result names both records and why. The outputs are started
// from the back shown: afterwards the window still works on the back.

#include "../output/Mail_Test_Support.h"
#include "../output/Output_Test_Support.h"
#include "Export_Driver.h"
#include "Mail_Driver.h"
#include "Spreadsheet_Window_Fixture.h"
#include "barcode/ui/Barcode_Gen_Window.h"
#include "canvas/CRDRenderingView.h"
#include "library/ui/Card_Size_Chooser.h"
#include "library/ui/Card_Wizard.h"
#include "output/Batch_Export.h"
#include "output/Mail_Plan.h"
#include "output/Sheet_Layout.h"
#include "output/ui/Print_Wnd.h"
#include "output/ui/Send_Mail.h"
#include "profile/ui/Profile_Dialog.h"
#include "series/Data_From_Excel.h"
#include "series/Sheet_Import.h"
#include "series/SpreadsheetWriter.h"
#include "series/ui/Import_Excel.h"
#include "support/Private_Cups.h"
#include "window/ui/Data_Source_Panel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <unistd.h>

using namespace output_test;

namespace {

constexpr int Records = 20;
constexpr int Unencodable = 13;  // the back's series Code 128 value of this record has an "é"
constexpr int Unencodable_In_Column = 7;  // so has the front's column Code 128 value of this one
constexpr double Dpi = 300;

enum class Kind { Text, Picture, Code_128, QR_Code };

// One bound graphic of the card: what it is, its side (0 front, 1 back), its source (1 a
// data series, 2 a spreadsheet column) and where the user puts it, in points.
struct Bound_Graphic {
  Kind kind;
  int side;
  int source;
  QPointF at;
};

// The card: 120 x 120 mm (340 points a side), the same places on both sides.
const Bound_Graphic Card[] = {
    {Kind::Text, 0, 1, {10, 10}},      {Kind::Text, 0, 2, {70, 10}},
    {Kind::Picture, 0, 1, {140, 12}},  {Kind::Picture, 0, 2, {200, 12}},
    {Kind::QR_Code, 0, 1, {10, 70}},   {Kind::QR_Code, 0, 2, {170, 70}},
    {Kind::Code_128, 0, 1, {10, 185}}, {Kind::Code_128, 0, 2, {10, 262}},
    {Kind::Text, 1, 1, {10, 10}},      {Kind::Text, 1, 2, {70, 10}},
    {Kind::Picture, 1, 1, {140, 12}},  {Kind::Picture, 1, 2, {200, 12}},
    {Kind::QR_Code, 1, 1, {10, 70}},   {Kind::QR_Code, 1, 2, {170, 70}},
    {Kind::Code_128, 1, 1, {10, 185}}, {Kind::Code_128, 1, 2, {10, 262}},
};

QString kind_word(Kind kind) {
  switch (kind) {
    case Kind::Text: return QStringLiteral("Text");
    case Kind::Picture: return QStringLiteral("Pic");
    case Kind::Code_128: return QStringLiteral("Code");
    case Kind::QR_Code: return QStringLiteral("QR");
  }
  return {};
}

// The series of a graphic, and the spreadsheet column of the same title: "FText", "BQR", ...
QString data_name(const Bound_Graphic& g) {
  return QString(g.side == 0 ? QLatin1Char('F') : QLatin1Char('B')) + kind_word(g.kind);
}

// "FST" is the front's series text, "BXQ" the back's column QR Code.
QString code_of(const Bound_Graphic& g) {
  static const char letters[] = {'T', 'P', 'C', 'Q'};
  return QStringLiteral("%1%2%3")
      .arg(g.side == 0 ? 'F' : 'B')
      .arg(g.source == 1 ? 'S' : 'X')
      .arg(letters[int(g.kind)]);
}

// How each output's result names the records whose Code 128 has no barcode, each with its
// own value.
const QString Unencodable_Paragraph = QStringLiteral(
    "2 of 20 cards were %1 with an empty frame:\n"
    "record 7: The value \"FXC07\u00e9\" cannot be encoded as Code 128.\n"
    "record 13: The value \"BSC13\u00e9\" cannot be encoded as Code 128.");

bool unencodable(const Bound_Graphic& g, int record) {
  if (g.kind != Kind::Code_128) return false;
  if (g.side == 1 && g.source == 1) return record == Unencodable;
  return g.side == 0 && g.source == 2 && record == Unencodable_In_Column;
}

// The value record r (from 1) gives the graphic, "FST07" (a picture's is its file, see
// colour_of).
QString value_of(const Bound_Graphic& g, int record) {
  const QString value = QStringLiteral("%1%2").arg(code_of(g)).arg(record, 2, 10, QLatin1Char('0'));
  return unencodable(g, record) ? value + QChar(0xe9) : value;
}

// A picture's colour for its record: four picture graphics, twenty records, all apart.
QColor colour_of(const Bound_Graphic& g, int record) {
  const int slot = g.side * 2 + (g.source - 1);
  return QColor(20 + 10 * (record - 1), 40 + 50 * slot, 230 - 10 * (record - 1));
}

bool near(const QColor& a, const QColor& b, int steps = 4) {
  return std::abs(a.red() - b.red()) <= steps && std::abs(a.green() - b.green()) <= steps &&
         std::abs(a.blue() - b.blue()) <= steps;
}

// What zbarimg reads in a picture file, one "TYPE:data" a symbol, sorted.
QStringList read_barcodes(const QString& file) {
  const auto read =
      test_support::Run_Program(QStringLiteral("zbarimg"), {QStringLiteral("-q"), file});
  QStringList found = QString::fromUtf8(read.out).split(u'\n', Qt::SkipEmptyParts);
  found.sort();
  return found;
}
// The same for a picture, laid on white first.
QStringList read_barcodes(const QImage& image, const QString& file) {
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter(&flat).drawImage(0, 0, image);
  EXPECT_TRUE(flat.save(file));
  return read_barcodes(file);
}

// The symbols a side of record r carries.
QStringList barcodes_of(int side, int record) {
  QStringList want;
  for (const Bound_Graphic& g : Card) {
    if (g.side != side || unencodable(g, record)) continue;
    if (g.kind == Kind::Code_128) want << QStringLiteral("CODE-128:") + value_of(g, record);
    if (g.kind == Kind::QR_Code) want << QStringLiteral("QR-Code:") + value_of(g, record);
  }
  want.sort();
  return want;
}

class Record_Sides : public test_support::Spreadsheet_Window_Fixture {
 protected:
  void SetUp() override {
    Spreadsheet_Window_Fixture::SetUp();
    write_data();
    platform.on_run_modal = [this](QObject* modal) { return answer(modal); };
    make_card();
    load_sheet();
    for (const Bound_Graphic& g : Card) place(g);
    window->Front_Card_Btn->click();
    ASSERT_EQ(graphics.size(), std::size(Card));
  }
  // The series files, the picture files and the workbook with one column per series.
  void write_data() {
    QStringList titles;
    QList<QStringList> columns;
    for (const Bound_Graphic& g : Card) {
      if (g.source != 1) continue;
      titles << data_name(g);
      for (int source : {1, 2}) {
        Bound_Graphic same = g;
        same.source = source;
        QStringList values;
        for (int r = 1; r <= Records; ++r) {
          if (g.kind != Kind::Picture) {
            values << value_of(same, r);
            continue;
          }
          QImage pixels(40, 40, QImage::Format_RGB32);
          pixels.fill(colour_of(same, r));
          values << scratch.filePath(QStringLiteral("%1-%2.png").arg(code_of(same)).arg(r));
          ASSERT_TRUE(pixels.save(values.last()));
        }
        if (source == 1)
          Write_Series(data_name(g), (values.join('\n') + '\n').toUtf8());
        else
          columns << values;
      }
    }
    QList<QStringList> rows{titles};
    for (int r = 0; r < Records; ++r) {
      QStringList row;
      for (const QStringList& column : columns) row << column[r];
      rows << row;
    }
    book = scratch.filePath(QStringLiteral("records.xlsx"));
    ASSERT_TRUE(SpreadsheetWriter::WriteWorkbook(book, rows, true));
  }

  // Every modal run the roads meet, answered as the user answers it.
  int answer(QObject* modal) {
    if (auto* wizard = qobject_cast<Card_Wizard*>(modal)) {
      Card_Size_Chooser* chooser = wizard->chooser;
      chooser->Category_ComboBox->setCurrentIndex(1);
      chooser->Mark_List_New_Selection(-1);
      chooser->width_Stepper->setValue(120);
      chooser->height_Stepper->setValue(120);
      wizard->OK_Click();
      return 0;
    }
    if (auto* profile = qobject_cast<Profile_Dialog*>(modal)) {
      platform.open_answers.push_back({book});
      profile->Browse_excel_btn->click();
      profile->OK_btn->click();
      return 0;
    }
    if (auto* picker = qobject_cast<Import_Excel*>(modal)) {
      for (int row = 0; row < picker->ListData_xl->rowCount(); ++row)
        picker->ListData_xl->setData(picker->ListData_xl->index(row, 0), Qt::Checked,
                                     Qt::CheckStateRole);
      picker->OKPressed();
      return -1;
    }
    if (auto* designer = qobject_cast<Barcode_Gen_Window*>(modal)) {
      choose(designer->barcodeTypePopup, designing.kind == Kind::QR_Code
                                             ? QStringLiteral("QR Code")
                                             : QStringLiteral("Code 128"));
      choose(designer->Data_source_type, designing.source);
      choose(designer->Batch_Series, data_name(designing));
      designer->OK_Btn->click();
      return 0;
    }
    if (on_output) return on_output(modal);
    return 0;
  }
  // A list's item picked as the user picks it.
  static void choose(QComboBox* list, int index) {
    ASSERT_GE(index, 0);
    ASSERT_LT(index, list->count());
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  static void choose(QComboBox* list, const QString& item) {
    choose(list, int(list->findText(item)));
  }

  // File > Card Wizard...: a card of 120 x 120 mm of the user's own size.
  void make_card() {
    window->Card_Wizard_menu_item->trigger();
    ASSERT_NEAR(window->Front_Canvas_Bounds().width(), 340.157, 0.01);
  }
  // Profile > Spreadsheet...: the workbook's columns become the spreadsheet the design uses.
  void load_sheet() {
    press_tool("User_Profile_btn");
    ASSERT_EQ(Data_From_Excel::defaultInstance()->ListData().size(), Records);
    ASSERT_EQ(window->data_source_panel->Data_source_type->count(), 3);
  }

  // The tool makes the graphic, the mouse moves it to its place, its page binds it.
  void place(const Bound_Graphic& g) {
    SCOPED_TRACE(code_of(g).toStdString());
    if (g.side == 1 && Card_Front_Or_Back == 0) window->Back_Side_btn->click();
    CRDGraphicView* canvas = g.side == 0 ? window->_graphicView : window->_graphicView_BACK;
    if (g.kind == Kind::Text) {
      press_tool("Text_Tool_btn");
    } else if (g.kind == Kind::Picture) {
      Bound_Graphic first = g;
      platform.open_answers.push_back(
          {scratch.filePath(QStringLiteral("%1-1.png").arg(code_of(first)))});
      press_tool("Image_Tool_btn");
    } else {
      press_tool("Barcode_Tool_btn");
    }
    const std::shared_ptr<CRDGraphic> made = canvas->Selected_Graphic();
    ASSERT_TRUE(made);
    if (g.kind == Kind::Code_128 || g.kind == Kind::QR_Code) {
      designing = g;
      window->View_barcode_prop_btn->click();
    } else {
      Data_Source_Panel& page = *window->data_source_panel;
      page.Data_source_type->setCurrentIndex(g.source);
      choose(page.Batch_Series, data_name(g));
    }
    const QPointF from = made->bounds().center();
    const QPointF to = from + (g.at - made->bounds().topLeft());
    mouse(canvas, QEvent::MouseButtonPress, from);
    mouse(canvas, QEvent::MouseMove, (from + to) / 2);
    mouse(canvas, QEvent::MouseMove, to);
    mouse(canvas, QEvent::MouseButtonRelease, to);
    ASSERT_NEAR(made->bounds().left(), g.at.x(), 1);
    ASSERT_NEAR(made->bounds().top(), g.at.y(), 1);
    ASSERT_EQ(made->data_source_type, g.source);
    ASSERT_TRUE(QRectF(0, 0, 340.157, 340.157).contains(made->bounds()));
    for (const auto& [other, placed] : graphics)
      if (other.side == g.side) {
        ASSERT_FALSE(placed->bounds().intersects(made->bounds()))
            << code_of(other).toStdString() << " " << placed->bounds().width() << "x"
            << placed->bounds().height() << ", " << made->bounds().width() << "x"
            << made->bounds().height();
      }
    graphics.push_back({g, made});
  }

  // The frame of a graphic in the pixels of a card picture.
  static QRect pixels_of(const QRectF& points) {
    const double scale = Dpi / 72;
    return QRectF(points.topLeft() * scale, points.size() * scale).toAlignedRect();
  }
  // The text as the renderer draws a text typed with that value, on the side's card.
  QImage typed_text(const std::shared_ptr<CRDGraphic>& text, int side, const QString& value) {
    Card_Side_Snapshot typed;
    typed.side = side == 0 ? window->Front_card_Prop : window->Back_card_Prop;
    typed.card_shape = Card_Shape;
    typed.frame = window->Front_Canvas_Bounds();
    typed.resource_path = Resource_Path;
    auto copy = text->clone();
    copy->data_source_type = 0;
    copy->Text_contents()->replaceCharacters(value);
    typed.graphics = {copy};
    return Render_Card_Picture(typed, Dpi).image().copy(pixels_of(text->bounds()));
  }

  // A card picture of one side of record r: every barcode reads its record's value, every
  // picture shows its record's colour, every text is its record's value, and the barcode
  // that has no value for the record leaves its frame empty.
  void check_card(const QImage& card, int side, int record, const QString& what) {
    SCOPED_TRACE(QStringLiteral("%1, record %2, %3")
                     .arg(what)
                     .arg(record)
                     .arg(side ? "back" : "front")
                     .toStdString());
    ASSERT_FALSE(card.isNull());
    const QString file =
        scratch.filePath(QStringLiteral("read-%1-%2-%3.png").arg(what).arg(record).arg(side));
    EXPECT_EQ(read_barcodes(card, file), barcodes_of(side, record));
    for (const auto& [g, placed] : graphics) {
      if (g.side != side) continue;
      SCOPED_TRACE(code_of(g).toStdString());
      const QRect frame = pixels_of(placed->bounds());
      if (g.kind == Kind::Picture) {
        EXPECT_TRUE(near(card.pixelColor(frame.center()), colour_of(g, record)))
            << card.pixelColor(frame.center()).name().toStdString();
      } else if (g.kind == Kind::Text) {
        const QImage want = typed_text(placed, side, value_of(g, record));
        EXPECT_TRUE(card.copy(frame).convertToFormat(want.format()) == want);
      } else if (unencodable(g, record)) {
        // Nothing in the frame: the card's own colour, no sample picture.
        const QColor base = card.pixelColor(frame.topLeft() + QPoint(2, 2));
        int marked = 0;
        for (int y = frame.top() + 2; y < frame.bottom() - 2; ++y)
          for (int x = frame.left() + 2; x < frame.right() - 2; ++x)
            marked += card.pixelColor(x, y) == base ? 0 : 1;
        EXPECT_EQ(marked, 0);
      }
    }
  }

  // After an output started from the back: the window shows the back and works on it.
  void expect_back_still_worked_on() {
    EXPECT_EQ(window->Front_back_label->text(), QStringLiteral("Back"));
    EXPECT_EQ(Card_Front_Or_Back, 1);
    const size_t front = document.graphics().size(), back = document.graphics_back().size();
    press_tool("Circle_Tool_btn");
    EXPECT_EQ(document.graphics().size(), front);
    EXPECT_EQ(document.graphics_back().size(), back + 1);
    window->Undo_btn->click();
  }

  QString book;
  Bound_Graphic designing{};
  std::vector<std::pair<Bound_Graphic, std::shared_ptr<CRDGraphic>>> graphics;
  std::function<int(QObject*)> on_output;
};

TEST_F(Record_Sides, ExportWritesEachRecordOnBothSides) {
  QStringList result_boxes;
  on_output = [&](QObject* modal) {
    int code = 0;
    test_support::Answer_Export_Run(modal, *window, 0, false, result_boxes, &code);
    return code;
  };
  window->Back_Side_btn->click();
  QTemporaryDir out;
  platform.open_answers.push_back({out.path()});
  window->Export_Button();
  if (Batch_Export* run = window->Current_Batch_Export()) run->waitForFinished();
  QCoreApplication::processEvents();
  EXPECT_EQ(result_boxes, QStringList{Unencodable_Paragraph.arg(QStringLiteral("exported"))});
  const QDir folder(QDir(out.path()).filePath(QStringLiteral("ZELK Festival Greeting Card")));
  EXPECT_EQ(folder.entryList(QDir::Files).size(), 2 * Records);
  for (int r = 1; r <= Records; ++r) {
    check_card(QImage(folder.filePath(QStringLiteral("Card_%1.png").arg(r))), 0, r, "export");
    check_card(QImage(folder.filePath(QStringLiteral("Card_%1_Back.png").arg(r))), 1, r, "export");
  }
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('|');
  expect_back_still_worked_on();
}

TEST_F(Record_Sides, MailSendsEachRecordOnBothSides) {
  mail_test::Smtp_Server server;  // trusted by the window's folder
  ASSERT_NO_FATAL_FAILURE(test_support::Use_Mail_Server(*window, server));
  on_output = [](QObject* modal) {
    return test_support::Answer_Mail_Run(
        modal, QStringLiteral("guest@example.org"), [](Send_Mail& dialog) {
          dialog.matrix_card_side->button(0)->click();  // both sides
          dialog.send_with_batch_chk->click();
          dialog.send_with_excel_chk->click();
        });
  };
  window->Back_Side_btn->click();
  window->Mail_btn->click();
  // The card whose Code 128 has no barcode is sent, its frame empty, and named.
  EXPECT_EQ(platform.messages,
            QStringList{QStringLiteral("\n") + Mail_Sent_Text + QStringLiteral("\n\n") +
                        Unencodable_Paragraph.arg(QStringLiteral("sent"))});
  const auto received = server.Messages();
  ASSERT_EQ(received.size(), Records);
  for (int r = 1; r <= Records; ++r) {
    const auto& message = received[r - 1];
    ASSERT_EQ(message.attachments.size(), 2);
    EXPECT_EQ(message.attachments[0].filename, QStringLiteral("ZELKCard_Back.png"));
    check_card(QImage::fromData(message.attachments[0].data), 1, r, "mail");
    check_card(QImage::fromData(message.attachments[1].data), 0, r, "mail");
  }
  expect_back_still_worked_on();
}

TEST_F(Record_Sides, PrintPutsEachRecordOnBothSides) {
  if (!test_support::Private_Cups::Can_Print_Pdf())
    GTEST_SKIP() << "not run as root: this test reads back what a cups-pdf queue printed, and "
                    "cups-pdf prints only for root (run make test as root)";
  test_support::Private_Cups cups;
  QString why;
  ASSERT_TRUE(cups.Start(&why)) << why;
  on_output = [&](QObject* modal) {
    if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) {
      EXPECT_EQ(dialog->Total_Text->text(), QStringLiteral("20"));
      dialog->matrix_card_side->button(0)->click();  // both sides, the back below the front
      dialog->Row_Text->setText(QStringLiteral("1"));
      dialog->Row_Changed();
      dialog->Col_Text->setText(QStringLiteral("1"));
      dialog->Col_Changed();
      dialog->PrintButtonPressed();
    }
    return 0;
  };
  platform.yes_no_answers = {true, true};
  window->Back_Side_btn->click();
  window->Print_Button();
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join('|');
  EXPECT_EQ(platform.messages[0].trimmed(),
            QStringLiteral("20 sheets were sent to the printer \"%1\".\n\n").arg(cups.Queue()) +
                Unencodable_Paragraph.arg(QStringLiteral("printed")));
  const QString pdf = cups.Wait_For_Pdf(1);
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf";
  const QString prefix = scratch.filePath(QStringLiteral("sheet"));
  const auto drawn = test_support::Run_Program(
      QStringLiteral("pdftoppm"),
      {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-png"), pdf, prefix});
  ASSERT_EQ(drawn.exit_code, 0) << drawn.err.constData();
  const QStringList pages =
      QDir(scratch.path()).entryList({QStringLiteral("sheet-*.png")}, QDir::Files, QDir::Name);
  ASSERT_EQ(pages.size(), Records);
  const QRegularExpression token(QStringLiteral("([FB][SX][TCQ])(\\d\\d)"));
  for (int r = 1; r <= Records; ++r) {
    SCOPED_TRACE(QStringLiteral("sheet %1").arg(r).toStdString());
    const QString page_file = QDir(scratch.path()).filePath(pages[r - 1]);
    QStringList want = barcodes_of(0, r) + barcodes_of(1, r);
    want.sort();
    EXPECT_EQ(read_barcodes(page_file), want);
    // The texts (and the Code 128 captions) of this record, no other.
    const auto words =
        test_support::Run_Program(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-f"), QString::number(r), QStringLiteral("-l"),
                                   QString::number(r), pdf, QStringLiteral("-")});
    const QString text = QString::fromUtf8(words.out);
    for (const Bound_Graphic& g : Card)
      if (g.kind == Kind::Text) {
        EXPECT_TRUE(text.contains(value_of(g, r))) << value_of(g, r).toStdString();
      }
    for (auto it = token.globalMatch(text); it.hasNext();) {
      const QString number = it.next().captured(2);
      EXPECT_EQ(number.toInt(), r) << text.toStdString();
    }
    // The four pictures are the sheet's only pictures: no sample picture in an empty frame.
    const auto images =
        test_support::Run_Program(QStringLiteral("pdfimages"),
                                  {QStringLiteral("-f"), QString::number(r), QStringLiteral("-l"),
                                   QString::number(r), QStringLiteral("-list"), pdf});
    EXPECT_EQ(QString::fromUtf8(images.out).split(u'\n', Qt::SkipEmptyParts).size() - 2, 4)
        << images.out.constData();
    // Each picture's colour is on the sheet, the neighbouring records' are not.
    const QImage page = QImage(page_file).convertToFormat(QImage::Format_RGB32);
    for (const Bound_Graphic& g : Card) {
      if (g.kind != Kind::Picture) continue;
      const QColor own_colour = colour_of(g, r);
      const QColor before = colour_of(g, std::max(1, r - 1)),
                   after = colour_of(g, std::min(Records, r + 1));
      int own = 0, others = 0;
      for (int y = 0; y < page.height(); y += 2) {
        const QRgb* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); x += 2) {
          const QColor c = QColor::fromRgb(line[x]);
          if (near(c, own_colour))
            ++own;
          else if (near(c, before) || near(c, after))
            ++others;
        }
      }
      EXPECT_GT(own, 1000) << code_of(g).toStdString();
      EXPECT_EQ(others, 0) << code_of(g).toStdString();
    }
  }
  expect_back_still_worked_on();
}

}  // namespace
