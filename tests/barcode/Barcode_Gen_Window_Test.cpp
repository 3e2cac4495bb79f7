// The barcode designer dialog driven by object name, offscreen: every symbology chosen and
// typed into, OK's picture read back by independent decoders; the handlers' edge cases; OK
// refused while the preview is blank; Cancel and the value source leave the graphic alone.

#include "barcode/ui/Barcode_Gen_Window.h"

#include "barcode/Barcode_Symbologies.h"
#include "model/CRDBarcode.h"
#include "model/Graphic_Archive.h"
#include "model/Shared_Design_State.h"
#include "platform/Scripted_Platform.h"
#include "series/Data_From_Excel.h"
#include "series/ui/Data_Table_Window.h"
#include "support/Barcode_Decoders.h"
#include "support/Test_Support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using test_support::Decoder;

template <typename W>
W* child(const char* name) {
  // EXPECT rather than ASSERT, because gtest's ASSERT can only return from void functions. A
  // missing name records a failure and yields null.
  auto* w = Barcode_Gen_Window::defaultInstance()->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

void choose(const char* combo_name, const QString& item) {
  auto* combo = child<QComboBox>(combo_name);
  // findText needs an exact item match. The ASSERT ends the helper when the item is absent.
  const int index = combo->findText(item);
  ASSERT_GE(index, 0) << combo_name << " " << item.toStdString();
  combo->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
  // emitted by hand to run the dialog's handlers as a real pick would.
  emit combo->activated(index);
}

// Types the value into the current mode's value control, key by key.
void type_value(const QString& value) {
  auto* dialog = Barcode_Gen_Window::defaultInstance();
  // Mode 1 reads the value from the two-dimensional text editor, and any other mode from the
  // single-line field.
  if (dialog->designer().liner_or_2D_font == 1) {
    dialog->dataText_2D->clear();
    // insertPlainText emits the editor's change signal, as typing would.
    dialog->dataText_2D->insertPlainText(value);
  } else {
    dialog->dataText->clear();
    // clear() does not emit textEdited, so the emptied field is announced by hand before the keys
    // arrive.
    emit dialog->dataText->textEdited(QString());
    bool ascii = true;
    for (const QChar ch : value) ascii = ascii && ch.unicode() < 128;
    if (ascii) {
      // Typing key by key lets the dialog redraw its preview after each character.
      QTest::keyClicks(dialog->dataText, value);
    } else {  // QTest types ASCII only
      // setText emits no textEdited, so the signal is sent by hand with the whole value.
      dialog->dataText->setText(value);
      emit dialog->dataText->textEdited(value);
    }
  }
}

// Paints the picture onto white RGB32 so transparent areas read as white background for the
// decoders and pixel counts.
QImage flattened(const Picture& picture) {
  QImage flat(picture.image().size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, picture.image());
  return flat;
}

// ZXingReader's own report of a QR symbol's error-correction level ("L", "M", "Q", "H").
QString zxing_ec_level(const QImage& image) {
  // The temporary directory and its PNG are deleted when the function returns.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("qr.png"));
  if (!image.save(file)) return {};
  const auto run = test_support::Run_Program(QStringLiteral("ZXingReader"), {file});
  // mid(9) skips the nine characters of "EC Level:". No such line, or a failed save, yields an
  // empty string, which then fails the comparison.
  for (const QByteArray& line : run.out.split('\n'))
    if (line.trimmed().startsWith("EC Level:")) return QString::fromLatin1(line.mid(9).trimmed());
  return {};
}

class Designer_Dialog : public test_support::Design_Test {
 public:
  // Each test starts with a fresh barcode graphic at (50, 50) with an empty picture.
  void SetUp() override {
    Design_Test::SetUp();
    dialog = Barcode_Gen_Window::defaultInstance();
    graphic = std::make_shared<CRDBarcode>(QPointF(50, 50), Picture());
  }
  // Runs the designer on the graphic; `drive` plays the user inside the modal run.
  void run(const std::function<void()>& drive) {
    // The scripted platform calls this for every modal run. Only the designer's run plays the
    // drive, and other windows go to other_runs or end with 0.
    platform.on_run_modal = [this, drive](QObject* window) {
      if (window != dialog) return other_runs ? other_runs(window) : 0;
      drive();
      return 0;
    };
    // The drive runs inside this call's modal run, so the expectations in it see the dialog while
    // it is open.
    dialog->Open_Wnd(graphic);
  }

  // Records the message boxes shown and answers the font and colour panels from queued values for
  // the test's duration.
  platform::Scoped_Scripted_Platform platform;
  std::function<int(QObject*)> other_runs;  // modal runs of other windows meanwhile
  Barcode_Gen_Window* dialog = nullptr;
  std::shared_ptr<CRDGraphic> graphic;
};

// ---- Every symbology, with its options, through OK ----------------------------------------

struct Symbology_Case {
  const char* title;
  const char* value;
  // Postal symbols keep a decoder field but are checked only for dark bars, because expected is
  // null.
  Decoder decoder;          // which decoder reads it (postal ones: none, only non-blank)
  const char* expected;     // what it reads
  QStringList arguments;    // extra decoder arguments
  // Run after the value is typed, to set the symbology's own controls.
  std::function<void()> options;
  // When set, ZXing's reported error-correction level must equal it.
  const char* qr_level = nullptr;
};

// Gives gtest the title to print for each parameter.
std::ostream& operator<<(std::ostream& os, const Symbology_Case& c) { return os << c.title; }

class Every_Symbology : public Designer_Dialog,
                        public ::testing::WithParamInterface<Symbology_Case> {};

TEST_P(Every_Symbology, OkHandsOutThePictureThatDecodesToTheValue) {
  const Symbology_Case& c = GetParam();
  run([&] {
    choose("barcodeTypePopup", QString::fromLatin1(c.title));
    type_value(QString::fromUtf8(c.value));
    if (c.options) c.options();
    EXPECT_TRUE(dialog->OK_Btn->isEnabled());
    dialog->OK_Btn->click();
  });
  // OK places its picture in this global, which must equal the designer's preview.
  const Picture out = Barcode_output_image.get();
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(out, dialog->designer().barcodeImage());
  EXPECT_EQ(graphic->barcode_font_index,
            Barcode_Symbology_Titles().indexOf(QString::fromLatin1(c.title)));
  // The value is stored in the field of the graphic's mode: two_d_font_val for mode 1,
  // linear_font_val otherwise.
  EXPECT_EQ(graphic->linear_or_2d == 1 ? graphic->two_d_font_val : graphic->linear_font_val,
            QString::fromUtf8(c.value));
  // A DataMatrix case is always decoded. Other symbologies are decoded only when an expected
  // reading is given.
  if (c.decoder == Decoder::Dmtx || c.expected) {
    const auto read = test_support::Decode(c.decoder, flattened(out), c.arguments);
    ASSERT_TRUE(read.ran) << read.log;
    EXPECT_EQ(read.data, QByteArray(c.expected)) << read.log;
  } else {
    // Postal symbols: no decoder; the picture has dark bars on its background.
    const QImage flat = flattened(out);
    int dark = 0;
    // Samples every second pixel in each direction, a quarter of the picture, and counts a grey
    // level under 64 as dark.
    for (int y = 0; y < flat.height(); y += 2)
      for (int x = 0; x < flat.width(); x += 2) dark += qGray(flat.pixel(x, y)) < 64;
    EXPECT_GT(dark, 50);
  }
  if (c.qr_level) {
    EXPECT_EQ(zxing_ec_level(flattened(out)), QString::fromLatin1(c.qr_level));
  }
}

// Returns an option step that sets the width stepper, with the width captured per case.
const auto set_width = [](double mils) {
  return [mils] { child<QDoubleSpinBox>("widthStepper")->setValue(mils); };
};

INSTANTIATE_TEST_SUITE_P(
    Dialog, Every_Symbology,
    ::testing::Values(
        Symbology_Case{"Code 39", "CARD-39", Decoder::Zbar, "CARD-39", {}, set_width(15)},
        // ZXing reads the full-ASCII pairs as they stand: "C", "+A" for "a", "/K" for "+".
        Symbology_Case{"Extended Code 39", "Card+39", Decoder::ZXing, "C+A+R+D/K39",
                       {"-format", "Code39"}, set_width(25)},
        Symbology_Case{"Interleaved 2 of 5", "12345678", Decoder::Zbar, "12345678", {}, {}},
        Symbology_Case{"UPCA", "03600029145", Decoder::ZXing, "036000291452", {"-format", "UPC-A"}, {}},
        Symbology_Case{"PostNet", "12345", Decoder::Zbar, nullptr, {}, {}},
        Symbology_Case{"Modified Plessey", "123456", Decoder::Zbar, nullptr, {}, {}},
        Symbology_Case{"Modified Plessey (Hex)", "12AB", Decoder::Zbar, nullptr, {}, {}},
        Symbology_Case{"Industrial 2 of 5", "12345", Decoder::Zbar, nullptr, {}, {}},
        Symbology_Case{"EAN-13", "400638133393", Decoder::Zbar, "4006381333931", {}, {}},
        Symbology_Case{"Code 128", "Lumigrove 2024", Decoder::Zbar, "Lumigrove 2024", {},
                       set_width(12)},
        Symbology_Case{"Code 128 SET A", "CARD-A", Decoder::Zbar, "CARD-A", {}, {}},
        Symbology_Case{"Code 128 SET B", "card-b", Decoder::Zbar, "card-b", {}, {}},
        Symbology_Case{"Code 128 SET C", "123456", Decoder::Zbar, "123456", {}, {}},
        Symbology_Case{"Codabar", "A40156B", Decoder::Zbar, "A40156B", {}, {}},
        Symbology_Case{"UPCE", "0425261", Decoder::ZXing, "04252614", {"-format", "UPC-E"}, {}},
        Symbology_Case{"EAN-8", "9638507", Decoder::Zbar, "96385074", {}, {}},
        Symbology_Case{"Royal Mail Barcode (RM4SCC / CBC)", "SN34RD1A", Decoder::Zbar, nullptr,
                       {}, {}},
        Symbology_Case{"Planet", "12345678901", Decoder::Zbar, nullptr, {}, {}},
        Symbology_Case{"Japan Post Barcode", "1500013", Decoder::Zbar, nullptr, {}, {}},
        Symbology_Case{"QR Code", "Lumigrove QR", Decoder::ZXing, "Lumigrove QR",
                       {"-format", "QRCode"},
                       [] {
                         // Version V4 at level Q with a 90 size, the level that zxing_ec_level
                         // must then report.
                         choose("qr_version_ComboBox", QStringLiteral("V4"));
                         choose("qr_ec_lvl_ComboBox", QStringLiteral("Q"));
                         child<QSpinBox>("HeightStepper_2D")->setValue(90);
                       },
                       "Q"},
        Symbology_Case{"PDF417", "Lumigrove PDF", Decoder::ZXing, "Lumigrove PDF",
                       {"-format", "PDF417"},
                       [] {
                         // Error-correction level 4 with a 160 by 40 size for the PDF417 symbol.
                         child<QSpinBox>("pdf_ec_lvl_Stepper")->setValue(4);
                         child<QSpinBox>("Pdf_widthStepper_2D")->setValue(160);
                         child<QSpinBox>("pdf_HeightStepper_2D")->setValue(40);
                       }},
        Symbology_Case{"DataMatrix", "CARD 2024", Decoder::Dmtx, "CARD 2024", {"-s", "12x36"},
                       [] {
                         // The fixed 12x36 format matches the decoder's "-s 12x36" argument, so
                         // the decoder looks for the size chosen here.
                         choose("dm_format_ComboBox", QStringLiteral("C12X36"));
                         choose("dm_encoding_ComboBox", QStringLiteral("Ascii"));
                         // click() toggles the box and emits clicked, so the dialog handles it as
                         // a user click.
                         child<QCheckBox>("hideHeaderCheckbox")->click();
                         child<QLineEdit>("FooterText")->setText(QStringLiteral("Door 3"));
                         // setText emits no textEdited, so the footer change is announced by hand.
                         emit child<QLineEdit>("FooterText")->textEdited(QStringLiteral("Door 3"));
                       }}));

// ---- Preview, sizes and options --------------------------------------------------------------

TEST_F(Designer_Dialog, PreviewFollowsEachKeystroke) {
  // One preview is captured after each key, so three keys give three pictures.
  QList<Picture> previews;
  run([&] {
    choose("barcodeTypePopup", QStringLiteral("Code 128"));
    dialog->dataText->clear();
    for (const QChar ch : QStringLiteral("AB7")) {
      QTest::keyClick(dialog->dataText, ch.toLatin1());
      previews << dialog->designer().barcodeImage();
    }
    dialog->Cancel_Btn->click();
  });
  ASSERT_EQ(previews.size(), 3);
  for (const Picture& p : previews) ASSERT_FALSE(p.isNull());
  // A Code 128 symbol with two characters is wider than one with one character.
  EXPECT_LT(previews[0].size().width(), previews[1].size().width());
  const auto read = test_support::Decode(Decoder::Zbar, flattened(previews[2]));
  EXPECT_EQ(read.data, QByteArray("AB7")) << read.log;
}

TEST_F(Designer_Dialog, LinearHeightFollowsTheHiddenTextsAndMargins) {
  run([&] {
    // Hiding the header, footer and caption and setting the top and bottom margin to 0 leaves only
    // the bars in the picture height.
    choose("barcodeTypePopup", QStringLiteral("Code 39"));
    for (const char* box : {"hideHeaderCheckbox", "hideFooterCheckbox", "captionCheckbox"})
      child<QCheckBox>(box)->click();
    child<QDoubleSpinBox>("TB_mar_Stepper")->setValue(0);
    child<QDoubleSpinBox>("HeightStepper")->setValue(1.0);
    // The position choice for the value is disabled once the value is hidden.
    EXPECT_FALSE(child<QCheckBox>("showinTopCheckbox")->isEnabled());
    dialog->OK_Btn->click();
  });
  // 1 cm of bars, nothing else.
  EXPECT_NEAR(Barcode_output_image.get().size().height(), 28.346472, 0.01);
  // The hidden value and the zero margin reach the graphic, while the expected height of 28.346472
  // is 1 cm in points (72 / 2.54).
  EXPECT_EQ(graphic->show_hide_val, 1);
  EXPECT_FLOAT_EQ(graphic->TB_marging_val, 0.0f);
}

struct Edge_Case {
  const char* name;
  // Runs inside the modal run with the fixture, and then the case clicks Cancel.
  std::function<void(Designer_Dialog&)> drive;
};

std::ostream& operator<<(std::ostream& os, const Edge_Case& c) { return os << c.name; }

class Dialog_Edge_Cases : public Designer_Dialog, public ::testing::WithParamInterface<Edge_Case> {};

TEST_P(Dialog_Edge_Cases, Behaves) {
  run([&] {
    GetParam().drive(*this);
    dialog->Cancel_Btn->click();
  });
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, Dialog_Edge_Cases,
    ::testing::Values(
        Edge_Case{"QrWithEmptyValueSaysSoAndShowsTheTwoDimensionalPanes",
                  [](Designer_Dialog& t) {
                    // Cleared before the switch so that choosing QR Code meets an empty value.
                    t.dialog->dataText_2D->clear();
                    choose("barcodeTypePopup", QStringLiteral("QR Code"));
                    // The empty value is reported exactly once, through the platform's message
                    // box.
                    EXPECT_EQ(t.platform.messages, QStringList{"Please enter barcode value"});
                    EXPECT_TRUE(t.dialog->designer().barcodeImage().isNull());
                    EXPECT_FALSE(t.dialog->barcode_error_label->isHidden());
                    EXPECT_FALSE(t.dialog->two_d_sett_box->isHidden());
                    // Two-dimensional symbologies show four settings tabs.
                    EXPECT_EQ(t.dialog->sett_tab->count(), 4);
                    EXPECT_FALSE(t.dialog->OK_Btn->isEnabled());
                  }},
        Edge_Case{"Ean13DisablesSpacingCode128EnablesIt",
                  [](Designer_Dialog& t) {
                    choose("barcodeTypePopup", QStringLiteral("EAN-13"));
                    EXPECT_FALSE(t.dialog->kerning_value_Checkbox->isEnabled());
                    choose("barcodeTypePopup", QStringLiteral("Code 128"));
                    EXPECT_TRUE(t.dialog->kerning_value_Checkbox->isEnabled());
                  }},
        Edge_Case{"OneResolutionTabForTwoDimensionalLinearRemovesIt",
                  [](Designer_Dialog& t) {
                    choose("barcodeTypePopup", QStringLiteral("QR Code"));
                    // Moving from one two-dimensional symbology to another adds no tab: the count
                    // stays 4, and only the PDF417 settings box is shown.
                    choose("barcodeTypePopup", QStringLiteral("PDF417"));
                    EXPECT_EQ(t.dialog->sett_tab->count(), 4);
                    EXPECT_FALSE(t.dialog->pdf_2d_sett_box->isHidden());
                    EXPECT_TRUE(t.dialog->two_d_sett_box->isHidden());
                    // With the third tab current, the switch to a linear symbology removes a tab
                    // and the current index falls back to the first tab.
                    t.dialog->sett_tab->setCurrentIndex(2);
                    choose("barcodeTypePopup", QStringLiteral("Code 39"));
                    EXPECT_EQ(t.dialog->sett_tab->count(), 3);
                    EXPECT_EQ(t.dialog->sett_tab->currentIndex(), 0);
                  }},
        Edge_Case{"CustomResolutionSetsUsedDpiAutoSets600PreviewWaits",
                  [](Designer_Dialog& t) {
                    choose("barcodeTypePopup", QStringLiteral("QR Code"));
                    const Picture before = t.dialog->designer().barcodeImage();
                    choose("DPI_ComboBox", QStringLiteral("Custom"));
                    EXPECT_FALSE(t.dialog->dpi_Stepper->isHidden());
                    // The used DPI changes at once, but the preview stays as it was until
                    // Encode_btn redraws it.
                    t.dialog->dpi_Stepper->setValue(300);
                    EXPECT_EQ(USED_DPI_VALUE.load(), 300);
                    EXPECT_EQ(t.dialog->designer().barcodeImage(), before);
                    t.dialog->Encode_btn();
                    // At 300 DPI the redrawn symbol is narrower than the picture made under Auto,
                    // which uses 600.
                    EXPECT_LT(t.dialog->designer().barcodeImage().image().width(),
                              before.image().width());
                    choose("DPI_ComboBox", QStringLiteral("Auto"));
                    EXPECT_TRUE(t.dialog->dpi_Stepper->isHidden());
                    EXPECT_EQ(USED_DPI_VALUE.load(), 600);
                  }},
        Edge_Case{"SeriesWithoutSeriesSaysSoAndKeepsManual",
                  [](Designer_Dialog& t) {
                    // With no series created, choosing Series shows the message and puts the
                    // source back to Manual with an editable field.
                    choose("Data_source_type", QStringLiteral("Series"));
                    EXPECT_EQ(t.platform.messages,
                              QStringList{"Please create batch processing series first."});
                    EXPECT_EQ(t.dialog->Data_source_type->currentIndex(), 0);
                    EXPECT_FALSE(t.dialog->dataText->isReadOnly());
                  }},
        // The read-only size fields show the symbol of the format at the module size, typed or
        // stepped, smaller as well as larger; "Auto" shows the symbol drawn.
        Edge_Case{"DataMatrixSizeFieldsFollowFormatAndModuleSize",
                  [](Designer_Dialog& t) {
                    choose("barcodeTypePopup", QStringLiteral("DataMatrix"));
                    type_value(QStringLiteral("0123"));
                    t.dialog->dm_moduleStepper_2D->setValue(2);
                    choose("dm_format_ComboBox", QStringLiteral("C16X48"));
                    // The C16X48 format at module size 2 shows 48 x 2 = 96 wide and 16 x 2 = 32
                    // high.
                    EXPECT_EQ(t.dialog->dm_widthStepper_2D->value(), 96);
                    EXPECT_EQ(t.dialog->dm_HeightStepper_2D->value(), 32);
                    t.dialog->dm_moduleStepper_2D->setValue(3);
                    EXPECT_EQ(t.dialog->dm_widthStepper_2D->value(), 144);
                    EXPECT_EQ(t.dialog->dm_HeightStepper_2D->value(), 48);
                    // From module size 3, two steps down reach 1, giving 48 by 16.
                    t.dialog->dm_moduleStepper_2D->stepBy(-2);
                    EXPECT_EQ(t.dialog->dm_widthStepper_2D->value(), 48);
                    EXPECT_EQ(t.dialog->dm_HeightStepper_2D->value(), 16);
                    choose("dm_format_ComboBox", QStringLiteral("Auto"));
                    // Auto shows the symbol actually drawn for "0123", 10 by 10 modules at module
                    // size 1.
                    EXPECT_EQ(t.dialog->dm_widthStepper_2D->value(), 10);  // 10 x 10 modules
                    EXPECT_EQ(t.dialog->dm_HeightStepper_2D->value(), 10);
                  }},
        Edge_Case{"QrVersionRaisesTheSize",
                  [](Designer_Dialog& t) {
                    choose("barcodeTypePopup", QStringLiteral("QR Code"));
                    t.dialog->HeightStepper_2D->setValue(40);
                    choose("qr_version_ComboBox", QStringLiteral("V10"));
                    // A QR version v symbol has 17 + 4v modules per side, so V10 needs 57, and the
                    // size of 40 is raised to that.
                    EXPECT_EQ(t.dialog->HeightStepper_2D->value(), 57);
                    EXPECT_EQ(QR_Version_Val.load(), 10);
                    choose("qr_version_ComboBox", QStringLiteral("Auto"));
                    // Auto lowers the minimum to V1's 21 modules.
                    EXPECT_EQ(t.dialog->HeightStepper_2D->minimum(), 21);
                  }},
        Edge_Case{"PreviewAlignmentLastsUntilTheNextPicture",
                  [](Designer_Dialog& t) {
                    choose("barcodeTypePopup", QStringLiteral("Code 39"));
                    choose("bar_align_combo", QStringLiteral("TopLeft"));
                    // The chosen alignment applies to the preview label at once.
                    EXPECT_EQ(t.dialog->barcodeImage->alignment(), Qt::AlignTop | Qt::AlignLeft);
                    QTest::keyClicks(t.dialog->dataText, QStringLiteral("9"));
                    // A keystroke makes a new picture, and the label returns to centred.
                    EXPECT_EQ(t.dialog->barcodeImage->alignment(), Qt::AlignCenter);
                  }},
        Edge_Case{"TwoDimensionalHeaderAlignmentReframesAtOnce",
                  [](Designer_Dialog& t) {
                    choose("barcodeTypePopup", QStringLiteral("QR Code"));
                    const QImage before = t.dialog->designer().barcodeImage().image();
                    const QImage symbol = t.dialog->designer().image_2d().image();
                    choose("align_hdr_combo", QStringLiteral("Left"));
                    // Header alignment redraws the framed picture at once, while the QR symbol
                    // inside it stays the same image.
                    EXPECT_NE(t.dialog->designer().barcodeImage().image(), before);
                    EXPECT_EQ(t.dialog->designer().image_2d().image(), symbol);
                  }},
        Edge_Case{"FontAndColourGoThroughThePanels",
                  [](Designer_Dialog& t) {
                    choose("barcodeTypePopup", QStringLiteral("Code 39"));
                    // A font shows as the face it draws with, named as the font dialog
                    // names it.
                    EXPECT_EQ(t.dialog->value_font_value->text(),
                              QStringLiteral("Liberation Serif Regular ( 10.00 )"));
                    // The queued font answers the next font panel, which the button opens.
                    t.platform.font_answers.push_back(QFont(QStringLiteral("DejaVu Sans"), 14));
                    const double before = t.dialog->designer().barcodeImage().size().height();
                    t.dialog->val_font_btn->click();
                    EXPECT_EQ(t.dialog->value_font_value->text(),
                              QStringLiteral("DejaVu Sans Book ( 14.00 )"));
                    // The larger 14-point value font makes the picture taller.
                    EXPECT_GT(t.dialog->designer().barcodeImage().size().height(), before);
                    t.platform.color_answers.push_back(QColor(200, 0, 0));
                    t.dialog->barcode_clr->click();
                    const QImage flat = flattened(t.dialog->designer().barcodeImage());
                    int red = 0;  // red bar pixels
                    for (int y = 0; y < flat.height(); ++y)
                      for (int x = 0; x < flat.width(); ++x) {
                        const QRgb p = flat.pixel(x, y);
                        // Only strongly red pixels count, so more than 1000 of them shows the bars
                        // took the chosen colour.
                        red += qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60;
                      }
                    EXPECT_GT(red, 1000);
                  }},
        Edge_Case{"WideAndNarrowPicturesSwitchTheirScrollersOn",
                  [](Designer_Dialog& t) {
                    // The dialog is shown so that the scroll area's viewport has its real size.
                    t.dialog->show();  // the preview's real size
                    QApplication::processEvents();
                    choose("barcodeTypePopup", QStringLiteral("Code 128"));
                    t.dialog->dataText->clear();
                    QTest::keyClicks(t.dialog->dataText, QStringLiteral("A"));
                    EXPECT_EQ(t.dialog->image_scroll->verticalScrollBarPolicy(),
                              Qt::ScrollBarAsNeeded);
                    // A narrow picture is stretched to the viewport's width, and only the vertical
                    // scroll bar is on demand.
                    EXPECT_EQ(t.dialog->barcodeImage->width(),
                              t.dialog->image_scroll->viewport()->width());
                    QTest::keyClicks(t.dialog->dataText, QString(40, QChar('W')));
                    EXPECT_EQ(t.dialog->image_scroll->horizontalScrollBarPolicy(),
                              Qt::ScrollBarAsNeeded);
                    // Forty more wide characters make the label at least as wide as the picture
                    // and wider than the viewport, with a horizontal scroll bar on demand.
                    EXPECT_GE(t.dialog->barcodeImage->width(),
                              int(t.dialog->designer().barcodeImage().size().width()));
                    EXPECT_GT(t.dialog->barcodeImage->width(),
                              t.dialog->image_scroll->viewport()->width());
                  }},
        Edge_Case{"HelpTextsGoToTheLongMessageDialog",
                  [](Designer_Dialog& t) {
                    QStringList shown;
                    // The hook catches the title and text the help button would show, and it is
                    // cleared afterwards so later tests see no hook.
                    Barcode_Gen_Window::hooks().show_help = [&](const QString& title,
                                                                const QString& text) {
                      shown << title << text;
                    };
                    child<QPushButton>("DM_format_Help_btn")->click();
                    Barcode_Gen_Window::hooks().show_help = nullptr;
                    EXPECT_EQ(shown, (QStringList{"Preferred Format :",
                                                  "Preferred Mode determines the smallest size "
                                                  "of the symbol."}));
                    (void)t;
                  }}));

// ---- OK refused while the preview is blank ---------------------------------------------------

struct Refused_Case {
  const char* title;
  QString value;
  std::function<void()> options;
};

std::ostream& operator<<(std::ostream& os, const Refused_Case& c) {
  return os << c.title << " " << c.value.toStdString();
}

class Ok_Refused : public Designer_Dialog, public ::testing::WithParamInterface<Refused_Case> {};

TEST_P(Ok_Refused, WhileThePreviewIsBlank) {
  const Refused_Case& c = GetParam();
  // A non-default header makes the archived bytes show any write to the graphic.
  graphic->header_val = QStringLiteral("Kept");
  const QByteArray before = Archive_Graphic(*graphic);
  run([&] {
    choose("barcodeTypePopup", QString::fromLatin1(c.title));
    // Options are set before typing, so the QR version and level are in effect when the value is
    // checked.
    if (c.options) c.options();
    // The cases use an empty value, a non-ASCII character (typed through setText), letters for
    // EAN-13, and a value too long for V1 at level H.
    type_value(c.value);
    EXPECT_FALSE(dialog->OK_Btn->isEnabled());
    EXPECT_FALSE(dialog->barcode_error_label->isHidden());
    // Calling the handler directly, as Return in a field would, must be refused as the disabled
    // button is.
    dialog->OK_Btn_Clicked();  // Return in a field: still refused
    dialog->Cancel_Btn->click();
  });
  // A refused OK and the Cancel after it leave no output picture and the graphic byte-equal.
  EXPECT_TRUE(Barcode_output_image.get().isNull());
  EXPECT_EQ(Archive_Graphic(*graphic), before);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, Ok_Refused,
    ::testing::Values(Refused_Case{"Code 128", QString(), {}},
                      Refused_Case{"Code 128", QStringLiteral("é"), {}},
                      Refused_Case{"EAN-13", QStringLiteral("12AB"), {}},
                      Refused_Case{"QR Code", QStringLiteral("THIS VALUE IS FAR TOO LONG FOR V1-H"),
                                   [] {
                                     choose("qr_version_ComboBox", QStringLiteral("V1"));
                                     choose("qr_ec_lvl_ComboBox", QStringLiteral("H"));
                                   }}));

// ---- What the dialog shows is what it uses -------------------------------------------------

TEST_F(Designer_Dialog, LoadingShowsTheValuesItUses) {
  CRDGraphic& g = *graphic;
  g.linear_or_2d = 1;
  g.barcode_font_index = Barcode_Symbology_Titles().indexOf(QStringLiteral("DataMatrix"));
  g.two_d_font_val = QStringLiteral("0123");
  // Format C8X18 at module size 3 shows 18 x 3 = 54 wide and 8 x 3 = 24 high.
  g.dm_format_index = 25;  // "C8X18"
  g.dm_module_val = 3;
  // A fixed 72 DPI keeps the custom stepper and its label hidden until Custom is chosen.
  g.dpi_val_index = 1;  // "72"
  // Stored values outside the pairs' ranges.
  g.qr_size_val = 5000;
  g.pdf_wdt_val = 1;
  g.LR_margin_val = 50;
  run([&] {
    EXPECT_EQ(dialog->dm_widthStepper_2D->value(), 54);
    EXPECT_EQ(dialog->dm_HeightStepper_2D->value(), 24);
    EXPECT_TRUE(dialog->dpi_Stepper->isHidden());
    EXPECT_TRUE(dialog->dpi_label->isHidden());
    choose("DPI_ComboBox", QStringLiteral("Custom"));
    EXPECT_FALSE(dialog->dpi_label->isHidden());
    choose("DPI_ComboBox", QStringLiteral("300"));
    EXPECT_TRUE(dialog->dpi_label->isHidden());
    // The designer works from the clamped values the steppers show, not from the stored ones.
    EXPECT_EQ(dialog->designer().HeightStepper_2D, dialog->HeightStepper_2D->value());
    EXPECT_EQ(dialog->designer().LR_mar_Stepper, float(dialog->LR_mar_Stepper->value()));
    dialog->OK_Btn->click();
  });
  // OK stores the clamped values: 5000 becomes 2000, 1 becomes 20 and 50 becomes 10.
  EXPECT_EQ(graphic->qr_size_val, 2000);
  EXPECT_EQ(graphic->pdf_wdt_val, 20);
  EXPECT_FLOAT_EQ(graphic->LR_margin_val, 10.0f);
}

TEST_F(Designer_Dialog, ASymbolTooLargeToDrawSaysWhatToLower) {
  const struct {
    const char* title;
    std::function<void()> enlarge;
    const char* what;
  } cases[] = {
      {"QR Code", [] { Barcode_Gen_Window::defaultInstance()->HeightStepper_2D->setValue(2000); },
       "the QR size"},
      {"PDF417", [] { Barcode_Gen_Window::defaultInstance()->Pdf_widthStepper_2D->setValue(4000); },
       "the PDF417 width and height"},
      {"DataMatrix",
       [] {
         choose("dm_format_ComboBox", QStringLiteral("C144X144"));
         Barcode_Gen_Window::defaultInstance()->dm_moduleStepper_2D->setValue(50);
       },
       "the module size"},
  };
  // Each case opens the dialog afresh on the same fixture graphic. SCOPED_TRACE tags failures with
  // the title.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    run([&] {
      choose("barcodeTypePopup", QString::fromLatin1(c.title));
      type_value(QStringLiteral("0123"));
      // At 1200 DPI the enlarged symbols are too large to draw, so the preview stays blank and OK
      // is disabled.
      choose("DPI_ComboBox", QStringLiteral("1200"));
      c.enlarge();
      EXPECT_TRUE(dialog->designer().barcodeImage().isNull());
      EXPECT_FALSE(dialog->OK_Btn->isEnabled());
      const QString said = dialog->barcode_error_label->text();
      // The message names the resolution and the control to lower for each symbology.
      EXPECT_TRUE(said.contains(QStringLiteral("Lower the resolution"))) << said.toStdString();
      EXPECT_TRUE(said.contains(QString::fromLatin1(c.what))) << said.toStdString();
      choose("DPI_ComboBox", QStringLiteral("72"));
      // After the drop to 72 DPI, an explicit redraw makes a picture again.
      dialog->Encode_btn();
      EXPECT_FALSE(dialog->designer().barcodeImage().isNull());
    });
  }
}

