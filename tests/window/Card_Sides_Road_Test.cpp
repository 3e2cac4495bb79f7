// The card's side count and outline as the window shows them, on every road a user takes:
// start-up, the Sides box, the outline buttons on either side, New with the start screen,
// the card wizard (OK and Cancel), a template from the library (chosen and cancelled), a
// design opened (also one saved with no side count) and saved again. After each, the Sides
// box, the side count the outputs read, the back side's button, the outline, its buttons
// and both sides' stored settings agree, a card without a back is worked on at its front
// (also when Front Only is chosen while the back is shown), and what is saved opens as it
// was shown.

#include "Window_Fixture.h"

#include "library/Templates.h"
#include "library/ui/Card_Size_Chooser.h"
#include "library/ui/Card_Wizard.h"
#include "library/ui/Invitation_Wizard.h"
#include "library/ui/Template_Wizard.h"
#include "model/Shared_Design_State.h"
#include "window/Design_File.h"
#include "window/ui/Card_Panel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace {

class Card_Sides_Road : public test_support::Window_Fixture {
 protected:
  void SetUp() override {
    Window_Fixture::SetUp();
    QDir(Templates_Folder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(User_Templates_Folder()));
  }

  // The side the window works on: its label, the side the outputs and panels take, the
  // canvas shown, and where a new object goes ("front", "back", or what disagrees).
  std::string worked_on() {
    const QString label = window->Front_back_label->text();
    const bool back = Card_Front_Or_Back != 0;
    const size_t front_count = document.graphics().size(),
                 back_count = document.graphics_back().size();
    press_tool("Circle_Tool_btn");
    const bool made_on_front = document.graphics().size() == front_count + 1;
    const bool made_on_back = document.graphics_back().size() == back_count + 1;
    if (made_on_front || made_on_back) window->Undo_btn->click();
    const QString side = back ? QStringLiteral("back") : QStringLiteral("front");
    QStringList disagree;
    if (label.toLower() != side) disagree << "labelled " + label;
    if (window->first_view->isHidden() != back) disagree << "the other side's canvas shown";
    if (made_on_front == back || made_on_back != back)
      disagree << QStringLiteral("a new object goes to the ") + (made_on_back ? "back" : "front");
    return (side + (disagree.isEmpty() ? QString() : " but " + disagree.join(", "))).toStdString();
  }

  // What the window shows and keeps of the card: "2 R" is a two-sided rectangle, "1 E" a
  // front-only ellipse; any disagreement is spelt out (a front-only card worked on at its
  // back too).
  std::string card() {
    static const char* const codes[] = {"R", "RR", "E"};
    const bool two = window->Sides_ComboBox->currentIndex() == 0;
    const int shape = Card_Shape;
    const QString count = two ? QStringLiteral("2") : QStringLiteral("1");
    const QString code = QString::fromLatin1(shape >= 0 && shape <= 2 ? codes[shape] : "?");
    QStringList disagree;
    if (CARD_SIDE_STR != count) disagree << "side count " + CARD_SIDE_STR;
    if (window->Back_Side_btn->isEnabled() != two) disagree << "back button";
    QAbstractButton* button = window->card_panel->card_shape_group->button(shape);
    if (!button || !button->isChecked()) disagree << "outline button";
    for (const Card_Property* side : {&window->Front_card_Prop, &window->Back_card_Prop}) {
      const QString which = side == &window->Front_card_Prop ? "front" : "back";
      if (side->Card_Side != count) disagree << which + " stores " + side->Card_Side + " sides";
      if (side->Card_Shape != code) disagree << which + " stores " + side->Card_Shape;
    }
    if (!two) {
      const std::string side = worked_on();
      if (side != "front")
        disagree << QStringLiteral("works on the ") + QString::fromStdString(side);
    }
    return (count + ' ' + code + (disagree.isEmpty() ? QString() : " but " + disagree.join(", ")))
        .toStdString();
  }

