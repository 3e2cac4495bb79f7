// Real printing: sheets of cards from the design window through a private cupsd with a
// cups-pdf queue (test_support::Private_Cups), read back with pdfinfo, pdftoppm, pdffonts,
// pdftotext, pdfimages and zbarimg. Reading back needs root (cupsd runs cups-pdf only as
// root): elsewhere the queue's jobs go nowhere, and the tests that read what it printed are
// skipped, saying so; the others (the dialog, the messages, a hand-over to `lp` or to a
// stand-in) run as any user.

#include "../output/Output_Test_Support.h"
#include "Card_Panel_Driver.h"
#include "Export_Driver.h"
#include "Number_Field_Driver.h"
#include "model/CRDDocument.h"
#include "model/Fonts.h"
#include "model/Shape_Control.h"
#include "output/Print_Run.h"
#include "output/Sheet_Layout.h"
#include "output/ui/Print_Wnd.h"
#include "output/ui/Sample_Preview.h"
#include "output/ui/Send_Modeless.h"
#include "platform/Scripted_Platform.h"
#include "support/Private_Cups.h"
#include "support/Stand_In_Lp.h"
#include "window/ui/CRDWindowController.h"
#include "window/ui/Card_Panel.h"
#include "window/ui/Color_Well.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPageSetupDialog>
#include <QPrinterInfo>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QPushButton>
#include <QSpinBox>
#include <QAction>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <iostream>
#include <optional>

#include <dlfcn.h>
#include <unistd.h>
#include "support/Deadlock_Guard.h"
#include "support/Unanswered_Questions.h"

using namespace output_test;
using test_support::Private_Cups;

namespace {

const QColor front_grey(96, 96, 96), back_grey(176, 176, 176);

// A test that reads back what the queue printed needs the cups-pdf queue.
#define SKIP_WITHOUT_PDF_QUEUE()                                                              \
  if (!cups.Prints_Pdf())                                                                     \
  GTEST_SKIP() << "not run as root: this test reads back what a cups-pdf queue printed, and " \
                  "cups-pdf prints only for root (run make test as root)"

class Print_Cups : public test_support::Design_Test {
 protected:
  void SetUp() override {
    Design_Test::SetUp();
    QString why;
    ASSERT_TRUE(cups.Start(&why, test_support::Private_Cups::Best_Queue())) << why;
    window = std::make_unique<CRDWindowController>(&document, scratch.filePath("Lumigrove"));
    window->SetDocumentCanvasSize(card_points);
    // Each side filled grey and without a border; the card has both sides as the window
    // starts.
    test_support::Fill_Card_Sides(*window, platform, front_grey, back_grey, false);
  }
  void TearDown() override {
    window.reset();
    if (!small_folders.isEmpty()) {
      test_support::Put_Back_Environment("TMPDIR", tmpdir_before);
      for (const QString& folder : small_folders) test_support::Run_Program("umount", {folder});
    }
    Design_Test::TearDown();
  }

  // A folder of the scratch folder on a tmpfs of 1 MB (empty when none can be mounted here);
  // it is unmounted, and TMPDIR put back as it was, when the test ends.
  QString Small_Folder(const char* name) {
    const QString folder = scratch.filePath(QString::fromLatin1(name));
    if (!QDir().mkpath(folder) ||
        test_support::Run_Program("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", folder})
                .exit_code != 0)
      return QString();
    if (small_folders.isEmpty()) tmpdir_before = qgetenv("TMPDIR");
    small_folders << folder;
    return folder;
  }

  // A picture of noise (1000 x 1000 pixels, which do not compress: about 3 MB in a job).
  std::shared_ptr<CRDImage> Noise_Photo(const QRectF& bounds) {
    const QString file = scratch.filePath("noise.png");
    if (!QFileInfo::exists(file)) {
      QImage photo(1000, 1000, QImage::Format_RGB32);
      QRandomGenerator noise(57);
      for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, noise.generate());
      EXPECT_TRUE(photo.save(file));
    }
    auto picture = std::make_shared<CRDImage>();
    picture->setFilePath(file);
    picture->setBounds(bounds);
    return picture;
  }

  // Prints through the toolbar's Print with the dialog set as `choose` says: from the
  // dialog's Print or, with `preview`, from the Print of the preview it opens.
  // The two roads to a printed job: the sheets of the toolbar's Print (every choice of the
  // print dialog as it opens) and File > Print on the private queue.
  enum class Road { Sheets, File_Print };
  void Print_Through(Road road) {
    if (road == Road::Sheets) {
      Print([](Print_Wnd&) {});
      return;
    }
    platform.on_run_modal = [this](QObject* modal) {
      auto* dialog = qobject_cast<QPrintDialog*>(modal);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return 0;
      dialog->printer()->setPrinterName(cups.Queue());
      return int(QDialog::Accepted);
    };
    window->Print_menu_item->trigger();
  }

  void Print(std::function<void(Print_Wnd&)> choose, bool preview = false) {
    platform.on_run_modal = [this, choose = std::move(choose), preview](QObject* modal) {
      if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) {
        EXPECT_EQ(dialog->Printer_ComboBox->currentText(), cups.Queue());
        choose(*dialog);
        if (preview)
          dialog->PreviewButtonPressed();
        else
          dialog->PrintButtonPressed();
      } else if (modal->objectName() == QLatin1String("Print_Preview")) {
        if (auto* print = modal->findChild<QAbstractButton*>(QStringLiteral("Print_btn")))
          print->click();
      }
      return 0;
    };
    window->Print_Button();
  }

  static void Type(Print_Wnd& dialog, QLineEdit* field, const char* text,
                   void (Print_Wnd::*handler)()) {
    field->setText(QString::fromLatin1(text));
    (dialog.*handler)();
  }

  // The pages of a PDF at 72 dpi (one pixel a point) or the resolution given.
  QList<QImage> Pages(const QString& pdf, int dpi = 72) {
    const QString prefix = QDir(scratch.path()).filePath(QFileInfo(pdf).baseName());
    const auto made =
        test_support::Run_Program("pdftoppm", {"-r", QString::number(dpi), "-png", pdf, prefix});
    EXPECT_EQ(made.exit_code, 0) << made.err.constData();
    QList<QImage> pages;
    const QFileInfo info(prefix);
    for (const QString& name : QDir(info.path()).entryList({info.fileName() + "-*.png"},
                                                           QDir::Files, QDir::Name))
      pages << QImage(QDir(info.path()).filePath(name)).convertToFormat(QImage::Format_RGB32);
    return pages;
  }

  // The bounding box of the pixels near the colour, inside the region.
  static QRect Box_Of(const QImage& page, QColor colour, QRect region) {
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y)
      for (int x = region.left(); x <= region.right(); ++x) {
        const QColor c = page.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
            std::abs(c.blue() - colour.blue()) < 12)
          box |= QRect(x, y, 1, 1);
      }
    return box;
  }

  // The edges of the card filled with `fill` that show in the picture, of "LTRB": a line
  // darker than the fill and the paper all along that side of the card.
  static QString Edges_Shown(const QImage& picture, QColor fill) {
    const QRect box = Box_Of(picture, fill, picture.rect());
    if (box.width() < 20 || box.height() < 20) return QStringLiteral("no card");
    // How much darker than the fill the faintest stretch of a side is: all along it, the
    // darkest of the box's last pixel and the three past it.
    auto darkening = [&](bool upright, int boundary, int outward) {
      const int from = (upright ? box.top() : box.left()) + 3;
      const int to = (upright ? box.bottom() : box.right()) - 3;
      int faintest = 255;
      for (int t = from; t <= to; ++t) {
        int least = 255;
        for (int d = -1; d <= 3; ++d) {
          const QPoint p =
              upright ? QPoint(boundary + d * outward, t) : QPoint(t, boundary + d * outward);
          if (picture.rect().contains(p))
            least = std::min(least, picture.pixelColor(p).lightness());
        }
        faintest = std::min(faintest, fill.lightness() - least);
      }
      return faintest;
    };
    const int sides[] = {darkening(true, box.left(), -1), darkening(false, box.top(), -1),
                         darkening(true, box.right(), 1), darkening(false, box.bottom(), 1)};
    QString shown;
    for (int k = 0; k < 4; ++k) {
      if (sides[k] >= 10) shown += QStringLiteral("LTRB")[k];
    }
    return shown;
  }

  static void Expect_Near(const QRect& box, const QRectF& want, const char* what) {
    EXPECT_NEAR(box.left(), want.left(), 1.01) << what;
    EXPECT_NEAR(box.top(), want.top(), 1.01) << what;
    EXPECT_NEAR(box.right() + 1, want.right(), 1.01) << what;
    EXPECT_NEAR(box.bottom() + 1, want.bottom(), 1.01) << what;
  }

  Private_Cups cups;
  QSizeF card_points{144, 72};
  QTemporaryDir scratch;
  CRDDocument document;
  std::unique_ptr<CRDWindowController> window;
  platform::Scoped_Scripted_Platform platform;
  QStringList small_folders;  // mounted by Small_Folder
  QByteArray tmpdir_before;
};

