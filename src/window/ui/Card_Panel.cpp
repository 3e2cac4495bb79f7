/*
 * Builds the card side panel's controls into the window's three card pages, loads them from a
 * side's Card_Property, and writes them back whenever one changes. Each build method lays out one
 * page and connects its controls to handlers. Most handlers end in Update_Card_Graphics, which
 * gathers values() and passes them to Write_Card_Panel for the current side, then stores the card
 * bounds and refreshes the canvas. The shared flag Not_Draw_Only_Prop_Change makes
 * Update_Card_Graphics, Apply_Size_Clicked and Update_All_Card_Content return at once, so Load can
 * set controls without their signals writing back. The all-text colour and font are compared with
 * what Load remembered to decide whether the current side's texts are restyled.
 */
#include "window/ui/Card_Panel.h"

#include "canvas/Card_Base.h"
#include "model/Card_Property.h"
#include "model/Common_Functions.h"
#include "model/Fonts.h"
#include "model/Shared_Design_State.h"
#include "model/ui/Number_Field.h"
#include "model/ui/Set_Obj_Enabled.h"
#include "platform/Platform.h"
#include "window/Card_Units.h"
#include "window/Panel_Writeback.h"
#include "window/ui/CRDWindowController.h"
#include "window/ui/Color_Well.h"
#include "window/ui/Panel_Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace {

// findText gives -1 for text the combo lacks, and setCurrentIndex(-1) leaves the combo with no
// current item rather than keeping the previous one.
void select_value(QComboBox* combo, const QString& value) {
  combo->setCurrentIndex(combo->findText(value));
}

}  // namespace

// The panel is a child of the window, so Qt deletes it with the window. The default all-text font
// is set before the pages are built, and each build method connects only its own controls.
Card_Panel::Card_Panel(CRDWindowController& window) : QObject(&window), window_(window) {
  setObjectName(QStringLiteral("Card_Panel"));
  All_Text_font_ = Make_Font(Text_Ctrl_Font, 14);
  build_settings_page();
  build_background_page();
  build_border_page();
}

// ---- Building ------------------------------------------------------------------------------

