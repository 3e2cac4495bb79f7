// The design window's template, card wizard and support commands: Export as Template, New
// from Template, File > Card Wizard..., the review window on Exit and where each command
// is reached.

#include "Export_Driver.h"
#include "Window_Fixture.h"

#include "library/Templates.h"
#include "library/ui/Card_Size_Chooser.h"
#include "library/ui/Card_Wizard.h"
#include "library/ui/Support_Windows.h"
#include "library/ui/Template_Wizard.h"
#include "model/Shared_Design_State.h"
#include "platform/Whole_File.h"
#include "window/ui/Card_Panel.h"
#include "support/File_Size_Limit.h"
#include "window/Design_File.h"

#include <QDir>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

namespace {

using test_support::Window_Fixture;

// Tests of the template, card wizard and support commands. Each test starts with an empty user
// template folder. The helpers answer the template-name window and save the design under a file
// name.
class Templates_Window : public Window_Fixture {
 protected:
  // The whole templates folder is removed, built-in templates included, so later folder listings
  // in a test hold only the files that test wrote. Only the user folder is then made again, empty.
  void SetUp() override {
    Window_Fixture::SetUp();
    QDir(Templates_Folder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(User_Templates_Folder()));
  }
  // Answers the template-name window with a name (nothing: Cancel), any other modal run
  // with 0.
  void name_answer(const QString& name) {
    // The name is captured by value, so the answer stays valid after the caller's string is gone.
    // Any modal run that is not an Export_Template, such as another dialog, is answered with 0 and
    // left untouched.
    platform.on_run_modal = [this, name](QObject* window) {
      auto* ask = qobject_cast<Export_Template*>(window);
      if (!ask) return 0;
      // An empty name stands for Cancel. Either way the answer lies in the pressed button, and the
      // run itself returns 0 on both paths.
      if (name.isEmpty()) {
        ask->CancelPressed();
      } else {
        ask->template_name->setText(name);
        ask->OKPressed();
      }
      return 0;
    };
  }
  // For example, user("Party.png") gives the user templates folder followed by "/Party.png".
  QString user(const QString& file) const { return User_Templates_Folder() + "/" + file; }
  // File > Save As... into the file; its message box is answered.
  void save_as(const QString& file) {
    // The messages are cleared before the save so that only its confirmation is checked, and
    // cleared again after it so the caller starts from an empty list.
    platform.messages.clear();
    platform.save_answers.push_back(file);
    window->SaveAs_btn->click();
    // A failed ASSERT inside this void helper leaves only the helper, which is why callers that
    // must stop wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(platform.messages.value(0).trimmed(),
              QStringLiteral("Greeting Card Design Log has been saved successfully."));
    platform.messages.clear();
  }
};

TEST_F(Templates_Window, ExportAsTemplateWritesTheDesignAndACombinedPicture) {
  // Each side gets its own shape, so the combined preview has content on both sides.
  add_shape(CRDDocument::Side::Front, "R", QRectF(10, 10, 60, 40));
  add_shape(CRDDocument::Side::Back, "E", QRectF(20, 20, 40, 40));
  save_as(scratch.filePath("own.dcard"));
  name_answer("Party");
  window->Export_Template_btn->click();
  // The confirmation is compared whole, leading newline included.
  EXPECT_EQ(platform.messages, QStringList({"\nTemplate exported successfully."}));
  EXPECT_EQ(Project_File_Name, scratch.filePath("own.dcard"));  // the design keeps its file
  const auto design = design_file::Read_Design_File(user("Party.dcard"));
  ASSERT_TRUE(design.has_value());
  const QImage preview(user("Party.png"));
  ASSERT_FALSE(preview.isNull());
  // The template export leaves the exported side set to both.
  EXPECT_EQ(export_card_side.get(), "BOTH");
  // Both sides in one picture: two side pictures high (the front exported alone).
  QStringList result_boxes;
  // The export run's result code is handed back as the modal's return value. Its result boxes are
  // collected to be checked.
  platform.on_run_modal = [&](QObject* modal) {
    int code = 0;
    test_support::Answer_Export_Run(modal, *window, 1, false, result_boxes, &code);
    return code;
  };
  platform.save_answers.push_back(scratch.filePath("front.png"));
  window->Export_btn->click();
  ASSERT_EQ(result_boxes, QStringList{"Card has been exported successfully."});
  const QImage side(scratch.filePath("front.png"));
  EXPECT_EQ(preview.width(), side.width());
  // The comparison allows 2 pixels of rounding. For example, a front picture 200 high allows a
  // preview from 398 to 402 high.
  EXPECT_NEAR(preview.height(), 2 * side.height(), 2);

  // Cancel writes nothing and deletes nothing.
  platform.messages.clear();
  // Cancel is given from the menu item this time, so both ways into the command are used.
  name_answer(QString());
  window->Export_Template_menu_item->trigger();
  EXPECT_TRUE(platform.messages.isEmpty());
  // The folder still holds exactly the pair written by the first export.
  EXPECT_EQ(QDir(User_Templates_Folder()).entryList(QDir::Files, QDir::Name),
            QStringList({"Party.dcard", "Party.png"}));
}

