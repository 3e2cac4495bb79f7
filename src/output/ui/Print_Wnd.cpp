/*
 * Runs the print dialog, which offers a page from the installed printers, a card side, a grid of
 * cards with sizes, gaps and counts, a position pad and a live sheet preview. Each number is a
 * pair of a free-text field and an arrows-only stepper. Edits flow through pair_changed into
 * Check_Max_Cell_Value, which refits the shared Print_Layout and redraws. Open_Print_Wnd resets
 * everything from the design and then runs modally. Preview and Print both go through
 * Execute_Printing, which builds a Sheet_Job and either hands it to print_sheets or first shows it
 * in a Sheet_Preview_Window.
 */
#include "output/ui/Print_Wnd.h"

#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "model/Typed_Number.h"
#include "model/ui/Number_Field.h"
#include "output/Batch_Export.h"
#include "output/Preview_Drawings.h"
#include "output/Print_Run.h"
#include "output/Sheet_Layout.h"
#include "output/Sheet_Pages.h"
#include "output/ui/Card_Side_Choice.h"
#include "output/ui/Position_Pictures.h"
#include "output/ui/Sample_Preview.h"
#include "output/ui/Send_Modeless.h"
#include "output/ui/Sheet_Preview_Window.h"
#include "platform/Platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The dialog that defaultInstance hands out. It is set by the first construction and cleared by
// that object's destructor.
Print_Wnd* instance = nullptr;

QString Millimetres(float points) { return QString::asprintf("%0.2f", Points_to_MM_Convert(points)); }

// A typed number's value; a count keeps the integer part of a typed fraction.
// The fields take what their steppers hold ("1,5" as 1.5 where a comma can only be the
// decimal point; model/Typed_Number.h); 0 for no number.
double Field_Value(const QLineEdit* field) {
  return Typed_Number(field->text(), field->locale()).value_or(0);
}
int Field_Count(const QLineEdit* field) {
  // Values that are not finite, or whose magnitude is 2e9 or more, become 0 rather than
  // overflowing int. 3.7 gives 3 and -3.7 gives -3.
  const double value = Field_Value(field);
  return std::isfinite(value) && std::abs(value) < 2e9 ? int(value) : 0;
}

// Up to six significant digits: 12.5 stays "12.5", while 1234567 becomes "1.23457e+06".
QString Number_Text(double value) { return QString::number(value, 'g', 6); }

// What a stepper's number field says of a typed text it does not hold ("" when it holds it).
QString Refusal(const QAbstractSpinBox* stepper, const QString& typed) {
  // Any other stepper type refuses nothing.
  if (auto* whole = dynamic_cast<const Whole_Number_Field*>(stepper))
    return whole->Range_Message(typed);
  if (auto* decimal = dynamic_cast<const Decimal_Number_Field*>(stepper))
    return decimal->Range_Message(typed);
  return {};
}

// A spin box used as a stepper: its own text field (a second copy of the number beside
// the real field, clipped to a character or two) is hidden, and the box is as wide as its
// arrows. It still takes the focus, steps with the arrow keys and holds the value.
void Show_Only_Arrows(QAbstractSpinBox* stepper) {
  if (auto* text = stepper->findChild<QLineEdit*>()) text->hide();
  QStyleOptionSpinBox option;
  option.initFrom(stepper);
  option.buttonSymbols = stepper->buttonSymbols();
  option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
  option.frame = stepper->hasFrame();
  // Measures a nominal box 200 pixels wide, where the left edge of the up button gives the arrow
  // width. An up button starting at 182 gives 18, and a style that reports no button also falls
  // back to 18.
  option.rect = QRect(0, 0, 200, stepper->sizeHint().height());
  const QRect up = stepper->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                    QStyle::SC_SpinBoxUp, stepper);
  const int width = up.isValid() && up.width() > 0 ? 200 - up.left() : 18;
  stepper->setFixedWidth(width);
}

// On a CUPS printer Qt's page setup panel opens on the paper the printer's driver names as
// its default, whatever page the printer was given (orientation and margins it keeps), and
// OK hands that paper back. The panel is shown the paper chosen before, so that OK without
// a change keeps it. A paper the printer does not list is left to the panel.
void Show_Paper_In_Page_Setup(QPageSetupDialog& dialog, const QPageSize& paper) {
  // Finds the panel's paper combo by its object name; without one, nothing is changed.
  auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
  if (!sizes) return;
  for (int k = 0; k < sizes->count(); ++k) {
    const QVariant data = sizes->itemData(k);
    // Matches by equivalent size rather than by name, and stops at the first equivalent entry.
    if (data.canConvert<QPageSize>() && data.value<QPageSize>().isEquivalentTo(paper)) {
      sizes->setCurrentIndex(k);
      return;
    }
  }
}

// The print system's "sides" for the queue's own duplex setting, as the toolkit gives it.
QString Duplex_Sides(QPrinter::DuplexMode mode, QPageLayout::Orientation orientation) {
  switch (mode) {
    case QPrinter::DuplexNone: return QStringLiteral("one-sided");
    case QPrinter::DuplexAuto:
      // Automatic duplex follows the orientation: landscape turns on the short edge, portrait on
      // the long edge.
      return orientation == QPageLayout::Landscape ? QStringLiteral("two-sided-short-edge")
                                                   : QStringLiteral("two-sided-long-edge");
    case QPrinter::DuplexLongSide: return QStringLiteral("two-sided-long-edge");
    case QPrinter::DuplexShortSide: return QStringLiteral("two-sided-short-edge");
  }
  // Any other mode gives an empty string.
  return {};
}

}  // namespace

Print_Destination Print_Dialog_Destination(QPrinter& printer) {
  Print_Destination destination;
  // An output file name means the dialog printed to a PDF file, so the printer name stays empty;
  // otherwise the file stays empty.
  if (printer.outputFileName().isEmpty())
    destination.printer = printer.printerName();
  else
    destination.pdf_file = printer.outputFileName();
  destination.page = printer.pageLayout();
  destination.resolution = printer.resolution();
  destination.copies = printer.copyCount();
  destination.collate = printer.collateCopies();
  // The sides come from the printer's duplex mode and the page's own orientation.
  destination.sides = Duplex_Sides(printer.duplex(), destination.page.orientation());
  // The print system's options the dialog keeps in the print engine (page set, pages per
  // sheet, page ranges, the job's and the printer's own options), as name and value in turn.
  destination.options =
      printer.printEngine()->property(QPrintEngine::PrintEnginePropertyKey(0xfe00)).toStringList();
  // Reverse order and greyscale are appended as further name and value pairs after the engine's
  // own options.
  if (printer.pageOrder() == QPrinter::LastPageFirst)
    destination.options << QStringLiteral("outputorder") << QStringLiteral("reverse");
  if (printer.colorMode() == QPrinter::GrayScale)
    destination.options << QStringLiteral("print-color-mode") << QStringLiteral("monochrome");
  return destination;
}

