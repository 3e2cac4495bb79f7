// A design's own pictures (placed, not bound) whose files no longer give a picture: gone, a
// text file under a picture's name, a JPEG cut short, a FIFO in a picture's place. Opening
// the design, a single and a batch export, a print, a preview, File > Print... and an e-mail
// each name every one of them with the picture reader's reason (their frames are empty on
// every card), and the picture tool and the picture panel do not take such a file, saying
// why. Opening used to name the gone file alone, an export said "A picture file is missing"
// of it alone, and a print said nothing.

#include "../output/Mail_Test_Support.h"
#include "../output/Output_Test_Support.h"
#include "Export_Driver.h"
#include "Mail_Driver.h"
#include "Print_Driver.h"
#include "Window_Fixture.h"
#include "model/CRDImage.h"
#include "output/Batch_Export.h"
#include "output/ui/Print_Wnd.h"
#include "output/ui/Send_Mail.h"
#include "support/Private_Cups.h"
#include "window/ui/Data_Source_Panel.h"
#include "window/ui/Picture_Panel.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

namespace {

using output_test::Like;

class Design_Pictures : public test_support::Window_Fixture {
 protected:
  void SetUp() override {
    Window_Fixture::SetUp();
    server = std::make_unique<mail_test::Smtp_Server>();
    test_support::Use_Mail_Server(*window, *server);
    output_test::Write_Series("Names", "Anna\nBen\n");
  }
  void TearDown() override {
    server.reset();
    Window_Fixture::TearDown();
  }

  QString file(const char* name) const { return scratch.filePath(QString::fromLatin1(name)); }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
  }
  static QByteArray jpeg() {
    QImage picture(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "JPG", 90));
    return bytes;
  }

  // A design of four pictures placed with the picture tool (good files then) and a text
  // bound to "Names", saved; then the files go bad and the design is opened again. Answers
  // what each of the four is said to be, in the design's order (the last placed first).
  QStringList design_whose_pictures_went_bad() {
    const QByteArray good = jpeg();
    for (const char* name : {"gone-file.jpg", "text.jpg", "cut.jpg", "fifo.jpg"}) {
      write(file(name), good);
      platform.open_answers.push_back({file(name)});
      press_tool("Image_Tool_btn");
      EXPECT_FALSE(static_cast<CRDImage&>(*window->current_canvas()->Selected_Graphic())
                       ._contents.isNull());
    }
    press_tool("Text_Tool_btn");
    Data_Source_Panel& page = *window->data_source_panel;
    page.Data_source_type->setCurrentIndex(1);
    const int names = int(page.Batch_Series->findText(QStringLiteral("Names")));
    page.Batch_Series->setCurrentIndex(names);
    emit page.Batch_Series->activated(names);
    save("pictures.dcard");
    new_design();

    EXPECT_TRUE(QFile::remove(file("gone-file.jpg")));
    write(file("text.jpg"), "Not a picture at all.\n");
    write(file("cut.jpg"), good.left(good.size() * 6 / 10));
    EXPECT_TRUE(QFile::remove(file("fifo.jpg")));
    EXPECT_EQ(::mkfifo(QFile::encodeName(file("fifo.jpg")).constData(), 0600), 0);
    platform.messages.clear();
    open("pictures.dcard");
    return {file("fifo.jpg") + " is not a regular file.",
            file("cut.jpg") + " cannot be read: it is a JPEG of 200 x 100 pixels\u2026.",
            file("text.jpg") + " cannot be read: it is not a picture.",
            file("gone-file.jpg") + " cannot be read: No such file or directory."};
  }
  static QString paragraph(const QString& head, const QStringList& pictures) {
    return head + QLatin1Char('\n') + pictures.join(QLatin1Char('\n'));
  }
  static QString on_every_card(const QStringList& pictures) {
    return paragraph(
        "4 pictures of the design cannot be read; their frames are empty on every card:",
        pictures);
  }

  std::unique_ptr<mail_test::Smtp_Server> server;
};

