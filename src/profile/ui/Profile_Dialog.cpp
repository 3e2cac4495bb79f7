/*
 * Builds and runs the profile dialog: a grid row for each of the eleven profile fields (caption,
 * value, source combo, series or column popup, View button, plus check boxes and a side combo when
 * asked for), a spreadsheet row above it, and photo and preview wells beside it. Everything
 * outside the dialog is reached through the callback slots of Profile_Window_Services, and each
 * slot is checked before it is called, so an unset slot makes its step do nothing.
 * Take_Current_Side fills Graphics_array, which Load_Side_Fields and the preview read. Run blocks
 * until OK or Cancel stops the modal run. OK writes the chosen record(s) through Write_Record, and
 * Preview writes the temporary record (2).
 */
#include "profile/ui/Profile_Dialog.h"

#include "canvas/CRDRenderingView.h"
#include "model/Common_Functions.h"
#include "model/Picture.h"
#include "model/Shared_Design_State.h"
#include "output/Design_Binding.h"
#include "platform/Platform.h"
#include "series/Data_From_Excel.h"
#include "series/Sheet_Import.h"
#include "series/ui/Data_Table_Window.h"
#include "series/ui/Import_Excel.h"
#include "series/ui/Series_Dialog_Parts.h"
#include "series/ui/View_Data_Series.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

// One function-local static shared by every dialog; its slots stay empty until set elsewhere.
Profile_Services& Profile_Window_Services() {
  static Profile_Services services;
  return services;
}

namespace {
// Joins a table prefix and a suffix into an object name, e.g. "phone" + "_value" gives
// "phone_value".
QString name_of(const char* prefix, const char* suffix) {
  return QString::fromLatin1(prefix) + QLatin1String(suffix);
}

// Row_Count() > 0 on the shared spreadsheet instance decides whether the Excel source is offered,
// bound and kept.
bool spreadsheet_has_rows() { return Data_From_Excel::defaultInstance()->Row_Count() > 0; }

QComboBox* named_combo(const QString& name, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // With a minimum contents length of 8 characters, a long series name or column title does not
  // widen the grid's columns.
  combo->setMinimumContentsLength(8);
  return combo;
}
}  // namespace

// name_outlets must follow build: it copies the control pointers that build stores in field_.
Profile_Dialog::Profile_Dialog(bool with_checks, bool with_sides, QWidget* parent)
    : QDialog(parent), with_checks_(with_checks), with_sides_(with_sides) {
  Series_Dialog_Background(this);
  build();
  name_outlets();
}

void Profile_Dialog::name_outlets() {
// Copies each row's pointers into the prefix-named outlets (name_value, name_ds_combo, ...) in
// table order. Row 10 (the photo) never gets a label, value or check boxes, so image_label,
// image_value and their check outlets stay null; controls not made for this dialog's options stay
// null as well.
#define LUMIGROVE_NAME_OUTLETS(p, i)                                                        \
  p##_value = field_[i].value, p##_label = field_[i].label;                                 \
  p##_label_chk = field_[i].label_chk, p##_value_chk = field_[i].value_chk;                 \
  p##_ds_combo = field_[i].ds_combo, p##_ser_col_cb = field_[i].ser_col_cb;                 \
  p##_side_combo = field_[i].side_combo, p##_view_btn = field_[i].view_btn;
  LUMIGROVE_NAME_OUTLETS(name, 0)
  LUMIGROVE_NAME_OUTLETS(title, 1)
  LUMIGROVE_NAME_OUTLETS(comp_name, 2)
  LUMIGROVE_NAME_OUTLETS(slogan, 3)
  LUMIGROVE_NAME_OUTLETS(address, 4)
  LUMIGROVE_NAME_OUTLETS(phone, 5)
  LUMIGROVE_NAME_OUTLETS(fax, 6)
  LUMIGROVE_NAME_OUTLETS(email, 7)
  LUMIGROVE_NAME_OUTLETS(website, 8)
  LUMIGROVE_NAME_OUTLETS(unique, 9)
  LUMIGROVE_NAME_OUTLETS(image, 10)
#undef LUMIGROVE_NAME_OUTLETS
}

// ---- Check boxes and typing -----------------------------------------------------------------

