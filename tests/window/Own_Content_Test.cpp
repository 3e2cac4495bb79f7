// A text, picture or barcode whose source is "Series" but that names no series (the series
// list left empty on its page or in the barcode designer) takes no record's values: every
// card shows its own content (the exported, printed, previewed and mailed cards are read
// back), and after each output road of the window (batch export, the print dialog's Print,
// its preview, e-mail) the design still has it, on both sides; a save afterwards keeps it.
// The outputs' write-back of record 0 used to write an empty value into such objects: the
// text and its panel went empty, the picture and barcode frames too.

#include "../output/Mail_Test_Support.h"
#include "../output/Output_Test_Support.h"
#include "Export_Driver.h"
#include "Mail_Driver.h"
#include "Print_Driver.h"
#include "Window_Fixture.h"
#include "barcode/ui/Barcode_Gen_Window.h"
#include "model/CRDBarcode.h"
#include "model/CRDImage.h"
#include "output/Batch_Export.h"
#include "output/Sheet_Layout.h"
#include "output/ui/Print_Wnd.h"
#include "output/ui/Send_Mail.h"
#include "output/ui/Sheet_Preview_Window.h"
#include "support/Private_Cups.h"
#include "window/ui/Data_Source_Panel.h"
#include "window/ui/Text_Panel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>

namespace {

using output_test::Text_Of;

class Own_Content : public test_support::Window_Fixture {
 protected:
  void SetUp() override {
    Window_Fixture::SetUp();
    server = std::make_unique<mail_test::Smtp_Server>();
    test_support::Use_Mail_Server(*window, *server);
    QImage green(40, 40, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(scratch.filePath("own.png")));
    output_test::Write_Series("Names", "Anna\nBen\n");
  }
  void TearDown() override {
    server.reset();
    Window_Fixture::TearDown();
  }

  // The page's source set to "Series"; no series is chosen from its list.
  void series_without_choice() {
    Data_Source_Panel& page = *window->data_source_panel;
    page.Data_source_type->setCurrentIndex(1);
    ASSERT_EQ(page.Data_source_type->currentText(), QStringLiteral("Series"));
    ASSERT_EQ(page.Batch_Series->currentIndex(), -1);
  }
  // A text typed on its page, a picture from a file and a barcode from the designer, each
  // set to "Series" with no series; on the front also a text bound to "Names".
  void make_side(const QString& typed) {
    // Each dragged to its place as it is made, so that each frame can be found on a card.
    press_tool("Text_Tool_btn");
    auto text = window->current_canvas()->Selected_Graphic();
    window->text_panel->Text_value_Edit->setPlainText(typed);
    ASSERT_EQ(Text_Of(text), typed);
    series_without_choice();
    drag(text, QPointF(10, 80));
    platform.open_answers.push_back({scratch.filePath("own.png")});
    press_tool("Image_Tool_btn");
    auto picture = window->current_canvas()->Selected_Graphic();
    ASSERT_FALSE(static_cast<CRDImage&>(*picture)._contents.isNull());
    series_without_choice();
    drag(picture, QPointF(10, 10));
    press_tool("Barcode_Tool_btn");
    auto barcode = window->current_canvas()->Selected_Graphic();
    answer = [](QObject* modal) {
      if (auto* designer = qobject_cast<Barcode_Gen_Window*>(modal)) {
        designer->Data_source_type->setCurrentIndex(1);
        emit designer->Data_source_type->activated(1);
        designer->OK_Btn->click();
      }
      return 0;
    };
    window->View_barcode_prop_btn->click();
    answer = nullptr;
    drag(barcode, QPointF(70, 10));
    for (const auto& g : {text, picture, barcode}) {
      ASSERT_EQ(g->data_source_type, 1);
      ASSERT_TRUE(g->batch_list_name.isEmpty());
    }
    ASSERT_FALSE(static_cast<CRDBarcode&>(*barcode)._barcode_image.isNull());
    for (const auto& [a, b] : {std::pair{picture, barcode}, {picture, text}, {barcode, text}})
      ASSERT_FALSE(a->bounds().intersects(b->bounds()));
    own << Own{text, picture, barcode, typed};
  }

  // The mouse moves the object's frame to the place on the canvas shown.
  void drag(const std::shared_ptr<CRDGraphic>& graphic, QPointF top_left) {
    CRDGraphicView* canvas = window->current_canvas();
    const QPointF from = graphic->bounds().center();
    const QPointF to = from + (top_left - graphic->bounds().topLeft());
    mouse(canvas, QEvent::MouseButtonPress, from);
    mouse(canvas, QEvent::MouseMove, (from + to) / 2);
    mouse(canvas, QEvent::MouseMove, to);
    mouse(canvas, QEvent::MouseButtonRelease, to);
    ASSERT_NEAR(graphic->bounds().left(), top_left.x(), 1);
    ASSERT_NEAR(graphic->bounds().top(), top_left.y(), 1);
  }

