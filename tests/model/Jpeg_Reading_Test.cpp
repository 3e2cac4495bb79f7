// JPEG files read on every road as what their markers say: turned as their Exif orientation
// says with their densities on the right axes, at the decoder's scale that gives the size
// asked, through as many markers as a valid file has, and refused with the reason when they
// end before their picture does or have more scans than a picture has. The files are
// written here by libjpeg, and their segments and scans by the test.

#include "model/Jpeg_Reading.h"
#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "support/Child_Process.h"
#include "support/Jpeg_Writer.h"
#include "support/Large_Pictures.h"
#include "support/Test_Support.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <optional>

#include <sys/resource.h>
#include <vector>

#include <jpeglib.h>

namespace {

using picture_reading::Jpeg_Decoder;
using picture_reading::Max_Jpeg_Markers;
using picture_reading::Max_Jpeg_Scans;

const test_support::Quadrant_Colours kColours = {qRgb(220, 30, 30), qRgb(30, 200, 60),
                                                 qRgb(40, 50, 210), qRgb(240, 220, 40)};

struct Jpeg_Recipe {
  QSize size{120, 80};
  int x_dpi = 300, y_dpi = 300;
  int orientation = 1;  // Exif (none written for 1)
  bool progressive = false;
  bool texture = false;                     // fine noise over the quadrants: data of some size
  std::vector<jpeg_scan_info> script = {};  // a progressive picture's scans, when not libjpeg's
  int restart_rows = 0;                     // a restart marker after each so many rows of MCUs
  bool arithmetic = false;
};

// The four quadrants' colours, written by libjpeg in memory.
QByteArray Jpeg(const Jpeg_Recipe& recipe) {
  unsigned noise = 1;
  return test_support::Jpeg_Bytes({
      .size = recipe.size,
      .quality = 92,
      .x_dpi = recipe.x_dpi,
      .y_dpi = recipe.y_dpi,
      .progressive = recipe.progressive,
      .script = recipe.script,
      .arithmetic = recipe.arithmetic,
      .restart_rows = recipe.restart_rows,
      .orientation = recipe.orientation != 1 ? recipe.orientation : 0,
      .fill_row =
          [&](int y, JSAMPLE* row) {
            for (int x = 0; x < recipe.size.width(); ++x) {
              const QRgb c = test_support::Quadrant_Colour(kColours, recipe.size, x, y);
              noise = noise * 1103515245u + 12345u;
              const int n = recipe.texture ? int(noise >> 27) - 16 : 0;
              row[size_t(x) * 3] = JSAMPLE(std::clamp(qRed(c) + n, 0, 255));
              row[size_t(x) * 3 + 1] = JSAMPLE(std::clamp(qGreen(c) + n, 0, 255));
              row[size_t(x) * 3 + 2] = JSAMPLE(std::clamp(qBlue(c) + n, 0, 255));
            }
          },
  });
}

// A marker segment: the marker, its length and `body`.
QByteArray Segment(int marker, const QByteArray& body) {
  const int length = int(body.size()) + 2;
  return QByteArray("\xFF", 1) + char(marker) + char(length >> 8) + char(length & 0xFF) + body;
}

const QByteArray kScan("\xFF\xDA", 2);

// The file with its last scan (to its end marker) there `times` times in all.
QByteArray Last_Scan_Repeated(const QByteArray& jpeg, int times) {
  const qsizetype last = jpeg.lastIndexOf(kScan);
  const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
  QByteArray out = jpeg.left(last);
  for (int i = 0; i < times; ++i) out += scan;
  return out + QByteArray("\xFF\xD9", 2);
}

// The picture as libjpeg decodes the file on its own, as djpeg does (B G R A, or grey, rows
// as RGB32), and how many warnings it gave; null when it gave up.
QImage Libjpeg_Decoded(const QByteArray& jpeg, long* warnings) {
  struct Errors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
  } errors{};
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = [](j_common_ptr common) {
    std::longjmp(reinterpret_cast<Errors*>(common->err)->jump, 1);
  };
  errors.manager.output_message = [](j_common_ptr) {};
  jpeg_create_decompress(&info);
  QImage image;
  if (setjmp(errors.jump) == 0) {
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row[1] = {image.scanLine(int(info.output_scanline))};
      jpeg_read_scanlines(&info, row, 1);
    }
    jpeg_finish_decompress(&info);
  } else {
    image = QImage();
  }
  *warnings = errors.manager.num_warnings;
  jpeg_destroy_decompress(&info);
  return image;
}

