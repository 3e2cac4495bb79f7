// The design window's file commands: New, Open, Save, Save As and Exit, the window title,
// and the window manager's close, which runs Exit. The file itself is Design_File's; the
// window applies only a design that has passed its checks.

#include "canvas/Card_Base.h"
#include "model/CRDImage.h"
#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "model/Sized_Picture_Reader.h"
#include "platform/Platform.h"
#include "series/Data_From_Excel.h"
#include "window/Card_Units.h"
#include "window/Design_File.h"
#include "window/Panel_Writeback.h"
#include "window/ui/CRDWindowController.h"
#include "window/ui/Data_Source_Panel.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {
const QString Saved_Message = QStringLiteral("Greeting Card Design Log has been saved successfully.");
const QString Corrupt_Message = QStringLiteral("File is corrupt and cannot be opened.");

// Maps the front side's shape code to the index that Set_Card_Outline takes. "RR" gives 1 and "E"
// gives 2. Any other code, including an empty one, gives 0.
int Card_Shape_Of(const QString& code) {
  if (code == QLatin1String("RR")) return 1;
  if (code == QLatin1String("E")) return 2;
  return 0;
}
}  // namespace

// Expects a toolbar named Main_Toolbar and the New button to exist already. The commands are
// inserted around New, and each command is wired both as a File menu item with a shortcut and as a
// toolbar button. Both run the same member function.
void CRDWindowController::build_file_commands() {
  auto* toolbar = findChild<QToolBar*>(QStringLiteral("Main_Toolbar"));
  // Open, Save, Save As and Exit follow New at the head of the toolbar.
  QAction* after_new = nullptr;
  // The action that follows New's widget becomes the insertion point. If New is the last item,
  // value(i + 1) returns nullptr, and every insertion before nullptr appends to the end instead.
  const QList<QAction*> actions = toolbar->actions();
  for (int i = 0; i < actions.size(); ++i)
    if (toolbar->widgetForAction(actions[i]) == New_btn) after_new = actions.value(i + 1);
  // The File menu holds the same commands with their keys (so the keys also work while a
  // button waits in the toolbar's overflow menu): New to Save As before its other items,
  // Exit last.
  QMenu* file = File_menu();
  // A separator is put before the menu's first existing item, and each new item is inserted before
  // that separator. The new items therefore land in call order ahead of the old ones. On an empty
  // menu, before is nullptr and they are simply appended.
  QAction* first_item = file->actions().value(0);
  QAction* before = first_item ? file->insertSeparator(first_item) : nullptr;
  // Creates a menu action owned by the File menu and connects it to run. It returns the shortcut
  // so the matching toolbar button can show the same key in its tooltip. With last set, the item
  // goes after a new separator at the menu's end.
  auto key = [&](const char* name, const char* text, QKeySequence sequence,
                 void (CRDWindowController::*run)(), bool last = false) {
    auto* action = new QAction(QString::fromLatin1(text), file);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(sequence);
    connect(action, &QAction::triggered, this, run);
    if (last) {
      file->addSeparator();
      file->addAction(action);
    } else {
      file->insertAction(before, action);
    }
    return sequence;
  };
  // Creates the button into the member passed by reference. Every button is inserted before the
  // same after_new action, so successive calls leave them in call order: Open, Save, Save As,
  // Exit.
  auto add = [&](QToolButton*& button, const char* name, const char* text, QKeySequence sequence,
                 void (CRDWindowController::*run)()) {
    button = new QToolButton(toolbar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(text));
    button->setToolTip(QStringLiteral("%1 (%2)").arg(button->text(),
                                                     sequence.toString(QKeySequence::NativeText)));
    connect(button, &QToolButton::clicked, this, run);
    toolbar->insertWidget(after_new, button);
  };
  // New's button already exists, so only its menu item is created here; the button just takes the
  // shortcut text in its tooltip.
  const QKeySequence new_key =
      key("New_menu_item", "New", QKeySequence::New, &CRDWindowController::New_Btn_Clicked);
  New_btn->setToolTip(QStringLiteral("New (%1)").arg(new_key.toString(QKeySequence::NativeText)));
  add(Open_btn, "Open_btn", "Open",
      key("Open_menu_item", "Open...", QKeySequence::Open, &CRDWindowController::Open_Btn_Clicked),
      &CRDWindowController::Open_Btn_Clicked);
  add(Save_btn, "Save_btn", "Save",
      key("Save_menu_item", "Save", QKeySequence::Save, &CRDWindowController::Save_Btn_Clicked),
      &CRDWindowController::Save_Btn_Clicked);
  add(SaveAs_btn, "SaveAs_btn", "Save As",
      key("SaveAs_menu_item", "Save As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
          &CRDWindowController::SaveAs_Btn_Clicked),
      &CRDWindowController::SaveAs_Btn_Clicked);
  add(Exit_btn, "Exit_btn", "Exit",
      key("Exit_menu_item", "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q),
          &CRDWindowController::Exit_Btn_Clicked, true),
      &CRDWindowController::Exit_Btn_Clicked);
  // Closes the group: the separator sits after Exit and before whatever followed New.
  toolbar->insertSeparator(after_new);
}

