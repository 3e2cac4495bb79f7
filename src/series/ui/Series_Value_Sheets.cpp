/*
 * Two small modal dialogs for the value list. Update_Ex_Num edits one row of a Series_List_Model:
 * OK reads the row from a hidden field and the current value from a read-only one, then writes the
 * trimmed new text into that row, clearing the three fields on a write, a cancel or a bad row.
 * Load_Num_Info asks whether to clear a list that already holds values before adding more, and
 * stops with one of three codes: Yes, No or Cancel.
 */
#include "series/ui/Series_Value_Sheets.h"

#include "model/Common_Functions.h"
#include "platform/Platform.h"
#include "series/ui/Series_Dialog_Parts.h"
#include "series/ui/Series_List_Model.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Update_Ex_Num::Update_Ex_Num(Series_List_Model* values, QWidget* parent)
    : QDialog(parent), values_(values) {
  setObjectName(QStringLiteral("Update_Value_Wnd"));
  setWindowTitle(QStringLiteral("Update Value"));
  Series_Dialog_Background(this);
  m_ex_num_index = Named_Field("Update_m_ex_num_index", this);
  // The row travels as text in this hidden field, and OKPressed parses it back.
  m_ex_num_index->hide();
  m_s_number = Named_Field("Update_m_s_number", this);
  m_s_number->setReadOnly(true);
  m_ex_num_str = Named_Field("Update_m_ex_num_str", this);
  m_ex_num_str->setMinimumWidth(320);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Current value:"), m_s_number);
  form->addRow(QStringLiteral("New value:"), m_ex_num_str);
  // Made in the order they stand, which Tab follows.
  QPushButton* cancel = Named_Button(QStringLiteral("Cancel"), "Cancel_btn", this);
  QPushButton* ok = Named_Button(QStringLiteral("OK"), "OK_btn", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &Update_Ex_Num::OKPressed);
  connect(cancel, &QPushButton::clicked, this, &Update_Ex_Num::CancelPressed);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(m_ex_num_index);
  layout->addLayout(buttons);
}

void Update_Ex_Num::Clear_Fields() {
  m_ex_num_index->clear();
  m_ex_num_str->clear();
  m_s_number->clear();
}

void Update_Ex_Num::OKPressed() {
  // The comparison is on the untrimmed texts. When nothing changed, the dialog closes with 1
  // without touching the model.
  if (m_ex_num_str->text() == m_s_number->text()) {
    platform::Stop_Modal(this, 1);
    return;
  }
  const QString value = Trim_Str(m_ex_num_str->text());
  // A blank or whitespace-only value is refused; the dialog stays open with focus on the new
  // value.
  if (value.isEmpty()) {
    Show_MessageBox(QStringLiteral("Please enter a valid value."));
    m_ex_num_str->setFocus();
    return;
  }
  bool ok = false;
  // A row that does not parse or is not in the list is logged, the fields are cleared, and the
  // dialog closes with 0, leaving the model unchanged.
  const qint64 row = m_ex_num_index->text().toLongLong(&ok);
  if (!ok || row < 0 || row >= values_->count()) {
    Show_NSLog_Message(QStringLiteral("The edited value's row %1 is not in the list of %2 values.")
                           .arg(m_ex_num_index->text())
                           .arg(values_->count()));
    Clear_Fields();
    platform::Stop_Modal(this, 0);
    return;
  }
  // replace emits dataChanged for that cell, so the views redraw the row.
  values_->replace(row, value);
  Clear_Fields();
  platform::Stop_Modal(this, 1);
}

void Update_Ex_Num::CancelPressed() {
  Clear_Fields();
  platform::Stop_Modal(this, 0);
}

Load_Num_Info::Load_Num_Info(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Load_Number_Window"));
  setWindowTitle(QStringLiteral("Add Values"));
  Series_Dialog_Background(this);
  auto* text = new QLabel(
      QStringLiteral("The list already holds values. Do you want to clear the list first?\n"
                     "Yes clears it, No adds the new values after the present ones."),
      this);
  text->setWordWrap(true);
  // Made in the order they stand, which Tab follows.
  QPushButton* cancel = Named_Button(QStringLiteral("Cancel"), "Cancel_btn", this);
  QPushButton* no = Named_Button(QStringLiteral("No"), "NO_btn", this);
  QPushButton* yes = Named_Button(QStringLiteral("Yes"), "YES_btn", this);
  // Yes is the default button, so pressing Enter clears the list first.
  yes->setDefault(true);
  connect(yes, &QPushButton::clicked, this, &Load_Num_Info::YESPressed);
  connect(no, &QPushButton::clicked, this, &Load_Num_Info::NOPressed);
  connect(cancel, &QPushButton::clicked, this, &Load_Num_Info::CancelPressed);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(no);
  buttons->addWidget(yes);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
}

// Each button stops the modal run with its own code, so the caller can tell the three answers
// apart.
void Load_Num_Info::YESPressed() { platform::Stop_Modal(this, Yes); }
void Load_Num_Info::NOPressed() { platform::Stop_Modal(this, No); }
void Load_Num_Info::CancelPressed() { platform::Stop_Modal(this, Cancel); }
