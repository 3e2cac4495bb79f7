// Today's phone and camera photos on a card: a 48-million-pixel JPEG and a 50-million-pixel
// PNG go onto the card by Browse, as its background and bound to records; the design saves,
// opens again and exports with them. They were refused (the background dropped without a
// word, white on screen, in the export, the print and the reopened design).

#include "Export_Driver.h"
#include "Window_Fixture.h"
#include "canvas/CRDRenderingView.h"
#include "model/CRDImage.h"
#include "model/Painting_Support.h"
#include "model/Shared_Design_State.h"
#include "model/Sized_Picture_Reader.h"
#include "output/Batch_Export.h"
#include "series/Data_Series_Store.h"
#include "support/Large_Pictures.h"
#include "window/ui/Card_Panel.h"
#include "window/ui/Data_Source_Panel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace {

using painting_test::Near;
using test_support::Large_Jpeg;
using test_support::Large_Png;
using test_support::Quadrant_Colours;

const Quadrant_Colours kPhone = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 50, 210),
                                 qRgb(240, 220, 40)};
const Quadrant_Colours kCamera = {qRgb(250, 140, 20), qRgb(20, 200, 220), qRgb(150, 40, 160),
                                  qRgb(90, 90, 90)};

class Large_Photos : public test_support::Window_Fixture {
 protected:
  void SetUp() override {
    Window_Fixture::SetUp();
    jpeg = scratch.filePath("wedding.jpg");
    png = scratch.filePath("venue.png");
    ASSERT_TRUE(Write_Large_Jpeg(jpeg, Large_Jpeg{{8000, 6000}, 300, kPhone}));
    ASSERT_TRUE(Write_Large_Png(png, Large_Png{{8160, 6120}, 300, kCamera}));
  }
  // The user's road to a background picture: the fill on, its picture kind, Browse.
  void Browse_Background(const QString& path) {
    Card_Panel& panel = *window->card_panel;
    if (!panel.Card_fill_chk->isChecked()) panel.Card_fill_chk->click();
    panel.Card_Image_fill_rd->click();
    platform.open_answers.push_back({path});
    ASSERT_TRUE(panel.Card_Image_Browse->isEnabled());
    panel.Card_Image_Browse->click();
    ASSERT_TRUE(platform.open_answers.empty()) << "Browse asked for no file";
  }
  // The card's base alone (its background), at 72 dpi.
  QImage card_base() const { return Render_Card_Picture(Current_Card_Side({}), 72).image(); }
  // The picture a frame shows, read as the design holds it.
  static QSize held(const std::shared_ptr<CRDGraphic>& graphic) {
    return static_cast<const CRDImage&>(*graphic)._contents.image().size();
  }
  // Each quadrant of the frame (points) that lies on the card shows its colour in the card
  // picture made at `dpi`.
  static void Expect_Quadrants(const QImage& card, double dpi, const QRectF& frame,
                               const Quadrant_Colours& colours) {
    const QRectF on_card(0, 0, card.width() * 72.0 / dpi, card.height() * 72.0 / dpi);
    int seen = 0;
    for (int q = 0; q < 4; ++q) {
      const QRectF quadrant(frame.x() + (q % 2) * frame.width() / 2,
                            frame.y() + (q / 2) * frame.height() / 2, frame.width() / 2,
                            frame.height() / 2);
      const QRectF shown = quadrant.intersected(on_card).adjusted(4, 4, -4, -4);
      if (shown.width() <= 0 || shown.height() <= 0) continue;
      ++seen;
      const QPoint at = (shown.center() * dpi / 72).toPoint();
      EXPECT_TRUE(Near(card.pixelColor(at), QColor(colours[size_t(q)])))
          << "quadrant " << q << " at " << at.x() << "," << at.y() << ": "
          << card.pixelColor(at).name().toStdString();
    }
    EXPECT_GT(seen, 0) << "no quadrant of the frame lies on the card";
  }
  // The card base shows the picture stretched over the card: each quadrant its colour.
  void Expect_Background(const Quadrant_Colours& colours) {
    const QImage base = card_base();
    ASSERT_FALSE(base.isNull());
    const int w = base.width(), h = base.height();
    for (int q = 0; q < 4; ++q) {
      const QPoint at((q % 2 ? 3 : 1) * w / 4, (q / 2 ? 3 : 1) * h / 4);
      EXPECT_TRUE(Near(base.pixelColor(at), QColor(colours[size_t(q)])))
          << "background quadrant " << q << ": " << base.pixelColor(at).name().toStdString();
    }
  }

