/*
 * Runs the modal barcode dialog over a Barcode_Designer, designer_, which holds every setting and
 * draws the preview. build creates and wires the controls, and load_controls copies designer_ into
 * them with their signals blocked. Each handler writes its control back into designer_ and then
 * redraws by one of four paths: regenerate encodes anew, re_render recomputes a linear barcode's
 * height and picture, redraw redraws only that picture, and re_frame redraws only a
 * two-dimensional symbol's frame. binding_ keeps the value source (0 typed, 1 series, 2
 * spreadsheet column) apart from designer_. Open_Wnd loads a graphic, runs the dialog and, on OK,
 * writes designer_ and binding_ back into that graphic.
 */
#include "barcode/ui/Barcode_Gen_Window.h"

#include "barcode/Data_Matrix_Symbol.h"
#include "barcode/LinBarcode.h"
#include "model/CRDGraphic.h"
#include "model/Common_Functions.h"
#include "model/Fonts.h"
#include "model/Shared_Design_State.h"
#include "platform/Platform.h"
#include "series/Data_From_Excel.h"
#include "series/Data_Series_Store.h"
#include "series/ui/Data_Table_Window.h"
#include "series/ui/View_Data_Series.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <type_traits>
#include <vector>

void Stepping_Spin_Box::stepBy(int steps) {
  // stepping_ is true only while the base class performs the step, so any valueChanged handler
  // that runs during an arrow or wheel step sees it set; it is cleared as soon as the step
  // returns.
  stepping_ = true;
  Whole_Number_Field::stepBy(steps);
  stepping_ = false;
}