// ---- The design as the file holds it -------------------------------------------------------

design_file::Design_Contents CRDWindowController::Current_Design_Contents() {
  // These calls are made on the window's own properties before they are copied, so both the window
  // and the returned contents carry their result.
  design_file::Clear_Unused_Background_Path(Front_card_Prop);
  design_file::Clear_Unused_Background_Path(Back_card_Prop);
  design_file::Design_Contents design;
  design.front = Front_card_Prop;
  design.back = Back_card_Prop;
  design.excel_binding_use = Excel_Binding_Use;
  design.excel_source_path = Excel_Source_Path;
  // The spreadsheet table comes from the shared Data_From_Excel instance, so the file holds
  // whatever table is currently loaded.
  const Data_From_Excel* table = Data_From_Excel::defaultInstance();
  design.column_titles = table->Column_Titles();
  design.rows = table->ListData();
  design.front_graphics = Get_Front_Controls_Array();
  design.back_graphics = Get_Back_Controls_Array();
  return design;
}

// Returns an empty string when the graphics may be added, otherwise the reason. The count is
// checked first. For example, with 995 held, 10 added and a limit of 1,000, the message says to
// add at most 5. If held already exceeds the limit, std::max keeps that figure at 0. The English
// locale groups thousands as 1,000.
QString CRDWindowController::Design_Refuses_Graphics(const Graphic_List& added) {
  design_file::Design_Contents design = Current_Design_Contents();
  const qint64 held = qint64(design.front_graphics.size() + design.back_graphics.size());
  const qint64 most = design_file::File_Limits().max_graphics;
  if (held + qint64(added.size()) > most) {
    const auto number = [](qint64 n) { return QLocale(QLocale::English).toString(n); };
    return QStringLiteral(
               "the design has %1 objects and these are %2, and a design may hold at most %3 "
               "(add at most %4 of them, or remove objects first)")
        .arg(number(held), number(qint64(added.size())), number(most),
             number(std::max<qint64>(0, most - held)));
  }
  // The added graphics go onto the front list of this local copy only, so that Design_Past_Limits
  // judges the whole would-be design. The window's own graphics are left unchanged.
  design.front_graphics.insert(design.front_graphics.end(), added.begin(), added.end());
  return design_file::Design_Past_Limits(design);
}

// The budget counts the pictures of both sides. replacing is passed to each Hold call.
Graphic_Read_Budget CRDWindowController::Design_Picture_Budget(const CRDGraphic* replacing) {
  Graphic_Read_Budget budget;
  budget.Hold(Get_Front_Controls_Array(), replacing);
  budget.Hold(Get_Back_Controls_Array(), replacing);
  return budget;
}

QString CRDWindowController::Design_Refuses_Picture_File(const QString& path,
                                                         const CRDGraphic* replacing) {
  const QString file = Standardized_Path(path);
  // A file whose header gives a size no camera makes is no picture: refused with its size.
  const Sized_Picture_Reader reader(file);
  // The reader found a size in the file's header but refuses to read a picture of that size. Its
  // refusal text explains why.
  if (reader.file_size().isValid() && !reader.size().isValid())
    return QStringLiteral("%1 cannot be read as a picture: %2.").arg(file, reader.refusal());
  const Graphic_Read_Budget budget = Design_Picture_Budget(replacing);
  const QSize size = budget.Past_Budget(file);
  // A file that gives no picture (gone, not a picture, damaged) would leave its frame empty.
  if (!size.isValid()) return Picture_File_Failure(file);
  // When the file's own size differs from the size it was read at, both are shown, for example
  // "8000 x 6000 pixels, read as 4000 x 3000,". Otherwise only the read size is shown.
  const QSize whole = reader.file_size();
  const qint64 held = budget.pixels_taken();
  // Formats to four significant digits: 48,000,000 pixels gives "48", and 12,345,678 gives
  // "12.35".
  const auto millions = [](qint64 pixels) { return QString::number(double(pixels) / 1e6, 'g', 4); };
  const QString pixels =
      whole.isValid() && whole != size
          ? QStringLiteral("%1 x %2 pixels, read as %3 x %4,")
                .arg(whole.width())
                .arg(whole.height())
                .arg(size.width())
                .arg(size.height())
          : QStringLiteral("%1 x %2 pixels,").arg(size.width()).arg(size.height());
  return QStringLiteral(
             "The picture has %1 and the pictures of one design may hold %2 million "
             "pixels together (one picture %3 million): this design's take %4 million already. "
             "Use a smaller picture, or remove pictures first.")
      .arg(pixels, millions(budget.max_picture_pixels()),
           millions(Graphic_Read_Budget::Max_One_Picture_Pixels), millions(held));
}