// A check box makes its field editable exactly while its value is 1.
void Profile_Dialog::Label_Chk_Clicked(int index) {
  // Both pointers are checked because a dialog without check boxes, and the photo row, have none.
  Field_Controls& f = field_[size_t(index)];
  if (f.label_chk && f.label) f.label->setReadOnly(f.label_chk->checkState() != Qt::Checked);
}

void Profile_Dialog::Value_Chk_Clicked(int index) {
  Field_Controls& f = field_[size_t(index)];
  if (f.value_chk && f.value) f.value->setReadOnly(f.value_chk->checkState() != Qt::Checked);
}

// Each row is compared by pointer. textEdited is only emitted for user typing, so values put in by
// setText do not tick a box here.
void Profile_Dialog::controlTextDidChange(QLineEdit* edited) {
  for (Field_Controls& f : field_) {
    if (edited == f.label && f.label_chk) f.label_chk->setChecked(true);
    if (edited == f.value && f.value_chk) f.value_chk->setChecked(true);
  }
}

void Profile_Dialog::build() {
  // The controls are made in the order they stand (which Tab follows): the data row at
  // the top, each field's row left to right, the buttons at the bottom. First the
  // spreadsheet of the design and the data buttons.
  excel_path_field = Named_Field("excel_path_field", this);
  excel_path_field->setReadOnly(true);
  excel_path_field->setPlaceholderText(QStringLiteral("No spreadsheet"));
  Browse_excel_btn = Named_Button(QStringLiteral("Spreadsheet..."), "Browse_excel_btn", this);
  View_Excel_btn = Named_Button(QStringLiteral("View Spreadsheet"), "View_Excel_btn", this);
  Batch_Series_btn = Named_Button(QStringLiteral("Data Series..."), "Batch_Series_btn", this);
  connect(Browse_excel_btn, &QPushButton::clicked, this, &Profile_Dialog::Browse_excel_Btn_Clicked);
  connect(View_Excel_btn, &QPushButton::clicked, this, &Profile_Dialog::View_Excel_Btn_Clicked);
  connect(Batch_Series_btn, &QPushButton::clicked, this, &Profile_Dialog::Batch_Series_Btn_Clicked);
  auto* data_row = new QHBoxLayout;
  data_row->addWidget(new QLabel(QStringLiteral("Spreadsheet:"), this));
  data_row->addWidget(excel_path_field, 1);
  data_row->addWidget(Browse_excel_btn);
  data_row->addWidget(View_Excel_btn);
  data_row->addWidget(Batch_Series_btn);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);
  const auto& table = Profile_Field_Table();
  int column = 0;
  // Columns are numbered only for the parts that exist. With checks and sides the order is 0
  // caption check, 1 caption, 2 value check, 3 value, 4 source, 5 popup, 6 View, 7 side. Without
  // either option it is caption 0, value 1, source 2, popup 3, View 4. An absent column stays -1
  // and is only used behind its flag.
  const int col_label_chk = with_checks_ ? column++ : -1;
  const int col_label = column++;
  const int col_value_chk = with_checks_ ? column++ : -1;
  const int col_value = column++;
  const int col_ds = column++;
  const int col_popup = column++;
  const int col_view = column++;
  const int col_side = with_sides_ ? column++ : -1;

  grid->addWidget(new QLabel(QStringLiteral("Value"), this), 0, col_value);
  grid->addWidget(new QLabel(QStringLiteral("Source"), this), 0, col_ds);
  grid->addWidget(new QLabel(QStringLiteral("Series / Column"), this), 0, col_popup);
  if (with_sides_) {
    select_side_label_ = new QLabel(QStringLiteral("Side"), this);
    select_side_label_->setObjectName(QStringLiteral("select_side_label"));
    grid->addWidget(select_side_label_, 0, col_side);
  }

  for (int i = 0; i < Profile_Field_Count; ++i) {
    const Profile_Field_Info& info = table[size_t(i)];
    Field_Controls& f = field_[size_t(i)];
    // Row 0 holds the column headings, so field i sits in grid row i + 1.
    const int row = i + 1;
    const bool photo = i == Profile_Photo_Field;
    // The photo row has a plain caption and no check boxes. Its value is a read-only path field
    // with Browse and Clear, and Set_User_Image is the only way it changes.
    if (photo) {
      f.caption = new QLabel(QString::fromLatin1(info.caption), this);
      grid->addWidget(f.caption, row, col_label);
      image_path_val = Named_Field("image_path_val", this);
      image_path_val->setReadOnly(true);
      image_path_val->setMinimumWidth(120);
      browse_pic_btn = Named_Button(QStringLiteral("Browse..."), "browse_pic_btn", this);
      clear_pic_btn = Named_Button(QStringLiteral("Clear"), "clear_pic_btn", this);
      auto* photo_row = new QHBoxLayout;
      photo_row->addWidget(image_path_val, 1);
      photo_row->addWidget(browse_pic_btn);
      photo_row->addWidget(clear_pic_btn);
      grid->addLayout(photo_row, row, col_value);
      connect(browse_pic_btn, &QPushButton::clicked, this, &Profile_Dialog::Browse_image_Btn_Clicked);
      connect(clear_pic_btn, &QPushButton::clicked, this, &Profile_Dialog::Clear_image_Btn_Clicked);
    } else {
      if (with_checks_) f.label_chk = new QCheckBox(this);
      f.label = new QLineEdit(QString::fromLatin1(info.caption), this);
      f.label->setObjectName(name_of(info.prefix, "_label"));
      // Captions open read-only, and only a ticked caption box (Label_Chk_Clicked) unlocks them.
      f.label->setReadOnly(true);
      f.label->setFrame(false);
      f.label->setMinimumWidth(120);
      f.label->setMaximumWidth(160);
      grid->addWidget(f.label, row, col_label);
      if (with_checks_) f.value_chk = new QCheckBox(this);
      f.value = new QLineEdit(this);
      f.value->setObjectName(name_of(info.prefix, "_value"));
      f.value->setMinimumWidth(200);
      grid->addWidget(f.value, row, col_value);
      if (with_checks_) {
        f.label_chk->setObjectName(name_of(info.prefix, "_label_chk"));
        f.label_chk->setToolTip(QStringLiteral("Edit the caption"));
        grid->addWidget(f.label_chk, row, col_label_chk);
        f.value_chk->setObjectName(name_of(info.prefix, "_value_chk"));
        f.value_chk->setToolTip(QStringLiteral("Edit the value"));
        grid->addWidget(f.value_chk, row, col_value_chk);
        // Each lambda captures its row index i, so the shared slots know which row's box was
        // clicked.
        connect(f.label_chk, &QCheckBox::clicked, this, [this, i] { Label_Chk_Clicked(i); });
        connect(f.value_chk, &QCheckBox::clicked, this, [this, i] { Value_Chk_Clicked(i); });
        connect(f.label, &QLineEdit::textEdited, this, [this, e = f.label] { controlTextDidChange(e); });
        connect(f.value, &QLineEdit::textEdited, this, [this, e = f.value] { controlTextDidChange(e); });
      }
    }
    f.ds_combo = named_combo(name_of(info.prefix, "_ds_combo"), this);
    // Item indexes match data_source_type: 0 manual, 1 series. Index 2 (Excel) only appears when
    // the add_excel service adds it.
    f.ds_combo->addItems({Source_Manual_Item, Source_Series_Item});
    grid->addWidget(f.ds_combo, row, col_ds);
    f.ser_col_cb = named_combo(name_of(info.prefix, "_ser_col_cb"), this);
    // The popup and the View button stay disabled until Source_Changed picks a non-manual source.
    f.ser_col_cb->setEnabled(false);
    grid->addWidget(f.ser_col_cb, row, col_popup);
    f.view_btn = Named_Button(QStringLiteral("View"), name_of(info.prefix, "_view_btn").toLatin1().constData(), this);
    f.view_btn->setEnabled(false);
    grid->addWidget(f.view_btn, row, col_view);
    if (with_sides_) {
      f.side_combo = named_combo(name_of(info.prefix, "_side_combo"), this);
      f.side_combo->addItems({QStringLiteral("Front"), QStringLiteral("Back"), QStringLiteral("Both")});
      // Index 2 is "Both", matching the tooltip.
      f.side_combo->setCurrentIndex(2);
      f.side_combo->setToolTip(QStringLiteral("The values go to both sides' profiles."));
      grid->addWidget(f.side_combo, row, col_side);
    }
    // Both combos go to one handler, which finds the row by comparing pointers.
    connect(f.ds_combo, &QComboBox::currentIndexChanged, this,
            [this, combo = f.ds_combo] { comboBoxSelectionDidChange(combo); });
    connect(f.ser_col_cb, &QComboBox::currentIndexChanged, this,
            [this, combo = f.ser_col_cb] { comboBoxSelectionDidChange(combo); });
    connect(f.view_btn, &QPushButton::clicked, this, [this, i] { View_Series_Btn_Clicked(i); });
  }

  // The stretch row after the last field keeps the rows packed at the top.
  grid->setRowStretch(Profile_Field_Count + 1, 1);
  grid->setColumnStretch(col_value, 1);

  // Pictures: the photo and the side.
  user_picture = new QLabel(this);
  user_picture->setObjectName(QStringLiteral("user_picture"));
  user_picture->setFixedSize(120, 150);
  user_picture->setAlignment(Qt::AlignCenter);
  user_picture->setFrameShape(QFrame::StyledPanel);
  Preivew_picture = new QLabel(this);
  Preivew_picture->setObjectName(QStringLiteral("Preivew_picture"));
  Preivew_picture->setFixedSize(340, 240);
  Preivew_picture->setAlignment(Qt::AlignCenter);
  Preivew_picture->setFrameShape(QFrame::StyledPanel);
  auto* pictures = new QVBoxLayout;
  pictures->addWidget(new QLabel(QStringLiteral("Photo"), this));
  pictures->addWidget(user_picture, 0, Qt::AlignHCenter);
  pictures->addWidget(new QLabel(QStringLiteral("Preview"), this));
  pictures->addWidget(Preivew_picture);
  pictures_layout_ = pictures;
  pictures->addStretch(1);

  Help_btn = Named_Button(QStringLiteral("Help"), "Help_btn", this);
  Reset_btn = Named_Button(QStringLiteral("Reset"), "Reset_btn", this);
  Preview_btn = Named_Button(QStringLiteral("Preview"), "Preview_btn", this);
  Cancel_btn = Named_Button(QStringLiteral("Cancel"), "Cancel_btn", this);
  OK_btn = Named_Button(QStringLiteral("OK"), "OK_btn", this);
  // Being the default button, OK is the one Return presses.
  OK_btn->setDefault(true);
  connect(OK_btn, &QPushButton::clicked, this, &Profile_Dialog::OK_Btn_Clicked);
  connect(Cancel_btn, &QPushButton::clicked, this, &Profile_Dialog::Cancel_Btn_Clicked);
  connect(Reset_btn, &QPushButton::clicked, this, &Profile_Dialog::Reset_Btn_Clicked);
  connect(Help_btn, &QPushButton::clicked, this, &Profile_Dialog::Help_Btn_Clicked);
  connect(Preview_btn, &QPushButton::clicked, this, &Profile_Dialog::Preview_Btn_Clicked);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Help_btn);
  buttons->addWidget(Reset_btn);
  buttons->addStretch(1);
  buttons->addWidget(Preview_btn);
  buttons->addWidget(Cancel_btn);
  buttons->addWidget(OK_btn);

  auto* fields_box = new QGroupBox(QStringLiteral("Profile"), this);
  fields_box->setLayout(grid);
  auto* middle = new QHBoxLayout;
  middle->addWidget(fields_box, 1);
  middle->addLayout(pictures);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(data_row);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
}