Print_Wnd* Print_Wnd::defaultInstance() {
  // Built without a parent on first call; the constructor registers it as well.
  if (!instance) instance = new Print_Wnd;
  return instance;
}

Print_Wnd::Print_Wnd(QWidget* parent) : QDialog(parent) {
  // A dialog built directly also becomes the instance if there is none yet.
  if (!instance) instance = this;
  setObjectName(QStringLiteral("Print_Wnd"));
  setWindowTitle(QStringLiteral("Print Cards"));
  setStyleSheet(QStringLiteral("QDialog { background: rgb(241, 244, 250); }"));
  // Nine picture pairs, one normal and one selected per position, indexed like the buttons.
  for (int k = 0; k < 9; ++k) {
    position_images[k] = Position_Picture(Position_Picture_Names()[k]);
    position_images_sel[k] = Position_Picture(Position_Picture_Selected_Names()[k]);
  }

  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  outer->addLayout(left);

  // Printer and paper.
  auto* paper_box = new QGroupBox(QStringLiteral("Printer and paper"), this);
  auto* paper_form = new QFormLayout(paper_box);
  Printer_ComboBox = new QComboBox(paper_box);
  Printer_ComboBox->setObjectName(QStringLiteral("Printer_ComboBox"));
  paper_form->addRow(QStringLiteral("Printer:"), Printer_ComboBox);
  Orient_ComboBox = new QComboBox(paper_box);
  Orient_ComboBox->setObjectName(QStringLiteral("Orient_ComboBox"));
  Orient_ComboBox->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
  paper_form->addRow(QStringLiteral("Orientation:"), Orient_ComboBox);
  auto* paper_row = new QHBoxLayout;
  Paper_id = new QLabel(paper_box);
  Paper_id->setObjectName(QStringLiteral("Paper_id"));
  paper_row->addWidget(Paper_id, 1);
  auto* setup = new QPushButton(QStringLiteral("Page Setup..."), paper_box);
  setup->setObjectName(QStringLiteral("pagesetup"));
  paper_row->addWidget(setup);
  paper_form->addRow(QStringLiteral("Paper:"), paper_row);
  Size_id = new QLabel(paper_box);
  Size_id->setObjectName(QStringLiteral("Size_id"));
  paper_form->addRow(QStringLiteral("Size (mm):"), Size_id);
  auto* margins = new QHBoxLayout;
  // Each tuple gives the member to fill, its object name and its short caption.
  for (auto [label, name, title] :
       {std::tuple{&l_mar_id, "l_mar_id", "L"}, std::tuple{&r_mar_id, "r_mar_id", "R"},
        std::tuple{&t_mar_id, "t_mar_id", "T"}, std::tuple{&b_mar_id, "b_mar_id", "B"}}) {
    margins->addWidget(new QLabel(QString::fromLatin1(title) + QLatin1Char(':'), paper_box));
    *label = new QLabel(QStringLiteral("0"), paper_box);
    (*label)->setObjectName(QString::fromLatin1(name));
    margins->addWidget(*label);
  }
  margins->addStretch();
  paper_form->addRow(QStringLiteral("Margins (mm):"), margins);
  left->addWidget(paper_box);

  // Side.
  auto* side_box = new QGroupBox(QStringLiteral("Card side"), this);
  auto* side_layout = new QHBoxLayout(side_box);
  matrix_card_side = new QButtonGroup(this);
  matrix_card_side->setObjectName(QStringLiteral("matrix_card_side"));
  const char* side_titles[] = {"Both sides", "Front", "Back"};
  for (int row = 0; row < 3; ++row) {
    auto* button = new QRadioButton(QString::fromLatin1(side_titles[row]), side_box);
    matrix_card_side->addButton(button, row);
    side_layout->addWidget(button);
  }
  print_alignment = new QComboBox(side_box);
  print_alignment->setObjectName(QStringLiteral("print_alignment"));
  print_alignment->addItems({QStringLiteral("Front above back"), QStringLiteral("Front left of back")});
  side_layout->addWidget(print_alignment);
  left->addWidget(side_box);

  // Cells.
  auto* cells = new QGroupBox(QStringLiteral("Cards on the sheet"), this);
  auto* grid = new QGridLayout(cells);
  int grid_row = 0;
  // The field takes the typed number; its stepper, a number field (model/ui/Number_Field.h)
  // showing only its arrows, holds the value and says the range of a number it does not hold.
  auto add_pair = [&](const QString& title, const char* name, const QString& what,
                      const QString& unit, QLineEdit*& field, auto*& stepper, double max,
                      double step, int column) {
    field = new QLineEdit(cells);
    field->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Text"));
    field->setMaximumWidth(70);
    using Stepper = std::remove_reference_t<decltype(*stepper)>;
    using Field = std::conditional_t<std::is_same_v<Stepper, QSpinBox>, Whole_Number_Field,
                                     Decimal_Number_Field>;
    // A QSpinBox pointer gets a Whole_Number_Field, and a QDoubleSpinBox pointer gets a
    // Decimal_Number_Field.
    stepper = new Field(what, cells, unit);
    stepper->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Stepper"));
    // Every range starts at 0; rows, columns and copies are raised to 1 further down.
    stepper->setRange(0, max);
    stepper->setSingleStep(step);
    stepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    Show_Only_Arrows(stepper);
    // Each pair takes three grid columns (label, field, stepper), so pair column 1 starts at grid
    // column 3.
    grid->addWidget(new QLabel(title, cells), grid_row, column * 3);
    grid->addWidget(field, grid_row, column * 3 + 1);
    grid->addWidget(stepper, grid_row, column * 3 + 2);
  };
  add_pair(QStringLiteral("Card width (mm):"), "width", QStringLiteral("The card's width"),
           QStringLiteral(" mm"), width_Text, width_Stepper, 1000, 1, 0);
  add_pair(QStringLiteral("Card height (mm):"), "height", QStringLiteral("The card's height"),
           QStringLiteral(" mm"), height_Text, height_Stepper, 1000, 1, 1);
  ++grid_row;
  add_pair(QStringLiteral("Rows:"), "Row", QStringLiteral("The number of rows"), {}, Row_Text,
           Row_Stepper, 100, 1, 0);
  add_pair(QStringLiteral("Columns:"), "Col", QStringLiteral("The number of columns"), {}, Col_Text,
           Col_Stepper, 100, 1, 1);
  ++grid_row;
  add_pair(QStringLiteral("Horizontal gap (mm):"), "horz_mar", QStringLiteral("The horizontal gap"),
           QStringLiteral(" mm"), horz_mar_Text, horz_mar_Stepper, 500, 0.5, 0);
  add_pair(QStringLiteral("Vertical gap (mm):"), "vert_mar", QStringLiteral("The vertical gap"),
           QStringLiteral(" mm"), vert_mar_Text, vert_mar_Stepper, 500, 0.5, 1);
  ++grid_row;
  add_pair(QStringLiteral("Cards to print:"), "Total",
           QStringLiteral("The number of cards to print"), {}, Total_Text, Total_Stepper, 999999, 1,
           0);
  add_pair(QStringLiteral("Copies:"), "Copies", QStringLiteral("The number of copies"), {},
           Copies_Text, Copies_Stepper, 999, 1, 1);
  // A sheet has at least one row and one column, and a job at least one copy.
  Row_Stepper->setMinimum(1);
  Col_Stepper->setMinimum(1);
  Copies_Stepper->setMinimum(1);
  // Open_Print_Wnd does not reset the copies, so this 1 stays until the user changes it.
  Copies_Stepper->setValue(1);
  Copies_Text->setText(QStringLiteral("1"));
  left->addWidget(cells);

  // Position and options.
  auto* options = new QHBoxLayout;
  align_Gp_Bx = new QGroupBox(QStringLiteral("Position on the page"), this);
  align_Gp_Bx->setObjectName(QStringLiteral("align_Gp_Bx"));
  auto* positions = new QGridLayout(align_Gp_Bx);
  QToolButton** buttons[] = {&top_left_btn, &top_center_btn, &top_rite_btn,
                             &mid_left_btn, &mid_center_btn, &mid_rite_btn,
                             &bot_left_btn, &bot_center_btn, &bot_rite_btn};
  const char* button_names[] = {"top_left_btn", "top_center_btn", "top_rite_btn",
                                "mid_left_btn", "mid_center_btn", "mid_rite_btn",
                                "bot_left_btn", "bot_center_btn", "bot_rite_btn"};
  for (int k = 0; k < 9; ++k) {
    auto* button = new QToolButton(align_Gp_Bx);
    button->setObjectName(QString::fromLatin1(button_names[k]));
    button->setAutoRaise(true);
    button->setIconSize(QSize(36, 36));
    positions->addWidget(button, k / 3, k % 3);
    // Positions are numbered 1 to 9 row by row: the middle button, k 4, gives position 5.
    connect(button, &QToolButton::clicked, this, [this, k] { Position_Clicked(k + 1); });
    *buttons[k] = button;
  }
  options->addWidget(align_Gp_Bx);
  auto* checks = new QVBoxLayout;
  Auto_Center_chk_bx = new QCheckBox(QStringLiteral("Centre the cards on the page"), this);
  Auto_Center_chk_bx->setObjectName(QStringLiteral("Auto_Center_chk_bx"));
  Show_Margins = new QCheckBox(QStringLiteral("Outline the cards in the preview"), this);
  Show_Margins->setObjectName(QStringLiteral("Show_Margins"));
  print_with_batch_chk = new QCheckBox(QStringLiteral("One card per data series record"), this);
  print_with_batch_chk->setObjectName(QStringLiteral("print_with_batch_chk"));
  print_with_excel_chk = new QCheckBox(QStringLiteral("One card per spreadsheet row"), this);
  print_with_excel_chk->setObjectName(QStringLiteral("print_with_excel_chk"));
  for (QCheckBox* box : {Auto_Center_chk_bx, Show_Margins, print_with_batch_chk, print_with_excel_chk})
    checks->addWidget(box);
  // A 90 by 120 thumbnail of the preview, refreshed by Refresh_Preview.
  test_image_view = new QLabel(this);
  test_image_view->setObjectName(QStringLiteral("test_image_view"));
  test_image_view->setFixedSize(90, 120);
  test_image_view->setAlignment(Qt::AlignCenter);
  checks->addStretch();
  options->addLayout(checks, 1);
  options->addWidget(test_image_view);
  left->addLayout(options);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  // Made in the order they stand, which Tab follows.
  auto* cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_button->setObjectName(QStringLiteral("CancelButton"));
  // A click on Cancel leaves the focus where it is: a field holding a number it refuses is
  // not left (and the number not refused) before Cancel discards it.
  cancel_button->setFocusPolicy(Qt::TabFocus);
  auto* preview_button = new QPushButton(QStringLiteral("Preview"), this);
  preview_button->setObjectName(QStringLiteral("PreviewButton"));
  auto* print_button = new QPushButton(QStringLiteral("Print"), this);
  print_button->setObjectName(QStringLiteral("PrintButton"));
  print_button->setDefault(true);
  actions->addWidget(cancel_button);
  actions->addWidget(preview_button);
  actions->addWidget(print_button);
  left->addLayout(actions);

  Print_sclview = new QScrollArea(this);
  Print_sclview->setObjectName(QStringLiteral("Print_sclview"));
  Print_sclview->setBackgroundRole(QPalette::Button);
  // The preview reads the front picture and the card size through pointers, so later assignments
  // to these members show without setting them again.
  PrintView = new Sample_Preview;
  PrintView->Set_Front_Image(&front_image);
  PrintView->Set_Card_Size(&card_size);
  Print_sclview->setWidget(PrintView);
  Print_sclview->setMinimumSize(380, 480);
  outer->addWidget(Print_sclview, 1);

  // Wiring.
  auto pair = [this](QLineEdit* field, auto* stepper, void (Print_Wnd::*handler)()) {
    connect(field, &QLineEdit::editingFinished, this, handler);
    // steppers_ maps each field to its stepper, so eventFilter and settle_typed_number can
    // recognise pair fields.
    steppers_.insert(field, stepper);
    field->installEventFilter(this);  // Enter on a refused number does not go on to Print
    using Stepper = std::remove_reference_t<decltype(*stepper)>;
    // The value type of the signal follows the stepper: int for a QSpinBox, double otherwise.
    connect(stepper, qOverload<std::conditional_t<std::is_same_v<Stepper, QSpinBox>, int, double>>(
                         &Stepper::valueChanged),
            this, [this, handler, stepper] {
              if (stepper->hasFocus()) (this->*handler)();  // the user stepped
            });
  };
  pair(horz_mar_Text, horz_mar_Stepper, &Print_Wnd::Horz_Margin_Changed);
  pair(vert_mar_Text, vert_mar_Stepper, &Print_Wnd::Vert_Margin_Changed);
  pair(width_Text, width_Stepper, &Print_Wnd::Width_Changed);
  pair(height_Text, height_Stepper, &Print_Wnd::Height_Changed);
  pair(Row_Text, Row_Stepper, &Print_Wnd::Row_Changed);
  pair(Col_Text, Col_Stepper, &Print_Wnd::Col_Changed);
  pair(Total_Text, Total_Stepper, &Print_Wnd::Total_Val_Changed);
  pair(Copies_Text, Copies_Stepper, &Print_Wnd::Copies_Val_Changed);
  connect(Show_Margins, &QCheckBox::clicked, this, &Print_Wnd::Show_Margin_Checked);
  connect(Auto_Center_chk_bx, &QCheckBox::clicked, this, &Print_Wnd::Auto_Center_Checked);
  connect(print_with_batch_chk, &QCheckBox::clicked, this, &Print_Wnd::Print_With_Batch_Changed);
  connect(print_with_excel_chk, &QCheckBox::clicked, this, &Print_Wnd::Print_With_Excel_Changed);
  connect(matrix_card_side, &QButtonGroup::idClicked, this, &Print_Wnd::card_side_CellClick);
  // activated fires only on a choice the user makes, so the setCurrentIndex calls in
  // Set_values_From_Printer do not loop back here.
  for (QComboBox* combo : {Printer_ComboBox, Orient_ComboBox, print_alignment})
    connect(combo, qOverload<int>(&QComboBox::activated), this,
            [this, combo] { comboBoxSelectionDidChange(combo); });
  connect(setup, &QPushButton::clicked, this, &Print_Wnd::pagesetup);
  connect(preview_button, &QPushButton::clicked, this, &Print_Wnd::PreviewButtonPressed);
  connect(print_button, &QPushButton::clicked, this, &Print_Wnd::PrintButtonPressed);
  connect(cancel_button, &QPushButton::clicked, this, &Print_Wnd::CancelButtonPressed);

  // The print info starts as the default printer's (or a plain A4 page without printers).
  const QPrinterInfo default_printer = QPrinterInfo::defaultPrinter();
  // Without printers the given A4 portrait page is kept as it is; with a default printer, that
  // printer lays it out.
  print_info_ = Print_Info_For(default_printer.isNull() ? QString() : default_printer.printerName(),
                               QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
}

Print_Wnd::~Print_Wnd() {
  // Only the registered instance clears the pointer.
  if (instance == this) instance = nullptr;
  // The shared progress sheet was lent to this dialog by a print; it outlives the dialog.
  if (auto* progress = findChild<Send_Modeless*>(QString(), Qt::FindDirectChildrenOnly))
    progress->setParent(nullptr);
}

// With a printer, the page comes back as that printer lays out the requested size and orientation.
// Without one, the given page is taken unchanged.
Print_Info Print_Wnd::Print_Info_For(const QString& printer_name, const QPageLayout& page) {
  Print_Info info;
  info.printer = printer_name;
  if (printer_name.isEmpty()) {
    info.page = page;
    return info;
  }
  QPrinter printer(QPrinterInfo::printerInfo(printer_name), QPrinter::HighResolution);
  printer.setPageSize(page.pageSize());
  printer.setPageOrientation(page.orientation());
  info.page = printer.pageLayout();
  return info;
}

void Print_Wnd::setPrintInfo(const Print_Info& info) {
  // An equal info is left alone.
  if (info == print_info_) return;
  print_info_ = info;
}

bool Print_Wnd::Open_Print_Wnd() {
  Sheet_Layout& l = Print_Layout();
  try {
    // loading keeps Refresh_Preview from drawing while the fields are reset one by one.
    l.loading = true;
    matrix_card_side->button(1)->setChecked(true);
    card_side_str = QStringLiteral("F");
    Offer_Front_Only(matrix_card_side, CARD_SIDE_STR == QLatin1String("1"));
    l.Print_Card_Side = QStringLiteral("F");
    l.Print_Card_Algn = QStringLiteral("U");
    print_alignment->setCurrentIndex(0);
    print_alignment->setEnabled(false);
    l.auto_center_flag = false;
    l.Show_margin_rect = true;
    Auto_Center_chk_bx->setChecked(false);
    Show_Margins->setChecked(true);
    l.Print_Row = l.Print_Col = l.Total_Label = 1;
    l.barcode_counter = 0;

    // Rendering a side may change Card_Front_Or_Back, so the side shown before is put back
    // afterwards. Without a render hook both pictures are empty.
    const int side_before = Card_Front_Or_Back;
    back_image = hooks.render_side ? hooks.render_side(1) : Picture();
    front_image = hooks.render_side ? hooks.render_side(0) : Picture();
    Card_Front_Or_Back = side_before;

    print_with_batch_chk->setEnabled(Use_Data_Sheet_Values);
    print_with_batch_chk->setChecked(Use_Data_Sheet_Values);
    print_with_excel_chk->setEnabled(Use_Excel_Binding_Values);
    print_with_excel_chk->setChecked(Use_Excel_Binding_Values);
    // With a data source, the total is the record count and cannot be stepped above it. Otherwise
    // the limit is 999999.
    if (Use_Data_Sheet_Values || Use_Excel_Binding_Values) {
      l.Total_Label = Total_Batch_Excel_Card;
      Total_Stepper->setMaximum(Total_Batch_Excel_Card);
    } else {
      Total_Stepper->setMaximum(999999);
    }
    set_count(l.Total_Label);

    // The card's own size: a card too large for a picture of it prints all the same (as
    // drawing), so its size never comes from its picture alone.
    card_size = hooks.card_size ? hooks.card_size() : QSizeF();
    // A size that is missing, zero or negative falls back to the size of the front picture, or to
    // 0 by 0 when there is no picture.
    if (!(card_size.width() > 0 && card_size.height() > 0))
      card_size = front_image.isNull() ? QSizeF(0, 0) : front_image.size();
    const QSizeF card = card_size;
    l.label_width = float(card.width());
    l.label_hight = float(card.height());
    for (auto [field, stepper, value] :
         {std::tuple{width_Text, width_Stepper, Points_to_MM_Convert(l.label_width)},
          std::tuple{height_Text, height_Stepper, Points_to_MM_Convert(l.label_hight)},
          std::tuple{horz_mar_Text, horz_mar_Stepper, 0.0f},
          std::tuple{vert_mar_Text, vert_mar_Stepper, 0.0f}}) {
      // Sizes show in millimetres with two decimals; the gaps start at 0.
      field->setText(QString::asprintf("%0.2f", value));
      stepper->setValue(value);
    }
    for (auto [field, stepper] : {std::pair{Row_Text, Row_Stepper}, std::pair{Col_Text, Col_Stepper}}) {
      field->setText(QStringLiteral("1"));
      stepper->setValue(1);
    }
    for (QLabel* margin : {l_mar_id, r_mar_id, t_mar_id, b_mar_id}) margin->setText(QStringLiteral("0"));
    horz_mar_Stepper->setEnabled(true);
    vert_mar_Stepper->setEnabled(true);
    align_Gp_Bx->setEnabled(true);
    // Position 1 is the top-left button.
    l.label_align_val = 1;
    Set_Reset_Alignemnt_Image();

    Printer_ComboBox->clear();
    Printer_ComboBox->addItems(QPrinterInfo::availablePrinterNames());
    if (Printer_ComboBox->count() > 0) {
      // The printer chosen before is kept if it is still installed. Otherwise the first listed
      // printer takes over with the same page.
      const int keep = Printer_ComboBox->findText(print_info_.printer);
      Printer_ComboBox->setCurrentIndex(keep >= 0 ? keep : 0);
      if (keep < 0) print_info_ = Print_Info_For(Printer_ComboBox->itemText(0), print_info_.page);
    }
    Set_values_From_Printer();
    // loading is cleared before the refresh so that the refresh draws.
    l.loading = false;
    Refresh_Preview();
  } catch (const std::exception& error) {
    // loading is cleared on failure too, and the dialog is then not shown.
    l.loading = false;
    Show_NSLog_Message(QString::fromUtf8(error.what()));
    Show_MessageBox(QString::fromUtf8(error.what()));
    return false;
  }
  // Only a successful preparation runs the dialog, and it returns true whichever button ended it.
  platform::Run_Modal(this);
  hide();
  return true;
}

void Print_Wnd::Set_values_From_Printer() {
  Sheet_Layout& l = Print_Layout();
  const QPageLayout& page = print_info_.page;
  Paper_id->setText(page.pageSize().name());
  const QRectF full = page.fullRect(QPageLayout::Point);
  // The preview is sized to the full page in points, rounded up: an A4 page of 595.28 by 841.89
  // points gives 596 by 842.
  PrintView->setFixedSize(int(std::ceil(full.width())), int(std::ceil(full.height())));
  Size_id->setText(QString::asprintf("%.2f x %.2f", Points_to_MM_Convert(float(full.width())),
                                     Points_to_MM_Convert(float(full.height()))));
  Orient_ComboBox->setCurrentIndex(page.orientation() == QPageLayout::Portrait ? 0 : 1);
  // The four margins come from the gap between the full page and its printable area.
  Set_Margins_From_Printable_Area(l, full.size(), page.paintRect(QPageLayout::Point));
  l_mar_id->setText(Millimetres(l.Left_Mar));
  r_mar_id->setText(Millimetres(l.Rite_Mar));
  t_mar_id->setText(Millimetres(l.Top_Mar));
  b_mar_id->setText(Millimetres(l.Bot_Mar));
  Refresh_Preview();
}

void Print_Wnd::Check_Max_Cell_Value() {
  Sheet_Layout& l = Print_Layout();
  // Width and height come from the steppers, while gaps and counts come from the typed fields. A
  // typed gap therefore counts even before its stepper has taken it.
  Refit_Fields fields;
  fields.width_mm = float(width_Stepper->value());
  fields.height_mm = float(height_Stepper->value());
  fields.horz_gap_mm = float(Field_Value(horz_mar_Text));
  fields.vert_gap_mm = float(Field_Value(vert_mar_Text));
  fields.rows = Field_Count(Row_Text);
  fields.columns = Field_Count(Col_Text);
  fields.auto_center = Auto_Center_chk_bx->isChecked();
  fields.data_source_in_use = Use_Data_Sheet_Values || Use_Excel_Binding_Values;
  // Without paper, the fields are read but nothing is refitted or redrawn.
  if (!l.Has_Paper()) return;
  const Refit_Result result = Refit_Sheet(l, fields, card_side_str);
  // Refit_Sheet may change rows, columns or the total; only the ones it flags are written back to
  // the fields.
  if (result.show_columns) {
    Col_Text->setText(QString::number(result.columns));
    Col_Stepper->setValue(result.columns);
  }
  if (result.show_rows) {
    Row_Text->setText(QString::number(result.rows));
    Row_Stepper->setValue(result.rows);
  }
  if (result.show_total) set_count(l.Total_Label);
  Refresh_Preview();
}

void Print_Wnd::set_count(int count) {
  Total_Text->setText(QString::number(count));
  Total_Stepper->setValue(count);
}

void Print_Wnd::Refresh_Preview() {
  const Sheet_Layout& l = Print_Layout();
  // Nothing is drawn without paper or while Open_Print_Wnd is still resetting.
  if (!l.Has_Paper() || l.loading) return;
  // Every refresh scrolls the preview back to its top.
  if (QScrollBar* bar = Print_sclview->verticalScrollBar()) bar->setValue(0);
  PrintView->update();
  // The thumbnail is the preview's own image, scaled into the label with its aspect ratio kept.
  const QImage snapshot = PrintView->imageRepresentation();
  test_image_view->setPixmap(
      QPixmap::fromImage(snapshot.scaled(test_image_view->size(), Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation)));
}

void Print_Wnd::Set_Reset_Alignemnt_Image() {
  const int chosen = Print_Layout().label_align_val;
  // A value outside 1 to 9 leaves the icons as they were.
  if (chosen < 1 || chosen > 9) return;
  QToolButton* buttons[] = {top_left_btn, top_center_btn, top_rite_btn, mid_left_btn, mid_center_btn,
                            mid_rite_btn, bot_left_btn, bot_center_btn, bot_rite_btn};
  for (int k = 0; k < 9; ++k)
    buttons[k]->setIcon(QPixmap::fromImage(k + 1 == chosen ? position_images_sel[k] : position_images[k]));
}

void Print_Wnd::Verify_Card_Count() {
  // The unchecked sources are cleared between the two hooks, so the recount sees only the sources
  // the user kept.
  if (hooks.batch_check) hooks.batch_check();
  if (!print_with_batch_chk->isChecked()) Use_Data_Sheet_Values = false;
  if (!print_with_excel_chk->isChecked()) Use_Excel_Binding_Values = false;
  if (hooks.recount) hooks.recount();
}

// ---- Pairs and handlers ---------------------------------------------------------------------

bool Print_Wnd::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return or Enter in a pair field holding a refused number is consumed, so the default Print
    // button is not pressed.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && steppers_.contains(watched) &&
        refused(static_cast<QLineEdit*>(watched), steppers_.value(watched)))
      return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool Print_Wnd::refused(QLineEdit* field, QAbstractSpinBox* stepper) {
  const QString refusal = Refusal(stepper, field->text());
  // A number the stepper holds passes.
  if (refusal.isEmpty()) return false;
  // While a refusal box is already up, a second refusal, such as one caused by the focus moving as
  // the box opens, is swallowed without a word.
  if (refusing_) return true;
  if (discarding_) {
    // The dialog is being closed (Cancel, Escape, the close button): what was typed is let
    // go without a word as the focus leaves the field.
    field->setText(stepper->text());
    return true;
  }
  // refusing_ spans the message box, during which focus changes can fire editingFinished again.
  refusing_ = true;
  field->setText(stepper->text());  // the value it keeps
  Show_MessageBox(refusal);
  // The focus goes back to the field with its text selected, ready to be typed over.
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
  refusing_ = false;
  return true;
}