// The titles get Row_Number_Title prepended, as the shared table stores them. The check then runs
// on a copy of the current design with only the table swapped in.
QString CRDWindowController::Design_Refuses_Table(const QStringList& titles,
                                                  const QList<QMap<QString, QString>>& rows) {
  design_file::Design_Contents design = Current_Design_Contents();
  design.column_titles = QStringList{Data_From_Excel::Row_Number_Title} + titles;
  design.rows = rows;
  return design_file::Design_Past_Limits(design);
}

qint64 CRDWindowController::Design_Table_Most_Rows(int columns) {
  return design_file::Most_Table_Rows(columns);
}

QString CRDWindowController::Design_Refuses_Table_Rows(const QStringList& titles, qint64 rows) {
  return design_file::Table_Past_Limit(rows, titles.size());
}

// ---- Saving --------------------------------------------------------------------------------

bool CRDWindowController::Save_project_file(bool save_as, bool show_msg, QString* failure,
                                            QString* failed_file) {
  // The current name is kept so that it can be restored when the panel is cancelled or the write
  // fails.
  const QString remembered = Project_File_Name;
  // Clearing the name makes the panel ask for a new one. Trimming next means a name of only spaces
  // also counts as empty.
  if (save_as) Project_File_Name.clear();
  Project_File_Name = Trim_Str(Project_File_Name);
  if (Project_File_Name.isEmpty()) {
    platform::Save_Panel_Options options;
    options.title = QStringLiteral("Save Design");
    options.file_name = QStringLiteral("Untitled.") + design_file_EXT;
    options.extension = design_file_EXT;
    options.file_types = {design_file_EXT};
    QString chosen = platform::Save_Panel(options);
    if (chosen.isEmpty()) {
      Project_File_Name = remembered;
      return false;
    }
    // Compares suffixes case-insensitively. A name already ending in design_file_EXT is kept,
    // while "card" or "card.txt" gets a dot and the extension appended.
    if (QFileInfo(chosen).suffix().compare(design_file_EXT, Qt::CaseInsensitive) != 0)
      chosen += QLatin1Char('.') + design_file_EXT;
    // Brings the window back to the front once the panel has closed.
    raise();
    activateWindow();
    Project_File_Name = chosen;
  }

  // The name is captured before any restore on failure, so that the log, the failure outputs and
  // the message all name the file that was tried.
  const QString target = Project_File_Name;
  QString error;
  bool written = false;
  // An exception from the writer is treated as a failed write, and its text becomes the reason.
  try {
    written = design_file::Write_Design_File(Project_File_Name, Current_Design_Contents(), &error);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!written) {
    Show_NSLog_Message(QStringLiteral("Design not saved to %1: %2").arg(Project_File_Name, error));
    // A failed write always reports a non-empty reason. A cancelled panel returns earlier and
    // leaves failure untouched, which is how Save_Changes_First tells the two apart.
    if (failure) *failure = error.isEmpty() ? QStringLiteral("unknown reason") : error;
    if (failed_file) *failed_file = target;
    // The design was not written there: it keeps the file it had (a name chosen in the
    // panel is asked for again on the next Save).
    Project_File_Name = remembered;
  }
  // With show_msg set, one box reports success or failure and the title is refreshed. Callers
  // passing false report failures themselves.
  if (show_msg) {
    Show_MessageBox(written ? Saved_Message : design_file::Save_Failure_Message(target, error));
    Set_Log_Name_In_Title();
  }
  return written;
}

void CRDWindowController::Set_Log_Name_In_Title() {
  // The file name appears only if the file exists on disk. For example, a project file named
  // "Card" plus the extension gives "App_Name ( Card.<extension> )"; otherwise the title is
  // App_Name alone.
  const QFileInfo file(Project_File_Name);
  if (!Project_File_Name.isEmpty() && file.exists())
    setWindowTitle(QStringLiteral("%1 ( %2 )").arg(App_Name, file.fileName()));
  else
    setWindowTitle(App_Name);
}

