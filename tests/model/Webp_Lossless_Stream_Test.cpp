// Lossless WebP streams written bit by bit: the walk over a stream's header finds what
// libwebp's decoder builds for it (its colour cache, every group of prefix codes its map
// names), and a picture is counted as libwebp decodes its stream, wherever its chunk says
// the stream ends; an animation's frames are counted as what each is, at the size its
// stream says.

#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "model/Webp_Lossless_Header.h"
#include "support/Webp_Writer.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <webp/encode.h>

namespace {

using picture_reading::Lossless_Header;
using test_support::Frame_Chunks;
using test_support::Lossless_Start;
using test_support::Lossless_Stream;
using test_support::Lossless_Stream_Bytes;
using test_support::Lossy_Header_Chunk;
using test_support::Many_Groups_Stream;
using test_support::Webp_Animation;
using test_support::Webp_Chunk;
using test_support::Webp_Riff;

Lossless_Header Walk(const QByteArray& stream, QSize size) {
  QBuffer device;
  device.setData(stream);
  EXPECT_TRUE(device.open(QIODevice::ReadOnly));
  return picture_reading::lossless_header(device, 0, stream.size(), size);
}

// The walk reads a stream's colour cache and every group of codes its map names, the last
// too (its codes decide how many bytes a pixel the decoder of an alpha holds), and says a
// header is not read when libwebp refuses it: a cache of no bits or of more than 11, a
// stream that ends before its last group's codes (whose tables libwebp has already made:
// they are counted).
TEST(Webp_Lossless_Header, IsReadAsFarAsLibwebpReadsIt) {
  const struct {
    const char* name;
    Lossless_Stream stream;
    bool read;
    int cache_bits;
    qint64 groups, named_groups;
    bool one_symbol_rba;
  } cases[] = {
      {"one group", {}, true, 0, 1, 1, true},
      {"a cache of 11 bits", {.cache_bits = 11}, true, 11, 1, 1, true},
      {"a cache of 1 bit", {.cache_bits = 1}, true, 1, 1, 1, true},
      {"a cache of 12 bits", {.cache_bits = 12}, false, 0, 0, 0, true},
      {"a cache of no bits", {.cache_bits = 0}, false, 0, 0, 0, true},
      {"three groups, the last reading bits for red",
       {.map = {0, 1, 2}, .groups = 3, .two_symbol_red_group = 2},
       true,
       0,
       3,
       3,
       false},
      {"groups 0 and 2 named", {.map = {2, 0}, .groups = 3}, true, 0, 3, 2, true},
      {"three groups, the last one's codes missing",
       {.map = {0, 1, 2}, .groups = 3, .written_groups = 2},
       false,
       0,
       3,
       3,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = 4 * std::max<int>(1, int(c.stream.map.size()));
    const Lossless_Header header = Walk(Lossless_Stream_Bytes(c.stream), QSize(width, 4));
    EXPECT_EQ(header.read, c.read);
    if (c.read) {
      EXPECT_EQ(header.cache_bits, c.cache_bits);
    }
    EXPECT_EQ(header.groups, c.groups);
    EXPECT_EQ(header.named_groups, c.named_groups);
    EXPECT_EQ(header.one_symbol_rba, c.one_symbol_rba);
  }
}

// ---- Files ---------------------------------------------------------------------------

// The extended header of a picture of `size`, with an alpha when `alpha`.
QByteArray Extended(QSize size, bool alpha) {
  const auto le24 = [](int n) { return test_support::Webp_Le32(quint32(n)).left(3); };
  return Webp_Chunk("VP8X", QByteArray(1, alpha ? '\x10' : '\0') + QByteArray(3, '\0') +
                                le24(size.width() - 1) + le24(size.height() - 1));
}

// A lossless WebP is counted as libwebp decodes its stream: to the end of the file's data,
// however short its chunk says it is, in a file of one chunk and after an extended header
// alike (one whose chunk said 5 bytes, its header only, was counted as holding no prefix
// codes, and read while libwebp made all their tables). A compressed alpha is counted as
// far as its chunk goes, the last alpha chunk, which libwebp decodes. These streams name
// 16,384 groups of codes with a cache of 11 bits: libwebp makes 328 MB of tables for them.
TEST(Webp_Lossless_Stream, APictureIsCountedAsLibwebpDecodesItsStream) {
  const QSize size(512, 512);
  std::vector<int> map(128 * 128);
  for (size_t i = 0; i < map.size(); ++i) map[i] = int(i);
  const QByteArray stream =
      Lossless_Stream_Bytes({.cache_bits = 11, .map = map, .groups = int(map.size())});
  const QByteArray lossless = Lossless_Start(size) + stream;
  const QByteArray alpha = '\x01' + stream;  // compressed, not filtered
  const QByteArray plain_alpha = '\0' + QByteArray(512 * 512, '\x80');
  const QString refused_lossless =
      QStringLiteral("it is a lossless WebP of 512 x 512 pixels, whose decoding would take");
  const QString refused_lossy =
      QStringLiteral("it is a WebP of 512 x 512 pixels, whose decoding would take");
  const struct {
    const char* name;
    QByteArray bytes;
    QString refused;  // empty: read
  } cases[] = {
      {"its chunk's own length", Webp_Riff(Webp_Chunk("VP8L", lossless)), refused_lossless},
      {"its chunk said to hold its header only", Webp_Riff(Webp_Chunk("VP8L", lossless, 5)),
       refused_lossless},
      {"its chunk said to be empty", Webp_Riff(Webp_Chunk("VP8L", lossless, 0)), refused_lossless},
      // libwebp makes every group's tables before it reads their codes.
      {"its last groups' codes cut off", Webp_Riff(Webp_Chunk("VP8L", lossless.chopped(1000))),
       refused_lossless},
      {"extended, its chunk said to hold its header only",
       Webp_Riff(Extended(size, false) + Webp_Chunk("VP8L", lossless, 5)), refused_lossless},
      {"extended, its chunk said to hold its header only, a chunk after it",
       Webp_Riff(Extended(size, false) + Webp_Chunk("VP8L", lossless, 5) +
                 Webp_Chunk("EXIF", "Exif")),
       refused_lossless},
      {"lossy, its alpha the stream",
       Webp_Riff(Extended(size, true) + Webp_Chunk("ALPH", alpha) + Lossy_Header_Chunk(size)),
       refused_lossy},
      {"lossy, its alpha the stream after another",
       Webp_Riff(Extended(size, true) + Webp_Chunk("ALPH", plain_alpha) +
                 Webp_Chunk("ALPH", alpha) + Lossy_Header_Chunk(size)),
       refused_lossy},
      {"lossy, its alpha the stream before another",
       Webp_Riff(Extended(size, true) + Webp_Chunk("ALPH", alpha) +
                 Webp_Chunk("ALPH", plain_alpha) + Lossy_Header_Chunk(size)),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(c.bytes);
    if (c.refused.isEmpty()) {
      EXPECT_EQ(reader.size(), size) << reader.refusal().toStdString();
      EXPECT_LE(reader.Reading_Bytes(size), Sized_Picture_Reader::Max_Reading_Bytes);
      continue;
    }
    EXPECT_FALSE(reader.size().isValid());
    EXPECT_TRUE(reader.refusal().startsWith(c.refused)) << reader.refusal().toStdString();
  }
}

// An animation goes to Qt's reader, which decodes each frame whole with libwebp: what
// libwebp holds for a frame is counted as it is for a still picture, a lossless frame's
// stream and a lossy frame's compressed alpha, in any frame (an animation was counted as
// its canvas alone, and its frame of 16,384 groups of codes with a cache of 11 bits given
// to Qt while libwebp made 328 MB of tables). One whose frames take more than a reading may
// hold is refused; one that fits is read with its frame's decoding counted, and what the
// demuxer keeps of each frame.
TEST(Webp_Lossless_Stream, AnAnimationsFramesAreCountedAsStillsAre) {
  const QSize size(512, 512);
  // A map of 128 x 128 groups naming `groups` of them.
  const auto stream = [](int groups) {
    std::vector<int> map(128 * 128);
    for (size_t i = 0; i < map.size(); ++i) map[i] = int(i) % groups;
    return Lossless_Stream_Bytes({.cache_bits = 11, .map = map, .groups = groups});
  };
  const QByteArray large = Webp_Chunk("VP8L", Lossless_Start(size) + stream(16384));
  const QByteArray small = Webp_Chunk("VP8L", Lossless_Start(size) + Lossless_Stream_Bytes({}));
  const QByteArray lossy_alpha = Webp_Chunk("ALPH", '\x01' + stream(16384)) +
                                 Lossy_Header_Chunk(size);  // compressed, not filtered
  const QString refused = QStringLiteral(
      "it is a WebP of 512 x 512 pixels, which is decoded whole before it is reduced and would "
      "take");
  const qint64 mb = 1 << 20;
  const struct {
    const char* name;
    QList<QByteArray> frames;
    bool refused;
    qint64 counted = 0;  // at least, when it is read
  } cases[] = {
      {"a lossless frame", {large}, true},
      {"a small frame, then a lossless one", {small, large}, true},
      {"a lossy frame with a compressed alpha", {small, lossy_alpha}, true},
      // 4,096 groups: some 82 MB of tables.
      {"a lossless frame that fits",
       {small, Webp_Chunk("VP8L", Lossless_Start(size) + stream(4096))},
       false,
       80 * mb},
      {"small frames", {small, small}, false},
      // Each was taken as the largest stream of its size past a thousand million pixels.
      {"small frames of more than a thousand million pixels", QList<QByteArray>(3815, small),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(Webp_Animation(size, size, c.frames));
    if (c.refused) {
      EXPECT_FALSE(reader.size().isValid());
      EXPECT_TRUE(reader.refusal().startsWith(refused)) << reader.refusal().toStdString();
      continue;
    }
    ASSERT_EQ(reader.size(), size) << reader.refusal().toStdString();
    EXPECT_GE(reader.Reading_Bytes(size), c.counted) << reader.Reading_Bytes(size) / mb << " MB";
    EXPECT_LE(reader.Reading_Bytes(size), Sized_Picture_Reader::Max_Reading_Bytes);
  }
  // An animation whose frame libwebp encoded is read, its frame counted.
  QImage picture(64, 48, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgba(x * 4, y * 5, (x ^ y) * 3, 255));
  uint8_t* encoded = nullptr;
  const size_t encoded_size =
      WebPEncodeLosslessBGRA(picture.constBits(), picture.width(), picture.height(),
                             int(picture.bytesPerLine()), &encoded);
  const QByteArray still(reinterpret_cast<const char*>(encoded), qsizetype(encoded_size));
  WebPFree(encoded);
  ASSERT_TRUE(still.startsWith("RIFF"));
  Sized_Picture_Reader reader(Webp_Animation(picture.size(), picture.size(), {still.mid(12)}));
  EXPECT_GE(reader.Reading_Bytes(picture.size()), 4 * 64 * 48 * 2);
  const QImage read = reader.Read().image();
  ASSERT_EQ(read.size(), picture.size()) << reader.error().toStdString();
  EXPECT_EQ(read.pixel(13, 7), picture.pixel(13, 7));
}

// ---- Animations -----------------------------------------------------------------------

// Four flat quadrants (a translucent one when `alpha`).
const QRgb kQuadrants[4] = {qRgb(220, 30, 30), qRgb(30, 200, 60), qRgb(40, 50, 210),
                            qRgb(240, 220, 40)};
QImage Quadrants(QSize size, bool alpha) {
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const QRgb colour = kQuadrants[(y * 2 / size.height()) * 2 + x * 2 / size.width()];
      image.setPixel(x, y,
                     alpha && x < size.width() / 2 && y < size.height() / 2
                         ? qRgba(qRed(colour), qGreen(colour), qBlue(colour), 128)
                         : colour);
    }
  return image;
}

// A long animation is read within its real memory: each frame counted as what it is,
// however many frames come before it (past a thousand million pixels of frames each was
// counted as the largest lossless stream of its size, and a 19-second clip of 1,920 x
// 1,080 refused as taking 1,299 MB), lossy frames, lossless ones and lossy ones with an
// alpha alike. It is read with its first frame's pixels.
TEST(Webp_Animation, ALongAnimationIsReadWithinItsRealMemory) {
  const struct {
    const char* name;
    QSize size;
    bool lossless, alpha;
    int frames;
  } cases[] = {
      {"483 lossy frames of 1,920 x 1,080", {1920, 1080}, false, false, 483},
      {"483 lossless frames of 1,920 x 1,080", {1920, 1080}, true, false, 483},
      {"1,086 lossy frames of 1,280 x 720 with an alpha", {1280, 720}, false, true, 1086},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray frame = Frame_Chunks(Quadrants(c.size, c.alpha), c.lossless);
    ASSERT_FALSE(frame.isEmpty());
    Sized_Picture_Reader reader(Webp_Animation(c.size, c.size, QList<QByteArray>(c.frames, frame)));
    EXPECT_EQ(reader.size(), c.size) << reader.refusal().toStdString();
    if (reader.size() != c.size) continue;
    EXPECT_LE(reader.Reading_Bytes(c.size), Sized_Picture_Reader::Max_Reading_Bytes);
    const QSize at = c.size / 8;
    const QImage read = reader.Read(at).image();
    EXPECT_EQ(read.size(), at) << reader.error().toStdString();
    if (read.size() != at) continue;
    for (int q = 0; q < 4; ++q) {
      const QRgb want = c.alpha && q == 0 ? qPremultiply(qRgba(220, 30, 30, 128)) : kQuadrants[q];
      const QRgb got = read.pixel((q % 2) * at.width() / 2 + at.width() / 4,
                                  (q / 2) * at.height() / 2 + at.height() / 4);
      for (const int shift : {0, 8, 16, 24})
        EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 8)
            << "quadrant " << q << ": " << std::hex << got << " for " << want;
    }
  }
}

// The frames' streams are walked within a number of steps (a stream of many groups of
// codes takes time with every symbol of their alphabets), and a frame past them is bounded
// by its size and its length without a walk: a frame of 16,384 groups is refused there as
// it is when walked, as a lossy frame whose alpha holds them is, while a frame libwebp
// encoded is read (each was taken as the largest stream of its size).
TEST(Webp_Animation, AFramePastTheWalksStepsIsBoundedWithoutAWalk) {
  const QSize canvas(1024, 1024), small(256, 256), large(512, 512);
  // Some 10 million steps each (4,096 groups, 82 MB of tables): the walk's steps are spent
  // by the eighth.
  const QList<QByteArray> spending(
      12, Webp_Chunk("VP8L", Lossless_Start(small) + Many_Groups_Stream(small, true)));
  const QByteArray groups = Many_Groups_Stream(large);
  const QByteArray lossless = Webp_Chunk("VP8L", Lossless_Start(large) + groups);
  const QByteArray lossy_alpha = Webp_Chunk("ALPH", '\x01' + groups) + Lossy_Header_Chunk(large);
  const QByteArray encoded = Frame_Chunks(Quadrants(canvas, false), true);
  const struct {
    const char* name;
    QList<QByteArray> after;
    bool refused;
  } cases[] = {
      {"no frame after them", {}, false},
      {"a lossless frame of 16,384 groups after them", {lossless}, true},
      {"a lossy frame whose alpha holds 16,384 groups after them", {lossy_alpha}, true},
      {"a lossless frame libwebp encoded after them", {encoded}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(Webp_Animation(canvas, canvas, spending + c.after));
    if (c.refused) {
      EXPECT_FALSE(reader.size().isValid());
      EXPECT_TRUE(reader.refusal().startsWith(
          "it is a WebP of 1,024 x 1,024 pixels, which is decoded whole before it is reduced "
          "and would take"))
          << reader.refusal().toStdString();
    } else {
      EXPECT_EQ(reader.size(), canvas) << reader.refusal().toStdString();
      EXPECT_LE(reader.Reading_Bytes(canvas), Sized_Picture_Reader::Max_Reading_Bytes);
    }
  }
}

// A frame is counted at the size its stream says, whatever its ANMF header says (libwebp
// decodes the stream at its own size): a 1,024 x 1,024 stream of 65,536 groups of codes in
// a frame said to be 16 x 16, 1 x 1 or 1,024 x 1, or as the alpha of a lossy frame said to
// be 16 x 16, is refused on every road: the file, its bytes pasted and a frame's pixels
// (it was counted at its frame's size and read while libwebp made 1.3 GB of tables).
TEST(Webp_Animation, AFrameIsCountedAtTheSizeItsStreamSays) {
  const QSize canvas(1024, 1024);
  const QByteArray groups = Many_Groups_Stream(canvas);
  const QByteArray lossless = Webp_Chunk("VP8L", Lossless_Start(canvas) + groups);
  const QByteArray lossy_alpha = Webp_Chunk("ALPH", '\x01' + groups) + Lossy_Header_Chunk(canvas);
  const struct {
    const char* name;
    QSize framed;
    QByteArray frame;
  } cases[] = {
      {"lossless in 16 x 16", {16, 16}, lossless},
      {"lossless in 1 x 1", {1, 1}, lossless},
      {"lossless in 1,024 x 1", {1024, 1}, lossless},
      {"the alpha of a lossy frame in 16 x 16", {16, 16}, lossy_alpha},
  };
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("animation.webp"));
  const QString refused = QStringLiteral(
      "it is a WebP of 1,024 x 1,024 pixels, which is decoded whole before it is reduced and "
      "would take");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = Webp_Animation(canvas, c.framed, {c.frame});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    QString why;
    EXPECT_TRUE(Picture::fromFile(path, Picture::Max_Pixels, nullptr, &why).isNull());
    EXPECT_TRUE(why.startsWith(refused)) << why.toStdString();
    Sized_Picture_Reader pasted(bytes);
    EXPECT_TRUE(pasted.refusal().startsWith(refused)) << pasted.refusal().toStdString();
    Sized_Picture_Reader framed(path);
    EXPECT_TRUE(framed.Read(QSize(64, 64)).isNull());
    EXPECT_TRUE(framed.error().startsWith(refused)) << framed.error().toStdString();
  }
}

// An animation whose canvas alone takes more than a reading may hold is refused at once,
// its frames not walked (a canvas of 16,383 x 16,383 with three frames took seconds to be
// refused, each frame's stream walked first): what it is said to take is its canvas's and
// the file's, as of a file whose frames are chunks of no meaning, whatever its frames hold.
TEST(Webp_Animation, ACanvasRefusedAloneIsRefusedBeforeItsFramesAreWalked) {
  const QSize canvas(10000, 10000), frame(1024, 1024);
  const QByteArray groups = Webp_Chunk("VP8L", Lossless_Start(frame) + Many_Groups_Stream(frame));
  const QByteArray animation = Webp_Animation(canvas, frame, {groups, groups});
  const QString alone =
      Sized_Picture_Reader(QByteArray(animation).replace("ANMF", "XNMF")).refusal();
  ASSERT_TRUE(alone.startsWith("it is a WebP of 10,000 x 10,000 pixels, which is decoded whole"))
      << alone.toStdString();
  EXPECT_EQ(Sized_Picture_Reader(animation).refusal().toStdString(), alone.toStdString());
}

}  // namespace