bool Print_Wnd::settle_typed_number() {
  // Only a pair field that has the focus can hold a number still waiting; anything else passes.
  auto* field = qobject_cast<QLineEdit*>(focusWidget());
  if (!field || !steppers_.contains(field)) return true;
  if (refused(field, steppers_.value(field))) return false;
  emit field->editingFinished();  // the pair takes the number and the sheet is fitted again
  return true;
}

void Print_Wnd::pair_changed(QObject* from, QLineEdit* field, QDoubleSpinBox* stepper) {
  // A change from the stepper writes its value into the field. A change from the field sets the
  // stepper unless the number is refused, in which case refused has already put the kept value
  // back in the field.
  if (from == stepper) field->setText(Number_Text(stepper->value()));
  else if (!refused(field, stepper))
    stepper->setValue(Field_Value(field));
}

void Print_Wnd::pair_changed(QObject* from, QLineEdit* field, QSpinBox* stepper) {
  // A count takes the integer part: "3.9" sets the stepper to 3.
  if (from == stepper) field->setText(QString::number(stepper->value()));
  else if (!refused(field, stepper))
    stepper->setValue(Field_Count(field));
}

void Print_Wnd::Horz_Margin_Changed() {
  pair_changed(sender(), horz_mar_Text, horz_mar_Stepper);
  Check_Max_Cell_Value();
}
void Print_Wnd::Vert_Margin_Changed() {
  pair_changed(sender(), vert_mar_Text, vert_mar_Stepper);
  Check_Max_Cell_Value();
}
void Print_Wnd::Width_Changed() {
  pair_changed(sender(), width_Text, width_Stepper);
  Check_Max_Cell_Value();
}
void Print_Wnd::Height_Changed() {
  pair_changed(sender(), height_Text, height_Stepper);
  Check_Max_Cell_Value();
}
void Print_Wnd::Row_Changed() {
  pair_changed(sender(), Row_Text, Row_Stepper);
  Check_Max_Cell_Value();
}
void Print_Wnd::Col_Changed() {
  pair_changed(sender(), Col_Text, Col_Stepper);
  Check_Max_Cell_Value();
}
// Total and copies change no layout, so no refit follows.
void Print_Wnd::Total_Val_Changed() { pair_changed(sender(), Total_Text, Total_Stepper); }
void Print_Wnd::Copies_Val_Changed() { pair_changed(sender(), Copies_Text, Copies_Stepper); }

