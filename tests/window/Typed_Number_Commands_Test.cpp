// A number typed into a panel's field and not yet left (no Tab, no click elsewhere) is in
// what the window's commands read, and in the object it was typed for, however the command
// is given: its shortcut, its menu item, its toolbar or tool button, none of which takes the
// focus from the field. A number the field refuses stops the command with the field's
// message, nothing written, nothing opened; Exit lets it go without a word and asks only
// its question.

#include "Export_Driver.h"
#include "Number_Field_Driver.h"
#include "Window_Fixture.h"
#include "model/CRDText.h"
#include "platform/Scripted_Platform.h"
#include "profile/ui/Show_User_Profile.h"
#include "support/Deadlock_Guard.h"
#include "window/Design_File.h"
#include "window/ui/Shape_Panel.h"
#include "window/ui/Text_Panel.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <functional>

namespace {

using test_support::Window_Fixture;

const QString Closing_Question = QStringLiteral("Do you want to save changes before closing?");

// The opacity of the red rectangle in a picture of the card laid on white, from its middle
// pixel (red at opacity a on white is 255, 255 (1 - a), 255 (1 - a)); -1 when no red shows.
double Red_Opacity(const QImage& picture) {
  QImage flat(picture.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter(&flat).drawImage(0, 0, picture);
  QRect red;
  for (int y = 0; y < flat.height(); ++y)
    for (int x = 0; x < flat.width(); ++x) {
      const QColor c = flat.pixelColor(x, y);
      if (c.red() > 230 && c.green() < c.red() - 60 && std::abs(c.green() - c.blue()) < 16)
        red |= QRect(x, y, 1, 1);
    }
  return red.isEmpty() ? -1 : 1 - flat.pixelColor(red.center()).greenF();
}

class Typed_Number_Commands : public Window_Fixture {
 protected:
  void SetUp() override {
    Window_Fixture::SetUp();
    // An opaque red rectangle, selected with a click; the shape page with its opacity open.
    rect = add_shape(CRDDocument::Side::Front, "R", {40, 30, 80, 50});
    rect->_isDrawingFill = true;
    rect->_fillColor = CRDColor::rgb(1, 0, 0);
    rect->alpha_val = 1;
    click(window->_graphicView, {80, 55});
    ASSERT_EQ(window->Shown_Selection(), rect);
    opacity = window->shape_panel->shape_alpha_Stepper;
    test_support::Open_Page_Of(window->sett_tab, opacity);
  }

  // The window active again, as the user clicks it after a box or a progress sheet went
  // (the sheet's going may still be on its way when the window says it is active).
  void Activate_Window() {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); },
                                test_support::kPrompt_Guard_Ms));
  }
  // A shortcut as the window gets it: a key pressed where the user types.
  static void Press(const QKeySequence& key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keySequence(focus, key);
  }
  QAction* file_item(const char* name) const {
    return window->File_menu()->findChild<QAction*>(QString::fromLatin1(name));
  }
  static void Click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  void Click_Tool(const char* name) {
    auto* tool = window->findChild<QToolButton*>(QString::fromLatin1(name));
    ASSERT_NE(tool, nullptr) << name;
    Click(tool);
  }
  // The rectangle selected with a click on the front side, its opacity shown.
  void Show_Rect() {
    click(window->_graphicView, {112, 36});
    ASSERT_EQ(window->Shown_Selection(), rect);
    test_support::Open_Page_Of(window->sett_tab, opacity);
  }
  // The tools the palette shows as the one in use.
  QList<int> Tools_Shown() const {
    QList<int> shown;
    for (const QToolButton* tool :
         window->findChild<QWidget*>(QStringLiteral("Tool_Palette"))->findChildren<QToolButton*>())
      if (tool->property("tool").isValid() && tool->isChecked())
        shown << tool->property("tool").toInt();
    return shown;
  }

  // The front side's objects in the design file read back (none when it does not read).
  static Graphic_List Saved_Front(const QString& path) {
    QString reason;
    const auto design = design_file::Read_Design_File(path, &reason);
    EXPECT_TRUE(design) << reason.toStdString();
    return design ? design->front_graphics : Graphic_List();
  }
  QString file(const char* name) const { return scratch.filePath(QString::fromLatin1(name)); }
  // The first page of a PDF drawn at 72 dpi.
  QImage Pdf_Page(const QString& pdf) const {
    const QString prefix = file("page");
    QFile::remove(prefix + ".png");
    const auto made =
        test_support::Run_Program("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, prefix});
    EXPECT_EQ(made.exit_code, 0) << made.err.constData();
    return QImage(prefix + ".png");
  }
  // Answers the export options (the front, PNG) and the print dialog (into a PDF file); the
  // export's save panel is answered with the picture's path.
  void Answer_Outputs(const QString& picture, const QString& pdf) {
    platform.save_answers = {picture};
    answer = [this, pdf](QObject* modal) {
      if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
        dialog->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
      }
      int code = 0;
      test_support::Answer_Export_Run(modal, *window, 1, false, export_boxes, &code);
      return code;
    };
  }

  std::shared_ptr<CRDGraphic> rect;
  QAbstractSpinBox* opacity = nullptr;
  QStringList export_boxes;
};