// ---- Opening -------------------------------------------------------------------------------

int CRDWindowController::Read_and_load_design_Log(const QString& path, const QString& mode) {
  // Returns 1 once a readable design has been applied, even if some of its pictures or backgrounds
  // could not be shown. It returns 0 when the file fails its checks, and in that case the current
  // design is left as it was.
  QString reason;
  std::optional<design_file::Design_Contents> design = design_file::Read_Design_File(path, &reason);
  if (!design) {
    Show_NSLog_Message(QStringLiteral("Design %1 not opened: %2").arg(path, reason));
    Show_MessageBox(Corrupt_Message + QStringLiteral("\n\nReason: ") + reason + QLatin1Char('.'));
    return 0;
  }
  // These are copied out first because the design is moved into Apply_Design on the next line.
  const QString left_out = design->left_out;
  const QStringList missing = design->missing_pictures;
  // Each kind of problem gets its own log entry and message box, in this order: backgrounds,
  // left-out pictures, missing picture files.
  const QString backgrounds = Apply_Design(std::move(*design), path, mode);
  if (!backgrounds.isEmpty()) {
    Show_NSLog_Message(QStringLiteral("Design %1: %2").arg(path, backgrounds));
    Show_MessageBox(backgrounds);
  }
  if (!left_out.isEmpty()) {
    Show_NSLog_Message(QStringLiteral("Design %1: %2").arg(path, left_out));
    Show_MessageBox(QStringLiteral("Some pictures of this design were not opened: %1.").arg(left_out));
  }
  if (!missing.isEmpty()) {
    Show_NSLog_Message(QStringLiteral("Design %1: picture files missing: %2").arg(path, missing.join(u", ")));
    Show_MessageBox(design_file::Missing_Pictures_Message(missing));
  }
  return 1;
}

QString CRDWindowController::Apply_Design(design_file::Design_Contents design,
                                          const QString& path, const QString& mode) {
  // The old settings and tab items are cleared before anything from the file is applied.
  New_Project_Setting_Reset();
  Remove_All_Tab_Items();
  // Only mode "L" adopts the path as the project file. In any other mode the name stays empty, so
  // the next Save asks where to write.
  Project_File_Name = mode == QLatin1String("L") ? path : QString();
  {
    const Prop_Change_Guard loading;  // panels only show values meanwhile
    Front_card_Prop = design.front;
    const QSizeF size = Front_card_Prop.Card_Size;
    Set_Document_Size(size);
    SetDocumentCanvasSize(size);
    // The card size is held in points; the size control is given millimetres.
    Set_Card_Size_In_Control(QSizeF(Points_to_MM_Convert(float(size.width())),
                                    Points_to_MM_Convert(float(size.height()))));
    Back_card_Prop = design.back;
    // The outline and the side count follow the front side; both sides then store what the
    // window shows (a file saved with no count is a two-sided card).
    Set_Card_Outline(Card_Shape_Of(Front_card_Prop.Card_Shape));
    Select_Combo_Item(Sides_ComboBox, Front_card_Prop.Card_Side == QLatin1String("1") ? 1 : 0);

    Excel_Binding_Use = design.excel_binding_use;
    // The spreadsheet choice of the objects' data source follows the binding.
    if (data_source_panel) {
      if (Excel_Binding_Use)
        Add_Excel_Col_Name_In_Combo(data_source_panel->Data_source_type);
      else
        Remove_Excel_Col_Name_In_Combo(data_source_panel->Data_source_type);
    }
    Excel_Source_Path = design.excel_source_path;
    // The table is restored into the shared instance that Current_Design_Contents reads back on
    // Save.
    Data_From_Excel::defaultInstance()->Restore(design.column_titles, design.rows);

    if (document_) {
      // Picture objects come with the pictures of their files already read (under the
      // design's budget of pixels).
      document_->Enable_Disable_Undo_Registraion(false);
      // Builds the indexes 0 to n-1 for the whole list; three graphics give [0, 1, 2].
      const auto insert_all = [&](CRDDocument::Side side, const Graphic_List& graphics) {
        QList<int> indexes;
        for (int i = 0; i < int(graphics.size()); ++i) indexes << i;
        document_->insertGraphics(side, graphics, indexes);
      };
      insert_all(CRDDocument::Side::Front, design.front_graphics);
      insert_all(CRDDocument::Side::Back, design.back_graphics);
    }
    if (mode == QLatin1String("L")) Set_Log_Name_In_Title();
  }
  // This is cleared after the guard's scope ends, so later edits count as property changes again.
  Not_Draw_Only_Prop_Change = false;
  Show_RHS_Properties(nullptr);
  // The background pictures, read from their paths (the file does not hold them).
  QStringList not_shown;
  // Only a side whose fill is on with style "I" has a background picture to read. apply returns an
  // empty string on success, or the reason the picture could not be shown, which is collected.
  const auto background = [&](Card_Property& side, QString (*apply)(const QString&)) {
    if (!side.Card_fill_chk || side.Card_fill_style != QLatin1String("I")) return;
    const QString picture = side.Card_BG_Image_Path;
    if (const QString why = apply(picture); !why.isEmpty())
      not_shown << Background_Not_Read(picture, why);
  };
  // The back side is applied before the front.
  background(Back_card_Prop, set_Back_BG_Image);
  background(Front_card_Prop, set_Front_BG_Image);
  selectArrowTool();
  Refresh_Canvas();
  if (document_) document_->Enable_Disable_Undo_Registraion(true);
  Undo_Redo_Button_state();
  // Empty when every background was shown; otherwise one line per picture.
  return not_shown.join(u'\n');
}

