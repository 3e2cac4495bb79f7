/*
 * Builds and runs the main design window: a toolbar, an Edit menu, a tool palette, one design area
 * holding the front, back and temporary side views, and a sidebar whose tab pages are swapped to
 * suit the selection. The constructor loads the shipped pictures, builds every widget, binds the
 * three canvases to the document and then runs awakeFromNib, which prepares the resource folder,
 * fills the controls and starts a new design. Only one side view is on screen at a time:
 * shown_side names it, while Card_Front_Or_Back names the side that edits and refreshes go to.
 * Not_Draw_Only_Prop_Change keeps the sidebar from reloading while controls are being filled. Many
 * methods pass straight through to free functions of the same name, and the dialog methods run
 * their work on the main thread.
 */
#include "window/ui/CRDWindowController.h"

#include "library/ui/Preset_Table_View.h"
#include "model/CRDDocument.h"
#include "model/Common_Functions.h"
#include "model/Fonts.h"
#include "model/Resource_Folder.h"
#include "model/Shape_Control.h"
#include "model/Shared_Design_State.h"
#include "model/ui/Number_Field.h"
#include "platform/Platform.h"
#include "series/SpreadsheetWriter.h"
#include "window/Card_Units.h"
#include "window/Image_Saving.h"
#include "window/Object_Panel_Values.h"
#include "window/Panel_Writeback.h"
#include "window/Tool_Placement.h"
#include "window/Window_Files.h"
#include "window/ui/Card_Panel.h"
#include "window/ui/Open_Export_Log.h"
#include "window/ui/Panel_Controls.h"
#include "window/ui/PleaseWait_Modeless.h"
#include "window/ui/Text_Panel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// The window that defaultInstance answers. The constructor sets it, and the destructor clears it
// only while it still names that window; it is nullptr before any window is made.
CRDWindowController* app_DefaultInstance = nullptr;

// The shown side view fills the design area.
QRect side_view_geometry(const QWidget* area) { return area->rect(); }

// Labels and the codes stored for them are paired by index, so both arrays must keep the same
// length and order: make_border_style_combo walks the labels and takes the code at the same place,
// so "Dash Dot" (index 3) stores "DD".
const char* const border_style_items[] = {"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"};
const char* const border_style_codes[] = {"S", "DA", "DO", "DD", "DDD"};

// The window title doubles as the tab label: build_sidebar and Show_RHS_Properties read it back
// when inserting the page, so retitling a page renames its tab the next time it is inserted.
QWidget* make_page(QWidget* parent, const char* name, const QString& label) {
  auto* page = new QWidget(parent);
  page->setObjectName(QString::fromLatin1(name));
  page->setWindowTitle(label);  // the tab's label
  return page;
}

QComboBox* make_combo(QWidget* parent, const char* name, const QStringList& items = {}) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->addItems(items);
  return combo;
}

QComboBox* make_border_style_combo(QWidget* parent, const char* name) {
  auto* combo = make_combo(parent, name);
  for (size_t i = 0; i < std::size(border_style_items); ++i)
    combo->addItem(QString::fromLatin1(border_style_items[i]),
                   QString::fromLatin1(border_style_codes[i]));
  return combo;
}

// Keeps the shown side view as large as the design area.
class Side_View_Sizer : public QObject {
 public:
  using QObject::QObject;
  // On each resize of the design area, every visible child widget is stretched to the area's whole
  // rectangle; hidden side views are left alone, and changeViewController sizes a view when it
  // shows it. Returning false lets the area handle the resize as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* area = static_cast<QWidget*>(watched);
      for (QObject* child : area->children()) {
        auto* view = qobject_cast<QWidget*>(child);
        if (view && !view->isHidden()) view->setGeometry(side_view_geometry(area));
      }
    }
    return false;
  }
};

}  // namespace

CRDWindowController* CRDWindowController::defaultInstance() { return app_DefaultInstance; }

// Built once on first call. awakeFromNib fills the date combo from this list in this order, so an
// item's index in the combo is its index here.
const QStringList& CRDWindowController::Date_Formats() {
  static const QStringList formats{
      QStringLiteral("M-d-yyyy"),   QStringLiteral("M-d-yy"),     QStringLiteral("MM-dd-yy"),
      QStringLiteral("MM-dd-yyyy"), QStringLiteral("yy-MM-dd"),   QStringLiteral("yyyy-MM-dd"),
      QStringLiteral("dd-MMM-yy"),  QStringLiteral("dd-MM-yyyy"), QStringLiteral("d-M-yy")};
  return formats;
}

const QStringList& CRDWindowController::Time_Formats() {
  static const QStringList formats{QStringLiteral("h:mm:ss a"), QStringLiteral("hh:mm:ss a"),
                                   QStringLiteral("H:mm:ss"), QStringLiteral("HH:mm:ss")};
  return formats;
}

// The order matters: the grid and zoom factor must exist before build_window, whose side views
// take both; the canvases exist before setDocument binds them; awakeFromNib then shows the window
// and fills the controls.
CRDWindowController::CRDWindowController(CRDDocument* document, const QString& resource_folder,
                                         QWidget* parent)
    : QMainWindow(parent) {
  setObjectName(QStringLiteral("DrawWindow"));
  _grid = new CRDGrid(this);
  _zoomFactor = 1.0;
  Selected_Control_Tool = Arrow_Tool;
  // Registered before anything is built, so code reached while building and starting up can find
  // this window through defaultInstance.
  app_DefaultInstance = this;
  Set_Main_App_wnd(this, this);
  Install_Series_Hooks();
  Install_Import_Hooks();

  Text_font = Make_Font(Text_Ctrl_Font, 14);
  paper_card_arry = Paper_Card_Names();
  pvc_card_arry = PVC_Card_Names();

  // The shipped resources folder serves until awakeFromNib replaces act_path_location with the
  // prepared Resource_Path.
  const QString shipped = Shipped_Resources_Path() + QLatin1Char('/');
  act_path_location = Shipped_Resources_Path();
  // These pictures are what Loaded_Picture answers for the matching field names.
  no_image = Picture::fromFile(shipped + QStringLiteral("no.png"));
  banner_image = Picture::fromFile(shipped + QStringLiteral("banner.png"));
  promotion_pattern_image = Picture::fromFile(shipped + QStringLiteral("pattern_1.jpg"));
  wizard_pattern_image = Picture::fromFile(shipped + QStringLiteral("Wizard_pattern.jpg"));
  sign_sample_img = Picture::fromFile(shipped + QStringLiteral("sign_sample.png"));
  fp_sample_img = Picture::fromFile(shipped + QStringLiteral("fingerprints.png"));
  barcode_sample_img = Picture::fromFile(shipped + QStringLiteral("barcode_sample.png"));
  // Read here because build_window uses it as the window title.
  App_Name = QCoreApplication::applicationName();

  build_window();
  setDocument(document);
  awakeFromNib(resource_folder);
  Apply_Window_Look();
}