void Card_Panel::build_settings_page() {
  // The page and the sides, preset and category combos belong to the window; this method arranges
  // them and adds the Apply button, the name field, the outline group and the all-text group.
  QWidget* page = window_.card_setting_tab;
  auto* sizes = new QFormLayout;
  sizes->addRow(QStringLiteral("Sides"), window_.Sides_ComboBox);
  sizes->addRow(QStringLiteral("Orientation"), window_.Preset_ComboBox);
  sizes->addRow(QStringLiteral("Category"), window_.Category_ComboBox);
  // One spin box stands for each stepper and its field; the fields only mirror it.
  for (QLineEdit* mirror : {window_.width_Text, window_.height_Text}) mirror->hide();
  // Without keyboard tracking, valueChanged fires only when typing ends or an arrow is used, so
  // typing 85.6 resizes the card once rather than once for each keystroke.
  for (QDoubleSpinBox* stepper : {window_.width_Stepper, window_.height_Stepper}) {
    stepper->setKeyboardTracking(false);
    stepper->setSuffix(QStringLiteral(" mm"));
  }
  Apply_Size = Named(new QPushButton(QStringLiteral("Apply"), page), "Apply_Size");
  sizes->addRow(QStringLiteral("Width"), window_.width_Stepper);
  sizes->addRow(QStringLiteral("Height"), Row_Of({window_.height_Stepper, Apply_Size}));
  card_name = Named(new QLineEdit(page), "card_name");
  sizes->addRow(QStringLiteral("Name"), card_name);

  matrix_card_shape = Named(new QGroupBox(QStringLiteral("Outline"), page), "matrix_card_shape");
  card_shape_group = new QButtonGroup(this);
  auto* shapes = new QHBoxLayout(matrix_card_shape);
  // Each button's id is its row, 0 to 2, so idClicked passes card_shape_CellClick the same number
  // that Load looks up with card_shape_group->button(Card_Shape).
  for (int row = 0; row < 3; ++row) {
    auto* radio = new QRadioButton(Card_Outline_Names()[row], matrix_card_shape);
    radio->setObjectName(QStringLiteral("card_shape_%1").arg(row));
    card_shape_group->addButton(radio, row);
    shapes->addWidget(radio);
  }

  auto* text = Named(new QGroupBox(QStringLiteral("All texts"), page), "All_Text_box");
  All_Text_font_btn = Named(new QPushButton(QStringLiteral("Font..."), text), "All_Text_font_btn");
  All_Text_font_value = Named(new QLabel(text), "All_Text_font_value");
  All_Text_font_value->setWordWrap(true);
  All_Text_clr_well = new Color_Well(text, QStringLiteral("All_Text_clr"));
  auto* text_layout = new QFormLayout(text);
  // The font's name and size take a row of their own, the group's whole width.
  text_layout->addRow(Row_Of({All_Text_font_btn}));
  text_layout->addRow(All_Text_font_value);
  text_layout->addRow(QStringLiteral("Colour"), All_Text_clr_well);

  auto* layout = Fresh_Page_Layout(page);
  layout->addLayout(sizes);
  // Stretch factor 1 gives the size list the page's spare height, while the other rows keep their
  // natural height.
  layout->addWidget(window_.ColList, 1);
  layout->addWidget(matrix_card_shape);
  layout->addWidget(text);

  // Both steppers end in Apply_Size_Clicked, as Apply does, so a stepper change resizes the card
  // at once and Apply applies the size currently shown again.
  connect(window_.width_Stepper, &QDoubleSpinBox::valueChanged, this,
          &Card_Panel::Card_Width_Changed);
  connect(window_.height_Stepper, &QDoubleSpinBox::valueChanged, this,
          &Card_Panel::Card_Height_Changed);
  connect(Apply_Size, &QPushButton::clicked, this, &Card_Panel::Apply_Size_Clicked);
  // editingFinished fires on Enter or when focus leaves the field, so the name is written once per
  // edit, not once for each character.
  connect(card_name, &QLineEdit::editingFinished, this, &Card_Panel::Update_Card_Graphics);
  connect(card_shape_group, &QButtonGroup::idClicked, this, &Card_Panel::card_shape_CellClick);
  connect(All_Text_font_btn, &QPushButton::clicked, this, &Card_Panel::Content_Font_Clicked);
  // The colour well goes through Update_All_Card_Content rather than straight to a redraw, because
  // the colour must also be copied into the side's texts.
  connect(All_Text_clr_well, &Color_Well::colorChanged, this, &Card_Panel::Contect_Color_Clicked);
  // The chosen size row is stored with the side (the card keeps its size).
  connect(window_.ColList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &Card_Panel::Update_Card_Graphics);
}