// ---- Opening and reset ----------------------------------------------------------------------

void Profile_Dialog::Take_Current_Side() {
  // Card_Front_Or_Back 0 is the front side; any other value titles the dialog as the back.
  const bool front = Card_Front_Or_Back == 0;
  setWindowTitle(front ? QStringLiteral("Front Side User Profile Information")
                       : QStringLiteral("Back Side User Profile Information"));
  const auto& services = Profile_Window_Services();
  // With no side_graphics service the list is empty, and loading then finds no fields.
  Graphics_array = services.side_graphics ? services.side_graphics() : Graphic_List{};
}

void Profile_Dialog::Show_Design_Spreadsheet() {
  excel_path_field->setText(Excel_Source_Path);
  // The Excel source is only added to the combos when the workbook holds rows.
  if (spreadsheet_has_rows()) Add_Excel_in_Data_Source_Combo();
}

void Profile_Dialog::Load_Side_Fields() {
  // Reads Graphics_array, so Take_Current_Side has to have filled it first. Fields the side does
  // not carry keep what the dialog already shows.
  const Profile_Loaded_Fields loaded = Load_Profile_Fields(Graphics_array);
  for (int i = 0; i < Profile_Field_Count; ++i) {
    const auto& entry = loaded[size_t(i)];
    if (!entry) continue;
    Field_Controls& f = field_[size_t(i)];
    if (i == Profile_Photo_Field) {
      image_path_val->setText(entry->value);  // the well stays as it is
    } else {
      f.value->setText(entry->value);
      // A loaded value counts as set, so its value box is ticked.
      if (f.value_chk) f.value_chk->setChecked(true);
    }
    // A source the combo does not offer ("Excel" before a spreadsheet browse) opens as no
    // selection: the field's binding then stays as the object has it.
    const int source = entry->source;
    f.ds_combo->setCurrentIndex(source >= 0 && source < f.ds_combo->count() ? source : -1);
    // Setting the source combo emits currentIndexChanged, and Source_Changed then fills the popup.
    // That is why the choice index can be range-checked against its items here. Choosing the entry
    // in turn runs Popup_Changed, which puts that series' or column's first value in the field.
    if (source != 0 && f.ds_combo->currentIndex() == source) {
      const int choice = entry->choice;
      f.ser_col_cb->setCurrentIndex(choice >= 0 && choice < f.ser_col_cb->count() ? choice : -1);
    }
  }
}

