// The card wizard and its card-size chooser, driven through the scripted desktop.

#include "library/ui/Card_Size_Chooser.h"
#include "library/ui/Card_Wizard.h"
#include "model/Shared_Design_State.h"
#include "platform/Scripted_Platform.h"
#include "support/Test_Support.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cmath>

namespace {

using test_support::Design_Test;

class Card_Wizard_Test : public Design_Test {
 protected:
  void SetUp() override {
    Design_Test::SetUp();
    wizard = Card_Wizard::defaultInstance();
    // The hooks are emptied before the resize hook is set, so a hook such as open_general_profile
    // exists only when a test sets it; the profile-button test relies on this for its first,
    // hidden case.
    wizard->hooks = {};
    // Each accepted OK appends the new canvas size in points, so the number of entries shows
    // whether OK went through and how often.
    wizard->hooks.resize_canvas = [this](QSizeF points) { resized.push_back(points); };
    chooser = wizard->chooser;
  }
  // Runs the wizard; the handler acts while it is open.
  int run(const std::function<void()>& while_open) {
    // The scripted platform calls this handler in place of a modal loop, so the test's actions run
    // while the wizard is open. The handler always returns 0, yet the tests read 1 after OK_Click
    // and 0 after CancelClick from Open_Wnd.
    platform.on_run_modal = [&](QObject*) {
      while_open();
      return 0;
    };
    return wizard->Open_Wnd();
  }
  QSizeF shown() const { return chooser->Size_mm(); }
  // Returns -1 unless exactly one row is selected, so an empty selection and a multiple one read
  // the same.
  int selected_row() const {
    const QModelIndexList rows = chooser->ColList->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
  }