// Builds the background page. Its fill box holds one row group per fill kind, and the opacity
// stepper sits outside the box, so disabling the fill box leaves opacity usable.
void Card_Panel::build_background_page() {
  QWidget* page = window_.card_bkgd_tab;
  Card_fill_chk = Named(new QCheckBox(QStringLiteral("Fill"), page), "Card_fill_chk");
  Card_Fill_Box = Named(new QGroupBox(page), "Card_Fill_Box");
  QGroupBox* box = Card_Fill_Box;
  Card_solid_fill_rd = Named(new QRadioButton(QStringLiteral("Colour"), box), "Card_solid_fill_rd");
  Card_gradient_fill_rd =
      Named(new QRadioButton(QStringLiteral("Gradient"), box), "Card_gradient_fill_rd");
  Card_Style_fill_rd =
      Named(new QRadioButton(QStringLiteral("Pattern"), box), "Card_Style_fill_rd");
  Card_Image_fill_rd =
      Named(new QRadioButton(QStringLiteral("Picture"), box), "Card_Image_fill_rd");
  Card_fill_clr = new Color_Well(box, QStringLiteral("Card_fill_clr"));
  Card_fill_Grd_1_clr = new Color_Well(box, QStringLiteral("Card_fill_Grd_1_clr"));
  Card_fill_Grd_2_clr = new Color_Well(box, QStringLiteral("Card_fill_Grd_2_clr"));
  // Gradient angle runs from 0 to 360 in steps of 1, shown with a degree sign.
  Card_grad_Stepper = Make_Decimal_Stepper(box, "Card_grad_Stepper",
                                           QStringLiteral("The gradient angle"), 0, 360, 1,
                                           QStringLiteral("°"));
  // The hatch combo and the picture layout combo are the window's own. They are kept in fields
  // here so Load, values() and show_fill_kind reach them through the panel.
  Card_hatch_style = window_.Card_hatch_style;
  Card_hatch_bk_clr = new Color_Well(box, QStringLiteral("Card_hatch_bk_clr"));
  Card_image_box = Named(new QGroupBox(box), "Card_image_box");
  Card_Image_path = Named(new QLineEdit(Card_image_box), "Card_Image_path");
  Card_Image_path->setReadOnly(true);
  Card_Image_Browse =
      Named(new QPushButton(QStringLiteral("Browse..."), Card_image_box), "Card_Image_Browse");
  Card_Image_Library =
      Named(new QPushButton(QStringLiteral("Library..."), Card_image_box), "Card_Image_Library");
  Card_image_layout = window_.Card_image_layout;
  auto* picture = new QFormLayout(Card_image_box);
  picture->addRow(Card_Image_path);
  picture->addRow(Row_Of({Card_Image_Browse, Card_Image_Library}));
  picture->addRow(QStringLiteral("Layout"), Card_image_layout);

  auto* fill = new QFormLayout(box);
  fill->addRow(Card_solid_fill_rd, Card_fill_clr);
  fill->addRow(Card_gradient_fill_rd, Row_Of({Card_fill_Grd_1_clr, Card_fill_Grd_2_clr}));
  fill->addRow(QStringLiteral("Angle"), Card_grad_Stepper);
  fill->addRow(Card_Style_fill_rd, Card_hatch_style);
  fill->addRow(QStringLiteral("Under the pattern"), Card_hatch_bk_clr);
  fill->addRow(Card_Image_fill_rd);
  fill->addRow(Card_image_box);

  Card_alpha_Stepper = Make_Int_Stepper(page, "Card_alpha_Stepper",
                                        QStringLiteral("The card's opacity"), 0, 100,
                                        QStringLiteral(" %"));
  auto* layout = Fresh_Page_Layout(page);
  layout->addWidget(Card_fill_chk);
  layout->addWidget(Card_Fill_Box);
  auto* opacity = new QFormLayout;
  opacity->addRow(QStringLiteral("Opacity"), Card_alpha_Stepper);
  layout->addLayout(opacity);
  layout->addStretch(1);

  // values() reads every well on each write, so one redraw handler serves all four fill wells,
  // whichever fill kind is active.
  for (Color_Well* well :
       {Card_fill_clr, Card_fill_Grd_1_clr, Card_fill_Grd_2_clr, Card_hatch_bk_clr})
    connect(well, &Color_Well::colorChanged, this, &Card_Panel::Set_Card_Clr);
  connect(Card_fill_chk, &QCheckBox::clicked, this, &Card_Panel::Card_Fill_Chk_Box);
  const std::pair<QRadioButton*, const char*> radios[] = {{Card_solid_fill_rd, "S"},
                                                          {Card_gradient_fill_rd, "G"},
                                                          {Card_Style_fill_rd, "H"},
                                                          {Card_Image_fill_rd, "I"}};
  for (const auto& [radio, code] : radios) {
    // Each lambda holds its own copy of the code, so every radio reports its own kind.
    const QString fill_code = QString::fromLatin1(code);
    connect(radio, &QRadioButton::clicked, this,
            [this, fill_code] { Card_Fill_RD_Sel(fill_code); });
  }
  connect(Card_grad_Stepper, &QDoubleSpinBox::valueChanged, this,
          &Card_Panel::Card_Gradient_Changed);
  connect(Card_alpha_Stepper, &QSpinBox::valueChanged, this, &Card_Panel::Card_Alpha_Changed);
  connect(Card_Image_Browse, &QPushButton::clicked, this, &Card_Panel::Card_Image_Browse_Btn);
  connect(Card_Image_Library, &QPushButton::clicked, this, &Card_Panel::Card_Image_Library_Btn);
}