void Profile_Dialog::Reset_Fields() {
  // Captions are left as they are. Only the photo, the values, the sources and the popup choices
  // go back to their empty state.
  Set_User_Image(QString());
  for (Field_Controls& f : field_)
    if (f.value) f.value->clear();
  // Setting source 0 runs Source_Changed, which makes each value editable again and empties its
  // popup.
  for (Field_Controls& f : field_) f.ds_combo->setCurrentIndex(0);
  for (Field_Controls& f : field_) f.ser_col_cb->setCurrentIndex(-1);
}

int Profile_Dialog::Run() {
  // The first field (name) gets the focus.
  field_[0].value->setFocus();
  // Blocks until Stop_Modal ends the run; the result is 1 after a written OK and 0 after Cancel.
  const int code = platform::Run_Modal(this);
  hide();
  return code;
}

// ---- Source selection ---------------------------------------------------------------------

void Profile_Dialog::comboBoxSelectionDidChange(QComboBox* combo) {
  // Exceptions thrown by the service callbacks are logged here rather than allowed to leave a
  // signal handler.
  try {
    for (int i = 0; i < Profile_Field_Count; ++i)
      if (combo == field_[size_t(i)].ds_combo) Source_Changed(i);
    for (int i = 0; i < Profile_Field_Count; ++i)
      if (combo == field_[size_t(i)].ser_col_cb) Popup_Changed(i);
  } catch (const std::exception& e) {
    Show_NSLog_Message(QString::fromUtf8(e.what()));
  }
}