void Print_Wnd::Show_Margin_Checked() {
  Print_Layout().Show_margin_rect = Show_Margins->isChecked();
  Refresh_Preview();
}

void Print_Wnd::Auto_Center_Checked() {
  const bool on = Auto_Center_chk_bx->isChecked();
  Print_Layout().auto_center_flag = on;
  // While centring is on, the gap steppers and the position pad are disabled; their typed fields
  // stay editable.
  horz_mar_Stepper->setEnabled(!on);
  vert_mar_Stepper->setEnabled(!on);
  align_Gp_Bx->setEnabled(!on);
  Check_Max_Cell_Value();
}

void Print_Wnd::Position_Clicked(int position) {
  Print_Layout().label_align_val = position;
  Set_Reset_Alignemnt_Image();
  Refresh_Preview();
}

void Print_Wnd::card_side_CellClick() {
  const int row = matrix_card_side->checkedId();
  // Maps rows to side codes as the export dialog does: 0 BOTH, 1 F, anything else B.
  card_side_str = row == 0 ? QStringLiteral("BOTH") : row == 1 ? QStringLiteral("F") : QStringLiteral("B");
  Print_Layout().Print_Card_Side = card_side_str;
  // The front-above or front-left arrangement is offered only for both sides.
  print_alignment->setEnabled(row == 0);
  Check_Max_Cell_Value();
}