// Builds the border page. The width stepper and style combo come from the window, and the window's
// border text field is hidden but still kept in step with the stepper.
void Card_Panel::build_border_page() {
  QWidget* page = window_.card_brdr_tab;
  Card_border_chk = Named(new QCheckBox(QStringLiteral("Border"), page), "Card_border_chk");
  Card_Border_Box = Named(new QGroupBox(page), "Card_Border_Box");
  Card_bordr_clr = new Color_Well(Card_Border_Box, QStringLiteral("Card_bordr_clr"));
  Card_bor_Stepper = window_.Card_bor_Stepper;
  Card_bor_Stepper->setSuffix(QStringLiteral(" pt"));
  Card_bor_Stepper->setKeyboardTracking(false);
  window_.Card_bor_Text->hide();
  Card_border_style = window_.Card_border_style;
  auto* border = new QFormLayout(Card_Border_Box);
  border->addRow(QStringLiteral("Colour"), Card_bordr_clr);
  border->addRow(QStringLiteral("Width"), Card_bor_Stepper);
  border->addRow(QStringLiteral("Style"), Card_border_style);
  auto* layout = Fresh_Page_Layout(page);
  layout->addWidget(Card_border_chk);
  layout->addWidget(Card_Border_Box);
  layout->addStretch(1);

  connect(Card_border_chk, &QCheckBox::clicked, this, &Card_Panel::Card_Border_ChkBox);
  connect(Card_bordr_clr, &Color_Well::colorChanged, this, &Card_Panel::Set_Card_Clr);
  connect(Card_bor_Stepper, &QSpinBox::valueChanged, this, &Card_Panel::Card_Border_Changed);
}

// ---- Loading and writing -------------------------------------------------------------------

void Card_Panel::Load(const Card_Property& side) {
  // Any signals the controls emit while they are set here end early, because the caller holds
  // Not_Draw_Only_Prop_Change. Nothing is written back into the side while it loads.
  Card_border_chk->setChecked(side.Card_border_chk);
  Card_bordr_clr->setColor(side.Card_bordr_clr);
  Card_bor_Stepper->setValue(side.Card_bor_Stepper);
  window_.Card_bor_Text->setText(QString::number(Card_bor_Stepper->value()));
  // Border_Style_Index gives a negative value for a style name it does not know; the combo then
  // keeps its previous item instead of going blank.
  if (const int item = Border_Style_Index(side.Card_border_style); item >= 0)
    Card_border_style->setCurrentIndex(item);
  Card_fill_chk->setChecked(side.Card_fill_chk);
  Card_fill_clr->setColor(side.Card_fill_clr);
  Card_fill_Grd_1_clr->setColor(side.Card_fill_Grd_1_clr);
  Card_fill_Grd_2_clr->setColor(side.Card_fill_Grd_2_clr);
  Card_hatch_bk_clr->setColor(side.Card_hatch_bk_clr);
  Card_grad_Stepper->setValue(side.Card_grad_Stepper);
  // The hatch combo is set only for a pattern fill; for other fills it keeps whatever it showed
  // before.
  if (side.Card_fill_style == QLatin1String("H"))
    select_value(Card_hatch_style, side.Card_hatch_style);
  // Stored opacity is converted to a percentage and rounded to the nearest whole number for the
  // integer stepper, so a converted 49.6 shows as 50.
  Card_alpha_Stepper->setValue(int(std::lround(Opacity_To_Percent(side.Card_alpha_Stepper))));
  Card_Image_path->setText(side.Card_BG_Image_Path);
  select_value(Card_image_layout, side.Card_BG_Image_Layout);
  All_Text_clr_well->setColor(side.Card_Content_clr);
  // Remembering the loaded colour and clearing the font flag means Update_All_Card_Content
  // restyles texts only after the user changes one of them.
  All_Text_clr_COPY = side.Card_Content_clr;
  All_Text_font_ = side.Card_Content_font;
  All_Text_font_changed_ = false;
  All_Text_font_value->setText(Font_Value_Label(All_Text_font_));
  // button() gives null for an id that has no button, so a Card_Shape outside 0 to 2 leaves the
  // previously checked radio as it was.
  if (QAbstractButton* shape = card_shape_group->button(Card_Shape)) shape->setChecked(true);
  card_name->setText(side.Card_Name);
  // The size the side was loaded at (the canvas's), in millimetres.
  if (!side.Card_Size.isEmpty())
    window_.Set_Card_Size_In_Control(QSizeF(Points_to_MM_Convert(float(side.Card_Size.width())),
                                            Points_to_MM_Convert(float(side.Card_Size.height()))));
  select_value(window_.Preset_ComboBox, side.Card_Preset);
  // "PVC Card" is the PVC category; any other (an older name of the paper one included)
  // is paper.
  window_.Category_ComboBox->setCurrentIndex(side.Card_Category == PVC_Card_Category ? 0 : 1);
  // The side's preset row while the card has its size; the list names no preset for a
  // size of the user's own.
  window_.Mark_List_New_Selection(window_.Card_Size_Preset_Row(side.Card_Cat_index));
}

