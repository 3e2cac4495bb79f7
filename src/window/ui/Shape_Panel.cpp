/*
 * Builds and drives the shape property page. The constructor replaces the window's shape tab
 * layout with a title, the border group, the fill group and a form of opacity and shape-specific
 * steppers, taking over the window's hatch-style and border-style combos. Load shows only the
 * steppers that suit the graphic's shape variant, fills every control from Load_Shape_Panel and
 * returns the panel title; values reads the controls back into a Shape_Panel_Values. Every edit
 * calls Update_Shape_Graphics, which writes those values to each selected graphic on the current
 * canvas unless Not_Draw_Only_Prop_Change is set. The fill check box enables the fill group, and
 * inside it the chosen fill kind enables its own controls.
 */
#include "window/ui/Shape_Panel.h"

#include "model/Shared_Design_State.h"
#include "model/ui/Set_Obj_Enabled.h"
#include "window/ui/CRDWindowController.h"
#include "window/ui/Color_Well.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

Shape_Panel::Shape_Panel(CRDWindowController& window) : QObject(&window), window_(window) {
  setObjectName(QStringLiteral("Shape_Panel"));
  QWidget* page = window.shape_tab;
  // Both combos belong to the window and are re-parented into this page's group boxes below.
  shape_hatch_style = window.shape_hatch_style;
  QComboBox* style = window.shape_border_style;
  auto* layout = Fresh_Page_Layout(page);
  Shape_prop_title = Named(new QLabel(page), "Shape_prop_title");
  QFont bold = Shape_prop_title->font();
  bold.setBold(true);
  Shape_prop_title->setFont(bold);
  layout->addWidget(Shape_prop_title);
  // Because a style combo is passed in, Make_Border_Controls adopts it and does not create one.
  border = Make_Border_Controls(page, layout,
                                {"Shape_border_chk", "Shape_Border_Box", "shape_bor_Stepper",
                                 "shape_bordr_clr", "shape_border_style"},
                                style);

  Shape_fill_chk = Named(new QCheckBox(QStringLiteral("Fill"), page), "Shape_fill_chk");
  Shape_Fill_Box = Named(new QGroupBox(page), "Shape_Fill_Box");
  QGroupBox* box = Shape_Fill_Box;
  Shape_solid_fill_rd = Named(new QRadioButton(QStringLiteral("Colour"), box), "Shape_solid_fill_rd");
  Shape_gradient_fill_rd =
      Named(new QRadioButton(QStringLiteral("Gradient"), box), "Shape_gradient_fill_rd");
  Shape_Style_fill_rd = Named(new QRadioButton(QStringLiteral("Pattern"), box), "Shape_Style_fill_rd");
  shape_fill_clr = new Color_Well(box, QStringLiteral("shape_fill_clr"));
  shape_fill_Grd_1_clr = new Color_Well(box, QStringLiteral("shape_fill_Grd_1_clr"));
  shape_fill_Grd_2_clr = new Color_Well(box, QStringLiteral("shape_fill_Grd_2_clr"));
  shape_grad_Stepper = Make_Int_Stepper(
      box, "shape_grad_Stepper", QStringLiteral("The gradient angle"), 0, 360, QStringLiteral("°"));
  shape_hatch_style->setParent(box);
  shape_hatch_bk_clr = new Color_Well(box, QStringLiteral("shape_hatch_bk_clr"));
  auto* fill = new QFormLayout(box);
  fill->addRow(Shape_solid_fill_rd, shape_fill_clr);
  // The gradient row puts its two colour wells side by side with a stretch after them.
  fill->addRow(Shape_gradient_fill_rd, Row_Of({shape_fill_Grd_1_clr, shape_fill_Grd_2_clr}));
  fill->addRow(QStringLiteral("Angle"), shape_grad_Stepper);
  fill->addRow(Shape_Style_fill_rd, shape_hatch_style);
  fill->addRow(QStringLiteral("Under the pattern"), shape_hatch_bk_clr);
  layout->addWidget(Shape_fill_chk);
  layout->addWidget(Shape_Fill_Box);

  shape_alpha_Stepper = Make_Int_Stepper(page, "shape_alpha_Stepper", QStringLiteral("The opacity"),
                                         0, 100, QStringLiteral(" %"));
  shape_cor_radius_Label = Named(new QLabel(QStringLiteral("Corner radius"), page), "shape_cor_radius_Label");
  shape_cor_radius_Stepper =
      Make_Decimal_Stepper(page, "shape_cor_radius_Stepper", QStringLiteral("The corner radius"), 0,
                           500, 1, QStringLiteral(" pt"));
  double_star_Label = Named(new QLabel(QStringLiteral("Points"), page), "double_star_Label");
  double_star_Stepper =
      Make_Int_Stepper(page, "double_star_Stepper", QStringLiteral("The number of points"), 1, 5);
  polygon_Label = Named(new QLabel(QStringLiteral("Variant"), page), "polygon_Label");
  polygon_Stepper = Make_Int_Stepper(page, "polygon_Stepper", QStringLiteral("The variant"), 1, 5);
  auto* more = new QFormLayout;
  more->addRow(QStringLiteral("Opacity"), shape_alpha_Stepper);
  more->addRow(shape_cor_radius_Label, shape_cor_radius_Stepper);
  more->addRow(double_star_Label, double_star_Stepper);
  more->addRow(polygon_Label, polygon_Stepper);
  layout->addLayout(more);
  layout->addStretch(1);

  // Connected to clicked, not toggled, because setChecked calls made by Load do not emit clicked.
  connect(border.check, &QCheckBox::clicked, this, &Shape_Panel::Shape_Border_ChkBox);
  connect(Shape_fill_chk, &QCheckBox::clicked, this, &Shape_Panel::Shape_Fill_Chk_Box);
  const std::pair<QRadioButton*, const char*> radios[] = {
      {Shape_solid_fill_rd, "S"}, {Shape_gradient_fill_rd, "G"}, {Shape_Style_fill_rd, "H"}};
  for (const auto& [radio, code] : radios) {
    const QString kind = QString::fromLatin1(code);
    // Each lambda keeps its own copy of its code, so clicking a radio shows that kind's controls
    // and then writes.
    connect(radio, &QRadioButton::clicked, this, [this, kind] { Shape_Fill_RD_Sel(kind); });
  }
  for (Color_Well* well : {border.color, shape_fill_clr, shape_fill_Grd_1_clr, shape_fill_Grd_2_clr,
                           shape_hatch_bk_clr})
    connect(well, &Color_Well::colorChanged, this, &Shape_Panel::Update_Shape_Graphics);
  for (QSpinBox* stepper : {border.width, shape_grad_Stepper, shape_alpha_Stepper,
                            double_star_Stepper, polygon_Stepper})
    connect(stepper, &QSpinBox::valueChanged, this, &Shape_Panel::Update_Shape_Graphics);
  connect(shape_cor_radius_Stepper, &QDoubleSpinBox::valueChanged, this,
          &Shape_Panel::Update_Shape_Graphics);
}

