// The design window's arrange and grid commands: the alignment page's buttons act on the
// current side's canvas; the grid settings dialog shows, recolours, respaces the window's
// grid; the snapping command turns snapping on and off.

#include "model/Common_Functions.h"
#include "model/ui/Set_Obj_Enabled.h"
#include "window/ui/CRDWindowController.h"
#include "window/ui/Color_Well.h"
#include "window/ui/Grid_Wizard.h"

#include <QBoxLayout>
#include <cmath>

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

void CRDWindowController::build_arrange_commands() {
  // The alignment page: its buttons above the print flag the card side put there.
  auto* page = qobject_cast<QBoxLayout*>(aligmnt_tab->layout());
  // When the page has no box layout to reuse, a new vertical layout is made on it, so the
  // insertWidget and addStretch calls below always have a box layout to work on.
  if (!page) page = new QVBoxLayout(aligmnt_tab);
  // The helper takes the field by reference, so one call both stores the new button in the
  // controller's member and returns it for a layout. It also gives the button an object name and
  // connects its clicked signal to the slot.
  auto button = [this](QPushButton*& b, QWidget* parent, const char* name, const char* text,
                       void (CRDWindowController::*action)()) {
    b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, action);
    return b;
  };
  auto* align = new QGroupBox(QStringLiteral("Align"), aligmnt_tab);
  auto* align_grid = new QGridLayout(align);
  // Each row ties a button field, held by reference, to its object name, label and slot, so the
  // loop below can create and wire all eight alignment buttons the same way.
  const struct {
    QPushButton*& button;
    const char* name;
    const char* text;
    void (CRDWindowController::*action)();
  } aligners[] = {
      {Align_Left_btn, "Align_Left_btn", "Left", &CRDWindowController::Align_Left_Clicked},
      {Align_Right_btn, "Align_Right_btn", "Right", &CRDWindowController::Align_Right_Clicked},
      {Align_Top_btn, "Align_Top_btn", "Top", &CRDWindowController::Align_Top_Clicked},
      {Align_Bottom_btn, "Align_Bottom_btn", "Bottom", &CRDWindowController::Align_Bottom_Clicked},
      {Align_Horz_btn, "Align_Horz_btn", "Centres across", &CRDWindowController::Align_Horz_Clicked},
      {Align_Vert_btn, "Align_Vert_btn", "Centres down", &CRDWindowController::Align_Vert_Clicked},
      {Align_Center_btn, "Align_Center_btn", "Centre on card",
       &CRDWindowController::Align_Center_Clicked},
      {Align_To_Grid_btn, "Align_To_Grid_btn", "To grid", &CRDWindowController::Align_To_Grid_Clicked},
  };
  // Buttons fill a two-column grid in table order: entry i goes to row i / 2, column i % 2. For
  // example, entry 4 ("Centres across") lands at row 2, column 0.
  int i = 0;
  for (const auto& a : aligners) {
    align_grid->addWidget(button(a.button, align, a.name, a.text, a.action), i / 2, i % 2);
    ++i;
  }
  auto* size = new QGroupBox(QStringLiteral("Size"), aligmnt_tab);
  auto* size_row = new QVBoxLayout(size);
  size_row->addWidget(button(Make_same_width_btn, size, "Make_same_width_btn", "Same width",
                             &CRDWindowController::Make_Same_Width_Clicked));
  size_row->addWidget(button(Make_same_height_btn, size, "Make_same_height_btn", "Same height",
                             &CRDWindowController::Make_Same_Height_Clicked));
  size_row->addWidget(button(Make_natural_size_btn, size, "Make_natural_size_btn",
                             "Natural size", &CRDWindowController::Make_Natural_Clicked));
  // Inserting at positions 0 and 1 puts both groups ahead of whatever the page already holds, and
  // the stretch added last keeps the content packed at the top.
  page->insertWidget(0, align);
  page->insertWidget(1, size);
  page->addStretch(1);
  // All three size buttons, natural size included, start disabled.
  Set_Same_Size_Buttons_Enabled(false);
  // Aligning to the grid needs the grid on screen; the grid reports when it shows.
  Align_To_Grid_btn->setToolTip(
      QStringLiteral("Snaps the selection to the grid (shown with Grid... under the tools)"));
  // The To grid button starts enabled only if the grid is already shown.
  Set_Align_With_Grid_Enabled(_grid->isAlwaysShown());

  // The grid settings' controls; the dialog borrows them while it runs.
  grid_controls_ = new QWidget(this);
  grid_controls_->setObjectName(QStringLiteral("grid_controls"));
  // Kept hidden while it belongs to the window; toggleGridShowing shows it only while it sits
  // inside the dialog.
  grid_controls_->hide();
  Show_hide_grid_chk = new QCheckBox(QStringLiteral("Show grid"), grid_controls_);
  Show_hide_grid_chk->setObjectName(QStringLiteral("Show_hide_grid_chk"));
  Grid_Opt_box = new QGroupBox(grid_controls_);
  Grid_Opt_box->setObjectName(QStringLiteral("Grid_Opt_box"));
  Grid_clr = new Color_Well(Grid_Opt_box, QStringLiteral("Grid_clr"));
  Grid_Space_slidr = new QSlider(Qt::Horizontal, Grid_Opt_box);
  Grid_Space_slidr->setObjectName(QStringLiteral("Grid_Space_slidr"));
  // Whole points from 1: a spacing of 0 would leave no usable grid.
  Grid_Space_slidr->setRange(1, 72);
  // The label beside the slider shows the spacing as whole points; it is kept in
  // grid_spacing_label_ so the loading and change handlers can rewrite it.
  auto* spacing_value = new QLabel(Grid_Opt_box);
  spacing_value->setMinimumWidth(48);
  auto* spacing = new QHBoxLayout;
  spacing->addWidget(Grid_Space_slidr, 1);
  spacing->addWidget(spacing_value);
  auto* options = new QFormLayout(Grid_Opt_box);
  options->addRow(QStringLiteral("Colour"), Grid_clr);
  options->addRow(QStringLiteral("Spacing"), spacing);
  auto* controls = new QVBoxLayout(grid_controls_);
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(Show_hide_grid_chk);
  controls->addWidget(Grid_Opt_box);
  // Only a user click emits clicked, not setChecked, so the setChecked calls in toggleGridShowing
  // and Sync_Grid_Controls never re-enter Grid_Show_Hide_Changed.
  connect(Show_hide_grid_chk, &QCheckBox::clicked, this,
          &CRDWindowController::Grid_Show_Hide_Changed);
  connect(Grid_clr, &Color_Well::colorChanged, this, &CRDWindowController::Grid_Clr_Changed);
  grid_spacing_label_ = spacing_value;
  // valueChanged also fires on programmatic setValue, which is why toggleGridShowing blocks the
  // slider's signals while it loads a value.
  connect(Grid_Space_slidr, &QSlider::valueChanged, this,
          &CRDWindowController::Grid_Slider_Changed);

  // Grid settings and snapping under the tools.
  auto* palette = findChild<QWidget*>(QStringLiteral("Tool_Palette"));
  // Needs a child named Tool_Palette whose layout is a grid layout; neither pointer is checked
  // before use.
  auto* tools = qobject_cast<QGridLayout*>(palette->layout());
  int row = 0;
  while (row < tools->rowCount() && tools->itemAtPosition(row, 0)) ++row;
  Grid_btn = new QToolButton(palette);
  Grid_btn->setObjectName(QStringLiteral("Grid_btn"));
  Grid_btn->setText(QStringLiteral("Grid..."));
  Grid_btn->setToolTip(QStringLiteral("Grid settings"));
  connect(Grid_btn, &QToolButton::clicked, this, &CRDWindowController::toggleGridShowing);
  Snap_btn = new QToolButton(palette);
  Snap_btn->setObjectName(QStringLiteral("Snap_btn"));
  Snap_btn->setText(QStringLiteral("Snap"));
  Snap_btn->setToolTip(QStringLiteral("Snap to the grid"));
  Snap_btn->setCheckable(true);
  connect(Snap_btn, &QToolButton::clicked, this, &CRDWindowController::toggleGridConstraining);
  // Expanding horizontally and fixed vertically lets the two buttons share their row's width
  // without growing taller.
  for (QToolButton* b : {Grid_btn, Snap_btn}) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  tools->addWidget(Grid_btn, row, 0);
  tools->addWidget(Snap_btn, row, 1);
}