class Jpeg_Reading : public ::testing::Test {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    QFile out(folder_.filePath(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_EQ(out.write(bytes), bytes.size());
    return out.fileName();
  }
  QTemporaryDir folder_;
};

// Where the file's pixel (x, y) of a `stored` picture is shown, as Exif orientation says:
// 2 to 4 mirrored, flipped or turned half round, 5 to 8 turned a quarter (5 and 7 mirrored
// across a diagonal).
QPoint Shown_At(int orientation, QSize stored, QPoint p) {
  const int w = stored.width(), h = stored.height();
  switch (orientation) {
    case 2: return {w - 1 - p.x(), p.y()};
    case 3: return {w - 1 - p.x(), h - 1 - p.y()};
    case 4: return {p.x(), h - 1 - p.y()};
    case 5: return {p.y(), p.x()};
    case 6: return {h - 1 - p.y(), p.x()};
    case 7: return {h - 1 - p.y(), w - 1 - p.x()};
    case 8: return {p.y(), w - 1 - p.x()};
    default: return p;
  }
}

bool Near(const QColor& a, const QColor& b, int steps) {
  return std::abs(a.red() - b.red()) <= steps && std::abs(a.green() - b.green()) <= steps &&
         std::abs(a.blue() - b.blue()) <= steps;
}

// A JPEG of 120 x 80 pixels at 72 dpi across and 144 down (120 x 40 points as stored) is
// shown turned as its Exif orientation says: 80 x 120 pixels and 40 x 120 points for 5 to
// 8. Every road gives that: its size, a reading whole and reduced, the file read as a
// design reads it, the same bytes pasted, and the file named as another type. The whole
// picture was read by Qt's reader, which turns the picture but not its densities (120 x 20
// points for a picture shown 80 x 120), and took the file's name for its type.
TEST_F(Jpeg_Reading, EveryRoadGivesTheOrientedPictureItsSizeInPoints) {
  const QSize stored(120, 80);
  struct Case {
    int orientation;
    const char* name;
  };
  const Case cases[] = {{1, "1.jpg"}, {2, "2.jpg"}, {3, "3.jpg"}, {4, "4.jpg"},      {5, "5.jpg"},
                        {6, "6.jpg"}, {7, "7.jpg"}, {8, "8.jpg"}, {6, "6-named.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = Jpeg({stored, 72, 144, c.orientation});
    const QString path = Write(c.name, bytes);
    const bool turned = c.orientation >= 5;
    const QSize shown = turned ? stored.transposed() : stored;
    const QSizeF points = turned ? QSizeF(40, 120) : QSizeF(120, 40);
    EXPECT_EQ(Sized_Picture_Reader(path).size(), shown);
    const auto expect_points = [&](const Picture& picture, QSize pixels, const char* road) {
      ASSERT_FALSE(picture.isNull()) << road;
      EXPECT_EQ(picture.image().size(), pixels) << road;
      EXPECT_NEAR(picture.size().width(), points.width(), 0.5) << road;
      EXPECT_NEAR(picture.size().height(), points.height(), 0.5) << road;
    };
    Sized_Picture_Reader whole_reader(path);
    const Picture whole = whole_reader.Read();
    expect_points(whole, shown, "whole");
    expect_points(Sized_Picture_Reader(path).Read(shown / 2), shown / 2, "reduced");
    expect_points(Picture::fromFile(path), shown, "from the file");
    expect_points(Sized_Picture_Reader(bytes).Read(), shown, "pasted");
    if (whole.isNull()) continue;
    // Each quadrant's centre where the orientation puts it.
    const QPoint centres[4] = {{30, 20}, {90, 20}, {30, 60}, {90, 60}};
    for (int q = 0; q < 4; ++q) {
      const QColor got = whole.image().pixelColor(Shown_At(c.orientation, stored, centres[q]));
      EXPECT_TRUE(Near(got, QColor(kColours[size_t(q)]), 8))
          << "quadrant " << q << ": " << got.name().toStdString();
    }
  }
}

// Exif says the orientation in a SHORT; some writers store it as a LONG, in either byte
// order, which is applied too (it was not: the picture was drawn on its side).
TEST_F(Jpeg_Reading, AnExifOrientationStoredAsALongIsApplied) {
  const QSize stored(120, 80);
  const auto exif = [](bool little, int type, int count, qint64 orientation) {
    const auto u16 = [little](int v) {
      QByteArray b(2, '\0');
      b[little ? 0 : 1] = char(v & 0xFF);
      b[little ? 1 : 0] = char(v >> 8);
      return b;
    };
    const auto u32 = [little](qint64 v) {
      QByteArray b(4, '\0');
      for (int i = 0; i < 4; ++i) b[little ? i : 3 - i] = char((v >> (8 * i)) & 0xFF);
      return b;
    };
    const QByteArray value = type == 3 ? u16(int(orientation)) + u16(0) : u32(orientation);
    return QByteArray("Exif\0\0", 6) + (little ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4)) +
           u32(8) + u16(1) + u16(0x0112) + u16(type) + u32(count) + value + u32(0);
  };
  const struct {
    const char* name;
    QByteArray exif;
    int orientation;  // as shown
  } cases[] = {
      {"SHORT", exif(false, 3, 1, 6), 6},
      {"LONG", exif(false, 4, 1, 6), 6},
      {"LONG, little-endian", exif(true, 4, 1, 8), 8},
      {"LONG past the orientations", exif(false, 4, 1, 0x10006), 1},
      {"two LONGs", exif(false, 4, 2, 6), 1},
  };
  const QByteArray jpeg = Jpeg({stored});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = jpeg.left(2) + Segment(0xE1, c.exif) + jpeg.mid(2);
    Sized_Picture_Reader reader(bytes);
    const QImage image = reader.Read().image();
    ASSERT_EQ(image.size(), c.orientation >= 5 ? stored.transposed() : stored)
        << reader.error().toStdString();
    const QColor got = image.pixelColor(Shown_At(c.orientation, stored, {90, 20}));
    EXPECT_TRUE(Near(got, QColor(kColours[1]), 8)) << got.name().toStdString();
  }
}

