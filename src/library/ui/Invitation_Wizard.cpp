/*
 * Builds and runs a modal start screen and five-page card wizard on one QStackedWidget whose index
 * is mirrored in next_counter. Open_Wnd resets every field and reloads the background list, then
 * runs the dialog. Next (OK_Click) checks each page's answer before show_page moves on. On the
 * last page Finish copies the trimmed answers into the Invite_ globals, passes the size to the
 * Set_Card_Size hook and ends the run with 1. Start-screen choices go through Select_card_option
 * and OK_Click: "L" hands over to the Open_Log_File hook instead of paging. Any return to the
 * start screen resets all answers.
 */
#include "library/ui/Invitation_Wizard.h"

#include "library/ui/Size_Field.h"

#include "library/ui/Library_Dialog.h"

#include "library/Support_Links.h"
#include "library/ui/Image_Browser_View.h"
#include "model/Common_Functions.h"
#include "model/Resource_Folder.h"
#include "model/Shared_Design_State.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Thumbnail zoom for the background browser, set at construction and again on every Open_Wnd.
constexpr double default_zoom = 0.4;
// Width and height in millimetres that Open_Wnd puts in both size fields, giving a 120 x 120 mm
// card.
constexpr double default_size_mm = 120.0;
constexpr int name_limit = 40;      // From, To
// Character limits that controlTextDidChange applies: venue 100, title 100, message 250, and
// name_limit for From and To.
constexpr int venue_limit = 100;
constexpr int title_limit = 100;
constexpr int message_limit = 250;

// Scales the label's own font by 1.4 and makes it bold. For example, a 10 pt default becomes 14
// pt.
QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() * 1.4);
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

// Auto-default is off so that Enter doesn't press whichever button has focus. Only Next_btn is
// made the default, in the constructor.
QPushButton* button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

// Text fields show the pattern through a plain white box of their own.
QWidget* panel(QWidget* parent) {
  // The fill colour has alpha 225 of 255, so the box is nearly opaque white and the tiled window
  // pattern shows through only faintly.
  auto* box = new QWidget(parent);
  box->setAutoFillBackground(true);
  QPalette p = box->palette();
  p.setColor(QPalette::Window, QColor(255, 255, 255, 225));
  box->setPalette(p);
  return box;
}

// The resource folder as the start screen names it: what it holds and where, the home
// folder written "~".
QString Resource_Folder_Sentence(const QString& folder) {
  // Both paths are cleaned first so trailing slashes and ".." don't defeat the prefix test. With
  // home "/home/user", "/home/user/Cards/" becomes "~/Cards". "/home/userdata" stays as it is,
  // because it doesn't start with "/home/user/".
  QString shown = QDir::cleanPath(folder);
  const QString home = QDir::cleanPath(QDir::homePath());
  if (shown == home || shown.startsWith(home + QLatin1Char('/')))
    shown = QLatin1Char('~') + shown.mid(home.size());
  // Native separators are applied after the "~" swap, so on Windows the text reads like "~\Cards".
  return QStringLiteral("Your data series, templates and pictures are kept in %1")
      .arg(QDir::toNativeSeparators(shown));
}

}  // namespace

Invitation_Wizard* Invitation_Wizard::defaultInstance() {
  // The QPointer goes null if the dialog is deleted, so the next call builds a fresh one. Until
  // then every caller shares the one instance, created on first use.
  static QPointer<Invitation_Wizard> instance;
  if (!instance) instance = new Invitation_Wizard(Design_Window_Parent());
  return instance;
}

