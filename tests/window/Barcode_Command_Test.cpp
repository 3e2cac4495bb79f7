// The design window's barcode command: a barcode made with the tool opens the designer on a
// double click and from the Barcode tab; OK puts the designer's picture and settings on the
// selected graphics; Cancel leaves the card as it was.

#include "Number_Field_Driver.h"
#include "Window_Fixture.h"
#include "barcode/ui/Barcode_Gen_Window.h"
#include "model/CRDBarcode.h"
#include "model/Graphic_Archive.h"
#include "model/Shared_Design_State.h"
#include "series/Data_Series_Store.h"
#include "support/Barcode_Decoders.h"
#include "support/Deadlock_Guard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <string>

namespace {

using test_support::Decoder;

class Barcode_Command : public test_support::Window_Fixture {
 protected:
  Barcode_Gen_Window* designer() const { return Barcode_Gen_Window::defaultInstance(); }

  std::shared_ptr<CRDGraphic> make_barcode() {
    press_tool("Barcode_Tool_btn");
    return window->_graphicView->Selected_Graphic();
  }
  void double_click(QPointF point) {
    CRDGraphicView* canvas = window->_graphicView;
    click(canvas, point);
    mouse(canvas, QEvent::MouseButtonDblClick, point);
    mouse(canvas, QEvent::MouseButtonRelease, point);
  }
  // In the designer's modal run: the designer shown, its page with the bar height open.
  QAbstractSpinBox* show_height_field() {
    test_support::Show_Dialog(designer());
    QAbstractSpinBox* field = designer()->HeightStepper;
    test_support::Open_Page_Of(designer()->sett_tab, field);
    return field;
  }
  // In the designer's modal run: QR Code with the value, then OK (or Cancel).
  void answer_qr(const QString& value, bool ok = true) {
    platform.on_run_modal = [this, value, ok](QObject* window_run) {
      EXPECT_EQ(window_run, designer());
      QComboBox* type = designer()->barcodeTypePopup;
      type->setCurrentIndex(type->findText(QStringLiteral("QR Code")));
      emit type->activated(type->currentIndex());
      designer()->dataText_2D->setPlainText(value);
      (ok ? designer()->OK_Btn : designer()->Cancel_Btn)->click();
      return 0;
    };
  }
  static QByteArray read_qr(const CRDGraphic& graphic) {
    const Picture picture = static_cast<const CRDBarcode&>(graphic).Shown_Picture();
    QImage flat(picture.image().size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, picture.image());
    const auto read = test_support::Decode(Decoder::ZXing, flat, {"-format", "QRCode"});
    EXPECT_TRUE(read.ran) << read.log;
    return read.data;
  }
};

// A new barcode shows the symbol of its own settings (Code 39 of "0123") at once, and its
// frame holds every symbol it gets, also a QR Code taller than the tool's 120 x 60.
TEST_F(Barcode_Command, TheSymbolShowsFromTheStartInsideItsFrame) {
  const std::shared_ptr<CRDGraphic> barcode = make_barcode();
  const auto& made = static_cast<const CRDBarcode&>(*barcode);
  ASSERT_FALSE(made._barcode_image.isNull());
  EXPECT_EQ(made.Shown_Picture(), made._barcode_image);
  QImage flat(made._barcode_image.image().size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter(&flat).drawImage(0, 0, made._barcode_image.image());
  const auto read = test_support::Decode(Decoder::Zbar, flat);
  ASSERT_TRUE(read.ran) << read.log.toStdString();
  EXPECT_EQ(read.data, QByteArray("0123"));
  EXPECT_TRUE(barcode->bounds().contains(made.Picture_Rect()));
  EXPECT_EQ(barcode->bounds().topLeft(), made.Picture_Rect().topLeft());

  answer_qr(QStringLiteral("Party at eight"));
  window->View_barcode_prop_Button();
  ASSERT_EQ(read_qr(*barcode), QByteArray("Party at eight"));
  ASSERT_GT(made.Picture_Rect().height(), 60);
  EXPECT_TRUE(barcode->bounds().contains(made.Picture_Rect()));
}

TEST_F(Barcode_Command, DoubleClickOnABarcodeRunsTheDesignerAndOkPutsThePictureOnIt) {
  const std::shared_ptr<CRDGraphic> barcode = make_barcode();
  ASSERT_EQ(barcode->className(), QStringLiteral("CRDBarcode"));
  answer_qr(QStringLiteral("Party at eight"));
  double_click(barcode->bounds().center());
  ASSERT_EQ(platform.modal_runs.size(), 1);
  EXPECT_EQ(barcode->linear_or_2d, 1);
  EXPECT_EQ(barcode->two_d_font_val, QStringLiteral("Party at eight"));
  EXPECT_EQ(read_qr(*barcode), QByteArray("Party at eight"));
}

TEST_F(Barcode_Command, BarcodeTabButtonGivesEverySelectedGraphicTheSettings) {
  const std::shared_ptr<CRDGraphic> first = make_barcode();
  const std::shared_ptr<CRDGraphic> second = make_barcode();
  const std::shared_ptr<CRDGraphic> shape = add_shape(CRDDocument::Side::Front, "R", {5, 5, 20, 20});
  window->_graphicView->selectAll();
  window->print_object_chk->setChecked(true);
  answer_qr(QStringLiteral("Table 12"));
  // The button on the Barcode tab, shown for the selected barcode.
  window->Show_RHS_Properties(second);
  auto* button = window->barcode_tab->findChild<QPushButton*>(QStringLiteral("View_barcode_prop_btn"));
  ASSERT_NE(button, nullptr);
  button->click();
  ASSERT_EQ(platform.modal_runs.size(), 1);
  for (const auto& barcode : {first, second}) {
    EXPECT_EQ(read_qr(*barcode), QByteArray("Table 12"));
    EXPECT_EQ(barcode->two_d_font_val, QStringLiteral("Table 12"));
    EXPECT_EQ(barcode->print_object, 1);
  }
  // The shape takes the settings and the print flag and stays a shape.
  EXPECT_EQ(shape->two_d_font_val, QStringLiteral("Table 12"));
  EXPECT_EQ(shape->print_object, 1);
  EXPECT_EQ(shape->className(), QStringLiteral("Shape_Control"));
}

TEST_F(Barcode_Command, CancelLeavesTheCardAsItWas) {
  const std::shared_ptr<CRDGraphic> first = make_barcode();
  const std::shared_ptr<CRDGraphic> second = make_barcode();
  window->_graphicView->selectAll();
  const QByteArray before_first = Archive_Graphic(*first);
  const QByteArray before_second = Archive_Graphic(*second);
  answer_qr(QStringLiteral("Never"), false);
  window->View_barcode_prop_Button();
  ASSERT_EQ(platform.modal_runs.size(), 1);
  EXPECT_EQ(Archive_Graphic(*first), before_first);
  EXPECT_EQ(Archive_Graphic(*second), before_second);
}

TEST_F(Barcode_Command, LockedBarcodeDoesNotOpenTheDesigner) {
  const std::shared_ptr<CRDGraphic> barcode = make_barcode();
  barcode->ctrl_is_locked = true;
  answer_qr(QStringLiteral("Locked"));
  double_click(barcode->bounds().center());
  EXPECT_TRUE(platform.modal_runs.isEmpty());
  EXPECT_EQ(barcode->two_d_font_val, QStringLiteral("0123"));
}

// Every number field of the designer refuses a number out of its range with a message that
// says the range, and keeps its value and the focus: a plain spin box cut "50" to "5" cm
// without a word.
TEST_F(Barcode_Command, ANumberFieldSaysItsRangeAndKeepsItsValue) {
  const std::shared_ptr<CRDGraphic> barcode = make_barcode();
  const auto choose = [](QComboBox* combo, const char* item) {
    combo->setCurrentIndex(combo->findText(QString::fromLatin1(item)));
    emit combo->activated(combo->currentIndex());
  };
  const struct {
    const char* symbology;
    const char* field;  // its object name
    const char* typed;
    const char* said;
  } cases[] = {
      {"Code 39", "HeightStepper", "50",
       "The bar height must be between 0.1 and 20 cm, not 50 cm."},
      {"Code 39", "HeightStepper", "1.255",
       "The bar height must be between 0.1 and 20 cm with at most 2 decimals, not 1.255 cm."},
      // Not 19 cm from a dropped "e", nor 1255 or 1.255 from a comma that may group thousands.
      {"Code 39", "HeightStepper", "1e9",
       "The bar height must be between 0.1 and 20 cm, not 1e9 cm."},
      {"Code 39", "HeightStepper", "1,255",
       "The bar height must be a number between 0.1 and 20 cm."},
      {"Code 39", "widthStepper", "500",
       "The bar width must be between 1 and 200 mils, not 500 mils."},
      {"Code 39", "val_mar_Stepper", "12",
       "The value's margin must be between 0 and 10 cm, not 12 cm."},
      {"Code 39", "hdr_mar_Stepper", "-1",
       "The header's margin must be between 0 and 10 cm, not -1 cm."},
      {"Code 39", "ftr_mar_Stepper", "11",
       "The footer's margin must be between 0 and 10 cm, not 11 cm."},
      {"Code 39", "TB_mar_Stepper", "25",
       "The top and bottom margin must be between 0 and 10 cm, not 25 cm."},
      {"Code 39", "LR_mar_Stepper", "99",
       "The left and right margin must be between 0 and 10 cm, not 99 cm."},
      {"QR Code", "HeightStepper_2D", "5",
       "The size must be between 21 and 2000 pt, not 5 pt."},
      {"QR Code", "dpi_Stepper", "5000",
       "The resolution must be between 72 and 2400 dpi, not 5000 dpi."},
      {"PDF417", "pdf_HeightStepper_2D", "9999",
       "The height must be between 5 and 2000 pt, not 9999 pt."},
      {"PDF417", "Pdf_widthStepper_2D", "10",
       "The width must be between 20 and 4000 pt, not 10 pt."},
      {"PDF417", "pdf_ec_lvl_Stepper", "9",
       "The error correction level must be between 0 and 8, not 9."},
      {"DataMatrix", "dm_moduleStepper_2D", "60",
       "The module size must be between 1 and 50 pt, not 60 pt."},
  };
  platform.on_run_modal = [&](QObject*) {
    Barcode_Gen_Window* d = designer();
    test_support::Show_Dialog(d);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.said);
      choose(d->barcodeTypePopup, c.symbology);
      if (c.field == QLatin1String("dpi_Stepper")) choose(d->DPI_ComboBox, "Custom");
      auto* field = d->findChild<QAbstractSpinBox*>(QString::fromLatin1(c.field));
      EXPECT_NE(field, nullptr);
      if (!field) continue;
      test_support::Open_Page_Of(d->sett_tab, field);
      test_support::Expect_Refused(field, QString::fromLatin1(c.typed), QString::fromLatin1(c.said),
                                   platform);
    }
    d->Cancel_Btn->click();
    d->hide();
    return 0;
  };
  window->View_barcode_prop_Button();
  EXPECT_EQ(platform.modal_runs.size(), 1);
}

