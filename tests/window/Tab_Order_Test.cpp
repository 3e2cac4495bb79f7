// Tab goes through every dialog, and through the design window's sidebar, in the order the
// person reads it: top to bottom, and left to right along a row. A group of controls set
// beside another (a column, a group box) is read whole before the one beside it.

#include "Window_Fixture.h"

#include "barcode/ui/Barcode_Gen_Window.h"
#include "library/ui/Card_Wizard.h"
#include "library/ui/Image_Library.h"
#include "library/ui/Insert_Template.h"
#include "library/ui/Invitation_Wizard.h"
#include "library/ui/Support_Windows.h"
#include "library/ui/Template_Wizard.h"
#include "output/ui/Email_Setting.h"
#include "output/ui/Export_Window.h"
#include "output/ui/Print_Wnd.h"
#include "output/ui/Send_Mail.h"
#include "output/ui/Send_Modeless.h"
#include "output/ui/Sheet_Preview_Window.h"
#include "profile/ui/Show_User_Profile.h"
#include "profile/ui/User_profile.h"
#include "series/ui/BatchWizard.h"
#include "series/ui/Data_Table_Window.h"
#include "series/ui/Generate_List.h"
#include "series/ui/Import_Excel.h"
#include "series/ui/Import_Excel_DataSheet.h"
#include "series/ui/Import_Wizard.h"
#include "series/ui/Series_Value_Sheets.h"
#include "series/ui/View_Data_Series.h"
#include "window/ui/Grid_Wizard.h"
#include "window/ui/Long_SMS_Dlg.h"
#include "window/ui/Open_Export_Log.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabWidget>

#include <functional>