Invitation_Wizard::Invitation_Wizard(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Invitation_Wizard"));
  setWindowTitle(QStringLiteral("Welcome to ") + QCoreApplication::applicationName());
  setModal(true);
  resize(720, 520);

  // The tiled pattern behind every page.
  Apply_Library_Dialog_Style(this);
  // The pattern is optional. If the file fails to load, the dialog keeps the palette that
  // Apply_Library_Dialog_Style gave it.
  const QImage pattern(Shipped_Resources_Path() + QStringLiteral("/Wizard_pattern.jpg"));
  if (!pattern.isNull()) {
    QPalette background = palette();
    background.setBrush(QPalette::Window, QBrush(pattern));
    setPalette(background);
  }

  // The model must exist before the pages are built, because build_background_page hands it to
  // Make_Image_Browser.
  images = new Image_Browser_Model(this);

  pages = new QStackedWidget(this);
  pages->setObjectName(QStringLiteral("pages"));
  // Each builder also stores the child widgets it creates in members. The connect calls below
  // depend on those members, so the builders must run first.
  Start_card_box = build_start_page();
  first_box = build_size_page();
  second_box = build_background_page();
  event_box = build_festival_page();
  third_box = build_greeting_page();
  fourth_box = build_details_page();
  // Insertion order fixes the stack indices 0-5 that show_page and next_counter use: start, size,
  // background, occasion, greeting, details.
  for (QWidget* page : {Start_card_box, first_box, second_box, event_box, third_box, fourth_box})
    pages->addWidget(page);

  // The start screen's own buttons.
  start_buttons = new QWidget(this);
  auto* start_row = new QHBoxLayout(start_buttons);
  Help_btn_1 = button(QStringLiteral("&Help"), "Help_btn_1", start_buttons);
  Contact_us_btn = button(QStringLiteral("&Contact Us"), "Contact_us_btn", start_buttons);
  Exit_btn = button(QStringLiteral("E&xit"), "Exit_btn", start_buttons);
  start_row->addWidget(Help_btn_1);
  start_row->addWidget(Contact_us_btn);
  start_row->addStretch(1);
  start_row->addWidget(Exit_btn);

  // The wizard pages' navigation.
  button_box = new QWidget(this);
  button_box->setObjectName(QStringLiteral("button_box"));
  auto* nav = new QHBoxLayout(button_box);
  Cancel_btn = button(QStringLiteral("Cancel"), "Cancel_btn", button_box);
  Back_btn = button(QStringLiteral("< &Back"), "Back_btn", button_box);
  Next_btn = button(QStringLiteral("&Next >"), "Next_btn", button_box);
  Next_btn->setDefault(true);
  nav->addWidget(Cancel_btn);
  nav->addStretch(1);
  nav->addWidget(Back_btn);
  nav->addWidget(Next_btn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages, 1);
  layout->addWidget(start_buttons);
  layout->addWidget(button_box);

  // Several of these buttons and fields were created inside the page builders, which is why the
  // connections come only after every page exists.
  connect(Using_Wizard_btn, &QPushButton::clicked, this, &Invitation_Wizard::Using_Wizard_Click);
  connect(Open_Log_btn, &QPushButton::clicked, this, &Invitation_Wizard::Open_Log_Click);
  connect(Exit_btn, &QPushButton::clicked, this, &Invitation_Wizard::ExitClick);
  connect(Help_btn_1, &QPushButton::clicked, this, &Invitation_Wizard::HelpClick);
  connect(Contact_us_btn, &QPushButton::clicked, this, &Invitation_Wizard::Contact_Us_Click);
  connect(Next_btn, &QPushButton::clicked, this, &Invitation_Wizard::OK_Click);
  connect(Back_btn, &QPushButton::clicked, this, &Invitation_Wizard::Back_Click);
  connect(Cancel_btn, &QPushButton::clicked, this, &Invitation_Wizard::CancelClick);
  connect(imageBrowser->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &Invitation_Wizard::imageBrowserSelectionDidChange);
  connect(Title_Back_btn, &QPushButton::clicked, this, &Invitation_Wizard::Title_Back_Click);
  connect(Title_Next_btn, &QPushButton::clicked, this, &Invitation_Wizard::Title_Next_Click);
  connect(Msg_Back_btn, &QPushButton::clicked, this, &Invitation_Wizard::Msg_Back_Click);
  connect(Msg_Next_btn, &QPushButton::clicked, this, &Invitation_Wizard::Msg_Next_Click);
  connect(clear_details_btn, &QPushButton::clicked, this, &Invitation_Wizard::Clear_Details_Click);
  connect(Date_picker, &QDateEdit::dateChanged, this, &Invitation_Wizard::datePickerAction);
  connect(Time_picker, &QTimeEdit::timeChanged, this, &Invitation_Wizard::timePickerAction);
  // Each lambda passes the edited field, so one handler can pick the right limit per field.
  for (QLineEdit* field : {msg_title, from_value, to_value, venue_value})
    connect(field, &QLineEdit::textChanged, this, [this, field] { controlTextDidChange(field); });
  connect(msg_value, &QPlainTextEdit::textChanged, this,
          [this] { controlTextDidChange(msg_value); });

  {
    // The signals are blocked so that datePickerAction and timePickerAction don't fire.
    // selected_date and selected_time stay empty and the Clear button stays disabled until the
    // user changes a picker.
    const QSignalBlocker quiet_date(Date_picker), quiet_time(Time_picker);
    Date_picker->setDate(QDate::currentDate());
    Time_picker->setTime(QTime::currentTime());
  }
  Set_Image_Browser_Zoom(imageBrowser, images, default_zoom);
  // The dialog opens on the start screen with the navigation row hidden.
  show_page(0);
}