namespace {

// Returns the same widget, so creation, naming and assignment fit in one expression.
template <typename W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Number fields: `what` and `unit` name the value in the message that refuses a typed number
// the field does not hold (model/ui/Number_Field.h).
QDoubleSpinBox* double_pair(QWidget* parent, const char* name, const QString& what,
                            const QString& unit, double min, double max, double step,
                            int decimals) {
  // The field gets `what` and `unit` for its refusal message. The range is set before the step and
  // the decimals.
  auto* box = named(new Decimal_Number_Field(what, parent, unit), name);
  box->setRange(min, max);
  box->setSingleStep(step);
  box->setDecimals(decimals);
  return box;
}

// Box defaults to Whole_Number_Field; the module size passes Stepping_Spin_Box instead.
template <typename Box = Whole_Number_Field>
Box* int_pair(QWidget* parent, const char* name, const QString& what, const QString& unit, int min,
              int max, int step = 1) {
  auto* box = named(new Box(what, parent, unit), name);
  box->setRange(min, max);
  box->setSingleStep(step);
  return box;
}

QComboBox* list(QWidget* parent, const char* name, const QStringList& items) {
  auto* combo = named(new QComboBox(parent), name);
  combo->addItems(items);
  return combo;
}

void select(QComboBox* combo, int index) {
  // An index outside the list clears the selection (-1) instead of leaving the previous item
  // shown.
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

QString font_label(const QFont& font) { return Font_Value_Label(font); }

// The symbologies whose value text has its own layout: no letter spacing.
bool Barcode_Symbology_Has_No_Spacing(const QString& title) {
  // Compared against the combo's visible text, so these titles must match the symbology list items
  // exactly.
  return title == QLatin1String("UPCE") || title == QLatin1String("UPCA") ||
         title == QLatin1String("EAN-8") || title == QLatin1String("EAN-13");
}

void log_exception(const std::exception& e) {
  Show_NSLog_Message(QString::fromLocal8Bit(e.what()));
}

}  // namespace

// ---- Creation ----------------------------------------------------------------------------

Barcode_Gen_Window* Barcode_Gen_Window::defaultInstance() {
  // The window is built on the first call, and every later call returns that same window.
  static Barcode_Gen_Window* instance = new Barcode_Gen_Window;
  return instance;
}

Barcode_Gen_Window::Hooks& Barcode_Gen_Window::hooks() {
  // A single set of hooks shared by every caller; show_help uses it when one is installed.
  static Hooks hooks;
  return hooks;
}

Barcode_Gen_Window::Barcode_Gen_Window() {
  setObjectName(QStringLiteral("Barcode_Gen"));
  setWindowTitle(QStringLiteral("Barcode"));
  setModal(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(241, 244, 250));
  setPalette(palette);
  setAutoFillBackground(true);

  // Barcode_Gen_Var is pointed at this window's designer before any control is built or loaded.
  Barcode_Gen_Var.publish(&designer_);
  Measument_Unit_Is = 1;
  build();
  resize(1040, 680);  // room for either mode's controls, so switching does not resize it
  // Controls are loaded after build, so every widget load_controls touches already exists.
  load_controls();
  // The dialog starts in linear mode; Set_Barcode_Prop_To_Control switches to two-dimensional mode
  // when a graphic calls for it.
  Liner_Barcode_Opt_Select();
  _setLabels();
  regenerate();
}

void Barcode_Gen_Window::build() {
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  // Stretch 0 for the settings column and 1 for the preview column, so extra width goes to the
  // preview.
  root->addLayout(left, 0);
  root->addLayout(right, 1);

  // Symbology, value and value source.
  auto* top = new QFormLayout;
  barcodeTypePopup = list(this, "barcodeTypePopup", designer_.barcodeTypePopup.items);
  top->addRow(QStringLiteral("Barcode Type :"), barcodeTypePopup);
  dataText = named(new QLineEdit(this), "dataText");
  // Both value editors share one row, and only one is visible at a time: Liner_Barcode_Opt_Select
  // shows the line edit, two_d_barcode_Opt_Select the multi-line one.
  dataText_2D = named(new QPlainTextEdit(this), "dataText_2D");
  dataText_2D->setFixedHeight(70);
  auto* value_box = new QVBoxLayout;
  value_box->addWidget(dataText);
  value_box->addWidget(dataText_2D);
  top->addRow(QStringLiteral("Value :"), value_box);
  Data_source_type = list(this, "Data_source_type", Barcode_Designer::Data_Source_Items());
  top->addRow(QStringLiteral("Value Source :"), Data_source_type);
  Batch_Series = named(new QComboBox(this), "Batch_Series");
  view_series_btn = named(new QPushButton(QStringLiteral("View"), this), "view_series_btn");
  auto* series_row = new QHBoxLayout;
  series_row->addWidget(Batch_Series, 1);
  series_row->addWidget(view_series_btn);
  top->addRow(QStringLiteral("Series :"), series_row);
  left->addLayout(top);

  // Tab positions are fixed: 0 sizes, 1 text, 2 margins and colours, 3 resolution. The mode
  // switches remove and reinsert tab 3 by that index.
  sett_tab = named(new QTabWidget(this), "sett_tab");
  left->addWidget(sett_tab, 1);

  // Tab 0: the symbology's sizes.
  auto* size_page = new QWidget;
  auto* size_layout = new QVBoxLayout(size_page);
  linear_sett_box = named(new QGroupBox(QStringLiteral("Linear"), size_page), "linear_sett_box");
  auto* linear_form = new QFormLayout(linear_sett_box);
  HeightStepper = double_pair(linear_sett_box, "HeightStepper", QStringLiteral("The bar height"),
                              QStringLiteral(" cm"), 0.1, 20.0, 0.1, 2);
  widthStepper = double_pair(linear_sett_box, "widthStepper", QStringLiteral("The bar width"),
                             QStringLiteral(" mils"), 1.0, 200.0, 1.0, 1);
  barHeightLabel = named(new QLabel(linear_sett_box), "barHeightLabel");
  barWidthLabel = named(new QLabel(linear_sett_box), "barWidthLabel");
  linear_form->addRow(barHeightLabel, HeightStepper);
  linear_form->addRow(barWidthLabel, widthStepper);
  size_layout->addWidget(linear_sett_box);

  // Each help button is wired to the member slot passed in, so one lambda serves every settings
  // box.
  auto help_button = [this](QWidget* parent, const char* name, void (Barcode_Gen_Window::*slot)()) {
    auto* button = named(new QPushButton(QStringLiteral("?"), parent), name);
    button->setFixedWidth(26);
    connect(button, &QPushButton::clicked, this, slot);
    return button;
  };
  auto with_help = [](QWidget* field, QPushButton* help) {
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(help);
    return row;
  };

  two_d_sett_box = named(new QGroupBox(QStringLiteral("QR Code"), size_page), "two_d_sett_box");
  auto* qr_form = new QFormLayout(two_d_sett_box);
  // 21 is only the starting minimum; load_controls and the version handler replace it with
  // QR_Size_Minimum for the chosen version.
  HeightStepper_2D = int_pair(two_d_sett_box, "HeightStepper_2D", QStringLiteral("The size"),
                              QStringLiteral(" pt"), 21, 2000);
  qr_version_ComboBox =
      list(two_d_sett_box, "qr_version_ComboBox", Barcode_Designer::QR_Version_Items());
  qr_ec_lvl_ComboBox =
      list(two_d_sett_box, "qr_ec_lvl_ComboBox", Barcode_Designer::QR_EC_Level_Items());
  qr_form->addRow(QStringLiteral("Size (pt) :"), HeightStepper_2D);
  qr_form->addRow(QStringLiteral("Version :"),
                  with_help(qr_version_ComboBox, help_button(two_d_sett_box, "QR_Version_Help_Btn",
                                                             &Barcode_Gen_Window::QR_Version_Help_Btn)));
  qr_form->addRow(QStringLiteral("EC Level :"),
                  with_help(qr_ec_lvl_ComboBox, help_button(two_d_sett_box, "QR_EC_Lvl_Help_Btn",
                                                            &Barcode_Gen_Window::QR_EC_Lvl_Help_Btn)));
  size_layout->addWidget(two_d_sett_box);

  pdf_2d_sett_box = named(new QGroupBox(QStringLiteral("PDF417"), size_page), "pdf_2d_sett_box");
  auto* pdf_form = new QFormLayout(pdf_2d_sett_box);
  pdf_HeightStepper_2D = int_pair(pdf_2d_sett_box, "pdf_HeightStepper_2D",
                                  QStringLiteral("The height"), QStringLiteral(" pt"), 5, 2000);
  Pdf_widthStepper_2D = int_pair(pdf_2d_sett_box, "Pdf_widthStepper_2D",
                                 QStringLiteral("The width"), QStringLiteral(" pt"), 20, 4000);
  pdf_ec_lvl_Stepper = int_pair(pdf_2d_sett_box, "pdf_ec_lvl_Stepper",
                                QStringLiteral("The error correction level"), {}, 0, 8);
  pdf_form->addRow(QStringLiteral("Height (pt) :"), pdf_HeightStepper_2D);
  pdf_form->addRow(QStringLiteral("Width (pt) :"), Pdf_widthStepper_2D);
  pdf_form->addRow(QStringLiteral("EC Level :"),
                   with_help(pdf_ec_lvl_Stepper, help_button(pdf_2d_sett_box, "PDF_ec_lvl_Help_btn",
                                                             &Barcode_Gen_Window::PDF_ec_lvl_Help_btn)));
  size_layout->addWidget(pdf_2d_sett_box);

  dm_2d_sett_box = named(new QGroupBox(QStringLiteral("DataMatrix"), size_page), "dm_2d_sett_box");
  auto* dm_form = new QFormLayout(dm_2d_sett_box);
  // The module size uses Stepping_Spin_Box, so a step can be told apart from a typed number while
  // it runs.
  dm_moduleStepper_2D =
      int_pair<Stepping_Spin_Box>(dm_2d_sett_box, "dm_moduleStepper_2D",
                                  QStringLiteral("The module size"), QStringLiteral(" pt"), 1, 50);
  dm_format_ComboBox = list(dm_2d_sett_box, "dm_format_ComboBox", Barcode_Designer::DM_Format_Items());
  dm_encoding_ComboBox =
      list(dm_2d_sett_box, "dm_encoding_ComboBox", Barcode_Designer::DM_Encoding_Items());
  // The symbol size of the chosen format at the module size, shown for reference (no one
  // types there: plain spin boxes).
  dm_widthStepper_2D = named(new QSpinBox(dm_2d_sett_box), "dm_widthStepper_2D");
  dm_widthStepper_2D->setRange(0, 10000);
  dm_HeightStepper_2D = named(new QSpinBox(dm_2d_sett_box), "dm_HeightStepper_2D");
  dm_HeightStepper_2D->setRange(0, 10000);
  // Both boxes are display only: no typing and no arrows. At the minimum 0 they show "-", which is
  // what an unknown size looks like.
  for (QSpinBox* box : {dm_widthStepper_2D, dm_HeightStepper_2D}) {
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setSpecialValueText(QStringLiteral("-"));
  }
  dm_form->addRow(QStringLiteral("Module Size (pt) :"), dm_moduleStepper_2D);
  dm_form->addRow(QStringLiteral("Preferred Format :"),
                  with_help(dm_format_ComboBox, help_button(dm_2d_sett_box, "DM_format_Help_btn",
                                                            &Barcode_Gen_Window::DM_format_Help_btn)));
  dm_form->addRow(QStringLiteral("Encoding Mode :"),
                  with_help(dm_encoding_ComboBox,
                            help_button(dm_2d_sett_box, "DM_Encoding_Help_btn",
                                        &Barcode_Gen_Window::DM_Encoding_Help_btn)));
  dm_form->addRow(QStringLiteral("Least Width (pt) :"), dm_widthStepper_2D);
  dm_form->addRow(QStringLiteral("Least Height (pt) :"), dm_HeightStepper_2D);
  size_layout->addWidget(dm_2d_sett_box);
  size_layout->addStretch(1);
  sett_tab->addTab(size_page, QStringLiteral("Barcode"));

  // Tab 1: header, footer and value text.
  auto* text_page = new QWidget;
  auto* text_form = new QFormLayout(text_page);
  HeaderText = named(new QLineEdit(text_page), "HeaderText");
  FooterText = named(new QLineEdit(text_page), "FooterText");
  hideHeaderCheckbox = named(new QCheckBox(QStringLiteral("Hide Header"), text_page), "hideHeaderCheckbox");
  hideFooterCheckbox = named(new QCheckBox(QStringLiteral("Hide Footer"), text_page), "hideFooterCheckbox");
  align_hdr_combo = list(text_page, "align_hdr_combo", Barcode_Gen::Barcode_Alignment_Items());
  align_ftr_combo = list(text_page, "align_ftr_combo", Barcode_Gen::Barcode_Alignment_Items());
  captionCheckbox = named(new QCheckBox(QStringLiteral("Hide Value"), text_page), "captionCheckbox");
  showinTopCheckbox =
      named(new QCheckBox(QStringLiteral("Value Above Bars"), text_page), "showinTopCheckbox");
  kerning_value_Checkbox =
      named(new QCheckBox(QStringLiteral("Spaced Value Text"), text_page), "kerning_value_Checkbox");
  auto font_row = [&](QLabel*& value, QPushButton*& button, const char* value_name,
                      const char* button_name) {
    value = named(new QLabel(text_page), value_name);
    button = named(new QPushButton(QStringLiteral("Font..."), text_page), button_name);
    auto* row = new QHBoxLayout;
    row->addWidget(value, 1);
    row->addWidget(button);
    return row;
  };
  text_form->addRow(QStringLiteral("Header :"), HeaderText);
  text_form->addRow(QString(), hideHeaderCheckbox);
  text_form->addRow(QStringLiteral("Header Align :"), align_hdr_combo);
  text_form->addRow(QStringLiteral("Header Font :"),
                    font_row(header_font_value, hdr_font_btn, "header_font_value", "hdr_font_btn"));
  text_form->addRow(QStringLiteral("Footer :"), FooterText);
  text_form->addRow(QString(), hideFooterCheckbox);
  text_form->addRow(QStringLiteral("Footer Align :"), align_ftr_combo);
  text_form->addRow(QStringLiteral("Footer Font :"),
                    font_row(footer_font_value, ftr_font_btn, "footer_font_value", "ftr_font_btn"));
  text_form->addRow(QString(), captionCheckbox);
  text_form->addRow(QString(), showinTopCheckbox);
  text_form->addRow(QString(), kerning_value_Checkbox);
  val_font_label = named(new QLabel(QStringLiteral("Value Font :"), text_page), "val_font_label");
  text_form->addRow(val_font_label,
                    font_row(value_font_value, val_font_btn, "value_font_value", "val_font_btn"));
  // Tab goes down the page as it reads: the header's controls, the footer's, the value's.
  QWidget* const text_order[] = {
      HeaderText,      hideHeaderCheckbox, align_hdr_combo,        hdr_font_btn,
      FooterText,      hideFooterCheckbox, align_ftr_combo,        ftr_font_btn,
      captionCheckbox, showinTopCheckbox,  kerning_value_Checkbox, val_font_btn};
  // Each widget is chained after the one before it, so Tab follows the array from the header
  // fields to the value font button.
  for (size_t i = 1; i < std::size(text_order); ++i)
    QWidget::setTabOrder(text_order[i - 1], text_order[i]);
  sett_tab->addTab(text_page, QStringLiteral("Text"));

  // Tab 2: margins and colours.
  auto* look_page = new QWidget;
  auto* look_layout = new QVBoxLayout(look_page);
  margin_box = named(new QGroupBox(look_page), "margin_box");
  auto* margin_form = new QFormLayout(margin_box);
  val_mar_Stepper = double_pair(margin_box, "val_mar_Stepper", QStringLiteral("The value's margin"),
                                QStringLiteral(" cm"), 0.0, 10.0, 0.1, 2);
  hdr_mar_Stepper =
      double_pair(margin_box, "hdr_mar_Stepper", QStringLiteral("The header's margin"),
                  QStringLiteral(" cm"), 0.0, 10.0, 0.1, 2);
  ftr_mar_Stepper =
      double_pair(margin_box, "ftr_mar_Stepper", QStringLiteral("The footer's margin"),
                  QStringLiteral(" cm"), 0.0, 10.0, 0.1, 2);
  TB_mar_Stepper =
      double_pair(margin_box, "TB_mar_Stepper", QStringLiteral("The top and bottom margin"),
                  QStringLiteral(" cm"), 0.0, 10.0, 0.1, 2);
  LR_mar_Stepper =
      double_pair(margin_box, "LR_mar_Stepper", QStringLiteral("The left and right margin"),
                  QStringLiteral(" cm"), 0.0, 10.0, 0.1, 2);
  val_mar_label = named(new QLabel(QStringLiteral("Value :"), margin_box), "val_mar_label");
  margin_form->addRow(val_mar_label, val_mar_Stepper);
  margin_form->addRow(QStringLiteral("Header :"), hdr_mar_Stepper);
  margin_form->addRow(QStringLiteral("Footer :"), ftr_mar_Stepper);
  margin_form->addRow(QStringLiteral("Top and Bottom :"), TB_mar_Stepper);
  margin_form->addRow(QStringLiteral("Left and Right :"), LR_mar_Stepper);
  look_layout->addWidget(margin_box);
  auto* colour_box = new QGroupBox(QStringLiteral("Colours"), look_page);
  auto* colour_form = new QFormLayout(colour_box);
  // The lambda passes its own button to Header_Color_Changed, which finds through well_color which
  // colour in designer_ that well edits.
  auto well = [&](const char* name) {
    auto* button = named(new QToolButton(colour_box), name);
    button->setFixedSize(44, 22);
    connect(button, &QToolButton::clicked, this, [this, button] { Header_Color_Changed(button); });
    return button;
  };
  barcode_clr = well("barcode_clr");
  bar_back_clr = well("bar_back_clr");
  bar_val_clr = well("bar_val_clr");
  bar_hdr_clr = well("bar_hdr_clr");
  bar_ftr_clr = well("bar_ftr_clr");
  bar_clr_label = named(new QLabel(QStringLiteral("Bars :"), colour_box), "bar_clr_label");
  bar_bk_clr_label = named(new QLabel(QStringLiteral("Background :"), colour_box), "bar_bk_clr_label");
  val_clr_label = named(new QLabel(QStringLiteral("Value :"), colour_box), "val_clr_label");
  colour_form->addRow(bar_clr_label, barcode_clr);
  colour_form->addRow(bar_bk_clr_label, bar_back_clr);
  colour_form->addRow(val_clr_label, bar_val_clr);
  colour_form->addRow(QStringLiteral("Header :"), bar_hdr_clr);
  colour_form->addRow(QStringLiteral("Footer :"), bar_ftr_clr);
  look_layout->addWidget(colour_box);
  look_layout->addStretch(1);
  sett_tab->addTab(look_page, QStringLiteral("Margins and Colours"));

  // Tab 3: the resolution of two-dimensional pictures (only in that mode).
  dpi_tab_item = new QWidget;
  auto* dpi_form = new QFormLayout(dpi_tab_item);
  DPI_ComboBox = list(dpi_tab_item, "DPI_ComboBox", Barcode_Designer::DPI_Items());
  dpi_Stepper = int_pair(dpi_tab_item, "dpi_Stepper", QStringLiteral("The resolution"),
                         QStringLiteral(" dpi"), 72, 2400, 50);
  dpi_form->addRow(QStringLiteral("DPI :"),
                   with_help(DPI_ComboBox, help_button(dpi_tab_item, "DPI_Help_Label",
                                                       &Barcode_Gen_Window::DPI_Help_Label)));
  dpi_label = named(new QLabel(QStringLiteral("Custom DPI :"), dpi_tab_item), "dpi_label");
  dpi_form->addRow(dpi_label, dpi_Stepper);
  sett_tab->addTab(dpi_tab_item, QStringLiteral("Resolution"));

  // The preview.
  image_scroll = named(new QScrollArea(this), "image_scroll");
  image_scroll->setMinimumSize(420, 300);
  // Scroll bars start off; Set_Barcode_On_Panel switches them to as-needed once a picture is too
  // large.
  image_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  image_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  image_scroll->setFrameShape(QFrame::Panel);
  image_scroll->setFrameShadow(QFrame::Sunken);
  barcodeImage = named(new QLabel, "barcodeImage");
  barcodeImage->setAlignment(Qt::AlignCenter);
  barcodeImage->setStyleSheet(QStringLiteral("background: white"));
  image_scroll->setWidget(barcodeImage);
  // The label keeps the size Set_Barcode_On_Panel gives it instead of being fitted to the
  // viewport.
  image_scroll->setWidgetResizable(false);
  right->addWidget(image_scroll, 1);
  barcode_error_label = named(
      new QLabel(QStringLiteral("No barcode: the value cannot be encoded with these settings."), this),
      "barcode_error_label");
  barcode_error_label->setStyleSheet(QStringLiteral("color: #b00020"));
  barcode_error_label->setWordWrap(true);  // reasons run to a few lines
  right->addWidget(barcode_error_label);
  barcode_note_label = named(new QLabel(this), "barcode_note_label");
  barcode_note_label->setWordWrap(true);
  barcode_note_label->hide();
  right->addWidget(barcode_note_label);
  auto* preview_row = new QHBoxLayout;
  // The item order is the order of the alignment table in comboBoxSelectionDidChange; both lists
  // must change together.
  bar_align_combo = list(this, "bar_align_combo",
                         {"Center", "Top", "TopLeft", "TopRight", "Left", "Bottom", "BottomLeft",
                          "BottomRight", "Right"});
  preview_row->addWidget(new QLabel(QStringLiteral("Preview Alignment :"), this));
  preview_row->addWidget(bar_align_combo);
  preview_row->addStretch(1);
  Encode_Btn = named(new QPushButton(QStringLiteral("Encode"), this), "Encode_btn");
  preview_row->addWidget(Encode_Btn);
  right->addLayout(preview_row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Cancel_Btn = named(new QPushButton(QStringLiteral("Cancel"), this), "Cancel_Btn");
  // A click on Cancel leaves the focus where it is: a field holding a number it refuses is
  // not left (and the number not refused) before Cancel discards it.
  Cancel_Btn->setFocusPolicy(Qt::TabFocus);
  OK_Btn = named(new QPushButton(QStringLiteral("OK"), this), "OK_Btn");
  // Return in a field also clicks OK, which is why OK_Btn_Clicked checks the value again even
  // though the button may be disabled.
  OK_Btn->setDefault(true);
  buttons->addWidget(Cancel_Btn);
  buttons->addWidget(OK_Btn);
  right->addLayout(buttons);

  // Wiring.
  connect(OK_Btn, &QPushButton::clicked, this, &Barcode_Gen_Window::OK_Btn_Clicked);
  connect(Cancel_Btn, &QPushButton::clicked, this, &Barcode_Gen_Window::Cancel_Btn_Clicked);
  connect(Encode_Btn, &QPushButton::clicked, this, &Barcode_Gen_Window::Encode_btn);
  // activated fires only on a user's choice, not on setCurrentIndex, so select calls made while
  // loading do not reach these handlers.
  connect(barcodeTypePopup, &QComboBox::activated, this, &Barcode_Gen_Window::barcodeTypeChanged);
  for (QLineEdit* field : {dataText, HeaderText, FooterText}) {
    // textEdited fires only on typing, not on setText, so loading a value into these fields does
    // not redraw.
    connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
  }
  // textChanged also fires on setPlainText, which is why show_bound_value blocks this editor's
  // signals before it sets text.
  connect(dataText_2D, &QPlainTextEdit::textChanged, this, &Barcode_Gen_Window::textDidChange);
  connect(captionCheckbox, &QCheckBox::clicked, this, &Barcode_Gen_Window::captionChanged);
  connect(showinTopCheckbox, &QCheckBox::clicked, this, &Barcode_Gen_Window::showinTopChanged);
  connect(hideHeaderCheckbox, &QCheckBox::clicked, this, &Barcode_Gen_Window::hideHeaderChanged);
  connect(hideFooterCheckbox, &QCheckBox::clicked, this, &Barcode_Gen_Window::hideFooterChanged);
  connect(kerning_value_Checkbox, &QCheckBox::clicked, this, &Barcode_Gen_Window::kerningChanged);
  const auto on_double = [this](QDoubleSpinBox* box, void (Barcode_Gen_Window::*slot)()) {
    // valueChanged fires on setValue as well as on typing, so programmatic changes outside
    // load_controls must block these boxes, as the QR version handler does.
    connect(box, &QDoubleSpinBox::valueChanged, this, slot);
  };
  on_double(val_mar_Stepper, &Barcode_Gen_Window::Value_Margin_Changed);
  on_double(hdr_mar_Stepper, &Barcode_Gen_Window::Header_Margin_Changed);
  on_double(ftr_mar_Stepper, &Barcode_Gen_Window::Footer_Margin_Changed);
  on_double(TB_mar_Stepper, &Barcode_Gen_Window::TB_Margin_Changed);
  on_double(LR_mar_Stepper, &Barcode_Gen_Window::LR_Margin_Changed);
  on_double(HeightStepper, &Barcode_Gen_Window::heightChanged);
  on_double(widthStepper, &Barcode_Gen_Window::widthChanged);
  const auto on_int = [this](QSpinBox* box, void (Barcode_Gen_Window::*slot)()) {
    connect(box, &QSpinBox::valueChanged, this, slot);
  };
  on_int(HeightStepper_2D, &Barcode_Gen_Window::qr_sizeChanged);
  on_int(Pdf_widthStepper_2D, &Barcode_Gen_Window::pdf_widthChanged);
  on_int(pdf_HeightStepper_2D, &Barcode_Gen_Window::pdf_heightChanged);
  on_int(pdf_ec_lvl_Stepper, &Barcode_Gen_Window::PDF_EC_Lvl_Changed);
  on_int(dm_moduleStepper_2D, &Barcode_Gen_Window::dm_modulesizeChanged);
  on_int(dpi_Stepper, &Barcode_Gen_Window::DPI_Value_Changed);
  for (QComboBox* combo : {align_hdr_combo, align_ftr_combo, qr_version_ComboBox, qr_ec_lvl_ComboBox,
                           dm_format_ComboBox, dm_encoding_ComboBox, DPI_ComboBox, bar_align_combo,
                           Data_source_type, Batch_Series})
    connect(combo, &QComboBox::activated, this, [this, combo] { comboBoxSelectionDidChange(combo); });
  connect(val_font_btn, &QPushButton::clicked, this, &Barcode_Gen_Window::Value_Font_Changed);
  connect(hdr_font_btn, &QPushButton::clicked, this, &Barcode_Gen_Window::Header_Font_Changed);
  connect(ftr_font_btn, &QPushButton::clicked, this, &Barcode_Gen_Window::Footer_Font_Changed);
  connect(view_series_btn, &QPushButton::clicked, this, &Barcode_Gen_Window::View_batch_Series_Button);
}

// ---- Showing the designer in the controls ------------------------------------------------

void Barcode_Gen_Window::load_controls() {
  const Barcode_Designer& d = designer_;
  // One blocker per child widget for the whole function: setValue, setText and setPlainText emit
  // change signals, and without blocking each would run its handler and redraw mid-load. Every
  // blocker restores its widget when the vector is destroyed at the end.
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (QObject* child : findChildren<QWidget*>())
    blockers.push_back(std::make_unique<QSignalBlocker>(child));
  select(barcodeTypePopup, d.barcodeTypePopup.index);
  // Set only when different, so an unchanged field keeps its cursor position and undo history.
  if (dataText->text() != d.dataText) dataText->setText(d.dataText);
  if (dataText_2D->toPlainText() != d.dataText_2D) dataText_2D->setPlainText(d.dataText_2D);
  if (HeaderText->text() != d.HeaderText) HeaderText->setText(d.HeaderText);
  if (FooterText->text() != d.FooterText) FooterText->setText(d.FooterText);
  hideHeaderCheckbox->setChecked(d.hideHeaderCheckbox == 1);
  hideFooterCheckbox->setChecked(d.hideFooterCheckbox == 1);
  captionCheckbox->setChecked(d.captionCheckbox == 1);
  captionCheckbox->setEnabled(d.captionCheckbox_enabled);
  showinTopCheckbox->setChecked(d.showinTopCheckbox != 0);
  showinTopCheckbox->setEnabled(d.showinTopCheckbox_enabled);
  kerning_value_Checkbox->setChecked(d.kerning_value_Checkbox == 1);
  select(align_hdr_combo, d.align_hdr_combo.index);
  select(align_ftr_combo, d.align_ftr_combo.index);
  // A stored value outside a pair's range is shown clamped, and the clamped value is used.
  const auto show_used = [](auto* box, auto& field) {
    // A stored bar width of 250 mils against the 1..200 range shows 200, and
    // designer_.widthStepper then becomes 200; the cast converts the box's value back to the
    // field's own type.
    box->setValue(field);
    if (field < box->minimum() || field > box->maximum())
      field = static_cast<std::remove_reference_t<decltype(field)>>(box->value());
  };
  Barcode_Designer& used = designer_;
  show_used(HeightStepper, used.HeightStepper);
  show_used(widthStepper, used.widthStepper);
  // The minimum for the stored QR version is set before the size is shown, so the size is clamped
  // against that version's minimum rather than the 21 from build.
  HeightStepper_2D->setMinimum(Barcode_Designer::QR_Size_Minimum(d.qr_version_ComboBox.index));
  show_used(HeightStepper_2D, used.HeightStepper_2D);
  select(qr_version_ComboBox, d.qr_version_ComboBox.index);
  select(qr_ec_lvl_ComboBox, d.qr_ec_lvl_ComboBox.index);
  show_used(pdf_HeightStepper_2D, used.pdf_HeightStepper_2D);
  show_used(Pdf_widthStepper_2D, used.Pdf_widthStepper_2D);
  show_used(pdf_ec_lvl_Stepper, used.pdf_ec_lvl_Stepper);
  show_used(dm_moduleStepper_2D, used.dm_moduleStepper_2D);
  select(dm_format_ComboBox, d.dm_format_ComboBox.index);
  select(dm_encoding_ComboBox, d.dm_encoding_ComboBox.index);
  show_used(hdr_mar_Stepper, used.hdr_mar_Stepper);
  show_used(ftr_mar_Stepper, used.ftr_mar_Stepper);
  show_used(val_mar_Stepper, used.val_mar_Stepper);
  show_used(TB_mar_Stepper, used.TB_mar_Stepper);
  show_used(LR_mar_Stepper, used.LR_mar_Stepper);
  show_font_labels();
  show_well(bar_hdr_clr, d.bar_hdr_clr);
  show_well(bar_ftr_clr, d.bar_ftr_clr);
  show_well(bar_val_clr, d.bar_val_clr);
  show_well(bar_back_clr, d.bar_back_clr);
  show_well(barcode_clr, d.barcode_clr);
  select(DPI_ComboBox, d.DPI_ComboBox.index);
  show_used(dpi_Stepper, used.dpi_Stepper);
  // dpi_Text follows the value actually shown, after any clamping.
  used.dpi_Text = QString::number(used.dpi_Stepper);
  // The custom resolution row is visible only while "Custom" is the chosen item.
  show_custom_dpi(DPI_ComboBox->currentText() == QLatin1String("Custom"));
  select(Data_source_type, d.Data_source_type.index);
}

void Barcode_Gen_Window::show_font_labels() {
  value_font_value->setText(font_label(designer_.value_font));
  header_font_value->setText(font_label(designer_.header_font));
  footer_font_value->setText(font_label(designer_.footer_font));
}

void Barcode_Gen_Window::show_well(QToolButton* well, const CRDColor& color) {
  QPixmap swatch(36, 14);
  // The swatch is cleared to transparent first, so a colour with alpha below 255 is drawn over
  // transparency rather than over uninitialised pixels. The grey outline keeps a white swatch
  // visible.
  swatch.fill(Qt::transparent);
  QPainter painter(&swatch);
  painter.fillRect(swatch.rect(), color.toQColor());
  painter.setPen(Qt::gray);
  painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  painter.end();
  well->setIcon(QIcon(swatch));
  well->setIconSize(swatch.size());
}

// Maps a well button to the colour it edits inside designer_; an unknown button gives nullptr, and
// the caller then does nothing.
CRDColor* Barcode_Gen_Window::well_color(QToolButton* well) {
  if (well == barcode_clr) return &designer_.barcode_clr;
  if (well == bar_back_clr) return &designer_.bar_back_clr;
  if (well == bar_val_clr) return &designer_.bar_val_clr;
  if (well == bar_hdr_clr) return &designer_.bar_hdr_clr;
  if (well == bar_ftr_clr) return &designer_.bar_ftr_clr;
  return nullptr;
}

// ---- Panes and labels ----------------------------------------------------------------------

void Barcode_Gen_Window::show_linear_only_controls(bool shown) {
  // Value, colour and linear-size controls that have no counterpart for two-dimensional symbols.
  for (QWidget* w : std::initializer_list<QWidget*>{
           showinTopCheckbox, captionCheckbox, val_mar_Stepper, val_mar_label, val_font_label,
           val_font_btn, value_font_value, barcode_clr, bar_back_clr, bar_val_clr, val_clr_label,
           bar_clr_label, bar_bk_clr_label, linear_sett_box})
    w->setVisible(shown);
}

void Barcode_Gen_Window::Liner_Barcode_Opt_Select() {
  designer_.liner_or_2D_font = 0;
  dataText->setEnabled(true);
  dataText->show();
  dataText_2D->hide();
  show_linear_only_controls(true);
  for (QWidget* w : {two_d_sett_box, pdf_2d_sett_box, dm_2d_sett_box}) w->hide();
  // The resolution tab exists only in two-dimensional mode; when four tabs are present, the last
  // one is it.
  if (sett_tab->count() == 4) sett_tab->removeTab(3);
  // Tab 0 is selected in case the removed resolution tab was the current one.
  sett_tab->setCurrentIndex(0);
}

void Barcode_Gen_Window::two_d_barcode_Opt_Select() {
  designer_.liner_or_2D_font = 1;
  dataText->setEnabled(false);
  dataText->hide();
  dataText_2D->show();
  show_linear_only_controls(false);
  // Reinserted only when absent, so repeated calls never add the tab twice.
  if (sett_tab->count() == 3) sett_tab->insertTab(3, dpi_tab_item, QStringLiteral("Resolution"));
  const QString title = barcodeTypePopup->currentText();
  // Exactly one settings box matches the chosen title; for any other title all three stay hidden.
  two_d_sett_box->setVisible(title == QLatin1String("QR Code"));
  pdf_2d_sett_box->setVisible(title == QLatin1String("PDF417"));
  dm_2d_sett_box->setVisible(title == QLatin1String("DataMatrix"));
}

void Barcode_Gen_Window::_setLabels() {
  margin_box->setTitle(QStringLiteral("Margins (cm)"));
  // Units appear in the labels only in linear mode, the mode whose size fields are bar height and
  // width.
  if (designer_.liner_or_2D_font == 1) {
    barHeightLabel->setText(QStringLiteral("Bar Height :"));
    barWidthLabel->setText(QStringLiteral("Bar Width :"));
  } else {
    barHeightLabel->setText(QStringLiteral("Bar Height (cm):"));
    barWidthLabel->setText(QStringLiteral("Bar Width (Mils):"));
  }
}

// ---- Loading and the modal run -------------------------------------------------------------

void Barcode_Gen_Window::Set_Barcode_Prop_To_Control(const std::shared_ptr<CRDGraphic>& graphic) {
  // Marks a load in progress; it is cleared at the end, also after a caught exception.
  Not_Draw_Only_Prop_Change = true;
  try {
    if (graphic) {
      // With no graphic, binding_ keeps whatever the previous run left in it.
      binding_ = {graphic->data_source_type, graphic->batch_list_name, graphic->batch_list_index,
                  graphic->excel_col_indx};
      // The series list holds what the graphic's source needs before its name is looked up.
      fill_batch_series(binding_.data_source_type);
    }
    designer_.Set_Barcode_Prop_To_Control(graphic);
    // The symbology is applied after the graphic's properties, so the mode it sets matches the
    // loaded type index.
    designer_.Select_Symbology(designer_.barcodeTypePopup.index);
    Not_Draw_Only_Prop_Change = true;  // the designer clears it at its end
    // A bound barcode shows its source's first value, not the value it was last stored with
    // (a manual value from before the binding, another series' value): the graphic itself
    // takes it only on OK.
    if (graphic) show_bound_value();
    load_controls();
    // A spreadsheet binding selects its column by index, while a series selects the index the
    // designer loaded.
    select(Batch_Series, binding_.data_source_type == 2 ? binding_.excel_col_indx
                                                        : designer_.Batch_Series.index);
    // The value is editable only for a typed value (source 0); a bound value comes from its
    // source.
    set_value_editable(binding_.data_source_type == 0);
    if (designer_.liner_or_2D_font == 1)
      two_d_barcode_Opt_Select();
    else
      Liner_Barcode_Opt_Select();
    const QString title = barcodeTypePopup->currentText();
    // Spaced value text stays available in two-dimensional mode and for every linear symbology
    // except UPC-E, UPC-A, EAN-8 and EAN-13.
    kerning_value_Checkbox->setEnabled(designer_.liner_or_2D_font == 1 ||
                                       !Barcode_Symbology_Has_No_Spacing(title));
    _setLabels();
  } catch (const std::exception& e) {
    log_exception(e);
  }
  Not_Draw_Only_Prop_Change = false;
}

std::shared_ptr<CRDGraphic> Barcode_Gen_Window::Open_Wnd(const std::shared_ptr<CRDGraphic>& graphic) {
  Set_Barcode_Prop_To_Control(graphic);
  try {
    // The preview is drawn before the modal run, so the dialog opens showing the loaded barcode.
    regenerate();
  } catch (const std::exception& e) {
    log_exception(e);
  }
  Not_Draw_Only_Prop_Change = false;
  accepted_ = false;
  // The run returns the code passed to Stop_Modal: 1 from OK and 0 from Cancel.
  const int code = platform::Run_Modal(this);
  hide();
  accepted_ = code == 1;
  // On Cancel, or with no graphic, the graphic is returned untouched; designer_ still holds what
  // the dialog showed.
  if (code != 1 || !graphic) return graphic;
  designer_.Set_Control_Prop_To_Barcode(*graphic);
  // The binding is written after the designer's properties, so the graphic's source fields end up
  // as binding_ holds them.
  graphic->Set_Data_source_type(binding_.data_source_type);
  graphic->Set_Batch_List_Name(binding_.batch_list_name);
  graphic->Set_Batch_List_Index(binding_.batch_list_index);
  graphic->Set_Excel_binding_Index(binding_.excel_col_indx);
  return graphic;
}

void Barcode_Gen_Window::OK_Btn_Clicked() {
  // A number typed into a field and not left is in the settings and the picture OK keeps
  // (the preview is drawn again with it), or its refusal keeps the dialog open.
  if (!Settle_Typed_Number(this)) return;
  // A blank preview means the value cannot be encoded: the dialog stays open (the button is
  // disabled then; this guards Return in a field). A series or column gives every card its
  // own value, so its settings are stored even when its first value is refused.
  const bool bound = binding_.data_source_type != 0;
  // A typed value must pass the designer's check and produce a picture; a bound value skips both.
  if (!bound &&
      (!designer_.Check_And_Validat_Barcode(false, false) || designer_.barcodeImage().isNull())) {
    show_preview();
    return;
  }
  // The caller reads the accepted picture from Barcode_output_image after the run returns.
  Barcode_output_image = designer_.barcodeImage();
  platform::Stop_Modal(this, 1);
}

void Barcode_Gen_Window::Cancel_Btn_Clicked() {
  // A cancelled run leaves a null output picture.
  Barcode_output_image = Picture();
  platform::Stop_Modal(this, 0);
}

void Barcode_Gen_Window::Encode_btn() {
  try {
    regenerate();
  } catch (const std::exception& e) {
    log_exception(e);
  }
}

// ---- Refreshing the preview ----------------------------------------------------------------

void Barcode_Gen_Window::regenerate() {
  // Encodes anew from designer_ and shows the result.
  designer_.goButtonActionPerformed();
  show_preview();
  // A symbol too large to draw is explained beside the preview; other failures once here.
  if (!designer_.Drawing_Failure().isEmpty() && designer_.blank_reason().isEmpty())
    Show_MessageBox(designer_.Drawing_Failure());
}

void Barcode_Gen_Window::re_render() {
  // Linear mode only; it recomputes the model's height and then its picture, for changes that
  // affect the bar height or the text around it.
  if (designer_.liner_or_2D_font != 0) return;
  if (const auto& model = designer_.testBarcode()) {
    const Barcode_Gen_Binding bind(designer_);
    designer_.Set_Barcode_Height(*model);
    designer_.Get_Image_From_Barcode(*model);
  }
  show_preview();
}

void Barcode_Gen_Window::redraw() {
  // Linear mode only; it redraws the picture with the model's current size, for colour, alignment,
  // spacing and width changes.
  if (designer_.liner_or_2D_font != 0) return;
  if (const auto& model = designer_.testBarcode()) designer_.Get_Image_From_Barcode(*model);
  show_preview();
}

void Barcode_Gen_Window::re_frame() {
  // Two-dimensional mode only; it redraws the frame around the existing symbol without encoding
  // the value again.
  if (designer_.liner_or_2D_font != 1) return;
  designer_.Get_2d_barcode_from_image();
  show_preview();
}

void Barcode_Gen_Window::show_preview() {
  const Picture& picture = designer_.barcodeImage();
  if (picture.isNull()) {
    barcodeImage->clear();
    // With no picture the empty label is sized to the viewport, so the white background still
    // fills the preview.
    barcodeImage->resize(image_scroll->viewport()->size());
  } else {
    Set_Barcode_On_Panel(picture);
  }
  const bool bound = binding_.data_source_type != 0;
  // The reason text is computed only when it will be shown.
  if (picture.isNull()) barcode_error_label->setText(blank_reason(bound));
  barcode_error_label->setVisible(picture.isNull());
  // The note is shown only beside a picture.
  const QString note = picture.isNull() ? QString() : designer_.Value_Note();
  barcode_note_label->setText(note);
  barcode_note_label->setVisible(!note.isEmpty());
  // A bound barcode can be accepted with no preview, because each card gets its own value.
  OK_Btn->setEnabled(!picture.isNull() || bound);
  // The read-only DataMatrix size follows every preview, since an Auto format takes its size from
  // the symbol drawn.
  show_dm_least_size();
}

QString Barcode_Gen_Window::blank_reason(bool bound) const {
  const QString value = designer_.Current_Value();
  QString reason = designer_.blank_reason();
  // The designer's own reason comes first; after it come an empty value, a non-ASCII value and
  // then the symbology's refusal.
  if (!reason.isEmpty()) {
    // what to lower says it all
  } else if (value.isEmpty()) {
    reason = bound ? QStringLiteral("No barcode: the first value of the source is empty.")
                   : QStringLiteral("No barcode: please enter a value.");
  } else {
    bool ascii = true;
    for (QChar c : value) ascii = ascii && c.unicode() < 128;
    // A value longer than 40 characters is cut to its first 40 plus one closing character for the
    // message.
    const QString shown = value.size() > 40 ? value.left(40) + QChar(0x2026) : value;
    // Why the symbology refuses the value: the character, length or check digit, or how
    // much the symbol holds.
    const QString why = designer_.Value_Refusal();
    reason =
        !ascii ? QStringLiteral("No barcode: the preview takes ASCII values only (\u201c%1\u201d).")
                     .arg(shown)
        : why.isEmpty()
            ? QStringLiteral("No barcode: %1 cannot encode \u201c%2\u201d with these settings.")
                  .arg(barcodeTypePopup->currentText(), shown)
            : QStringLiteral("No barcode: %1 cannot encode \u201c%2\u201d: %3.")
                  .arg(barcodeTypePopup->currentText(), shown, why);
  }
  // The note for bound values is added after every reason, the designer's own included.
  if (bound)
    reason += QStringLiteral(" OK keeps these settings: each card gets its own record's value, "
                             "and a card whose value cannot be encoded has no barcode.");
  return reason;
}

void Barcode_Gen_Window::show_custom_dpi(bool shown) {
  dpi_Stepper->setVisible(shown);
  dpi_label->setVisible(shown);
}

void Barcode_Gen_Window::show_dm_least_size() {
  // The symbol size of the chosen format at the module size; for "Auto" the size of the
  // symbol drawn now (blank when there is none).
  int cols = 0, rows = 0;
  // A fixed format gives its module columns and rows; Auto leaves both at 0.
  Data_Matrix_Size_From_Format(dm_format_ComboBox->currentText(), &cols, &rows);
  const int m = dm_moduleStepper_2D->value();
  // With a format of 12 x 12 modules and a module size of 3 pt, the boxes show 36 and 36.
  int width = cols * m, height = rows * m;
  const Picture& symbol = designer_.image_2d();
  // For Auto the drawn DataMatrix symbol's size, rounded to whole points, replaces the 0 x 0; with
  // no symbol the boxes stay at 0 and show "-".
  if (!cols && barcodeTypePopup->currentText() == QLatin1String("DataMatrix") && !symbol.isNull()) {
    width = int(std::lround(symbol.size().width()));
    height = int(std::lround(symbol.size().height()));
  }
  dm_widthStepper_2D->setValue(width);
  dm_HeightStepper_2D->setValue(height);
}

void Barcode_Gen_Window::Set_Barcode_On_Panel(const Picture& picture) {
  const QSize view = image_scroll->viewport()->size();
  const QSizeF points = picture.size();
  int width = view.width();
  // A picture as wide as the viewport or wider turns on horizontal scrolling and widens the label
  // to the picture's width, rounded up; a narrower one turns on vertical scrolling instead.
  if (points.width() >= view.width()) {
    scroll_h_on_ = true;
    width = int(std::ceil(points.width()));
  } else {
    scroll_v_on_ = true;
  }
  if (scroll_h_on_) image_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  if (scroll_v_on_) image_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The label is at least as tall as the viewport, so a short picture is centred in the whole
  // view.
  const int height = std::max(int(std::ceil(points.height())), view.height());
  QPixmap pixmap = QPixmap::fromImage(picture.image());
  // Image pixels per point: a 600-pixel image of a 144-point picture gets a ratio of about 4.17,
  // so the pixmap shows at its point size.
  if (points.width() > 0) pixmap.setDevicePixelRatio(picture.image().width() / points.width());
  barcodeImage->setAlignment(Qt::AlignCenter);
  barcodeImage->setPixmap(pixmap);
  barcodeImage->resize(width, height);
}

void Barcode_Gen_Window::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The preview is placed again once the dialog is shown, when the viewport has its real size.
  place_preview_again();
}

void Barcode_Gen_Window::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Resize events arrive before the first show; only a visible dialog re-places the preview.
  if (isVisible()) place_preview_again();
}