// Each number field of the dialog refuses a number its stepper does not hold with a message
// that says the range, on Tab and on Enter (which then does not print); the value, the
// number shown and the focus stay: it took "2000" mm as 1000 and "2.5" copies as 2 without
// a word.
TEST_F(Print_Cups, ANumberFieldSaysItsRangeAndKeepsItsValue) {
  const struct {
    QLineEdit* Print_Wnd::*field;
    const char* typed;
    const char* said;
    Qt::Key key = Qt::Key_Tab;
  } cases[] = {
      {&Print_Wnd::width_Text, "2000",
       "The card's width must be between 0 and 1000 mm, not 2000 mm."},
      {&Print_Wnd::height_Text, "-5",
       "The card's height must be between 0 and 1000 mm, not -5 mm."},
      {&Print_Wnd::Row_Text, "0", "The number of rows must be between 1 and 100, not 0."},
      {&Print_Wnd::Col_Text, "101", "The number of columns must be between 1 and 100, not 101."},
      {&Print_Wnd::horz_mar_Text, "600",
       "The horizontal gap must be between 0 and 500 mm, not 600 mm."},
      {&Print_Wnd::vert_mar_Text, "1.255",
       "The vertical gap must be between 0 and 500 mm with at most 2 decimals, not 1.255 mm."},
      {&Print_Wnd::Total_Text, "1000000",
       "The number of cards to print must be between 0 and 999999, not 1000000."},
      {&Print_Wnd::Copies_Text, "2.5",
       "The number of copies must be a whole number between 1 and 999, not 2.5."},
      {&Print_Wnd::Copies_Text, "0", "The number of copies must be between 1 and 999, not 0.",
       Qt::Key_Return},
      {&Print_Wnd::Row_Text, "500", "The number of rows must be between 1 and 100, not 500.",
       Qt::Key_Enter},
      {&Print_Wnd::Row_Text, "1,5",
       "The number of rows must be a whole number between 1 and 100, not 1,5."},
      {&Print_Wnd::width_Text, "1e9",
       "The card's width must be between 0 and 1000 mm, not 1e9 mm."},
      {&Print_Wnd::height_Text, "1,500",
       "The card's height must be a number between 0 and 1000 mm."},
  };
  bool opened = false;
  int prints = 0;  // of the default button
  platform.on_run_modal = [&](QObject* modal) -> int {
    auto* dialog = qobject_cast<Print_Wnd*>(modal);
    if (!dialog) return 0;
    opened = true;
    test_support::Show_Dialog(dialog);
    QObject::connect(dialog->findChild<QPushButton*>(QStringLiteral("PrintButton")),
                     &QPushButton::clicked, [&] { ++prints; });
    const auto steppers = dialog->findChildren<QAbstractSpinBox*>();
    const auto values = [&] {
      QList<double> all;
      for (const QAbstractSpinBox* stepper : steppers) all << stepper->property("value").toDouble();
      return all;
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.said);
      QLineEdit* field = dialog->*c.field;
      field->setFocus(Qt::MouseFocusReason);
      EXPECT_TRUE(field->hasFocus());
      const QList<double> before = values();
      const QString shown = field->text();
      platform.messages.clear();
      field->selectAll();
      QTest::keyClicks(field, QString::fromLatin1(c.typed));
      QTest::keyClick(field, c.key);
      EXPECT_EQ(platform.messages.size(), 1) << "the field shows " << field->text().toStdString();
      EXPECT_EQ(platform.messages.value(0).trimmed(), QString::fromLatin1(c.said));
      EXPECT_EQ(values(), before);
      EXPECT_EQ(field->text(), shown);
      EXPECT_TRUE(field->hasFocus());
      EXPECT_EQ(field->selectedText(), shown);  // what is typed next replaces it
    }
    // A comma where it can only be the decimal point is one.
    Print_Wnd& d = *dialog;
    platform.messages.clear();
    for (QLineEdit* field : {d.width_Text, d.vert_mar_Text}) {
      field->setFocus(Qt::MouseFocusReason);
      field->selectAll();
      QTest::keyClicks(field, QStringLiteral("12,5"));
      QTest::keyClick(field, Qt::Key_Tab);
    }
    EXPECT_EQ(d.width_Stepper->value(), 12.5);
    EXPECT_EQ(d.vert_mar_Stepper->value(), 12.5);
    EXPECT_EQ(platform.messages, QStringList());
    dialog->hide();
    return 0;
  };
  window->Print_Button();
  EXPECT_TRUE(opened);
  EXPECT_EQ(prints, 0);
}

// Escape, the window's close button and Cancel close the dialog at once while a field holds a
// number it refuses, and discard it without a word: "The number of rows must be between 1 and
// 100, not 0." came after the dialog had gone, and the first click on Cancel only brought it.
// Each way out in a window of its own, as the user meets it.
class Print_Cups_Leaving : public Print_Cups,
                           public testing::WithParamInterface<test_support::Way_Out> {};

TEST_P(Print_Cups_Leaving, ARefusedNumberIsDiscardedWithoutAWord) {
  Print_Wnd* dialog = nullptr;
  platform.on_run_modal = [&](QObject* modal) -> int {
    dialog = qobject_cast<Print_Wnd*>(modal);
    if (!dialog) return 0;
    test_support::Show_Dialog(dialog);
    dialog->Row_Text->setFocus(Qt::MouseFocusReason);
    dialog->Row_Text->selectAll();
    QTest::keyClicks(dialog->Row_Text, QStringLiteral("0"));
    EXPECT_TRUE(dialog->Row_Text->hasFocus());
    test_support::Leave(GetParam(), dialog, dialog->Row_Text,
                        dialog->findChild<QPushButton*>(QStringLiteral("CancelButton")));
    EXPECT_FALSE(dialog->isVisible());
    dialog->hide();
    return 0;
  };
  window->Print_Button();
  ASSERT_NE(dialog, nullptr);
  // The dialog is gone: its field has lost the focus (a refusal would have come then).
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->Row_Text->hasFocus(); },
                              test_support::kPrompt_Guard_Ms));
  EXPECT_EQ(platform.messages, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Ways, Print_Cups_Leaving, test_support::Every_Way_Out,
                         test_support::Way_Name);

TEST_F(Print_Cups, SeriesOnTwoByTwoSheetsThenBothSidesThenNoPrinter) {
  SKIP_WITHOUT_PDF_QUEUE();
  // Seven records of a text bound to a series, on a card filled grey.
  Write_Series("Names", "a\nb\nc\nd\ne\nf\ng\n");
  auto text = Bound<CRDText>(1, "Names", 0, QRectF(50, 20, 40, 20));
  document.insertGraphics(CRDDocument::Side::Front, {text}, {0});

  Print([&](Print_Wnd& dialog) {
    EXPECT_EQ(dialog.Total_Text->text(), QStringLiteral("7"));
    Type(dialog, dialog.Row_Text, "2", &Print_Wnd::Row_Changed);
    Type(dialog, dialog.Col_Text, "2", &Print_Wnd::Col_Changed);
    // Gaps keep neighbouring cards apart on the read-back pages.
    Type(dialog, dialog.horz_mar_Text, "5", &Print_Wnd::Horz_Margin_Changed);
    Type(dialog, dialog.vert_mar_Text, "5", &Print_Wnd::Vert_Margin_Changed);
  });
  // The job's end is said once, with the sheets sent.
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
  EXPECT_EQ(platform.messages[0].trimmed(),
            QStringLiteral("2 sheets were sent to the printer \"%1\".").arg(cups.Queue()));
  platform.messages.clear();
  const Sheet_Layout& l = Print_Layout();
  // The margins are the printer's, as Qt reports them.
  EXPECT_GT(l.Left_Mar, 0);
  const QString first = cups.Wait_For_Pdf(1);
  ASSERT_FALSE(first.isEmpty()) << "no PDF from cups-pdf";
  const auto info = test_support::Run_Program("pdfinfo", {first});
  EXPECT_TRUE(info.out.contains("Pages:           2")) << info.out.constData();
  EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842")))
      << info.out.constData();
  const QList<QImage> pages = Pages(first);
  ASSERT_EQ(pages.size(), 2);
  int filled_on_second = 0;
  for (int page = 0; page < 2; ++page) {
    for (int cell = 0; cell < 4; ++cell) {
      const int row = cell / 2 + 1, column = cell % 2 + 1;
      const QRectF place = Place_Cell(l, row, column, card_points).front;
      // y flipped: the top of the picture is the paper height - y - h.
      const QRectF want(place.x(), 842 - place.y() - place.height(), place.width(), place.height());
      const QRect region = want.toAlignedRect().adjusted(-4, -4, 4, 4);
      const QRect box = Box_Of(pages[page], front_grey, region);
      if (page == 1 && cell == 3) {
        EXPECT_TRUE(box.isEmpty()) << "the eighth cell stays white";
        continue;
      }
      ASSERT_FALSE(box.isEmpty()) << "page " << page + 1 << " cell " << cell + 1;
      Expect_Near(box, want, "card at its place");
      if (page == 1) ++filled_on_second;
    }
  }
  EXPECT_EQ(filled_on_second, 3);
  // The job wrote record 0 back into the front.
  EXPECT_EQ(Text_Of(text), QStringLiteral("a"));

  // Both sides in one cell, front left of back, one card.
  document.removeGraphicsAtIndexes(CRDDocument::Side::Front, {0});
  Print([&](Print_Wnd& dialog) {
    dialog.matrix_card_side->button(0)->click();
    dialog.print_alignment->setCurrentIndex(1);
    dialog.comboBoxSelectionDidChange(dialog.print_alignment);
    Type(dialog, dialog.Total_Text, "1", &Print_Wnd::Total_Val_Changed);
  });
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
  EXPECT_TRUE(platform.messages[0].trimmed().startsWith(QStringLiteral("1 sheet was sent")))
      << platform.messages[0];
  platform.messages.clear();
  const QString second = cups.Wait_For_Pdf(2);
  ASSERT_FALSE(second.isEmpty());
  const QList<QImage> both = Pages(second);
  ASSERT_EQ(both.size(), 1);
  const QRectF front = Place_Cell(l, 1, 1, card_points).front;
  const QRectF want_front(front.x(), 842 - front.y() - front.height(), 144, 72);
  Expect_Near(Box_Of(both[0], front_grey, want_front.toAlignedRect().adjusted(-4, -4, 4, 4)),
              want_front, "front on the left");
  Expect_Near(Box_Of(both[0], back_grey, want_front.translated(144, 0).toAlignedRect().adjusted(-4, -4, 4, 4)),
              want_front.translated(144, 0), "back on the right");

  // File > Print...: the front side through the platform's print dialog, one page.
  platform.on_run_modal = [&](QObject* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return 0;
    dialog->printer()->setPrinterName(cups.Queue());
    return 1;
  };
  window->Print_menu_item->trigger();
  const QString third = cups.Wait_For_Pdf(3);
  ASSERT_FALSE(third.isEmpty());
  const QList<QImage> document_pages = Pages(third);
  ASSERT_EQ(document_pages.size(), 1);
  EXPECT_FALSE(Box_Of(document_pages[0], front_grey, document_pages[0].rect()).isEmpty());

  // Without a cupsd there is no printer, and no dialog opens.
  cups.Stop();
  platform.modal_runs.clear();
  window->Print_Button();
  ASSERT_EQ(platform.messages.size(), 1);
  EXPECT_EQ(platform.messages[0].trimmed(), QStringLiteral("No printer found."));
  EXPECT_TRUE(platform.modal_runs.isEmpty());

  // A dialog still open on the vanished printer says that the job could not start.
  platform.messages.clear();
  Print_Wnd::defaultInstance()->PrintButtonPressed();
  ASSERT_EQ(platform.messages.size(), 1);
  EXPECT_TRUE(platform.messages[0].trimmed().startsWith(
      QStringLiteral("The print job could not be started on the printer")))
      << platform.messages[0];
}

