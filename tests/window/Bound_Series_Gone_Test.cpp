// A design whose bound series is gone (deleted or renamed in the series manager while
// another design was open, its file removed, or the design opened where its series are not):
// every output names the series and the objects bound to it before it runs, and makes
// nothing: no export, no print or preview, no card by e-mail. A series that is there again
// lets them run. And a card with a front only: its export options, print dialog and mail
// dialog offer the front alone, and what comes out is the front.

#include "../output/Mail_Test_Support.h"
#include "../output/Output_Test_Support.h"
#include "Export_Driver.h"
#include "Mail_Driver.h"
#include "Series_Manager_Steps.h"
#include "Window_Fixture.h"
#include "library/ui/Invitation_Wizard.h"
#include "output/Batch_Export.h"
#include "output/Sheet_Layout.h"
#include "output/ui/Export_Window.h"
#include "output/ui/Print_Wnd.h"
#include "output/ui/Send_Mail.h"
#include "series/Data_Series_Store.h"
#include "series/ui/BatchWizard.h"
#include "series/ui/Series_List_Model.h"
#include "support/Private_Cups.h"
#include "window/ui/Data_Source_Panel.h"
#include "window/ui/Open_Export_Log.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>

#include <unistd.h>

namespace {

class Bound_Series_Gone : public test_support::Window_Fixture {
 protected:
  void SetUp() override {
    Window_Fixture::SetUp();
    server = std::make_unique<mail_test::Smtp_Server>();  // trusted by the window's folder
    test_support::Use_Mail_Server(*window, *server);
    for (const char* name : {"p1.png", "p2.png"}) {
      QImage pixels(20, 20, QImage::Format_RGB32);
      pixels.fill(Qt::darkGreen);
      ASSERT_TRUE(pixels.save(scratch.filePath(QString::fromLatin1(name))));
    }
  }
  void TearDown() override {
    server.reset();
    Window_Fixture::TearDown();
  }

  void write_series() {
    output_test::Write_Series(
        "BigPics",
        (scratch.filePath("p1.png") + '\n' + scratch.filePath("p2.png") + '\n').toUtf8());
    output_test::Write_Series("Names", "Anna\nBen\n");
  }

  // The tool makes the object on the front, its Text Source page binds it to the series.
  void bind_new(const char* tool, const QString& series) {
    if (QString::fromLatin1(tool) == QLatin1String("Image_Tool_btn"))
      platform.open_answers.push_back({scratch.filePath("p1.png")});
    press_tool(tool);
    Data_Source_Panel& page = *window->data_source_panel;
    page.Data_source_type->setCurrentIndex(1);
    const int item = int(page.Batch_Series->findText(series));
    ASSERT_GE(item, 0) << series.toStdString();
    page.Batch_Series->setCurrentIndex(item);
    emit page.Batch_Series->activated(item);
    ASSERT_EQ(window->_graphicView->Selected_Graphic()->batch_list_name, series);
  }

  // A new design: a picture bound to "BigPics" and a text bound to "Names" on the front.
  void design() {
    write_series();
    bind_new("Image_Tool_btn", QStringLiteral("BigPics"));
    bind_new("Text_Tool_btn", QStringLiteral("Names"));
  }

  // The series manager, from the toolbar: `work` acts on it, then it is closed.
  void series_manager(const std::function<void(BatchWizard&)>& work) {
    answer = [work](QObject* modal) {
      if (auto* manager = qobject_cast<BatchWizard*>(modal)) {
        work(*manager);
        manager->Close_Btn_Clicked();
      }
      return 0;
    };
    window->findChild<QToolButton*>(QStringLiteral("Batch_Series_btn"))->click();
    answer = nullptr;
  }

  // Export (single file or batch), Print and Mail (a card, by Send) from the toolbar.
  struct Outputs {
    QStringList shown;     // what each said, in turn
    QList<QObject*> runs;  // the modal runs: the export options, the print dialog, ...
    QStringList files;     // the export's files
    int mails = 0;         // e-mails the server received
    bool mail_started = false;
  };
  Outputs run_every_output() {
    Outputs seen;
    QTemporaryDir out;
    platform.messages.clear();
    platform.modal_runs.clear();
    platform.save_answers = {out.filePath("Card.png")};
    platform.open_answers = {{out.path()}};
    answer = [&](QObject* modal) {
      int code = 0;
      if (test_support::Answer_Export_Run(modal, *window, 1, false, seen.shown, &code)) return code;
      if (auto* dialog = qobject_cast<Send_Mail*>(modal)) {
        dialog->to_txt->setText(QStringLiteral("a@example.org"));
        if (dialog->send_with_batch_chk->isEnabled()) dialog->send_with_batch_chk->setChecked(true);
        dialog->send_button->click();
        if (Mail_Sender* run = dialog->Current_Run()) {
          seen.mail_started = true;
          run->waitForFinished();
        }
        QCoreApplication::processEvents();
        dialog->Close_Button();
        return -1;
      }
      return 0;
    };
    for (QToolButton* button : {window->Export_btn, window->Print_btn, window->Mail_btn}) {
      button->click();
      if (Batch_Export* run = window->Current_Batch_Export()) run->waitForFinished();
    }
    answer = nullptr;
    seen.shown = platform.messages + seen.shown;
    seen.runs = platform.modal_runs;
    // Answers an output did not take are not left for the next road.
    platform.messages.clear();
    platform.save_answers.clear();
    platform.open_answers.clear();
    QDirIterator files(out.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) seen.files << QFileInfo(files.next()).fileName();
    seen.files.sort();
    seen.mails = int(server->Messages().size());
    return seen;
  }