// Each command writes the opacity typed and not left: the saved file, the exported card,
// the printed card, the copy on the clipboard, the profile dialog's preview. Before, Save
// wrote the design as it was and said it had saved it (the number came into the design only
// when the success box took the focus); the others read it only when a window they opened
// happened to take the focus (the profile dialog draws its preview before that).
TEST_F(Typed_Number_Commands, ANumberTypedAndNotLeftIsInWhatTheCommandWrites) {
  const QString design = file("design.dcard"), picture = file("Card.png"), pdf = file("card.pdf");
  const auto saved_opacity = [&] {
    const Graphic_List saved = Saved_Front(design);
    return saved.size() == 1 ? double(saved[0]->alpha_val) : -1;
  };
  const auto exported_opacity = [&] { return Red_Opacity(QImage(picture)); };
  const auto printed_opacity = [&] { return Red_Opacity(Pdf_Page(pdf)); };
  double previewed = -1;
  const struct {
    const char* command;
    std::function<void()> give;
    std::function<double()> written;
  } commands[] = {
      {"Ctrl+S", [] { Press(QKeySequence::Save); }, saved_opacity},
      {"File > Save", [&] { file_item("Save_menu_item")->trigger(); }, saved_opacity},
      {"the toolbar's Save", [&] { Click(window->Save_btn); }, saved_opacity},
      {"the toolbar's Export", [&] { Click(window->Export_btn); }, exported_opacity},
      {"Ctrl+P", [] { Press(QKeySequence::Print); }, printed_opacity},
      {"File > Print...", [&] { window->Print_menu_item->trigger(); }, printed_opacity},
      {"the toolbar's Profile (its preview)",
       [&] {
         answer = [&](QObject* modal) {
           if (auto* profile = qobject_cast<Show_User_Profile*>(modal))
             previewed = Red_Opacity(profile->Preivew_picture->pixmap().toImage());
           return 0;
         };
         Click(window->User_Profile_btn);
       },
       [&] { return previewed; }},
      {"the toolbar's Copy, then Paste",
       [&] {
         Click(window->Copy_btn);
         Click(window->Paste_btn);
       },
       [&] {
         const auto pasted = window->Shown_Selection();
         return pasted && pasted != rect ? double(pasted->alpha_val) : -1;
       }},
  };
  int typed = 15;  // each command its own number, from 25 %, none the 100 % it had
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    // The rectangle opaque again (typed and left), the design saved as it is.
    ASSERT_NO_FATAL_FAILURE(Activate_Window());
    click(window->_graphicView, {80, 55});
    ASSERT_EQ(window->Shown_Selection(), rect);
    test_support::Type_Into(opacity, QStringLiteral("100"));
    ASSERT_FLOAT_EQ(rect->alpha_val, 1);
    platform.save_answers.clear();
    save(QStringLiteral("design.dcard"));
    QFile::remove(picture);
    QFile::remove(pdf);
    Answer_Outputs(picture, pdf);

    typed += 10;
    test_support::Type_Without_Leaving(opacity, QString::number(typed));
    c.give();
    for (const QString& said : platform.messages) EXPECT_FALSE(said.contains("opacity")) << said;
    EXPECT_FLOAT_EQ(rect->alpha_val, typed / 100.0f) << "the design does not hold it";
    EXPECT_NEAR(c.written(), typed / 100.0, 0.02) << "what it wrote does not hold it";
    platform.messages.clear();
  }
}