void Profile_Dialog::Source_Changed(int index) {
  Field_Controls& f = field_[size_t(index)];
  const int source = f.ds_combo->currentIndex();
  const bool manual = source == 0;
  // Only a manual value can be typed in; a bound value is the sample Popup_Changed puts there.
  if (f.value) f.value->setReadOnly(!manual);
  if (index == Profile_Photo_Field) {
    browse_pic_btn->setEnabled(manual);
    clear_pic_btn->setEnabled(manual);
  }
  f.ser_col_cb->setEnabled(!manual);
  f.view_btn->setEnabled(source == 1);
  const auto& services = Profile_Window_Services();
  if (manual) {
    // The signals are blocked so that emptying the popup does not run Popup_Changed.
    const QSignalBlocker quiet(f.ser_col_cb);
    f.ser_col_cb->clear();
  } else if (source == 1) {
    // Series (1) enables View and lists series names. Any other non-manual index lists the
    // workbook's column titles.
    if (services.fill_series_names) services.fill_series_names(f.ser_col_cb);
  } else if (services.fill_column_titles) {
    services.fill_column_titles(f.ser_col_cb);
  }
}

void Profile_Dialog::Popup_Changed(int index) {
  Field_Controls& f = field_[size_t(index)];
  const QString item = f.ser_col_cb->currentText();
  // An empty popup (cleared, or nothing chosen) leaves the value alone.
  if (item.isEmpty()) return;
  const auto& services = Profile_Window_Services();
  QString sample;
  // A series sample is looked up by the series name, a column sample by the column's position in
  // the popup.
  switch (f.ds_combo->currentIndex()) {
    case 1:
      if (!services.first_series_value) return;
      sample = services.first_series_value(item);
      break;
    case 2:
      if (!services.first_column_value) return;
      sample = services.first_column_value(f.ser_col_cb->currentIndex());
      break;
    default: return;
  }
  // For the photo, the sample is a path, and Set_User_Image shows it in the well.
  if (index == Profile_Photo_Field)
    Set_User_Image(sample);
  else
    f.value->setText(sample);
}