void Print_Wnd::comboBoxSelectionDidChange(QComboBox* combo) {
  try {
    if (combo == Printer_ComboBox) {
      // A new printer lays out the current page again for itself.
      print_info_ = Print_Info_For(Printer_ComboBox->currentText(), print_info_.page);
      Set_values_From_Printer();
    } else if (combo == Orient_ComboBox) {
      // The orientation is set on the stored page directly, and then the labels, margins and fit
      // follow it.
      print_info_.page.setOrientation(Orient_ComboBox->currentIndex() == 0 ? QPageLayout::Portrait
                                                                           : QPageLayout::Landscape);
      Set_values_From_Printer();
      Check_Max_Cell_Value();
    } else if (combo == print_alignment) {
      // U stands for front above back, L for front left of back.
      Print_Layout().Print_Card_Algn =
          print_alignment->currentIndex() == 0 ? QStringLiteral("U") : QStringLiteral("L");
      Check_Max_Cell_Value();
    }
  } catch (const std::exception& error) {
    Show_NSLog_Message(QString::fromUtf8(error.what()));
  }
}

void Print_Wnd::pagesetup() {
  // The panel edits a printer built from the stored info, and only OK copies its layout back.
  QPrinter printer(QPrinterInfo::printerInfo(print_info_.printer), QPrinter::HighResolution);
  printer.setPageLayout(print_info_.page);
  QPageSetupDialog dialog(&printer, this);
  Show_Paper_In_Page_Setup(dialog, print_info_.page.pageSize());
  if (platform::Run_Modal(&dialog) != QDialog::Accepted) return;
  print_info_.page = printer.pageLayout();
  Set_values_From_Printer();
  Check_Max_Cell_Value();
}