// libjpeg decodes at 1/2, 1/4 or 1/8 of the picture's size (rounded up) for the work of that
// size: a size asked that one of them gives exactly is decoded at it, one a pixel more at
// the scale above. A picture turned a quarter is asked its size turned.
TEST_F(Jpeg_Reading, TheDecoderScalesToTheSmallestSizeNotSmallerThanAsked) {
  const QString path = Write("odd.jpg", Jpeg({{801, 601}}));
  const QString turned = Write("turned.jpg", Jpeg({{801, 601}, 300, 300, 6}));
  const struct {
    QString path;
    QSize at;
    QSize decoded;
  } cases[] = {
      {path, {801, 601}, {801, 601}},   {path, {401, 301}, {401, 301}},
      {path, {402, 301}, {801, 601}},   {path, {401, 302}, {801, 601}},
      {path, {201, 151}, {201, 151}},   {path, {202, 151}, {401, 301}},
      {path, {101, 76}, {101, 76}},     {path, {101, 77}, {201, 151}},
      {path, {40, 30}, {101, 76}},      {turned, {301, 401}, {401, 301}},
      {turned, {301, 402}, {801, 601}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.path.toStdString() << " at " << c.at.width() << " x " << c.at.height());
    Sized_Picture_Reader reader(c.path);
    const Picture picture = reader.Read(c.at);
    EXPECT_FALSE(picture.isNull()) << reader.error().toStdString();
    EXPECT_EQ(picture.image().size(), c.at);
    EXPECT_EQ(reader.jpeg_decoded_size(), c.decoded);
  }
}

// A scan of a few bytes may make the decoder go over every block of the picture (a
// refinement scan over every coefficient of each): one scan repeated 20,000 times in a
// progressive picture of 4,000 x 3,000 took 16 to 23 s to read, and more. A picture of more
// scans than a picture has, or whose scans would take the decoder over the whole picture
// more times than a picture's do, is refused as the scan past them begins, on every road;
// one within both reads, as a normal progressive one does.
TEST_F(Jpeg_Reading, APictureOfMoreScansThanAPictureHasIsRefused) {
  const QSize size(64, 48);
  // libjpeg's progression, the last scan refining every coefficient of Y (48 of 72 blocks).
  const QByteArray progressive = Jpeg({size, 300, 300, 1, true});
  // Each component's DC, then its AC, then its DC refined: the last one, Cr's, takes the
  // decoder over 12 blocks, their DC only.
  const QByteArray dc_last = Jpeg({size,
                                   300,
                                   300,
                                   1,
                                   true,
                                   false,
                                   {{1, {0}, 0, 0, 0, 1},
                                    {1, {1}, 0, 0, 0, 1},
                                    {1, {2}, 0, 0, 0, 1},
                                    {1, {0}, 1, 63, 0, 0},
                                    {1, {1}, 1, 63, 0, 0},
                                    {1, {2}, 1, 63, 0, 0},
                                    {1, {0}, 0, 0, 1, 0},
                                    {1, {1}, 0, 0, 1, 0},
                                    {1, {2}, 0, 0, 1, 0}}});
  const int own = int(progressive.count(kScan));
  ASSERT_EQ(own, 10);
  ASSERT_EQ(dc_last.count(kScan), 9);
  const QString english_scans = QLocale(QLocale::English).toString(Max_Jpeg_Scans);
  const QString more_scans =
      QStringLiteral("it is a progressive JPEG of 64 x 48 pixels and has more than %1 scans")
          .arg(english_scans);
  const QString over_again = QStringLiteral(
                                 "it is a progressive JPEG of 64 x 48 pixels and has scans "
                                 "that would go over its whole picture more than %1 times")
                                 .arg(picture_reading::Max_Jpeg_Passes);
  const struct {
    const char* name;
    QByteArray bytes;
    QString why;  // empty: read
  } cases[] = {
      {"progressive.jpg", progressive, {}},
      {"refined-again.jpg", Last_Scan_Repeated(progressive, 10), {}},
      {"refined-over-again.jpg", Last_Scan_Repeated(progressive, 40), over_again},
      {"most-scans.jpg", Last_Scan_Repeated(dc_last, Max_Jpeg_Scans - 8), {}},
      {"more-scans.jpg", Last_Scan_Repeated(dc_last, Max_Jpeg_Scans - 7), more_scans},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write(c.name, c.bytes);
    for (const QSize at : {size, QSize(16, 12)}) {
      Sized_Picture_Reader reader(path);
      const Picture picture = reader.Read(at);
      EXPECT_EQ(picture.isNull(), !c.why.isEmpty()) << at.width();
      if (c.why.isEmpty())
        EXPECT_TRUE(Near(picture.image().pixelColor(at.width() / 4, at.height() / 4),
                         QColor(kColours[0]), 8));
      else
        EXPECT_TRUE(reader.error().startsWith(c.why)) << reader.error().toStdString();
    }
  }
}