// A command that changes what the sidebar shows (another side, a new object, one brought
// back or pasted, the card's pages, a lock) first gives the number typed and not left to
// the object it was typed for, as a Tab would. Before, the field was left only when its
// page went: the number then went into what the sidebar had begun to show (the object on
// the other side, the new object, the one pasted or brought back: with it the rest of the
// panel), or nowhere.
TEST_F(Typed_Number_Commands, ANumberTypedAndNotLeftGoesToItsObjectBeforeTheCommand) {
  auto back = add_shape(CRDDocument::Side::Back, "R", {40, 30, 80, 50});
  auto other = add_shape(CRDDocument::Side::Front, "R", {150, 100, 40, 30});
  const struct {
    const char* command;
    std::function<void()> prepare;  // before the rectangle is selected for the typing
    std::function<void()> give;
  } commands[] = {
      {"the toolbar's Back Side (its rectangle selected)",
       [&] {
         Click(window->Back_Side_btn);
         click(window->_graphicView_BACK, {80, 55});
         ASSERT_EQ(window->Shown_Selection(), back);
         Click(window->Front_Card_Btn);
       },
       [&] { Click(window->Back_Side_btn); }},
      {"the Rectangle tool", nullptr, [&] { Click_Tool("Rect_Tool_btn"); }},
      {"the toolbar's Paste (a copy of the rectangle)", [&] { Click(window->Copy_btn); },
       [&] { Click(window->Paste_btn); }},
      {"the toolbar's Undo (of another object's deletion)",
       [&] {
         click(window->_graphicView, {170, 115});
         ASSERT_EQ(window->Shown_Selection(), other);
         Click(window->Delete_btn);
       },
       [&] { Click(window->Undo_btn); }},
      {"the toolbar's Redo (of a new object)",
       [&] {
         Click_Tool("Rect_Tool_btn");
         Click(window->Undo_btn);
       },
       [&] { Click(window->Redo_btn); }},
      // The menu's command, as its Ctrl+Y gives it where the field leaves that key to the
      // window (the field takes Ctrl+Z and the other edit keys itself).
      {"Edit > Redo (its Ctrl+Y)",
       [&] {
         Click_Tool("Rect_Tool_btn");
         Click(window->Undo_btn);
       },
       [&] { menu_item("Redo_menu_item")->trigger(); }},
      {"the toolbar's Delete, then Undo", nullptr,
       [&] {
         Click(window->Delete_btn);
         Click(window->Undo_btn);
       }},
      {"the toolbar's Lock, then Unlock", nullptr,
       [&] {
         Click(window->Lock_btn);
         Click(window->Unlock_btn);
       }},
      {"the toolbar's Card", nullptr, [&] { Click(window->Card_Prop_btn); }},
      {"the toolbar's Background", nullptr, [&] { Click(window->Card_Bckgrnd_btn); }},
  };
  int typed = 10;  // each command its own number, from 18 %, none the 100 % it had
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    ASSERT_NO_FATAL_FAILURE(Activate_Window());
    Click(window->Front_Card_Btn);
    ASSERT_NO_FATAL_FAILURE(Show_Rect());
    test_support::Type_Into(opacity, QStringLiteral("100"));
    if (c.prepare) {
      ASSERT_NO_FATAL_FAILURE(c.prepare());
      ASSERT_NO_FATAL_FAILURE(Show_Rect());
    }
    platform.messages.clear();

    typed += 8;
    test_support::Type_Without_Leaving(opacity, QString::number(typed));
    c.give();
    EXPECT_EQ(platform.messages, QStringList());
    EXPECT_FLOAT_EQ(rect->alpha_val, typed / 100.0f) << "the rectangle does not hold it";
    for (const Graphic_List* side : {&document.graphics(), &document.graphics_back()})
      for (const auto& graphic : *side)
        if (graphic != rect)
          EXPECT_NE(graphic->alpha_val, typed / 100.0f) << "another object holds it";
  }
}