// Reads every control as it stands, together with the window's sides combo, canvas bounds, preset,
// category and size list. Nothing here depends on Not_Draw_Only_Prop_Change.
Card_Panel_Values Card_Panel::values() const {
  Card_Panel_Values v;
  v.border_on = Card_border_chk->isChecked();
  v.border_color = Card_bordr_clr->color();
  v.border_width = Card_bor_Stepper->value();
  v.border_style = Card_border_style->currentIndex();
  v.fill_on = Card_fill_chk->isChecked();
  // The radios are tested in the order gradient, pattern, picture. If none of them is checked, the
  // kind is S, including when no radio at all is checked.
  v.fill_kind = Card_gradient_fill_rd->isChecked() ? QStringLiteral("G")
                : Card_Style_fill_rd->isChecked()  ? QStringLiteral("H")
                : Card_Image_fill_rd->isChecked()  ? QStringLiteral("I")
                                                   : QStringLiteral("S");
  v.fill_color = Card_fill_clr->color();
  v.gradient_start = Card_fill_Grd_1_clr->color();
  v.gradient_end = Card_fill_Grd_2_clr->color();
  v.hatch_background = Card_hatch_bk_clr->color();
  v.gradient_angle = Card_grad_Stepper->value();
  // With no current item the hatch style is an empty string.
  v.hatch_style =
      Card_hatch_style->currentIndex() < 0 ? QString() : Card_hatch_style->currentText();
  v.image_path = Card_Image_path->text();
  v.image_layout = Card_image_layout->currentText();
  v.opacity_percent = Card_alpha_Stepper->value();
  v.text_color = All_Text_clr_well->color();
  v.text_font = All_Text_font_;
  v.sides_item = window_.Sides_ComboBox->currentIndex();
  v.card_shape = Card_Shape;
  v.card_name = card_name->text();
  v.front_bounds = window_.Front_Canvas_Bounds();
  v.preset = window_.Preset_ComboBox->currentText();
  v.category = window_.Category_ComboBox->currentText();
  // Only the first selected row counts; with no selection the row is -1 and the size name is
  // empty.
  const QModelIndexList rows = window_.ColList->selectionModel()->selectedRows();
  v.size_row = rows.isEmpty() ? -1 : rows.first().row();
  v.size_name = v.size_row < 0 ? QString() : window_.Get_Item_Text(v.size_row);
  return v;
}

void Card_Panel::Update_Card_Graphics() {
  if (Not_Draw_Only_Prop_Change) return;
  // A Card_Front_Or_Back of 0 writes the front settings (index 0); any other value writes the back
  // settings (index 1).
  const bool back = Card_Front_Or_Back != 0;
  Write_Card_Panel(values(), back, *window_.Side_Card_Property(back ? 1 : 0));
  // The size is the card's, not the side's: the other side takes it too.
  window_.Store_Card_Bounds();
  window_.Refresh_Canvas();
}

// The border and fill boxes are enabled from their checkboxes first; show_fill_kind then enables,
// inside the fill box, only the controls of the given kind.
void Card_Panel::card_prop_set(const QString& fill_code) {
  SetObjEnabled(Card_Border_Box, Card_border_chk->isChecked());
  SetObjEnabled(Card_Fill_Box, Card_fill_chk->isChecked());
  // After the boxes: the fill code's controls stay usable while the fill is off.
  show_fill_kind(fill_code);
  // Repaints the sidebar tab so the new enabled states show at once.
  window_.sett_tab->update();
}

// Card_Fill_Controls_For turns a code into four flags. Each radio is checked from its flag, and
// each kind's controls are enabled only when that flag is set. For example, a code with only the
// gradient flag set enables both gradient wells and the angle, and greys out the colour well, the
// pattern controls and the picture box.
void Card_Panel::show_fill_kind(const QString& fill_code) {
  const Card_Fill_Controls controls = Card_Fill_Controls_For(fill_code);
  Card_solid_fill_rd->setChecked(controls.plain);
  Card_gradient_fill_rd->setChecked(controls.gradient);
  Card_Style_fill_rd->setChecked(controls.hatch);
  Card_Image_fill_rd->setChecked(controls.picture);
  Card_fill_clr->setEnabled(controls.plain);
  for (QWidget* w :
       {static_cast<QWidget*>(Card_fill_Grd_1_clr), static_cast<QWidget*>(Card_fill_Grd_2_clr),
        static_cast<QWidget*>(Card_grad_Stepper)})
    w->setEnabled(controls.gradient);
  Card_hatch_style->setEnabled(controls.hatch);
  Card_hatch_bk_clr->setEnabled(controls.hatch);
  SetObjEnabled(Card_image_box, controls.picture);
}