  static QString gone(const QString& series, const QString& objects) {
    return QStringLiteral(
               "The Batch Processing Series \"%1\" gives no values: there is no such "
               "series: it was deleted or renamed, or it is on the computer where the "
               "design was made.\nBound to it: %2.")
        .arg(series, objects);
  }
  static QString refusal(const QStringList& paragraphs) {
    return QStringLiteral("\n") + paragraphs.join(QStringLiteral("\n\n")) +
           QStringLiteral(
               "\n\nPut the series back or mend it, or give these objects another "
               "series or the source \"Manual\", then try again.");
  }

  std::unique_ptr<mail_test::Smtp_Server> server;
};

// The series goes on each road a user takes; then Export, Print and Mail say why they make
// nothing (Mail says it as its dialog opens, then refuses the card at Send). They used to
// export and mail the picture the design showed last, or none, "successfully".
TEST_F(Bound_Series_Gone, EveryOutputNamesTheSeriesAndItsObjectsAndMakesNothing) {
  const QString picture = QStringLiteral("the picture \"p1.png\" on the front");
  const QString text = QStringLiteral("the text \"Anna\" on the front");
  struct Road {
    const char* what;
    std::function<void()> take;
    QStringList paragraphs;
  };
  const Road roads[] = {
      {"deleted in the series manager while another design was open, the design opened again",
       [&] {
         save("card.dcard");
         new_design();
         series_manager([](BatchWizard& manager) {
           Select_Series_In_Manager(manager, QStringLiteral("BigPics"));
           manager.Delete_List_Btn_Clicked();
         });
         open("card.dcard");
       },
       {gone("BigPics", picture)}},
      {"renamed in the series manager while another design was open, the design opened again",
       [&] {
         save("card.dcard");
         new_design();
         series_manager([](BatchWizard& manager) {
           Select_Series_In_Manager(manager, QStringLiteral("BigPics"));
           manager.doubleClickInTable(manager.List);
           manager.batch_list_name->setText(QStringLiteral("Holiday Pictures"));
           manager.Save_Btn_Clicked();
         });
         ASSERT_TRUE(QFileInfo::exists(Series_Path("Holiday Pictures")));
         open("card.dcard");
       },
       {gone("BigPics", picture)}},
      {"its file removed while the design is open",
       [&] { ASSERT_TRUE(QFile::remove(Series_Path("BigPics"))); },
       {gone("BigPics", picture)}},
      {"the design opened where none of its series are",
       [&] {
         save("card.dcard");
         new_design();
         ASSERT_TRUE(QDir(Data_Folder_Path).removeRecursively());
         open("card.dcard");
       },
       // In the order the front lists them: the text was made last, on top.
       {gone("Names", text), gone("BigPics", picture)}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    new_design();
    QDir(Data_Folder_Path).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Data_Folder_Path));
    design();
    platform.default_yes_no = true;  // the manager's "Are you sure...?"
    road.take();
    platform.default_yes_no = false;
    ASSERT_TRUE(platform.messages.isEmpty()) << platform.messages.join('|').toStdString();
    const Outputs seen = run_every_output();
    const QString said = refusal(road.paragraphs);
    // Export and Print say it and open nothing; Mail says it, opens (a message without the
    // card may go), and its Send says it again and sends nothing.
    EXPECT_EQ(seen.shown, (QStringList{said, said, said, said}));
    ASSERT_EQ(seen.runs.size(), 1);
    EXPECT_EQ(seen.runs[0], Send_Mail::defaultInstance());
    EXPECT_TRUE(seen.files.isEmpty()) << seen.files.join(' ').toStdString();
    EXPECT_FALSE(seen.mail_started);
    EXPECT_EQ(seen.mails, 0);
  }

  // With the series there again the outputs run: a batch of the two records.
  write_series();
  const Outputs seen = run_every_output();
  EXPECT_EQ(seen.files, (QStringList{"Card_1.png", "Card_2.png"}));
  EXPECT_TRUE(seen.mail_started);
  EXPECT_EQ(seen.mails, 2);
}

