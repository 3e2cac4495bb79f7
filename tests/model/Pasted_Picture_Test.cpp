// A pasted picture kept as a file of the program's own gives back its pixels at its size in
// points, whatever resolution its pixels carried.

#include "model/Pasted_Picture.h"
#include "support/Test_Support.h"

#include <QFileInfo>

namespace {

using Pasted_Picture_File = test_support::Design_Test;

TEST_F(Pasted_Picture_File, GivesThePictureBackAtItsSizeInPoints) {
  const auto pixels = [](QSize size, int dots_per_meter = 0) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(10, 120, 200));
    image.setPixelColor(0, 0, QColor(250, 250, 250));
    if (dots_per_meter) {
      image.setDotsPerMeterX(dots_per_meter);
      image.setDotsPerMeterY(dots_per_meter);
    }
    return image;
  };
  struct Case {
    const char* what;
    Picture picture;
  };
  const Case cases[] = {
      {"a pixel a point", Picture(pixels({30, 20}))},
      {"144 dpi", Picture(pixels({80, 40}, 5669))},
      // A picture reduced to within what one picture may hold keeps its size in points,
      // which its pixels' resolution does not give.
      {"read reduced", Picture(pixels({80, 40}), QSizeF(160, 80))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Kept_Picture kept = Keep_Pasted_Picture(c.picture);
    ASSERT_TRUE(QFileInfo(kept.path).isFile()) << kept.error;
    EXPECT_TRUE(kept.made);
    const Picture read = Picture::fromFile(kept.path);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.image().convertToFormat(QImage::Format_ARGB32), c.picture.image());
    // Within the whole dots per meter a PNG stores its resolution in.
    EXPECT_NEAR(read.size().width(), c.picture.size().width(), c.picture.size().width() / 1000);
    EXPECT_NEAR(read.size().height(), c.picture.size().height(), c.picture.size().height() / 1000);
  }
}

}  // namespace