// A comma typed for the decimal point is taken as one where it can mean nothing else: the
// bar height "1,5" is 1.5 cm on the barcode (the field dropped the comma and drew 15 cm).
TEST_F(Barcode_Command, ACommaIsTheBarHeightsDecimalPoint) {
  const std::shared_ptr<CRDGraphic> barcode = make_barcode();
  platform.on_run_modal = [&](QObject*) {
    QAbstractSpinBox* field = show_height_field();
    test_support::Type_Into(field, QStringLiteral("1,5"));
    EXPECT_EQ(platform.messages, QStringList());
    QTest::mouseClick(designer()->OK_Btn, Qt::LeftButton);
    return 0;
  };
  window->View_barcode_prop_Button();
  EXPECT_FLOAT_EQ(barcode->linear_height_val, 1.5f);
}

// OK reads the number still being typed in a field, as leaving the field would (OK given
// without the field left first): a height the field refuses keeps the dialog open with the
// field's message; the height typed next is on the barcode.
TEST_F(Barcode_Command, OkTakesTheNumberStillBeingTyped) {
  const std::shared_ptr<CRDGraphic> barcode = make_barcode();
  const float height = barcode->linear_height_val;
  platform.on_run_modal = [&](QObject*) {
    QAbstractSpinBox* field = show_height_field();
    test_support::Type_Without_Leaving(field, QStringLiteral("50"));
    designer()->OK_Btn->click();
    EXPECT_EQ(test_support::Said(platform),
              QStringList{"The bar height must be between 0.1 and 20 cm, not 50 cm."});
    EXPECT_FLOAT_EQ(barcode->linear_height_val, height);
    EXPECT_TRUE(field->hasFocus());
    test_support::Type_Without_Leaving(field, QStringLiteral("3.25"));
    designer()->OK_Btn->click();
    designer()->hide();
    return 0;
  };
  window->View_barcode_prop_Button();
  EXPECT_EQ(platform.messages.size(), 1);
  EXPECT_FLOAT_EQ(barcode->linear_height_val, 3.25f);
}