// ---- Pages -------------------------------------------------------------------------------

QWidget* Invitation_Wizard::build_start_page() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Start_card_box"));
  auto* layout = new QVBoxLayout(page);
  layout->addStretch(1);
  layout->addWidget(heading(QCoreApplication::applicationName(), page));
  auto* intro = new QLabel(QStringLiteral("Design a greeting card or an invitation."), page);
  intro->setAlignment(Qt::AlignHCenter);
  layout->addWidget(intro);
  layout->addSpacing(24);
  Using_Wizard_btn =
      button(QStringLiteral("&Design a New Card with the Wizard"), "Using_Wizard_btn", page);
  Open_Log_btn = button(QStringLiteral("&Open a Saved Design…"), "Open_Log_btn", page);
  // Both start-screen actions share a minimum size and are centred in the column.
  for (QPushButton* b : {Using_Wizard_btn, Open_Log_btn}) {
    b->setMinimumSize(320, 44);
    layout->addWidget(b, 0, Qt::AlignHCenter);
  }
  layout->addStretch(1);
  APP_path_label = new QLabel(page);
  APP_path_label->setObjectName(QStringLiteral("APP_path_label"));
  APP_path_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  APP_path_label->setWordWrap(true);
  APP_path_label->setAlignment(Qt::AlignHCenter);
  layout->addWidget(APP_path_label);  // the page's width, its lines centred
  return page;
}

QWidget* Invitation_Wizard::build_size_page() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("first_box"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(heading(QStringLiteral("Card Size"), page));
  auto* box = panel(page);
  auto* form = new QFormLayout(box);
  // The lambda picks the Size_Field kind from the name's prefix: names starting with "width" get
  // "width", all others get "height". Both fields accept 1 to 2000 mm with two decimals and a step
  // of 1.
  const auto stepper = [box](const char* name) {
    auto* s = new Size_Field(QString::fromLatin1(name).startsWith(QLatin1String("width"))
                                 ? QStringLiteral("width")
                                 : QStringLiteral("height"),
                             box);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(1, 2000);
    s->setDecimals(2);
    s->setSingleStep(1);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
  };
  width_Stepper = stepper("width_Stepper");
  height_Stepper = stepper("height_Stepper");
  form->addRow(QStringLiteral("&Width:"), width_Stepper);
  form->addRow(QStringLiteral("&Height:"), height_Stepper);
  layout->addStretch(1);
  layout->addWidget(box, 0, Qt::AlignHCenter);
  layout->addStretch(2);
  return page;
}

QWidget* Invitation_Wizard::build_background_page() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("second_box"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(heading(QStringLiteral("Choose a Background"), page));
  imageBrowser = Make_Image_Browser(images, page);
  layout->addWidget(imageBrowser, 1);
  return page;
}