TEST_F(Design_Pictures, EveryPictureThatGivesNoneIsNamedWithItsReasonOnEveryRoad) {
  test_support::Private_Cups cups;
  QString why;
  ASSERT_TRUE(cups.Start(&why, test_support::Private_Cups::Best_Queue())) << why;
  const QStringList pictures = design_whose_pictures_went_bad();
  struct Seen {
    QString what, said, expected;
  };
  QList<Seen> seen;
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join('|').toStdString();
  seen << Seen{"opened", platform.messages[0],
               paragraph("4 pictures of this design cannot be read; their frames are empty:",
                         pictures)};

  // Export: a single file (the series unticked), then a batch.
  QStringList boxes;
  for (const bool batch : {false, true}) {
    QTemporaryDir out;
    answer = [&, batch](QObject* modal) {
      if (auto* options = qobject_cast<Export_Window*>(modal))
        options->Export_with_batch_chk->setChecked(batch);
      int code = 0;
      test_support::Answer_Export_Run(modal, *window, 1, false, boxes, &code);
      return code;
    };
    if (batch)
      platform.open_answers = {{out.path()}};
    else
      platform.save_answers = {out.filePath("Card.png")};
    window->Export_btn->click();
    if (Batch_Export* run = window->Current_Batch_Export()) run->waitForFinished();
    ASSERT_EQ(boxes.size(), 1);
    seen << Seen{batch ? "a batch export" : "a single export", boxes.takeFirst(),
                 QString(batch ? "2 cards have" : "The card has") +
                     " been exported, but not whole.\n\n" + on_every_card(pictures)};
  }

  // Print (one sheet of the two cards), then a preview closed without printing.
  for (const bool preview : {false, true}) {
    answer = [preview](QObject* modal) { return test_support::Answer_Print_Run(modal, preview); };
    platform.messages.clear();
    window->Print_btn->click();
    ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join('|').toStdString();
    seen << Seen{preview ? "a preview" : "a print", platform.messages[0].trimmed(),
                 preview ? on_every_card(pictures)
                         : "\u2026 sent to the printer \"" + cups.Queue() + "\".\n\n" +
                               on_every_card(pictures)};
  }

  // File > Print..., into a file.
  platform.messages.clear();
  answer = [&](QObject* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    if (!dialog) return 0;
    dialog->printer()->setOutputFileName(file("card.pdf"));
    return int(QDialog::Accepted);
  };
  window->Print_menu_item->trigger();
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join('|').toStdString();
  seen << Seen{"File > Print...", platform.messages[0],
               "4 pictures of the design cannot be read; their frames are empty on every "
               "card:\n" + pictures.join(QLatin1Char('\n'))};

  // E-mail: a card a record.
  platform.messages.clear();
  answer = [](QObject* modal) {
    return test_support::Answer_Record_Mail_Run(modal, QStringLiteral("a@example.org"));
  };
  window->Mail_btn->click();
  answer = nullptr;
  ASSERT_EQ(server->Messages().size(), 2);
  ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join('|').toStdString();
  seen << Seen{"an e-mail", platform.messages[0],
               "E-mail has been sent successfully.\n\n" + on_every_card(pictures)};

  for (const Seen& s : seen)
    EXPECT_TRUE(Like(s.said.trimmed(), s.expected)) << s.what.toStdString() << " said\n"
                                          << s.said.toStdString() << "\nnot like\n"
                                          << s.expected.toStdString();
}

// The picture tool does not place, and the picture panel does not take, a file that gives
// no picture: each says which and why, and the frame keeps its picture.
TEST_F(Design_Pictures, APictureFileThatGivesNoneIsNotTakenAndNamed) {
  QImage green(40, 40, QImage::Format_RGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(file("good.png")));
  platform.open_answers.push_back({file("good.png")});
  press_tool("Image_Tool_btn");
  const auto picture = window->current_canvas()->Selected_Graphic();
  ASSERT_EQ(picture->className(), QStringLiteral("CRDImage"));
  const size_t placed = document.graphics().size();

  write(file("text.jpg"), "Not a picture at all.\n");
  const QByteArray whole = jpeg();
  write(file("cut.jpg"), whole.left(whole.size() * 6 / 10));
  struct Road {
    const char* what;
    const char* name;
    std::function<void()> take;
    QString said;
  };
  const Road roads[] = {
      {"the picture tool", "text.jpg", [&] { press_tool("Image_Tool_btn"); },
       "The picture was not placed. " + file("text.jpg") +
           " cannot be read: it is not a picture."},
      {"the picture tool", "cut.jpg", [&] { press_tool("Image_Tool_btn"); },
       "The picture was not placed. " + file("cut.jpg") +
           " cannot be read: it is a JPEG of 200 x 100 pixels\u2026."},
      {"the picture panel", "gone-file.jpg",
       [&] { window->picture_panel->Manual_Image_Browse->click(); },
       "The picture was not changed. " + file("gone-file.jpg") +
           " cannot be read: No such file or directory."},
      {"the picture panel", "cut.jpg", [&] { window->picture_panel->Manual_Image_Browse->click(); },
       "The picture was not changed. " + file("cut.jpg") +
           " cannot be read: it is a JPEG of 200 x 100 pixels\u2026."},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(std::string(road.what) + " " + road.name);
    platform.messages.clear();
    ASSERT_EQ(window->current_canvas()->Selected_Graphic(), picture);
    platform.open_answers.push_back({file(road.name)});
    road.take();
    ASSERT_EQ(platform.messages.size(), 1) << platform.messages.join('|').toStdString();
    EXPECT_TRUE(Like(platform.messages[0].trimmed(), road.said)) << platform.messages[0].toStdString();
    EXPECT_EQ(document.graphics().size(), placed);
    EXPECT_EQ(picture->_file_path, file("good.png"));
    EXPECT_FALSE(static_cast<CRDImage&>(*picture)._contents.isNull());
  }
}

}  // namespace