QString Shape_Panel::Load(const CRDGraphic& graphic) {
  const QString code = graphic.Get_shape_type();
  const Shape_Variant variant = Shape_Variant_Of(code);
  // Each variant owns one label and stepper pair; a variant not in this table hides all three
  // pairs.
  const std::pair<Shape_Variant, std::pair<QWidget*, QWidget*>> groups[] = {
      {Shape_Variant::Corner_Radius, {shape_cor_radius_Label, shape_cor_radius_Stepper}},
      {Shape_Variant::Double_Star, {double_star_Label, double_star_Stepper}},
      {Shape_Variant::Polygon, {polygon_Label, polygon_Stepper}}};
  for (const auto& [kind, widgets] : groups) {
    widgets.first->setVisible(kind == variant);
    widgets.second->setVisible(kind == variant);
  }
  const QString title = Shape_Panel_Title(code);
  // An empty title leaves the previous heading in place, but the empty string is still returned.
  if (!title.isEmpty()) Shape_prop_title->setText(title);

  const Shape_Panel_Values v = Load_Shape_Panel(graphic);
  border.load(v.border);
  Shape_fill_chk->setChecked(v.fill_on);
  shape_fill_clr->setColor(v.fill_color);
  shape_fill_Grd_1_clr->setColor(v.gradient_start);
  shape_fill_Grd_2_clr->setColor(v.gradient_end);
  // The angle is rounded to the nearest whole degree, with halves rounded away from zero, so 44.5
  // becomes 45.
  shape_grad_Stepper->setValue(int(std::lround(v.gradient_angle)));
  shape_hatch_bk_clr->setColor(v.hatch_background);
  // An empty hatch name clears the selection with index -1, and a name the combo does not hold
  // also gives -1 from findText.
  shape_hatch_style->setCurrentIndex(v.hatch_name.isEmpty() ? -1 : shape_hatch_style->findText(v.hatch_name));
  shape_alpha_Stepper->setValue(int(std::lround(v.opacity_percent)));
  shape_cor_radius_Stepper->setValue(v.corner_radius);
  double_star_Stepper->setValue(v.double_star);
  polygon_Stepper->setValue(v.polygon);
  // The box is enabled or disabled first, so that show_fill_kind, which sets each kind's controls
  // only when fill is on, works on the right box state.
  SetObjEnabled(Shape_Fill_Box, v.fill_on);
  show_fill_kind(v.fill_kind);
  return title;
}