// The sheets carry the cards as drawing, from the dialog's Print and from the preview's:
// the bound texts as text in the text's font, in record order; the barcodes as rectangles
// that decode from the PDF drawn at 150 and at 600 dpi; the photo as the one picture in the
// job, at no more than what its frame needs at 600 dpi; no picture of a whole card.
TEST_F(Print_Cups, SheetsCarryTheCardsAsDrawing) {
  SKIP_WITHOUT_PDF_QUEUE();
  constexpr int records = 6;
  QByteArray names;
  for (int r = 1; r <= records; ++r) names += "Guest " + QByteArray::number(r) + "\n";
  Write_Series("Guests", names);
  window->SetDocumentCanvasSize(QSizeF(360, 200));
  // A white card: the Code 128's quiet zone is narrower than a scanner wants beside grey.
  platform.color_answers.push_back(QColor(Qt::white));
  window->card_panel->Card_fill_clr->click();
  auto text = Bound<CRDText>(1, "Guests", 0, QRectF(10, 10, 200, 30));
  auto qr = Bound_Barcode(QStringLiteral("QR Code"), QStringLiteral("Guests"));
  qr->setBounds(QRectF(10, 60, 60, 60));
  auto code128 = Bound_Barcode(QStringLiteral("Code 128"), QStringLiteral("Guests"));
  code128->setBounds(QRectF(100, 60, 200, 60));
  auto shape = std::make_shared<Shape_Control>();
  shape->setBounds(QRectF(300, 10, 40, 40));
  // A photo of 2000 x 2000 pixels in a frame of 40 x 40 points: 334 pixels at 600 dpi.
  QImage photo(2000, 2000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x / 8, y / 8, 90));
  const QString photo_file = scratch.filePath("photo.png");
  ASSERT_TRUE(photo.save(photo_file));
  auto picture = std::make_shared<CRDImage>();
  picture->setFilePath(photo_file);
  picture->setBounds(QRectF(310, 140, 40, 40));
  document.insertGraphics(CRDDocument::Side::Front, {text, qr, code128, shape, picture},
                          {0, 1, 2, 3, 4});
  const QString family = QFontInfo(Drawing_Font(text->Text_Font_value())).family();

  struct Road {
    const char* what;
    bool preview;
  };
  int job = 0;
  for (const Road road : {Road{"the dialog's Print", false}, Road{"the preview's Print", true}}) {
    SCOPED_TRACE(road.what);
    platform.messages.clear();
    Print(
        [](Print_Wnd& dialog) {
          Type(dialog, dialog.Row_Text, "3", &Print_Wnd::Row_Changed);
          Type(dialog, dialog.Col_Text, "1", &Print_Wnd::Col_Changed);
        },
        road.preview);
    ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
    EXPECT_EQ(platform.messages[0].trimmed(),
              QStringLiteral("2 sheets were sent to the printer \"%1\".").arg(cups.Queue()));
    const QString pdf = cups.Wait_For_Pdf(++job);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf";

    // The text's font is in the job.
    const auto fonts = test_support::Run_Program("pdffonts", {pdf});
    EXPECT_TRUE(QString::fromUtf8(fonts.out).contains(QString(family).remove(u' ')))
        << family.toStdString() << " not in\n" << fonts.out.constData();
    // Each record's text, in order (a Code 128 prints its value under its bars too).
    const auto words = test_support::Run_Program("pdftotext", {pdf, "-"});
    QList<int> order;
    for (auto it = QRegularExpression(QStringLiteral("Guest (\\d+)")).globalMatch(QString::fromUtf8(words.out));
         it.hasNext();)
      order << it.next().captured(1).toInt();
    QList<int> firsts;
    for (int r : order)
      if (!firsts.contains(r)) firsts << r;
    EXPECT_EQ(firsts, QList<int>({1, 2, 3, 4, 5, 6})) << words.out.constData();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << words.out.constData();
    // Pictures: the photo only, one picture for the whole job however many cards show it,
    // at no more than its frame's pixels at 600 dpi; no picture of a card (1500 x 834
    // pixels at 300 dpi).
    const auto images = test_support::Run_Program("pdfimages", {"-list", pdf});
    const QStringList lines = QString::fromUtf8(images.out).split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_EQ(lines.size(), records) << images.out.constData();
    QSet<QString> objects;
    for (const QString& line : lines) {
      const QStringList f = line.simplified().split(u' ');
      ASSERT_GE(f.size(), 11) << line.toStdString();
      EXPECT_LE(f[3].toInt(), 334) << line.toStdString();
      EXPECT_LE(f[4].toInt(), 334) << line.toStdString();
      objects << f[10];
    }
    EXPECT_EQ(objects.size(), 1) << images.out.constData();
    // Every barcode decodes from the sheets drawn at 150 and at 600 dpi.
    QStringList want;
    for (int r = 1; r <= records; ++r)
      want << QStringLiteral("CODE-128:Guest %1").arg(r) << QStringLiteral("QR-Code:Guest %1").arg(r);
    want.sort();
    for (const char* dpi : {"150", "600"}) {
      const QString prefix = scratch.filePath(QStringLiteral("job%1-%2").arg(job).arg(dpi));
      const auto drawn = test_support::Run_Program("pdftoppm", {"-r", dpi, "-png", pdf, prefix});
      ASSERT_EQ(drawn.exit_code, 0) << drawn.err.constData();
      QStringList found;
      const QFileInfo info(prefix);
      for (const QString& page :
           QDir(info.path()).entryList({info.fileName() + "-*.png"}, QDir::Files, QDir::Name)) {
        const auto read =
            test_support::Run_Program("zbarimg", {"-q", QDir(info.path()).filePath(page)});
        found << QString::fromUtf8(read.out).split(u'\n', Qt::SkipEmptyParts);
      }
      found.sort();
      EXPECT_EQ(found, want) << dpi << " dpi";
    }
  }
}

// A print started while the back is shown (the dialog's Print, the preview's Print, the
// dialog cancelled) leaves the window working on the back: the label, the side the tools
// make objects on, and the back canvas drawing the back's own card.
TEST_F(Print_Cups, AfterAPrintFromTheBackTheWindowWorksOnTheBack) {
  SKIP_WITHOUT_PDF_QUEUE();
  Write_Series("Names", "a\nb\nc\n");
  auto text = Bound<CRDText>(1, "Names", 0, QRectF(50, 20, 40, 20));
  document.insertGraphics(CRDDocument::Side::Front, {text}, {0});
  struct Road {
    const char* what;
    std::function<void(Print_Wnd&)> in_dialog;
    int jobs;
  };
  const Road roads[] = {
      {"the dialog's Print", [](Print_Wnd& dialog) { dialog.PrintButtonPressed(); }, 1},
      {"the preview's Print", [](Print_Wnd& dialog) { dialog.PreviewButtonPressed(); }, 1},
      {"the dialog cancelled", [](Print_Wnd& dialog) { dialog.CancelButtonPressed(); }, 0},
  };
  int jobs = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    platform.messages.clear();
    platform.on_run_modal = [&](QObject* modal) {
      if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) road.in_dialog(*dialog);
      else if (auto* print = modal->findChild<QAbstractButton*>(QStringLiteral("Print_btn")))
        print->click();
      return 0;
    };
    window->Back_Side_btn->click();
    window->Print_Button();
    if (road.jobs) {
      ASSERT_FALSE(cups.Wait_For_Pdf(jobs += road.jobs).isEmpty());
      EXPECT_EQ(Text_Of(text), QStringLiteral("a"));  // record 0 written back into the front
    }
    EXPECT_EQ(window->Front_back_label->text(), QStringLiteral("Back"));
    EXPECT_EQ(Card_Front_Or_Back, 1);
    // The back canvas draws the back's card (its grey), not the front's.
    const QImage shown = window->_graphicView_BACK->grab().toImage();
    EXPECT_FALSE(Box_Of(shown.convertToFormat(QImage::Format_RGB32), back_grey, shown.rect()).isEmpty());
    EXPECT_TRUE(Box_Of(shown.convertToFormat(QImage::Format_RGB32), front_grey, shown.rect()).isEmpty());
    const size_t front = document.graphics().size(), back = document.graphics_back().size();
    window->findChild<QToolButton*>(QStringLiteral("Circle_Tool_btn"))->click();
    EXPECT_EQ(document.graphics().size(), front);
    EXPECT_EQ(document.graphics_back().size(), back + 1);
    window->Undo_btn->click();
    window->Front_Card_Btn->click();
  }
}