// A valid file may have many markers before its frame: 600 comments, or an ICC profile of
// 5 MB in 80 segments, or thousands of fill bytes before marker codes, were refused as "its header
// gives no picture size" (the walk stopped after 512 markers or 4 MB), and more than 65,536 fill
// bytes before its tables and frame as "damaged (no marker ...)" though the marker follows them.
// Skipping a marker is a seek; the walk gives up only past Max_Jpeg_Markers or where the file says
// no more, and says why.
TEST_F(Jpeg_Reading, TheMarkersBeforeTheFrameAreWalkedToThePicture) {
  const QByteArray jpeg = Jpeg({});
  QByteArray comments, profile, too_many;
  for (int i = 0; i < 600; ++i) comments += Segment(0xFE, "a comment");
  for (int i = 0; i < 80; ++i) profile += Segment(0xE2, QByteArray(65533, char(i)));
  for (int i = 0; i <= Max_Jpeg_Markers; ++i) too_many += Segment(0xFE, {});
  // Fill bytes (0xFF) before two markers' codes.
  const auto filled = [&](int each) {
    const QByteArray fill(each, '\xFF');
    return jpeg.left(2) + fill + Segment(0xFE, "one") + fill + Segment(0xFE, "two") + jpeg.mid(2);
  };
  const qsizetype frame = jpeg.indexOf("\xFF\xC0");
  ASSERT_GT(frame, 0);
  // 70,000 before the first table of quantization and 70,000 before the frame.
  const qsizetype tables = jpeg.indexOf("\xFF\xDB");
  ASSERT_GT(tables, 0);
  ASSERT_GT(frame, tables);
  const QByteArray run(70000, '\xFF');
  const QByteArray long_runs =
      jpeg.left(tables) + run + jpeg.mid(tables, frame - tables) + run + jpeg.mid(frame);
  QByteArray no_height = jpeg;
  no_height[frame + 5] = no_height[frame + 6] = '\0';
  const struct {
    const char* name;
    QByteArray bytes;
    QString why;  // empty: read
  } cases[] = {
      {"comments.jpg", jpeg.left(2) + comments + jpeg.mid(2), {}},
      {"fill-bytes.jpg", filled(30000), {}},
      {"more-fill-bytes.jpg", filled(40000), {}},
      {"long-runs-of-fill-bytes.jpg", long_runs, {}},
      {"profile.jpg", jpeg.left(2) + profile + jpeg.mid(2), {}},
      {"too-many.jpg", jpeg.left(2) + too_many + jpeg.mid(2),
       QStringLiteral("it is a JPEG with more than %1 markers before its picture")
           .arg(QLocale(QLocale::English).toString(Max_Jpeg_Markers))},
      {"cut.jpg", (jpeg.left(2) + profile).left(3000000),
       "it is a JPEG that ends before its header does"},
      {"no-height.jpg", no_height,
       "it is a JPEG whose frame header leaves its height to a marker after its first scan"},
      {"no-marker.jpg", jpeg.left(2) + "nothing" + jpeg.mid(2),
       "it is a JPEG whose header is damaged (no marker at byte 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    const Picture picture =
        Picture::fromFile(Write(c.name, c.bytes), Picture::Max_Pixels, nullptr, &why);
    if (c.why.isEmpty()) {
      EXPECT_FALSE(picture.isNull()) << why.toStdString();
      if (picture.isNull()) continue;
      EXPECT_EQ(picture.image().size(), QSize(120, 80));
      EXPECT_TRUE(Near(picture.image().pixelColor(90, 60), QColor(kColours[3]), 8));
    } else {
      EXPECT_TRUE(picture.isNull());
      EXPECT_TRUE(why.startsWith(c.why)) << why.toStdString();
    }
  }
}

// A file that ends before its picture does (cut in its data, or between the scans of a
// progressive one), or whose data cannot be decoded as it is (a restart marker out of its
// order, a scan that stops short of its picture before the end marker), gives no picture on any
// road, whole or reduced, where libjpeg filled the rest grey and only warned (a truncated photo
// bound to a record was printed mostly grey). A file that lacks only its end marker has its whole
// picture.
TEST_F(Jpeg_Reading, AFileThatEndsEarlyOrIsDamagedGivesNoPicture) {
  const QSize size(1200, 900);
  const QByteArray baseline = Jpeg({size, 300, 300, 1, false, true});
  const QByteArray progressive = Jpeg({size, 300, 300, 1, true, true});
  ASSERT_GT(baseline.size(), 60000);
  ASSERT_GT(progressive.size(), 60000);
  // Restart markers after every row of MCUs, RST0 to RST7 in turn: the fourth says RST5.
  QByteArray restarts = Jpeg({size, 300, 300, 1, false, true, {}, 1});
  const qsizetype fourth = restarts.indexOf(QByteArray("\xFF\xD3", 2));
  ASSERT_GT(fourth, restarts.indexOf(kScan));
  restarts[fourth + 1] = char(0xD5);
  // The last scan (a refinement of every coefficient of Y) cut short, the end marker after
  // it: the file is whole, its data is not.
  const qsizetype last_scan = progressive.lastIndexOf(kScan);
  const QByteArray refinement_cut =
      progressive.left(last_scan + (progressive.size() - last_scan) / 2) + "\xFF\xD9";
  const QString ends = QStringLiteral(" pixels and ends before its picture does");
  const QString damaged = QStringLiteral(" pixels and has damaged data (");
  const struct {
    const char* name;
    QByteArray bytes;
    QString why;  // in the reason; empty: read
  } cases[] = {
      {"whole.jpg", baseline, {}},
      {"no-end.jpg", baseline.chopped(2), {}},
      {"cut.jpg", baseline.left(30000), ends},
      {"cut-progressive.jpg", progressive.left(30000), ends},
      {"cut-between-scans.jpg", progressive.left(progressive.lastIndexOf(kScan)), ends},
      {"restart-out-of-order.jpg", restarts, damaged},
      {"refinement-cut.jpg", refinement_cut, damaged},
  };
  Sized_Picture_Reader whole_reader(Write("whole.jpg", baseline));
  const QImage whole = whole_reader.Read().image();
  ASSERT_FALSE(whole.isNull());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write(c.name, c.bytes);
    for (const QSize at : {size, QSize(300, 225), QSize(250, 180)}) {
      Sized_Picture_Reader reader(path);
      const Picture picture = reader.Read(at);
      if (c.why.isEmpty()) {
        EXPECT_FALSE(picture.isNull()) << reader.error().toStdString();
        if (at == size) {
          EXPECT_TRUE(picture.image() == whole);
        }
      } else {
        EXPECT_TRUE(picture.isNull()) << at.width();
        EXPECT_TRUE(reader.error().contains(c.why)) << reader.error().toStdString();
      }
    }
    QString why;
    EXPECT_EQ(Picture::fromFile(path, Picture::Max_Pixels, nullptr, &why).isNull(),
              !c.why.isEmpty());
  }
}