  void sides(int item) { window->Sides_ComboBox->setCurrentIndex(item); }
  void outline(int row) { window->card_panel->card_shape_group->button(row)->click(); }
  // File > Card Wizard...: a card of 90 x 60 mm, the outline row clicked (-1 none), OK or
  // Cancel.
  void card_wizard(int row, bool ok) {
    answer = [row, ok](QObject* modal) {
      if (auto* wizard = qobject_cast<Card_Wizard*>(modal)) {
        wizard->chooser->width_Stepper->setValue(90);
        wizard->chooser->height_Stepper->setValue(60);
        if (row >= 0) wizard->matrix_card_shape->button(row)->click();
        ok ? wizard->OK_Click() : wizard->CancelClick();
      }
      return 0;
    };
    window->Card_Wizard_menu_item->trigger();
  }
  // The design as a template of the library; File > New from Template... chooses it (or the
  // library is cancelled).
  void make_template(const QString& name) {
    answer = [name](QObject* modal) {
      if (auto* ask = qobject_cast<Export_Template*>(modal)) {
        ask->template_name->setText(name);
        ask->OKPressed();
      }
      return 0;
    };
    window->Export_Template_btn->click();
    platform.messages.clear();
    ASSERT_TRUE(QDir(Templates_Folder()).rename("User/" + name + ".dcard", name + ".dcard"));
    ASSERT_TRUE(QDir(Templates_Folder()).rename("User/" + name + ".png", name + ".png"));
  }
  void from_template(bool ok) {
    platform.yes_no_answers = {false};
    answer = [ok](QObject* modal) {
      if (auto* library = qobject_cast<Template_Wizard*>(modal))
        ok ? library->OK_Click() : library->CancelClick();
      return 0;
    };
    window->New_Template_menu_item->trigger();
  }

};

TEST_F(Card_Sides_Road, TheWindowTheOutputsAndTheFileAgreeOnEveryRoad) {
  // A design file of an older kind: no side count stored, a rounded outline.
  {
    design_file::Design_Contents old = window->Current_Design_Contents();
    old.front.Card_Side = old.back.Card_Side = QString();
    old.front.Card_Shape = old.back.Card_Shape = QStringLiteral("RR");
    old.front.Card_Size = old.back.Card_Size = QSizeF(200, 100);
    QString error;
    ASSERT_TRUE(design_file::Write_Design_File(scratch.filePath("older.dcard"), old, &error))
        << error;
  }
  struct Road {
    const char* what;
    std::function<void()> take;
    const char* card;
  };
  const Road roads[] = {
      {"start-up", [] {}, "2 R"},
      {"Front Only in the Sides box", [&] { sides(1); }, "1 R"},
      {"Front and Back again, the ellipse on the back",
       [&] {
         sides(0);
         window->Back_Side_btn->click();
         outline(2);
       },
       "2 E"},
      {"Front Only in the Sides box while the back is shown", [&] { sides(1); }, "1 E"},
      {"New after Front Only and the ellipse, the start screen's wizard",
       [&] {
         sides(1);
         new_design();
       },
       "2 R"},
      {"the ellipse, then Front Only, saved and opened after New",
       [&] {
         outline(2);
         sides(1);
         save("chosen.dcard");
         new_design();
         open("chosen.dcard");
       },
       "1 E"},
      {"the card wizard with the rounded outline", [&] { card_wizard(1, true); }, "1 RR"},
      {"the card wizard cancelled after a click on the rectangle", [&] { card_wizard(0, false); },
       "1 RR"},
      {"the card wizard's outline left as it opens", [&] { card_wizard(-1, true); }, "1 R"},
      {"a template of a front-only ellipse from the library",
       [&] {
         outline(2);
         make_template("Oval");
         sides(0);
         outline(0);
         from_template(true);
       },
       "1 E"},
      {"the library cancelled",
       [&] {
         outline(1);
         from_template(false);
       },
       "1 RR"},
      {"a design saved with no side count", [&] { open("older.dcard"); }, "2 RR"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    road.take();
    EXPECT_EQ(card(), road.card);
    EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('|').toStdString();
    platform.messages.clear();
  }

  // What is saved is what the window shows: the file opens as the card it was.
  save("shown.dcard");
  const auto reopened = design_file::Read_Design_File(scratch.filePath("shown.dcard"));
  ASSERT_TRUE(reopened);
  for (const Card_Property* side : {&reopened->front, &reopened->back}) {
    EXPECT_EQ(side->Card_Side, QStringLiteral("2"));
    EXPECT_EQ(side->Card_Shape, QStringLiteral("RR"));
  }
}

}  // namespace
