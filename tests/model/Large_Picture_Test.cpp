// Photos larger than one picture may be (today's 48 and 50 million pixel phone and camera
// photos) are read reduced to within it, their size in points kept, with memory bounded
// while they are read; only a file that cannot be a picture is refused, with its size and
// the reason. Such files were refused whole: the picture tools, the card's background and
// every other road showed nothing.

#include "model/Graphic_Archive.h"
#include "model/Painting_Support.h"
#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "support/Large_Pictures.h"
#include "support/Memory_Limit.h"
#include "support/Test_Support.h"

#include <QColor>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cmath>
#include <variant>

#include <malloc.h>

namespace {

using painting_test::Near;
using test_support::Large_Jpeg;
using test_support::Large_Png;
using test_support::Png_Claiming_Size;
using test_support::Quadrant_Colours;

const Quadrant_Colours kColours = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 50, 210),
                                   qRgb(240, 220, 40)};

qint64 Pixels(QSize size) { return qint64(size.width()) * size.height(); }

// A picture of the four colours written by Qt's writer of the type, at a resolution (WebP
// keeps none: a point a pixel).
struct Qt_Written {
  QSize size;
  const char* type;
};

bool Write_With_Qt(const QString& path, const Qt_Written& picture, int dpi,
                   const Quadrant_Colours& colours) {
  QImage image(picture.size, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = test_support::Quadrant_Colour(colours, picture.size, x, y);
  }
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound(dpi / 0.0254));
  QImageWriter writer(path, picture.type);
  writer.setCompression(1);  // TIFF: LZW
  writer.setQuality(50);
  return writer.write(image);
}

class Large_Pictures : public test_support::Design_Test {
 protected:
  QString file(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }
  QTemporaryDir folder_;
};