void Barcode_Gen_Window::place_preview_again() {
  // The same picture placed for the new size: the preview alignment stays.
  const Qt::Alignment alignment = barcodeImage->alignment();
  show_preview();
  barcodeImage->setAlignment(alignment);
}

// ---- Handlers ------------------------------------------------------------------------------

void Barcode_Gen_Window::barcodeTypeChanged() {
  try {
    // Selecting the symbology sets liner_or_2D_font, and the branch below reads that mode.
    designer_.Select_Symbology(barcodeTypePopup->currentIndex());
    const QString title = barcodeTypePopup->currentText();
    QString value;
    if (designer_.liner_or_2D_font == 1) {
      two_d_barcode_Opt_Select();
      value = dataText_2D->toPlainText();
    } else {
      Liner_Barcode_Opt_Select();
      value = dataText->text();
      // A change to a linear type re-enables every linear control that loading a graphic may have
      // disabled.
      designer_.captionCheckbox_enabled = true;
      for (QWidget* w : std::initializer_list<QWidget*>{
               HeightStepper, widthStepper, captionCheckbox, hideHeaderCheckbox,
               hideFooterCheckbox, FooterText, val_mar_Stepper, hdr_mar_Stepper, ftr_mar_Stepper,
               align_hdr_combo, align_ftr_combo, showinTopCheckbox, kerning_value_Checkbox})
        w->setEnabled(true);
      // Get_Print_State updates showinTopCheckbox_enabled, which is read on the next line.
      designer_.Get_Print_State();
      showinTopCheckbox->setEnabled(designer_.showinTopCheckbox_enabled);
    }
    // An empty value is not encoded: the user is asked for one and the preview is blanked.
    if (value.isEmpty()) {
      platform::Message_Box(QStringLiteral("Please enter barcode value"));
      designer_.Set_Blank_Image();
      show_preview();
      return;
    }
    // Spaced text is switched off for the four symbologies whose value text has its own layout.
    if (Barcode_Symbology_Has_No_Spacing(title)) kerning_value_Checkbox->setEnabled(false);
    regenerate();
  } catch (const std::exception& e) {
    log_exception(e);
  }
}