// A card whose bound picture cannot be read is printed with its frame empty, and the
// result names the records, the picture and why: from the dialog's Print and from the
// preview's.
TEST_F(Print_Cups, CardsPrintedWithoutTheirPictureAreNamed) {
  const QString good = scratch.filePath("good.png");
  {
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Png_Of(QSize(120, 60)));
  }
  const QList<Unreadable_Picture> bad = Unreadable_Pictures(scratch.path());
  Write_Series("Photos", (good + "\n" + bad[0].path + "\n" + good + "\n" + bad[4].path + "\n").toUtf8());
  auto picture = Bound<CRDImage>(1, "Photos", 0, QRectF(10, 10, 100, 50));
  document.insertGraphics(CRDDocument::Side::Front, {picture}, {0});
  for (const bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "the preview's Print" : "the dialog's Print");
    platform.messages.clear();
    Print([](Print_Wnd& dialog) { Type(dialog, dialog.Row_Text, "2", &Print_Wnd::Row_Changed); },
          preview);
    ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
    const QString expected =
        QStringLiteral("2 sheets were sent to the printer \"%1\".\n\n2 of 4 cards were "
                       "printed with an empty frame:\nrecord 2: %2\nrecord 4: %3")
            .arg(cups.Queue(), bad[0].reason, bad[4].reason);
    EXPECT_TRUE(Like(platform.messages[0].trimmed(), expected))
        << platform.messages[0].toStdString() << "\nis not like\n" << expected.toStdString();
  }
}

// With the temporary folder full (a tmpfs of 1 MB as TMPDIR) a job of 3 MB cannot be
// spooled: the message says so and why, and nothing reaches the queue; the next job, with
// room again, is the queue's first.
TEST_F(Print_Cups, AJobThatCannotBeSpooledWholeIsNotSent) {
  SKIP_WITHOUT_PDF_QUEUE();
  const QString small = Small_Folder("small-tmp");
  if (small.isEmpty()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const QByteArray saved_tmpdir = qgetenv("TMPDIR");
  // A photo of noise over the card: 3 MB in the job.
  document.insertGraphics(CRDDocument::Side::Front, {Noise_Photo(QRectF(0, 0, 144, 72))}, {0});

  qputenv("TMPDIR", small.toUtf8());
  Print([](Print_Wnd&) {});
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
  EXPECT_TRUE(platform.messages[0].trimmed().startsWith(
      QStringLiteral("Nothing was sent to the printer \"%1\": the print job could not be "
                     "completed.\n\nThe job could not be written in the temporary folder %2: ")
          .arg(cups.Queue(), small)))
      << platform.messages[0];
  EXPECT_TRUE(platform.messages[0].contains(QStringLiteral("No space left on device")))
      << platform.messages[0];
  EXPECT_TRUE(QDir(small).isEmpty()) << QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(", ");

  // With room again, the next job is the queue's first, and whole.
  test_support::Put_Back_Environment("TMPDIR", saved_tmpdir);
  document.removeGraphicsAtIndexes(CRDDocument::Side::Front, {0});
  platform.messages.clear();
  Print([](Print_Wnd&) {});
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
  EXPECT_EQ(platform.messages[0].trimmed(),
            QStringLiteral("1 sheet was sent to the printer \"%1\".").arg(cups.Queue()));
  const QString pdf = cups.Wait_For_Pdf(1);
  ASSERT_FALSE(pdf.isEmpty());
  EXPECT_EQ(QDir(cups.Path("out")).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);
  const auto info = test_support::Run_Program("pdfinfo", {pdf});
  EXPECT_TRUE(info.out.contains("Pages:           1")) << info.out.constData();
}

// File > Print... writes its job whole before it goes anywhere. With no room for it (the
// temporary folder a tmpfs of 1 MB for a queue, the target's folder one for a file) one
// message says that nothing was printed and why; nothing reaches the queue, no spool folder
// stays and the file keeps its old content. With room the queue (or the file) gets the card
// whole, as many times as the dialog's copies say.
TEST_F(Print_Cups, FilePrintWritesItsJobWholeFirst) {
  SKIP_WITHOUT_PDF_QUEUE();
  const QString small = Small_Folder("small");
  if (small.isEmpty()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const QByteArray saved_tmpdir = qgetenv("TMPDIR");
  // A photo of noise over the card, 3 MB in the job, and a text.
  auto picture = Noise_Photo(QRectF(0, 0, 144, 36));
  auto text = std::make_shared<CRDText>();
  text->Text_Value = QStringLiteral("Lumigrove card");
  text->setBounds(QRectF(10, 40, 130, 30));
  document.insertGraphics(CRDDocument::Side::Front, {picture, text}, {0, 1});

  struct Case {
    const char* what;
    bool to_file;
    bool full;
    int copies;  // chosen in the dialog
  };
  const Case cases[] = {
      {"a queue, the temporary folder full", false, true, 1},
      {"a queue", false, false, 1},
      {"a queue, two copies", false, false, 2},
      {"a file, its folder full", true, true, 1},
      {"a file", true, false, 1},
  };
  const QByteArray old_content = "the file as it was";
  int jobs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform.messages.clear();
    const QString target = QDir(c.full ? small : scratch.path()).filePath("Card.pdf");
    if (c.to_file) {
      QFile old(target);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write(old_content);
    }
    qputenv("TMPDIR", c.full && !c.to_file ? small.toUtf8() : saved_tmpdir);
    platform.on_run_modal = [&](QObject* modal) {
      auto* dialog = qobject_cast<QPrintDialog*>(modal);
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return 0;
      if (c.to_file) {  // the dialog's Print to File, the file named
        dialog->printer()->setOutputFileName(target);
        return int(QDialog::Accepted);
      }
      // The user picks the queue and the copies, and presses Print.
      dialog->printer()->setPrinterName(cups.Queue());
      QTimer::singleShot(0, dialog, [&, dialog] {
        auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
        EXPECT_NE(copies, nullptr) << "the dialog's copies";
        if (copies) copies->setValue(c.copies);
        dialog->accept();
      });
      return dialog->exec();
    };
    window->Print_menu_item->trigger();
    const QString name = c.to_file ? target : cups.Queue();
    if (c.full) {
      ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
      const QString said = c.to_file
          ? QStringLiteral("Nothing was printed to the file \"%1\": the print job could not be "
                           "completed.\n\n%1 could not be written: ").arg(target)
          : QStringLiteral("Nothing was sent to the printer \"%1\": the print job could not be "
                           "completed.\n\nThe job could not be written in the temporary folder "
                           "%2: ").arg(name, small);
      EXPECT_TRUE(platform.messages[0].trimmed().startsWith(said)) << platform.messages[0];
      EXPECT_TRUE(platform.messages[0].contains(QStringLiteral("No space left on device")))
          << platform.messages[0];
      // No job was queued (the queue has had the earlier cases' only); no spool folder
      // stays; the file is as it was.
      const auto queued = test_support::Run_Program("lpstat", {"-W", "all", "-o", cups.Queue()});
      EXPECT_EQ(QString::fromUtf8(queued.out).split(u'\n', Qt::SkipEmptyParts).size(), jobs)
          << queued.out.constData();
      EXPECT_EQ(QDir(cups.Path("out")).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), jobs);
      const QStringList left = QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      EXPECT_EQ(left, c.to_file ? QStringList{"Card.pdf"} : QStringList()) << left.join(", ");
      if (c.to_file) {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), old_content);
        ASSERT_TRUE(old.remove());
      }
      continue;
    }
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join("|");
    const QString pdf = c.to_file ? target : cups.Wait_For_Pdf(++jobs);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf";
    const auto info = test_support::Run_Program("pdfinfo", {pdf});
    EXPECT_TRUE(info.out.contains("Pages:           " + QByteArray::number(c.copies)))
        << info.out.constData();
    const auto words = test_support::Run_Program("pdftotext", {pdf, "-"});
    EXPECT_TRUE(words.out.contains("Lumigrove card")) << words.out.constData();
  }
}