TEST_F(Templates_Window, AnExportThatCannotWriteItsPreviewDoesNotReportSuccess) {
  // A folder at the preview's path makes writing Blocked.png as a file impossible, while the
  // design file can still be written.
  ASSERT_TRUE(QDir().mkpath(user("Blocked.png")));
  name_answer("Blocked");
  window->Export_As_Template_Clicked();
  ASSERT_FALSE(platform.messages.isEmpty());
  EXPECT_FALSE(platform.messages.contains("\nTemplate exported successfully."))
      << platform.messages;
  EXPECT_TRUE(platform.messages.last().contains("Template could not be exported"));
}

// Exporting over a template onto a disk that takes no more (files may not grow past a
// limit): no success is reported, the reason is shown, and the template stays as it was.
// Either file may be the one that fails: first the design, then (with room for the design
// only) the preview.
TEST_F(Templates_Window, AnExportOntoAFullDiskSaysWhyAndKeepsTheTemplate) {
  add_shape(CRDDocument::Side::Front, "R", QRectF(10, 10, 60, 40));
  name_answer("Party");
  window->Export_As_Template_Clicked();
  // The first export succeeds with no limit in place and gives the sizes the cases below rely on.
  ASSERT_EQ(platform.messages, QStringList({"\nTemplate exported successfully."}));
  const qint64 design_size = QFileInfo(user("Party.dcard")).size();
  // Because the preview is larger, a limit equal to the design's size lets the design through but
  // stops the preview.
  ASSERT_GT(QFileInfo(user("Party.png")).size(), design_size) << "the preview is the larger file";
  // This answers yes to replacing the existing template of the same name.
  platform.default_yes_no = true;  // replace the template of that name
  const struct {
    const char* name;
    qint64 limit;
    const char* failing;
  } cases[] = {
      {"the design fails", 0, "Party.dcard"},
      {"the preview fails", design_size, "Party.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambda runs the export under the write limit on the failing file. It reports the
    // messages shown, joined with '|', and returns whether success was reported.
    const test_support::Limited_Write child = test_support::Expect_Refused_Under_Limit(
        user(QString::fromLatin1(c.failing)), c.limit, [&](QString* shown) {
          platform.messages.clear();
          window->Export_As_Template_Clicked();
          *shown = platform.messages.join(u'|');
          return platform.messages.contains(QStringLiteral("\nTemplate exported successfully."));
        });
    EXPECT_TRUE(child.reason.contains(QStringLiteral("\nTemplate could not be exported: ")))
        << child.reason.toStdString();
    // Listing hidden files as well proves that no leftover temporary file remains beside the
    // template pair.
    EXPECT_EQ(QDir(User_Templates_Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"Party.dcard", "Party.png"}));
  }
}

