// A picture copied in another program (pixels on the clipboard, no file) and pasted into the
// design window with Ctrl+V: it lands where it is seen, and save, open and export show it.

#include "Export_Driver.h"
#include "Window_Fixture.h"
#include "model/CRDImage.h"
#include "model/Shared_Design_State.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class Pasted_Picture : public test_support::Window_Fixture {
 protected:
  // Export > the front side as a PNG file in the scratch folder, read back.
  QImage export_front(const QString& name) {
    QStringList boxes;
    answer = [&](QObject* modal) {
      int code = 0;
      test_support::Answer_Export_Run(modal, *window, 1, false, boxes, &code);
      return code;
    };
    platform.save_answers.push_back(scratch.filePath(name));
    press_tool("Export_btn");
    answer = nullptr;
    QImage image(scratch.filePath(name));
    EXPECT_FALSE(image.isNull()) << name.toStdString() << boxes.join('|').toStdString();
    return image;
  }
};

// Four quadrants, so that place and orientation show.
const QColor Quadrant[2][2] = {{QColor(220, 30, 30), QColor(30, 190, 60)},
                               {QColor(40, 60, 210), QColor(240, 200, 20)}};

QImage Quadrants(int side) {
  QImage image(side, side, QImage::Format_RGB32);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      image.setPixelColor(x, y, Quadrant[y >= side / 2][x >= side / 2]);
  return image;
}

// The colour at the middle of each quadrant of `frame` (card points) on a card picture of
// the card's size `card`.
void Expect_Quadrants(const QImage& picture, QSizeF card, const QRectF& frame) {
  const double scale = picture.width() / card.width();
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column) {
      const QPointF at(frame.x() + frame.width() * (0.25 + 0.5 * column),
                       frame.y() + frame.height() * (0.25 + 0.5 * row));
      const QColor shown = picture.pixelColor((at * scale).toPoint());
      EXPECT_EQ(shown.rgb(), Quadrant[row][column].rgb()) << row << ", " << column;
    }
}

TEST_F(Pasted_Picture, APictureFromAnotherProgramIsSeenSavedOpenedAndExported) {
  // A photo of 200 x 200 points copied in a viewer: on a card 154 points high it lay wholly
  // above the card ({-50, -250, 200, 200}) and named no file.
  const QImage photo = Quadrants(200);
  auto* copied = new QMimeData;
  copied->setImageData(photo);
  QGuiApplication::clipboard()->setMimeData(copied);
  window->_graphicView->setFocus();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(document.graphics().size(), 1u) << platform.messages.join('|').toStdString();
  const auto pasted = std::dynamic_pointer_cast<CRDImage>(document.graphics()[0]);
  ASSERT_TRUE(pasted);
  const QRectF card = window->_graphicView->bounds();
  const QRectF frame = pasted->bounds();
  EXPECT_TRUE(card.contains(frame)) << frame << " on " << card;
  EXPECT_EQ(frame.width(), frame.height());  // its proportions
  EXPECT_GE(frame.width(), std::min(card.width(), card.height()) / 2);
  const QString file = pasted->FilePath();
  ASSERT_TRUE(QFileInfo(file).isFile()) << file;
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('|').toStdString();
  EXPECT_EQ(window->_graphicView->selectedGraphics(), Graphic_List{pasted});
  const QImage made = export_front("made.png");
  Expect_Quadrants(made, card.size(), frame);

  save(QStringLiteral("pasted.") + design_file_EXT);
  new_design();
  open(QStringLiteral("pasted.") + design_file_EXT);
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages.join('|').toStdString();
  ASSERT_EQ(document.graphics().size(), 1u);
  const auto opened = std::dynamic_pointer_cast<CRDImage>(document.graphics()[0]);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->FilePath(), file);
  EXPECT_EQ(opened->bounds(), frame);
  ASSERT_FALSE(opened->_contents.isNull());
  EXPECT_EQ(opened->_contents.image().convertToFormat(QImage::Format_RGB32), photo);
  const QImage again = export_front("again.png");
  Expect_Quadrants(again, card.size(), frame);
}

}  // namespace