// A card past what one card picture may hold (700 mm square) has no card picture, but the
// dialog takes its size from the card itself: the width and height fields show it, the
// sheet preview outlines its cell (no red "Invalid Data"), and no message is shown about a
// picture the dialog does not need.
TEST_F(Print_Cups, ALargeCardsSizeComesFromTheCardItself) {
  const double side = 700 * 2.834645669291;
  window->SetDocumentCanvasSize(QSizeF(side, side));
  bool opened = false;
  platform.on_run_modal = [&](QObject* modal) -> int {
    auto* dialog = qobject_cast<Print_Wnd*>(modal);
    if (!dialog) return 0;
    opened = true;
    EXPECT_EQ(dialog->width_Text->text(), QStringLiteral("700.00"));
    EXPECT_EQ(dialog->height_Text->text(), QStringLiteral("700.00"));
    EXPECT_NEAR(Print_Layout().label_width, side, 0.01);
    EXPECT_NEAR(Print_Layout().label_hight, side, 0.01);
    // The preview's cell, larger than the paper, runs off it from the top-left margins: its
    // outline shows; no red "Invalid Data" does.
    const QImage preview = dialog->PrintView->imageRepresentation().convertToFormat(QImage::Format_RGB32);
    int red = 0, outline = 0;
    for (int y = 0; y < preview.height(); ++y)
      for (int x = 0; x < preview.width(); ++x) {
        const QColor c = preview.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
        if (c == QColor(Qt::darkGray)) ++outline;
      }
    EXPECT_EQ(red, 0) << "no \"Invalid Data\"";
    EXPECT_GT(outline, 100) << "the cell is outlined";
    return 0;
  };
  window->Print_Button();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join("|");
}

// The Copies field is the job's copy count: three copies of a one-sheet job come out of
// the queue as three pages.
TEST_F(Print_Cups, CopiesAreTheJobsCopyCount) {
  SKIP_WITHOUT_PDF_QUEUE();
  Print([&](Print_Wnd& dialog) {
    Type(dialog, dialog.Copies_Text, "3", &Print_Wnd::Copies_Val_Changed);
    EXPECT_EQ(dialog.Copies_Stepper->value(), 3);
  });
  ASSERT_EQ(platform.messages.size(), 1);
  EXPECT_EQ(platform.messages[0].trimmed(),
            QStringLiteral("1 sheet was sent to the printer \"%1\", 3 copies of each.")
                .arg(cups.Queue()));
  const QString pdf = cups.Wait_For_Pdf(1);
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf";
  const QList<QImage> pages = Pages(pdf);
  ASSERT_EQ(pages.size(), 3);
  for (const QImage& page : pages)
    EXPECT_FALSE(Box_Of(page, front_grey, page.rect()).isEmpty()) << "each copy holds the card";
}

// Stop during a print of 500 records: the window stays live (its event loop turns while the
// sheets are drawn, and the Stop pressed from it ends the job), the job ends after the sheet
// being drawn and the queue gets whole sheets only. Sheet 20 holds the next one as an open
// stop question does, until the Stop pressed on the GUI thread has been answered: the job
// can end only through an event handled while it runs.
TEST_F(Print_Cups, StopDuringALargePrintKeepsTheWindowLive) {
  SKIP_WITHOUT_PDF_QUEUE();
  QByteArray names;
  for (int r = 1; r <= 500; ++r) names += "Guest " + QByteArray::number(r) + "\n";
  Write_Series("Guests", names);
  auto text = Bound<CRDText>(1, "Guests", 0, QRectF(10, 20, 120, 30));
  document.insertGraphics(CRDDocument::Side::Front, {text}, {0});

  constexpr int held_at_sheet = 20;
  std::atomic<bool> held{false};
  bool stop_pressed = false;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    Send_Modeless* progress = Send_Modeless::defaultInstance();
    if (!stop_pressed && held && progress->isVisible()) {
      stop_pressed = true;
      platform.yes_no_answers.push_back(true);
      progress->_stop_btn->click();
    }
  });
  tick.start();
  Print([&](Print_Wnd& dialog) {
    EXPECT_EQ(dialog.Total_Text->text(), QStringLiteral("500"));
    Type(dialog, dialog.Row_Text, "2", &Print_Wnd::Row_Changed);
    Type(dialog, dialog.Col_Text, "2", &Print_Wnd::Col_Changed);
    QObject::connect(&dialog, &Print_Wnd::runStarting, &tick, [&](Print_Run* run) {
      QObject::connect(
          run, &Print_Run::sheetBegun, run,
          [&](int sheet) {
            if (sheet != held_at_sheet) return;
            Stop_Question_Open = true;
            held = true;
          },
          Qt::DirectConnection);
    });
  });
  tick.stop();
  ASSERT_TRUE(held) << "the job never reached sheet " << held_at_sheet;
  ASSERT_TRUE(stop_pressed) << "the event loop did not turn while the sheets were drawn";
  ASSERT_EQ(platform.questions.size(), 1);
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
  const QRegularExpressionMatch said =
      QRegularExpression(QStringLiteral("^The print was stopped: (\\d+) of 125 sheets were sent"))
          .match(platform.messages[0].trimmed());
  ASSERT_TRUE(said.hasMatch()) << platform.messages[0];
  const int sent = said.captured(1).toInt();
  EXPECT_EQ(sent, held_at_sheet);
  EXPECT_FALSE(Send_Modeless::defaultInstance()->isVisible());
  // The job reached the queue with exactly the sheets sent.
  const QString pdf = cups.Wait_For_Pdf(1);
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf";
  const auto info = test_support::Run_Program("pdfinfo", {pdf});
  EXPECT_TRUE(info.out.contains("Pages:           " + QByteArray::number(sent)))
      << info.out.constData();
  // The last sheet is whole: four cards.
  const QList<QImage> pages = Pages(pdf);
  ASSERT_EQ(pages.size(), sent);
  const Sheet_Layout& l = Print_Layout();
  for (int cell = 0; cell < 4; ++cell) {
    const QRectF place = Place_Cell(l, cell / 2 + 1, cell % 2 + 1, card_points).front;
    const QRectF want(place.x(), 842 - place.y() - place.height(), place.width(), place.height());
    EXPECT_FALSE(
        Box_Of(pages.last(), front_grey, want.toAlignedRect().adjusted(-4, -4, 4, 4)).isEmpty())
        << "cell " << cell + 1 << " of the last sheet";
  }
}

// Print inside the preview prints the whole job as the dialog's Print does: every sheet,
// past the fifty the preview shows, with the progress sheet and the result. The preview
// offers no paper, orientation or page setup of its own (the sheet layout is fitted to
// the dialog's paper).
TEST_F(Print_Cups, PrintInThePreviewPrintsEverySheetWithProgressAndResult) {
  SKIP_WITHOUT_PDF_QUEUE();
  QStringList preview_actions;
  bool progress_shown = false;
  platform.on_run_modal = [&](QObject* modal) {
    if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) {
      // 120 cards at 1 x 2: 60 sheets.
      Type(*dialog, dialog->Col_Text, "2", &Print_Wnd::Col_Changed);
      Type(*dialog, dialog->Total_Text, "120", &Print_Wnd::Total_Val_Changed);
      dialog->PreviewButtonPressed();
      return 0;
    }
    if (modal->objectName() == QLatin1String("Print_Preview")) {
      for (const QAction* action : modal->findChildren<QAction*>()) preview_actions << action->text();
      auto* print = modal->findChild<QAbstractButton*>(QStringLiteral("Print_btn"));
      EXPECT_NE(print, nullptr) << "the preview has a Print button";
      if (print) {
        // The progress sheet shows while the job runs.
        QTimer::singleShot(0, [&] { progress_shown = Send_Modeless::defaultInstance()->isVisible(); });
        print->click();
      }
    }
    return 0;
  };
  window->Print_Button();
  for (const QString& text : preview_actions)
    for (const char* control : {"portrait", "landscape", "page setup"})
      EXPECT_FALSE(text.toLower().remove(u'&').contains(QLatin1String(control))) << text;
  ASSERT_EQ(platform.messages.size(), 2) << platform.messages.join("|");
  EXPECT_TRUE(platform.messages[0].contains(QStringLiteral("only first 50 sheets")));
  EXPECT_EQ(platform.messages[1].trimmed(),
            QStringLiteral("60 sheets were sent to the printer \"%1\".").arg(cups.Queue()));
  EXPECT_EQ(Send_Modeless::defaultInstance()->_tot_msg_cnt->text(), QStringLiteral("60"));
  EXPECT_TRUE(progress_shown);
  const QString pdf = cups.Wait_For_Pdf(1);
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf";
  const auto info = test_support::Run_Program("pdfinfo", {pdf});
  EXPECT_TRUE(info.out.contains("Pages:           60")) << info.out.constData();
}