  struct Own {
    std::shared_ptr<CRDGraphic> text, picture, barcode;
    QString typed;
  };
  // Each object has its own content in the design.
  void expect_own_content(const char* after) {
    SCOPED_TRACE(after);
    for (const Own& side : own) {
      EXPECT_EQ(Text_Of(side.text), side.typed);
      auto& picture = static_cast<CRDImage&>(*side.picture);
      EXPECT_EQ(picture._file_path, scratch.filePath("own.png"));
      EXPECT_FALSE(picture._contents.isNull());
      EXPECT_FALSE(static_cast<CRDBarcode&>(*side.barcode)._barcode_image.isNull());
    }
  }
  // The card shows the picture in its frame (green), a barcode and a text (dark pixels).
  void expect_card_shows_own(const QImage& card, const QString& what) {
    SCOPED_TRACE(what.toStdString());
    ASSERT_FALSE(card.isNull());
    const double scale = card.width() / window->Front_Canvas_Bounds().width();  // pixels a point
    auto region = [&](QRectF points) {
      return QRectF(points.topLeft() * scale, points.size() * scale).toAlignedRect();
    };
    const Own& front = own[0];
    const QColor middle = card.pixelColor(region(front.picture->bounds()).center());
    EXPECT_GT(middle.green(), 200);
    EXPECT_LT(middle.red(), 60);
    auto dark_pixels = [&](QRectF points) {
      int dark = 0;
      const QRect r = region(points) & card.rect();
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) dark += card.pixelColor(x, y).lightness() < 100;
      return dark;
    };
    EXPECT_GT(dark_pixels(front.barcode->bounds()), 50) << "no barcode";
    EXPECT_GT(dark_pixels(front.text->bounds()), 20) << "no text";
  }

  // The sheets of a print or preview, one card a sheet (the front of a record each): each
  // card shows its own content.
  void expect_sheets_show_own(const QString& pdf, int sheets, const QString& what) {
    SCOPED_TRACE(what.toStdString());
    ASSERT_FALSE(pdf.isEmpty()) << "no sheets";
    constexpr double dpi = 150;
    const QString prefix = scratch.filePath(what);
    const auto drawn = test_support::Run_Program(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefix});
    ASSERT_EQ(drawn.exit_code, 0) << drawn.err.constData();
    const QStringList pages =
        QDir(scratch.path()).entryList({what + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), sheets);
    // Where the card lies on the sheet (the layout's y runs up from the paper's bottom).
    const Sheet_Layout& layout = Print_Layout();
    const QRectF place = Place_Cell(layout, 1, 1, window->Front_Canvas_Bounds().size()).front;
    const double scale = dpi / 72;
    const QRect card(qRound(place.x() * scale),
                     qRound((layout.paper.height() - place.bottom()) * scale),
                     qRound(place.width() * scale), qRound(place.height() * scale));
    for (const QString& page : pages)
      expect_card_shows_own(QImage(QDir(scratch.path()).filePath(page))
                                .convertToFormat(QImage::Format_RGB32)
                                .copy(card),
                            page);
    // The barcode is drawn at the sheets' own resolution, as a barcode no record changes:
    // the only pictures in the job are the picture frames' (40 x 40 pixels), not the
    // barcode's stored picture, which a barcode taken for bound to a record it has no value
    // from would carry.
    const auto images = test_support::Run_Program(QStringLiteral("pdfimages"),
                                                  {QStringLiteral("-list"), pdf});
    ASSERT_EQ(images.exit_code, 0) << images.err.constData();
    const QStringList lines =
        QString::fromUtf8(images.out).split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(lines.isEmpty()) << "no picture of the picture frame";
    for (const QString& line : lines) {
      const QStringList f = line.simplified().split(u' ');
      ASSERT_GE(f.size(), 5) << line.toStdString();
      EXPECT_LE(f[3].toInt(), 40) << "a picture other than the frame's: " << line.toStdString();
      EXPECT_LE(f[4].toInt(), 40) << "a picture other than the frame's: " << line.toStdString();
    }
  }

  std::unique_ptr<mail_test::Smtp_Server> server;
  QList<Own> own;
};

// The preview's sheets as it paints them, into a PDF file of the page given.
void Paint_Preview(Sheet_Preview_Window& preview, const QPageLayout& page, const QString& pdf) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageLayout(page);
  printer.setFullPage(true);
  emit preview.paintRequested(&printer);
}

