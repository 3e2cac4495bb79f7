#pragma once
// The desktop platform on Qt Widgets: alerts, panels and modal runs. Every alert and
// every window run modally is at least as wide as its title needs (Title_Width).

#include "platform/Platform.h"

#include <QHash>

class QEventLoop;
class QWidget;

namespace platform {

// The width a window needs for its title (the application's name when it has none) to
// show whole in a window manager's title bar: the title in the bold title-bar font beside
// the window icon and three title-bar buttons, each as wide as the title bar is high.
int Title_Width(const QWidget& window);

// An alert's text as it is shown: every run of more than Unbroken_Run characters without a
// space (a path, a long name) gets a break opportunity, an invisible zero-width space,
// after each "/", "\\", "_" and "-", and after every Unbroken_Run characters where it has
// none. A long path then wraps within the alert instead of widening it across the screen.
constexpr int Unbroken_Run = 32;
QString Breakable_Text(const QString& text);

class Qt_Platform final : public Platform {
 public:
  void Message_Box(const QString& text) override;
  bool Yes_No_Box(const QString& text) override;
  std::optional<bool> Yes_No_Box_While(const QString& text,
                                       const std::function<bool()>& holds) override;
  QStringList Open_Panel(const Open_Panel_Options& options) override;
  QString Save_Panel(const Save_Panel_Options& options) override;
  std::optional<QColor> Color_Panel(const QColor& initial, const QString& title) override;
  std::optional<QFont> Font_Panel(const QFont& initial, const QString& title) override;
  int Run_Modal(QObject* window) override;
  void Stop_Modal(QObject* window, int code) override;
  // A local file's type is first asked of the desktop (xdg-mime) without waiting for the
  // answer: the file is opened once the desktop names a program for it, or once the desktop
  // did not answer within Mime_Query_Patience_Ms (5 s); on_failure runs when it names none.
  bool Open_Url(const QUrl& url, const std::function<void()>& on_failure) override;
  void Terminate(int status) override;

  // How long the desktop may take to name the program for a file's type (tests wait for
  // the answer itself).
  static void Set_Mime_Query_Patience_Ms(int ms);

 private:
  QHash<QObject*, QEventLoop*> loops_;  // modal runs of windows that are not dialogs
};

}  // namespace platform