// A paper chosen in Page Setup stays when Page Setup is opened again and left with OK
// unchanged (on a CUPS printer Qt's panel used to open on the driver's default paper),
// and the job comes out on it.
TEST_F(Print_Cups, PageSetupKeepsTheChosenPaper) {
  SKIP_WITHOUT_PDF_QUEUE();
  struct Case {
    QPageSize::PageSizeId paper;
    // The sheet in points as pdfinfo says it: cups-pdf writes the paper upright and turns
    // a landscape page onto it.
    const char* pdf_size;
  };
  const Case cases[] = {{QPageSize::A5, "421 x 595"}, {QPageSize::Letter, "612 x 792"}};
  int job = 0;
  for (const Case& c : cases) {
    const QString name = QPageSize(c.paper).name();
    SCOPED_TRACE(name.toStdString());
    const QPageLayout chosen(QPageSize(c.paper), QPageLayout::Landscape, QMarginsF(20, 30, 20, 30),
                             QPageLayout::Millimeter);
    int setups = 0;
    platform.on_run_modal = [&](QObject* modal) {
      if (auto* setup = qobject_cast<QPageSetupDialog*>(modal)) {
        // The first opening: the user picks the paper, landscape, margins 20 / 30 mm.
        if (setups++ == 0) {
          setup->printer()->setPageLayout(chosen);
          return int(QDialog::Accepted);
        }
        // The second: OK as it opens.
        QTimer::singleShot(0, setup, &QDialog::accept);
        return setup->exec();
      }
      if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) {
        dialog->pagesetup();
        dialog->pagesetup();
        EXPECT_EQ(setups, 2);
        const QPageLayout& page = dialog->printInfo().page;
        EXPECT_TRUE(page.pageSize().isEquivalentTo(QPageSize(c.paper))) << page.pageSize().name();
        EXPECT_EQ(page.orientation(), QPageLayout::Landscape);
        EXPECT_EQ(page.margins(QPageLayout::Millimeter), QMarginsF(20, 30, 20, 30));
        dialog->PrintButtonPressed();
      }
      return 0;
    };
    window->Print_Button();
    ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
    EXPECT_TRUE(platform.messages[0].trimmed().startsWith(QStringLiteral("1 sheet was sent")))
        << platform.messages[0];
    platform.messages.clear();
    const QString pdf = cups.Wait_For_Pdf(++job);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf";
    const auto info = test_support::Run_Program("pdfinfo", {pdf});
    EXPECT_TRUE(QString::fromUtf8(info.out).contains(
        QRegularExpression(QStringLiteral("Page size:\\s+%1 pts").arg(QLatin1String(c.pdf_size)))))
        << info.out.constData();
  }
}

// File > Print... takes the document's orientation and margins into the job: the card, at
// the size typed in the card panel, lies at the margins of a landscape page. The print
// dialog is run as the user runs it (OK on the printer chosen).
TEST_F(Print_Cups, FilePrintTakesTheDocumentsOrientationAndMargins) {
  SKIP_WITHOUT_PDF_QUEUE();
  document.setPrintInfo(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                    QMarginsF(50, 60, 40, 30), QPageLayout::Point));
  window->width_Stepper->setValue(100);
  window->height_Stepper->setValue(60);
  const QSizeF card_size = window->_graphicView->bounds().size();
  ASSERT_NEAR(card_size.width(), 100 * 72 / 25.4, 0.01);
  ASSERT_NEAR(card_size.height(), 60 * 72 / 25.4, 0.01);
  platform.on_run_modal = [&](QObject* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return 0;
    dialog->printer()->setPrinterName(cups.Queue());
    QTimer::singleShot(0, dialog, &QDialog::accept);
    return dialog->exec();
  };
  window->Print_menu_item->trigger();
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join("|");
  const QString pdf = cups.Wait_For_Pdf(1);
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf";
  const QList<QImage> pages = Pages(pdf);
  ASSERT_EQ(pages.size(), 1);
  // cups-pdf writes the A4 sheet upright; a landscape page comes on it turned a quarter to
  // the left, and is turned back here.
  ASSERT_EQ(pages[0].size(), QSize(595, 842));
  const QImage page = pages[0].transformed(QTransform().rotate(90));
  const QRect card = Box_Of(page, front_grey, page.rect());
  ASSERT_FALSE(card.isEmpty());
  // The card (283.5 x 170.1 points) lies across the page, its corner at the margins.
  Expect_Near(card, QRectF(QPointF(50, 60), card_size), "card at the document's margins");
}

// The preview shows each sheet as the printer gets it. A landscape job of both sides, the
// front left of the back and the cards centred, shows all four edges of both cards (a
// border of 1 point) at every zoom, as the printed page has them: card pictures shrunk on
// the screen lost the edges thinner than their steps (at some zooms the back card kept its
// top edge only and the front lost its bottom one).
TEST_F(Print_Cups, ThePreviewShowsEveryEdgeOfThePage) {
  SKIP_WITHOUT_PDF_QUEUE();
  // Light sides of two colours with their border, which shows against both fills and the
  // paper.
  const QColor front_fill(255, 190, 190), back_fill(190, 190, 255);
  for (auto [side, colour] : {std::pair{window->Front_Card_Btn, front_fill},
                              std::pair{window->Back_Side_btn, back_fill}}) {
    side->click();
    platform.color_answers.push_back(colour);
    window->card_panel->Card_fill_clr->click();
    window->card_panel->Card_border_chk->click();
  }
  window->Front_Card_Btn->click();
  window->width_Stepper->setValue(120);
  window->height_Stepper->setValue(90);

  struct Shown {
    double zoom;
    QString front, back;
  };
  QList<Shown> shown;
  platform.on_run_modal = [&](QObject* modal) {
    if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) {
      dialog->matrix_card_side->button(0)->click();  // both sides
      dialog->print_alignment->setCurrentIndex(1);   // front left of back
      dialog->comboBoxSelectionDidChange(dialog->print_alignment);
      dialog->Orient_ComboBox->setCurrentIndex(1);  // landscape
      dialog->comboBoxSelectionDidChange(dialog->Orient_ComboBox);
      dialog->Auto_Center_chk_bx->click();
      EXPECT_EQ(Print_Layout().Print_Card_Algn, QStringLiteral("L"));
      EXPECT_EQ(Print_Layout().paper, QSizeF(842, 595));
      dialog->PreviewButtonPressed();
      return 0;
    }
    if (modal->objectName() == QLatin1String("Print_Preview")) {
      // The preview draws its sheets as it is shown; large enough for the page at each zoom.
      auto* preview_window = static_cast<QWidget*>(modal);
      preview_window->resize(2400, 1800);
      preview_window->show();
      auto* pages = modal->findChild<QPrintPreviewWidget*>();
      EXPECT_NE(pages, nullptr);
      if (pages) {
        for (int step = 0; step <= 10; ++step) {
          const double zoom = 0.8 + 0.07 * step;
          pages->setZoomFactor(zoom);
          QCoreApplication::processEvents();
          const QImage picture = pages->grab().toImage().convertToFormat(QImage::Format_RGB32);
          shown.append({zoom, Edges_Shown(picture, front_fill), Edges_Shown(picture, back_fill)});
        }
      }
      preview_window->hide();
      if (auto* print = modal->findChild<QAbstractButton*>(QStringLiteral("Print_btn")))
        print->click();
    }
    return 0;
  };
  window->Print_Button();
  ASSERT_EQ(shown.size(), 11);
  for (const Shown& s : shown) {
    EXPECT_EQ(s.front, QStringLiteral("LTRB")) << "front at a zoom of " << s.zoom;
    EXPECT_EQ(s.back, QStringLiteral("LTRB")) << "back at a zoom of " << s.zoom;
  }
  // The page printed from the preview has them all.
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
  const QString pdf = cups.Wait_For_Pdf(1);
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf";
  const QList<QImage> pages = Pages(pdf, 150);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_EQ(Edges_Shown(pages[0], front_fill), QStringLiteral("LTRB"));
  EXPECT_EQ(Edges_Shown(pages[0], back_fill), QStringLiteral("LTRB"));
}

// File > Print... prints the card as the export shows it: a text and a shape that run past
// the card's bottom edge (the card made lower after they were placed) are cut at the edge,
// and the page holds nothing beyond the card.
TEST_F(Print_Cups, FilePrintCutsTheCardAtItsEdgeAsTheExportDoes) {
  SKIP_WITHOUT_PDF_QUEUE();
  window->width_Stepper->setValue(120);
  window->height_Stepper->setValue(120);
  auto text = std::make_shared<CRDText>();
  text->Text_Value = QStringLiteral("Lumigrove card");
  text->setBounds(QRectF(180, 225, 150, 60));
  auto shape = std::make_shared<Shape_Control>();
  shape->setBounds(QRectF(40, 200, 120, 100));
  document.insertGraphics(CRDDocument::Side::Front, {text, shape}, {0, 1});
  window->height_Stepper->setValue(90);
  ASSERT_NEAR(window->_graphicView->bounds().height(), 90 * 72 / 25.4, 0.01);

  // The front exported as a picture (300 dpi).
  QStringList result_boxes;
  platform.on_run_modal = [&](QObject* modal) {
    int code = 0;
    test_support::Answer_Export_Run(modal, *window, 1, false, result_boxes, &code);
    return code;
  };
  const QString exported = scratch.filePath("Card.png");
  platform.save_answers.push_back(exported);
  window->Export_Button();
  const QImage picture = QImage(exported).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(1418, 1063));

  // File > Print... to a PDF file, read back at 300 dpi.
  const QString pdf = scratch.filePath("Printed.pdf");
  platform.on_run_modal = [&](QObject* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return 0;
    dialog->printer()->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  };
  window->Print_menu_item->trigger();
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join("|");
  const QList<QImage> pages = Pages(pdf, 300);
  ASSERT_EQ(pages.size(), 1);
  const QImage& page = pages[0];
  // The card lies at the document's margins.
  const QPoint corner =
      (document.printInfo().paintRect(QPageLayout::Point).topLeft() * 300 / 72).toPoint();
  const QRect card(corner, picture.size());

  // Nothing beyond the card's edge.
  int beyond = 0;
  const QRect slack = card.adjusted(-3, -3, 3, 3);
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (!slack.contains(x, y) && page.pixelColor(x, y).lightness() < 230) ++beyond;
  EXPECT_EQ(beyond, 0) << "pixels printed past the card's edge";

  // Within it, the export's card: the same colours in every patch of 20 x 20 pixels.
  int differing = 0;
  for (int top = 0; top + 20 <= picture.height(); top += 20)
    for (int left = 0; left + 20 <= picture.width(); left += 20) {
      long long sum[2][3] = {};
      for (int y = top; y < top + 20; ++y)
        for (int x = left; x < left + 20; ++x) {
          const QColor a = picture.pixelColor(x, y),
                       b = page.pixelColor(corner.x() + x, corner.y() + y);
          sum[0][0] += a.red(), sum[0][1] += a.green(), sum[0][2] += a.blue();
          sum[1][0] += b.red(), sum[1][1] += b.green(), sum[1][2] += b.blue();
        }
      for (int c = 0; c < 3; ++c)
        if (std::abs(sum[0][c] - sum[1][c]) / 400 > 16) {
          ++differing;
          break;
        }
    }
  EXPECT_EQ(differing, 0) << "patches of the printed card unlike the export";
}