// ---- Handlers ------------------------------------------------------------------------------

void Card_Panel::Set_Card_Clr() { Update_Card_Graphics(); }

// The box is enabled from the checkbox before the write, so the page shows the border state being
// saved.
void Card_Panel::Card_Border_ChkBox() {
  SetObjEnabled(Card_Border_Box, Card_border_chk->isChecked());
  Update_Card_Graphics();
}

// Keeps the window's hidden border text equal to the stepper before the redraw.
void Card_Panel::Card_Border_Changed() {
  window_.Card_bor_Text->setText(QString::number(Card_bor_Stepper->value()));
  Update_Card_Graphics();
}

void Card_Panel::Card_Gradient_Changed() { Update_Card_Graphics(); }

void Card_Panel::Card_Alpha_Changed() { Update_Card_Graphics(); }

// The fill box follows the checkbox. The radios are then reset from the fill code stored in the
// current side's settings, read before this method's own write, rather than from the radio that is
// checked.
void Card_Panel::Card_Fill_Chk_Box() {
  SetObjEnabled(Card_Fill_Box, Card_fill_chk->isChecked());
  card_prop_set(window_.Side_Card_Property(Card_Front_Or_Back == 1 ? 1 : 0)->Card_fill_style);
  Update_Card_Graphics();
}

// The radio's own checked state is what values() reads as the fill kind, so this code only drives
// which controls are enabled.
void Card_Panel::Card_Fill_RD_Sel(const QString& fill_code) {
  show_fill_kind(fill_code);  // the boxes stay as they are
  Update_Card_Graphics();
}

// Picks a background picture file for the current side. Choosing nothing leaves the card as it
// was; a picture that cannot be read is still followed by a redraw.
void Card_Panel::Card_Image_Browse_Btn() {
  platform::Open_Panel_Options options;
  options.title = QStringLiteral("Background picture");
  options.extensions = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("jpe"),
                        QStringLiteral("jfif"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                        QStringLiteral("png"),  QStringLiteral("tif"),  QStringLiteral("tiff")};
  const QString path = platform::Open_File_Panel(options);
  // An empty path means the dialog was cancelled, so nothing changes.
  if (path.isEmpty()) return;
  // The set function returns a reason text, which is empty when the picture was read. The card is
  // redrawn before any message appears.
  const QString why = Card_Front_Or_Back == 0 ? set_Front_BG_Image(path) : set_Back_BG_Image(path);
  Update_Card_Graphics();
  // A picture that cannot be shown is said at once, not found later on white cards.
  if (!why.isEmpty()) Show_MessageBox(Background_Not_Read(path, why));
}

void Card_Panel::Card_Image_Library_Btn() {
  QString why;
  // Only a result of 1 from the library window uses lib_window_sel_file. Any other result still
  // redraws but leaves the reason empty, so no message is shown.
  if (window_.Open_Image_Library_Window(QStringLiteral("B")) == 1)
    why = Card_Front_Or_Back != 0 ? set_Back_BG_Image(lib_window_sel_file)
                                  : set_Front_BG_Image(lib_window_sel_file);
  Update_Card_Graphics();
  if (!why.isEmpty()) Show_MessageBox(Background_Not_Read(lib_window_sel_file, why));
}

// Keeps the hidden width field equal to the stepper, then resizes the card through the Apply path.
void Card_Panel::Card_Width_Changed() {
  window_.width_Text->setText(QString::number(window_.width_Stepper->value()));
  Apply_Size_Clicked();
}

void Card_Panel::Card_Height_Changed() {
  window_.height_Text->setText(QString::number(window_.height_Stepper->value()));
  Apply_Size_Clicked();
}

