// Barcode generation: the symbology table, the size formulas, the copies between the
// designer and a barcode graphic, the designer's preview and the headless road.

#include "barcode/Barcode_Designer.h"
#include "barcode/Barcode_Renderer.h"
#include "barcode/Barcode_Symbologies.h"
#include "barcode/LinBarcode.h"
#include "barcode/LinCode128Barcode.h"
#include "model/CRDBarcode.h"
#include "model/Fonts.h"
#include "model/Shared_Design_State.h"
#include "support/File_Size_Limit.h"
#include "support/Test_Support.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Tests the barcode designer from its symbology table through to finished pictures, drawings and
// files. Stepper values are in centimetres and are turned into points with Cm, so 1 cm is
// 28.346472 points. A size in points becomes pixels through the resolution item; a margin, hide
// box or text band changes that size by the amounts these tests trace. Settings travel from a
// CRDBarcode graphic into the designer and back, then drive two roads: Get_Image_From_Val, which
// builds a picture headlessly, and goButtonActionPerformed, which builds the preview. Both roads
// must refuse values they cannot encode, and Value_Refusal must say why. The last tests resize and
// save PNG pictures, including under a file-size limit, and check that the printer drawing matches
// the picture module for module.
constexpr double Cm = 0.393701 * 72;  // points in a centimetre, as the designer counts

// Fixture for these tests. Each test makes its own designers, so no picture or setting carries
// over from one test to the next.
class Generation : public test_support::Design_Test {
 protected:
  // A designer on a symbology, the way the type list's handler leaves it.
  static Barcode_Designer On(const QString& title) {
    Barcode_Designer designer;
    designer.Select_Symbology(title);
    return designer;
  }
};

// Pins the table to the designer's list order, because stored graphics keep a symbology as an
// index into it (barcode_font_index 21 is DataMatrix, 8 is EAN-13).
TEST_F(Generation, SymbologyTableKeepsTheDesignersOrder) {
  const QStringList titles = {"Code 39",
                              "Extended Code 39",
                              "Interleaved 2 of 5",
                              "UPCA",
                              "PostNet",
                              "Modified Plessey",
                              "Modified Plessey (Hex)",
                              "Industrial 2 of 5",
                              "EAN-13",
                              "Code 128",
                              "Code 128 SET A",
                              "Code 128 SET B",
                              "Code 128 SET C",
                              "Codabar",
                              "UPCE",
                              "EAN-8",
                              "Royal Mail Barcode (RM4SCC / CBC)",
                              "Planet",
                              "Japan Post Barcode",
                              "QR Code",
                              "PDF417",
                              "DataMatrix"};
  // The free title list and the designer's type popup must hold the same 22 titles in the same
  // order.
  EXPECT_EQ(Barcode_Symbology_Titles(), titles);
  EXPECT_EQ(Barcode_Designer().barcodeTypePopup.items, titles);

  const QStringList retail = {"UPCA", "UPCE", "EAN-8", "EAN-13"};
  for (int i = 0; i < titles.size(); ++i) {
    const Barcode_Symbology& row = Barcode_Symbologies()[size_t(i)];
    SCOPED_TRACE(row.title.toStdString());
    // Looking a title up must return the table row itself, not a copy, so the pointers compare
    // equal.
    EXPECT_EQ(Find_Barcode_Symbology(row.title), &row);
    // Rows 19 to 21 (QR Code, PDF417, DataMatrix) are the only two-dimensional ones.
    EXPECT_EQ(row.isTwoDimensional(), i >= 19);
    // Only the four retail symbologies are printed without letter spacing.
    EXPECT_EQ(row.letter_spacing, !retail.contains(row.title));
    // A two-dimensional row makes no linear model, and every linear row does.
    EXPECT_EQ(!row.newModel(), row.isTwoDimensional());
    Barcode_Designer designer;
    designer.Select_Symbology(i);
    // Selecting by index must switch the mode too: 1 for the two-dimensional rows, 0 for the
    // linear ones.
    EXPECT_EQ(designer.liner_or_2D_font, i >= 19 ? 1 : 0);
  }
  // The Code 128 rows differ only by the code set the model is given.
  const int sets[] = {LinCode128Barcode::Code_Set_Auto, LinCode128Barcode::Code_Set_A,
                      LinCode128Barcode::Code_Set_B, LinCode128Barcode::Code_Set_C};
  for (int k = 0; k < 4; ++k) {
    // Rows 9 to 12 are Code 128 and its SET A, B and C rows, all built as one model type.
    auto model = Barcode_Symbologies()[size_t(9 + k)].newModel();
    auto* code128 = dynamic_cast<LinCode128Barcode*>(model.get());
    ASSERT_TRUE(code128);
    EXPECT_EQ(code128->codeSet(), sets[k]);
  }
  // A title missing from the table, or an empty one, finds no row.
  EXPECT_EQ(Find_Barcode_Symbology("Code 93"), nullptr);
  EXPECT_EQ(Find_Barcode_Symbology(""), nullptr);
}

// Each row's sample value must encode in its own symbology, with a header and a footer present.
TEST_F(Generation, EverySymbologyMakesAPictureOfItsSampleHeadless) {
  for (const Barcode_Symbology& row : Barcode_Symbologies()) {
    SCOPED_TRACE(row.title.toStdString());
    Barcode_Designer designer = On(row.title);
    const Picture picture = designer.Get_Image_From_Val(row.sample, "HEADER", "FOOTER");
    ASSERT_FALSE(picture.isNull());
    // 600 dpi at start: ceil(600 x points / 72) pixels each way.
    EXPECT_EQ(picture.image().width(), int(std::ceil(600 * picture.size().width() / 72 - 1e-6)));
    // The 1e-6 keeps an exact product from being raised by a rounding error: 72 points at 600 dpi
    // give 600 pixels, not 601.
    EXPECT_EQ(picture.image().height(), int(std::ceil(600 * picture.size().height() / 72 - 1e-6)));
    if (row.isTwoDimensional()) {
      EXPECT_FALSE(designer.testBarcode_EXP());
      EXPECT_FALSE(designer.image_2d().isNull());
      // For a two-dimensional symbol the picture's size in points is the designer's own width and
      // height.
      EXPECT_EQ(picture.size(), QSizeF(designer.width(), designer.height()));
    } else {
      // A linear picture comes from a model the designer keeps afterwards, holding the value it
      // encoded.
      ASSERT_TRUE(designer.testBarcode_EXP());
      EXPECT_EQ(designer.testBarcode_EXP()->content().isEmpty(), false);
    }
  }
}