// The hand-over's clock, moved by the tests alone; it counts how often it is read, so a
// test knows the hand-over has looked at the time it set.
std::atomic<qint64> test_now{0};
std::atomic<long> test_clock_reads{0};
qint64 Test_Clock() {
  ++test_clock_reads;
  return test_now;
}

// A print system that does not answer (a stand-in `lp` that never returns) holds up
// neither the window nor the print: while the job is handed over the window goes on (an
// event posted then is handled before the job ends), and the hand-over ends when the
// user says so, from the progress sheet's Stop or when asked, after the print system has
// not answered for its patience, whether to wait on (No, then Yes). The patience runs on the
// test's clock: the question comes neither before it nor, after No, again before another
// whole patience (no time is waited: the test moves the clock and lets the hand-over look at
// it). `lp` is then ended, its spool removed, nothing reaches the queue, and the user is
// told nothing was sent. So for the sheets of the toolbar's Print and for File > Print....
// A step that does not follow fails the test within a minute: the test then ends the
// stand-in itself.
TEST_F(Print_Cups, AHandOverThatDoesNotAnswerIsStopped) {
  enum class By { Stop_Button, Question };
  struct Case {
    const char* what;
    Road road;
    By by;
  };
  const Case cases[] = {
      {"sheets, Stop", Road::Sheets, By::Stop_Button},
      {"sheets, asked", Road::Sheets, By::Question},
      {"File > Print, Stop", Road::File_Print, By::Stop_Button},
      {"File > Print, asked", Road::File_Print, By::Question},
  };
  constexpr int patience = 60000;  // on the test's clock
  test_support::Stand_In_Lp lp;
  const QByteArray saved_tmpdir = qgetenv("TMPDIR");
  const QString temporary = scratch.filePath("tmp");
  ASSERT_TRUE(QDir().mkpath(temporary));
  const int saved_patience = Print_Hand_Over_Patience_ms;
  const auto saved_clock = Print_Hand_Over_Clock.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lp.Forget();
    platform.messages.clear();
    platform.questions.clear();
    platform.yes_no_answers.clear();
    platform.default_yes_no = false;  // wait on
    // Asked after the patience, and again after as long each time the user waits on; or never.
    Print_Hand_Over_Patience_ms = c.by == By::Question ? patience : INT_MAX;
    test_now = 0;
    Print_Hand_Over_Clock = Test_Clock;
    qputenv("TMPDIR", temporary.toUtf8());

    // Once `lp` runs: an event is posted; once it has been handled, the user stops, or is
    // asked (the clock moved step by step) and waits on once, then stops.
    enum class Step { Lp_Running, Before_Patience, Asked, Waited_On, Before_Again };
    Step step = Step::Lp_Running;
    bool posted = false, handled = false, stopped = false;
    QString early, hung;
    long reads_from = 0;
    QDeadlineTimer guard(test_support::kDeadlock_Guard_Ms);  // the job is painted first
    const auto next = [&](Step s) {
      step = s;
      reads_from = test_clock_reads;
      guard.setRemainingTime(test_support::kPrompt_Guard_Ms);
    };
    // The hand-over has compared the clock with its patience since the step began.
    const auto looked = [&] { return test_clock_reads >= reads_from + 2; };
    const auto end_run = [&] {
      stopped = true;
      platform.default_yes_no = true;
      guard.setRemainingTime(test_support::kPrompt_Guard_Ms);
    };
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (!hung.isEmpty()) return;
      if (guard.hasExpired()) {
        hung = !lp.Started() ? QStringLiteral("lp to start")
               : stopped     ? QStringLiteral("the hand-over to end on the user's stop")
                             : QStringLiteral("the hand-over to look at the clock (step %1)")
                                   .arg(int(step));
        if (lp.Started()) ::kill(lp.Pid(), SIGKILL);
        return;
      }
      if (!lp.Started()) return;
      if (!posted) {
        posted = true;
        QTimer::singleShot(0, [&] { handled = true; });
        next(Step::Lp_Running);
        return;
      }
      if (!handled || stopped) return;
      if (c.by == By::Stop_Button) {
        platform.yes_no_answers.push_back(true);
        end_run();
        Send_Modeless::defaultInstance()->_stop_btn->click();
        return;
      }
      const qsizetype asked = platform.questions.size();
      const qsizetype allowed = step >= Step::Asked ? 1 : 0;
      if (asked > allowed) {
        early = QStringLiteral("asked %1 times at %2 ms on the clock").arg(asked).arg(test_now);
        end_run();
        return;
      }
      switch (step) {
        case Step::Lp_Running:
          test_now = patience - 1;
          next(Step::Before_Patience);
          break;
        case Step::Before_Patience:
          if (!looked()) break;
          test_now = patience;
          next(Step::Asked);
          break;
        case Step::Asked:
          if (asked == 1) next(Step::Waited_On);  // answered No
          break;
        case Step::Waited_On:
          if (!looked()) break;
          test_now = 2 * patience - 1;
          next(Step::Before_Again);
          break;
        case Step::Before_Again:
          if (!looked()) break;
          // Asked again now, and answered Yes: the run may end before the next tick.
          platform.yes_no_answers.push_back(true);
          stopped = true;
          guard.setRemainingTime(test_support::kPrompt_Guard_Ms);
          test_now = 2 * patience;
          break;
      }
    });
    tick.start();
    Print_Through(c.road);
    tick.stop();
    test_support::Put_Back_Environment("TMPDIR", saved_tmpdir);
    Print_Hand_Over_Patience_ms = saved_patience;
    Print_Hand_Over_Clock = saved_clock;

    ASSERT_TRUE(hung.isEmpty()) << "waited in vain for " << hung.toStdString();
    ASSERT_TRUE(early.isEmpty()) << "the question came before its wait: " << early.toStdString();
    ASSERT_TRUE(stopped) << "the window did not go on while the job was handed over";
    EXPECT_TRUE(handled);
    ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
    EXPECT_EQ(platform.messages[0].trimmed(),
              QStringLiteral("The print was stopped before the printer \"%1\" took the job: "
                             "nothing was sent to it.")
                  .arg(cups.Queue()));
    if (c.by == By::Stop_Button) {
      EXPECT_EQ(platform.questions, QStringList{Send_Modeless::Hand_Over_Stop_Question});
    } else {
      const QString asked = Print_Hand_Over_Question(cups.Queue(), patience / 1000);
      EXPECT_EQ(platform.questions, (QStringList{asked, asked})) << "asked, waited on, asked again";
    }
    EXPECT_FALSE(Send_Modeless::defaultInstance()->isVisible());
    // `lp` was ended, its spool is gone, and the queue got nothing.
    EXPECT_TRUE(test_support::Stand_In_Lp::Gone(lp.Pid())) << "lp still runs";
    EXPECT_FALSE(lp.Spool_File().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(lp.Spool_File())) << lp.Spool_File();
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    const auto queued = test_support::Run_Program("lpstat", {"-W", "all", "-o", cups.Queue()});
    EXPECT_TRUE(queued.out.trimmed().isEmpty()) << queued.out.constData();
  }
}

// Stop asks what Yes still does where the job stands: once the print system has taken the
// job (`lp` answered), Yes withdraws nothing, and the question says so; the job is sent, as
// the result then says. (The question used to promise that the job would be withdrawn and
// nothing printed until the run ended.) The run is held just after the print system took
// the job until Stop has been pressed and answered.
TEST_F(Print_Cups, StopAfterThePrintSystemTookTheJobSaysItIsPrinted) {
  std::atomic<bool> taken{false};
  std::promise<void> answered;
  std::future<void> answer = answered.get_future();
  std::atomic<bool> held_until_answered{false};
  bool pressed = false;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!taken || pressed) return;
    pressed = true;
    platform.yes_no_answers.push_back(true);
    Send_Modeless::defaultInstance()->_stop_btn->click();
    answered.set_value();
  });
  tick.start();
  Print([&](Print_Wnd& dialog) {
    QObject::connect(&dialog, &Print_Wnd::runStarting, &tick, [&](Print_Run* run) {
      QObject::connect(
          run, &Print_Run::jobTaken, run,
          [&] {
            taken = true;
            held_until_answered =
                answer.wait_for(test_support::kPrompt_Guard) == std::future_status::ready;
          },
          Qt::DirectConnection);
    });
  });
  tick.stop();
  ASSERT_TRUE(pressed) << "the print system never took the job";
  EXPECT_TRUE(held_until_answered);
  EXPECT_EQ(platform.questions, QStringList{Send_Modeless::Taken_Stop_Question});
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|");
  EXPECT_EQ(platform.messages[0].trimmed(),
            QStringLiteral("1 sheet was sent to the printer \"%1\".").arg(cups.Queue()));
}

using test_support::Unanswered_Questions;

