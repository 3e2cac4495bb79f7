#pragma once
// Types into a dialog's number field as the user does and checks the refusal of a number
// the field does not hold (model/ui/Number_Field.h).

#include "platform/Scripted_Platform.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace test_support {

// Shows the dialog as its modal run does and waits until it is the active window.
inline void Show_Dialog(QWidget* dialog) {
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
}

// Opens the page of `tabs` that holds `field`, as the user clicks its tab.
inline void Open_Page_Of(QTabWidget* tabs, QWidget* field) {
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(field)) tabs->setCurrentIndex(i);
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

}  // namespace test_support