namespace {

using test_support::Window_Fixture;

// How a widget is named in a failure: its object name, else its kind and text.
QString Name_Of(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName();
  QString text;
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
  if (const auto* edit = qobject_cast<const QLineEdit*>(w)) text = edit->placeholderText();
  const QString parent = w->parentWidget() ? Name_Of(w->parentWidget()) : QString();
  return QStringLiteral("%1 \"%2\" in %3")
      .arg(QString::fromLatin1(w->metaObject()->className()), text, parent);
}

// The widgets Tab stops at, in the order of the window's focus chain: those that take focus
// by Tab, are shown with the window and hand their focus to no other. Disabled ones count
// too: Tab stops at them in this order once they are enabled.
QList<QWidget*> Tab_Stops(QWidget* window) {
  QList<QWidget*> stops;
  int guard = 0;
  for (QWidget* w = window->nextInFocusChain(); w && w != window && guard < 100000;
       w = w->nextInFocusChain(), ++guard) {
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
    if (w->focusProxy() || !w->isVisibleTo(window)) continue;
    stops << w;
  }
  return stops;
}

// True when `b` reads before `a`. The two are compared by the blocks that hold them right
// under their nearest common ancestor: a block wholly above the other comes first, and of
// two blocks on one row the one on the left.
bool Reads_Before(const QWidget* b, const QWidget* a) {
  if (a->isAncestorOf(b) || b->isAncestorOf(a)) return false;
  const QWidget* ancestor = a->parentWidget();
  while (ancestor && !ancestor->isAncestorOf(b)) ancestor = ancestor->parentWidget();
  if (!ancestor) return false;
  const auto block = [ancestor](const QWidget* w) {
    while (w->parentWidget() != ancestor) w = w->parentWidget();
    return w->geometry();
  };
  const QRect ra = block(a), rb = block(b);
  constexpr int slack = 2;  // pixels of rounding and of overlapping frames
  if (rb.y() + rb.height() <= ra.y() + slack) return true;
  if (ra.y() + ra.height() <= rb.y() + slack) return false;
  return rb.x() + rb.width() <= ra.x() + slack;
}

// Every step back from the reading order as Tab goes round the window, once round (through
// the controls inside `within` only, when given). A round in reading order has at most one:
// the step from the last control back to the first.
QStringList Steps_Back(QWidget* window, QWidget* within) {
  QList<QWidget*> stops = Tab_Stops(window);
  if (within) stops.removeIf([within](QWidget* w) { return !within->isAncestorOf(w); });
  QStringList back;
  for (qsizetype i = 0; i < stops.size(); ++i) {
    QWidget* from = stops[i];
    QWidget* to = stops[(i + 1) % stops.size()];
    if (Reads_Before(to, from)) back << Name_Of(from) + QStringLiteral(" -> ") + Name_Of(to);
  }
  return back;
}

// Shows the window as laid out and checks Tab's round through it (or through the part
// `within` of it), on every page of each tab or page stack it holds. Answers what goes
// wrong, one line per page.
QStringList Check_Window(QWidget* window, const QString& name, QWidget* within = nullptr) {
  window->show();
  for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QStringList faults;
  const auto check = [&](const QString& where) {
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QStringList back = Steps_Back(window, within);
    if (back.size() > 1)
      faults << QStringLiteral("%1%2: %3").arg(name, where, back.join(QStringLiteral("; ")));
  };
  check(QString());

  for (QStackedWidget* stack : (within ? within : window)->findChildren<QStackedWidget*>()) {
    if (!stack->isVisibleTo(window)) continue;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    const int shown = stack->currentIndex();
    for (int page = 0; page < stack->count(); ++page) {
      if (page == shown) continue;
      if (tabs)
        tabs->setCurrentIndex(page);
      else
        stack->setCurrentIndex(page);
      check(QStringLiteral(", page %1 of %2").arg(page).arg(Name_Of(stack)));
    }
    if (tabs)
      tabs->setCurrentIndex(shown);
    else
      stack->setCurrentIndex(shown);
  }
  if (!within) window->hide();
  return faults;
}

class Tab_Order : public Window_Fixture {};

TEST_F(Tab_Order, EveryDialogIsTabbedThroughInReadingOrder) {
  QPrinter printer;
  BatchWizard* manager = BatchWizard::defaultInstance();
  Template_Wizard* templates = Template_Wizard::defaultInstance();
  const std::pair<const char*, std::function<QWidget*()>> dialogs[] = {
      {"Generate_List", [] { return Generate_List::defaultInstance(); }},
      {"Import_Wizard", [] { return Import_Wizard::defaultInstance(); }},
      {"BatchWizard", [=] { return manager; }},
      {"Load_Num_Info", [=] { return manager->Load_Number_Window; }},
      {"Update_Ex_Num", [=] { return manager->Update_Value_Wnd; }},
      {"Import_Excel", [] { return Import_Excel::defaultInstance(); }},
      {"Import_Excel_DataSheet", [] { return Import_Excel_DataSheet::defaultInstance(); }},
      {"Data_Table_Window", [] { return Data_Table_Window::defaultInstance(); }},
      {"View_Data_Series", [] { return View_Data_Series::defaultInstance(); }},
      {"Review_Form", [] { return Review_Form::defaultInstance(); }},
      {"Promotion_Form", [] { return Promotion_Form::defaultInstance(); }},
      {"Help_Support", [this] { return new Help_Support(window.get()); }},
      {"Share_It_Dlg", [this] { return new Share_It_Dlg(window.get()); }},
      {"Insert_Template", [] { return Insert_Template::defaultInstance(); }},
      {"Template_Wizard", [=] { return templates; }},
      {"Export_Template", [=] { return templates->Export_Template_Window; }},
      {"Invitation_Wizard", [] { return Invitation_Wizard::defaultInstance(); }},
      {"Image_Library", [] { return Image_Library::defaultInstance(); }},
      {"Card_Wizard", [] { return Card_Wizard::defaultInstance(); }},
      {"User_profile", [] { return User_profile::defaultInstance(); }},
      {"Show_User_Profile", [] { return Show_User_Profile::defaultInstance(); }},
      {"Grid_Wizard", [] { return Grid_Wizard::defaultInstance(); }},
      {"Long_SMS_Dlg", [] { return Long_SMS_Dlg::defaultInstance(); }},
      {"Barcode_Gen_Window", [] { return Barcode_Gen_Window::defaultInstance(); }},
      {"Email_Setting", [] { return Email_Setting::defaultInstance(); }},
      {"Print_Wnd", [] { return Print_Wnd::defaultInstance(); }},
      {"Send_Modeless", [] { return Send_Modeless::defaultInstance(); }},
      {"Send_Mail", [] { return Send_Mail::defaultInstance(); }},
      {"Export_Window", [this] { return new Export_Window(window.get()); }},
      {"Open_Export_Log", [this] { return new Open_Export_Log(window.get()); }},
      {"Sheet_Preview_Window",
       [this, &printer] { return new Sheet_Preview_Window(&printer, window.get()); }},
  };
  QStringList faults;
  for (const auto& [name, make] : dialogs) {
    QWidget* dialog = make();
    if (!dialog) {
      faults << QString::fromLatin1(name) + QStringLiteral(": not made");
      continue;
    }
    faults << Check_Window(dialog, QString::fromLatin1(name));
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The sidebar of the design window: the card's pages, and each kind of object's pages as
// its tool makes one.
TEST_F(Tab_Order, TheSidebarIsTabbedThroughInReadingOrder) {
  QStringList faults = Check_Window(window.get(), "card", window->sett_tab);
  for (const char* tool : {"Rect_Tool_btn", "Line_Tool_btn", "Text_Tool_btn", "Signature_Tool_btn",
                           "Star_Tool_btn", "Polygon_Tool_btn"}) {
    press_tool(tool);
    faults << Check_Window(window.get(), QString::fromLatin1(tool), window->sett_tab);
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

}  // namespace