// One row of the linear height table. The three cm values with the hide flags feed the designer's
// steppers and boxes; fixed_points is the expected height without the text bands.
struct Height_Case {
  const char* what;
  float bar_cm, tb_cm, val_cm, hdr_cm, ftr_cm;
  int hide_val, hide_hdr, hide_ftr;
  double fixed_points;           // everything but the text bands
  bool caption, header, footer;  // which text bands count
};

TEST_F(Generation, LinearHeightIsBarsBandsAndMargins) {
  const Height_Case cases[] = {
      {"bar of 1 cm, every text hidden, no margin", 1, 0, 0.1f, 0.1f, 0.1f, 1, 1, 1, 28.346472,
       false, false, false},
      {"hidden texts drop their margins, not the top and bottom", 1, 0.5f, 0.3f, 0.3f, 0.3f, 1, 1,
       1, 56.692944, false, false, false},
      {"everything printed at the start values", 0.6f, 0.1f, 0.1f, 0.1f, 0.1f, 0, 0, 0,
       (0.6 + 0.1 + 0.1 + 0.1 + 2 * 0.1) * Cm, true, true, true},
      {"value hidden", 0.6f, 0.2f, 0.5f, 0.1f, 0.3f, 1, 0, 0, (0.6 + 0.1 + 0.3 + 2 * 0.2) * Cm,
       false, true, true},
      {"header hidden", 2, 0, 0.5f, 0.7f, 0, 0, 1, 0, (2 + 0.5) * Cm, true, false, true},
  };
  for (const Height_Case& c : cases) {
    SCOPED_TRACE(c.what);
    Barcode_Designer designer = On("Code 39");
    designer.HeightStepper = c.bar_cm;
    designer.TB_mar_Stepper = c.tb_cm;
    designer.val_mar_Stepper = c.val_cm;
    designer.hdr_mar_Stepper = c.hdr_cm;
    designer.ftr_mar_Stepper = c.ftr_cm;
    // A checkbox value of 1 means hidden. captionCheckbox hides the value line.
    designer.captionCheckbox = c.hide_val;
    designer.hideHeaderCheckbox = c.hide_hdr;
    designer.hideFooterCheckbox = c.hide_ftr;
    const Picture picture = designer.Get_Image_From_Val("0123", "HEADER", "FOOTER");
    const auto& model = designer.testBarcode_EXP();
    ASSERT_TRUE(model);
    double expected = c.fixed_points;
    // Each shown band's height is multiplied by 72, the same scale as height(), before it is added
    // to the fixed part.
    if (c.caption) expected += model->captionHeight() * 72.0;
    if (c.header) expected += model->headerHeight() * 72.0;
    if (c.footer) expected += model->footerHeight() * 72.0;
    EXPECT_NEAR(model->height(), expected, 1e-3);
    // The picture must be exactly as tall as the model, so the model's height is not padded or
    // cropped on the way.
    EXPECT_NEAR(picture.size().height(), expected, 1e-3);
    EXPECT_EQ(model->printsCaption(), c.caption);
    // The bars fill what the bands and the designer's margins leave.
    const Barcode_Gen_Binding bind(designer);
    // For the first case, a 1 cm bar puts the value at 28.346 points.
    EXPECT_NEAR(model->barTop(0), c.bar_cm * Cm, 1e-3);
  }
}

// Width is the wider of the bars and any shown header, plus the side margins when they are set.
TEST_F(Generation, LinearWidthIsTheWidestPartAndTheSideMargins) {
  const QString long_header = QStringLiteral("A header that is much wider than the bars");
  const struct {
    const char* what;
    float lr_cm;
    QString header;
    int hide_hdr;
    bool header_counts;
    double extra;
  } cases[] = {
      {"no side margin", 0, "H", 0, false, 0},
      {"side margin of 0.1 cm: twice it and 15 points", 0.1f, "H", 0, false, 20.669294},
      {"visible header wider than the bars", 0, long_header, 0, true, 0},
      {"hidden header wider than the bars", 0.1f, long_header, 1, false, 20.669294},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Barcode_Designer designer = On("Code 39");
    designer.LR_mar_Stepper = c.lr_cm;
    designer.hideHeaderCheckbox = c.hide_hdr;
    designer.Get_Image_From_Val("0123", c.header, "F");
    const auto& model = designer.testBarcode_EXP();
    ASSERT_TRUE(model);
    // Code 39: 6 characters of 13 modules, 20 mils (1.44 points) a module.
    const double bars = 6 * 13 * 1.44;
    const double header = Barcode_Text_Width(c.header, designer.header_font);
    // Checks the long header really is wider than 112.32 points; without that the third and fourth
    // cases would prove nothing.
    ASSERT_EQ(header > bars, c.header == long_header);
    EXPECT_NEAR(model->width(), (c.header_counts ? header : bars) + c.extra, 1e-3);
  }
}

// A disabled stepper means the designer's value is not applied, and the model's defaults remain.
TEST_F(Generation, ModuleWidthAndBarHeightApplyOnlyWhileTheirFieldsAreEnabled) {
  Barcode_Designer designer = On("Code 39");
  designer.Get_Image_From_Val("0123", "H", "F");
  // 20 mils is 0.020 inch x 72, which is 1.44 points.
  EXPECT_FLOAT_EQ(designer.testBarcode_EXP()->barWidth(), 1.44f);  // 20 mils

  designer.widthStepper_enabled = false;
  designer.HeightStepper_enabled = false;
  designer.Get_Image_From_Val("0123", "H", "F");
  // With both fields disabled, the model keeps its own 0.936-point module and its 36-point height.
  EXPECT_FLOAT_EQ(designer.testBarcode_EXP()->barWidth(), 0.936f);  // the model's own
  EXPECT_FLOAT_EQ(designer.testBarcode_EXP()->height(), 36.0f);
}