// Escape, the window's close button and Cancel leave the designer at once while a field holds
// a number it refuses, and discard it without a word: it was refused as the window went, and
// the first click on Cancel only brought the refusal. Each way out in a window of its own.
class Barcode_Command_Leaving : public Barcode_Command,
                                public testing::WithParamInterface<test_support::Way_Out> {};

TEST_P(Barcode_Command_Leaving, ARefusedNumberIsDiscardedWithoutAWord) {
  const std::shared_ptr<CRDGraphic> barcode = make_barcode();
  const float height = barcode->linear_height_val;
  platform.on_run_modal = [&](QObject*) {
    QAbstractSpinBox* field = show_height_field();
    // A height the field takes (OK would put it on the barcode), then one it refuses.
    test_support::Type_Into(field, QStringLiteral("3"));
    test_support::Type_Without_Leaving(field, QStringLiteral("50"));
    test_support::Leave(GetParam(), designer(), field, designer()->Cancel_Btn);
    return 1;  // the answer when the way out did not end the run: OK
  };
  window->View_barcode_prop_Button();
  // The designer is gone: its field has lost the focus (a refusal would have come then).
  EXPECT_TRUE(QTest::qWaitFor([&] { return !designer()->HeightStepper->hasFocus(); },
                              test_support::kPrompt_Guard_Ms));
  EXPECT_EQ(platform.messages, QStringList());
  EXPECT_FLOAT_EQ(barcode->linear_height_val, height);
}