// ---- Validation and writing ---------------------------------------------------------------

bool Profile_Dialog::Check_Validation() {
  // Only the first bad field is reported. A series or Excel source with no popup choice fails the
  // check, e.g. "Phone No. :" later gives "Please select the source for 'Phone No.'".
  checked_field_name = QString();
  try {
    for (int i = 0; i < Profile_Field_Count; ++i) {
      const Field_Controls& f = field_[size_t(i)];
      const int source = f.ds_combo->currentIndex();
      if ((source == 1 || source == 2) && f.ser_col_cb->currentIndex() < 0) {
        checked_field_name = QString::fromLatin1(Profile_Field_Table()[size_t(i)].caption);
        return false;
      }
    }
  } catch (const std::exception& e) {
    Show_NSLog_Message(QString::fromUtf8(e.what()));
  }
  return true;
}

bool Profile_Dialog::Write_Record(User_Profile_Class* record, bool side_record) {
  // Validation comes before anything is written, so a refused OK leaves the record untouched.
  if (!Check_Validation()) {
    Show_MessageBox(Profile_Source_Message(checked_field_name));
    return false;
  }
  if (!record) return false;
  // Only the side records (front, back) get the enable flag and the Excel binding; the temporary
  // preview record does not.
  if (side_record) {
    record->Fill_User_Profile_Enable = 1;
    if (spreadsheet_has_rows()) {
      record->Excel_Binding = 1;
      // The design's spreadsheet path and binding flag are updated together with the side record.
      Excel_Source_Path = excel_path_field->text();
      Excel_Binding_Use = true;
    } else {
      Excel_Binding_Use = false;
      record->Excel_Binding = 0;
    }
  }
  // Fields() is indexed in table order, each entry pointing at the record's members for one field.
  const auto members = record->Fields();
  for (int i = 0; i < Profile_Field_Count; ++i) {
    const Field_Controls& f = field_[size_t(i)];
    const User_Profile_Class::Field& m = members[size_t(i)];
    *m.value = i == Profile_Photo_Field ? image_path_val->text() : f.value->text();
    switch (f.ds_combo->currentIndex()) {
      case 0:
        *m.ds = 0, *m.ds_name = QString(""), *m.ds_indx = 0, *m.xl = 0, *m.xl_col_indx = 0;
        break;
      case 1:
        *m.ds = 1, *m.ds_name = f.ser_col_cb->currentText(), *m.ds_indx = f.ser_col_cb->currentIndex();
        *m.xl = 0, *m.xl_col_indx = 0;
        break;
      case 2:
        *m.ds = 0, *m.ds_name = QString(""), *m.ds_indx = 0;
        *m.xl = 1, *m.xl_col_indx = f.ser_col_cb->currentIndex();
        break;
      default: break;  // no source chosen: the binding is not written
    }
  }
  return true;
}

namespace {
// Callers pass 0 for the front record, 1 for the back and 2 for the temporary preview record. With
// no record service the result is null, and Write_Record then fails.
User_Profile_Class* record_of(int which) {
  const auto& services = Profile_Window_Services();
  return services.record ? services.record(which) : nullptr;
}
}  // namespace