// A number the field refuses stops every command, with the field's own message and
// nothing else: no question, no panel, no window (before, a window the command opened took
// the focus and the refusal came up over it: two boxes at once), nothing written, nothing
// changed in the design or in what the sidebar shows; the field keeps the focus and shows
// the value it keeps.
TEST_F(Typed_Number_Commands, ARefusedNumberStopsTheCommandWithTheFieldsMessage) {
  // Something to paste, to undo and to redo: a copy of the rectangle, two new objects of
  // which the second is undone.
  Click(window->Copy_btn);
  Click_Tool("Rect_Tool_btn");
  Click_Tool("Rect_Tool_btn");
  Click(window->Undo_btn);
  ASSERT_NO_FATAL_FAILURE(Show_Rect());
  ASSERT_TRUE(window->Paste_btn->isEnabled() && window->Undo_btn->isEnabled() &&
              window->Redo_btn->isEnabled());
  const size_t objects = document.graphics().size();
  save(QStringLiteral("design.dcard"));
  const QString design = file("design.dcard"), picture = file("Card.png"), pdf = file("card.pdf");
  const struct {
    const char* command;
    std::function<void()> give;
  } commands[] = {
      {"Ctrl+S", [] { Press(QKeySequence::Save); }},
      {"File > Save", [&] { file_item("Save_menu_item")->trigger(); }},
      {"the toolbar's Save", [&] { Click(window->Save_btn); }},
      {"Ctrl+Shift+S", [] { Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)); }},
      {"Ctrl+N", [] { Press(QKeySequence::New); }},
      {"the toolbar's Open", [&] { Click(window->Open_btn); }},
      {"File > New from Template...", [&] { window->New_Template_menu_item->trigger(); }},
      {"the toolbar's Export", [&] { Click(window->Export_btn); }},
      {"File > Export as Template...", [&] { window->Export_Template_menu_item->trigger(); }},
      {"the toolbar's Print", [&] { Click(window->Print_btn); }},
      {"Ctrl+P", [] { Press(QKeySequence::Print); }},
      {"File > Print...", [&] { window->Print_menu_item->trigger(); }},
      {"the toolbar's Mail", [&] { Click(window->Mail_btn); }},
      {"the toolbar's Cut", [&] { Click(window->Cut_btn); }},
      {"the toolbar's Copy", [&] { Click(window->Copy_btn); }},
      {"the toolbar's Paste", [&] { Click(window->Paste_btn); }},
      {"the toolbar's Delete", [&] { Click(window->Delete_btn); }},
      {"the toolbar's Undo", [&] { Click(window->Undo_btn); }},
      {"the toolbar's Redo", [&] { Click(window->Redo_btn); }},
      {"Edit > Redo", [&] { menu_item("Redo_menu_item")->trigger(); }},
      {"the toolbar's Lock", [&] { Click(window->Lock_btn); }},
      {"the toolbar's Front Side", [&] { Click(window->Front_Card_Btn); }},
      {"the toolbar's Back Side", [&] { Click(window->Back_Side_btn); }},
      {"the toolbar's Card", [&] { Click(window->Card_Prop_btn); }},
      {"the toolbar's Background", [&] { Click(window->Card_Bckgrnd_btn); }},
      {"the Rectangle tool", [&] { Click_Tool("Rect_Tool_btn"); }},
      {"the Picture tool", [&] { Click_Tool("Image_Tool_btn"); }},
      {"the picture library tool", [&] { Click_Tool("Image_Library_Tool_btn"); }},
      {"the toolbar's Profile", [&] { Click(window->User_Profile_btn); }},
      {"the toolbar's Import", [&] { Click(window->Import_Wizard_btn); }},
      {"the toolbar's Series", [&] { Click(window->Batch_Series_btn); }},
      {"the toolbar's Create Series", [&] { Click(window->Create_Series_btn); }},
      {"File > Card Wizard...", [&] { window->Card_Wizard_menu_item->trigger(); }},
      {"the grid settings", [&] { Click(window->Grid_btn); }},
      {"the toolbar's Help", [&] { Click(window->Help_btn); }},
      {"F1", [] { Press(QKeySequence::HelpContents); }},
      {"Help > Share...",
       [&] { window->findChild<QAction*>(QStringLiteral("Share_item"))->trigger(); }},
      {"Help > one of our products",
       [&] { window->findChild<QAction*>(QStringLiteral("Promotion_item"))->trigger(); }},
  };
  platform.save_requests.clear();
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    const QDateTime saved_at = QFileInfo(design).lastModified();
    Answer_Outputs(picture, pdf);
    platform.yes_no_answers = {true};
    platform.modal_runs.clear();
    platform.messages.clear();
    test_support::Type_Without_Leaving(opacity, QStringLiteral("150"));
    c.give();
    EXPECT_EQ(test_support::Said(platform),
              QStringList{"The opacity must be between 0 and 100 %, not 150 %."});
    EXPECT_TRUE(platform.questions.isEmpty()) << platform.questions.join('|').toStdString();
    EXPECT_TRUE(platform.save_requests.isEmpty());
    EXPECT_TRUE(platform.open_requests.isEmpty());
    EXPECT_TRUE(platform.modal_runs.isEmpty());
    EXPECT_EQ(QFileInfo(design).lastModified(), saved_at);
    EXPECT_FALSE(QFileInfo::exists(picture));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(document.graphics().size(), objects);
    EXPECT_TRUE(window->Undo_btn->isEnabled() && window->Redo_btn->isEnabled());
    EXPECT_EQ(window->Shown_Selection(), rect);
    EXPECT_EQ(Tools_Shown(), QList<int>{0}) << "the arrow is no longer the tool shown";
    EXPECT_FALSE(rect->ctrl_is_locked);
    EXPECT_FLOAT_EQ(rect->alpha_val, 1);
    EXPECT_TRUE(opacity->hasFocus());
    EXPECT_EQ(opacity->text(), QStringLiteral("100 %"));
  }
}