// The null checks let this run safely before the buttons have been created.
void CRDWindowController::Set_Same_Size_Buttons_Enabled(bool enabled) {
  for (QPushButton* b : {Make_same_width_btn, Make_same_height_btn, Make_natural_size_btn})
    if (b) b->setEnabled(enabled);
}

// ---- Arranging -----------------------------------------------------------------------------

void CRDWindowController::Arrange_On_Current_Canvas(void (CRDGraphicView::*command)()) {
  // Refresh_Canvas runs only when Run_On_Current_Canvas returns true; a false result leaves the
  // display as it was.
  if (Run_On_Current_Canvas(command)) Refresh_Canvas();
}

// Each alignment slot only picks a canvas command; Arrange_On_Current_Canvas runs it on the
// current side's canvas and refreshes.
void CRDWindowController::Align_Center_Clicked() {
  Arrange_On_Current_Canvas(&CRDGraphicView::alignformCenter);
}
void CRDWindowController::Align_Left_Clicked() {
  Arrange_On_Current_Canvas(&CRDGraphicView::alignLeftEdges);
}
void CRDWindowController::Align_Right_Clicked() {
  Arrange_On_Current_Canvas(&CRDGraphicView::alignRightEdges);
}
void CRDWindowController::Align_Top_Clicked() {
  Arrange_On_Current_Canvas(&CRDGraphicView::alignTopEdges);
}
void CRDWindowController::Align_Bottom_Clicked() {
  Arrange_On_Current_Canvas(&CRDGraphicView::alignBottomEdges);
}
void CRDWindowController::Align_Horz_Clicked() {
  Arrange_On_Current_Canvas(&CRDGraphicView::alignHorizontalCenters);
}
void CRDWindowController::Align_Vert_Clicked() {
  Arrange_On_Current_Canvas(&CRDGraphicView::alignVerticalCenters);
}
void CRDWindowController::Make_Natural_Clicked() {
  Arrange_On_Current_Canvas(&CRDGraphicView::makeNaturalSize);
}