bool Profile_Dialog::Fill_Front_User_profile_value_in_Variable() {
  return Write_Record(record_of(0), true);
}
bool Profile_Dialog::Fill_Back_User_profile_value_in_Variable() {
  return Write_Record(record_of(1), true);
}
bool Profile_Dialog::Fill_TEMP_User_profile_value_in_Variable() {
  return Write_Record(record_of(2), false);
}

// ---- OK and Cancel ------------------------------------------------------------------------

void Profile_Dialog::OK_Btn_Clicked() {
  const QString side = load_side;
  bool written = false;
  // "F" writes the front and "B" the back; any other value writes both. With && the back is not
  // written when the front fails.
  if (side == QLatin1String("F"))
    written = Fill_Front_User_profile_value_in_Variable();
  else if (side == QLatin1String("B"))
    written = Fill_Back_User_profile_value_in_Variable();
  else
    written = Fill_Front_User_profile_value_in_Variable() && Fill_Back_User_profile_value_in_Variable();
  // When nothing was written the dialog stays open.
  if (written) platform::Stop_Modal(this, 1);
}

void Profile_Dialog::Cancel_Btn_Clicked() {
  // Cancel still keeps the shown spreadsheet path when the workbook has rows.
  if (spreadsheet_has_rows()) Excel_Source_Path = excel_path_field->text();
  platform::Stop_Modal(this, 0);
}

void Profile_Dialog::Help_Btn_Clicked() { Open_Help_File(); }

// ---- Spreadsheet --------------------------------------------------------------------------

void Profile_Dialog::Browse_excel_Btn_Clicked() {
  const auto& services = Profile_Window_Services();
  // The temporary folder is deleted before the panel opens, even if the panel is then cancelled.
  if (services.delete_excel_temp_folder) services.delete_excel_temp_folder();
  platform::Open_Panel_Options options;
  options.extensions = Import_Workbook_Extensions();
  const QString path = platform::Open_File_Panel(options);
  if (path.isEmpty()) return;
  // The field names the workbook the data table holds: a workbook that was not loaded (a
  // refusal, Cancel) leaves it as it was.
  const QString shown = excel_path_field->text();
  excel_path_field->setText(path);
  if (services.invalid_file_path && services.invalid_file_path(path)) return;
  // The column each field is bound to, by its title in the table loaded so far.
  std::array<QString, Profile_Field_Count> bound_titles;
  for (int i = 0; i < Profile_Field_Count; ++i)
    if (field_[size_t(i)].ds_combo->currentIndex() == 2)
      bound_titles[size_t(i)] = field_[size_t(i)].ser_col_cb->currentText();
  Import_Excel* import = Import_Excel::defaultInstance();
  import->open_mode = QStringLiteral("E");
  import->Open_excel_Wnd(path);
  if (!import->table_loaded) excel_path_field->setText(shown);
  // Workbook rows decide whether each source combo offers Excel.
  if (spreadsheet_has_rows())
    Add_Excel_in_Data_Source_Combo();
  else
    Remove_Excel_in_Data_Source_Combo();
  if (import->table_loaded) Rebind_Columns(bound_titles);
}

// Each Excel-bound row's popup is refilled and its column chosen again by exact title. For
// example, "Phone" at position 2 before and at position 4 now is chosen at 4.
void Profile_Dialog::Rebind_Columns(const std::array<QString, Profile_Field_Count>& titles) {
  const auto& services = Profile_Window_Services();
  QStringList gone;
  for (int i = 0; i < Profile_Field_Count; ++i) {
    Field_Controls& f = field_[size_t(i)];
    if (f.ds_combo->currentIndex() != 2) continue;
    if (services.fill_column_titles) services.fill_column_titles(f.ser_col_cb);
    const QString& title = titles[size_t(i)];
    if (title.isEmpty()) continue;  // no column was chosen: none is now
    const int at = f.ser_col_cb->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) {
      f.ser_col_cb->setCurrentIndex(at);  // its first value becomes the sample
      continue;
    }
    // Bound to no column rather than to another one: the value of the column that was is
    // no sample of this workbook, and OK asks for a column or another source.
    if (i == Profile_Photo_Field)
      Set_User_Image(QString());
    else
      f.value->clear();
    QString caption = QString::fromLatin1(Profile_Field_Table()[size_t(i)].caption);
    // The message names the field without its colon, e.g. "'Phone No.' (column \"Tel\")" for
    // caption "Phone No. :".
    gone << QStringLiteral("'%1' (column \"%2\")")
                .arg(Trim_Str(caption.remove(QStringLiteral(" :"))), title);
  }
  if (!gone.isEmpty())
    Show_MessageBox(QStringLiteral("The workbook has no column of the title these fields were "
                                   "bound to, so they are bound to no column now: %1. Choose a "
                                   "column or another source for each.")
                        .arg(gone.join(QStringLiteral(", "))));
}