void Print_Wnd::Print_With_Batch_Changed() {
  Verify_Card_Count();
  // Either source checked gives the record count; neither gives a single card.
  Sheet_Layout& l = Print_Layout();
  l.Total_Label = print_with_batch_chk->isChecked() || print_with_excel_chk->isChecked()
                      ? int(Total_Batch_Excel_Card)
                      : 1;
  set_count(l.Total_Label);
}

void Print_Wnd::Print_With_Excel_Changed() { Print_With_Batch_Changed(); }

void Print_Wnd::CancelButtonPressed() {
  discarding_ = true;  // the focus leaves the field being typed into as the dialog hides
  hide();
  // discarding_ is cleared before the modal run ends, so a later opening refuses numbers again.
  discarding_ = false;
  platform::Stop_Modal(this, 0);
}

// ---- Printing -------------------------------------------------------------------------------

bool Print_Wnd::Paint_Sheets(QPrinter& printer, Sheet_Pages& pages, bool preview) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // Pages are drawn in points, and the scale turns them into device pixels: 600 dpi gives a factor
  // of about 8.33.
  const double scale = printer.resolution() / 72.0;
  // Page numbers start at 1, and every page after the first starts a new printer page.
  const int count = pages.Page_Count(preview);
  for (int page = 1; page <= count; ++page) {
    if (page > 1) printer.newPage();
    painter.resetTransform();
    painter.scale(scale, scale);
    pages.Paint_Page(painter, page);
  }
  // False if the painter could not begin on the printer or could not end.
  return painter.end();
}

