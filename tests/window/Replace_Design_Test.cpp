// Every road that replaces or discards the design asks to save it first, and keeps it, as
// it was, when the answer is Yes and the save does not happen: the save panel cancelled,
// or the file not written (which is said). Saved, or answered No, the road goes on.

#include "Window_Fixture.h"

#include "library/Templates.h"
#include "library/ui/Template_Wizard.h"
#include "model/Graphic_Archive.h"
#include "model/Shared_Design_State.h"
#include "model/Undo_Manager.h"
#include "window/Design_File.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

using test_support::Window_Fixture;

// What a road must leave as it was.
struct Design_State {
  std::vector<QByteArray> front, back;
  bool can_undo = false;
  QString file, title, sides, sides_shown;
  bool operator==(const Design_State&) const = default;
};

class Replace_Design : public Window_Fixture {
 protected:
  // A new start of the program, and a card made on it: a rectangle from its tool (which the
  // undo history holds), the card made front-only in the Sides box.
  void Start_With_A_Design() {
    window.reset();
    window = std::make_unique<CRDWindowController>(&document,
                                                   scratch.filePath(QStringLiteral("Lumigrove")));
    window->activateWindow();
    press_tool("Rect_Tool_btn");
    window->Sides_ComboBox->setCurrentIndex(1);
    ASSERT_EQ(document.list(CRDDocument::Side::Front).size(), 1u);
    ASSERT_TRUE(document.undoManager()->canUndo());
    ASSERT_TRUE(Project_File_Name.isEmpty());
    platform.messages.clear();
    platform.questions.clear();
    platform.save_requests.clear();
    platform.open_requests.clear();
    platform.terminated.reset();
  }
  Design_State State() const {
    Design_State state;
    for (const auto& g : document.list(CRDDocument::Side::Front))
      state.front.push_back(Archive_Graphic(*g));
    for (const auto& g : document.list(CRDDocument::Side::Back))
      state.back.push_back(Archive_Graphic(*g));
    state.can_undo = document.undoManager()->canUndo();
    state.file = Project_File_Name;
    state.title = window->windowTitle();
    state.sides = CARD_SIDE_STR;
    state.sides_shown = window->Sides_ComboBox->currentText();
    return state;
  }
};

TEST_F(Replace_Design, EveryRoadKeepsTheDesignWhenYesDoesNotSave) {
  const QString other_design = Templates_Folder() + "/Birthday.dcard";  // 4 front objects
  // The library answers OK with its first template, the start screen's run ends at once.
  platform.on_run_modal = [](QObject* modal) {
    if (auto* library = qobject_cast<Template_Wizard*>(modal)) library->OK_Click();
    return 0;
  };
  // A folder that cannot be written: its place is taken by a file.
  const QString not_a_folder = scratch.filePath("not a folder");
  {
    QFile file(not_a_folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString new_document = "Do you want to save changes before opening new document?";
  const struct Road {
    const char* name;
    QString question;
    std::function<void(CRDWindowController&)> take;
    // What the road did once the design was saved or the answer was No.
    std::function<void()> went_on;
  } roads[] = {
      {"File > New", new_document,
       [](CRDWindowController& w) {
         w.File_menu()->findChild<QAction*>("New_menu_item")->trigger();
       },
       [this] { EXPECT_TRUE(document.list(CRDDocument::Side::Front).empty()); }},
      {"File > Open", "Do you want to save changes before opening document?",
       [](CRDWindowController& w) { w.Open_btn->click(); },
       [this] {
         EXPECT_EQ(platform.open_requests.size(), 1);
         EXPECT_EQ(document.list(CRDDocument::Side::Front).size(), 4u);
       }},
      {"File > New from Template", new_document,
       [](CRDWindowController& w) { w.New_Template_menu_item->trigger(); },
       [this] {
         EXPECT_EQ(document.list(CRDDocument::Side::Front).size(), 4u);
         EXPECT_TRUE(Project_File_Name.isEmpty());
       }},
      {"Exit", "Do you want to save changes before closing?",
       [](CRDWindowController& w) { w.Exit_btn->click(); },
       [this] { EXPECT_EQ(platform.terminated, 0); }},
      {"the window manager's close", "Do you want to save changes before closing?",
       [](CRDWindowController& w) {
         QCloseEvent close;
         QApplication::sendEvent(&w, &close);
         EXPECT_FALSE(close.isAccepted());  // the program ends, or the window stays
       },
       [this] { EXPECT_EQ(platform.terminated, 0); }},
  };
  enum class Answer { Panel_Cancelled, Write_Fails, Saved, No };
  const struct {
    const char* name;
    Answer answer;
  } answers[] = {{"save panel cancelled", Answer::Panel_Cancelled},
                 {"write fails", Answer::Write_Fails},
                 {"saved", Answer::Saved},
                 {"No", Answer::No}};
  int n = 0;
  for (const Road& road : roads) {
    for (const auto& a : answers) {
      SCOPED_TRACE(std::string(road.name) + ", " + a.name);
      Start_With_A_Design();
      const Design_State before = State();
      const QString saved = scratch.filePath(QStringLiteral("saved %1.dcard").arg(++n));
      platform.yes_no_answers = {a.answer != Answer::No};
      platform.save_answers = {a.answer == Answer::Panel_Cancelled ? QString()
                               : a.answer == Answer::Write_Fails   ? not_a_folder + "/design.dcard"
                                                                   : saved};
      platform.open_answers = {{other_design}};
      road.take(*window);

      EXPECT_EQ(platform.questions, QStringList{road.question});
      EXPECT_EQ(platform.save_requests.size(), a.answer == Answer::No ? 0 : 1);
      if (a.answer == Answer::Panel_Cancelled || a.answer == Answer::Write_Fails) {
        EXPECT_TRUE(State() == before) << "the design changed";
        EXPECT_FALSE(platform.terminated.has_value());
        EXPECT_TRUE(platform.open_requests.isEmpty());
        if (a.answer == Answer::Panel_Cancelled) {
          EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
        } else {
          ASSERT_EQ(platform.messages.size(), 1) << platform.messages;
          EXPECT_TRUE(platform.messages[0].startsWith("\nThe design was not saved to "))
              << platform.messages[0].toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(not_a_folder + "/design.dcard"));
        continue;
      }
      if (a.answer == Answer::Saved) {
        QString why;
        const auto written = design_file::Read_Design_File(saved, &why);
        ASSERT_TRUE(written.has_value()) << why;
        EXPECT_EQ(written->front_graphics.size(), 1u);
        EXPECT_EQ(written->front.Card_Side, "1");
      } else {
        EXPECT_FALSE(QFileInfo::exists(saved));
      }
      road.went_on();
    }
  }
}

}  // namespace
