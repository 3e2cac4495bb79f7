/*
 * Holds what the mail dialogs share. Prepare_Mail_Dialog and Mail_Dialog_Button set names and
 * looks, and Run_Mail_Dialog wraps the preparation and the modal run so that an exception becomes
 * a log line and code 0. Keys_For_A_Closed_Question filters events for the whole application from
 * its construction to its destruction.
 */
#include "output/ui/Mail_Dialog_Support.h"

#include "model/Common_Functions.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <exception>

void Prepare_Mail_Dialog(QDialog* dialog, const char* name, const QString& title) {
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setWindowTitle(title);
  dialog->setStyleSheet(QStringLiteral("QDialog { background: rgb(241, 244, 250); }"));
}

QPushButton* Mail_Dialog_Button(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

int Run_Mail_Dialog(QDialog* dialog, const std::function<void()>& prepare) {
  int code = 0;
  try {
    prepare();
    code = platform::Run_Modal(dialog);
    dialog->hide();
  } catch (const std::exception& e) {
    // An exception in prepare skips the modal run, and code stays 0, as for a close.
    Show_NSLog_Message(QString::fromLocal8Bit(e.what()));
  }
  return code;
}

Keys_For_A_Closed_Question::Keys_For_A_Closed_Question() { qApp->installEventFilter(this); }

Keys_For_A_Closed_Question::~Keys_For_A_Closed_Question() { qApp->removeEventFilter(this); }

bool Keys_For_A_Closed_Question::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  // Until a box is caught, only the Show event of a message box is looked for. The first box
  // caught is kept for the rest of the filter's life.
  if (!box_) {
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(widget)) box_ = widget;
    return false;
  }
  // Once the user has moved, or for a widget of any other window, events pass untouched.
  if (moved_ || widget->window() != box_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      moved_ = true;
      return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Tab counts as a move only on its press, so the release after it is not filtered either.
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (event->type() == QEvent::KeyPress) moved_ = true;
        return false;
      }
      // Answer keys are swallowed as a press, a release and a shortcut override; all other keys
      // pass.
      return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
             key == Qt::Key_Escape;
    }
    default:
      return false;
  }
}