void Profile_Dialog::Add_Excel_in_Data_Source_Combo() {
  const auto& services = Profile_Window_Services();
  if (!services.add_excel) return;
  // The service is called once per field's source combo.
  for (Field_Controls& f : field_) services.add_excel(f.ds_combo);
}

void Profile_Dialog::Remove_Excel_in_Data_Source_Combo() {
  const auto& services = Profile_Window_Services();
  if (!services.remove_excel) return;
  for (Field_Controls& f : field_) services.remove_excel(f.ds_combo);
}

void Profile_Dialog::View_Excel_Btn_Clicked() {
  try {
    // Exceptions from opening the table window are logged, not passed on.
    Data_Table_Window::defaultInstance()->Open_Wnd();
  } catch (const std::exception& e) {
    Show_NSLog_Message(QString::fromUtf8(e.what()));
  }
}

void Profile_Dialog::Batch_Series_Btn_Clicked() {
  const auto& services = Profile_Window_Services();
  if (services.series_manager) services.series_manager();
}

void Profile_Dialog::View_Data_Series_By_Name(QComboBox* popup) {
  // Shows the series whose name is the popup's text.
  View_Data_Series::View_Series(popup->currentText());
}

// ---- Photo --------------------------------------------------------------------------------

void Profile_Dialog::Browse_image_Btn_Clicked() {
  platform::Open_Panel_Options options;
  options.extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                        QStringLiteral("jfif"), QStringLiteral("gif"), QStringLiteral("bmp"),
                        QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff")};
  const QString path = platform::Open_File_Panel(options);
  // A cancelled panel clears Library_Selected_Image and leaves the current photo as it is.
  if (path.isEmpty()) {
    Library_Selected_Image = QString("");
    return;
  }
  Set_User_Image(path);
}

void Profile_Dialog::Clear_image_Btn_Clicked() { Set_User_Image(QString()); }

void Profile_Dialog::Set_User_Image(const QString& path) {
  const QString trimmed = Trim_Str(path);
  // The path field takes the trimmed path even when the file does not load as a picture; such a
  // file leaves the previous picture in the well.
  image_path_val->setText(trimmed);
  if (trimmed.isEmpty()) {
    Show_Picture(user_picture, QImage());
    return;
  }
  const Picture picture = Picture::fromFile(trimmed);
  if (!picture.isNull()) Show_Picture(user_picture, picture.image());
}

void Profile_Dialog::Show_Picture(QLabel* label, const QImage& image) {
  if (image.isNull()) {
    label->clear();
    return;
  }
  // Scaled to the label less 4 pixels each way, keeping the aspect ratio; e.g. the 120 x 150 photo
  // well fits the image within 116 x 146.
  label->setPixmap(QPixmap::fromImage(
      image.scaled(label->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// ---- Preview ------------------------------------------------------------------------------

QImage Profile_Dialog::Render_Graphics_array() const {
  return CRDRenderingView::image_From_Card_Graphics(Graphics_array, false).image();
}

void Profile_Dialog::Create_and_Set_Preview_picture() {
  Show_Picture(Preivew_picture, Render_Graphics_array());
}

void Profile_Dialog::Preview_Btn_Clicked() {
  // Validation applies here too, so a bound field with no popup choice shows the message and stops
  // the preview.
  if (!Fill_TEMP_User_profile_value_in_Variable()) return;
  const auto& services = Profile_Window_Services();
  if (!services.preview) return;
  // The previewed objects replace Graphics_array, so anything that later reads it sees them.
  Graphics_array = services.preview();
  Create_and_Set_Preview_picture();
}