QWidget* Invitation_Wizard::build_festival_page() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("event_box"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(heading(QStringLiteral("Choose the Occasion"), page));
  auto* grid = new QGridLayout;
  int i = 0;
  for (const Greeting_Festival& row : Greeting_Table()) {
    // The table row's action string becomes the button's object name. Each button is laid out in a
    // four-column grid, so the sixth entry (i = 5) goes to row 1, column 1.
    QPushButton* b = button(row.festival, row.action.toLatin1().constData(), page);
    b->setMinimumHeight(34);
    // The code is copied so that each lambda keeps its own value after the loop moves to the next
    // row.
    const QString code = row.code;
    connect(b, &QPushButton::clicked, this, [this, code] { Festival_Click(code); });
    grid->addWidget(b, i / 4, i % 4);
    ++i;
  }
  layout->addLayout(grid);
  layout->addStretch(1);
  return page;
}

QWidget* Invitation_Wizard::build_greeting_page() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("third_box"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(heading(QStringLiteral("Title and Message"), page));
  auto* box = panel(page);
  auto* grid = new QGridLayout(box);
  msg_title = new QLineEdit(box);
  msg_title->setObjectName(QStringLiteral("msg_title"));
  msg_value = new QPlainTextEdit(box);
  msg_value->setObjectName(QStringLiteral("msg_value"));
  // Tab moves focus out of the message box instead of typing a tab character, so the custom tab
  // order below works.
  msg_value->setTabChangesFocus(true);
  Title_Back_btn = button(QStringLiteral("<"), "Title_Back_btn", box);
  Title_Next_btn = button(QStringLiteral(">"), "Title_Next_btn", box);
  Msg_Back_btn = button(QStringLiteral("<"), "Msg_Back_btn", box);
  Msg_Next_btn = button(QStringLiteral(">"), "Msg_Next_btn", box);
  Title_Back_btn->setToolTip(QStringLiteral("Previous title"));
  Title_Next_btn->setToolTip(QStringLiteral("Next title"));
  Msg_Back_btn->setToolTip(QStringLiteral("Previous message"));
  Msg_Next_btn->setToolTip(QStringLiteral("Next message"));
  grid->addWidget(new QLabel(QStringLiteral("Title:"), box), 0, 0);
  grid->addWidget(Title_Back_btn, 0, 1);
  grid->addWidget(msg_title, 0, 2);
  grid->addWidget(Title_Next_btn, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Message:"), box), 1, 0, Qt::AlignTop);
  grid->addWidget(Msg_Back_btn, 1, 1, Qt::AlignTop);
  grid->addWidget(msg_value, 1, 2);
  grid->addWidget(Msg_Next_btn, 1, 3, Qt::AlignTop);
  layout->addWidget(box, 1);
  // Tab goes along each row as it reads.
  QWidget* const order[] = {Title_Back_btn, msg_title, Title_Next_btn,
                            Msg_Back_btn,   msg_value, Msg_Next_btn};
  // Each pair of neighbours is chained, so focus follows the array from first to last.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  return page;
}

QWidget* Invitation_Wizard::build_details_page() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("fourth_box"));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(heading(QStringLiteral("From and To"), page));
  auto* box = panel(page);
  auto* grid = new QGridLayout(box);
  const auto field = [box](const char* name) {
    auto* f = new QLineEdit(box);
    f->setObjectName(QString::fromLatin1(name));
    return f;
  };
  from_value = field("from_value");
  to_value = field("to_value");
  venue_value = field("venue_value");
  Date_ctrl_value = field("Date_ctrl_value");
  Time_ctrl_value = field("Time_ctrl_value");
  // The date and time text fields are read-only. Only the picker handlers write to them.
  Date_ctrl_value->setReadOnly(true);
  Time_ctrl_value->setReadOnly(true);
  Date_picker = new QDateEdit(box);
  Date_picker->setObjectName(QStringLiteral("Date_picker"));
  Date_picker->setCalendarPopup(true);
  Time_picker = new QTimeEdit(box);
  Time_picker->setObjectName(QStringLiteral("Time_picker"));
  venue_label = new QLabel(QStringLiteral("Venue:"), box);
  date_label = new QLabel(QStringLiteral("Date:"), box);
  time_label = new QLabel(QStringLiteral("Time:"), box);
  clear_details_btn = button(QStringLiteral("C&lear"), "clear_details_btn", box);
  auto* from_label = new QLabel(QStringLiteral("Fr&om:"), box);
  from_label->setBuddy(from_value);
  auto* to_label = new QLabel(QStringLiteral("&To:"), box);
  to_label->setBuddy(to_value);
  grid->addWidget(from_label, 0, 0);
  grid->addWidget(from_value, 0, 1, 1, 2);
  grid->addWidget(to_label, 1, 0);
  grid->addWidget(to_value, 1, 1, 1, 2);
  grid->addWidget(venue_label, 2, 0);
  grid->addWidget(venue_value, 2, 1, 1, 2);
  grid->addWidget(date_label, 3, 0);
  grid->addWidget(Date_picker, 3, 1);
  grid->addWidget(Date_ctrl_value, 3, 2);
  grid->addWidget(time_label, 4, 0);
  grid->addWidget(Time_picker, 4, 1);
  grid->addWidget(Time_ctrl_value, 4, 2);
  grid->addWidget(clear_details_btn, 5, 2, Qt::AlignRight);
  // Tab goes along each row as it reads: the picker, then the text it makes.
  QWidget* const order[] = {from_value,      to_value,    venue_value,     Date_picker,
                            Date_ctrl_value, Time_picker, Time_ctrl_value, clear_details_btn};
  // Each pair of neighbours is chained, so focus follows the array from first to last.
  for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  layout->addStretch(1);
  layout->addWidget(box);
  layout->addStretch(2);
  return page;
}