// A CMYK picture as a plain conversion from RGB makes it: C, M and Y the quadrants' colours
// inverted (with fine noise), K 0 throughout.
QByteArray Cmyk_Jpeg(QSize size, bool progressive, bool arithmetic) {
  unsigned noise = 1;
  return test_support::Jpeg_Bytes({
      .size = size,
      .colour = JCS_CMYK,
      .quality = 92,
      .progressive = progressive,
      .arithmetic = arithmetic,
      .fill_row =
          [&](int y, JSAMPLE* row) {
            for (int x = 0; x < size.width(); ++x) {
              const QRgb c = test_support::Quadrant_Colour(kColours, size, x, y);
              noise = noise * 1103515245u + 12345u;
              const int n = int(noise >> 27) - 16;
              const int rgb[3] = {qRed(c), qGreen(c), qBlue(c)};
              for (int i = 0; i < 3; ++i)
                row[size_t(x) * 4 + size_t(i)] = JSAMPLE(std::clamp(255 - rgb[i] + n, 0, 255));
              row[size_t(x) * 4 + 3] = 0;
            }
          },
  });
}

// A file that lacks only its end marker has every scan: it is read, the same picture as with
// the marker, in every coding (progressive, the components in scans of their own, and
// arithmetic-coded ones were refused as ending before their picture). One that ends inside
// a scan, or between scans before every coefficient is there, is not; nor is an arithmetic-
// coded one whose last scan has no data but the bytes that end it, its encoder having left
// out the rest as zeros (a CMYK picture's flat K, a flat grey picture): it cannot be told
// from a scan cut after its header, which decodes from zeros in false colours.
TEST_F(Jpeg_Reading, AFileLackingOnlyItsEndMarkerIsReadInEveryCoding) {
  const QSize size(600, 450);
  // Y, Cb and Cr each in a scan of its own.
  const std::vector<jpeg_scan_info> apart = {
      {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
  const struct {
    const char* name;
    Jpeg_Recipe recipe;
    bool scans;            // more than one
    QByteArray made = {};  // the file, when not made from the recipe
    bool read_without_end = true;
  } codings[] = {
      {"baseline", {size, 300, 300, 1, false, true}, false},
      {"progressive", {size, 300, 300, 1, true, true}, true},
      {"scans of one component", {size, 300, 300, 1, false, true, apart}, true},
      {"arithmetic", {size, 300, 300, 1, false, true, {}, 0, true}, false},
      // Zeros past the end decode as flat blocks: no code the decoder takes as damaged.
      {"arithmetic, flat", {size, 300, 300, 1, false, false, {}, 0, true}, false},
      {"arithmetic, progressive", {size, 300, 300, 1, true, true, {}, 0, true}, true},
      {"arithmetic, progressive, CMYK", {}, true, Cmyk_Jpeg(size, true, true), false},
      {"arithmetic, progressive, flat grey",
       {},
       true,
       test_support::Jpeg_Bytes(
           {.size = size, .colour = JCS_GRAYSCALE, .progressive = true, .arithmetic = true}),
       false},
  };
  const QString ends = QStringLiteral(" pixels and ends before its picture does");
  for (const auto& coding : codings) {
    SCOPED_TRACE(coding.name);
    const QByteArray jpeg = coding.made.isEmpty() ? Jpeg(coding.recipe) : coding.made;
    ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
    ASSERT_EQ(jpeg.count(kScan) > 1, coding.scans);
    const QString path = Write("whole.jpg", jpeg);
    QImage whole[2];
    const QSize sizes[2] = {size, QSize(150, 113)};
    for (int i = 0; i < 2; ++i) {
      Sized_Picture_Reader reader(path);
      whole[i] = reader.Read(sizes[i]).image();
      ASSERT_FALSE(whole[i].isNull()) << reader.error().toStdString();
    }
    QByteArray between_scans;
    if (coding.scans) between_scans = jpeg.left(jpeg.lastIndexOf(kScan));
    const struct {
      const char* name;
      QByteArray bytes;
      bool read;
    } cases[] = {
        {"no end marker", jpeg.chopped(2), coding.read_without_end},
        {"cut in a scan", jpeg.left(jpeg.size() * 2 / 3), false},
        {"cut between scans", between_scans, false},
    };
    for (const auto& c : cases) {
      if (c.bytes.isEmpty()) continue;
      SCOPED_TRACE(c.name);
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sizes[i].width());
        for (const bool pasted : {false, true}) {
          SCOPED_TRACE(pasted ? "pasted" : "file");
          const auto reader =
              test_support::Picture_Reader(c.bytes, Write("picture.jpg", c.bytes), pasted);
          const QImage image = reader->Read(sizes[i]).image();
          if (c.read) {
            EXPECT_TRUE(image == whole[i]) << reader->error().toStdString();
          } else {
            EXPECT_TRUE(image.isNull());
            EXPECT_TRUE(reader->error().contains(ends)) << reader->error().toStdString();
          }
        }
      }
    }
  }
}