// The template folders are the program's own: links planted at the template's two names
// are replaced by the design and its picture, and a template folder that is a link is not
// written into; the files and folders the links named stay as they were.
TEST_F(Templates_Window, ExportAsTemplateFollowsNoLinkPlantedInTheTemplateFolders) {
  add_shape(CRDDocument::Side::Front, "R", QRectF(10, 10, 60, 40));
  QTemporaryDir elsewhere;
  // Both helpers refer to a second temporary folder that stands for files outside the program's
  // templates.
  auto outside = [&elsewhere](const char* name) { return elsewhere.filePath(name); };
  auto outside_files = [&elsewhere] {
    return QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                            QDir::Name);
  };
  // These are two outside files with known contents, so any write through a link would show up.
  for (const char* name : {"design.txt", "picture.txt"}) {
    QFile file(outside(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("someone else's file");
  }
  // Links are planted under both of the template's names, pointing at the outside files.
  ASSERT_TRUE(QFile::link(outside("design.txt"), user("Party.dcard")));
  ASSERT_TRUE(QFile::link(outside("picture.txt"), user("Party.png")));
  platform.default_yes_no = true;  // replace the "template" of that name
  name_answer("Party");
  window->Export_As_Template_Clicked();
  EXPECT_EQ(platform.messages, QStringList({"\nTemplate exported successfully."}));
  // After the export, both names are ordinary files rather than links.
  for (const char* file : {"Party.dcard", "Party.png"})
    EXPECT_FALSE(QFileInfo(user(file)).isSymLink()) << file;
  EXPECT_TRUE(design_file::Read_Design_File(user("Party.dcard")).has_value());
  EXPECT_FALSE(QImage(user("Party.png")).isNull());
  for (const char* name : {"design.txt", "picture.txt"}) {
    QFile file(outside(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("someone else's file")) << name;
  }

  // This snapshot of the outside folder is compared after each refused export.
  const QStringList before = outside_files();
  // In the first round only the user folder is a link into the outside folder. In the second, the
  // whole templates folder is.
  for (const QString& linked : {User_Templates_Folder(), Templates_Folder()}) {
    SCOPED_TRACE(linked.toStdString());
    ASSERT_TRUE(QDir(Templates_Folder()).removeRecursively());
    // The remove deletes a link left by the previous round. The alternative accepts the case where
    // nothing is left to remove, provided the path is not a link.
    ASSERT_TRUE(QFile::remove(Templates_Folder()) || !QFileInfo(Templates_Folder()).isSymLink());
    // The user folder's parent must exist as a real folder before the user folder itself can be
    // made a link.
    if (linked == User_Templates_Folder()) {
      ASSERT_TRUE(QDir().mkpath(Templates_Folder()));
    }
    ASSERT_TRUE(QFile::link(elsewhere.path(), linked));
    platform.messages.clear();
    name_answer("Party");
    window->Export_As_Template_Clicked();
    // The refusal message names the linked folder and is the only message shown.
    EXPECT_EQ(platform.messages,
              QStringList({"\nTemplate could not be exported: " + Linked_Folder_Refusal(linked) +
                           "."}));
    EXPECT_EQ(outside_files(), before);
    // The link is removed so the next round starts from a plain path.
    ASSERT_TRUE(QFile::remove(linked));
  }
}

TEST_F(Templates_Window, NewFromTemplateLoadsTheChosenDesignUntitled) {
  // A user template made by the window itself, then chosen in the library.
  add_shape(CRDDocument::Side::Front, "R", QRectF(10, 10, 60, 40));
  name_answer("Mine");
  window->Export_As_Template_Clicked();
  // The exported pair is moved from User/ into the templates folder itself. Selected_Template_Path
  // is then expected to point there.
  QDir(Templates_Folder()).rename("User/Mine.dcard", "Mine.dcard");
  QDir(Templates_Folder()).rename("User/Mine.png", "Mine.png");
  // Saving first gives the design a file name, so the test can check that the new design drops it.
  save_as(scratch.filePath("own.dcard"));

  // This declines to save the current design before it is replaced.
  platform.yes_no_answers = {false};  // do not save the current design
  platform.on_run_modal = [](QObject* window) {
    // Since SetUp cleared the folder, Mine is the only template present when OK is pressed.
    if (auto* library = qobject_cast<Template_Wizard*>(window)) library->OK_Click();
    return 0;
  };
  window->New_Template_menu_item->trigger();
  EXPECT_EQ(Selected_Template_Path, Templates_Folder() + "/Mine.dcard");
  EXPECT_TRUE(Project_File_Name.isEmpty());
  // The single front control is the rectangle from the template.
  EXPECT_EQ(window->Get_Front_Controls_Array().size(), 1u);

  // Cancel in the library changes nothing and asks nothing.
  platform.questions.clear();
  // The library is closed without OK: no question is asked and the loaded design stays.
  platform.on_run_modal = [](QObject*) { return 0; };
  window->New_From_Template();
  EXPECT_TRUE(platform.questions.isEmpty());
  EXPECT_EQ(window->Get_Front_Controls_Array().size(), 1u);
}

TEST_F(Templates_Window, CardWizardResizesTheCanvases) {
  platform.on_run_modal = [](QObject* window) {
    if (auto* wizard = qobject_cast<Card_Wizard*>(window)) {
      wizard->chooser->width_Stepper->setValue(100);
      wizard->chooser->height_Stepper->setValue(50);
      wizard->OK_Click();
    }
    return 0;
  };
  window->Card_Wizard_menu_item->trigger();
  for (CRDGraphicView* canvas : {window->_graphicView, window->_graphicView_BACK}) {
    // At 72/25.4 points per millimetre, 100 x 50 mm gives 283.465 x 141.732 points. Both canvases,
    // front and back, are checked.
    EXPECT_NEAR(canvas->frameSize().width(), 283.465, 0.01);
    EXPECT_NEAR(canvas->frameSize().height(), 141.732, 0.01);
  }
}

// What the wizard sets up is the card's: both sides' settings, the card panel and the saved
// design show its outline, category, orientation, preset and size.
TEST_F(Templates_Window, CardWizardSetsUpTheCardPanelAndTheFile) {
  const struct {
    const char* what;
    // A row of -1 means no preset row is chosen and the size is typed in.
    int category, orientation, row;  // row -1: a size typed in
    QSizeF typed_mm;
    // Without a click, the expected Card_Shape is 0, the wizard's rectangle.
    int shape;  // -1: no click, the rectangle the wizard shows
    QSizeF card_mm;
    // The panel row is the row the card panel's list selects, with -1 for none. The code is the
    // Card_Shape string both sides should hold.
    int panel_row;
    const char* code;
  } cases[] = {
      {"paper badge typed, rounded", 1, 0, -1, {150, 100}, 1, {150, 100}, -1, "RR"},
      {"pvc preset upright, ellipse", 0, 1, 2, {}, 2, {60.452, 91.948}, 2, "E"},
      {"first paper preset, no click", 1, 0, 0, {}, -1, {59.944, 40.132}, 0, "R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with the card rounded, so the case without a click shows that the wizard
    // sets the rectangle itself.
    window->card_panel->card_shape_group->button(1)->click();  // the card was rounded
    platform.on_run_modal = [&c](QObject* window) {
      auto* wizard = qobject_cast<Card_Wizard*>(window);
      if (!wizard) return 0;
      Card_Size_Chooser* chooser = wizard->chooser;
      chooser->Category_ComboBox->setCurrentIndex(c.category);
      chooser->Preset_ComboBox->setCurrentIndex(c.orientation);
      // For a typed size this marks row -1, so the width and height below take effect instead of a
      // preset.
      chooser->Mark_List_New_Selection(c.row);
      if (c.row < 0) {
        chooser->width_Stepper->setValue(c.typed_mm.width());
        chooser->height_Stepper->setValue(c.typed_mm.height());
      }
      if (c.shape >= 0) wizard->matrix_card_shape->button(c.shape)->click();
      wizard->OK_Click();
      return 0;
    };
    window->Card_Wizard_menu_item->trigger();

    // The same checks run right after the wizard and again after the design is reopened.
    const auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(Card_Shape, std::max(c.shape, 0));
      for (const Card_Property* side : {&window->Front_card_Prop, &window->Back_card_Prop}) {
        EXPECT_EQ(side->Card_Shape, QString::fromLatin1(c.code));
        EXPECT_EQ(side->Card_Category, window->Category_ComboBox->itemText(c.category));
        EXPECT_EQ(side->Card_Preset, window->Preset_ComboBox->itemText(c.orientation));
        EXPECT_EQ(side->Card_Cat_index, c.panel_row);
      }
      EXPECT_EQ(window->Category_ComboBox->currentIndex(), c.category);
      EXPECT_EQ(window->Preset_ComboBox->currentIndex(), c.orientation);
      EXPECT_NEAR(window->width_Stepper->value(), c.card_mm.width(), 0.01);
      EXPECT_NEAR(window->height_Stepper->value(), c.card_mm.height(), 0.01);
      const QModelIndexList rows = window->ColList->selectionModel()->selectedRows();
      // An empty selection is counted as row -1, so the typed case expects no selected row.
      EXPECT_EQ(rows.isEmpty() ? -1 : rows.first().row(), c.panel_row);
      EXPECT_TRUE(window->card_panel->card_shape_group->button(std::max(c.shape, 0))->isChecked());
    };
    check("after the wizard");

    // Saved and opened again, the card is the same.
    const QString file = scratch.filePath(QStringLiteral("wizard.dcard"));
    ASSERT_NO_FATAL_FAILURE(save_as(file));
    // The panel is switched to a different shape: if the expected shape is 0, button 1 is clicked,
    // otherwise button 0. Only loading the file can then restore the expected shape.
    window->card_panel->card_shape_group->button(std::max(c.shape, 0) == 0 ? 1 : 0)->click();
    // Saving the changed design is declined before the saved file is opened.
    platform.yes_no_answers = {false};
    platform.open_answers.push_back({file});
    window->Open_btn->click();
    ASSERT_EQ(Project_File_Name, file);
    check("reopened");
  }
}

TEST_F(Templates_Window, ExitShowsTheReviewWindowBeforeEnding) {
  QStringList order;
  // This declines the yes/no question asked on Exit, so the review window is the only modal run.
  platform.yes_no_answers = {false};
  platform.on_run_modal = [&](QObject* window) {
    order << window->objectName();
    if (auto* review = qobject_cast<Review_Form*>(window)) review->OK_Clicked();
    return 0;
  };
  platform.open_url_result = true;
  window->Exit_App();
  EXPECT_EQ(order, QStringList({"Review_Window"}));
  EXPECT_EQ(platform.opened_urls.size(), 1);
  // Exit ends the program with status 0, after the review window's OK has opened one address.
  EXPECT_EQ(platform.terminated, 0);
}

TEST_F(Templates_Window, EveryWindowIsReachable) {
  QStringList runs;
  platform.on_run_modal = [&](QObject* window) {
    runs << window->objectName();
    return 0;
  };
  window->Help_btn->click();
  auto* help = window->menuBar()->findChild<QMenu*>("Help_menu");
  ASSERT_NE(help, nullptr);
  for (QAction* action : help->actions())
    if (action->text() == "Share..." || action->objectName() == "Promotion_item")
      action->trigger();
  window->Card_Wizard_menu_item->trigger();
  window->New_Template_menu_item->trigger();
  EXPECT_EQ(runs, QStringList({"HelpWindow", "Share_It_Dlg", "Promotion_Form", "Promotion_Form",
                               "Promotion_Form", "Card_Wizard", "Template_Wizard"}));
  // Share and the link items open their addresses.
  window->Share_btn->click();
  for (QAction* action : help->actions())
    if (action->objectName().endsWith("_Mail_item") || action->objectName().startsWith("Website"))
      action->trigger();
  // The six opened addresses come from Share_btn together with the mail and website items.
  EXPECT_EQ(platform.opened_urls.size(), 6);
}

TEST_F(Templates_Window, BothWizardsOpenTheGeneralProfileDialog) {
  QStringList runs;
  platform.on_run_modal = [&](QObject* window) {
    runs << window->objectName();
    if (auto* wizard = qobject_cast<Card_Wizard*>(window)) {
      EXPECT_FALSE(wizard->User_Profile_btn->isHidden());
      // Each wizard's profile button runs User_profile modally, so it follows that wizard in the
      // recorded order.
      wizard->User_Profile_btn->click();
    } else if (auto* library = qobject_cast<Template_Wizard*>(window)) {
      EXPECT_FALSE(library->User_Profile_btn->isHidden());
      library->User_Profile_btn->click();
    }
    return 0;
  };
  window->Card_Wizard_menu_item->trigger();
  window->New_Template_menu_item->trigger();
  EXPECT_EQ(runs, QStringList({"Card_Wizard", "User_profile", "Template_Wizard", "User_profile"}));
}

// The built-in templates the build writes are seeded, listed and open as designs.
TEST_F(Window_Fixture, BuiltInTemplatesAreListedAndOpen) {
  QStringList listed;
  for (const QString& preview : List_Template_Previews(Templates_Folder()))
    listed << QFileInfo(preview).fileName();
  // The previews are listed by file name, in the order they are returned.
  EXPECT_EQ(listed, QStringList({"Birthday.png", "Invitation.png", "Thank You.png"}));
  for (const QString& preview : List_Template_Previews(Templates_Folder())) {
    SCOPED_TRACE(preview.toStdString());
    // Loading with "T" returns 1 for each built-in template. Each one has four front controls and
    // two back controls.
    EXPECT_EQ(window->Read_and_load_design_Log(Template_Design_Path(preview), "T"), 1);
    EXPECT_EQ(window->Get_Front_Controls_Array().size(), 4u);
    EXPECT_EQ(window->Get_Back_Controls_Array().size(), 2u);
  }
  // Loading the built-in templates shows no message at all.
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
}

}  // namespace
