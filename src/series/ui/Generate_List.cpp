/*
 * Builds a list of values in one of three modes (sequential numbers, one repeated value, or random
 * numbers), each laid out in its own group box with its own series-name field; defaultInstance
 * creates the single dialog on first use. Open_Wnd resets the fields and runs the dialog modally,
 * and a radio click calls Choose_Mode, which enables only that mode's entry in mode_controls_.
 * Each count or length field is paired with a stepper, and Keep_In_Bounds keeps the text and the
 * stepper in agreement. OKPressed reads Input, checks it with Validate_Generator and generates the
 * values. It then either saves a named series or appends the values to BatchWizard's list, and
 * ends the modal run with 1.
 */
#include "series/ui/Generate_List.h"

#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "platform/Platform.h"
#include "series/Data_Series_Store.h"
#include "series/Series_Manager_Rules.h"
#include "series/ui/BatchWizard.h"
#include "series/ui/Series_Dialog_Parts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Set by defaultInstance on its first call; every later call returns this same dialog, so values
// the caller sets on it carry over to the next Open_Wnd.
Generate_List* Generate_List_Instance = nullptr;

// The up/down arrows beside a count field: a short vertical scroll bar whose up arrow
// counts up.
QScrollBar* Make_Stepper(const char* name, int maximum, QWidget* parent) {
  auto* stepper = new QScrollBar(Qt::Vertical, parent);
  stepper->setObjectName(QString::fromLatin1(name));
  // The range starts at 1, so a stepper never shows 0; Keep_In_Bounds clamps to the same [1,
  // maximum] range.
  stepper->setRange(1, maximum);
  stepper->setPageStep(1);
  // A vertical scroll bar normally puts its minimum at the top; inverting only the appearance puts
  // the minimum at the bottom, while wheel and key directions stay as they are.
  stepper->setInvertedAppearance(true);
  stepper->setInvertedControls(false);
  stepper->setFixedSize(16, 26);
  return stepper;
}

// Wraps a field and its stepper in one margin-free widget so that the pair fills a single form
// row.
QWidget* Field_With_Stepper(QLineEdit* field, QScrollBar* stepper, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(field);
  row->addWidget(stepper);
  return box;
}

}  // namespace

Generate_List* Generate_List::defaultInstance() {
  if (!Generate_List_Instance) Generate_List_Instance = new Generate_List;
  return Generate_List_Instance;
}