void Barcode_Gen_Window::controlTextDidChange(QObject* field) {
  try {
    // Only the edited field is copied into designer_, and the other two keep their stored text.
    if (field == dataText) designer_.dataText = dataText->text();
    if (field == HeaderText) designer_.HeaderText = HeaderText->text();
    if (field == FooterText) designer_.FooterText = FooterText->text();
    // In linear mode the header and footer are part of the encoded picture, so every edit encodes
    // again.
    if (designer_.liner_or_2D_font == 0) {
      regenerate();
      return;
    }
    // In two-dimensional mode only the header and footer can change here, and re_frame redraws
    // them around the symbol already made.
    designer_.setHeader(designer_.HeaderText);
    designer_.setFooter(designer_.FooterText);
    designer_.setHeaderFontSize(float(designer_.header_font.pointSizeF()));
    designer_.setFooterFontSize(float(designer_.footer_font.pointSizeF()));
    re_frame();
  } catch (const std::exception& e) {
    log_exception(e);
  }
}

void Barcode_Gen_Window::textDidChange() {
  try {
    // The text is stored in both modes; only two-dimensional mode encodes it, because this editor
    // is hidden in linear mode.
    designer_.dataText_2D = dataText_2D->toPlainText();
    if (designer_.liner_or_2D_font == 1) regenerate();
  } catch (const std::exception& e) {
    log_exception(e);
  }
}