  QString jpeg, png;
};

TEST_F(Large_Photos, GoOnTheCardByEveryRoadAndComeBackAfterSavingAndExport) {
  // The background: Browse in the card panel.
  Browse_Background(png);
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
  const QSize background = window->Front_card_Prop.Card_BG_Image.image().size();
  EXPECT_EQ(background, Sized_Picture_Reader(png).size());
  EXPECT_LE(qint64(background.width()) * background.height(), Picture::Max_Pixels);
  Expect_Background(kCamera);

  // The picture tool's Browse: both photos placed, read reduced.
  for (const QString& photo : {jpeg, png}) {
    platform.open_answers.push_back({photo});
    press_tool("Image_Tool_btn");
  }
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
  const Graphic_List placed = document.graphics();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[1]->_file_path, jpeg);
  EXPECT_EQ(held(placed[1]), QSize(4000, 3000));
  EXPECT_EQ(placed[0]->_file_path, png);
  EXPECT_EQ(held(placed[0]), background);

  // Bound to records: the PNG's frame takes the series of both photos.
  QDir().mkpath(Data_Folder_Path);
  {
    QFile series(Series_Path("Photos"));
    ASSERT_TRUE(series.open(QIODevice::WriteOnly));
    series.write((jpeg + '\n' + png + '\n').toUtf8());
  }
  Data_Source_Panel& sources = *window->data_source_panel;
  sources.Data_source_type->setCurrentIndex(1);
  sources.Batch_Series->setCurrentIndex(sources.Batch_Series->findText("Photos"));
  const auto bound = placed[0];
  EXPECT_EQ(bound->data_source_type, 1);
  EXPECT_EQ(bound->_file_path, jpeg) << "the first record's photo";
  EXPECT_EQ(held(bound), QSize(4000, 3000));
  const QRectF frame = bound->bounds();

  // Saved and opened again: everything comes back, with no word of pictures left out.
  const QString design = scratch.filePath("wedding.dcard");
  platform.save_answers.push_back(design);
  window->Save_btn->click();
  ASSERT_EQ(platform.messages.size(), 1);
  platform.messages.clear();
  platform.yes_no_answers = {false};
  platform.open_answers.push_back({design});
  window->Open_btn->click();
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
  const Graphic_List opened = document.graphics();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(held(opened[0]), QSize(4000, 3000));
  EXPECT_EQ(held(opened[1]), QSize(4000, 3000));
  EXPECT_EQ(opened[0]->bounds(), frame);
  EXPECT_EQ(window->Front_card_Prop.Card_BG_Image.image().size(), background);
  Expect_Background(kCamera);

  // Exported once per record: each card shows its record's photo in the frame.
  QStringList result_boxes;
  platform.on_run_modal = [&](QObject* modal) {
    int code = 0;
    test_support::Answer_Export_Run(modal, *window, 1, false, result_boxes, &code);
    return code;
  };
  QTemporaryDir out;
  platform.open_answers.push_back({out.path()});
  window->Export_Button();
  if (Batch_Export* run = window->Current_Batch_Export()) run->waitForFinished();
  const QDir cards(QDir(out.path()).filePath("ZELK Festival Greeting Card"));
  ASSERT_EQ(cards.entryList(QDir::Files, QDir::Name), (QStringList{"Card_1.png", "Card_2.png"}))
      << result_boxes;
  EXPECT_EQ(result_boxes.size(), 1);
  EXPECT_FALSE(result_boxes.value(0).contains("not whole")) << result_boxes;
  Expect_Quadrants(QImage(cards.filePath("Card_1.png")), 300, frame, kPhone);
  Expect_Quadrants(QImage(cards.filePath("Card_2.png")), 300, frame, kCamera);
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
}