void Invitation_Wizard::show_page(int page) {
  // next_counter always matches the visible page. OK_Click, Back_Click and reject all branch on
  // it.
  next_counter = page;
  pages->setCurrentIndex(page);
  // The start-screen buttons and the navigation row are never shown together. Page 0 has only the
  // start buttons.
  start_buttons->setVisible(page == 0);
  button_box->setVisible(page != 0);
  Back_btn->setEnabled(page > 0);
  // The last page (index 5) relabels Next as Finish, and OK_Click then calls Finish.
  Next_btn->setText(page == 5 ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
}

// Hides or shows venue, date and time, with their labels. From and To are never hidden here.
void Invitation_Wizard::set_details_extras_visible(bool visible) {
  for (QWidget* w : std::initializer_list<QWidget*>{venue_value, Date_picker, Date_ctrl_value,
                                                    Time_picker, Time_ctrl_value, venue_label,
                                                    date_label, time_label})
    w->setVisible(visible);
}

// ---- Opening and reset ---------------------------------------------------------------------

int Invitation_Wizard::Open_Wnd() {
  try {
    // Resets Event_Type to the same value Using_Wizard_Click sets, so a festival picked in an
    // earlier run doesn't carry over.
    Event_Type = QStringLiteral("1");
    width_Stepper->setValue(default_size_mm);
    height_Stepper->setValue(default_size_mm);
    APP_path_label->setText(Resource_Folder_Sentence(Resource_Path));
    APP_path_label->setToolTip(QDir::toNativeSeparators(Resource_Path));
    // The old thumbnails are removed before Load_and_fill_backgrounds lists the folder again, so
    // repeated runs don't pile up entries.
    images->removeAll();
    Show_Hide_Card_Start_Screen(true);
    Set_Image_Browser_Zoom(imageBrowser, images, default_zoom);
    Load_and_fill_backgrounds();
    Reset_All();
    // Blocks until something calls Stop_Modal. That is 1 from Finish or a loaded design, and 0
    // from Exit. The dialog is hidden afterwards whatever the code.
    const int code = platform::Run_Modal(this);
    hide();
    return code;
  } catch (const std::exception& e) {
    // On any std::exception during preparation or the run, the dialog is hidden, the reason is
    // logged and shown, and Open_Failed (-1) is returned in place of a modal code.
    hide();
    const QString reason = QStringLiteral("The start screen could not be opened: ") +
                           QString::fromUtf8(e.what());
    Show_NSLog_Message(reason);
    Show_MessageBox(reason);
    return Open_Failed;
  }
}

void Invitation_Wizard::Show_Hide_Card_Start_Screen(bool start_screen) {
  // false only jumps to the size page and keeps the current answers.
  if (!start_screen) {
    show_page(1);
    return;
  }
  // Clears the flag before the reset so that a later Next from page 0 sets it afresh.
  auto_background_selection = false;
  show_page(0);
  Reset_All();
  // Reset_All has just set both greeting indices to 0 and cleared the fields, so these refill them
  // with the first title and message.
  msg_title->setText(Get_Title());
  msg_value->setPlainText(Get_Message());
}

void Invitation_Wizard::Reset_All() {
  selected_image.clear();
  selected_title.clear();
  selected_msg.clear();
  selected_date.clear();
  selected_time.clear();
  show_page(0);
  greetings.title_index = 0;
  greetings.message_index = 0;
  msg_title->clear();
  msg_value->clear();
  // Clear_Details disables the button again at its end, so the state holds even if that call
  // changes.
  clear_details_btn->setEnabled(false);
  Clear_Details();
}

void Invitation_Wizard::Clear_Details() {
  from_value->clear();
  to_value->clear();
  venue_value->clear();
  Date_ctrl_value->clear();
  Time_ctrl_value->clear();
  {
    // Blocked for the same reason as in the constructor: resetting the pickers must not fill the
    // date and time text or re-enable Clear.
    const QSignalBlocker quiet_date(Date_picker), quiet_time(Time_picker);
    Date_picker->setDate(QDate::currentDate());
    Time_picker->setTime(QTime::currentTime());
  }
  clear_details_btn->setEnabled(false);
}

void Invitation_Wizard::Load_and_fill_backgrounds() {
  // Sorted by name, so the first background is always the same one.
  images->List_Picture_Folder(Resource_Path + QStringLiteral("/Background"));
  // Clearing the selection makes the auto-pick, or the user, choose again. The selection handler
  // ignores an empty selection, so selected_image is not touched by this.
  imageBrowser->clearSelection();
}

// ---- Start screen ----------------------------------------------------------------------------

void Invitation_Wizard::Using_Wizard_Click() {
  Event_Type = QStringLiteral("1");
  Select_card_option(1);
}

void Invitation_Wizard::Open_Log_Click() { Select_card_option(2); }

void Invitation_Wizard::Select_card_option(int option) {
  // Any other option leaves Start_Card_Option unchanged before OK_Click runs.
  if (option == 1) Start_Card_Option = QStringLiteral("W");
  if (option == 2) Start_Card_Option = QStringLiteral("L");
  OK_Click();
}

void Invitation_Wizard::ExitClick() {
  // Clears the choice, ends the modal run with 0, then asks the platform layer to terminate the
  // process.
  Start_Card_Option.clear();
  platform::Stop_Modal(this, 0);
  platform::Terminate(0);
}

void Invitation_Wizard::HelpClick() { Open_Help_File(); }

void Invitation_Wizard::Contact_Us_Click() { Open_Support_Mail(); }

void Invitation_Wizard::reject() {
  // Escape on the start screen (page 0) does nothing. On wizard pages it behaves like Cancel and
  // resets to the start screen.
  if (next_counter > 0) CancelClick();
}

void Invitation_Wizard::closeEvent(QCloseEvent* event) {
  // The close is ignored so that Qt doesn't just hide the dialog. Closing the window always goes
  // through ExitClick.
  event->ignore();
  ExitClick();
}

// ---- Navigation ------------------------------------------------------------------------------

void Invitation_Wizard::OK_Click() {
  // The "L" option bypasses paging whatever next_counter is. The run ends with 1 only when the
  // hook reports 1. A missing hook counts as 0 and leaves the start screen showing.
  if (Start_Card_Option == QLatin1String("L")) {
    const int loaded = hooks.Open_Log_File ? hooks.Open_Log_File() : 0;
    if (loaded == 1) platform::Stop_Modal(this, 1);
    return;
  }
  switch (next_counter) {
    case 0:
      auto_background_selection = true;  // page 1 -> 2 picks the first background
      show_page(1);
      break;
    case 1:
      // A size typed outside the range is refused with the range.
      if (!width_Stepper->Accept_Typed() || !height_Stepper->Accept_Typed()) return;
      show_page(2);
      if (auto_background_selection) select_first_background();
      // Cleared after the first arrival, so coming back from page 3 keeps the user's pick. Only
      // Back from page 2 or a new start sets it again.
      auto_background_selection = false;
      break;
    case 2:
      // An empty path, or one that no longer names a file (for example a picture deleted after the
      // list was loaded), keeps the user on page 2.
      if (selected_image.isEmpty() || !QFileInfo(selected_image).isFile()) {
        Show_MessageBox(QStringLiteral("Please select background."));
        return;
      }
      show_page(3);
      break;
    case 3:
      // Next on page 3 uses whatever Event_Type holds: "1" after a reset, or the last festival
      // clicked.
      Load_Msg_And_Title_According_Event();
      show_page(4);
      break;
    case 4:
      // The edited fields are captured here. Later typing on this page reaches Finish only if the
      // user passes this step again.
      selected_title = msg_title->text();
      selected_msg = msg_value->toPlainText();
      show_page(5);
      // The details page then shows only From and To. Venue, date and time are hidden, so
      // selected_date and selected_time keep whatever a picker change last stored, empty after a
      // reset.
      set_details_extras_visible(false);
      from_value->setFocus();
      break;
    case 5:
      Finish();
      break;
    default:
      break;
  }
}

void Invitation_Wizard::select_first_background() {
  imageBrowser->clearSelection();
  // With no thumbnails the selection simply stays cleared, and case 2 will then refuse to go on.
  if (images->numberOfItemsInImageBrowser() == 0) return;
  // The selection handler stores the path; the flag keeps it from moving on.
  imageBrowser->selectionModel()->select(images->index(0),
                                         QItemSelectionModel::ClearAndSelect);
  // Also moves the current index so that keyboard navigation starts from the picked thumbnail.
  imageBrowser->setCurrentIndex(images->index(0));
}

void Invitation_Wizard::Back_Click() {
  if (next_counter <= 0) return;
  if (next_counter == 1) {
    // Back from the size page is a full reset, not just a page change.
    Show_Hide_Card_Start_Screen(true);
    return;
  }
  if (next_counter == 2) auto_background_selection = true;  // page 2 again picks anew
  show_page(next_counter - 1);
}

void Invitation_Wizard::CancelClick() { Show_Hide_Card_Start_Screen(true); }

void Invitation_Wizard::Finish() {
  Card_Shape = 0;
  // The spin values are narrowed to float before building the QSizeF that the hook receives.
  const float w = float(width_Stepper->value());
  const float h = float(height_Stepper->value());
  // Skipped when no Set_Card_Size hook is set. The answers are still published and the run still
  // ends with 1.
  if (hooks.Set_Card_Size) hooks.Set_Card_Size(QSizeF(w, h));
  Invite_Title = Trim_Str(selected_title);
  Invite_Message = Trim_Str(selected_msg);
  Invite_From = Trim_Str(from_value->text());
  Invite_To = Trim_Str(to_value->text());
  Invite_Venue = Trim_Str(venue_value->text());
  Invite_Date = Trim_Str(selected_date);
  Invite_Time = Trim_Str(selected_time);
  Invite_BG_IMG = Trim_Str(selected_image);
  // Open_Wnd returns this 1 after the modal run ends.
  platform::Stop_Modal(this, 1);
}

void Invitation_Wizard::Festival_Click(const QString& code) {
  // The occasion buttons both set the type and act as Next, so one click loads that festival's
  // titles and moves to page 4.
  Event_Type = code;
  OK_Click();
}

// ---- Titles and messages ---------------------------------------------------------------------

void Invitation_Wizard::Load_Msg_And_Title_According_Event() {
  // The greeting lists pick their titles and messages for the event. The fields are then refilled
  // from the current indices.
  greetings.Load_Msg_And_Title_According_Event();
  msg_title->setText(Get_Title());
  msg_value->setPlainText(Get_Message());
}

void Invitation_Wizard::Title_Back_Click() {
  // Only the title field is refreshed. The message the user may have edited is left alone, and the
  // same goes the other way for the message buttons.
  greetings.Title_Back();
  msg_title->setText(Get_Title());
}

void Invitation_Wizard::Title_Next_Click() {
  greetings.Title_Next();
  msg_title->setText(Get_Title());
}

void Invitation_Wizard::Msg_Back_Click() {
  greetings.Msg_Back();
  msg_value->setPlainText(Get_Message());
}

void Invitation_Wizard::Msg_Next_Click() {
  greetings.Msg_Next();
  msg_value->setPlainText(Get_Message());
}

// ---- Details ---------------------------------------------------------------------------------

void Invitation_Wizard::Clear_Details_Click() {
  // Clears only if the user confirms. Declining leaves every detail as it was.
  if (Show_YES_NO_MessageBox(QStringLiteral("Are you sure you want to clear details?")))
    Clear_Details();
}

void Invitation_Wizard::datePickerAction() {
  // Uses the default locale's long date form, so the text follows the user's language settings.
  selected_date = QLocale().toString(Date_picker->date(), QLocale::LongFormat);
  Date_ctrl_value->setText(selected_date);
  clear_details_btn->setEnabled(true);
}

void Invitation_Wizard::timePickerAction() {
  // The "h:mm AP" pattern gives 12-hour time without a leading zero: in an English locale, 14:05
  // shows as "2:05 PM".
  selected_time = QLocale().toString(Time_picker->time(), QStringLiteral("h:mm AP"));
  Time_ctrl_value->setText(selected_time);
  clear_details_btn->setEnabled(true);
}

void Invitation_Wizard::controlTextDidChange(QWidget* field) {
  if (field == msg_value) {
    const QString text = msg_value->toPlainText();
    // Text at or below 250 characters is left alone. setPlainText below re-emits textChanged, and
    // that second pass returns here because the text is now within the limit.
    if (text.size() <= message_limit) return;
    msg_value->setPlainText(Cut_To_Length(text, message_limit));
    // Moves the cursor to the end of the cut text so typing carries on where the user was.
    msg_value->moveCursor(QTextCursor::End);
    return;
  }
  auto* line = qobject_cast<QLineEdit*>(field);
  if (!line) return;
  // The limit depends on the field: the title gets 100, the venue 100, and From and To get
  // name_limit.
  const int limit = line == msg_title ? title_limit : line == venue_value ? venue_limit : name_limit;
  if (line->text().size() > limit) {
    line->setText(Cut_To_Length(line->text(), limit));  // comes back here once, within limit
    return;
  }
  // The title's text never enables Clear. Any non-empty From, To or venue does, including the pass
  // that follows a cut.
  if (line != msg_title && !line->text().isEmpty()) clear_details_btn->setEnabled(true);
}

// ---- Background browser ----------------------------------------------------------------------

void Invitation_Wizard::imageBrowserSelectionDidChange() {
  // A pick only chooses the background; Next goes on, so a click can be taken back.
  const QModelIndexList rows = imageBrowser->selectionModel()->selectedIndexes();
  if (rows.isEmpty()) return;
  // Only the first selected row is used. A row with no item leaves selected_image as it was.
  const MyImageObject* item = images->itemAtIndex(rows.first().row());
  if (!item) return;
  selected_image = item->path();
}