// The two-dimensional frame is built like the linear one, but the value band and its margin never
// count. The expected size is rebuilt below from the symbol and the text widths.
TEST_F(Generation, TwoDimensionalFrameIsTheSymbolHeaderFooterAndMargins) {
  const QString long_header = QStringLiteral("A header much wider than a small symbol");
  const struct {
    const char* what;
    float lr_cm, tb_cm, hdr_cm, ftr_cm, val_cm;
    int hide_hdr, hide_ftr, hide_val;
    QString header;
  } cases[] = {
      {"start values", 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0, 0, 0, "HEADER"},
      {"no text, no margin: the symbol alone", 0, 0, 0.2f, 0.2f, 0.2f, 1, 1, 0, "HEADER"},
      {"the value margin never counts", 0, 0, 0, 0, 2, 0, 0, 0, "HEADER"},
      {"a header wider than the symbol", 0.2f, 0, 0.1f, 0, 0, 0, 1, 0, long_header},
  };
  for (const char* title : {"QR Code", "DataMatrix"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << title << ": " << c.what);
      Barcode_Designer designer = On(title);
      designer.LR_mar_Stepper = c.lr_cm;
      designer.TB_mar_Stepper = c.tb_cm;
      designer.hdr_mar_Stepper = c.hdr_cm;
      designer.ftr_mar_Stepper = c.ftr_cm;
      designer.val_mar_Stepper = c.val_cm;
      designer.hideHeaderCheckbox = c.hide_hdr;
      designer.hideFooterCheckbox = c.hide_ftr;
      designer.captionCheckbox = c.hide_val;
      const Picture picture = designer.Get_Image_From_Val("0123", c.header, "FOOTER");
      ASSERT_FALSE(picture.isNull());
      // The symbol's own size is the base; each shown text band adds its height and its margin.
      const QSizeF symbol = designer.image_2d().size();
      double height = symbol.height() + 2 * c.tb_cm * Cm;
      if (!c.hide_hdr) height += designer.headerHeight() * 72.0 + c.hdr_cm * Cm;
      if (!c.hide_ftr) height += designer.footerHeight() * 72.0 + c.ftr_cm * Cm;
      double width = symbol.width();
      if (!c.hide_hdr)
        width = std::max(width, double(Barcode_Text_Width(c.header, designer.header_font)));
      if (!c.hide_ftr)
        width = std::max(width, double(Barcode_Text_Width("FOOTER", designer.footer_font)));
      // The side margins and the fixed 15 points are added only when the margin is above zero, the
      // same rule the linear width follows.
      if (c.lr_cm > 0) width += 2 * c.lr_cm * Cm + 15;
      EXPECT_NEAR(picture.size().height(), height, 1e-3);
      EXPECT_NEAR(picture.size().width(), width, 1e-3);
    }
  }
}

// Get_Print_State reads the hide-value box only while that box is enabled.
TEST_F(Generation, PrintStateFollowsTheHideValueBox) {
  const struct {
    bool enabled;
    int ticked;
    int state;
    bool value_above_enabled;
  } cases[] = {{true, 0, 1, true}, {true, 1, 0, false}, {false, 0, 0, true}, {false, 1, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabled << " " << c.ticked);
    Barcode_Designer designer;
    designer.captionCheckbox_enabled = c.enabled;
    designer.captionCheckbox = c.ticked;
    EXPECT_EQ(designer.Get_Print_State(), c.state);
    // A disabled box leaves the value-above box as it was.
    EXPECT_EQ(designer.showinTopCheckbox_enabled, c.value_above_enabled);
  }
}

TEST_F(Generation, QRSideIsRaisedToWhatTheVersionNeeds) {
  // A QR side is 17 + 4 x version modules: version 2 needs 25, version 10 needs 57, and version 40
  // needs 177. Version 0 is given the version 1 minimum of 21.
  const struct { int version, minimum; } cases[] = {{0, 21}, {1, 21}, {2, 25}, {10, 57}, {40, 177}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(Barcode_Designer::QR_Size_Minimum(c.version), c.minimum);
    Barcode_Designer designer;
    designer.HeightStepper_2D = 40;
    designer.Check_And_Set_QR_size_Acc_Version(c.version);
    // Starting from 40, versions 0 to 2 leave it at 40, while versions 10 and 40 raise it to 57
    // and 177.
    EXPECT_EQ(designer.HeightStepper_2D, std::max(40, c.minimum));  // raised, never lowered
  }
}