// The print dialog checks the series again when a print or preview starts: a series file
// removed while the dialog is open (the series box unticked and ticked again, which reads the
// design's series anew) stops Preview and Print with the same words. They used to preview
// and print the design's own values as if they were the records.
TEST_F(Bound_Series_Gone, PrintAndPreviewStartOnlyWithTheSeriesThere) {
  // A printer listed is all the dialog needs: nothing is printed.
  test_support::Private_Cups cups;
  QString why;
  ASSERT_TRUE(cups.Start(&why, test_support::Queue_Kind::Nowhere)) << why;
  design();
  QStringList counts;
  QList<QObject*> previews;
  answer = [&](QObject* modal) {
    if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) {
      counts << dialog->Total_Text->text();
      EXPECT_TRUE(QFile::remove(Series_Path("BigPics")));
      dialog->print_with_batch_chk->click();
      dialog->print_with_batch_chk->click();
      dialog->PreviewButtonPressed();
      dialog->PrintButtonPressed();
    } else if (modal->objectName() == QLatin1String("Print_Preview")) {
      previews << modal;
    }
    return 0;
  };
  window->Print_btn->click();
  EXPECT_EQ(counts, QStringList{"2"});
  EXPECT_TRUE(previews.isEmpty());
  const QString said =
      refusal({gone("BigPics", QStringLiteral("the picture \"p1.png\" on the front"))});
  // Nothing more: no job was sent (a print says how many sheets it sent).
  EXPECT_EQ(platform.messages, (QStringList{said, said}));
}

// A card with a front only: the export options, the print dialog and the mail dialog offer
// its front alone (a click on "both" or "back" does nothing), and the export and the mail
// carry the front only. The options used to offer both sides, and "both" wrote an empty back
// picture beside the front (and mailed it).
TEST_F(Bound_Series_Gone, AFrontOnlyCardOffersAndMakesItsFrontOnly) {
  window->Sides_ComboBox->setCurrentIndex(1);  // "Front Only"
  ASSERT_EQ(CARD_SIDE_STR, QStringLiteral("1"));
  auto offered = [](QButtonGroup* sides) {
    QStringList rows;
    for (int row = 0; row < 3; ++row)
      if (sides->button(row)->isEnabled()) rows << sides->button(row)->text();
    sides->button(0)->click();  // "both", as a user would try
    sides->button(2)->click();  // "back"
    return rows;
  };
  QStringList export_rows, print_rows, mail_rows;
  QString print_side, mail_side;
  QStringList result_boxes;
  QTemporaryDir out;
  answer = [&](QObject* modal) {
    if (auto* options = qobject_cast<Export_Window*>(modal)) {
      export_rows = offered(options->matrix_export_card_side);
      options->exportOkay();
      return 1;
    }
    if (qobject_cast<Open_Export_Log*>(modal)) {
      result_boxes << window->Open_Export_Files->_open_log_message->text();
      return 0;
    }
    if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) {
      print_rows = offered(dialog->matrix_card_side);
      print_side = Print_Layout().Print_Card_Side;
      return 0;
    }
    if (auto* dialog = qobject_cast<Send_Mail*>(modal)) {
      mail_rows = offered(dialog->matrix_card_side);
      mail_side = dialog->card_side_str;
      dialog->to_txt->setText(QStringLiteral("a@example.org"));
      dialog->send_button->click();
      if (Mail_Sender* run = dialog->Current_Run()) run->waitForFinished();
      QCoreApplication::processEvents();
      dialog->Close_Button();
      return -1;
    }
    return 0;
  };
  platform.save_answers = {out.filePath("Card.png")};
  window->Export_btn->click();
  EXPECT_EQ(export_rows, QStringList{"Front side"});
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"Card.png"});
  EXPECT_EQ(result_boxes, QStringList{"Card has been exported successfully."});

  window->Mail_btn->click();
  EXPECT_EQ(mail_rows, QStringList{"Front"});
  EXPECT_EQ(mail_side, QStringLiteral("F"));
  const auto received = server->Messages();
  ASSERT_EQ(received.size(), 1);
  ASSERT_EQ(received[0].attachments.size(), 1);
  EXPECT_EQ(received[0].attachments[0].filename, QStringLiteral("ZELKCard.png"));

  {
    test_support::Private_Cups cups;  // listed, so the dialog opens; nothing is printed
    QString why;
    ASSERT_TRUE(cups.Start(&why, test_support::Queue_Kind::Nowhere)) << why;
    window->Print_btn->click();
    EXPECT_EQ(print_rows, QStringList{"Front"});
    EXPECT_EQ(print_side, QStringLiteral("F"));
  }

  // Front and Back again: all three are offered.
  window->Sides_ComboBox->setCurrentIndex(0);
  export_rows.clear();
  platform.save_answers = {out.filePath("Two.png")};
  window->Export_btn->click();
  EXPECT_EQ(export_rows, (QStringList{"Both sides", "Front side", "Back side"}));
}

}  // namespace