void Barcode_Gen_Window::captionChanged() {
  designer_.captionCheckbox = captionCheckbox->isChecked() ? 1 : 0;
  // Get_Print_State answers 1 when the value text is to be printed; it also updates whether "Value
  // Above Bars" can be used.
  const int prints = designer_.Get_Print_State();
  showinTopCheckbox->setEnabled(designer_.showinTopCheckbox_enabled);
  if (designer_.liner_or_2D_font == 0) {
    if (const auto& model = designer_.testBarcode()) model->setPrintsCaption(prints == 1);
    re_render();
  } else {
    re_frame();
  }
}

void Barcode_Gen_Window::showinTopChanged() {
  designer_.showinTopCheckbox = showinTopCheckbox->isChecked() ? 1 : 0;
  if (designer_.liner_or_2D_font != 0) return;
  // The model's caption flag is set again from the hide box, so moving the value keeps it printed
  // or hidden as before.
  if (const auto& model = designer_.testBarcode()) model->setPrintsCaption(designer_.captionCheckbox != 1);
  re_render();
}

void Barcode_Gen_Window::hideHeaderChanged() {
  designer_.hideHeaderCheckbox = hideHeaderCheckbox->isChecked() ? 1 : 0;
  // The checkbox hides the header, so printing is its negation; the footer handler follows the
  // same rule.
  const bool prints = designer_.hideHeaderCheckbox != 1;
  if (designer_.liner_or_2D_font == 0) {
    if (const auto& model = designer_.testBarcode()) model->setPrintsHeader(prints);
    re_render();
  } else {
    designer_.setPrintsHeader(prints);
    re_frame();
  }
}