TEST_F(Generation, ResolutionItemsGiveThePicturesPixels) {
  const struct {
    const char* item;
    int custom;
    int dpi;
  } cases[] = {{"Auto", 0, 600},     {"72", 0, 72},      {"300", 0, 300},  {"1200", 0, 1200},
               {"Custom", 150, 150}, {"Custom", 0, 600}, {"Bogus", 0, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    for (const char* title : {"QR Code", "EAN-13"}) {
      SCOPED_TRACE(title);
      Barcode_Designer designer = On(title);
      // indexOf gives -1 for an item the list lacks, such as "Bogus"; then the combo is replaced
      // by a one-item list that holds it.
      designer.DPI_ComboBox.index = int(designer.DPI_ComboBox.items.indexOf(c.item));
      if (designer.DPI_ComboBox.index < 0) designer.DPI_ComboBox = {{c.item}, 0};
      designer.dpi_Stepper = c.custom;
      EXPECT_EQ(designer.Used_DPI(), c.dpi);
      // Linear mode hides the resolution item: its pictures never follow it.
      const int dpi = designer.liner_or_2D_font == 1 ? c.dpi : Barcode_Designer::Linear_DPI;
      const Picture picture = designer.Get_Image_From_Val("400638133393", "H", "F");
      ASSERT_FALSE(picture.isNull());
      EXPECT_EQ(picture.image().width(), int(std::ceil(dpi * picture.size().width() / 72 - 1e-6)));
      (designer.liner_or_2D_font == 1 ? designer.dataText_2D : designer.dataText) = "400638133393";
      designer.goButtonActionPerformed();
      const Picture preview = designer.barcodeImage();
      ASSERT_FALSE(preview.isNull());
      // The preview must follow the same resolution rule as the headless picture.
      EXPECT_EQ(preview.image().width(), int(std::ceil(dpi * preview.size().width() / 72 - 1e-6)));
    }
  }
}

// A graphic whose every barcode field differs from the designer's start values.
std::shared_ptr<CRDBarcode> Unusual_Graphic() {
  // Every field is set away from its default, so a field the copies skip shows up as a mismatch.
  auto g = std::make_shared<CRDBarcode>();
  g->linear_or_2d = 1;
  // Index 21 in the symbology table is DataMatrix.
  g->barcode_font_index = 21;
  g->linear_font_val = "LIN";
  g->two_d_font_val = "Two\nlines";
  g->header_val = "Head";
  g->footer_val = "Foot";
  g->show_hide_hdr = 1;
  g->show_hide_ftr = 1;
  g->show_hide_val = 1;
  g->show_val_on_top = 1;
  g->align_hdr_index = 2;
  g->align_ftr_index = 0;
  g->linear_height_val = 1.5f;
  g->linear_width_val = 13;
  g->qr_size_val = 90;
  g->qr_version_index = 7;
  g->qr_ec_index = 3;
  g->pdf_hgt_val = 44;
  g->pdf_wdt_val = 222;
  g->pdf_ec_val = 5;
  g->dm_module_val = 3;
  g->dm_format_index = 4;
  g->dm_encoding_index = 2;
  g->hdr_margin_val = 0.2f;
  g->ftr_margin_val = 0.3f;
  g->val_margin_val = 0.4f;
  g->TB_marging_val = 0.5f;
  g->LR_margin_val = 0.6f;
  g->value_font_val = Make_Font("Courier New", 9);
  g->header_font_val = Make_Font("Arial", 14);
  g->footer_font_val = Make_Font("Helvetica", 7);
  g->barcode_hdr_clr_val = CRDColor::rgb(1, 0, 0);
  g->barcode_ftr_clr_val = CRDColor::rgb(0, 1, 0);
  g->barcode_val_clr_val = CRDColor::rgb(0, 0, 1);
  g->barcode_back_clr_val = CRDColor::rgb(1, 1, 0.5);
  g->barcode_clr_val = CRDColor::rgb(0.2, 0.1, 0);
  // dpi item 3 is read back below as 300 dpi.
  g->dpi_val_index = 3;
  g->data_source_type = 1;
  g->batch_list_name = "Guests";
  g->batch_list_index = 4;
  return g;
}

TEST_F(Generation, GraphicSettingsGoIntoTheDesignerAndBackUnchanged) {
  const auto source = Unusual_Graphic();
  Barcode_Designer designer;
  // The list holds "Guests" at index 1, so the loaded list name can be selected.
  designer.Batch_Series = {{"Staff", "Guests"}, 0};
  Not_Draw_Only_Prop_Change = false;
  // Loading must leave the shared flag false, since the test sets it false just before.
  designer.Set_Barcode_Prop_To_Control(source);
  EXPECT_FALSE(Not_Draw_Only_Prop_Change);
  // The designer keeps the loaded graphic itself (the same shared pointer), not a copy.
  EXPECT_EQ(designer.pass_barcode_control(), source);
  EXPECT_EQ(designer.barcodeTypePopup.titleOfSelectedItem(), "DataMatrix");
  // In two-dimensional mode the current value is the multi-line two_d_font_val.
  EXPECT_EQ(designer.Current_Value(), "Two\nlines");
  EXPECT_EQ(designer.Used_DPI(), 300);
  EXPECT_EQ(designer.Data_source_type.titleOfSelectedItem(), "Series");
  EXPECT_EQ(designer.Batch_Series.titleOfSelectedItem(), "Guests");
  // show_hide_val 1 hides the value, which disables the value-above box as in
  // PrintStateFollowsTheHideValueBox.
  EXPECT_FALSE(designer.showinTopCheckbox_enabled);  // the value is hidden
  EXPECT_EQ(designer.bar_back_clr, CRDColor::rgb(1, 1, 0.5));
  EXPECT_EQ(Font_Name(designer.header_font), "Arial");
  EXPECT_EQ(Measument_Unit_Is.load(), 1);

  CRDBarcode copy;
  // The data source fields are set away from the source's, to show that storing does not overwrite
  // them.
  copy.data_source_type = 2;
  copy.batch_list_name = "Other";
  copy.batch_list_index = 9;
  // A custom resolution typed after loading; only storing writes it out.
  designer.dpi_Text = "450";
  designer.Set_Control_Prop_To_Barcode(copy);
  EXPECT_EQ(copy.linear_or_2d, source->linear_or_2d);
  EXPECT_EQ(copy.barcode_font_index, source->barcode_font_index);
  EXPECT_EQ(copy.linear_font_val, source->linear_font_val);
  EXPECT_EQ(copy.two_d_font_val, source->two_d_font_val);
  EXPECT_EQ(copy.header_val, source->header_val);
  EXPECT_EQ(copy.footer_val, source->footer_val);
  EXPECT_EQ(copy.show_hide_hdr, source->show_hide_hdr);
  EXPECT_EQ(copy.show_hide_ftr, source->show_hide_ftr);
  EXPECT_EQ(copy.show_hide_val, source->show_hide_val);
  EXPECT_EQ(copy.show_val_on_top, source->show_val_on_top);
  EXPECT_EQ(copy.align_hdr_index, source->align_hdr_index);
  EXPECT_EQ(copy.align_ftr_index, source->align_ftr_index);
  EXPECT_EQ(copy.linear_height_val, source->linear_height_val);
  EXPECT_EQ(copy.linear_width_val, source->linear_width_val);
  EXPECT_EQ(copy.qr_size_val, source->qr_size_val);
  EXPECT_EQ(copy.qr_version_index, source->qr_version_index);
  EXPECT_EQ(copy.qr_ec_index, source->qr_ec_index);
  EXPECT_EQ(copy.pdf_hgt_val, source->pdf_hgt_val);
  EXPECT_EQ(copy.pdf_wdt_val, source->pdf_wdt_val);
  EXPECT_EQ(copy.pdf_ec_val, source->pdf_ec_val);
  EXPECT_EQ(copy.dm_module_val, source->dm_module_val);
  EXPECT_EQ(copy.dm_format_index, source->dm_format_index);
  EXPECT_EQ(copy.dm_encoding_index, source->dm_encoding_index);
  EXPECT_EQ(copy.hdr_margin_val, source->hdr_margin_val);
  EXPECT_EQ(copy.ftr_margin_val, source->ftr_margin_val);
  EXPECT_EQ(copy.val_margin_val, source->val_margin_val);
  EXPECT_EQ(copy.TB_marging_val, source->TB_marging_val);
  EXPECT_EQ(copy.LR_margin_val, source->LR_margin_val);
  EXPECT_EQ(copy.value_font_val, source->value_font_val);
  EXPECT_EQ(copy.header_font_val, source->header_font_val);
  EXPECT_EQ(copy.footer_font_val, source->footer_font_val);
  EXPECT_EQ(copy.barcode_hdr_clr_val, source->barcode_hdr_clr_val);
  EXPECT_EQ(copy.barcode_ftr_clr_val, source->barcode_ftr_clr_val);
  EXPECT_EQ(copy.barcode_val_clr_val, source->barcode_val_clr_val);
  EXPECT_EQ(copy.barcode_back_clr_val, source->barcode_back_clr_val);
  EXPECT_EQ(copy.barcode_clr_val, source->barcode_clr_val);
  EXPECT_EQ(copy.dpi_val_index, source->dpi_val_index);
  // The custom resolution's text is stored, never loaded; the value source stays apart.
  EXPECT_EQ(copy.dpi_custom_val, "450");
  EXPECT_EQ(copy.data_source_type, 2);
  EXPECT_EQ(copy.batch_list_name, "Other");
  EXPECT_EQ(copy.batch_list_index, 9);
}

TEST_F(Generation, LoadedSettingsShapeTheHeadlessPicture) {
  // A default graphic except for the fields named here, loaded with no handler run afterwards.
  auto graphic = std::make_shared<CRDBarcode>();
  graphic->barcode_font_index = 8;  // EAN-13
  graphic->barcode_back_clr_val = CRDColor::rgb(1, 0, 0);
  graphic->dpi_val_index = 1;  // 72 dpi, kept from a QR Code: linear pictures ignore it
  graphic->LR_margin_val = 0;
  Barcode_Designer designer;
  designer.Set_Barcode_Prop_To_Control(graphic);
  const Picture picture = designer.Get_Image_From_Val("400638133393", "H", "F");
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.image().width(),
            int(std::ceil(Barcode_Designer::Linear_DPI * picture.size().width() / 72 - 1e-6)));
  // The background colour from the settings fills the picture's corner pixel.
  EXPECT_EQ(picture.image().pixel(0, 0), qRgb(255, 0, 0));
}