// Exit (Ctrl+Q, the menu, the window's close) asks only whether to save. A kerning the
// field refuses goes without a word, and the field shows the text's kerning again: the
// refusal used to come up over the question, two boxes at once. A kerning the field takes
// is in what Yes saves, also when the question takes no focus from the field.
TEST_F(Typed_Number_Commands, ExitAsksOnlyItsQuestionAndYesSavesTheTypedNumber) {
  // A question box that takes the activation while it is up, as the desktop's does; what
  // comes up meanwhile is noted.
  struct Asking_In_A_Box : platform::Scoped_Scripted_Platform {
    QStringList said_over_the_question;
    bool Yes_No_Box(const QString& text) override {
      QWidget box;
      box.resize(300, 100);
      box.show();
      box.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&box, test_support::kPrompt_Guard_Ms));
      said_over_the_question = messages;
      const bool yes = Scripted_Platform::Yes_No_Box(text);
      box.hide();
      return yes;
    }
  };
  auto words = std::make_shared<CRDText>();
  words->Text_contents()->replaceCharacters(QStringLiteral("Hello"));
  words->setBounds({40, 100, 100, 30});
  document.Enable_Disable_Undo_Registraion(false);
  ASSERT_TRUE(document.insertGraphics(CRDDocument::Side::Front, {words}, {1}));
  document.Enable_Disable_Undo_Registraion(true);
  click(window->_graphicView, {90, 115});
  ASSERT_EQ(window->Shown_Selection(), words);
  QAbstractSpinBox* kerning = window->text_panel->Text_Kern_Stepper;
  test_support::Open_Page_Of(window->sett_tab, kerning);
  const QString design = file("design.dcard");

  const struct {
    const char* road;
    std::function<void()> give;
  } roads[] = {
      {"Ctrl+Q", [] { Press(QKeySequence(Qt::CTRL | Qt::Key_Q)); }},
      {"File > Exit", [&] { file_item("Exit_menu_item")->trigger(); }},
      {"the window's close", [&] { window->close(); }},
  };
  double taken = 1.5;
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    ASSERT_NO_FATAL_FAILURE(Activate_Window());
    const float kept = words->text_kerning;
    const QString shown = kerning->text();
    {
      Asking_In_A_Box asking;
      asking.yes_no_answers = {false};
      test_support::Type_Without_Leaving(kerning, QStringLiteral("999"));
      r.give();
      EXPECT_EQ(asking.questions, QStringList{Closing_Question});
      EXPECT_EQ(asking.said_over_the_question, QStringList());
      EXPECT_EQ(asking.messages, QStringList());
      EXPECT_EQ(asking.terminated, 0);
    }
    EXPECT_FLOAT_EQ(words->text_kerning, kept);
    EXPECT_EQ(kerning->text(), shown);

    // Yes: the design's file gets the kerning typed.
    ASSERT_NO_FATAL_FAILURE(Activate_Window());
    save(QStringLiteral("design.dcard"));
    platform.questions.clear();
    platform.terminated.reset();
    platform.yes_no_answers = {true};
    taken += 1;
    test_support::Type_Without_Leaving(kerning, QString::number(taken));
    r.give();
    EXPECT_EQ(platform.questions, QStringList{Closing_Question});
    EXPECT_EQ(platform.messages, QStringList());
    EXPECT_EQ(platform.terminated, 0);
    const Graphic_List saved = Saved_Front(design);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_FLOAT_EQ(saved[1]->text_kerning, float(taken));
  }
}

}  // namespace