void Barcode_Gen_Window::hideFooterChanged() {
  designer_.hideFooterCheckbox = hideFooterCheckbox->isChecked() ? 1 : 0;
  const bool prints = designer_.hideFooterCheckbox != 1;
  if (designer_.liner_or_2D_font == 0) {
    if (const auto& model = designer_.testBarcode()) model->setPrintsFooter(prints);
    re_render();
  } else {
    designer_.setPrintsFooter(prints);
    re_frame();
  }
}

void Barcode_Gen_Window::kerningChanged() {
  designer_.kerning_value_Checkbox = kerning_value_Checkbox->isChecked() ? 1 : 0;
  redraw();
}

void Barcode_Gen_Window::Value_Margin_Changed() {
  designer_.val_mar_Stepper = float(val_mar_Stepper->value());
  re_render();
}

void Barcode_Gen_Window::Header_Margin_Changed() {
  designer_.hdr_mar_Stepper = float(hdr_mar_Stepper->value());
  // Margins around the value, header and footer change the linear barcode's height, so linear mode
  // takes re_render.
  designer_.liner_or_2D_font == 0 ? re_render() : re_frame();
}

void Barcode_Gen_Window::Footer_Margin_Changed() {
  designer_.ftr_mar_Stepper = float(ftr_mar_Stepper->value());
  designer_.liner_or_2D_font == 0 ? re_render() : re_frame();
}

