// The design window's print commands: the toolbar's Print (sheets of cards through the
// print dialog) and File > Print... (the document's front side).

#include "window/ui/CRDWindowController.h"

#include "canvas/CRDRenderingView.h"
#include "model/CRDDocument.h"
#include "model/Common_Functions.h"
#include "model/Design_Window_Services.h"
#include "model/Shared_Design_State.h"
#include "output/Print_Run.h"
#include "output/Record_Renderer.h"
#include "output/Sheet_Pages.h"
#include "output/ui/Print_Wnd.h"
#include "output/ui/Send_Modeless.h"
#include "platform/Platform.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>
#include <QToolButton>

#include <exception>
#include <memory>

void CRDWindowController::add_print_button(QToolBar* toolbar) {
  Print_btn = new QToolButton(toolbar);
  Print_btn->setObjectName(QStringLiteral("Print_btn"));
  Print_btn->setText(QStringLiteral("Print"));
  Print_btn->setToolTip(QStringLiteral("Print the cards as sheets"));
  toolbar->addWidget(Print_btn);
  connect(Print_btn, &QToolButton::clicked, this, &CRDWindowController::Print_Button);

  Print_menu_item = File_menu()->addAction(QStringLiteral("Print..."));
  Print_menu_item->setObjectName(QStringLiteral("Print_menu_item"));
  Print_menu_item->setShortcut(QKeySequence::Print);
  connect(Print_menu_item, &QAction::triggered, this, &CRDWindowController::Print_Document);
}

QMenu* CRDWindowController::File_menu() {
  if (auto* menu = menuBar()->findChild<QMenu*>(QStringLiteral("File_menu"))) return menu;
  auto* menu = new QMenu(QStringLiteral("&File"), menuBar());
  menu->setObjectName(QStringLiteral("File_menu"));
  const QList<QAction*> existing = menuBar()->actions();
  menuBar()->insertMenu(existing.isEmpty() ? nullptr : existing.first(), menu);
  return menu;
}

void CRDWindowController::install_print_hooks() {
  // Hooks of a window that is gone do nothing.
  QPointer<CRDWindowController> self(this);
  Print_Hooks& hooks = Print_Wnd::defaultInstance()->hooks;
  hooks.render_side = [self](int side) {
    if (!self) return Picture();
    // A card too large for a card picture has none here: the dialog takes its size from the
    // card, and the job draws it.
    if (Card_Picture_Size(Window_Front_Canvas_Bounds(), CRDRenderingView::Card_Picture_DPI).isEmpty())
      return Picture();
    Card_Front_Or_Back = side;
    return CRDRenderingView::image_From_Card_Graphics(
        side == 0 ? self->Get_Front_Controls_Array() : self->Get_Back_Controls_Array(), false);
  };
  hooks.card_size = [self] { return self ? Window_Front_Canvas_Bounds().size() : QSizeF(); };
  hooks.batch_check = [self] {
    if (self) self->Check_Series_Or_Excel_Use_or_not();
  };
  // The job's start checks the design's series again (a file may have gone meanwhile).
  hooks.series_refusal = [self]() -> QString {
    if (!self) return {};
    return Batch_Check(self->Get_Front_Controls_Array(), self->Get_Back_Controls_Array(),
                       CARD_SIDE_STR == QLatin1String("2"), Data_Table_Rows())
        .Unusable_Series_Refusal();
  };
  hooks.recount = [self] {
    if (self) self->Get_total_Card_count();
  };
  // One snapshot of the design per job; the job renders its records from it.
  hooks.record_renderer = [self]() -> std::shared_ptr<Record_Renderer> {
    if (!self) return nullptr;
    return std::make_shared<Record_Renderer>(self->export_snapshot(0), self->export_snapshot(1),
                                             self->batch_values, self->batch_designer);
  };
  hooks.write_back = [self] {
    if (self) self->Select_first_row_value_for_design(true);
  };
}

void CRDWindowController::Print_Button() {
  if (!Settle_Focused_Field()) return;
  try {
    Check_Series_Or_Excel_Use_or_not();
    if (Tell_Unusable_Series()) return;
    if ((Use_Data_Sheet_Values || Use_Excel_Binding_Values) && Total_Batch_Excel_Card == 0) {
      Show_MessageBox(QStringLiteral("List is empty."));
      return;
    }
    Print_method();
  } catch (const std::exception& error) {
    Show_NSLog_Message(QString::fromUtf8(error.what()));
  }
}

void CRDWindowController::Print_method() {
  try {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
      Show_MessageBox(QStringLiteral("No printer found."));
      return;
    }
    Print_Wnd* dialog = Print_Wnd::defaultInstance();
    if (!dialog->parent()) {
      dialog->setParent(this, dialog->windowFlags());
    }
    install_print_hooks();
    dialog->Open_Print_Wnd();
  } catch (const std::exception& error) {
    Show_NSLog_Message(QString::fromUtf8(error.what()));
  }
}

void CRDWindowController::Print_Document() {
  if (!Settle_Focused_Field()) return;
  try {
    const QString title = document_ ? document_->displayName() : QString();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    // The document's print info gives the job its orientation and margins; the print
    // dialog keeps them, and on a CUPS printer puts the printer's default paper in place
    // of the print info's (which nothing here lets the user choose).
    if (document_) printer.setPageLayout(document_->printInfo());
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("Print_Dialog"));
    if (platform::Run_Modal(&dialog) != QDialog::Accepted) return;
    // The job is written whole, and only then handed to the print system, with what the
    // dialog chose: the printer itself does not check what it writes.
    Print_Destination destination = Print_Dialog_Destination(printer);
    destination.title = title;
    // The front side as the sheet print draws it: at the card's own size (not the
    // document's fixed start size), cut at the card's edge as on the canvas and in every
    // other output, from a copy of the design, so the window goes on while the job is
    // written and handed over.
    Record_Renderer renderer(export_snapshot(0), export_snapshot(1), batch_values, batch_designer);
    Print_Run run(One_Card_Job(renderer.Draw(-1, Card_Side::Front), destination.page), nullptr,
                  destination);
    // The progress sheet covers the window while the job runs; its Stop withdraws a job
    // the printer has not taken yet.
    Send_Modeless* progress = Send_Modeless::defaultInstance();
    progress->Start_Print_Run(this, run);
    run.start();
    run.waitForFinished();
    progress->End_Run();
    if (!run.isFinished()) return;  // the application is ending: the run stops and waits
    // A stop the print system overtook (it took the job while the user was asked) is
    // answered with what came of it: the job is printed.
    if (const QString said =
            Print_Document_Message(run.result(), destination, progress->Stop_Overtaken());
        !said.isEmpty())
      Show_MessageBox(said);
    else if (const QStringList pictures = Unreadable_Design_Pictures({&Get_Front_Controls_Array()});
             !pictures.isEmpty()) {
      // Printed, with the frames of the pictures that gave none empty.
      Show_MessageBox(Design_Pictures_Paragraph(pictures));
    }
  } catch (const std::exception& error) {
    Show_NSLog_Message(QString::fromUtf8(error.what()));
  }
}