void CRDWindowController::setDocument(CRDDocument* document) {
  // Called before document_ changes, so at this point document_ still holds the previous document.
  observe_canvas_size(document);
  document_ = document;
  const std::pair<CRDGraphicView*, const QString&> sides[] = {
      {_graphicView, CRDGraphicViewGraphicsBindingName},
      {_graphicView_BACK, CRDGraphicViewGraphicsBindingName_back},
      {_graphicView_TEMP, CRDGraphicViewGraphicsBindingName_temp}};
  // Each of the three canvases is bound under its own binding name, or unbound when document is
  // null; with no document the side getters answer an empty list.
  for (const auto& [canvas, name] : sides) {
    if (document)
      canvas->bind(name, document);
    else
      canvas->unbind(name);
  }
}

CRDWindowController::~CRDWindowController() {
  // Both registrations are cleared only when they still point to this window, so another window's
  // registration is left in place.
  if (app_DefaultInstance == this) app_DefaultInstance = nullptr;
  if (Main_App_wnd == this) Set_Main_App_wnd(nullptr, nullptr);
  // The canvases outlive this part of the window a little: nothing of theirs may reach it.
  setDocument(nullptr);
}

// ---- The window's widgets ------------------------------------------------------------------

void CRDWindowController::build_window() {
  setWindowTitle(App_Name);
  build_toolbar();
  build_edit_menu();

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("Main_wnd"));
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(4, 4, 4, 4);
  row->addWidget(build_tool_palette());

  myTargetView = new QWidget(central);
  myTargetView->setObjectName(QStringLiteral("myTargetView"));
  // The sizer is parented to the area it watches.
  myTargetView->installEventFilter(new Side_View_Sizer(myTargetView));
  first_view = build_side_view(QStringLiteral("first_view"), _zoomingScrollView, _graphicView);
  second_view =
      build_side_view(QStringLiteral("second_view"), _zoomingScrollView_BACK, _graphicView_BACK);
  temp_design_view = build_side_view(QStringLiteral("temp_design_view"), _zoomingScrollView_TEMP,
                                     _graphicView_TEMP);
  // All three start hidden; changeViewController shows one at a time.
  for (QWidget* view : {first_view, second_view, temp_design_view}) view->hide();
  row->addWidget(myTargetView, 1);

  build_sidebar();
  build_card_side();
  build_object_panels();
  build_arrange_commands();  // CRDWindowController_Arrange.cpp
  add_ruler_check_box();     // CRDWindowController_Rulers.cpp
  build_gallery();           // CRDWindowController_Gallery.cpp
  build_file_commands();     // CRDWindowController_File.cpp
  build_barcode_tab();
  build_template_menu_items();  // CRDWindowController_Templates.cpp
  row->addWidget(sett_tab);
  // Done while all fifteen pages are still in sett_tab, before awakeFromNib takes the object pages
  // out, so every page gets its tab order.
  for (int page = 0; page < sett_tab->count(); ++page)
    Tab_Order_As_Laid_Out(sett_tab->widget(page));
  setCentralWidget(central);
  fit_layout();
}

QWidget* CRDWindowController::build_side_view(const QString& name, CRDZoomingScrollView*& scroll,
                                              CRDGraphicView*& canvas) {
  // scroll and canvas are references to the window's own pointer fields, which are filled here.
  auto* view = new QWidget(myTargetView);
  view->setObjectName(name);
  scroll = new CRDZoomingScrollView(view);
  // Object names follow the view name: any name other than first_view or second_view gets the
  // _TEMP names.
  scroll->setObjectName(name == QLatin1String("first_view")    ? "_zoomingScrollView"
                        : name == QLatin1String("second_view") ? "_zoomingScrollView_BACK"
                                                               : "_zoomingScrollView_TEMP");
  canvas = new CRDGraphicView;
  canvas->setObjectName(name == QLatin1String("first_view")    ? "_graphicView"
                        : name == QLatin1String("second_view") ? "_graphicView_BACK"
                                                               : "_graphicView_TEMP");
  scroll->setDocumentView(canvas);
  scroll->setFactor(_zoomFactor);
  canvas->setGrid(_grid);
  // A zoom chosen on one side holds for all three.
  connect(scroll, &CRDZoomingScrollView::factorChanged, this, &CRDWindowController::setZoomFactor);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  return view;
}

QWidget* CRDWindowController::build_tool_palette() {
  struct Tool_Button {
    const char* name;
    const char* label;
    void (CRDWindowController::*action)();
  };
  static const Tool_Button buttons[] = {
      {"Arrow_Tool_btn", "Arrow", &CRDWindowController::Arrow_Tool_Clicked},
      {"Line_Tool_btn", "Line", &CRDWindowController::Line_Tool_Clicked},
      {"Text_Tool_btn", "Text", &CRDWindowController::Text_Tool_Clicked},
      {"Rect_Tool_btn", "Rectangle", &CRDWindowController::Rect_Tool_Clicked},
      {"Circle_Tool_btn", "Ellipse", &CRDWindowController::Circle_Tool_Clicked},
      {"Round_Rect_Tool_btn", "Rounded", &CRDWindowController::Round_Rect_Tool_Clicked},
      {"Triangle_Tool_btn", "Triangle", &CRDWindowController::Triangle_Tool_Clicked},
      {"Diamond_Tool_btn", "Diamond", &CRDWindowController::Diamond_Tool_Clicked},
      {"Image_Tool_btn", "Picture", &CRDWindowController::Image_Tool_Clicked},
      {"Image_Library_Tool_btn", "Library", &CRDWindowController::Image_Library_Tool_Clicked},
      {"Barcode_Tool_btn", "Barcode", &CRDWindowController::Barcode_Tool_Clicked},
      {"Signature_Tool_btn", "Signature", &CRDWindowController::Signature_Tool_Clicked},
      {"Fingure_Print_Tool_btn", "Fingerprint", &CRDWindowController::Fingure_Print_Tool_Clicked},
      {"Star_Tool_btn", "Star", &CRDWindowController::Star_Tool_Clicked},
      {"Double_Star_Tool_btn", "Double Star", &CRDWindowController::Double_Star_Tool_Clicked},
      {"Polygon_Tool_btn", "Polygon", &CRDWindowController::Polygon_Tool_Clicked},
  };
  auto* palette = new QWidget(this);
  palette->setObjectName(QStringLiteral("Tool_Palette"));
  auto* grid = new QGridLayout(palette);
  grid->setContentsMargins(0, 0, 0, 0);
  int index = 0;
  for (const Tool_Button& b : buttons) {
    auto* button = new QToolButton(palette);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setText(QString::fromLatin1(b.label));
    button->setToolTip(QString::fromLatin1(b.label));
    // Two buttons to a row: button 5 (Rounded) sits at row 2, column 1.
    button->setProperty("tool", index);  // the tool number is the place in the palette
    connect(button, &QToolButton::clicked, this, b.action);
    grid->addWidget(button, index / 2, index % 2);
    ++index;
  }
  // A stretch row below the buttons keeps them packed at the top; with 16 buttons the last button
  // row is 7 and the stretch goes on row 9 (16 / 2 + 1).
  grid->setRowStretch(index / 2 + 1, 1);
  return palette;
}