std::unique_ptr<QPrinter> Print_Wnd::Job_Printer(const Print_Info& info, int copies) {
  auto printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(info.printer),
                                            QPrinter::HighResolution);
  printer->setPageLayout(info.page);
  // With full page on, coordinates start at the corner of the paper rather than inside the
  // printer's margins.
  printer->setFullPage(true);
  printer->setDocName(QStringLiteral("Cards"));
  // At least one copy, even for 0 or a negative count.
  printer->setCopyCount(std::max(1, copies));
  return printer;
}

void Print_Wnd::Execute_Printing(bool preview) {
  // A number still being typed is taken first, and a refused number stops here.
  if (!settle_typed_number()) return;
  Sheet_Layout& l = Print_Layout();
  if (!l.Has_Paper()) return;
  if (const QString refusal = hooks.series_refusal ? hooks.series_refusal() : QString();
      !refusal.isEmpty()) {
    Show_MessageBox(refusal);
    return;
  }
  const float pw = float(l.paper.width()), ph = float(l.paper.height());
  // Warns when one card plus both margins and one gap exceeds the paper, in the layout's own unit.
  // For example, 200 wide with margins of 6 and 6 gives 212, which is more than a paper 210 wide.
  if (l.label_width + l.Left_Mar + l.Rite_Mar + l.horz_mar > pw ||
      l.label_hight + l.Top_Mar + l.Bot_Mar + l.vert_mar > ph) {
    if (!Show_YES_NO_MessageBox(QStringLiteral(
            "'Card Size' is bigger than selected 'Paper Size' or drawn label may be out of margin "
            "area.\n\nDo you want to continue?")))
      return;
  }
  l.barcode_counter = 0;
  // The total comes from the typed field rather than the stepper, and is stored in both totals.
  l.Total_Label = l.Total_Label_Real = Field_Count(Total_Text);
  if (l.Total_Label <= 0) {
    Show_MessageBox(QStringLiteral("There is no barcode to print."));
    return;
  }
  Sheet_Job job;
  job.layout = l;
  const bool records = Use_Data_Sheet_Values || Use_Excel_Binding_Values;
  // One snapshot of the design per job: the printer gets its sides and records as drawings.
  std::shared_ptr<Record_Renderer> renderer =
      hooks.record_renderer ? hooks.record_renderer() : nullptr;
  // With a renderer both sides are drawn by it; otherwise they come from the pictures made when
  // the dialog opened.
  if (renderer) {
    job.front_image = renderer->Draw(-1, Card_Side::Front);
    job.back_image = renderer->Draw(-1, Card_Side::Back);
  } else {
    job.front_image = Card_Drawing(front_image);
    job.back_image = Card_Drawing(back_image);
  }
  // The record count is set only when a data source is in use and a renderer exists.
  if (records && renderer) job.record_count = Total_Batch_Excel_Card;
  // The front's pictures are checked when printing both sides or the front, and the back's
  // pictures when printing both sides or any side other than F.
  unreadable_pictures_ =
      renderer ? renderer->Unreadable_Design_Pictures(
                     l.Both() || l.Print_Card_Side == QLatin1String("F"),
                     l.Both() || l.Print_Card_Side != QLatin1String("F"))
               : QStringList();
  // Without records, the renderer is dropped after the picture check, so the job uses only its
  // fixed drawings.
  if (!records) renderer.reset();

  if (!preview) {
    print_sheets(std::move(job), renderer);
    return;
  }

  // The preview shows the same job as the printer gets it, the cards as drawings: what a
  // sheet holds, every edge of every card included, at any zoom (a card picture shrunk on
  // the screen loses lines thinner than its steps). A Print chosen in it prints the job
  // whole.
  const Sheet_Job print_job = job;
  // Every card it shows is kept while it is open: their pictures are read at the size that
  // keeps them all within one budget. They are drawn before it opens, by workers behind the
  // progress sheet, whose Stop (or the end of the program) gives the preview up.
  if (renderer) {
    // The drawings use the same renderer, layout and record count as the job.
    Preview_Drawings drawings(renderer, job.layout, job.record_count);
    Send_Modeless* progress = Send_Modeless::defaultInstance();
    progress->Start_Run(this, drawings.Record_Count(), QStringLiteral("%d / %d Card"),
                        Send_Modeless::Preview_Stop_Question);
    drawings.start();
    drawings.waitForFinished();
    progress->End_Run();
    if (!drawings.isFinished()) return;  // the application is ending: the workers stop
    // A stopped preview clears the shared stop flag, writes the data back and opens nothing.
    if (drawings.stopped()) {
      Stop_SMS_Sending_Now = false;
      if (hooks.write_back) hooks.write_back();
      return;
    }
    job.record_picture = drawings.Record_Pictures();
  }
  // Owned here so that a Print chosen in the preview can release the pages before the job is drawn
  // again.
  auto kept_pages = std::make_unique<Sheet_Pages>(std::move(job));
  Sheet_Pages& pages = *kept_pages;
  // The preview's pages (every sheet it shows, with the cards' pictures) are kept by the
  // printer it painted on until that goes.
  std::unique_ptr<QPrinter> printer = Job_Printer(print_info_, 1);
  bool started = true;
  bool cut = false;
  // Counting the preview pages also reports whether the preview was cut short.
  pages.Page_Count(true, &cut);
  if (cut)
    Show_MessageBox(QStringLiteral(
        "For Qualitative and Performance reason, previewer shows print previews of only first 50 "
        "sheets. However, printing has no such restriction."));
  // Stays Closed unless the preview reports that Print was chosen.
  int code = Sheet_Preview_Window::Closed;
  {
    // started stays true only while every paint request of the window succeeds.
    Sheet_Preview_Window window(printer.get(), this);
    preview_dialog = &window;
    connect(&window, &Sheet_Preview_Window::paintRequested, this,
            [&](QPrinter* target) { started = Paint_Sheets(*target, pages, true) && started; });
    code = platform::Run_Modal(&window);
  }
  // The data is written back whether the preview printed or only closed.
  if (records && hooks.write_back) hooks.write_back();
  // A failed paint is reported after the window closes, and no notes follow it.
  if (!started) {
    Show_MessageBox(QStringLiteral("The print job could not be started on the printer \"%1\".")
                        .arg(print_info_.printer));
    return;
  }
  // A Print chosen in the preview says what its job printed, the cards the preview showed
  // included; a preview closed without printing says what its cards lacked.
  if (code == Sheet_Preview_Window::Print_Chosen) {
    // The preview's pages and drawings go before the job is drawn anew for the printer.
    printer.reset();
    // The copy print_job made before the preview is what gets printed.
    kept_pages.reset();
    print_sheets(print_job, renderer);
    return;
  }
  QStringList notes;
  // Each kind of lack becomes its own paragraph: empty frames, unreadable design pictures and card
  // pictures that failed to draw.
  if (pages.Incomplete_Count() > 0)
    notes << Empty_Frame_Paragraph(pages.Incomplete_Count(), pages.Cards_Painted(),
                                   pages.Incomplete_Records(), QStringLiteral("shown"));
  if (!unreadable_pictures_.isEmpty()) notes << Design_Pictures_Paragraph(unreadable_pictures_);
  if (pages.Failure_Count() > 0)
    notes << QStringLiteral("%1 card pictures could not be drawn and show the design instead:\n%2")
                 .arg(pages.Failure_Count())
                 .arg(pages.Failures().join(QLatin1Char('\n')));
  if (!notes.isEmpty()) Show_MessageBox(notes.join(QStringLiteral("\n\n")));
}