// A typed value the symbology refuses: the preview says why, not only that it cannot.
TEST_F(Designer_Dialog, ARefusedValueSaysWhy) {
  const struct {
    const char* title;
    const char* value;
    const char* said;
  } cases[] = {
      {"EAN-13", "4006381333932",
       "No barcode: EAN-13 cannot encode \u201c4006381333932\u201d: the check digit that fits is "
       "1, "
       "not 2."},
      {"EAN-13", "40063813339312",
       "No barcode: EAN-13 cannot encode \u201c40063813339312\u201d: it takes 12 digits, or 13 "
       "with the check digit."},
      {"PostNet", "1234",
       "No barcode: PostNet cannot encode \u201c1234\u201d: it takes 5, 9 or 11 digits, not 4."},
  };
  run([&] {
    // All cases run in one modal run, so each new symbology and value replaces the previous error
    // text.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.value);
      choose("barcodeTypePopup", QString::fromLatin1(c.title));
      type_value(QString::fromLatin1(c.value));
      EXPECT_TRUE(dialog->designer().barcodeImage().isNull());
      EXPECT_FALSE(dialog->barcode_error_label->isHidden());
      EXPECT_EQ(dialog->barcode_error_label->text(), QString::fromUtf8(c.said));
    }
    dialog->Cancel_Btn->click();
  });
}