void CRDWindowController::build_toolbar() {
  auto* toolbar = addToolBar(QStringLiteral("Commands"));
  toolbar->setObjectName(QStringLiteral("Main_Toolbar"));
  toolbar->setMovable(false);
  // Each button is stored into the window field passed by reference, so later code reaches it by
  // that field.
  auto add = [&](QToolButton*& button, const char* name, const char* label) {
    button = new QToolButton(toolbar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(label));
    // Commands switch their buttons on as they become possible.
    button->setEnabled(false);
    toolbar->addWidget(button);
  };
  add(Undo_btn, "Undo_btn", "Undo");
  add(Redo_btn, "Redo_btn", "Redo");
  toolbar->addSeparator();
  add(Cut_btn, "Cut_btn", "Cut");
  add(Copy_btn, "Copy_btn", "Copy");
  add(Paste_btn, "Paste_btn", "Paste");
  add(Delete_btn, "Delete_btn", "Delete");
  toolbar->addSeparator();
  add(Begin_Front_btn, "Begin_Front_btn", "Bring to Front");
  add(Send_Back_btn, "Send_Back_btn", "Send to Back");
  add(Lock_btn, "Lock_btn", "Lock");
  add(Unlock_btn, "Unlock_btn", "Unlock");
  toolbar->addSeparator();
  add_export_button(toolbar);
  add_print_button(toolbar);
  add_mail_button(toolbar);
  add_profile_button(toolbar);
  Front_back_label = new QLabel(QStringLiteral("Front"), toolbar);
  Front_back_label->setObjectName(QStringLiteral("Front_back_label"));
  Front_back_label->setContentsMargins(8, 0, 8, 0);
  toolbar->addWidget(Front_back_label);
  Add_Series_Button(toolbar, Batch_Series_btn, "Batch_Series_btn", "Series",
                    &CRDWindowController::Batch_Series_Button);
  Add_Series_Button(toolbar, Create_Series_btn, "Create_Series_btn", "Create Series",
                    &CRDWindowController::Create_Series_Button);
  Add_Series_Button(toolbar, Import_Wizard_btn, "Import_Wizard_btn", "Import",
                    &CRDWindowController::Import_Wizard_Button);
  add_template_commands(toolbar);
}

void CRDWindowController::build_edit_menu() {
  using Command = CRDGraphicView::Command;
  struct Item {
    const char* name;
    const char* label;
    QKeySequence::StandardKey key;
    Command command;
    void (CRDGraphicView::*run)();
  };
  static const Item items[] = {
      {"Undo_menu_item", "Undo", QKeySequence::Undo, Command::undo, &CRDGraphicView::undo},
      {"Redo_menu_item", "Redo", QKeySequence::Redo, Command::redo, &CRDGraphicView::redo},
      {"Cut_menu_item", "Cut", QKeySequence::Cut, Command::cut, &CRDGraphicView::cut},
      {"Copy_menu_item", "Copy", QKeySequence::Copy, Command::copy, &CRDGraphicView::copy},
      {"Paste_menu_item", "Paste", QKeySequence::Paste, Command::paste, &CRDGraphicView::paste},
      {"Delete_menu_item", "Delete", QKeySequence::Delete, Command::delete_,
       &CRDGraphicView::delete_},
      {"Select_All_menu_item", "Select All", QKeySequence::SelectAll, Command::selectAll,
       &CRDGraphicView::selectAll},
  };
  Edit_menu = menuBar()->addMenu(QStringLiteral("&Edit"));
  Edit_menu->setObjectName(QStringLiteral("Edit_menu"));
  for (const Item& item : items) {
    auto* action = Edit_menu->addAction(QString::fromLatin1(item.label));
    action->setObjectName(QString::fromLatin1(item.name));
    action->setShortcuts(edit_shortcuts(item.key));
    // Copied out of the static table into the lambda, so each action runs its own command.
    const Command command = item.command;
    const auto run = item.run;
    connect(action, &QAction::triggered, this,
            [this, command, run] { run_edit_command(command, run); });
    // Shown items follow their target; shortcuts stay live and check when used.
    connect(Edit_menu, &QMenu::aboutToShow, action,
            [this, command, action] { action->setEnabled(edit_command_enabled(command)); });
    // After the menu closes, every item is enabled again, so the shortcut of an item shown greyed
    // out still fires and run_edit_command decides then.
    connect(Edit_menu, &QMenu::aboutToHide, action, [action] { action->setEnabled(true); });
    // A separator follows Redo and Delete, giving the groups Undo–Redo, Cut–Delete and Select All.
    if (command == Command::redo || command == Command::delete_) Edit_menu->addSeparator();
  }
  add_ruler_menu_item();
}

CRDGraphicView* CRDWindowController::focused_canvas() const {
  // Only a canvas that itself holds the focus counts; focus on any other widget, even one inside a
  // canvas, answers nullptr.
  QWidget* focus = focusWidget();
  for (CRDGraphicView* canvas : {_graphicView, _graphicView_BACK, _graphicView_TEMP})
    if (canvas && canvas == focus) return canvas;
  return nullptr;
}