// Matching sizes needs at least two selected graphics. With no current canvas, or with zero or one
// graphic selected, the user gets a message and the command never runs.
void CRDWindowController::Make_Same_Size(void (CRDGraphicView::*command)()) {
  CRDGraphicView* canvas = current_canvas();
  if (!canvas || canvas->selectedGraphics().size() < 2) {
    Show_MessageBox(QStringLiteral("Please select more than one control."));
    return;
  }
  Arrange_On_Current_Canvas(command);
}

void CRDWindowController::Make_Same_Width_Clicked() { Make_Same_Size(&CRDGraphicView::makeSameWidth); }
void CRDWindowController::Make_Same_Height_Clicked() {
  Make_Same_Size(&CRDGraphicView::makeSameHeight);
}

void CRDWindowController::Align_To_Grid_Clicked() {
  // Snapping to a grid the user cannot see, or one without spacing, would surprise.
  if (!_grid->isAlwaysShown() || !_grid->isUsable()) {
    Show_MessageBox(QStringLiteral("Please use grid option first."));
    return;
  }
  Arrange_On_Current_Canvas(&CRDGraphicView::alignWithGrid);
}

// ---- Grid ----------------------------------------------------------------------------------

void CRDWindowController::toggleGridConstraining() {
  // The new state is read back from the grid rather than taken from the button's own toggle, so
  // the Snap button's check always matches the grid's constraining flag.
  _grid->setConstraining(!_grid->isConstraining());
  Snap_btn->setChecked(_grid->isConstraining());
}

void CRDWindowController::toggleGridShowing() {
  // If the focused field cannot be settled, the dialog does not open.
  if (!Settle_Focused_Field()) return;
  Grid_clr->setColor(_grid->_color);
  {
    const QSignalBlocker quiet(Grid_Space_slidr);  // loading only
    // Spacing is rounded to whole points for the slider, so 12.4 shows as 12 and 12.5 as 13. The
    // slider also clamps to its 1 to 72 range, so a stored 0 shows as 1.
    Grid_Space_slidr->setValue(int(std::lround(float(_grid->_spacing))));
  }
  // The label is written here because the blocked signal kept Grid_Slider_Changed from running.
  grid_spacing_label_->setText(QStringLiteral("%1 pt").arg(Grid_Space_slidr->value()));
  Show_hide_grid_chk->setChecked(_grid->isAlwaysShown());
  SetObjEnabled(Grid_Opt_box, _grid->isAlwaysShown());

  // The dialog shows the window's controls while it runs, then gives them back.
  Grid_Wizard* wizard = Grid_Wizard::defaultInstance();
  // The controls are moved into the dialog's holder, which gets a vertical layout if it has none.
  // After Open_Wnd returns, they are taken out, hidden and reparented to the window, so the next
  // call can borrow them again.
  QWidget* holder = wizard->Grid_Controls;
  auto* layout = holder->layout() ? holder->layout() : new QVBoxLayout(holder);
  grid_controls_->setParent(holder);
  layout->addWidget(grid_controls_);
  grid_controls_->show();
  wizard->Open_Wnd();
  layout->removeWidget(grid_controls_);
  grid_controls_->hide();
  grid_controls_->setParent(this);
}

void CRDWindowController::Grid_Clr_Changed() {
  // Picking a colour also turns the grid on; Sync_Grid_Controls then checks the box and enables
  // the options to match.
  _grid->_color = Grid_clr->color();
  _grid->setAlwaysShown(true);
  Sync_Grid_Controls();
}

void CRDWindowController::Grid_Slider_Changed() {
  grid_spacing_label_->setText(QStringLiteral("%1 pt").arg(Grid_Space_slidr->value()));
  // The slider's integer passes through float into the stored spacing, so 12 becomes 12.0.
  _grid->_spacing = double(float(Grid_Space_slidr->value()));
  _grid->setAlwaysShown(true);
  Sync_Grid_Controls();
}

void CRDWindowController::Grid_Show_Hide_Changed() {
  // The check box alone decides visibility, and the options box is usable only while it is
  // checked.
  _grid->setAlwaysShown(Show_hide_grid_chk->isChecked());
  SetObjEnabled(Grid_Opt_box, Show_hide_grid_chk->isChecked());
}

void CRDWindowController::Sync_Grid_Controls() {
  // Colour and spacing show the grid: the check box and the options follow.
  Show_hide_grid_chk->setChecked(_grid->isAlwaysShown());
  SetObjEnabled(Grid_Opt_box, _grid->isAlwaysShown());
}