void Barcode_Gen_Window::TB_Margin_Changed() {
  designer_.TB_mar_Stepper = float(TB_mar_Stepper->value());
  designer_.liner_or_2D_font == 0 ? re_render() : re_frame();
}

void Barcode_Gen_Window::set_linear_width() {
  const auto& model = designer_.testBarcode();
  // Runs only in linear mode with a model present.
  if (designer_.liner_or_2D_font != 0 || !model) return;
  const Barcode_Gen_Binding bind(designer_);
  // Mils to points: a width of 13 mils is 13 / 1000 = 0.013 inch, and times 72 that gives 0.936
  // points per bar.
  model->setBarWidth(designer_.widthStepper / 1000.0f * 72.0f);
  // The model's width is recomputed from the new bar width before the designer adds the left and
  // right margins.
  model->calculateWidth();
  model->setWidth(designer_.Set_Linear_Barcode_Width(*model));
}

void Barcode_Gen_Window::LR_Margin_Changed() {
  designer_.LR_mar_Stepper = float(LR_mar_Stepper->value());
  if (designer_.liner_or_2D_font == 0) {
    // Left and right margins change only the width, so the height is kept and only the picture is
    // drawn again.
    set_linear_width();
    redraw();
  } else {
    re_frame();
  }
}

void Barcode_Gen_Window::heightChanged() {
  designer_.HeightStepper = float(HeightStepper->value());
  re_render();
}

void Barcode_Gen_Window::qr_sizeChanged() {
  designer_.HeightStepper_2D = HeightStepper_2D->value();
  // A new QR size changes the picture's pixel size, so the symbol is encoded again.
  regenerate();
}

void Barcode_Gen_Window::widthChanged() {
  designer_.widthStepper = float(widthStepper->value());
  set_linear_width();
  redraw();
}

void Barcode_Gen_Window::pdf_widthChanged() {
  designer_.Pdf_widthStepper_2D = Pdf_widthStepper_2D->value();
  regenerate();
}

void Barcode_Gen_Window::pdf_heightChanged() {
  designer_.pdf_HeightStepper_2D = pdf_HeightStepper_2D->value();
  regenerate();
}

void Barcode_Gen_Window::PDF_EC_Lvl_Changed() {
  designer_.pdf_ec_lvl_Stepper = pdf_ec_lvl_Stepper->value();
  regenerate();
}

void Barcode_Gen_Window::dm_modulesizeChanged() {
  designer_.dm_moduleStepper_2D = dm_moduleStepper_2D->value();
  regenerate();
}

void Barcode_Gen_Window::Header_Color_Changed(QToolButton* well) {
  // Handles all five wells, not only the header's; the button passed in selects the colour.
  CRDColor* color = well_color(well);
  if (!color) return;
  const std::optional<QColor> chosen = platform::Color_Panel(color->toQColor());
  // A panel closed without a choice leaves the colour and the preview as they were.
  if (!chosen) return;
  *color = CRDColor::fromQColor(*chosen);
  show_well(well, *color);
  designer_.liner_or_2D_font == 0 ? redraw() : re_frame();
}

// which is 0 for the value font, 1 for the header and 2 for the footer. Two-dimensional symbols
// have no value text, so 0 there only redraws the frame.
void Barcode_Gen_Window::run_font_panel(QFont& font, QLabel* label, int which) {
  try {
    const std::optional<QFont> chosen = platform::Font_Panel(font);
    if (!chosen) return;
    // The font is written through the reference into designer_ before the label and the model are
    // updated.
    font = *chosen;
    label->setText(font_label(font));
    const float size = float(font.pointSizeF());
    if (designer_.liner_or_2D_font == 0) {
      if (const auto& model = designer_.testBarcode()) {
        const Barcode_Gen_Binding bind(designer_);
        if (which == 0) model->setCaptionFontSize(size);
        if (which == 1) model->setHeaderFontSize(size);
        if (which == 2) model->setFooterFontSize(size);
      }
      re_render();
    } else {
      if (which == 1) designer_.setHeaderFontSize(size);
      if (which == 2) designer_.setFooterFontSize(size);
      re_frame();
    }
  } catch (const std::exception& e) {
    log_exception(e);
  }
}

void Barcode_Gen_Window::Value_Font_Changed() {
  run_font_panel(designer_.value_font, value_font_value, 0);
}
void Barcode_Gen_Window::Header_Font_Changed() {
  run_font_panel(designer_.header_font, header_font_value, 1);
}
void Barcode_Gen_Window::Footer_Font_Changed() {
  run_font_panel(designer_.footer_font, footer_font_value, 2);
}

void Barcode_Gen_Window::DPI_Value_Changed() {
  designer_.dpi_Stepper = dpi_Stepper->value();
  designer_.dpi_Text = QString::number(designer_.dpi_Stepper);
  // The global resolution changes at once, and the next picture drawn uses it; the current preview
  // is not redrawn here.
  USED_DPI_VALUE = designer_.dpi_Stepper;
}

void Barcode_Gen_Window::comboBoxSelectionDidChange(QComboBox* combo) {
  try {
    const int index = combo->currentIndex();
    // Resolution is handled in either mode and returns without redrawing.
    if (combo == DPI_ComboBox) {
      designer_.DPI_ComboBox.index = index;
      show_custom_dpi(combo->currentText() == QLatin1String("Custom"));
      // Used_DPI gives the resolution of the chosen item, which the custom box supplies when
      // "Custom" is chosen.
      USED_DPI_VALUE = designer_.Used_DPI();
      return;
    }
    if (combo == Data_source_type) return value_source_changed();
    if (combo == Batch_Series) return batch_series_picked();
    if (combo == align_hdr_combo || combo == align_ftr_combo) {
      (combo == align_hdr_combo ? designer_.align_hdr_combo : designer_.align_ftr_combo).index = index;
      designer_.liner_or_2D_font == 0 ? redraw() : re_frame();
      return;
    }
    if (combo == bar_align_combo) {
      if (designer_.liner_or_2D_font != 0) return;
      static const Qt::Alignment alignments[] = {
          Qt::AlignCenter, Qt::AlignTop | Qt::AlignHCenter, Qt::AlignTop | Qt::AlignLeft,
          Qt::AlignTop | Qt::AlignRight, Qt::AlignLeft | Qt::AlignVCenter,
          Qt::AlignBottom | Qt::AlignHCenter, Qt::AlignBottom | Qt::AlignLeft,
          Qt::AlignBottom | Qt::AlignRight, Qt::AlignRight | Qt::AlignVCenter};
      // The index selects from a table in the same order as the combo's nine items; any other
      // index leaves the alignment as it is.
      if (index >= 0 && index < 9) barcodeImage->setAlignment(alignments[index]);
      return;
    }
    // The remaining combos belong to two-dimensional symbols and are ignored in linear mode.
    if (designer_.liner_or_2D_font != 1) return;
    if (combo == qr_version_ComboBox) {
      designer_.qr_version_ComboBox.index = index;
      QR_Version_Val = index;
      // Changing the version may raise designer_.HeightStepper_2D to that version's least size.
      designer_.Check_And_Set_QR_size_Acc_Version(index);
      // Blocked so that setting the minimum and value does not fire qr_sizeChanged and encode a
      // second time; the minimum is set first so the value is not clamped against the old one.
      const QSignalBlocker block(HeightStepper_2D);
      HeightStepper_2D->setMinimum(Barcode_Designer::QR_Size_Minimum(index));
      HeightStepper_2D->setValue(designer_.HeightStepper_2D);
    } else if (combo == qr_ec_lvl_ComboBox) {
      designer_.qr_ec_lvl_ComboBox.index = index;
      QR_EC_Level_Val = index;
    } else if (combo == dm_format_ComboBox) {
      designer_.dm_format_ComboBox.index = index;
    } else if (combo == dm_encoding_ComboBox) {
      designer_.dm_encoding_ComboBox.index = index;
    } else {
      // An unknown combo returns without encoding again.
      return;
    }
    regenerate();
  } catch (const std::exception& e) {
    log_exception(e);
  }
}