  platform::Scoped_Scripted_Platform platform;
  Card_Wizard* wizard = nullptr;
  Card_Size_Chooser* chooser = nullptr;
  std::vector<QSizeF> resized;
};

// The presets are compared at three decimals of a millimetre, so half of the last digit is
// allowed.
void Expect_Size(QSizeF size, double width, double height) {
  EXPECT_NEAR(size.width(), width, 0.0005) << size;
  EXPECT_NEAR(size.height(), height, 0.0005) << size;
}

// The first run changes the category, orientation and row; the second run checks that opening
// again restores all three and the first shape button.
TEST_F(Card_Wizard_Test, OpeningShowsTheFirstPvcPresetWhateverWasChosenBefore) {
  // Leave the wizard on paper, portrait, another row; the next opening resets all of it.
  run([&] {
    chooser->Category_ComboBox->setCurrentIndex(1);
    chooser->Preset_ComboBox->setCurrentIndex(1);
    chooser->Mark_List_New_Selection(4);
  });
  run([&] {
    EXPECT_EQ(chooser->Category_ComboBox->currentText(), "PVC Card");
    EXPECT_EQ(chooser->Preset_ComboBox->currentText(), "Horizontal");
    EXPECT_EQ(chooser->ListData->rowCount(), 7);
    EXPECT_EQ(chooser->ListData->Get_Item_Text(0), "CR80-Credit Card Size");
    EXPECT_EQ(selected_row(), 0);
    Expect_Size(shown(), 85.598, 54.102);
    EXPECT_TRUE(wizard->matrix_card_shape->button(0)->isChecked());
  });
}

TEST_F(Card_Wizard_Test, PresetSizesFollowCategoryOrientationAndRow) {
  struct Case {
    int category, orientation, row;
    double width, height;
  };
  // The last case selects row -1, no row at all, and expects the 30 x 30 mm fallback whatever
  // category or orientation is set.
  const Case cases[] = {
      {0, 1, 0, 54.102, 85.598},   // vertical exchanges width and height
      {1, 0, 0, 59.944, 40.132},   // first paper badge
      {1, 0, 1, 74.93, 40.132},    // second and third paper badges are one size
      {1, 0, 2, 74.93, 40.132},
      {0, 0, -1, 30, 30},          // no row chosen
  };
  run([&] {
    for (const Case& c : cases) {
      chooser->Category_ComboBox->setCurrentIndex(c.category);
      chooser->Preset_ComboBox->setCurrentIndex(c.orientation);
      chooser->Mark_List_New_Selection(c.row);
      SCOPED_TRACE(c.row);
      Expect_Size(shown(), c.width, c.height);
    }
  });
}

// Rows 5 and 3 are chosen before each category change, so a row-0 selection afterwards comes from
// the change itself.
TEST_F(Card_Wizard_Test, ACategoryChangeListsItsPresetsAndSelectsRowZero) {
  run([&] {
    chooser->Mark_List_New_Selection(5);
    chooser->Category_ComboBox->setCurrentIndex(1);
    EXPECT_EQ(chooser->ListData->rowCount(), 8);
    EXPECT_EQ(chooser->ListData->Get_Item_Text(7), "Durable 1459 - Name Badge");
    EXPECT_EQ(selected_row(), 0);
    chooser->Mark_List_New_Selection(3);
    chooser->Category_ComboBox->setCurrentIndex(0);
    EXPECT_EQ(chooser->ListData->rowCount(), 7);
    EXPECT_EQ(selected_row(), 0);
    // The orientation list alone changes nothing shown.
    chooser->Preset_ComboBox->setCurrentIndex(1);
    Expect_Size(shown(), 85.598, 54.102);
  });
}

// Millimetres become points at 72 / 25.4 per millimetre: 100 mm gives 283.465 points and 50 mm
// gives 141.732.
TEST_F(Card_Wizard_Test, OkResizesTheCanvasInPoints) {
  const int code = run([&] {
    chooser->width_Stepper->setValue(100);
    chooser->height_Stepper->setValue(50);
    wizard->OK_Click();
  });
  EXPECT_EQ(code, 1);
  ASSERT_EQ(resized.size(), 1u);
  EXPECT_NEAR(resized[0].width(), 283.465, 0.001);
  EXPECT_NEAR(resized[0].height(), 141.732, 0.001);
}

// The typed 2500 is past the 2000 mm limit. OK then shows the range message and leaves the wizard
// open, with no resize and the size unchanged, so the second OK with 250 mm (about 708.66 points)
// is the only resize.
TEST_F(Card_Wizard_Test, ASizeTypedOutsideTheRangeSaysTheRangeAndOkWaits) {
  const int code = run([&] {
    chooser->height_Stepper->selectAll();
    QTest::keyClicks(chooser->height_Stepper, QStringLiteral("2500"));
    wizard->OK_Click();
    // Refused with the range: nothing resized, the height as it was.
    EXPECT_TRUE(resized.empty());
    ASSERT_EQ(platform.messages.size(), 1);
    EXPECT_EQ(platform.messages[0].trimmed(),
              QStringLiteral("The card's height must be between 1 and 2000 mm, not 2500 mm."));
    Expect_Size(shown(), 85.598, 54.102);
    chooser->height_Stepper->selectAll();
    QTest::keyClicks(chooser->height_Stepper, QStringLiteral("250"));
    wizard->OK_Click();
  });
  EXPECT_EQ(code, 1);
  ASSERT_EQ(resized.size(), 1u);
  EXPECT_NEAR(resized[0].height(), 250 * 2.834645669291, 0.001);
}

// Card_Shape is global state. Opening leaves the earlier 1 in place, a shape click writes its
// button's index, and after CancelClick it reads 0 with nothing resized.
TEST_F(Card_Wizard_Test, ShapeClicksWriteCardShapeAndCancelPutsItBack) {
  Card_Shape = 1;
  int code = run([&] {
    EXPECT_EQ(Card_Shape, 1);  // the opening's reset does not write it
    wizard->matrix_card_shape->button(2)->click();
    EXPECT_EQ(Card_Shape, 2);
    wizard->CancelClick();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Card_Shape, 0);
  EXPECT_TRUE(resized.empty());

  code = run([&] {
    wizard->matrix_card_shape->button(1)->click();
    wizard->OK_Click();
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(Card_Shape, 1);
}

// The table has 7 rows, so rows 7 and -1 are refused and logged. Row 6 is stored without adding a
// row.
TEST_F(Card_Wizard_Test, CellEditsOutsideTheTableAreLoggedAndStoreNothing) {
  run([&] {
    test_support::Log_Capture log;
    EXPECT_FALSE(chooser->tableView_setObjectValue(7, "Extension", QStringLiteral("X")));
    EXPECT_FALSE(chooser->tableView_setObjectValue(-1, "Extension", QStringLiteral("X")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Invalid parameter not satisfying: pRowIndex >= 0 && pRowIndex < [ListData count]")));
    EXPECT_TRUE(chooser->tableView_setObjectValue(6, "Extension", QStringLiteral("Mine")));
    EXPECT_EQ(chooser->ListData->Get_Item_Text(6), "Mine");
    EXPECT_EQ(chooser->ListData->rowCount(), 7);
  });
}

// The button is hidden while open_general_profile is empty. Once the hook is set it shows, and one
// click calls it once.
TEST_F(Card_Wizard_Test, TheProfileButtonShowsOnlyWithSomethingToOpen) {
  int opened = 0;
  run([&] { EXPECT_TRUE(wizard->User_Profile_btn->isHidden()); });
  wizard->hooks.open_general_profile = [&] { ++opened; };
  run([&] {
    EXPECT_FALSE(wizard->User_Profile_btn->isHidden());
    wizard->User_Profile_btn->click();
  });
  EXPECT_EQ(opened, 1);
}

}  // namespace