// A photo another program put on the clipboard as picture data pastes reduced too, read a
// row at a time as a file is.
TEST_F(Large_Photos, APhotoPastedFromAnotherProgramIsReducedToo) {
  for (const QString& photo : {jpeg, png}) {
    SCOPED_TRACE(photo.toStdString());
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto* data = new QMimeData;
    data->setData(photo.endsWith("jpg") ? "image/jpeg" : "image/png", file.readAll());
    QGuiApplication::clipboard()->setMimeData(data);
    const size_t before = document.graphics().size();
    window->_graphicView->paste();
    ASSERT_EQ(document.graphics().size(), before + 1);
    EXPECT_EQ(held(document.graphics()[0]), Sized_Picture_Reader(photo).size());
  }
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
}

// The picture tools take a large photo as it is read: three of the 50-million-pixel PNG
// (32 million each as read) fit the design's 96 million, a fourth is refused naming both
// sizes. A file whose header gives a size no camera makes is refused with it.
TEST_F(Large_Photos, ThePictureToolsCountAPhotoAsItIsReadAndRefuseWhatCannotBeAPicture) {
  QStringList copies;
  for (int i = 0; i < 4; ++i) {
    copies << scratch.filePath(QStringLiteral("venue%1.png").arg(i));
    ASSERT_TRUE(QFile::copy(png, copies.last()));
  }
  const QSize read = Sized_Picture_Reader(png).size();
  for (int i = 0; i < 3; ++i) {
    platform.open_answers.push_back({copies[i]});
    press_tool("Image_Tool_btn");
  }
  ASSERT_EQ(document.graphics().size(), 3u);
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
  platform.open_answers.push_back({copies[3]});
  press_tool("Image_Tool_btn");
  EXPECT_EQ(document.graphics().size(), 3u);
  EXPECT_EQ(platform.messages.value(0).toStdString(),
            QStringLiteral("\nThe picture was not placed. The picture has 8160 x 6120 pixels, read "
                           "as %1 x %2, and the pictures of one design may hold 96 million pixels "
                           "together (one picture 32 million): this design's take %3 million "
                           "already. Use a smaller picture, or remove pictures first.")
                .arg(read.width())
                .arg(read.height())
                .arg(QString::number(3 * double(read.width()) * read.height() / 1e6, 'g', 4))
                .toStdString());

  platform.messages.clear();
  // A small PNG whose header chunk says 40000 x 40000 pixels (1,600 million).
  const QString no_picture = scratch.filePath("no picture.png");
  {
    QFile out(no_picture);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(test_support::Png_Claiming_Size({40000, 40000}));
  }
  platform.open_answers.push_back({no_picture});
  press_tool("Image_Tool_btn");
  EXPECT_EQ(document.graphics().size(), 3u);
  EXPECT_EQ(platform.messages.value(0),
            "\nThe picture was not placed. " + no_picture +
                " cannot be read as a picture: it is a PNG of 40,000 x 40,000 pixels, more "
                "than any camera makes (a picture may have at most 65,535 pixels a side and "
                "1,000 million in all).");
}

// A background that cannot be shown is said at once, with the reason and the size: a file
// whose header says more pixels than any camera makes, and one whose data cannot be decoded.
TEST_F(Large_Photos, ABackgroundThatCannotBeShownIsSaidAtOnce) {
  QByteArray cut;
  {
    QFile whole(png);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    cut = whole.read(whole.size() / 2);
  }
  const QString damaged = scratch.filePath("damaged.png");
  {
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(cut);
  }
  Browse_Background(damaged);
  ASSERT_EQ(platform.messages.size(), 1);
  EXPECT_TRUE(platform.messages[0].startsWith("\nThe background picture " + damaged +
                                              " cannot be shown: it is a PNG of "))
      << platform.messages[0];
  EXPECT_TRUE(platform.messages[0].contains(" pixels and cannot be decoded"))
      << platform.messages[0];
}

}  // namespace