// Each kind of large file is read within the limit: a JPEG at the largest of its decoder's
// scales 1/2, 1/4 and 1/8 that fits, any other picture at the largest size of its
// proportions that fits. Its size in points stays the whole picture's (8,000 pixels at 300
// dpi are 1,920 points), its resolution follows its pixels, and every quadrant lies where
// the file has it (turned as the file says).
TEST_F(Large_Pictures, AreReadWithinTheLimitKeepingTheirSizeInPoints) {
  const int dpi = 300;
  struct Case {
    const char* name;
    std::variant<Large_Jpeg, Large_Png, Qt_Written> written;
    QSize file;         // pixels as shown (turned)
    QSize read;         // as read; empty: the largest size of its proportions that fits
    int tolerance = 6;  // JPEG is lossy
    bool turned = false;
    int alpha = 255;  // of the first quadrant
  };
  const Quadrant_Colours translucent = {qRgba(220, 30, 30, 128), kColours[1], kColours[2],
                                        kColours[3]};
  const QSize square(6000, 6000);
  const Case cases[] = {
      {"phone.jpg", Large_Jpeg{{8000, 6000}, dpi, kColours}, {8000, 6000}, {4000, 3000}},
      {"progressive.jpg",
       Large_Jpeg{{8000, 6000}, dpi, kColours, true},
       {8000, 6000},
       {4000, 3000}},
      {"odd.jpg", Large_Jpeg{{8001, 6001}, dpi, kColours}, {8001, 6001}, {4001, 3001}},
      // 130 million pixels: a half is too many, a quarter fits
      {"panorama.jpg", Large_Jpeg{{16000, 8100}, dpi, kColours}, {16000, 8100}, {4000, 2025}},
      // Arithmetic-coded in one scan, decoded a row of blocks at a time as a baseline one is
      // (it was refused, its coefficients counted as kept: 277 MB, "save it as a baseline
      // JPEG")
      {"arithmetic.jpg",
       Large_Jpeg{.size = {12800, 7200}, .dpi = dpi, .colours = kColours, .arithmetic = true},
       {12800, 7200},
       {6400, 3600}},
      // stored 8000 x 6000, turned a quarter clockwise
      {"portrait.jpg",
       Large_Jpeg{{8000, 6000}, dpi, kColours, false, 6},
       {6000, 8000},
       {3000, 4000},
       6,
       true},
      {"camera.png", Large_Png{{8160, 6120}, dpi, kColours}, {8160, 6120}, {}, 0},
      // 16 bits a sample, with alpha
      {"deep.png",
       Large_Png{.size = square, .dpi = dpi, .colours = translucent, .depth = 16, .alpha = true},
       square,
       {},
       2,
       false,
       128},
      {"palette.png",
       Large_Png{.size = square, .dpi = dpi, .colours = kColours, .palette = true},
       square,
       {},
       0},
      {"grey.png",
       Large_Png{.size = square, .dpi = dpi, .colours = kColours, .grey = true},
       square,
       {},
       0},
      // every pass averaged in: the largest size within the bound, as any other PNG
      {"interlaced.png",
       Large_Png{.size = {8000, 6001}, .dpi = dpi, .colours = kColours, .interlaced = true},
       {8000, 6001},
       {6531, 4899},
       0},
      // 16 bits a sample and interlaced: read whole in 8 bits
      {"deep-interlaced.png",
       Large_Png{
           .size = {6000, 4000}, .dpi = dpi, .colours = kColours, .depth = 16, .interlaced = true},
       {6000, 4000},
       {6000, 4000},
       0},
      // a row at a time where each row lies (bottom up)
      {"camera.bmp", Qt_Written{{8000, 6000}, "bmp"}, {8000, 6000}, {}, 0},
      // libtiff a strip at a time
      {"camera.tiff", Qt_Written{{8960, 6720}, "tiff"}, {8960, 6720}, {}, 0},
      // libwebp, scaled as it decodes
      {"phone.webp", Qt_Written{{9000, 4000}, "webp"}, {9000, 4000}, {}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = file(c.name);
    if (const auto* jpeg = std::get_if<Large_Jpeg>(&c.written))
      ASSERT_TRUE(Write_Large_Jpeg(path, *jpeg));
    else if (const auto* png = std::get_if<Large_Png>(&c.written))
      ASSERT_TRUE(Write_Large_Png(path, *png));
    else
      ASSERT_TRUE(Write_With_Qt(path, std::get<Qt_Written>(c.written), dpi, kColours));
    QSize read_size;
    QString why;
    const Picture picture = Picture::fromFile(path, Picture::Max_Pixels, &read_size, &why);
    ASSERT_FALSE(picture.isNull()) << why.toStdString();
    QFile::remove(path);
    const QImage& image = picture.image();
    EXPECT_EQ(image.size(), read_size);
    EXPECT_LE(Pixels(image.size()), Picture::Max_Pixels);
    if (c.read.isValid()) {
      EXPECT_EQ(image.size(), c.read);
    } else {
      // As large as fits, in the file's proportions (within a pixel each way).
      EXPECT_GT(Pixels(image.size()), Picture::Max_Pixels * 999 / 1000);
      EXPECT_NEAR(double(image.width()) / c.file.width(), double(image.height()) / c.file.height(),
                  1.0 / image.height());
    }
    const auto* qt = std::get_if<Qt_Written>(&c.written);
    const int file_dpi = qt && qt->type == std::string("webp") ? 72 : dpi;
    EXPECT_NEAR(picture.size().width(), c.file.width() * 72.0 / file_dpi, 0.01);
    EXPECT_NEAR(picture.size().height(), c.file.height() * 72.0 / file_dpi, 0.01);
    // The resolution of the pixels held: the same size in points as a picture of its own.
    EXPECT_NEAR(Picture(image).size().width(), picture.size().width(),
                picture.size().width() / 1000);
    EXPECT_NEAR(Picture(image).size().height(), picture.size().height(),
                picture.size().height() / 1000);
    // The quadrants' centres; a picture turned a quarter clockwise shows the file's bottom
    // left quadrant at its top left.
    const int w = image.width(), h = image.height();
    const QPoint centres[4] = {
        {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    const int turned_quadrant[4] = {2, 0, 3, 1};
    for (int q = 0; q < 4; ++q) {
      const QRgb in_file =
          (c.alpha != 255 ? translucent : kColours)[size_t(c.turned ? turned_quadrant[q] : q)];
      QColor want = QColor::fromRgba(in_file);
      if (c.name == std::string("grey.png"))
        want = QColor(qGreen(in_file), qGreen(in_file), qGreen(in_file));
      const QColor got = image.pixelColor(centres[q]);
      EXPECT_TRUE(Near(got, want, c.tolerance))
          << "quadrant " << q << ": " << got.name(QColor::HexArgb).toStdString() << " not "
          << want.name(QColor::HexArgb).toStdString();
    }
  }
}

// A file that cannot be a picture, or cannot be read within the bound of one reading, is
// refused from its header, before anything is decoded: the reason says its format, its size
// and why, and names a way out where there is one. Such headers were refused with "it gives
// no picture size" (a JPEG past its decoder's 65,500 pixels a side, a PNG past libpng's
// million rows), or with a reason of another format (an interlaced PNG), or decoded whole
// in up to 1 GB (a GIF, a progressive JPEG).
TEST_F(Large_Pictures, WhatCannotBeReadIsRefusedWithItsFormatSizeAndReason) {
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile out(file(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return out.fileName();
  };
  QByteArray cut;
  {
    const QString whole = file("whole.png");
    ASSERT_TRUE(Write_Large_Png(whole, Large_Png{{6000, 6000}, 300, kColours}));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    cut = in.read(in.size() / 2);
  }
  const QString too_many = QStringLiteral(
      "pixels, more than any camera makes (a picture may have at most 65,535 pixels a side "
      "and 1,000 million in all)");
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList why;  // each part in the reason
  } cases[] = {
      {"wide.png", Png_Claiming_Size({65536, 10}), {"it is a PNG of 65,536 x 10 " + too_many}},
      {"tall.png", Png_Claiming_Size({10, 65536}), {"it is a PNG of 10 x 65,536 " + too_many}},
      {"huge.png",
       Png_Claiming_Size({40000, 40000}),
       {"it is a PNG of 40,000 x 40,000 " + too_many}},
      {"million-rows.png",
       Png_Claiming_Size({1000, 1000001}),
       {"it is a PNG of 1,000 x 1,000,001 " + too_many}},
      {"wide.jpg",
       test_support::Jpeg_Claiming_Size({65535, 15000}),
       {"it is a JPEG of 65,535 x 15,000 pixels, more than a JPEG decoder reads (at most "
        "65,500 pixels a side)"}},
      {"progressive.jpg",
       test_support::Jpeg_Claiming_Size({20000, 16000}, true),
       {"it is a progressive JPEG of 20,000 x 16,000 pixels, whose decoding would take",
        "more than the 256 MB one picture may take while it is read",
        "save it as a baseline JPEG"}},
      {"screen.gif",
       test_support::Gif_Claiming_Size({14000, 14000}),
       {"it is a GIF of 14,000 x 14,000 pixels, which is decoded whole", "more than the 256 MB",
        "save it as a PNG or a JPEG"}},
      // Every pixel of a PNG is decoded, however small it is read: past 250 million that
      // would take too long (a PNG of zeros that fills 65,535 x 15,000 took 5.7 s).
      {"interlaced.png",
       Png_Claiming_Size({65535, 15000}, true),
       {"it is an interlaced PNG of 65,535 x 15,000 pixels, more than the 250 million a PNG is "
        "read up to",
        "save it smaller, or as a JPEG"}},
      // Within every limit, and read from its last pass: its data ends at once.
      {"interlaced-within.png",
       Png_Claiming_Size({20000, 12000}, true),
       {"it is an interlaced PNG of 20,000 x 12,000 pixels and cannot be decoded"}},
      {"no-picture.png", "not a picture at all", {"it is not a picture"}},
      {"cut.png", cut, {"it is a PNG of 6,000 x 6,000 pixels and cannot be decoded"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    QSize read_size;
    EXPECT_TRUE(
        Picture::fromFile(write(c.name, c.bytes), Picture::Max_Pixels, &read_size, &why).isNull());
    for (const QString& part : c.why)
      EXPECT_TRUE(why.contains(part)) << why.toStdString() << "\nlacks: " << part.toStdString();
  }
  // The largest sizes that may be a picture are one: 65,535 a side and a billion pixels in
  // all (exactly a billion is one), either way.
  const struct {
    QSize size;
    bool picture;
  } sizes[] = {
      {{65535, 15259}, true},  {{15259, 65535}, true},  {{50000, 20000}, true},
      {{20000, 50000}, true},  {{65535, 15260}, false}, {{15260, 65535}, false},
      {{50000, 20001}, false}, {{1, 65536}, false},
  };
  for (const auto& c : sizes)
    EXPECT_EQ(Sized_Picture_Reader::Size_Refusal(c.size).isEmpty(), c.picture)
        << c.size.width() << " x " << c.size.height();
}

// Every reading holds at most the bound of one reading (256 MB) besides what the program
// holds: each of these is read (reduced) or refused from its header where no more than that
// and a little is free. Read whole, as they were, a 16-bit interlaced PNG took 288 MB as
// decoded and the result besides, an interlaced one 144 MB and the result, a 16-bit one of
// 31 million pixels 250 MB, a GIF whose screen is 64 million pixels 256 MB, a TIFF of 60
// million 240 MB and the result.
TEST_F(Large_Pictures, EveryReadingKeepsWithinTheBoundOfOneReading) {
  if (!test_support::kMemory_Limit_Works) GTEST_SKIP() << "no address-space limit here";
  const QSize square(6000, 6000);
  const struct {
    const char* name;
    std::variant<Large_Png, QByteArray, Qt_Written> written;
  } cases[] = {
      {"deep-interlaced.png",
       Large_Png{
           .size = square, .colours = kColours, .depth = 16, .alpha = true, .interlaced = true}},
      {"interlaced.png", Large_Png{.size = square, .colours = kColours, .interlaced = true}},
      {"deep.png",
       Large_Png{.size = {5600, 5600}, .colours = kColours, .depth = 16, .alpha = true}},
      {"screen.gif", test_support::Gif_Claiming_Size({8000, 8000})},
      {"camera.tiff", Qt_Written{{8960, 6720}, "tiff"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = file(c.name);
    if (const auto* png = std::get_if<Large_Png>(&c.written)) {
      ASSERT_TRUE(Write_Large_Png(path, *png));
    } else if (const auto* qt = std::get_if<Qt_Written>(&c.written)) {
      ASSERT_TRUE(Write_With_Qt(path, *qt, 300, kColours));
    } else {
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(std::get<QByteArray>(c.written));
    }
    const QString answer = test_support::Run_With_Memory_Limit(
        Sized_Picture_Reader::Max_Reading_Bytes + (qint64(16) << 20), [&] {
          mallopt(M_MMAP_THRESHOLD, 1 << 20);
          mallopt(M_ARENA_MAX, 1);
          Sized_Picture_Reader reader(path);
          if (reader.size().isValid() &&
              reader.Reading_Bytes(reader.size()) > Sized_Picture_Reader::Max_Reading_Bytes)
            return QStringLiteral("a reading of %1 bytes").arg(reader.Reading_Bytes(reader.size()));
          const Picture picture = reader.Read();
          if (!picture.isNull())
            return QStringLiteral("read %1 x %2")
                .arg(picture.image().width())
                .arg(picture.image().height());
          return QStringLiteral("refused: ") + reader.error();
        });
    EXPECT_TRUE(answer.startsWith(QLatin1String("read ")) ||
                answer.startsWith(QLatin1String("refused: it is a GIF of 8,000 x 8,000")))
        << answer.toStdString();
    QFile::remove(path);
  }
}

// A 48-million-pixel JPEG and a 50-million-pixel PNG are read whole (reduced) holding little
// more than the result, and at a frame's size holding little more than that: each reading
// succeeds where 24 MB more than the result and the test are free (whole, they take 192
// and 200 MB).
TEST_F(Large_Pictures, AreReadWithMemoryBounded) {
  if (!test_support::kMemory_Limit_Works) GTEST_SKIP() << "no address-space limit here";
  const QString jpeg = file("phone.jpg"), png = file("camera.png");
  ASSERT_TRUE(Write_Large_Jpeg(jpeg, Large_Jpeg{{8000, 6000}, 300, kColours}));
  ASSERT_TRUE(Write_Large_Png(png, Large_Png{{8160, 6120}, 300, kColours}));
  const struct {
    const char* what;
    QString path;
    QSize at;  // invalid: read whole (reduced)
  } cases[] = {
      {"the JPEG, whole", jpeg, {}},
      {"the PNG, whole", png, {}},
      {"the JPEG in a frame", jpeg, {1200, 900}},
      {"the PNG in a frame", png, {1200, 900}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QSize result = c.at.isValid() ? c.at : Sized_Picture_Reader(c.path).size();
    const QString answer =
        test_support::Run_With_Memory_Limit(Pixels(result) * 4 + (qint64(24) << 20), [&] {
          // Blocks of a megabyte or more counted as they are made, in one arena.
          mallopt(M_MMAP_THRESHOLD, 1 << 20);
          mallopt(M_ARENA_MAX, 1);
          Sized_Picture_Reader reader(c.path);
          const Picture picture = c.at.isValid() ? reader.Read(c.at) : reader.Read();
          if (picture.isNull()) return QStringLiteral("no picture: ") + reader.error();
          return QStringLiteral("%1 x %2 %3")
              .arg(picture.image().width())
              .arg(picture.image().height())
              .arg(picture.image()
                       .pixelColor(picture.image().width() / 4, picture.image().height() / 4)
                       .name());
        });
    ASSERT_TRUE(
        answer.startsWith(QStringLiteral("%1 x %2 #").arg(result.width()).arg(result.height())))
        << answer.toStdString();
    EXPECT_TRUE(Near(QColor(answer.section(' ', 3)), QColor(kColours[0]), 6))
        << answer.toStdString();
  }
}

// The design's budget counts a large picture as it is read, reduced: a 48-million-pixel JPEG
// takes 12 million of the 96 million, a 50-million-pixel PNG 32 million; three such PNGs fit,
// a fourth does not (and is left out unread). Picture data of a pasteboard or an archive is
// read reduced the same way.
TEST_F(Large_Pictures, TheDesignsBudgetCountsThePicturesAsRead) {
  const QString jpeg = file("phone.jpg"), png = file("camera.png");
  ASSERT_TRUE(Write_Large_Jpeg(jpeg, Large_Jpeg{{8000, 6000}, 300, kColours}));
  ASSERT_TRUE(Write_Large_Png(png, Large_Png{{8160, 6120}, 300, kColours}));
  Graphic_Read_Budget budget;
  const Picture photo = budget.Read_Picture_File(jpeg);
  ASSERT_EQ(photo.image().size(), QSize(4000, 3000));
  EXPECT_EQ(budget.pixels_taken(), 12000000);
  const QSize png_read = Sized_Picture_Reader(png).size();
  EXPECT_LE(Pixels(png_read), Picture::Max_Pixels);
  // Copies of the PNG under other names: each counts once more, by its header alone.
  QStringList copies;
  for (int i = 0; i < 3; ++i) {
    copies << file(qPrintable(QStringLiteral("copy%1.png").arg(i)));
    ASSERT_TRUE(QFile::copy(png, copies.last()));
  }
  EXPECT_FALSE(budget.Past_Budget(png).isValid());
  ASSERT_FALSE(budget.Read_Picture_File(png).isNull());
  ASSERT_FALSE(budget.Read_Picture_File(copies[0]).isNull());
  EXPECT_EQ(budget.pixels_taken(), 12000000 + 2 * Pixels(png_read));
  // A third 32 million would pass the 96 million with the JPEG's 12.
  EXPECT_EQ(budget.Past_Budget(copies[1]), png_read);
  EXPECT_TRUE(budget.Read_Picture_File(copies[1]).isNull());
  EXPECT_EQ(budget.left_out(), 1);
  EXPECT_EQ(budget.first_left_out(), png_read);

  QFile bytes(jpeg);
  ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
  Graphic_Read_Budget pasted;
  const std::optional<QImage> decoded = pasted.Decode_Image(bytes.readAll());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size(), QSize(4000, 3000));
  EXPECT_EQ(pasted.pixels_taken(), 12000000);
}

}  // namespace
