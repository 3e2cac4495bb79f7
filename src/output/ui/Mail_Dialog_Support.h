#pragma once
// What the two mail dialogs share: their look, named push buttons, and the modal run.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QPushButton;
class QWidget;

// The object name, the title and the dialog background (red 241, green 244, blue 250).
void Prepare_Mail_Dialog(QDialog* dialog, const char* name, const QString& title);
// A push button carrying its name that Return does not press (the dialog's default does).
QPushButton* Mail_Dialog_Button(QWidget* parent, const char* name, const QString& text);
// Runs `prepare`, then the dialog modally; hides it after. An exception is logged. The
// modal code.
int Run_Mail_Dialog(QDialog* dialog, const std::function<void()>& prepare);

// While it lives, the next message box shown takes no key that would answer it (Return,
// Enter, Space, Escape) until the user has moved in it (Tab, a click): a key pressed for a
// question that closed by itself just before does not dismiss that box unseen. Keys of
// other windows, and the box's other keys, go on as ever. GUI thread.
class Keys_For_A_Closed_Question : public QObject {
 public:
  Keys_For_A_Closed_Question();
  ~Keys_For_A_Closed_Question() override;
  Keys_For_A_Closed_Question(const Keys_For_A_Closed_Question&) = delete;
  Keys_For_A_Closed_Question& operator=(const Keys_For_A_Closed_Question&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> box_;  // the first message box shown
  bool moved_ = false;     // the user moved in it: its keys are its own again
};