// A barcode bound to a series shows the series' first record wherever the window shows its
// value: the designer's value box in either mode, its preview and its refusal, and the canvas
// after OK; whatever came first, the symbology, the series, a new run of the designer or a new
// first record. The designer kept each mode's value apart: the manual "0123" under a series,
// another series' value after a change of symbology, and the canvas kept an old picture when
// the first record made none.
TEST_F(Barcode_Command, ABoundBarcodeShowsItsSeriesFirstRecordWhateverTheOrder) {
  const auto write_series = [](const char* name, const QByteArray& values) {
    QDir().mkpath(Data_Folder_Path);
    QFile file(Series_Path(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(values), values.size());
  };
  write_series("Code", "A001\nA002\n");
  write_series("Guest", "Anna\nBob\n");
  const std::shared_ptr<CRDGraphic> barcode = make_barcode();  // Code 39 of the typed "0123"
  const auto& made = static_cast<const CRDBarcode&>(*barcode);
  const auto choose = [](QComboBox* combo, const char* item) {
    const int index = combo->findText(QString::fromLatin1(item));
    ASSERT_GE(index, 0) << item;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  };
  const auto read = [](const Picture& picture) -> QByteArray {
    if (picture.isNull()) return "(no picture)";
    QImage flat(picture.image().size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, picture.image());
    const auto read = test_support::Decode(Decoder::Zbar, flat);
    EXPECT_TRUE(read.ran) << read.log.toStdString();
    return read.data;
  };
  // What the designer shows: the value box of its mode and what its preview reads.
  const auto value_box = [this] {
    Barcode_Gen_Window* d = designer();
    return d->designer().liner_or_2D_font == 1 ? d->dataText_2D->toPlainText()
                                               : d->dataText->text();
  };
  const auto preview = [&] { return read(designer()->designer().barcodeImage()); };
  // One run of the designer from the Barcode tab: the user's steps, then OK.
  const auto run = [&](const std::function<void(Barcode_Gen_Window*)>& steps) {
    platform.on_run_modal = [&, steps](QObject*) {
      steps(designer());
      designer()->OK_Btn->click();
      return 0;
    };
    window->View_barcode_prop_Button();
  };

  run([&](Barcode_Gen_Window* d) {
    choose(d->barcodeTypePopup, "Code 128");
    choose(d->Data_source_type, "Series");
    choose(d->Batch_Series, "Code");
    EXPECT_EQ(value_box(), QStringLiteral("A001"));
  });
  EXPECT_EQ(read(made.Shown_Picture()), QByteArray("A001"));

  // QR Code chosen under the series, then another series.
  run([&](Barcode_Gen_Window* d) {
    choose(d->barcodeTypePopup, "QR Code");
    EXPECT_EQ(value_box(), QStringLiteral("A001"));
    EXPECT_EQ(preview(), QByteArray("A001"));
    choose(d->Batch_Series, "Guest");
    EXPECT_EQ(value_box(), QStringLiteral("Anna"));
  });
  EXPECT_EQ(read(made.Shown_Picture()), QByteArray("Anna"));

  // Opened again, back to a linear symbology; UPC-E refuses the first record.
  run([&](Barcode_Gen_Window* d) {
    EXPECT_EQ(value_box(), QStringLiteral("Anna"));
    choose(d->barcodeTypePopup, "Code 128");
    EXPECT_EQ(value_box(), QStringLiteral("Anna"));
    EXPECT_EQ(preview(), QByteArray("Anna"));
    choose(d->barcodeTypePopup, "UPCE");
    EXPECT_EQ(preview(), QByteArray("(no picture)"));
    const QString said = d->barcode_error_label->text();
    EXPECT_TRUE(said.contains(QStringLiteral("UPCE cannot encode \u201cAnna\u201d")))
        << said.toStdString();
    choose(d->barcodeTypePopup, "Code 128");
  });
  EXPECT_EQ(read(made.Shown_Picture()), QByteArray("Anna"));
  EXPECT_EQ(barcode->batch_list_name, QStringLiteral("Guest"));

  // The series has a new first record; opened again, a typed value between, UPC-E.
  write_series("Guest", "Ben\nCleo\n");
  run([&](Barcode_Gen_Window* d) {
    EXPECT_EQ(value_box(), QStringLiteral("Ben"));
    EXPECT_EQ(preview(), QByteArray("Ben"));
    choose(d->Data_source_type, "Manual");
    d->dataText->selectAll();
    QTest::keyClicks(d->dataText, QStringLiteral("X1"));
    EXPECT_EQ(preview(), QByteArray("X1"));
    choose(d->Data_source_type, "Series");
    EXPECT_EQ(d->Batch_Series->currentText(), QStringLiteral("Guest"));
    EXPECT_EQ(value_box(), QStringLiteral("Ben"));
    EXPECT_EQ(preview(), QByteArray("Ben"));
    choose(d->barcodeTypePopup, "UPCE");
    const QString said = d->barcode_error_label->text();
    EXPECT_TRUE(said.contains(QStringLiteral("UPCE cannot encode \u201cBen\u201d")))
        << said.toStdString();
  });
  EXPECT_EQ(barcode->linear_font_val, QStringLiteral("Ben"));
  // No barcode of an earlier value: the canvas shows the sample, as after an output.
  EXPECT_TRUE(made._barcode_image.isNull());
  EXPECT_EQ(platform.modal_runs.size(), 4);
}

INSTANTIATE_TEST_SUITE_P(Ways, Barcode_Command_Leaving, test_support::Every_Way_Out,
                         test_support::Way_Name);

}  // namespace