// Code 39 has no small letters: a value typed with them is still encoded (stored designs keep
// their barcodes), in capitals, and the preview says so; a value it holds as typed, or a
// symbology that keeps small letters, says nothing.
TEST_F(Designer_Dialog, SmallLettersEncodedAsCapitalsAreSaid) {
  const struct {
    const char* title;
    const char* value;
    const char* said;
  } cases[] = {
      {"Code 39", "abc1",
       "Code 39 has no small letters: \u201cabc1\u201d is encoded as \u201cABC1\u201d, and a "
       "scanner reads it in capitals. Extended Code 39 keeps small letters."},
      {"Code 39", "ABC1", ""},
      {"Extended Code 39", "abc1", ""},
  };
  run([&] {
    // Each case must draw a picture without an error. The note label shows the given text, and an
    // empty text means the note is hidden.
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.title) + " " + c.value);
      choose("barcodeTypePopup", QString::fromLatin1(c.title));
      type_value(QString::fromLatin1(c.value));
      EXPECT_FALSE(dialog->designer().barcodeImage().isNull());
      EXPECT_TRUE(dialog->barcode_error_label->isHidden());
      EXPECT_EQ(dialog->barcode_note_label->text(), QString::fromUtf8(c.said));
      EXPECT_EQ(dialog->barcode_note_label->isHidden(), !*c.said);
      EXPECT_TRUE(dialog->OK_Btn->isEnabled());
    }
    dialog->Cancel_Btn->click();
  });
}