// ---- Value source --------------------------------------------------------------------------

const QString Excel_Source_Not_Loaded = QStringLiteral(
    "No spreadsheet is loaded. Load one with \u201cSpreadsheet...\u201d in the User Profile "
    "window; its columns are then offered here.");

void Barcode_Gen_Window::set_value_editable(bool editable) {
  // A bound value is read-only because it comes from its source; the series list and View button
  // are usable only then.
  dataText->setReadOnly(!editable);
  dataText_2D->setReadOnly(!editable);
  Batch_Series->setEnabled(!editable);
  view_series_btn->setEnabled(!editable);
}

bool Barcode_Gen_Window::fill_batch_series(int source) {
  // Source 0 gives an empty list, 1 the batch series names and 2 the spreadsheet column titles.
  QStringList items;
  if (source == 1) items = Get_datasheet_File_Name_Array();
  if (source == 2) items = Data_From_Excel::defaultInstance()->Column_Titles();
  // Blocked so that clearing and refilling the list does not count as picking a series.
  const QSignalBlocker block(Batch_Series);
  Batch_Series->clear();
  Batch_Series->addItems(items);
  Batch_Series->setCurrentIndex(-1);
  // No item is selected after a refill; callers select the one the binding names.
  designer_.Batch_Series = {items, -1};
  return !items.isEmpty();
}

void Barcode_Gen_Window::value_source_changed() {
  const int source = Data_source_type->currentIndex();
  if (source == 0) {
    set_value_editable(true);
    fill_batch_series(0);
  } else if (source == 1) {
    // With no series to offer, the choice is undone: the message is shown and the source list,
    // series list and editability go back to what binding_ holds.
    if (!fill_batch_series(1)) {
      platform::Message_Box(QStringLiteral("Please create batch processing series first."));
      // The list goes back to the source the run has, which the graphic will get on OK.
      const QSignalBlocker block(Data_source_type);
      select(Data_source_type, binding_.data_source_type);
      fill_batch_series(binding_.data_source_type);
      select(Batch_Series, binding_.data_source_type == 2 ? binding_.excel_col_indx
                                                          : designer_.Batch_Series.items.indexOf(
                                                                binding_.batch_list_name));
      set_value_editable(binding_.data_source_type == 0);
      return;
    }
    set_value_editable(false);
    if (!binding_.batch_list_name.isEmpty())
      select(Batch_Series, int(designer_.Batch_Series.items.indexOf(binding_.batch_list_name)));
  } else {
    // A column count of 1 or less counts as no spreadsheet loaded; only the source list is set
    // back, and the series list keeps its items.
    if (Data_From_Excel::defaultInstance()->Column_Count() <= 1) {
      // No spreadsheet is loaded: a list of "Row No." alone and an empty table would be all.
      platform::Message_Box(Excel_Source_Not_Loaded);
      const QSignalBlocker block(Data_source_type);
      select(Data_source_type, binding_.data_source_type);
      return;
    }
    set_value_editable(false);
    fill_batch_series(2);
    select(Batch_Series, binding_.excel_col_indx);
  }
  // designer_ and binding_ take the new source only after the checks above have passed.
  designer_.Data_source_type.index = source;
  designer_.Batch_Series.index = Batch_Series->currentIndex();
  binding_.data_source_type = source;
  // The source's first value replaces the shown value before the preview is encoded.
  show_bound_value();
  regenerate();
}

void Barcode_Gen_Window::batch_series_picked() {
  const int index = Batch_Series->currentIndex();
  const QString name = Trim_Str(Batch_Series->currentText());
  // A blank item, or a refusal from pass_barcode_control, leaves the binding unchanged.
  if (name.isEmpty() || !designer_.pass_barcode_control()) return;
  designer_.Batch_Series.index = index;
  if (Data_source_type->currentIndex() == 2) {
    // A spreadsheet column is bound by its index, while a series is bound by its name and its
    // index.
    binding_.excel_col_indx = index;
  } else {
    binding_.batch_list_name = name;
    binding_.batch_list_index = index;
  }
  show_bound_value();
  regenerate();
}

void Barcode_Gen_Window::show_bound_value() {
  QString sample;
  // A series needs a name; a spreadsheet needs more columns than one, and its value is taken from
  // the bound column.
  if (binding_.data_source_type == 1 && !binding_.batch_list_name.isEmpty()) {
    sample = Get_First_Value_Of_Dataset(binding_.batch_list_name);
  } else if (binding_.data_source_type == 2 &&
             Data_From_Excel::defaultInstance()->Column_Count() > 1) {
    sample = Data_From_Excel::defaultInstance()->Get_First_Value_Of_Excel_Binding(
        binding_.excel_col_indx);
  } else {
    return;  // a typed value, or no series or spreadsheet chosen yet: the value stays
  }
  // Both modes' value controls: a symbology of the other mode chosen later shows the same.
  designer_.dataText = sample;
  designer_.dataText_2D = sample;
  // Both editors are blocked so that setting their text runs no handler; the caller encodes once
  // afterwards.
  const QSignalBlocker block_line(dataText);
  const QSignalBlocker block_text(dataText_2D);
  if (dataText->text() != sample) dataText->setText(sample);
  if (dataText_2D->toPlainText() != sample) dataText_2D->setPlainText(sample);
}

void Barcode_Gen_Window::View_batch_Series_Button() {
  // For a spreadsheet the table window opens; otherwise the chosen series opens by its name.
  if (Data_source_type->currentIndex() == 2) {
    Data_Table_Window::defaultInstance()->Open_Wnd();
    return;
  }
  View_Data_Series::View_Series(Batch_Series->currentText());
}

// ---- Help ----------------------------------------------------------------------------------

namespace {
void show_help(const QString& title, const QString& text) {
  // An installed show_help hook gets the title and text; without one, a message box shows them
  // separated by a blank line.
  if (Barcode_Gen_Window::hooks().show_help)
    Barcode_Gen_Window::hooks().show_help(title, text);
  else
    platform::Message_Box(title + QStringLiteral("\n\n") + text);
}
}  // namespace

// Each help button below sends its own title and text through show_help.
void Barcode_Gen_Window::QR_Version_Help_Btn() {
  show_help(QStringLiteral("Version :"),
            QStringLiteral("Version is configuration or number of modules (combination of black "
                           "and white dots)."));
}
void Barcode_Gen_Window::QR_EC_Lvl_Help_Btn() {
  show_help(QStringLiteral("Error correction (EC) level :"),
            QStringLiteral("An error-correction mechanism is built in each symbol so that the "
                           "symbol can still be decoded even if it is damaged."));
}
void Barcode_Gen_Window::PDF_ec_lvl_Help_btn() {
  show_help(QStringLiteral("PDF EC Level :"),
            QStringLiteral("An error-correction mechanism is built in each symbol so that the "
                           "symbol can still be decoded even if it is damaged in PDF barcode."));
}
void Barcode_Gen_Window::DM_format_Help_btn() {
  show_help(QStringLiteral("Preferred Format :"),
            QStringLiteral("Preferred Mode determines the smallest size of the symbol."));
}
void Barcode_Gen_Window::DM_Encoding_Help_btn() {
  show_help(QStringLiteral("Encoding Mode :"),
            QStringLiteral("Encoding Mode is mode of compaction to encode data in the symbol."));
}
void Barcode_Gen_Window::DPI_Help_Label() {
  show_help(QStringLiteral("DPI (Dots Per Inch) :"),
            QStringLiteral("Dots per inch is a measure of the resolution of printers in terms of "
                           "Print Quality.\n\nBigger the DPI, Better the Print Quality. But File "
                           "size of image also increases, as you choose bigger DPI."));
}