TEST_F(Own_Content, ObjectsSetToSeriesWithoutOneKeepTheirOwnContentThroughEveryOutput) {
  test_support::Private_Cups cups;
  QString why;
  ASSERT_TRUE(cups.Start(&why, test_support::Private_Cups::Best_Queue())) << why;
  make_side(QStringLiteral("Keep me"));
  // Another text bound to the series makes the outputs' records.
  press_tool("Text_Tool_btn");
  Data_Source_Panel& page = *window->data_source_panel;
  page.Data_source_type->setCurrentIndex(1);
  const int names = int(page.Batch_Series->findText(QStringLiteral("Names")));
  ASSERT_GE(names, 0);
  page.Batch_Series->setCurrentIndex(names);
  emit page.Batch_Series->activated(names);
  const auto bound = window->current_canvas()->Selected_Graphic();
  drag(bound, QPointF(90, 90));
  for (const auto& g : {own[0].text, own[0].picture, own[0].barcode})
    ASSERT_FALSE(g->bounds().intersects(bound->bounds()));
  window->Back_Side_btn->click();
  make_side(QStringLiteral("Keep me too"));
  window->Front_Card_Btn->click();
  expect_own_content("made");

  // Batch export of both sides, two files a record.
  QTemporaryDir out;
  QStringList shown;
  answer = [&](QObject* modal) {
    int code = 0;
    test_support::Answer_Export_Run(modal, *window, 0, false, shown, &code);
    return code;
  };
  platform.open_answers = {{out.path()}};
  window->Export_btn->click();
  ASSERT_NE(window->Current_Batch_Export(), nullptr);
  window->Current_Batch_Export()->waitForFinished();
  EXPECT_EQ(shown, QStringList{"2 cards have been exported successfully."});
  const QString folder = QDir(out.path()).filePath("ZELK Festival Greeting Card");
  for (const char* name : {"Card_1.png", "Card_2.png", "Card_1_Back.png", "Card_2_Back.png"})
    expect_card_shows_own(QImage(QDir(folder).filePath(QString::fromLatin1(name))),
                          QString::fromLatin1(name));
  expect_own_content("the batch export");

  // The print dialog's Print, then its preview (closed), a sheet a record: the printed job
  // as the queue wrote it (where it prints, as root) and the preview's sheets as it paints
  // them.
  for (const bool preview : {false, true}) {
    const QString previewed = scratch.filePath(QStringLiteral("previewed.pdf"));
    QPageLayout page;
    answer = [&, preview](QObject* modal) {
      if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) page = dialog->printInfo().page;
      if (auto* sheets = qobject_cast<Sheet_Preview_Window*>(modal))
        Paint_Preview(*sheets, page, previewed);
      return test_support::Answer_Print_Run(modal, preview);
    };
    platform.messages.clear();
    window->Print_btn->click();
    ASSERT_EQ(Use_Data_Sheet_Values, true);
    if (preview)
      expect_sheets_show_own(previewed, 2, QStringLiteral("previewed"));
    else if (cups.Prints_Pdf())
      expect_sheets_show_own(cups.Wait_For_Pdf(1), 2, QStringLiteral("printed"));
    expect_own_content(preview ? "the preview" : "the print");
  }
  // The printed sheets are read back only where the cups-pdf queue prints (said at the end).
  const bool printed_sheets_unread = !cups.Prints_Pdf();

  // A card a record, both sides in one picture each, by e-mail.
  answer = [](QObject* modal) {
    return test_support::Answer_Record_Mail_Run(modal, QStringLiteral("a@example.org"));
  };
  window->Mail_btn->click();
  answer = nullptr;
  const auto received = server->Messages();
  ASSERT_EQ(received.size(), 2);
  for (const auto& mail : received)
    for (const auto& attachment : mail.attachments)
      expect_card_shows_own(QImage::fromData(attachment.data), attachment.filename);
  expect_own_content("the e-mail");

  // Saved and opened again, the design has them all.
  own.clear();
  platform.messages.clear();
  save("kept.dcard");
  new_design();
  open("kept.dcard");
  auto texts = [](const Graphic_List& side) {
    QStringList found;
    for (const auto& g : side)
      if (g->className() == QLatin1String("CRDText")) found << Text_Of(g);
    found.sort();
    return found;
  };
  EXPECT_EQ(texts(document.graphics()), (QStringList{"Anna", "Keep me"}));
  EXPECT_EQ(texts(document.graphics_back()), QStringList{"Keep me too"});
  if (printed_sheets_unread)
    GTEST_SKIP() << "everything but the printed sheets was checked: they are read back from "
                    "a cups-pdf queue, and cups-pdf prints only for root (run make test as root)";
}

}  // namespace