// The print system of the test holds the job (a stand-in `lp` hands it to the real `lp` on
// hold, says the id `lp` said, and holds): Stop answered Yes then withdraws the job from the
// queue by that id, and the result says so (the job used to stay in the queue while the
// result said that nothing had been sent). `lp` failing while the stop question is open
// closes the question and the progress sheet, and the result says the failure (they used to
// stay until answered). So for the sheets of the toolbar's Print and for File > Print....
TEST_F(Print_Cups, YesOnceTheQueueHoldsTheJobWithdrawsItAndAFailureClosesTheQuestion) {
  const struct {
    const char* what;
    Road road;
    bool fails;  // lp fails while the question is open; otherwise Yes once the id is said
  } cases[] = {{"sheets, Yes after the id", Road::Sheets, false},
               {"sheets, lp fails", Road::Sheets, true},
               {"File > Print, Yes after the id", Road::File_Print, false},
               {"File > Print, lp fails", Road::File_Print, true}};
  test_support::Stand_In_Lp lp(test_support::Stand_In_Lp::Holding_In_Cups);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lp.Forget();
    Unanswered_Questions person;
    person.default_yes_no = true;
    person.on_run_modal = [this](QObject* modal) {
      return platform.on_run_modal ? platform.on_run_modal(modal) : 0;
    };
    if (c.fails) person.while_open = [&] { lp.Fail(); };
    bool pressed = false;
    QDeadlineTimer guard(test_support::kDeadlock_Guard_Ms);  // the job is painted first
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (lp.Rescue_When_Expired(guard)) return;
      if (pressed || !lp.Started()) return;
      if (!c.fails) {
        lp.Take();
        if (!lp.Said()) return;
      }
      pressed = true;
      guard.setRemainingTime(test_support::kPrompt_Guard_Ms);
      Send_Modeless::defaultInstance()->_stop_btn->click();
    });
    tick.start();
    Print_Through(c.road);
    tick.stop();
    ASSERT_FALSE(lp.Rescued()) << "the hand-over did not end (the test ended lp)";
    ASSERT_TRUE(pressed) << "lp never came to the moment";
    EXPECT_FALSE(Send_Modeless::defaultInstance()->isVisible());
    ASSERT_EQ(person.messages.size(), 1) << person.messages.join("|").toStdString();
    const QString said = person.messages[0].trimmed();
    if (c.fails) {
      EXPECT_EQ(person.questions, QStringList{Send_Modeless::Hand_Over_Stop_Question});
      EXPECT_TRUE(person.closed_by_itself) << "the question stayed open after lp failed";
      EXPECT_EQ(said, QStringLiteral("Nothing was sent to the printer \"%1\": the print job "
                                     "could not be completed.\n\nThe print system did not take "
                                     "the job: lp: The printer or class is not accepting jobs.")
                          .arg(cups.Queue()));
    } else {
      // Asked as the job stood when Stop was pressed: the id said, perhaps not yet read.
      ASSERT_FALSE(person.questions.isEmpty());
      for (const QString& asked : person.questions)
        EXPECT_TRUE(asked == Send_Modeless::Queued_Stop_Question ||
                    asked == Send_Modeless::Hand_Over_Stop_Question)
            << asked.toStdString();
      EXPECT_TRUE(QRegularExpression(
                      QStringLiteral("^The print was stopped: the printer \"%1\" had taken the "
                                     "job \\(%1-\\d+\\), and it was withdrawn from the "
                                     "printer's queue\\.$")
                          .arg(QRegularExpression::escape(cups.Queue())))
                      .match(said)
                      .hasMatch())
          << said.toStdString();
    }
    // Nothing waits in the queue: the held job was withdrawn (or none was sent).
    const auto waiting =
        test_support::Run_Program("lpstat", {"-W", "not-completed", "-o", cups.Queue()});
    EXPECT_EQ(waiting.exit_code, 0) << waiting.err.constData();
    EXPECT_TRUE(waiting.out.trimmed().isEmpty()) << waiting.out.constData();
    EXPECT_TRUE(test_support::Stand_In_Lp::Gone(lp.Pid())) << "lp still runs";
  }
}

// Yes once the print system holds the job, through the real `lp`, `lpstat` and `cancel` of
// the test's print system, speaking the user's language. A job the printer is printing (its
// PDF written whole by cups-pdf, which then holds it in a post-processing step) is cancelled,
// and the result says that it may be printed in part or whole (it used to say that the job
// was withdrawn from the queue, the sheets printed all the same). A held job withdrawn under
// the id a Chinese `lp` said ("请求 ID 为 <queue>-N（1 个文件）") leaves nothing waiting (the
// full-width bracket kept the id from being read: "nothing was sent", the job queued). So
// for the sheets of the toolbar's Print and for File > Print....
TEST_F(Print_Cups, YesSaysWhatCameOfTheJobTheQueueHoldsInTheUsersLanguage) {
  const struct {
    const char* what;
    Road road;
    const char* locale;
    bool printing;  // the printer prints the job at once (cups-pdf); otherwise it is held
  } cases[] = {{"sheets, printing", Road::Sheets, "en_GB.UTF-8", true},
               {"File > Print, printing, German", Road::File_Print, "de_DE.UTF-8", true},
               {"sheets, held, Chinese", Road::Sheets, "zh_CN.UTF-8", false},
               {"File > Print, held, Chinese", Road::File_Print, "zh_CN.UTF-8", false}};
  const QString id = QStringLiteral("%1-\\d+").arg(QRegularExpression::escape(cups.Queue()));
  const auto saved_clock = Print_Hand_Over_Clock.load();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.printing && !cups.Prints_Pdf()) {
      std::cout << "[  SKIPPED ] " << c.what << ": a job is printed only by the cups-pdf queue, "
                << "which prints only for root\n";
      continue;
    }
    test_support::Print_Clients_Speak language(c.locale);
    test_support::Stand_In_Lp lp(c.printing ? test_support::Stand_In_Lp::Passing_To_Cups
                                            : test_support::Stand_In_Lp::Holding_In_Cups);
    if (c.printing) {
      ASSERT_TRUE(cups.Hold_While_Printing(true));
    }
    const QDir out(cups.Path("out"));
    const QStringList pdfs_before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    platform.messages.clear();
    platform.questions.clear();
    platform.default_yes_no = true;
    // The hand-over's clock counts how often the hand-over has looked at what `lp` said.
    test_now = 0;
    Print_Hand_Over_Clock = Test_Clock;
    long said_from = -1;
    bool pressed = false;
    QDeadlineTimer guard(test_support::kDeadlock_Guard_Ms);  // the job is painted first
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (lp.Rescue_When_Expired(guard)) return;
      if (pressed || !lp.Started()) return;
      lp.Take();
      if (!lp.Said()) return;
      // The hand-over has read what `lp` said: it has looked twice since.
      if (said_from < 0) said_from = test_clock_reads;
      if (test_clock_reads < said_from + 2) return;
      // Being printed: cups-pdf has written the job's PDF whole.
      if (c.printing &&
          out.entryList({QStringLiteral("*.pdf")}, QDir::Files).size() == pdfs_before.size())
        return;
      pressed = true;
      guard.setRemainingTime(test_support::kPrompt_Guard_Ms);
      Send_Modeless::defaultInstance()->_stop_btn->click();
    });
    tick.start();
    Print_Through(c.road);
    tick.stop();
    Print_Hand_Over_Clock = saved_clock;
    cups.Hold_While_Printing(false);
    cups.Let_Printing_End();
    ASSERT_FALSE(lp.Rescued()) << "the hand-over did not end (the test ended lp)";
    ASSERT_TRUE(pressed) << "lp never came to the moment";
    // Asked once the print system held the job under the id `lp` said, and read.
    EXPECT_EQ(platform.questions, QStringList{Send_Modeless::Queued_Stop_Question});
    ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join("|").toStdString();
    const QString said = platform.messages[0].trimmed();
    // The sheets' result goes on to say what was sent; File > Print... says only what came
    // of the stop.
    const QString sent =
        c.printing && c.road == Road::Sheets
            ? QStringLiteral("\n\n1 sheet was sent to the printer \"%1\".").arg(cups.Queue())
            : QString();
    const QString want =
        c.printing ? QStringLiteral(
                         "^The print was stopped while the printer \"%1\" was printing the "
                         "job \\(%2\\): it was cancelled, and it may be printed in part or "
                         "whole\\.%3$")
                   : QStringLiteral(
                         "^The print was stopped: the printer \"%1\" had taken the job "
                         "\\(%2\\), and it was withdrawn from the printer's queue\\.%3$");
    EXPECT_TRUE(QRegularExpression(want.arg(QRegularExpression::escape(cups.Queue()), id,
                                            QRegularExpression::escape(sent)))
                    .match(said)
                    .hasMatch())
        << said.toStdString();
    if (c.printing) {
      // What the printer had was printed whole.
      const QStringList pdfs = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
      ASSERT_EQ(pdfs.size(), pdfs_before.size() + 1);
      const auto info = test_support::Run_Program("pdfinfo", {out.filePath(pdfs.last())});
      EXPECT_TRUE(info.out.contains("Pages:           1")) << info.out.constData();
    }
    // Nothing waits in the queue: the job was cancelled or withdrawn.
    const auto waiting =
        test_support::Run_Program("lpstat", {"-W", "not-completed", "-o", cups.Queue()});
    EXPECT_EQ(waiting.exit_code, 0) << waiting.err.constData();
    EXPECT_TRUE(waiting.out.trimmed().isEmpty()) << waiting.out.constData();
    EXPECT_TRUE(test_support::Stand_In_Lp::Gone(lp.Pid())) << "lp still runs";
  }
}

}  // namespace