// A series or column gives each card its own value: a first value the symbology refuses
// does not keep the settings from being stored, and the preview says why it is blank.
TEST_F(Designer_Dialog, ABoundSourceIsStoredWhenItsFirstValueIsRefused) {
  // The series is a text file in the data folder, one value per line, and the combo lists it as
  // "Codes". Its first value cannot be EAN-13.
  QDir().mkpath(Data_Folder_Path);
  QFile file(Data_Folder_Path + QStringLiteral("/Codes.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not digits\n400638133393\n");
  file.close();
  run([&] {
    choose("barcodeTypePopup", QStringLiteral("EAN-13"));
    choose("Data_source_type", QStringLiteral("Series"));
    choose("Batch_Series", QStringLiteral("Codes"));
    // The preview stays blank with the reason, yet OK stays enabled because later cards take other
    // values from the source.
    EXPECT_TRUE(dialog->designer().barcodeImage().isNull());
    EXPECT_FALSE(dialog->barcode_error_label->isHidden());
    const QString said = dialog->barcode_error_label->text();
    EXPECT_TRUE(said.contains(QStringLiteral("EAN-13 cannot encode"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("OK keeps these settings"))) << said.toStdString();
    EXPECT_TRUE(dialog->OK_Btn->isEnabled());
    dialog->OK_Btn->click();
  });
  // No picture is handed out, but the source, the series name and the symbology are stored.
  EXPECT_TRUE(Barcode_output_image.get().isNull());
  EXPECT_EQ(graphic->data_source_type, 1);
  EXPECT_EQ(graphic->batch_list_name, QStringLiteral("Codes"));
  EXPECT_EQ(graphic->barcode_font_index, Barcode_Symbology_Titles().indexOf(QStringLiteral("EAN-13")));
}

// ---- Cancel, the value source and the round trip ---------------------------------------------

TEST_F(Designer_Dialog, CancelLeavesTheGraphicByteEqualAlsoAfterChoosingASource) {
  QDir().mkpath(Data_Folder_Path);
  QFile file(Data_Folder_Path + QStringLiteral("/Guests.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("A100\nA200\n");
  file.close();
  // The old picture is a 4x4 blue image, so the archive also compares the graphic's picture.
  QImage old_picture(4, 4, QImage::Format_RGB32);
  old_picture.fill(Qt::blue);
  graphic->Set_Barcode_image(Picture(old_picture, QSizeF(4, 4)));
  const QByteArray before = Archive_Graphic(*graphic);
  run([&] {
    choose("barcodeTypePopup", QStringLiteral("Code 128"));
    choose("Data_source_type", QStringLiteral("Series"));
    // A bound source makes the value field read-only and fills it from the series' first line.
    EXPECT_TRUE(dialog->dataText->isReadOnly());
    choose("Batch_Series", QStringLiteral("Guests"));
    EXPECT_EQ(dialog->dataText->text(), QStringLiteral("A100"));
    EXPECT_FALSE(dialog->designer().barcodeImage().isNull());
    dialog->Cancel_Btn->click();
  });
  // Cancel after choosing a series gives no output picture and archive bytes equal to those taken
  // before.
  EXPECT_TRUE(Barcode_output_image.get().isNull());
  EXPECT_EQ(Archive_Graphic(*graphic), before);

  // The same choice with OK reaches the graphic, with the settings.
  run([&] {
    choose("Data_source_type", QStringLiteral("Series"));
    choose("Batch_Series", QStringLiteral("Guests"));
    dialog->OK_Btn->click();
  });
  EXPECT_EQ(graphic->data_source_type, 1);
  EXPECT_EQ(graphic->batch_list_name, QStringLiteral("Guests"));
  // The graphic stores the source, the series name, index 0 in the series and its first value
  // A100.
  EXPECT_EQ(graphic->batch_list_index, 0);
  EXPECT_EQ(graphic->linear_font_val, QStringLiteral("A100"));
}

// "Excel" lists the loaded spreadsheet's columns; with none loaded it says where to load one
// and the source stays as it was (not a list of "Row No." alone over an empty table).
TEST_F(Designer_Dialog, ExcelWithoutASpreadsheetSaysWhereToLoadOne) {
  // Empty columns stand for no spreadsheet being loaded.
  Data_From_Excel::defaultInstance()->Set_Columns({});
  run([&] {
    choose("barcodeTypePopup", QStringLiteral("Code 128"));
    choose("Data_source_type", QStringLiteral("Excel"));
    // The platform's message box shows Excel_Source_Not_Loaded, and the source stays Manual with
    // the series list disabled.
    EXPECT_EQ(platform.messages, QStringList{Excel_Source_Not_Loaded});
    EXPECT_EQ(dialog->Data_source_type->currentText(), QStringLiteral("Manual"));
    EXPECT_FALSE(dialog->dataText->isReadOnly());
    EXPECT_FALSE(dialog->Batch_Series->isEnabled());
    dialog->OK_Btn->click();
  });
  EXPECT_EQ(graphic->data_source_type, 0);
}

TEST_F(Designer_Dialog, SpreadsheetColumnGivesItsFirstValueAndTheViewButtonShowsTheTable) {
  Data_From_Excel* table = Data_From_Excel::defaultInstance();
  table->Set_Columns({QStringLiteral("Name"), QStringLiteral("Code")});
  // Two rows of two columns. Each array is one row in column order.
  table->Create_List_By_Array({QStringLiteral("Ann"), QStringLiteral("C-17")}, 2);
  table->Create_List_By_Array({QStringLiteral("Bo"), QStringLiteral("C-18")}, 2);
  QList<QObject*> runs;
  run([&] {
    choose("barcodeTypePopup", QStringLiteral("Code 128"));
    choose("Data_source_type", QStringLiteral("Excel"));
    // The column list holds "Row No." before the two columns, three entries in all.
    EXPECT_EQ(dialog->Batch_Series->count(), 3);  // "Row No.", "Name", "Code"
    choose("Batch_Series", QStringLiteral("Code"));
    EXPECT_EQ(dialog->dataText->text(), QStringLiteral("C-17"));
    // Set only now, so that the view button's modal run, the only other run, is recorded.
    other_runs = [&](QObject* window) {
      runs << window;
      return 0;
    };
    dialog->view_series_btn->click();
    dialog->OK_Btn->click();
  });
  ASSERT_EQ(runs.size(), 1);
  EXPECT_EQ(runs.front(), Data_Table_Window::defaultInstance());
  EXPECT_EQ(graphic->data_source_type, 2);
  // Index 2 is "Code" in the list after "Row No." and "Name".
  EXPECT_EQ(graphic->excel_col_indx, 2);
  // The spreadsheet is emptied again so later tests start with no columns loaded.
  table->Set_Columns({});
}

TEST_F(Designer_Dialog, EveryBarcodeFieldComesBackEqualAfterOk) {
  // Every barcode field is given a non-default value, including a linear value while in
  // two-dimensional mode.
  CRDGraphic& g = *graphic;
  g.linear_or_2d = 1;
  g.barcode_font_index = Barcode_Symbology_Titles().indexOf(QStringLiteral("DataMatrix"));
  g.linear_font_val = QStringLiteral("LIN-7");
  g.two_d_font_val = QStringLiteral("Two D value");
  g.header_val = QStringLiteral("Head");
  g.footer_val = QStringLiteral("Foot");
  g.show_hide_hdr = 1;
  g.show_hide_ftr = 1;
  g.show_hide_val = 1;
  g.show_val_on_top = 1;
  g.align_hdr_index = 2;
  g.align_ftr_index = 0;
  g.linear_height_val = 1.25f;
  g.linear_width_val = 17.5f;
  g.qr_size_val = 90;
  g.qr_version_index = 6;
  g.qr_ec_index = 3;
  g.pdf_hgt_val = 33;
  g.pdf_wdt_val = 144;
  g.pdf_ec_val = 5;
  g.dm_module_val = 3;
  g.dm_format_index = 11;
  g.dm_encoding_index = 2;
  g.hdr_margin_val = 0.2f;
  g.ftr_margin_val = 0.3f;
  g.val_margin_val = 0.4f;
  g.TB_marging_val = 0.5f;
  g.LR_margin_val = 0.6f;
  g.value_font_val = QFont(QStringLiteral("DejaVu Sans"), 12);
  g.header_font_val = QFont(QStringLiteral("DejaVu Serif"), 11);
  g.footer_font_val = QFont(QStringLiteral("DejaVu Sans Mono"), 9);
  g.barcode_hdr_clr_val = CRDColor::rgb(0.1, 0.2, 0.3);
  g.barcode_ftr_clr_val = CRDColor::rgb(0.4, 0.5, 0.6);
  g.barcode_val_clr_val = CRDColor::rgb(0.7, 0.8, 0.9);
  g.barcode_back_clr_val = CRDColor::rgb(1.0, 1.0, 0.8);
  g.barcode_clr_val = CRDColor::rgb(0.0, 0.0, 0.5);
  // The last DPI entry is Custom, and the custom value 450 must appear in the stepper.
  g.dpi_val_index = 6;  // "Custom"
  g.dpi_custom_val = QStringLiteral("450");
  g.data_source_type = 0;
  const QByteArray before = Archive_Graphic(g);
  run([&] {
    EXPECT_EQ(dialog->barcodeTypePopup->currentText(), QStringLiteral("DataMatrix"));
    EXPECT_EQ(dialog->dpi_Stepper->value(), 450);
    dialog->OK_Btn->click();
  });
  EXPECT_FALSE(Barcode_output_image.get().isNull());
  // OK on an unchanged dialog must write back exactly the loaded values, byte for byte in the
  // archive.
  EXPECT_EQ(Archive_Graphic(*graphic), before);
}

}  // namespace