// An arithmetic-coded JPEG whose data is cut short is named, never drawn whole: its decoder
// takes zeros past the end of a scan's data without a word, so a file cut inside its last
// row of blocks was drawn with a band of noise at its bottom (a single row of blocks cut at
// half: half its pixels wrong), and a scan cut short with the rest of the file after it
// drawn as whole (21.8 off on average), even the first scan of a progressive file cut at
// half, or a single row of blocks cut at three quarters with an end marker after it. What a
// whole file's scans take past their data still reads: its last bytes left out (no end
// marker), a flat band at its bottom, a refinement of flat DC values whose data its encoder
// left out whole, a large picture of blocks alike (the most a whole scan takes).
TEST_F(Jpeg_Reading, AnArithmeticJpegCutShortIsNamed) {
  const QSize size(600, 450);
  // Y, Cb and Cr each in a scan of its own.
  const std::vector<jpeg_scan_info> apart = {
      {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
  const QByteArray baseline = Jpeg({size, 300, 300, 1, false, true, {}, 0, true});
  const QByteArray scans_apart = Jpeg({size, 300, 300, 1, false, true, apart, 0, true});
  const QByteArray progressive = Jpeg({size, 300, 300, 1, true, true, {}, 0, true});
  const QByteArray row_of_blocks = Jpeg({{4000, 16}, 300, 300, 1, false, true, {}, 0, true});
  const QByteArray small_apart = Jpeg({{120, 80}, 300, 300, 1, false, true, apart, 0, true});
  // Flat quadrants.
  const QByteArray small_progressive = Jpeg({{120, 80}, 300, 300, 1, true, false, {}, 0, true});
  // Flat grey (libjpeg's rows when none are given): its DC refinement has no data at all.
  const QByteArray flat_refinement =
      test_support::Jpeg_Bytes({.size = {2000, 1500}, .progressive = true, .arithmetic = true});
  const QByteArray white_band = test_support::Jpeg_Bytes({
      .size = {2000, 1500},
      .arithmetic = true,
      .fill_row =
          [](int y, JSAMPLE* row) {
            for (int x = 0; x < 2000 * 3; ++x)
              row[x] = JSAMPLE(y < 375 ? (x * 7 + y * 13) % 256 : 255);
          },
  });
  // A ramp across each 8 x 8 block, every block alike: each block's last scan leaves a
  // coefficient's sign, which has no model, in the run of zeros its encoder leaves out (a
  // bit a block, 5,623 bytes in all).
  const QByteArray ramps = test_support::Jpeg_Bytes({
      .size = {2400, 1200},
      .quality = 92,
      .progressive = true,
      .arithmetic = true,
      .fill_row =
          [](int y, JSAMPLE* row) {
            for (int x = 0; x < 2400 * 3; ++x) row[x] = JSAMPLE(250 - x / 3 % 8 * 30 - y % 8 * 2);
          },
  });
  // The data without its end marker, less `cut` bytes.
  const auto cut_end = [](const QByteArray& jpeg, qsizetype cut) { return jpeg.chopped(2 + cut); };
  // The data of the `n`th scan (to the next scan's marker, or the end marker) cut to half,
  // the rest of the file after it.
  const auto cut_scan = [](const QByteArray& jpeg, int n) {
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i) at = jpeg.indexOf(kScan, at + 1);
    qsizetype next = jpeg.indexOf(kScan, at + 1);
    if (next < 0) next = jpeg.size() - 2;
    return jpeg.left(at + (next - at) / 2) + jpeg.mid(next);
  };
  // The file to the `n`th scan's header (the last for -1) and `kept` bytes of its data, no
  // more.
  const auto cut_after_header = [](const QByteArray& jpeg, int n, int kept) {
    qsizetype at = n < 0 ? jpeg.lastIndexOf(kScan) : -1;
    for (int i = 0; i <= n; ++i) at = jpeg.indexOf(kScan, at + 1);
    const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
    return jpeg.left(at + 2 + length + kept);
  };
  const QString ends = QStringLiteral(" pixels and ends before its picture does");
  const QString cut =
      QStringLiteral(" pixels and has damaged data (a scan ends before its picture does)");
  const struct {
    const char* name;
    QByteArray bytes;
    QByteArray whole;  // the picture as made
    QString why;       // empty: read, as the whole file reads
  } cases[] = {
      // The last scan (Cr's; the last bit of Y's coefficients) decoded from zeros: drawn as
      // whole, up to 249 levels off over the whole picture, up to 14 off.
      {"scans apart, cut after the last scan's header", cut_after_header(small_apart, -1, 0),
       small_apart, ends},
      {"scans apart, 2 bytes of the last scan kept", cut_after_header(small_apart, -1, 2),
       small_apart, ends},
      {"progressive, cut after the last scan's header", cut_after_header(small_progressive, -1, 0),
       small_progressive, ends},
      {"progressive, 2 bytes of the last scan kept", cut_after_header(small_progressive, -1, 2),
       small_progressive, ends},
      {"scans apart, larger, cut after the last scan's header",
       cut_after_header(scans_apart, -1, 0), scans_apart, ends},
      {"baseline, 10 bytes cut", cut_end(baseline, 10), baseline, ends},
      {"baseline, 400 bytes cut", cut_end(baseline, 400), baseline, ends},
      {"scans apart, 10 bytes cut", cut_end(scans_apart, 10), scans_apart, ends},
      {"progressive, 10 bytes cut", cut_end(progressive, 10), progressive, ends},
      {"progressive, 400 bytes cut", cut_end(progressive, 400), progressive, ends},
      {"one row of blocks cut at half", row_of_blocks.left(row_of_blocks.size() / 2), row_of_blocks,
       ends},
      {"Y cut at half, Cb and Cr after it", cut_scan(scans_apart, 0), scans_apart, cut},
      {"the last scan cut at half", cut_scan(progressive, int(progressive.count(kScan)) - 1),
       progressive, cut},
      {"the first scan cut at half", cut_scan(progressive, 0), progressive, cut},
      {"one row of blocks cut at three quarters, an end marker after it",
       row_of_blocks.left(row_of_blocks.size() * 3 / 4) + "\xFF\xD9", row_of_blocks, cut},
      {"baseline, no end marker", cut_end(baseline, 0), baseline, {}},
      {"progressive, no end marker", cut_end(progressive, 0), progressive, {}},
      {"a flat refinement of DC values", flat_refinement, flat_refinement, {}},
      {"a white band at the bottom", white_band, white_band, {}},
      {"blocks alike", ramps, ramps, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Write("picture.jpg", c.bytes);
    const QSize file_size = Sized_Picture_Reader(c.whole).size();
    for (const QSize at : {file_size, file_size / 4}) {
      SCOPED_TRACE(at.width());
      const QImage whole = Sized_Picture_Reader(c.whole).Read(at).image();
      ASSERT_FALSE(whole.isNull());
      for (const bool pasted : {false, true}) {
        SCOPED_TRACE(pasted ? "pasted" : "file");
        const auto reader = test_support::Picture_Reader(c.bytes, path, pasted);
        const QImage image = reader->Read(at).image();
        if (c.why.isEmpty()) {
          EXPECT_TRUE(image == whole) << reader->error().toStdString();
        } else {
          EXPECT_TRUE(image.isNull());
          EXPECT_TRUE(reader->error().contains(c.why)) << reader->error().toStdString();
        }
      }
    }
  }
}

// Every whole arithmetic-coded file is read exactly as libjpeg decodes it on its own, in
// each coding, its scans with data or without (flat: the bytes that end them alone, or none
// at all in a small picture).
TEST_F(Jpeg_Reading, AWholeArithmeticJpegIsReadAsLibjpegDecodesIt) {
  const QSize size(600, 450);
  const std::vector<jpeg_scan_info> apart = {
      {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"baseline", Jpeg({size, 300, 300, 1, false, true, {}, 0, true})},
      {"flat", Jpeg({size, 300, 300, 1, false, false, {}, 0, true})},
      {"scans apart", Jpeg({size, 300, 300, 1, false, true, apart, 0, true})},
      {"scans apart, flat", Jpeg({size, 300, 300, 1, false, false, apart, 0, true})},
      {"progressive", Jpeg({size, 300, 300, 1, true, true, {}, 0, true})},
      {"progressive, flat", Jpeg({size, 300, 300, 1, true, false, {}, 0, true})},
      {"progressive, restarts", Jpeg({size, 300, 300, 1, true, true, {}, 1, true})},
      {"progressive, flat grey",
       test_support::Jpeg_Bytes(
           {.size = size, .colour = JCS_GRAYSCALE, .progressive = true, .arithmetic = true})},
      {"scans apart, small and flat",
       test_support::Jpeg_Bytes({.size = {16, 16}, .script = apart, .arithmetic = true})},
      {"progressive, small and flat grey",
       test_support::Jpeg_Bytes(
           {.size = {8, 8}, .colour = JCS_GRAYSCALE, .progressive = true, .arithmetic = true})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    long warnings = -1;
    const QImage decoded = Libjpeg_Decoded(c.bytes, &warnings);
    ASSERT_FALSE(decoded.isNull());
    ASSERT_EQ(warnings, 0);
    for (const bool pasted : {false, true}) {
      SCOPED_TRACE(pasted ? "pasted" : "file");
      const auto reader =
          test_support::Picture_Reader(c.bytes, Write("whole.jpg", c.bytes), pasted);
      const QImage image = reader->Read().image();
      ASSERT_FALSE(image.isNull()) << reader->error().toStdString();
      EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB32) == decoded);
    }
  }
}

// An arithmetic-coded scan with restart intervals cut short, the rest of the file after it,
// ends and is named: at the end of an interval its decoder looks for the restart marker in
// the zeros it is handed past the data, and took them for ever in a refinement of DC values
// (whose zeros had no limit). Read in a child whose CPU time is limited far above an honest
// reading (a few hundredths of a second), so that a reading that never ends fails here.
TEST_F(Jpeg_Reading, AnArithmeticScanCutBeforeItsRestartMarkersEnds) {
  const QByteArray whole = Jpeg({{600, 450}, 300, 300, 1, true, true, {}, 1, true});
  // Each scan of libjpeg's progression: where its data begins and ends, and whether it
  // refines DC values (its spectral selection begins at 0, its successive approximation
  // high bit is set).
  struct Scan {
    qsizetype data = 0, end = 0;
    bool refines_dc = false;
  };
  std::vector<Scan> scans;
  for (qsizetype at = whole.indexOf(kScan); at >= 0; at = whole.indexOf(kScan, at + 1)) {
    const int length = (uchar(whole[at + 2]) << 8) | uchar(whole[at + 3]);
    const int components = uchar(whole[at + 4]);
    const qsizetype selection = at + 5 + 2 * components;
    Scan scan{at + 2 + length, 0, whole[selection] == 0 && (uchar(whole[selection + 2]) >> 4) > 0};
    scan.end = scan.data;
    while (!(uchar(whole[scan.end]) == 0xFF && whole[scan.end + 1] != 0 &&
             (uchar(whole[scan.end + 1]) < 0xD0 || uchar(whole[scan.end + 1]) > 0xD7)))
      ++scan.end;
    scans.push_back(scan);
  }
  ASSERT_GT(scans.size(), 2u);
  for (size_t n = 0; n < scans.size(); ++n) {
    const Scan& scan = scans[n];
    SCOPED_TRACE(::testing::Message() << "scan " << n << (scan.refines_dc ? " (DC refined)" : ""));
    const QByteArray cut = whole.left((scan.data + scan.end) / 2) + whole.mid(scan.end);
    const test_support::Child_Result child = test_support::Run_In_Child([&] {
      const rlimit cpu{30, 40};
      setrlimit(RLIMIT_CPU, &cpu);
      Sized_Picture_Reader reader(cut);
      return reader.Read(reader.size()).image().isNull() ? reader.error().toUtf8()
                                                         : QByteArray("drawn");
    });
    ASSERT_TRUE(child.answered()) << child.describe().toStdString();
    EXPECT_TRUE(child.answer.contains("has damaged data")) << child.answer.toStdString();
  }
}

// The decoder keeps a progressive picture's coefficients within the memory it is given
// (libjpeg's max_memory_to_use; it has no file to put them in): the reader gives it what
// the bound of one reading leaves, which its header check keeps any file within.
TEST(Jpeg_Decoder, AProgressivePicturesCoefficientsKeepWithinTheMemoryGiven) {
  // 1,000 x 1,000 pixels in 4:2:0: 23,688 blocks of coefficients, 3 MB.
  QByteArray bytes = Jpeg({{1000, 1000}, 300, 300, 1, true});
  for (const long memory : {1L << 20, 16L << 20}) {
    SCOPED_TRACE(memory);
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    Jpeg_Decoder decoder(device);
    const bool started = decoder.Start(8, memory);
    EXPECT_EQ(started, memory > (4L << 20));
    if (!started) {
      EXPECT_EQ(decoder.Error().toStdString(),
                "would take more memory to decode than a picture may take");
    }
  }
}

// Fill bytes (0xFF) may stand before any marker, as many as a writer likes, in a scan's
// data before a restart marker too, or before the zero that makes an 0xFF data: each is
// handed to the decoder as it asks, the byte after the last held one read first (it may
// begin a marker) without moving what is held before it, and the picture is the one
// without them, as libjpeg reads it on its own (without a warning). Every byte it was
// handed moved up to 64 KB held after it: a run of 4 MB between two scans took 3.5 s to
// read, 16 MB 15 s. In an arithmetic-coded scan a fill byte before a restart marker was
// taken for a marker (the zeros that stand for one handed on in its place), and the file
// named damaged.
TEST(Jpeg_Decoder, FillBytesBeforeAMarkerAreHandedOnWithoutMovingWhatIsHeld) {
  const QSize size(120, 80);
  const QByteArray run(1 << 20, char(0xFF));
  const auto rows = [&](QByteArray bytes, qint64* moved) {
    QBuffer device(&bytes);
    EXPECT_TRUE(device.open(QIODevice::ReadOnly));
    Jpeg_Decoder decoder(device);
    QImage image(size, QImage::Format_RGB32);
    EXPECT_TRUE(decoder.Start(1, 64L << 20)) << decoder.Error().toStdString();
    for (int y = 0; y < size.height(); ++y) EXPECT_TRUE(decoder.Read_Row(image.scanLine(y))) << y;
    EXPECT_TRUE(decoder.Finish()) << decoder.Error().toStdString();
    *moved = decoder.Bytes_Moved();
    return image;
  };
  // `fill` before each restart marker (0xFF and a code from 0xD0 to 0xD7), or each 0xFF of
  // data (0xFF and a zero), from the first scan on, or before the first one alone.
  enum Before { Restarts, Data_Bytes };
  const auto before = [](const QByteArray& jpeg, const QByteArray& fill, Before what, bool each) {
    QByteArray out = jpeg.left(jpeg.indexOf(kScan));
    for (qsizetype at = out.size(); at < jpeg.size(); ++at) {
      const uchar code = at + 1 < jpeg.size() ? uchar(jpeg[at + 1]) : 0xFF;
      if (uchar(jpeg[at]) == 0xFF && (what == Restarts ? (code & 0xF8) == 0xD0 : code == 0)) {
        out += fill;
        if (!each) return out + jpeg.mid(at);
      }
      out += jpeg[at];
    }
    return out;
  };
  for (const bool arithmetic : {false, true}) {
    SCOPED_TRACE(arithmetic ? "arithmetic" : "Huffman");
    // Restart markers after each row of MCUs, in each scan.
    const QByteArray jpeg = Jpeg({size, 300, 300, 1, true, true, {}, 1, arithmetic});
    ASSERT_GT(jpeg.count("\xFF\xD0"), 5);
    ASSERT_GT(jpeg.count(QByteArray("\xFF\x00", 2)), 5);
    qint64 moved = 0;
    const QImage whole = rows(jpeg, &moved);
    const qsizetype last_scan = jpeg.lastIndexOf(kScan);
    const struct {
      const char* name;
      QByteArray bytes;
    } cases[] = {
        {"between scans", jpeg.left(last_scan) + run + jpeg.mid(last_scan)},
        {"before the end marker", jpeg.chopped(2) + run + jpeg.right(2)},
        {"one before each restart marker", before(jpeg, "\xFF", Restarts, true)},
        {"two before each restart marker", before(jpeg, "\xFF\xFF", Restarts, true)},
        {"a run before a restart marker", before(jpeg, run, Restarts, false)},
        {"one before each 0xFF of data", before(jpeg, "\xFF", Data_Bytes, true)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      long warnings = -1;
      ASSERT_TRUE(Libjpeg_Decoded(c.bytes, &warnings) == whole);
      ASSERT_EQ(warnings, 0);
      EXPECT_TRUE(rows(c.bytes, &moved) == whole);
      EXPECT_LT(moved, c.bytes.size() / 1000);
    }
  }
}

}  // namespace