void CRDWindowController::build_sidebar() {
  sett_tab = new QTabWidget(this);
  sett_tab->setObjectName(QStringLiteral("sett_tab"));
  // Fixed width, full height.
  sett_tab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

  // All fifteen pages are made and added here; awakeFromNib then takes out the ten object pages,
  // and Show_RHS_Properties inserts the pages that a selection needs.
  card_setting_tab = make_page(sett_tab, "card_setting_tab", QStringLiteral("Card"));
  card_info_tab = make_page(sett_tab, "card_info_tab", QStringLiteral("Info"));
  card_size_tab = make_page(sett_tab, "card_size_tab", QStringLiteral("Size"));
  card_bkgd_tab = make_page(sett_tab, "card_bkgd_tab", QStringLiteral("Background"));
  card_brdr_tab = make_page(sett_tab, "card_brdr_tab", QStringLiteral("Border"));
  line_tab = make_page(sett_tab, "line_tab", QStringLiteral("Line"));
  shape_tab = make_page(sett_tab, "shape_tab", QStringLiteral("Shape"));
  text_edtng_tab = make_page(sett_tab, "text_edtng_tab", QStringLiteral("Text"));
  text_prop_tab = make_page(sett_tab, "text_prop_tab", QStringLiteral("Text Properties"));
  image_tab = make_page(sett_tab, "image_tab", QStringLiteral("Image"));
  sign_tab = make_page(sett_tab, "sign_tab", QStringLiteral("Signature"));
  datasource_tab = make_page(sett_tab, "datasource_tab", QStringLiteral("Text Source"));
  aligmnt_tab = make_page(sett_tab, "aligmnt_tab", QStringLiteral("Alignment"));
  barcode_tab = make_page(sett_tab, "barcode_tab", QStringLiteral("Barcode"));
  Lock_tab = make_page(sett_tab, "Lock_tab", QStringLiteral("Locked"));

  // Card settings: sides, orientation, category, the preset list and the size.
  Sides_ComboBox = make_combo(card_setting_tab, "Sides_ComboBox",
                              {QStringLiteral("Front and Back"), QStringLiteral("Front Only")});
  Preset_ComboBox = make_combo(card_setting_tab, "Preset_ComboBox",
                               {QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
  Category_ComboBox =
      make_combo(card_setting_tab, "Category_ComboBox", {PVC_Card_Category, Paper_Card_Category});
  ListData = new Preset_List(this);
  ColList = Make_Preset_Table_View(ListData, card_setting_tab);
  // The field's label comes from its object name: a name starting with "width" gives "width", and
  // any other gives "height". The range of 1 to 2000 mm is the same as design_file's
  // Minimum_Card_MM and Maximum_Card_MM.
  auto make_size = [&](Size_Field*& stepper, QLineEdit*& text, const char* stepper_name,
                       const char* text_name) {
    stepper = new Size_Field(QString::fromLatin1(stepper_name).startsWith(QLatin1String("width"))
                                 ? QStringLiteral("width")
                                 : QStringLiteral("height"),
                             card_setting_tab);
    stepper->setObjectName(QString::fromLatin1(stepper_name));
    stepper->setRange(1, 2000);
    stepper->setDecimals(3);
    stepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    text = new QLineEdit(card_setting_tab);
    text->setObjectName(QString::fromLatin1(text_name));
    auto* row = new QHBoxLayout;
    row->addWidget(text, 1);
    row->addWidget(stepper);
    return row;
  };
  auto* settings = new QFormLayout(card_setting_tab);
  settings->addRow(QStringLiteral("Sides"), Sides_ComboBox);
  settings->addRow(QStringLiteral("Orientation"), Preset_ComboBox);
  settings->addRow(QStringLiteral("Category"), Category_ComboBox);
  settings->addRow(ColList);
  settings->addRow(QStringLiteral("Width (mm)"),
                   make_size(width_Stepper, width_Text, "width_Stepper", "width_Text"));
  settings->addRow(QStringLiteral("Height (mm)"),
                   make_size(height_Stepper, height_Text, "height_Stepper", "height_Text"));

  // Card background and border.
  Card_image_layout = make_combo(card_bkgd_tab, "Card_image_layout",
                                 {QStringLiteral("Stretch"), QStringLiteral("Tile")});
  Card_hatch_style = make_combo(card_bkgd_tab, "Card_hatch_style");
  auto* background = new QFormLayout(card_bkgd_tab);
  background->addRow(QStringLiteral("Picture layout"), Card_image_layout);
  background->addRow(QStringLiteral("Hatch pattern"), Card_hatch_style);

  Card_bor_Text = new QLineEdit(card_brdr_tab);
  Card_bor_Text->setObjectName(QStringLiteral("Card_bor_Text"));
  Card_bor_Stepper =
      new Whole_Number_Field(QStringLiteral("The card's border width"), card_brdr_tab);
  Card_bor_Stepper->setObjectName(QStringLiteral("Card_bor_Stepper"));
  // The card border takes widths from 0 to 100.
  Card_bor_Stepper->setRange(0, 100);
  Card_border_style = make_border_style_combo(card_brdr_tab, "Card_border_style");
  auto* border_width = new QHBoxLayout;
  border_width->addWidget(Card_bor_Text, 1);
  border_width->addWidget(Card_bor_Stepper);
  auto* border = new QFormLayout(card_brdr_tab);
  border->addRow(QStringLiteral("Width"), border_width);
  border->addRow(QStringLiteral("Style"), Card_border_style);

  // Object pages: the controls start-up fills.
  shape_border_style = make_border_style_combo(shape_tab, "shape_border_style");
  shape_hatch_style = make_combo(shape_tab, "shape_hatch_style");
  auto* shape = new QFormLayout(shape_tab);
  shape->addRow(QStringLiteral("Border style"), shape_border_style);
  shape->addRow(QStringLiteral("Hatch pattern"), shape_hatch_style);

  Text_Date_style = make_combo(text_edtng_tab, "Text_Date_style");
  Text_Time_style = make_combo(text_edtng_tab, "Text_Time_style");
  auto* editing = new QFormLayout(text_edtng_tab);
  editing->addRow(QStringLiteral("Date"), Text_Date_style);
  editing->addRow(QStringLiteral("Time"), Text_Time_style);

  // Items in the order of the stored codes: alignment 0 left, 1 right, 2 centred,
  // 3 justified, 4 natural; case 0 as typed, 1 upper, 2 lower, 3 capitalised words.
  Text_align_combo =
      make_combo(text_prop_tab, "Text_align_combo",
                 {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center"),
                  QStringLiteral("Justified"), QStringLiteral("Natural")});
  Text_case_combo = make_combo(text_prop_tab, "Text_case_combo",
                               {QStringLiteral("As Typed"), QStringLiteral("Upper Case"),
                                QStringLiteral("Lower Case"), QStringLiteral("Capitalized")});
  auto* text_properties = new QFormLayout(text_prop_tab);
  text_properties->addRow(QStringLiteral("Alignment"), Text_align_combo);
  text_properties->addRow(QStringLiteral("Case"), Text_case_combo);

  // A hidden field holding a code for the shown object's kind: "NONE", "T" for text, "I" for a
  // picture, or a signature's own code. Show_RHS_Properties writes it.
  sel_control_name = new QLineEdit(QStringLiteral("NONE"), this);
  sel_control_name->setObjectName(QStringLiteral("sel_control_name"));
  sel_control_name->hide();

  // Each page's window title from make_page becomes its tab label.
  for (QWidget* page : {card_setting_tab, card_info_tab, card_size_tab, card_bkgd_tab,
                        card_brdr_tab, line_tab, shape_tab, text_edtng_tab, text_prop_tab,
                        image_tab, sign_tab, datasource_tab, aligmnt_tab, barcode_tab, Lock_tab})
    sett_tab->addTab(page, page->windowTitle());
}

// ---- Preparing the window ------------------------------------------------------------------

void CRDWindowController::awakeFromNib(const QString& resource_folder) {
  // No close button: the program ends through its exit command.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowMinMaxButtonsHint);
  // The window background is set through the palette, so child widgets that use the window colour
  // take it too.
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(241, 244, 250));
  setPalette(background);
  place_window();
  show();
  place_window();  // again, with the frame that the window now has
  raise();
  activateWindow();

  data_table_content.clear();

  // Without a usable resource folder the program says so and is terminated with status 1, before
  // any control is filled.
  if (!Prepare_Resource_Path(resource_folder)) {
    Show_MessageBox(QStringLiteral("Unable to access the application's data file."));
    platform::Terminate(1);
    return;
  }
  // From here on, resource paths are resolved against the prepared folder instead of the shipped
  // one.
  act_path_location = Resource_Path;
  // Data folders that are links are said once; the program goes on without writing there.
  if (const QString linked = Linked_Data_Folders_Message(Linked_Data_Folders()); !linked.isEmpty())
    Show_MessageBox(linked);
  Get_Email_Details();

  images.clear();
  shape_border_style->setCurrentIndex(0);
  ListData->Remove_All();
  Show_Hide_Ruler_ChkBox();

  // The card's five pages stay; the object pages wait outside the tab view.
  for (QWidget* page : {line_tab, shape_tab, text_edtng_tab, text_prop_tab, image_tab, sign_tab,
                        datasource_tab, aligmnt_tab, barcode_tab, Lock_tab})
    sett_tab->removeTab(sett_tab->indexOf(page));

  // Set while the controls are filled: Show_RHS_Properties returns at once while it is true, so
  // the index changes below cannot reload the sidebar.
  Not_Draw_Only_Prop_Change = true;
  // The picture layout starts at Tile (index 1).
  Card_image_layout->setCurrentIndex(1);
  Sides_ComboBox->setCurrentIndex(0);
  Preset_ComboBox->setCurrentIndex(0);
  Category_ComboBox->setCurrentIndex(0);
  // Runs after the category is set to index 0, so the PVC card names are the ones listed.
  Fill_Preset_List();
  Text_Date_style->clear();
  Text_Date_style->addItems(Date_Formats());
  Text_Date_style->setCurrentIndex(0);
  Text_Time_style->clear();
  Text_Time_style->addItems(Time_Formats());
  Text_Time_style->setCurrentIndex(0);
  Text_align_combo->setCurrentIndex(0);
  Text_case_combo->setCurrentIndex(0);
  shape_hatch_style->clear();
  Card_bor_Text->setText(QStringLiteral("3"));
  Card_bor_Stepper->setValue(3);
  Card_border_style->setCurrentIndex(0);
  Card_hatch_style->clear();
  // The pattern pictures in the folder, of the shipped patterns only (no other name paints).
  QStringList patterns =
      ::Get_Files_Array_At_Path(Resource_Path + QStringLiteral("/Fill_Style_Image"));
  patterns.removeIf([](const QString& name) { return !Shipped_Hatch_Names().contains(name); });
  shape_hatch_style->addItems(patterns);
  Card_hatch_style->addItems(patterns);
  // With no pattern files, both hatch combos stay empty and have no current item.
  if (!patterns.isEmpty()) {
    shape_hatch_style->setCurrentIndex(0);
    Card_hatch_style->setCurrentIndex(0);
  }
  Not_Draw_Only_Prop_Change = false;

  Give_Canvases_Rulers();
  SetDocumentCanvasSize(CRDDocument::canvasSize(true, QSizeF()));

  // The tool chosen in the constructor is applied once directly. From then on, each
  // Selected_Tool_Did_Change signal calls selectedToolDidChange at once, in the emitting thread.
  selectedToolDidChange();
  connect(this, &CRDWindowController::Selected_Tool_Did_Change, this,
          &CRDWindowController::selectedToolDidChange, Qt::DirectConnection);

  Load_and_fill_backgrounds();
  // A new design: data folders, default card sides, the card's sidebar, the front side.
  // The start screen follows from main, once the window is on screen.
  new_design();
}

// ---- Canvas size ---------------------------------------------------------------------------

void CRDWindowController::Set_Card_Size_In_Control(QSizeF size_mm) {
  // Both controls take the value through float. The text uses QString::number's default of six
  // significant digits, so 85.6 mm shows as "85.6".
  const float width = float(size_mm.width());
  const float height = float(size_mm.height());
  width_Stepper->setValue(width);
  width_Text->setText(QString::number(width));
  height_Stepper->setValue(height);
  height_Text->setText(QString::number(height));
}

void CRDWindowController::Set_Document_Size(QSizeF size_points) {
  // The document answers its fixed size or the one given; the canvases keep theirs.
  (void)CRDDocument::canvasSize(false, size_points);
}

void CRDWindowController::SetDocumentCanvasSize(QSizeF size_points) {
  const std::initializer_list<CRDGraphicView*> canvases = {_graphicView, _graphicView_BACK,
                                                           _graphicView_TEMP};
  // Each canvas is first set to a zero size and refreshed, then given the new size and refreshed
  // again. Refresh_Canvas redraws only the current side's canvas, and does nothing while
  // Card_Value_In_Process is set.
  for (CRDGraphicView* canvas : canvases) canvas->setFrameSize(QSizeF(0, 0));
  Refresh_Canvas();
  for (CRDGraphicView* canvas : canvases) canvas->setFrameSize(size_points);
  Refresh_Canvas();
}

void CRDWindowController::Store_Card_Bounds() {
  // Both sides take the front canvas's bounds, so the front and back settings always hold one
  // shared card place and size.
  const QRectF bounds = Front_Canvas_Bounds();
  for (Card_Property* side : {&Front_card_Prop, &Back_card_Prop}) {
    side->Card_Location = bounds.topLeft();
    side->Card_Size = bounds.size();
  }
}

void CRDWindowController::setZoomFactor(double factor) {
  // Zero, negative, NaN and infinite factors are ignored (NaN fails factor > 0). Every scroll view
  // then gets the same factor, so all three sides zoom together.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  _zoomFactor = factor;
  for (CRDZoomingScrollView* scroll :
       {_zoomingScrollView, _zoomingScrollView_BACK, _zoomingScrollView_TEMP})
    scroll->setFactor(factor);
}

// ---- Presets -------------------------------------------------------------------------------

QSizeF CRDWindowController::Get_My_card_Size(const QString& category, const QString& orientation,
                                             int list_index) const {
  return ::Get_My_card_Size(category, orientation, list_index);
}

void CRDWindowController::Create_List(const QString& name) { ListData->Create_List(name); }

QString CRDWindowController::Get_Item_Text(int row) const { return ListData->Get_Item_Text(row); }

void CRDWindowController::Mark_List_New_Selection(int row) {
  // A row with no valid index (negative, or past the list) clears the selection. Otherwise the
  // whole row is selected and also made current, without changing the selection a second time.
  const QModelIndex index = ListData->index(row, 0);
  if (!index.isValid()) {
    ColList->selectionModel()->clearSelection();
    return;
  }
  ColList->selectionModel()->select(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ColList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void CRDWindowController::Fill_Preset_List() {
  ListData->Remove_All();
  // Index 0 is PVC_Card_Category, as build_sidebar orders the combo; any other index lists the
  // paper card names.
  const bool pvc = Category_ComboBox->currentIndex() == 0;
  for (const QString& name : pvc ? pvc_card_arry : paper_card_arry) Create_List(name);
  // The list names the card's size: the first preset that has it, or none.
  Mark_List_New_Selection(Card_Size_Preset_Row(0));
}

int CRDWindowController::Card_Size_Preset_Row(int preferred_row) const {
  // Orientation index 1 (Vertical) is passed as "V" and any other index as "H"; the size is the
  // steppers' current values in millimetres.
  return Preset_Row_For_Size(
      Category_ComboBox->currentText(),
      Preset_ComboBox->currentIndex() == 1 ? QStringLiteral("V") : QStringLiteral("H"),
      QSizeF(width_Stepper->value(), height_Stepper->value()), preferred_row);
}

// ---- Side lists, units, image saving -------------------------------------------------------

namespace {
// One static empty list, so the side getters can still return a reference when there is no
// document.
const Graphic_List& no_graphics() {
  static const Graphic_List empty;
  return empty;
}
}  // namespace

const Graphic_List& CRDWindowController::Get_Front_Controls_Array() const {
  return document_ ? document_->graphics() : no_graphics();
}
const Graphic_List& CRDWindowController::Get_Back_Controls_Array() const {
  return document_ ? document_->graphics_back() : no_graphics();
}
Graphic_List CRDWindowController::Get_Temp_Controls_Array() const {
  // Returns a copy, unlike the front and back getters, which return references.
  return document_ ? document_->graphics_temp() : no_graphics();
}

quint32 CRDWindowController::Get_Front_Control_Count() const {
  return quint32(Get_Front_Controls_Array().size());
}
quint32 CRDWindowController::Get_Back_Control_Count() const {
  return quint32(Get_Back_Controls_Array().size());
}
quint32 CRDWindowController::Get_Temp_Control_Count() const {
  return document_ ? quint32(document_->graphics_temp().size()) : 0;
}

float CRDWindowController::MM_to_Points_Convert(float millimetres) {
  return ::MM_to_Points_Convert(millimetres);
}
float CRDWindowController::Points_to_MM_Convert(float points) {
  return ::Points_to_MM_Convert(points);
}
bool CRDWindowController::Save_gen_image(const Picture& image, const QString& file_path_val) {
  return ::Save_gen_image(image, file_path_val);
}

// ---- Tools ---------------------------------------------------------------------------------

void CRDWindowController::Tool_Clicked(int tool) {
  // A new object (or the picture it asks for) takes the sidebar: what was typed for the
  // object shown goes to that object first. A refusal keeps the tool in use.
  if (!Settle_Focused_Field()) {
    Show_Current_Tool();
    return;
  }
  Selected_Control_Tool = tool;
  Select_tool_action();
}

void CRDWindowController::Select_tool_action() {
  // Read before the signal, because the tool can be back on the arrow once the object is made and
  // shown (Show_RHS_Properties selects the arrow tool).
  const bool text_tool = currentGraphicClass() == QLatin1String("CRDText");
  emit Selected_Tool_Did_Change();
  Refresh_Canvas();
  // A picture tool may have opened a file panel or the library, and been cancelled.
  Show_Selection_Properties();
  // A new text shows its placeholder selected in the Text panel: typing replaces it.
  const std::shared_ptr<CRDGraphic> shown = Shown_Selection();
  if (text_tool && shown && shown->className() == QLatin1String("CRDText") &&
      sett_tab->currentWidget() == text_edtng_tab && !text_panel->Text_value_Edit->isReadOnly())
    text_panel->Text_value_Edit->setFocus(Qt::OtherFocusReason);
}

void CRDWindowController::selectArrowTool() {
  // The signal still runs selectedToolDidChange, which returns at once when the tool names no
  // graphic class.
  Selected_Control_Tool = Arrow_Tool;
  emit Selected_Tool_Did_Change();
}

QString CRDWindowController::currentGraphicClass() const {
  return Tool_Graphic_Class(Selected_Control_Tool);
}

void CRDWindowController::selectedToolDidChange() {
  const QString kind = currentGraphicClass();
  if (kind.isEmpty()) return;
  // Picture tools first ask for a file or a library picture.
  if (kind == QLatin1String("CRDImage") && !picture_tool_step()) return;
  // The current side, never the temporary one. With no control ID the canvas puts the
  // frame at Control_New_Point of that side and keeps its size.
  const bool back = Card_Front_Or_Back != 0;
  CRDGraphicView* canvas = back ? _graphicView_BACK : _graphicView;
  // The rectangle's origin is zero; only its size, the tool's frame size, is used. "B" or "F"
  // names the side the object goes on.
  canvas->createGraphicOfClass(
      kind, nullptr, true, QRectF(QPointF(0, 0), Tool_Frame_Size(Selected_Control_Tool)),
      back ? QStringLiteral("B") : QStringLiteral("F"), QString(), QString());
}

Picture CRDWindowController::Loaded_Picture(const QString& field_name) {
  // The seven pictures the constructor loaded are answered by field name; any other name goes to
  // the Design_Window_Services implementation.
  const std::pair<const char*, const Picture*> fields[] = {
      {"no_image", &no_image},
      {"banner_image", &banner_image},
      {"promotion_pattern_image", &promotion_pattern_image},
      {"wizard_pattern_image", &wizard_pattern_image},
      {"sign_sample_img", &sign_sample_img},
      {"fp_sample_img", &fp_sample_img},
      {"barcode_sample_img", &barcode_sample_img}};
  for (const auto& [name, picture] : fields)
    if (field_name == QLatin1String(name)) return *picture;
  return Design_Window_Services::Loaded_Picture(field_name);
}

QPointF CRDWindowController::Control_New_Point(const QString& side) {
  // With no front canvas, (10, 10) is answered and the last point is left as it was.
  if (!_graphicView) {
    Show_NSLog_Message(QStringLiteral("No canvas to place a new object on"));
    return QPointF(10, 10);
  }
  // Any side text other than "F" counts the back's objects. The cascade point depends on that
  // count, the front canvas size and the last point given, and it is stored as the start for the
  // next call.
  const qsizetype count =
      side == QLatin1String("F") ? Get_Front_Control_Count() : Get_Back_Control_Count();
  const QPointF point =
      Next_Cascade_Point(count, Front_Canvas_Bounds().size(), QPointF(last_ctrl_X, last_ctrl_Y));
  last_ctrl_X = float(point.x());
  last_ctrl_Y = float(point.y());
  return point;
}

// ---- Views and refresh ---------------------------------------------------------------------

CRDGraphicView* CRDWindowController::current_canvas() const {
  // Follows Card_Front_Or_Back (0 front, any other value back), so this is never the temporary
  // canvas; shown_canvas follows shown_side and can be.
  return Card_Front_Or_Back == 0 ? _graphicView : _graphicView_BACK;
}

CRDGraphicView* CRDWindowController::shown_canvas() const {
  // A shown_side of 0 gives the front, 1 the back, and any other value the temporary canvas.
  return shown_side == 0 ? _graphicView : shown_side == 1 ? _graphicView_BACK : _graphicView_TEMP;
}

QRectF CRDWindowController::Front_Canvas_Bounds() const {
  return _graphicView ? _graphicView->bounds() : QRectF();
}

void CRDWindowController::Set_Align_With_Grid_Enabled(bool enabled) {
  // The flag is kept even when the button does not exist yet.
  align_with_grid_enabled = enabled;
  if (Align_To_Grid_btn) Align_To_Grid_btn->setEnabled(enabled);
}

void CRDWindowController::Refresh_Canvas() {
  // Skipped entirely while Card_Value_In_Process is set; otherwise only the side that edits go to
  // is redrawn.
  if (Card_Value_In_Process) return;
  if (CRDGraphicView* canvas = current_canvas()) canvas->refreshGraphics();
}

Card_Property* CRDWindowController::Side_Card_Property(int side) {
  // Any side other than 0 gives the back settings.
  return side == 0 ? &Front_card_Prop : &Back_card_Prop;
}

void CRDWindowController::changeViewController(int side) {
  // Sides 0, 1 and 2 pick the front, back and temporary views; any other value changes nothing.
  QWidget* view = side == 0   ? first_view
                  : side == 1 ? second_view
                  : side == 2 ? temp_design_view
                              : nullptr;
  if (!view) return;
  for (QWidget* other : {first_view, second_view, temp_design_view})
    if (other != view) other->hide();
  // Sized here because Side_View_Sizer resizes views only when the area itself is resized.
  view->setGeometry(side_view_geometry(myTargetView));
  view->show();
  // Set before the edited side, the undo buttons and the focus are updated, because shown_canvas
  // reads it.
  shown_side = side;
  // Changes made here (also to the graphics the temporary side shares with a real one)
  // are undone here; the Undo and Redo buttons show this side's history.
  if (document_)
    document_->setEditedSide(side == 0   ? CRDDocument::Side::Front
                             : side == 1 ? CRDDocument::Side::Back
                                         : CRDDocument::Side::Temp);
  Undo_Redo_Button_state();
  // Keys (moves, deletion, the Edit menu's shortcuts) go to the side now shown.
  shown_canvas()->setFocus(Qt::OtherFocusReason);
  Show_Ruler_State();
}

void CRDWindowController::Remove_All_Tab_Items() {
  // The pages are collected first and then each is removed by its own index; removing by position
  // while counting up would skip every other page.
  QList<QWidget*> pages;
  for (int i = 0; i < sett_tab->count(); ++i) pages << sett_tab->widget(i);
  for (QWidget* page : pages) sett_tab->removeTab(sett_tab->indexOf(page));
}

// ---- Property sidebar ----------------------------------------------------------------------

std::shared_ptr<CRDGraphic> CRDWindowController::Shown_Selection() const {
  // The canvas's remembered graphic wins while it is still among the selected ones; otherwise the
  // first selected graphic is answered. There is no selection shown with no canvas, an unbound
  // canvas or an empty selection.
  CRDGraphicView* canvas = current_canvas();
  if (!canvas || !canvas->isBound()) return nullptr;
  const Graphic_List selected = canvas->selectedGraphics();
  if (selected.empty()) return nullptr;
  const std::shared_ptr<CRDGraphic> remembered = canvas->Selected_Graphic();
  if (remembered && std::find(selected.begin(), selected.end(), remembered) != selected.end())
    return remembered;
  return selected.front();
}

void CRDWindowController::Show_RHS_Properties(const std::shared_ptr<CRDGraphic>& graphic) {
  // Returns at once while controls are being filled, so setting their values cannot rebuild the
  // sidebar.
  if (Not_Draw_Only_Prop_Change) return;
  // Showing properties always ends drawing: the arrow tool is chosen again.
  selectArrowTool();

  if (!graphic) {
    // Held for the rest of this branch, while the selection is cleared and the card panel is
    // loaded.
    const Prop_Change_Guard filling;
    if (CRDGraphicView* canvas = current_canvas(); canvas && canvas->isBound())
      canvas->Clear_Control_Selection();
    Disable_Standard_Button_For_Card();
    // Cleared so that the next object selected, even the one shown last, fills the object pages
    // again.
    Last_Selected_Graphic.reset();
    // The card's sidebar loaded anew (a background picture taken, the other side shown)
    // keeps the card's tab the user is on; the card shown afresh starts at its first.
    QWidget* const shown_page =
        sett_tab->indexOf(card_setting_tab) >= 0 ? sett_tab->currentWidget() : card_setting_tab;
    Remove_All_Tab_Items();
    // The card shows only its Card, Background and Border pages; Info and Size stay out.
    sett_tab->insertTab(0, card_setting_tab, card_setting_tab->windowTitle());
    sett_tab->insertTab(1, card_bkgd_tab, card_bkgd_tab->windowTitle());
    sett_tab->insertTab(2, card_brdr_tab, card_brdr_tab->windowTitle());
    sett_tab->setCurrentWidget(shown_page);
    // The sides' settings take the card's place and size on the canvas.
    Store_Card_Bounds();
    Card_Property* side = Side_Card_Property(Card_Front_Or_Back);
    card_panel->Load(*side);
    card_panel->card_prop_set(side->Card_fill_style);
    sett_tab->update();
    return;
  }

  Enable_Standard_Button_For_Control();
  if (graphic->ctrl_is_locked)
    Disable_Standard_Button_For_Lock();
  else
    Enable_Standard_Button_For_Unlock();

  const std::weak_ptr<CRDGraphic> shown = graphic;
  // The same object as last time is found by owner (owner_before false both ways), and an expired
  // pointer never matches. It keeps its pages and values, and only the buttons above are
  // refreshed.
  const bool same = !Last_Selected_Graphic.expired() &&
                    !Last_Selected_Graphic.owner_before(shown) &&
                    !shown.owner_before(Last_Selected_Graphic);
  if (same) return;
  Last_Selected_Graphic = graphic;
  Remove_All_Tab_Items();
  print_object_chk->setChecked(graphic->print_object != 0);
  sel_control_name->setText(QStringLiteral("NONE"));
  // Held in an optional so it can be released after the object's values are loaded, before the
  // alignment page is added.
  std::optional<Prop_Change_Guard> filling(std::in_place);

  QList<QWidget*> pages;
  QString title;
  const QString kind = graphic->className();
  if (kind == QLatin1String("CRDText")) {
    sel_control_name->setText(QStringLiteral("T"));
    pages = {text_edtng_tab, text_prop_tab, datasource_tab};
    // The shared source page is retitled for text or picture before insertion, since its tab label
    // is read from the title.
    datasource_tab->setWindowTitle(QStringLiteral("Text Source"));
    title = QStringLiteral("Text Properties");
  } else if (kind == QLatin1String("CRDImage")) {
    sel_control_name->setText(QStringLiteral("I"));
    pages = {datasource_tab, image_tab};
    datasource_tab->setWindowTitle(QStringLiteral("Image Source"));
    title = QStringLiteral("Image Properties");
  } else if (kind == QLatin1String("CRDLine")) {
    pages = {line_tab};
    title = QStringLiteral("Line Properties");
  } else if (kind == QLatin1String("CRDSignature")) {
    // The signature's own code goes into the hidden field; "S" gives the signature title, and any
    // other code the fingerprint title.
    sel_control_name->setText(graphic->sign_or_fingureprint);
    title = graphic->sign_or_fingureprint == QLatin1String("S")
                ? QStringLiteral("Signature Properties")
                : QStringLiteral("FingrePrint Properties");
    sign_tab->setWindowTitle(title);
    pages = {sign_tab};
  } else if (kind == QLatin1String("CRDBarcode")) {
    pages = {barcode_tab};
    title = QStringLiteral("Barcode Properties");
  } else {
    // A shape type with no title gives "", and the shape page then keeps its present title.
    title = Shape_Panel_Title(graphic->_shape_type);
    if (title.isEmpty()) title = shape_tab->windowTitle();
    shape_tab->setWindowTitle(title);
    pages = {shape_tab};
  }
  // A locked object shows only the lock page, titled for its kind, with no object pages and no
  // alignment page.
  if (graphic->ctrl_is_locked) {
    Lock_tab->setWindowTitle(title);
    sett_tab->insertTab(0, Lock_tab, title);
  } else {
    for (int i = 0; i < pages.size(); ++i)
      sett_tab->insertTab(i, pages[i], pages[i]->windowTitle());
  }
  sett_tab->setCurrentIndex(0);
  Load_Object_Panels(*graphic);

  filling.reset();
  // The alignment page is added last, once the guard is released, and only for unlocked objects.
  if (!graphic->ctrl_is_locked)
    sett_tab->insertTab(sett_tab->count(), aligmnt_tab, aligmnt_tab->windowTitle());
  sett_tab->update();
}

// ---- Services for output and series --------------------------------------------------------

QStringList CRDWindowController::Get_Files_Array_At_Path(const QString& folder) const {
  // Thin pass-throughs to the free functions of the same names, so output and series code can
  // reach them through the window.
  return ::Get_Files_Array_At_Path(folder);
}

QStringList CRDWindowController::Get_datasheet_File_Name_Array() const {
  return ::Get_datasheet_File_Name_Array();
}

bool CRDWindowController::Check_Batch_File_In_Use_Validation(const QString& series_name) const {
  // The series name is checked against the objects of both sides.
  return ::Check_Batch_File_In_Use_Validation(series_name, Get_Front_Controls_Array(),
                                              Get_Back_Controls_Array());
}

void CRDWindowController::Delete_Excel_File_Temp_Folder() { ::Delete_Excel_File_Temp_Folder(); }

QString CRDWindowController::Get_date_Value(const QString& pattern) const {
  return ::Get_date_Value(pattern);
}

QString CRDWindowController::Get_time_Value(const QString& pattern) const {
  return ::Get_time_Value(pattern);
}

QString CRDWindowController::Convert_Path_From_URL(const QUrl& url) const {
  return ::Convert_Path_From_URL(url);
}

bool CRDWindowController::Check_And_Validate_File_Path(const QString& path) const {
  return ::Check_And_Validate_File_Path(path);
}

void CRDWindowController::Open_Export_File_Box(std::optional<bool> folder) {
  // The dialog work runs on the main thread, whatever thread calls. With no folder flag given, the
  // path counts as a folder only when it is an existing directory at that moment.
  platform::Run_On_Main_Thread([this, folder] {
    // Made on first use and reused; after its modal run it is hidden and kept for the next call.
    if (!Open_Export_Files) Open_Export_Files = new Open_Export_Log(this);
    const QString path = Export_File_Path.get();
    Open_Export_Files->Show_Result(path, Export_File_Message.get(),
                                   folder.value_or(QFileInfo(path).isDir()));
    platform::Run_Modal(Open_Export_Files);
    Open_Export_Files->hide();
  });
}

void CRDWindowController::Show_Create_Modeless() {
  platform::Run_On_Main_Thread([this] {
    // Made on first use and kept. Hide_Destroy_Modeless only hides it, so the same window is shown
    // again next time.
    if (!plz_wait_Window) plz_wait_Window = new PleaseWait_Modeless(this);
    plz_wait_Window->modeless_msg_lbl->setText(
        QStringLiteral("It may take a while, Please wait.."));
    plz_wait_Window->show();
  });
}

void CRDWindowController::Hide_Destroy_Modeless() {
  platform::Run_On_Main_Thread([this] {
    if (plz_wait_Window) plz_wait_Window->hide();
  });
}

void CRDWindowController::Show_One_By_One_Modeless() {
  platform::Run_On_Main_Thread([this] {
    // Nothing happens when that window has not been made; this method never makes it.
    if (!Send_Models_Window) return;
    // Window-modal: while shown, it blocks the window it belongs to rather than the whole program.
    Send_Models_Window->setWindowModality(Qt::WindowModal);
    Send_Models_Window->show();
  });
}

void CRDWindowController::Hide_One_By_One_Modeless() {
  platform::Run_On_Main_Thread([this] {
    if (Send_Models_Window) Send_Models_Window->hide();
  });
}
