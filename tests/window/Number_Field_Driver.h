#pragma once
// Types into a dialog's number field as the user does and checks the refusal of a number
// the field does not hold (model/ui/Number_Field.h).

#include "platform/Scripted_Platform.h"
#include "support/Deadlock_Guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <string>

#include <gtest/gtest.h>

namespace test_support {

// Shows the dialog as its modal run does and waits until it is the active window (the
// application's: the going of an earlier progress sheet may still be on its way when the
// platform says the dialog is active, and take the activation away again).
inline void Show_Dialog(QWidget* dialog) {
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; },
                              kPrompt_Guard_Ms));
}

// Opens the page of `tabs` that holds `field`, as the user clicks its tab.
inline void Open_Page_Of(QTabWidget* tabs, QWidget* field) {
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(field)) tabs->setCurrentIndex(i);
}

// Clicks into the field (a number field or a line edit), selects all and types `typed`, and
// goes no further: the field keeps the focus, what was typed not yet taken.
template <class Field>
void Type_Without_Leaving(Field* field, const QString& typed) {
  field->setFocus(Qt::MouseFocusReason);
  field->selectAll();
  QTest::keyClicks(field, typed);
  ASSERT_TRUE(field->hasFocus());
}

// The texts of the message boxes shown, without the line breaks around them.
inline QStringList Said(const platform::Scripted_Platform& platform) {
  QStringList said;
  for (const QString& message : platform.messages) said << message.trimmed();
  return said;
}

// Clicks into the field, selects all, types `typed` and presses Tab, as the user enters a
// number.
inline void Type_Into(QAbstractSpinBox* field, const QString& typed) {
  field->setFocus(Qt::MouseFocusReason);
  field->selectAll();
  QTest::keyClicks(field, typed);
  QTest::keyClick(field, Qt::Key_Tab);
}

// Clicks into the field, selects all, types `typed` and presses Tab: the field says `said`,
// keeps its value and what it shows, and keeps the focus with its text selected.
inline void Expect_Refused(QAbstractSpinBox* field, const QString& typed, const QString& said,
                           platform::Scripted_Platform& platform) {
  ASSERT_TRUE(field->isVisible() && field->isEnabled());
  field->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(field->hasFocus());
  const double before = field->property("value").toDouble();
  const QString shown = field->text();
  platform.messages.clear();

  field->selectAll();
  QTest::keyClicks(field, typed);
  QTest::keyClick(field, Qt::Key_Tab);
  ASSERT_EQ(platform.messages.size(), 1) << "the field shows " << field->text().toStdString();
  EXPECT_EQ(platform.messages[0].trimmed(), said);
  EXPECT_EQ(field->property("value").toDouble(), before);
  EXPECT_EQ(field->text(), shown);
  EXPECT_TRUE(field->hasFocus());
  // The number is selected (a spin box selects it without prefix and suffix).
  const QLineEdit* text = field->findChild<QLineEdit*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->selectedText(), field->property("cleanText").toString());
  platform.messages.clear();
}

// The ways out of a dialog while a field holds a number it refuses: Escape in the field, the
// window's close button, a click on Cancel. A test takes each in a window of its own.
enum class Way_Out { Escape, Close_Button, Cancel };

inline std::string Way_Name(const testing::TestParamInfo<Way_Out>& info) {
  switch (info.param) {
    case Way_Out::Escape: return "Escape";
    case Way_Out::Close_Button: return "CloseButton";
    case Way_Out::Cancel: return "Cancel";
  }
  return {};
}

inline const auto Every_Way_Out =
    testing::Values(Way_Out::Escape, Way_Out::Close_Button, Way_Out::Cancel);

// Leaves `dialog` by `way` as the user does, from `field` (Escape) or `cancel` (a click).
inline void Leave(Way_Out way, QWidget* dialog, QWidget* field, QWidget* cancel) {
  switch (way) {
    case Way_Out::Escape: QTest::keyClick(field, Qt::Key_Escape); break;
    case Way_Out::Close_Button: dialog->close(); break;
    case Way_Out::Cancel: QTest::mouseClick(cancel, Qt::LeftButton); break;
  }
}

}  // namespace test_support