Shape_Panel_Values Shape_Panel::values() const {
  Shape_Panel_Values v;
  v.border = border.values();
  v.fill_on = Shape_fill_chk->isChecked();
  v.fill_color = shape_fill_clr->color();
  // Gradient takes precedence over pattern, and S is used when neither is checked.
  v.fill_kind = Shape_gradient_fill_rd->isChecked() ? QStringLiteral("G")
                : Shape_Style_fill_rd->isChecked()  ? QStringLiteral("H")
                                                    : QStringLiteral("S");
  v.gradient_start = shape_fill_Grd_1_clr->color();
  v.gradient_end = shape_fill_Grd_2_clr->color();
  v.gradient_angle = shape_grad_Stepper->value();
  v.hatch_background = shape_hatch_bk_clr->color();
  // No selection is read back as a null name, which Load in turn shows as no selection.
  v.hatch_name = shape_hatch_style->currentIndex() < 0 ? QString() : shape_hatch_style->currentText();
  v.opacity_percent = shape_alpha_Stepper->value();
  v.corner_radius = shape_cor_radius_Stepper->value();
  v.double_star = double_star_Stepper->value();
  v.polygon = polygon_Stepper->value();
  // The print flag comes from the window's own check box, not from this page.
  v.print_object = window_.print_object_chk->isChecked() ? 1 : 0;
  return v;
}

void Shape_Panel::Update_Shape_Graphics() {
  if (Not_Draw_Only_Prop_Change) return;
  // The values are read once, so every selected graphic receives the same settings.
  const Shape_Panel_Values v = values();
  Write_Selected_Graphics(window_.current_canvas()->selectedGraphics(),
                          [&v](CRDGraphic& g) { Write_Shape_Panel(v, g); });
}

void Shape_Panel::Shape_Border_ChkBox() {
  border.enable_box();
  Update_Shape_Graphics();
}

void Shape_Panel::Shape_Fill_Chk_Box() {
  SetObjEnabled(Shape_Fill_Box, Shape_fill_chk->isChecked());
  // The fill kind's controls keep their own states inside the box.
  if (Shape_fill_chk->isChecked())
    show_fill_kind(values().fill_kind);
  Update_Shape_Graphics();
}

void Shape_Panel::Shape_Fill_RD_Sel(const QString& fill_kind) {
  show_fill_kind(fill_kind);
  Update_Shape_Graphics();
}

void Shape_Panel::show_fill_kind(const QString& fill_kind) {
  const bool gradient = fill_kind == QLatin1String("G");
  const bool hatch = fill_kind == QLatin1String("H");
  // Any code other than G or H checks the Colour radio.
  const bool plain = !gradient && !hatch;
  Shape_solid_fill_rd->setChecked(plain);
  Shape_gradient_fill_rd->setChecked(gradient);
  Shape_Style_fill_rd->setChecked(hatch);
  if (!Shape_fill_chk->isChecked()) return;  // the whole box stays disabled
  shape_fill_clr->setEnabled(plain);
  // The casts give the list one element type so that it can mix colour wells and a spin box.
  for (QWidget* w : {static_cast<QWidget*>(shape_fill_Grd_1_clr), static_cast<QWidget*>(shape_fill_Grd_2_clr),
                     static_cast<QWidget*>(shape_grad_Stepper)})
    w->setEnabled(gradient);
  shape_hatch_style->setEnabled(hatch);
  shape_hatch_bk_clr->setEnabled(hatch);
}