// Each case first makes a good picture, then a refused one; a refused value must give a null
// picture.
TEST_F(Generation, HeadlessRoadRefusesWhatCannotBeEncoded) {
  const struct {
    const char* what;
    QString title;
    QString value;
    bool picture;
  } cases[] = {
      {"empty linear value", "Code 128", "", false},
      {"empty two-dimensional value", "QR Code", "", false},
      {"accented letter, linear", "Code 128", QString::fromUtf8("Caf\u00e9"), false},
      {"letters in EAN-13", "EAN-13", "40063813339A", false},
      {"odd digit count in Code 128 SET C", "Code 128 SET C", "123", false},
      {"accented letter, Data Matrix: its UTF-8 bytes", "DataMatrix",
       QString::fromUtf8("Caf\u00e9"), true},
      {"accented letter, QR Code: its UTF-8 bytes", "QR Code", QString::fromUtf8("Caf\u00e9"),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Barcode_Designer designer = On(c.title);
    // A picture made just before must not leak into the answer.
    ASSERT_FALSE(
        designer.Get_Image_From_Val(Find_Barcode_Symbology(c.title)->sample, "H", "F").isNull());
    EXPECT_EQ(designer.Get_Image_From_Val(c.value, "H", "F").isNull(), !c.picture);
    if (!c.picture && c.title == "QR Code") {
      // A refused QR value also clears the designer's two-dimensional picture.
      EXPECT_TRUE(designer.image_2d().isNull());
    }
  }

  // A title that names no symbology, or one of the other mode.
  Barcode_Designer unknown;
  // The popup names a title missing from the table, so no model can be made.
  unknown.barcodeTypePopup = {{"Code 93"}, 0};
  EXPECT_TRUE(unknown.Get_Image_From_Val("0123", "H", "F").isNull());
  Barcode_Designer mixed = On("QR Code");
  // A QR title in linear mode and a Code 39 title in two-dimensional mode are both refused.
  mixed.liner_or_2D_font = 0;
  EXPECT_TRUE(mixed.Get_Image_From_Val("0123", "H", "F").isNull());
  mixed = On("Code 39");
  mixed.liner_or_2D_font = 1;
  EXPECT_TRUE(mixed.Get_Image_From_Val("0123", "H", "F").isNull());

  // A value larger than the chosen QR version holds.
  Barcode_Designer qr = On("QR Code");
  // Index 1 fixes version 1, which holds 17 bytes at level L, so 40 bytes are refused; index 0
  // allows a larger version.
  qr.qr_version_ComboBox.index = 1;
  EXPECT_TRUE(qr.Get_Image_From_Val(QString(40, 'x'), "H", "F").isNull());
  qr.qr_version_ComboBox.index = 0;
  EXPECT_FALSE(qr.Get_Image_From_Val(QString(40, 'x'), "H", "F").isNull());
}

// The preview road must blank the picture and show the error label, and must not keep the last
// good picture.
TEST_F(Generation, PreviewIsBlankWithTheErrorLabelForARefusedValue) {
  Barcode_Designer designer = On("EAN-13");
  designer.dataText = "400638133393";
  designer.goButtonActionPerformed();
  ASSERT_FALSE(designer.barcodeImage().isNull());
  ASSERT_TRUE(designer.testBarcode());
  EXPECT_FALSE(designer.barcode_error_label_shown());

  const struct {
    const char* what;
    QString value;
  } refused[] = {{"empty", ""},
                 {"accented", QString::fromUtf8("4006381333\u00e9")},
                 {"letters the symbology refuses", "ABC"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // A good preview is made before each refused value, so the blanking is shown to come from that
    // value.
    designer.dataText = "400638133393";
    designer.goButtonActionPerformed();
    ASSERT_FALSE(designer.barcodeImage().isNull());
    designer.dataText = c.value;
    designer.goButtonActionPerformed();
    EXPECT_TRUE(designer.barcodeImage().isNull());
    EXPECT_TRUE(designer.barcode_error_label_shown());
  }
  // Validation alone: only empty and non-ASCII values are refused.
  designer.dataText = "ABC";
  // "ABC" passes this check yet EAN-13 refuses it when encoding, so validation and encoding are
  // separate gates.
  EXPECT_TRUE(designer.Check_And_Validat_Barcode(false, false));
  designer.dataText = "";
  EXPECT_FALSE(designer.Check_And_Validat_Barcode(false, false));

  // Two-dimensional mode validates its own value control.
  Barcode_Designer two_d = On("DataMatrix");
  two_d.dataText = "";
  two_d.dataText_2D = "0123";
  two_d.goButtonActionPerformed();
  // In two-dimensional mode the preview uses dataText_2D; the empty dataText does not matter.
  EXPECT_FALSE(two_d.barcodeImage().isNull());
  EXPECT_FALSE(two_d.image_2d().isNull());
  // Two-dimensional mode makes no linear model.
  EXPECT_FALSE(two_d.testBarcode());
  two_d.dataText_2D = QString(4000, 'x');  // more than any Data Matrix symbol holds
  two_d.goButtonActionPerformed();
  // A value too large for any Data Matrix symbol blanks the preview and the symbol picture alike.
  EXPECT_TRUE(two_d.barcodeImage().isNull());
  EXPECT_TRUE(two_d.image_2d().isNull());
  EXPECT_TRUE(two_d.barcode_error_label_shown());
}

// A value a symbology refuses says why: the character, the length or the check digit that
// is wrong and what the symbology takes, or how much a two-dimensional symbol holds.
TEST_F(Generation, RefusedValuesSayWhy) {
  const struct {
    const char* title;
    QString value;
    QString why;  // the refusal, or the start of it
    // When whole is false, only the start of the refusal is compared, because its tail depends on
    // the value's length.
    bool whole = true;
  } cases[] = {
      {"EAN-13", "4006381333932", "the check digit that fits is 1, not 2"},
      {"EAN-13", "12345678901234", "it takes 12 digits, or 13 with the check digit"},
      {"EAN-13", "40063813339A", "it takes digits only: 12 digits, or 13 with the check digit"},
      {"EAN-8", "96385075", "the check digit that fits is 4, not 5"},
      {"EAN-8", "123", "it takes 7 digits, or 8 with the check digit"},
      {"UPCA", "036000291453", "the check digit that fits is 2, not 3"},
      {"UPCA", "0360002914", "it takes 11 digits, or 12 with the check digit"},
      {"UPCE", "2123456", "its first digit, the number system, is 0 or 1, not 2"},
      {"UPCE", "01234",
       "it takes the number system 0 or 1 and six digits, 8 digits with the "
       "check digit, or the 11 digits of a UPC-A number that has a "
       "zero-suppressed form"},
      {"Code 39", "A*B",
       "\u201c*\u201d frames every Code 39 symbol and cannot be in its value "
       "(Extended Code 39 takes it)"},
      {"Code 39", "A~B",
       "\u201c~\u201d is not one of its characters (it takes digits, capital "
       "letters, space and - . $ / + %)"},
      {"Extended Code 39", QStringLiteral("A\x01"),
       "the control character 0x01 is not one of its "
       "characters (it takes every ASCII character "
       "but the control characters other than tab "
       "and line feed)"},
      {"Interleaved 2 of 5", "12A4", "\u201cA\u201d is not a digit: it takes digits only"},
      {"Industrial 2 of 5", "1-2", "\u201c-\u201d is not a digit: it takes digits only"},
      {"PostNet", "1234", "it takes 5, 9 or 11 digits, not 4"},
      {"Planet", "1234A", "\u201cA\u201d is not a digit: it takes 5, 9 or 11 digits"},
      {"Modified Plessey", "12A",
       "\u201cA\u201d is not one of its characters (it takes digits only)"},
      {"Modified Plessey (Hex)", "12G",
       "\u201cG\u201d is not one of its characters (it takes "
       "digits and the letters A to F only)"},
      {"Codabar", "1234",
       "it starts and ends with one of the letters A, B, C or D and holds none "
       "of them in between"},
      {"Codabar", "A12%B",
       "\u201c%\u201d is not one of its characters (it takes digits and - $ : "
       "/ . + between a start and a stop letter A to D)"},
      {"Code 128 SET C", "123", "code set C takes pairs of digits: an even number of digits only"},
      {"Code 128", QString::fromUtf8("Caf\u00e9"), "\u201c\u00e9\u201d is not an ASCII character"},
      {"Royal Mail Barcode (RM4SCC / CBC)", "AB-1",
       "\u201c-\u201d is not one of its characters (it takes digits and letters only)"},
      {"Japan Post Barcode", "12-345",
       "it starts with the 7 digits of the postal code, then the "
       "address number (digits, letters and -)"},
      {"QR Code", QString(3000, 'x'), "the largest QR Code (version 40) holds at most", false},
      {"DataMatrix", QString(4000, 'x'),
       "a Data Matrix symbol holds at most 3116 bytes, and the value has 4000"},
      {"PDF417", QString(2000, 'x'), "a PDF417 symbol holds at most 928 codewords", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(
        QStringLiteral("%1 %2").arg(QLatin1String(c.title), c.value.left(20)).toStdString());
    Barcode_Designer designer = On(QLatin1String(c.title));
    // The refusal text is read after the failed call, so Value_Refusal reports the most recent
    // attempt.
    EXPECT_TRUE(designer.Get_Image_From_Val(c.value, "H", "F").isNull());
    if (c.whole)
      EXPECT_EQ(designer.Value_Refusal(), c.why);
    else
      EXPECT_TRUE(designer.Value_Refusal().startsWith(c.why))
          << designer.Value_Refusal().toStdString();
    // A value it takes has nothing to say.
    EXPECT_FALSE(
        designer
            .Get_Image_From_Val(Find_Barcode_Symbology(QLatin1String(c.title))->sample, "H", "F")
            .isNull());
    // A later successful picture must clear the earlier refusal text.
    EXPECT_TRUE(designer.Value_Refusal().isEmpty());
  }
  // A QR Code of a fixed version and level, and a Data Matrix of a fixed format.
  Barcode_Designer qr = On("QR Code");
  qr.qr_version_ComboBox.index = 1;
  EXPECT_TRUE(qr.Get_Image_From_Val(QString(40, 'x'), "H", "F").isNull());
  EXPECT_EQ(qr.Value_Refusal(),
            "a QR Code of version 1 holds at most 17 bytes at error-correction level L, and the "
            "value has 40 (a lower level or a larger version holds more)");
  Barcode_Designer dm = On("DataMatrix");
  // Selects the fixed format C10X10 by its item name, so the 16 characters cannot fit.
  dm.dm_format_ComboBox.index = dm.dm_format_ComboBox.items.indexOf("C10X10");
  EXPECT_TRUE(dm.Get_Image_From_Val("0123456789ABCDEF", "H", "F").isNull());
  EXPECT_TRUE(dm.Value_Refusal().startsWith("the value does not fit the format C10X10"))
      << dm.Value_Refusal().toStdString();
}

TEST_F(Generation, LoadingKeepsThePreviewButNeverTheHeadlessPicture) {
  Barcode_Designer designer = On("Code 128");
  designer.dataText = "first";
  designer.goButtonActionPerformed();
  const auto preview_model = designer.testBarcode();
  const Picture preview = designer.barcodeImage();
  ASSERT_TRUE(preview_model);
  // The expected picture comes from a copy made before the flag is set, so it is independent of
  // the flagged state.
  const Picture expected = Barcode_Designer(designer).Get_Image_From_Val("record 7", "H", "F");

  // With this flag set, Generate_Barcode_Variable hands back the preview's model and keeps the
  // preview picture.
  Not_Draw_Only_Prop_Change = true;
  designer.dataText = "second";
  EXPECT_EQ(designer.Generate_Barcode_Variable(true, "second", "H", "F"), preview_model);
  EXPECT_EQ(designer.barcodeImage(), preview);
  // The batch output's picture is always that of the record's value.
  const Picture record = designer.Get_Image_From_Val("record 7", "H", "F");
  // The headless road ignores the flag and encodes the record's own value.
  EXPECT_EQ(record.image(), expected.image());
  EXPECT_EQ(designer.testBarcode_EXP()->content(), "record 7");
  // The flag is cleared again so it is not left set.
  Not_Draw_Only_Prop_Change = false;
}

TEST_F(Generation, PDF417UsesTheErrorLevelOfTheSettings) {
  Barcode_Designer designer = On("PDF417");
  designer.pdf_ec_lvl_Stepper = 2;
  const Picture low = designer.Get_Image_From_Val("0123456789", "H", "F");
  auto graphic = std::make_shared<CRDBarcode>();
  // Storing first and then changing only pdf_ec_val makes the error level the single difference
  // between the two pictures.
  designer.Set_Control_Prop_To_Barcode(*graphic);
  graphic->pdf_ec_val = 6;
  designer.Set_Barcode_Prop_To_Control(
      graphic);  // no handler runs: the level comes from the settings
  const Picture high = designer.Get_Image_From_Val("0123456789", "H", "F");
  ASSERT_FALSE(low.isNull());
  ASSERT_FALSE(high.isNull());
  // Levels 2 and 6 must give different symbols for the same value.
  EXPECT_NE(low.image(), high.image());
}

TEST_F(Generation, CopiesGenerateApartFromTheOriginal) {
  Barcode_Designer live = On("QR Code");
  live.dataText_2D = "live";
  live.goButtonActionPerformed();
  const Picture live_preview = live.barcodeImage();

  Barcode_Designer copy = live;
  // Copying the designer copies its settings but not its working pictures.
  EXPECT_TRUE(copy.image_2d().isNull());  // a copy starts without the working pictures
  EXPECT_TRUE(copy.barcodeImage().isNull());
  copy.Select_Symbology("Code 128");
  copy.LR_mar_Stepper = 1;
  // The copy changes symbology and margin and builds its own picture.
  ASSERT_FALSE(copy.Get_Image_From_Val("copy", "H", "F").isNull());

  EXPECT_EQ(live.liner_or_2D_font, 1);
  EXPECT_FLOAT_EQ(live.LR_mar_Stepper, 0.1f);
  EXPECT_EQ(live.barcodeImage(), live_preview);
  // 0.1 cm is about 2.8346 points; the live designer's working margin must still hold it after the
  // copy has run.
  EXPECT_FLOAT_EQ(live.LR_margin, float(0.1 * Cm));  // working margins untouched by the copy
}

TEST_F(Generation, ResizingAndSavingPictures) {
  QImage source(50, 25, QImage::Format_ARGB32_Premultiplied);
  source.fill(Qt::black);
  // 50 pixels across 6 points is 50 / 6 x 72 = 600 dpi.
  const Picture picture(source, QSizeF(6, 3));  // 600 dpi

  const Picture resized = Barcode_Designer::Resize_Image(picture, QSizeF(10.7, 5.2));
  ASSERT_FALSE(resized.isNull());
  // 10.7 x 5.2 points at one pixel a point are truncated to 10 x 5 pixels.
  EXPECT_EQ(resized.image().size(), QSize(10, 5));  // one pixel a point, truncated
  EXPECT_EQ(resized.size(), QSizeF(10.7, 5.2));
  // The 6 x 3-point source covers pixels 0 to 5 by 0 to 2, so (5,2) is black and (8,4), outside
  // it, stays transparent.
  EXPECT_EQ(resized.image().pixel(5, 2), qRgb(0, 0, 0));  // the source at its own size
  EXPECT_EQ(qAlpha(resized.image().pixel(8, 4)), 0);
  EXPECT_TRUE(Barcode_Designer::Resize_Image(Picture(), QSizeF(10, 10)).isNull());
  // A width of 0.5 points truncates to zero pixels, so no picture is made.
  EXPECT_TRUE(Barcode_Designer::Resize_Image(picture, QSizeF(0.5, 10)).isNull());

  QTemporaryDir dir;
  const QString path = dir.filePath("barcode.png");
  ASSERT_TRUE(Barcode_Designer::Save_Barcode_image(picture, path));
  const QImage read(path);
  EXPECT_EQ(read.size(), QSize(50, 25));
  // 600 dpi is stored as about 23622 dots a metre, and whole-dot rounding keeps the reading within
  // 0.5 dpi.
  EXPECT_NEAR(read.dotsPerMeterX() * 0.0254, 600, 0.5);
  // A second picture replaces the file.
  ASSERT_TRUE(Barcode_Designer::Save_Barcode_image(resized, path));
  EXPECT_EQ(QImage(path).size(), QSize(10, 5));
  // Saving fails, rather than creating the folder, when the folder does not exist; a null picture
  // also fails.
  EXPECT_FALSE(Barcode_Designer::Save_Barcode_image(picture, dir.filePath("missing/barcode.png")));
  EXPECT_FALSE(Barcode_Designer::Save_Barcode_image(Picture(), dir.filePath("none.png")));

  // A disk that takes no more (files may not grow past a limit): refused with the system's
  // reason, the picture saved before kept; small pictures fail only when written out.
  const auto noise = [](int side) {
    QImage image(side, side, QImage::Format_RGB32);
    // A fixed seed keeps the noise the same on every run; random pixels compress poorly, so the
    // 500-pixel PNG goes well over 64 KB.
    QRandomGenerator random(3);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) image.setPixel(x, y, random.generate() | 0xff000000u);
    return Picture(image, QSizeF(side, side));
  };
  const struct {
    const char* name;
    qint64 limit;
    int side;
  } cases[] = {
      {"small picture, nothing reaches the disk", 0, 8},
      {"small picture, cut after 100 bytes", 100, 40},
      {"large picture, cut after 64 KB", 64 * 1024, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::Expect_Refused_Under_Limit(path, c.limit, [&](QString* reason) {
      return Barcode_Designer::Save_Barcode_image(noise(c.side), path, reason);
    });
    // After each refused save, the 10 x 5 picture saved earlier is still there.
    EXPECT_EQ(QImage(path).size(), QSize(10, 5));
  }
}

}  // namespace

// The drawing a printer gets of a barcode has the modules of its picture exactly: painted
// at the picture's resolution, every pixel of the bars or the symbol is as dark or light
// as the picture's (a symbol's light modules, clear in its picture, are light: the
// drawing's background); and it holds no picture (a PDF of it lists no image).
TEST_F(Generation, DrawingsForPrintersHaveThePicturesModulesAsRectangles) {
  // A pixel counts as dark only if it is mostly opaque and dark grey, so the clear light modules
  // of a symbol count as light.
  auto Dark = [](QRgb pixel) { return qAlpha(pixel) > 128 && qGray(pixel) < 128; };
  for (const char* title : {"Code 128", "EAN-13", "QR Code", "PDF417", "DataMatrix"}) {
    SCOPED_TRACE(title);
    Barcode_Designer designer = On(QString::fromLatin1(title));
    const QString value = QString::fromLatin1(title) == QLatin1String("EAN-13")
                              ? QStringLiteral("400638133393")
                              : QStringLiteral("Guest 42");
    // Empty header and footer keep the text out of the module area.
    const Picture picture = designer.Get_Image_From_Val(value, QString(), QString());
    ASSERT_FALSE(picture.isNull());
    Barcode_Drawing drawing;
    ASSERT_TRUE(designer.Get_Drawing_From_Val(value, QString(), QString(), &drawing));
    // The drawing's frame is in points, matching the picture's size.
    EXPECT_EQ(drawing.frame, picture.size());
    const bool two_d = !drawing.symbol.isNull();
    // A two-dimensional drawing has both a symbol and a list of its modules; a linear drawing has
    // neither.
    EXPECT_EQ(two_d, !drawing.symbol_modules.empty());

    const QImage& pixels = picture.image();
    // The picture's resolution, taken from its stored dots a metre, is the scale at which the
    // drawing is painted.
    const double dpi = pixels.dotsPerMeterX() * 0.0254;
    QImage painted(pixels.size(), QImage::Format_ARGB32);
    painted.fill(Qt::white);
    {
      QPainter painter(&painted);
      painter.scale(dpi / 72, dpi / 72);
      Paint_Barcode_Drawing(painter, drawing);
    }
    // The modules' area: the symbol, or the rows of the bars across the frame.
    QRectF area = drawing.symbol_rect;
    if (!two_d) {
      ASSERT_FALSE(drawing.bars.empty());
      // For linear codes the area spans the full frame width over the rows of the first bar.
      area = QRectF(0, drawing.bars.front().top(), drawing.frame.width(),
                    drawing.bars.front().height());
    }
    // Ceil on the left and top and floor minus 1 on the right and bottom keep only pixels wholly
    // inside the area. At 600 dpi, a left edge at 1.5 points is 12.5 pixels, so pixel 13 is the
    // first counted.
    const QRect in_pixels(QPoint(int(std::ceil(area.left() * dpi / 72)),
                                 int(std::ceil(area.top() * dpi / 72))),
                          QPoint(int(std::floor(area.right() * dpi / 72)) - 1,
                                 int(std::floor(area.bottom() * dpi / 72)) - 1));
    ASSERT_FALSE(in_pixels.isEmpty());
    // A symbol whose picture has a fraction of a pixel a module (copied without
    // interpolation) may differ on module edges, where the drawing is exact: only pixels
    // inside a module of the picture count.
    int differ = 0;
    // Skipping the first and last row and column keeps the 3 x 3 neighbour reads inside the area.
    for (int y = in_pixels.top() + 1; y < in_pixels.bottom(); ++y)
      for (int x = in_pixels.left() + 1; x < in_pixels.right(); ++x) {
        const bool dark = Dark(pixels.pixel(x, y));
        bool inside = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) inside = inside && Dark(pixels.pixel(x + dx, y + dy)) == dark;
        // A pixel is counted only when its whole 3 x 3 neighbourhood matches it, which keeps
        // module edges out of the count.
        differ += inside && dark != Dark(painted.pixel(x, y));
      }
    EXPECT_EQ(differ, 0) << in_pixels.width() << " x " << in_pixels.height();

    QTemporaryDir folder;
    const QString pdf = folder.filePath("barcode.pdf");
    {
      QPdfWriter writer(pdf);
      // The same points-to-device scale is used here, at 1200 dpi.
      writer.setResolution(1200);
      QPainter painter(&writer);
      painter.scale(1200 / 72.0, 1200 / 72.0);
      Paint_Barcode_Drawing(painter, drawing);
    }
    const auto images = test_support::Run_Program("pdfimages", {"-list", pdf});
    ASSERT_EQ(images.exit_code, 0) << images.err.constData();
    // pdfimages -list prints a two-line heading and then one line per image, so exactly two lines
    // means the PDF holds no image.
    EXPECT_EQ(QString::fromUtf8(images.out).split(u'\n', Qt::SkipEmptyParts).size(), 2)
        << images.out.constData();
  }
}