Generate_List::Generate_List() {
  setObjectName(QStringLiteral("Generate_List"));
  setWindowTitle(QStringLiteral("Create Series"));
  Series_Dialog_Background(this);

  radioButton_Sequntial = new QRadioButton(QStringLiteral("Sequential numbers"), this);
  radioButton_Sequntial->setObjectName(QStringLiteral("radioButton_Sequntial"));
  radioButton_Constant = new QRadioButton(QStringLiteral("Constant value"), this);
  radioButton_Constant->setObjectName(QStringLiteral("radioButton_Constant"));
  radioButton_Random = new QRadioButton(QStringLiteral("Random numbers"), this);
  radioButton_Random->setObjectName(QStringLiteral("radioButton_Random"));
  // addRow later moves each radio into a different group box, so per-parent auto-exclusivity
  // cannot keep them exclusive; the button group does that across the boxes.
  auto* radios = new QButtonGroup(this);
  radios->addButton(radioButton_Sequntial);
  radios->addButton(radioButton_Constant);
  radios->addButton(radioButton_Random);
  // clicked fires only on user clicks, not on setChecked, so Choose_Mode's own setChecked calls do
  // not re-enter these slots.
  connect(radioButton_Sequntial, &QRadioButton::clicked, this,
          &Generate_List::Sequintial_Radio_Pressed);
  connect(radioButton_Constant, &QRadioButton::clicked, this, &Generate_List::Constant_Radio_Pressed);
  connect(radioButton_Random, &QRadioButton::clicked, this, &Generate_List::Random_Radio_Pressed);

  // Each label is kept in name_labels_ so that Open_Wnd can hide the labels together with the name
  // fields when no file name is required.
  auto name_row = [this](QFormLayout* form, QLineEdit* field) {
    auto* label = new QLabel(QStringLiteral("Series name:"), this);
    name_labels_ << label;
    form->addRow(label, field);
  };

  // Sequential numbers.
  prefix_txt = Named_Field("prefix_txt", this);
  suffix_txt = Named_Field("suffix_txt", this);
  from_txt = Named_Field("from_txt", this);
  to_txt = Named_Field("to_txt", this);
  manage_digit_chk = new QCheckBox(QStringLiteral("Maintain number of digits"), this);
  manage_digit_chk->setObjectName(QStringLiteral("manage_digit_chk"));
  help_btn = Named_Button(QStringLiteral("?"), "help_btn", this);
  help_btn->setFixedWidth(28);
  connect(help_btn, &QPushButton::clicked, this, &Generate_List::Help_btn_Pressed);
  seq_file_name = Named_Field("seq_file_name", this);
  auto* seq_box = new QGroupBox(this);
  auto* seq_form = new QFormLayout(seq_box);
  seq_form->addRow(radioButton_Sequntial);
  seq_form->addRow(QStringLiteral("Prefix:"), prefix_txt);
  seq_form->addRow(QStringLiteral("From:"), from_txt);
  seq_form->addRow(QStringLiteral("To:"), to_txt);
  seq_form->addRow(QStringLiteral("Suffix:"), suffix_txt);
  auto* digits = new QWidget(seq_box);
  auto* digits_row = new QHBoxLayout(digits);
  digits_row->setContentsMargins(0, 0, 0, 0);
  digits_row->addWidget(manage_digit_chk);
  digits_row->addWidget(help_btn);
  digits_row->addStretch();
  seq_form->addRow(digits);
  name_row(seq_form, seq_file_name);
  // The index must equal int(Generator_Mode), because Choose_Mode compares it with the chosen
  // mode; the name field is left out because Choose_Mode enables it separately.
  mode_controls_[0] = {prefix_txt, suffix_txt, from_txt, to_txt, help_btn, manage_digit_chk};

  // Constant value.
  value_txt = Named_Field("value_txt", this);
  count_txt = Named_Field("count_txt", this);
  // The stepper runs from 1 to Max_Count_Field, the same limit the count text is clamped to.
  count_stepper = Make_Stepper("count_stepper", int(Max_Count_Field), this);
  const_file_name = Named_Field("const_file_name", this);
  auto* const_box = new QGroupBox(this);
  auto* const_form = new QFormLayout(const_box);
  const_form->addRow(radioButton_Constant);
  const_form->addRow(QStringLiteral("Value:"), value_txt);
  const_form->addRow(QStringLiteral("Count:"), Field_With_Stepper(count_txt, count_stepper, this));
  name_row(const_form, const_file_name);
  // Entry 1 lists the constant mode's controls, for Choose_Mode.
  mode_controls_[1] = {value_txt, count_txt, count_stepper};

  // Random numbers.
  rand_prefix_txt = Named_Field("rand_prefix_txt", this);
  rand_suffix_txt = Named_Field("rand_suffix_txt", this);
  rand_length_txt = Named_Field("rand_length_txt", this);
  rand_length_stepper = Make_Stepper("rand_length_stepper", int(Max_Random_Length), this);
  rand_count_txt = Named_Field("rand_count_txt", this);
  rand_count_stepper = Make_Stepper("rand_count_stepper", int(Max_Count_Field), this);
  rndm_file_name = Named_Field("rndm_file_name", this);
  auto* rand_box = new QGroupBox(this);
  auto* rand_form = new QFormLayout(rand_box);
  rand_form->addRow(radioButton_Random);
  rand_form->addRow(QStringLiteral("Prefix:"), rand_prefix_txt);
  rand_form->addRow(QStringLiteral("Length:"),
                    Field_With_Stepper(rand_length_txt, rand_length_stepper, this));
  rand_form->addRow(QStringLiteral("Count:"),
                    Field_With_Stepper(rand_count_txt, rand_count_stepper, this));
  rand_form->addRow(QStringLiteral("Suffix:"), rand_suffix_txt);
  name_row(rand_form, rndm_file_name);
  // Entry 2 lists the random mode's controls, including both of its steppers.
  mode_controls_[2] = {rand_prefix_txt, rand_suffix_txt, rand_length_txt, rand_length_stepper,
                       rand_count_txt, rand_count_stepper};

  // Steppers and their fields keep each other in step; the fields stay within bounds. A
  // key that the bounds cut or replace ("123456" becomes "10000", "0" becomes "1") is said
  // with the range, once; a key taken as typed says nothing.
  const auto pair = [this](QLineEdit* field, QScrollBar* stepper, int max_chars, qint64 limit,
                           const QString& what) {
    // setText emits textChanged, not textEdited, so a stepper move reaches Keep_In_Bounds with an
    // empty `what` and never shows a message; the inequality check skips a redundant setText.
    connect(stepper, &QScrollBar::valueChanged, this, [field](int value) {
      const QString text = QString::number(value);
      if (field->text() != text) field->setText(text);
    });
    // A user's edit comes first as textEdited, then as textChanged with the kept text.
    connect(field, &QLineEdit::textEdited, this, [=, this] {
      // textEdited comes only from the user's typing, so only this path passes `what` and can show
      // a refusal.
      Keep_In_Bounds(field, stepper, max_chars, limit, what);
    });
    connect(field, &QLineEdit::textChanged, this, [=, this] {
      // Texts the program sets, such as Open_Wnd's "1" or a stepper's value, are kept in bounds
      // without a message.
      Keep_In_Bounds(field, stepper, max_chars, limit, {});
    });
  };
  // The two count fields share the same limits; the length field allows a single character,
  // bounded by Max_Random_Length.
  pair(count_txt, count_stepper, 5, Max_Count_Field, QStringLiteral("The count"));
  pair(rand_count_txt, rand_count_stepper, 5, Max_Count_Field, QStringLiteral("The count"));
  pair(rand_length_txt, rand_length_stepper, 1, Max_Random_Length,
       QStringLiteral("The number of digits"));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = Named_Button(QStringLiteral("OK"), "OK_btn", this);
  QPushButton* cancel = Named_Button(QStringLiteral("Cancel"), "Cancel_btn", this);
  // As the default button, OK is pressed when Enter is hit in a field.
  ok->setDefault(true);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  // OK and Cancel call their own slots rather than the box's accepted and rejected signals, so
  // each run ends through platform::Stop_Modal with 1 or 0.
  connect(ok, &QPushButton::clicked, this, &Generate_List::OKPressed);
  connect(cancel, &QPushButton::clicked, this, &Generate_List::CancelPressed);

  // Tab goes down each mode's column as it reads, Suffix after To.
  QWidget* const order[] = {radioButton_Sequntial,
                            prefix_txt,
                            from_txt,
                            to_txt,
                            suffix_txt,
                            manage_digit_chk,
                            help_btn,
                            seq_file_name,
                            radioButton_Constant,
                            value_txt,
                            count_txt,
                            const_file_name,
                            radioButton_Random,
                            rand_prefix_txt,
                            rand_length_txt,
                            rand_count_txt,
                            rand_suffix_txt,
                            rndm_file_name,
                            ok,
                            cancel};
  // Links each widget to the next one; starting at 1 gives 19 links across the 20 widgets.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  auto* modes = new QHBoxLayout;
  modes->addWidget(seq_box);
  // The constant and random boxes have fewer rows than the sequential box, so they are pinned to
  // the top instead of being centred.
  modes->addWidget(const_box, 0, Qt::AlignTop);
  modes->addWidget(rand_box, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(modes);
  layout->addWidget(buttons);
}

void Generate_List::Keep_In_Bounds(QLineEdit* field, QScrollBar* stepper, int max_chars,
                                   qint64 limit, const QString& what) {
  const QString typed = field->text();
  // Clamp_Count_Text applies both the character limit and the value limit.
  const QString kept = Clamp_Count_Text(typed, max_chars, limit);
  if (kept != typed) field->setText(kept);  // comes back here once, unchanged
  {
    // Without the blocker, setValue would emit valueChanged, whose handler calls setText on the
    // field again.
    const QSignalBlocker block(stepper);
    // A kept text that reads as below 1 puts the stepper at 1; anything above `limit` puts it at
    // `limit`.
    stepper->setValue(int(std::clamp<qint64>(Whole_Number(kept), 1, limit)));
  }
  // The message appears only when the user typed something that had to be changed; an unchanged
  // text or a program-set text returns silently.
  if (kept == typed || what.isEmpty()) return;
  Show_MessageBox(Count_Text_Refusal(what, typed, limit));
  // Focus goes back to the field after the message so that the user can correct the value straight
  // away.
  field->setFocus(Qt::OtherFocusReason);
}

int Generate_List::Open_Wnd() {
  // All three name fields are emptied; only the sequential name is given "Untitled" when names are
  // required.
  for (QLineEdit* name : {seq_file_name, const_file_name, rndm_file_name}) name->clear();
  const bool named = file_name_required == 1;
  if (named) seq_file_name->setText(QStringLiteral("Untitled"));
  // With file_name_required other than 1, the values go to BatchWizard's list, so the name fields
  // and their labels are hidden.
  for (QLineEdit* name : {seq_file_name, const_file_name, rndm_file_name}) name->setVisible(named);
  for (QLabel* label : name_labels_) label->setVisible(named);

  manage_digit_chk->setChecked(false);
  for (QLineEdit* field :
       {prefix_txt, suffix_txt, from_txt, to_txt, value_txt, rand_prefix_txt, rand_suffix_txt})
    field->clear();
  // Setting "1" triggers textChanged, which also moves each stepper to 1.
  for (QLineEdit* field : {count_txt, rand_length_txt, rand_count_txt})
    field->setText(QStringLiteral("1"));
  // Choose_Mode writes "Untitled" into the sequential name whenever it is blank, even when names
  // are hidden.
  Choose_Mode(Generator_Mode::Sequential);
  // Undoes that "Untitled" when no name is required, leaving the hidden field empty.
  seq_file_name->setText(named ? QStringLiteral("Untitled") : QString());
  // Hiding or showing the name rows changes the size the dialog needs.
  adjustSize();
  prefix_txt->setFocus();
  // Returns the code given to Stop_Modal: 1 from OKPressed and 0 from CancelPressed.
  const int code = platform::Run_Modal(this);
  hide();
  return code;
}

void Generate_List::Choose_Mode(Generator_Mode mode) {
  const int chosen = int(mode);
  radioButton_Sequntial->setChecked(chosen == 0);
  radioButton_Constant->setChecked(chosen == 1);
  radioButton_Random->setChecked(chosen == 2);
  // Only the newly chosen mode's name is filled in: a blank or whitespace-only name becomes
  // "Untitled", while the other modes' names keep whatever was typed.
  QLineEdit* name = Name_Field(mode);
  if (Trim_Str(name->text()).isEmpty()) name->setText(QStringLiteral("Untitled"));
  // Enables the chosen mode's controls and name field and disables those of the other two modes; m
  // follows the 0, 1, 2 order used by the radio checks above.
  for (int m = 0; m < 3; ++m) {
    for (QWidget* control : mode_controls_[m]) control->setEnabled(m == chosen);
    Name_Field(Generator_Mode(m))->setEnabled(m == chosen);
  }
}

Generator_Mode Generate_List::Mode() const {
  if (radioButton_Sequntial->isChecked()) return Generator_Mode::Sequential;
  if (radioButton_Constant->isChecked()) return Generator_Mode::Constant;
  if (radioButton_Random->isChecked()) return Generator_Mode::Random;
  // When no radio is checked, the sequential mode is assumed.
  return Generator_Mode::Sequential;
}

QLineEdit* Generate_List::Name_Field(Generator_Mode mode) const {
  switch (mode) {
    case Generator_Mode::Constant: return const_file_name;
    case Generator_Mode::Random: return rndm_file_name;
    case Generator_Mode::Sequential: break;
  }
  // Sequential, and any value no case matches, falls through to the sequential name field.
  return seq_file_name;
}

Generator_Input Generate_List::Input() const {
  // Every field is copied whatever the mode is; Validate_Generator and Generate_Values read only
  // the fields that in.mode uses.
  Generator_Input in;
  in.mode = Mode();
  in.prefix = prefix_txt->text();
  in.suffix = suffix_txt->text();
  in.from = from_txt->text();
  in.to = to_txt->text();
  in.manage_digits = manage_digit_chk->isChecked();
  in.value = value_txt->text();
  in.count = count_txt->text();
  in.rand_prefix = rand_prefix_txt->text();
  in.rand_suffix = rand_suffix_txt->text();
  in.rand_length = rand_length_txt->text();
  in.rand_count = rand_count_txt->text();
  return in;
}

// reject is routed here, so Escape and closing the window also end the run with 0.
void Generate_List::CancelPressed() { platform::Stop_Modal(this, 0); }

void Generate_List::OKPressed() {
  const Generator_Input input = Input();
  // A refusal carries a message and the object name of the field at fault, which is why every
  // field is given an object name matching its member name.
  if (const auto refusal = Validate_Generator(input)) {
    Show_MessageBox(refusal->message);
    // When no child has that object name, the message is still shown but focus stays where it was.
    if (auto* field = findChild<QLineEdit*>(refusal->field)) field->setFocus();
    return;
  }
  // Values are generated only after validation has passed.
  const QStringList values = Generate_Values(input);
  if (file_name_required == 1) {
    Series_Write_Rules rules;
    // Save_Series receives the in-use check and the refusal message to show when the name is taken
    // by a design.
    rules.in_use = Series_Hook_In_Use;
    rules.in_use_refusal = Series_Create_In_Use;
    if (Save_Series(Name_Field(input.mode)->text(), values, rules) != Series_Write_Result::Written)
      return;  // said why; the dialog stays open with the user's input
  } else {
    // Without a name, the values are appended to the manager's value list and nothing is written
    // to a file.
    BatchWizard::defaultInstance()->Append_Values(values);
  }
  // The manager's series list is refilled only after a successful write or append.
  if (file_name_Insert == 1) BatchWizard::defaultInstance()->Fill_List();
  platform::Stop_Modal(this, 1);
}

void Generate_List::Help_btn_Pressed() {
  Custom_Msg_Title = QStringLiteral("Maintain number of Digits By adding 0's before smaller values. ");
  Custom_Msg_Val = QStringLiteral(
      "For example:\r\nIf you have to generate a series of barcodes having values from '0' to "
      "'200', this option automatically converts small values such as '1' to '001' and '11' to "
      "'011' to maintain number of digits same as the highest value in the series.\r\n\r\n"
      "Similarly, if you have selected a series starting from '001' to '00200', this option "
      "automatically converts small values such as '001' to '00001' and '0011' to '00011' to "
      "maintain number of digits same as the highest value in the series.");
  // The title is trimmed because it ends with a space before the blank line.
  QString text = Custom_Msg_Title.trimmed() + QStringLiteral("\n\n") + Custom_Msg_Val;
  // Converts the "\r\n" breaks to "\n" so that each break appears once in the message box.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  platform::Message_Box(text);
}