// Returns 0 when the panel is cancelled, when the file fails its checks, or when an exception is
// thrown. An exception is only logged, with no message box.
int CRDWindowController::Open_Log_File() {
  try {
    platform::Open_Panel_Options options;
    options.title = QStringLiteral("Open Design");
    options.extensions = {design_file_EXT};
    const QString path = platform::Open_File_Panel(options);
    if (path.isEmpty()) return 0;
    return Read_and_load_design_Log(path, QStringLiteral("L"));
  } catch (const std::exception& e) {
    Show_NSLog_Message(QString::fromUtf8(e.what()));
    return 0;
  }
}

// ---- Buttons -------------------------------------------------------------------------------

bool CRDWindowController::Save_Changes_First(const QString& question, bool show_msg) {
  // Answering No means "go on without saving", so the caller proceeds.
  if (!Show_YES_NO_MessageBox(question)) return true;
  QString failure, file;
  // The save uses the current project name and asks for one only if there is none.
  if (Save_project_file(false, show_msg, &failure, &file)) return true;
  // Not saved: the design stays. A cancelled panel says nothing.
  if (!show_msg && !failure.isEmpty())
    Show_MessageBox(design_file::Save_Failure_Message(file, failure));
  return false;
}

void CRDWindowController::New_Btn_Clicked() {
  // A focused field that refuses its typed value stops the command before the question is asked.
  if (!Settle_Focused_Field()) return;
  if (!Save_Changes_First(
          QStringLiteral("Do you want to save changes before opening new document?"), true))
    return;
  New_Project();
  Undo_Redo_Button_state();
}

void CRDWindowController::Open_Btn_Clicked() {
  if (!Settle_Focused_Field()) return;
  if (!Save_Changes_First(QStringLiteral("Do you want to save changes before opening document?"),
                          true))
    return;
  // The design is replaced only by a file that has passed its checks.
  (void)Open_Log_File();
  Undo_Redo_Button_state();
  // Cleared whether or not a file was opened.
  Not_Draw_Only_Prop_Change = false;
}

void CRDWindowController::Save_Btn_Clicked() {
  // The result is not needed here, because Save_project_file shows success or failure itself.
  if (Settle_Focused_Field()) (void)Save_project_file(false, true);
}
void CRDWindowController::SaveAs_Btn_Clicked() {
  if (Settle_Focused_Field()) (void)Save_project_file(true, true);
}
void CRDWindowController::Exit_Btn_Clicked() { Exit_App(); }

// Returns false, keeping the window open, when the user chose to save but the save failed or the
// panel was cancelled.
bool CRDWindowController::Exit_App() {
  // A number typed and not left is in what Yes saves; one the field refuses goes without a
  // word, as closing a dialog lets it go: the question is the only box.
  (void)Settle_Focused_Field(Typed_Refusal::Let_Go);
  // show_msg is false here, so a successful save shows no "saved" box before the program ends.
  if (!Save_Changes_First(QStringLiteral("Do you want to save changes before closing?"), false))
    return false;
  Show_Review_Window();  // CRDWindowController_Templates.cpp
  // The review window is shown before the process is terminated with status 0.
  platform::Terminate(0);
  return true;
}

void CRDWindowController::closeEvent(QCloseEvent* event) {
  // The window has no close button; a close from the window manager runs Exit.
  event->ignore();
  Exit_App();
}