void Card_Panel::Apply_Size_Clicked() {
  // Typed values outside a stepper's range are refused, and the card keeps its size. Otherwise
  // millimetres are converted to points, for example 85.6 mm becomes about 242.6 pt, and the
  // result is applied to the document and the canvas.
  if (Not_Draw_Only_Prop_Change) return;
  // A size typed outside the range is refused with the range; the card keeps its size.
  if (!window_.width_Stepper->Accept_Typed() || !window_.height_Stepper->Accept_Typed()) return;
  const QSizeF size(MM_to_Points_Convert(float(window_.width_Stepper->value())),
                    MM_to_Points_Convert(float(window_.height_Stepper->value())));
  window_.Set_Document_Size(size);
  window_.SetDocumentCanvasSize(size);
  // The scroll view is refreshed after the canvas has its new size, so the scrollable area matches
  // it.
  window_._graphicView->Refresh_ScrollView();
  // The preset list follows the new size: the preset that has it, or none.
  const QModelIndexList rows = window_.ColList->selectionModel()->selectedRows();
  // With no selected row, -1 is passed to Card_Size_Preset_Row.
  window_.Mark_List_New_Selection(
      window_.Card_Size_Preset_Row(rows.isEmpty() ? -1 : rows.first().row()));
  // Update_All_Card_Content ends in Update_Card_Graphics, so the new size is also stored through
  // Store_Card_Bounds and the canvas is redrawn.
  Update_All_Card_Content();
}

void Card_Panel::card_shape_CellClick(int row) {
  // Both sides of the card take the outline, as the window shows it.
  window_.Set_Card_Outline(row);
  // Running the resize path again draws the new outline at the current size. That path returns
  // early while writes are blocked, which is why the canvas is still refreshed explicitly
  // afterwards.
  Apply_Size_Clicked();
  window_.Refresh_Canvas();
}

// ---- All-text font and colour --------------------------------------------------------------

CRDColor Card_Panel::All_Text_clr() const { return All_Text_clr_well->color(); }

void Card_Panel::Content_Font_Clicked() {
  // The dialog starts from the current font. A cancelled dialog gives no answer and nothing
  // changes; otherwise Font_From_Dialog builds the new font from the current one and the choice.
  const auto chosen =
      platform::Font_Panel(Font_Dialog_Start(All_Text_font_), QStringLiteral("Font of all texts"));
  if (chosen) changeAllTextFont(Font_From_Dialog(All_Text_font_, *chosen));
}

void Card_Panel::changeAllTextFont(const QFont& font) {
  All_Text_font_ = font;
  // The flag stays set until the next Load, so every later call to Update_All_Card_Content also
  // applies this font to the side's texts.
  All_Text_font_changed_ = true;
  All_Text_font_value->setText(Font_Value_Label(All_Text_font_));
  Update_All_Card_Content();
}

void Card_Panel::Contect_Color_Clicked() { Update_All_Card_Content(); }

// Restyles the current side's text graphics, then writes and redraws. Null entries and graphics
// whose class name is not CRDText are skipped. The colour is applied only when it differs from the
// one Load remembered, and the font only while its flag is set; either stays in force for later
// calls until the next Load.
void Card_Panel::Update_All_Card_Content() {
  if (Not_Draw_Only_Prop_Change) return;
  const Graphic_List& graphics = Card_Front_Or_Back == 0 ? window_.Get_Front_Controls_Array()
                                                         : window_.Get_Back_Controls_Array();
  const bool color_changed = All_Text_clr_well->color() != All_Text_clr_COPY;
  for (const auto& graphic : graphics) {
    if (!graphic || graphic->className() != QLatin1String("CRDText")) continue;
    if (color_changed) graphic->txt_clr = All_Text_clr_well->color();
    if (All_Text_font_changed_) graphic->text_ctrl_font = All_Text_font_;
  }
  Update_Card_Graphics();
}

void Card_Panel::Reset_All_Text() {
  // Returns to the starting font and black, and counts black as the loaded colour, so black is not
  // pushed into texts.
  All_Text_font_ = Make_Font(Text_Ctrl_Font, 14);
  All_Text_font_value->setText(Font_Value_Label(All_Text_font_));
  All_Text_clr_well->setColor(CRDColor::blackColor());
  All_Text_clr_COPY = All_Text_clr_well->color();
  // No font was loaded yet: the font counts as changed until the card tabs load.
  All_Text_font_changed_ = true;
}

void Card_Panel::Show_Card_Image_Path(const QString& path) { Card_Image_path->setText(path); }