void Print_Wnd::print_sheets(Sheet_Job job, const std::shared_ptr<Record_Renderer>& renderer) {
  const bool records = Use_Data_Sheet_Values || Use_Excel_Binding_Values;
  // Copies are clamped between 1 and the stepper's maximum: a typed 0 prints one copy, and 5000
  // prints 999.
  const int copies = std::clamp(Field_Count(Copies_Text), 1, Copies_Stepper->maximum());
  const QPrinterInfo printer = QPrinterInfo::printerInfo(print_info_.printer);
  if (printer.isNull()) {  // the queue is gone (or the print system with it)
    Show_MessageBox(QStringLiteral("The print job could not be started on the printer \"%1\".")
                        .arg(print_info_.printer));
    return;
  }
  // The run spools the job itself and hands it over only once written whole.
  Print_Destination destination;
  destination.printer = print_info_.printer;
  destination.page = print_info_.page;
  destination.copies = copies;
  // The sides follow the queue's default duplex mode; this dialog offers no duplex choice.
  destination.sides = Duplex_Sides(printer.defaultDuplexMode(), print_info_.page.orientation());
  // The run gets the renderer as a plain pointer; the caller's shared pointer keeps it alive until
  // print_sheets returns.
  Print_Run run(std::move(job), renderer.get(), std::move(destination));
  // The progress sheet covers the dialog while the job runs; its Stop ends the job after
  // the sheet being painted.
  Send_Modeless* progress = Send_Modeless::defaultInstance();
  progress->Start_Print_Run(this, run);
  // runStarting lets a listener see the run before it starts.
  emit runStarting(&run);
  run.start();
  // Blocks until the run ends, and the progress sheet is ended either way.
  run.waitForFinished();
  progress->End_Run();
  if (!run.isFinished()) return;  // the application is ending: the run stops and waits
  // The data is written back only for a run that finished.
  if (records && hooks.write_back) hooks.write_back();
  QString message = Print_Result_Message(run.result(), print_info_.printer, copies);
  // A stop the print system overtook (it took the job while the user was asked) did not
  // keep the job from the printer: said first.
  if (progress->Stop_Overtaken() && run.result().closed && !run.result().withdrawn &&
      !run.result().stop_too_late && run.result().queue_stop == Queue_Stop::None)
    message = Print_Overtaken_Message(print_info_.printer) + QStringLiteral("\n\n") + message;
  // Pictures that gave no picture leave their frames empty on every card the job carries.
  if (run.result().closed && run.result().sent > 0)
    message = With_Design_Pictures(message, unreadable_pictures_);
  Show_NSLog_Message(message);
  Show_MessageBox(message);
}

QString Print_Wnd::Find_Papaer_Name_From_Size(const QString& width, const QString& height) {
  static const std::pair<const char*, const char*> rows[] = {
      {"297.00 x 420.00", "A3"},          {"210.00 x 297.00", "A4"},
      {"148.00 x 210.00", "A5"},          {"176.00 x 250.00", "B5"},
      {"105.00 x 241.00", "Envelope #10"}, {"120.00 x 235.00", "Envelope Choukei 3"},
      {"110.00 x 220.00", "Envelope DL"}, {"182.00 x 257.00", "JIS B5"},
      {"197.00 x 273.00", "ROC 16K"},     {"330.00 x 483.00", "Super B/A3"},
      {"279.00 x 432.00", "Tabloid"},     {"305.00 x 457.00", "Tabloid Oversize"},
      {"216.00 x 356.00", "US Legal"},    {"216.00 x 279.00", "US Letter"},
      {"215.90 x 279.40", "Letter"},      {"100.00 x 148.00", "Postcard"},
      {"184.00 x 267.00", "Executive"}};
  // An empty width or height names no paper.
  if (width.isEmpty() || height.isEmpty()) return {};
  QString name;
  for (const auto& [size, paper] : rows) {
    const QString text = QString::fromLatin1(size);
    // A row matches when its text contains both strings, in either order, so "297.00" with
    // "210.00" finds A4, as "210.00" with "297.00" does. A later match replaces an earlier one,
    // except Executive, which is returned at once.
    if (text.contains(width) && text.contains(height)) {
      name = QString::fromLatin1(paper);
      if (name == QLatin1String("Executive")) return name;
    }
  }
  return name;
}
