// The picture formats read beside PNG and JPEG (WebP, TIFF, BMP, GIF, ICO, PNM): a reduced
// reading is the whole picture area-averaged, what a decoder holds is counted before it
// reads (or the file is refused, saying why), and every header that gives a size is read
// for it.

#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "model/Webp_Reading.h"
#include "support/Memory_Limit.h"
#include "support/Test_Support.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <webp/decode.h>
#include <webp/encode.h>

namespace {

using picture_reading::Webp_Facts;
using picture_reading::Webp_Rows;

// Blocks of saturated colours with sharp edges, crossed by 1-pixel black and white rules,
// and a translucent ramp when `alpha`.
QImage Detailed_Picture(QSize size, bool alpha) {
  QImage image(size, QImage::Format_ARGB32);
  const QRgb colours[4] = {qRgb(230, 20, 20), qRgb(20, 200, 40), qRgb(30, 40, 220),
                           qRgb(250, 230, 30)};
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      QRgb p = colours[(x / 37 + y / 29) % 4];
      if (x % 50 == 7 || y % 40 == 11) p = qRgb(0, 0, 0);
      if (x % 50 == 23 || y % 40 == 31) p = qRgb(255, 255, 255);
      line[x] = alpha ? qRgba(qRed(p), qGreen(p), qBlue(p), (x * 3 + y) % 256) : p;
    }
  }
  return image;
}

QByteArray Webp_Of(const QImage& image, bool lossless) {
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  uint8_t* out = nullptr;
  const auto* bgra = pixels.constBits();
  const int w = pixels.width(), h = pixels.height(), stride = int(pixels.bytesPerLine());
  const size_t size = lossless ? WebPEncodeLosslessBGRA(bgra, w, h, stride, &out)
                               : WebPEncodeBGRA(bgra, w, h, stride, 90, &out);
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  return bytes;
}

// libwebp's own decoding of the whole picture, premultiplied.
QImage Whole_Webp(const QByteArray& webp) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config) ||
      WebPGetFeatures(reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size()),
                      &config.input) != VP8_STATUS_OK)
    return {};
  QImage image(config.input.width, config.input.height, QImage::Format_ARGB32_Premultiplied);
  config.output.colorspace = MODE_bgrA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.bits();
  config.output.u.RGBA.stride = int(image.bytesPerLine());
  config.output.u.RGBA.size = size_t(image.sizeInBytes());
  if (WebPDecode(reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size()),
                 &config) != VP8_STATUS_OK)
    return {};
  return image;
}

QByteArray Le16(int n) {
  const char bytes[2] = {char(n & 0xFF), char((n >> 8) & 0xFF)};
  return QByteArray(bytes, 2);
}
QByteArray Le32(qint64 n) { return Le16(int(n & 0xFFFF)) + Le16(int((n >> 16) & 0xFFFF)); }

// A BMP whose pixels are run lengths of 8 bits: the header, a grey palette, and the end.
QByteArray Run_Length_Bmp(QSize size) {
  QByteArray palette;
  for (int i = 0; i < 256; ++i) palette += QByteArray(3, char(i)) + '\0';
  const QByteArray pixels("\0\1", 2);  // the end of the picture
  const int offset = 14 + 40 + int(palette.size());
  return "BM" + Le32(offset + pixels.size()) + Le32(0) + Le32(offset) + Le32(40) +
         Le32(size.width()) + Le32(size.height()) + Le16(1) + Le16(8) + Le32(1) +
         Le32(pixels.size()) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) + palette + pixels;
}

// An animated WebP: its extended header with the canvas, and the animation's chunk.
QByteArray Animated_Webp(QSize canvas) {
  const auto le24 = [](int n) { return Le16(n & 0xFFFF) + char((n >> 16) & 0xFF); };
  const QByteArray chunks = "VP8X" + Le32(10) + QByteArray("\x02\0\0\0", 4) +
                            le24(canvas.width() - 1) + le24(canvas.height() - 1) + "ANIM" +
                            Le32(6) + Le32(0) + Le16(0);
  return "RIFF" + Le32(4 + chunks.size()) + "WEBP" + chunks;
}

// A GIF whose first frame covers the screen and, when `restores`, puts the screen back as
// it was after it is shown.
QByteArray Gif_Of_Screen(QSize screen, bool restores) {
  QByteArray gif = "GIF89a" + Le16(screen.width()) + Le16(screen.height()) +
                   QByteArray("\x80\0\0\0\0\0\xFF\xFF\xFF", 9);
  gif += QByteArray("\x21\xF9\x04", 3) + char(restores ? 3 << 2 : 1 << 2) + QByteArray(3, '\0') +
         '\0';
  gif += "\x2C" + Le16(0) + Le16(0) + Le16(screen.width()) + Le16(screen.height()) + '\0';
  return gif + QByteArray("\x02\x02\x44\x01\x00\x3B", 6);
}

// An icon whose directory says 256 x 256 and whose picture is a PNG of `size`.
QByteArray Icon_Holding_Png(QSize size) {
  const QByteArray png = test_support::Png_Claiming_Size(size);
  return QByteArray("\0\0\1\0\1\0", 6) + QByteArray("\0\0\0\0", 4) + Le16(1) + Le16(32) +
         Le32(png.size()) + Le32(22) + png;
}

class Picture_Formats : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = folder_.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_EQ(out.write(bytes), bytes.size());
    return path;
  }
  QTemporaryDir folder_;
};

// A WebP read smaller is the whole picture area-averaged, pixel by pixel, however it was
// compressed: colour edges and 1-pixel rules too (libwebp's own scaler put them up to 120
// off).
TEST_F(Picture_Formats, AWebpReadSmallerIsTheWholePictureAreaAveraged) {
  const struct {
    const char* name;
    bool lossless, alpha;
  } kinds[] = {{"lossy", false, false},
               {"lossy, translucent", false, true},
               {"lossless", true, false},
               {"lossless, translucent", true, true}};
  const QSize sizes[] = {{150, 101}, {97, 61}, {300, 201}, {601, 403}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const QByteArray webp = Webp_Of(Detailed_Picture({601, 403}, kind.alpha), kind.lossless);
    const QImage whole = Whole_Webp(webp);
    ASSERT_FALSE(whole.isNull());
    const QString path = write(QStringLiteral("picture.webp"), webp);
    for (const QSize at : sizes) {
      SCOPED_TRACE(testing::Message() << at.width() << " x " << at.height());
      Sized_Picture_Reader reader(path);
      ASSERT_EQ(reader.size(), QSize(601, 403)) << reader.refusal();
      const Picture picture = reader.Read(at);
      ASSERT_EQ(picture.image().size(), at) << reader.error();
      EXPECT_LE(test_support::Largest_Difference(picture.image(), Area_Scaled(whole, at)), 1);
    }
  }
}

// The rows of a WebP decoded a band at a time are the rows of the whole picture, at every
// seam between bands, whatever the band's height.
TEST_F(Picture_Formats, AWebpsRowsInBandsAreTheWholePicturesRows) {
  for (const bool lossless : {false, true}) {
    for (const bool alpha : {false, true}) {
      SCOPED_TRACE(testing::Message() << (lossless ? "lossless" : "lossy")
                                      << (alpha ? ", translucent" : ""));
      const QByteArray webp = Webp_Of(Detailed_Picture({203, 157}, alpha), lossless);
      const QImage whole = Whole_Webp(webp);
      for (const int band : {2, 10, 64}) {
        SCOPED_TRACE(testing::Message() << band << " rows a band");
        QBuffer device;
        device.setData(webp);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const Webp_Facts facts = picture_reading::webp_facts(device);
        ASSERT_EQ(facts.size, QSize(203, 157));
        Webp_Rows rows(device, facts, band);
        std::vector<QRgb> row(203);
        for (int y = 0; y < 157; ++y) {
          ASSERT_TRUE(rows.Next(row.data())) << "row " << y << ": " << rows.error();
          const auto* want = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
          for (int x = 0; x < 203; ++x)
            ASSERT_EQ(row[size_t(x)], want[x]) << "row " << y << ", column " << x;
        }
        EXPECT_FALSE(rows.Next(row.data()));
      }
    }
  }
}

// A header that gives a size is read for it, whatever the decoder: a file too large is
// refused for what it is (such files were refused as "giving no picture size").
TEST_F(Picture_Formats, AFileIsRefusedForItsRealReason) {
  const QString whole = QStringLiteral("which is decoded whole before it is reduced and would take");
  const struct {
    const char* name;
    QByteArray bytes;
    QStringList why;
  } cases[] = {
      {"run-lengths.bmp",
       Run_Length_Bmp({30000, 30000}),
       {"it is a BMP of 30,000 x 30,000 pixels, more than the 250 million a BMP is read up to"}},
      {"run-lengths-within.bmp",
       Run_Length_Bmp({20000, 12000}),
       {"it is a BMP of 20,000 x 12,000 pixels, " + whole, "more than the 256 MB"}},
      {"wide.pbm",
       QByteArray("P4\n# a comment\n65535 15000\n") + QByteArray(64, '\0'),
       {"it is a PBM of 65,535 x 15,000 pixels, more than the 250 million a PBM is read up to"}},
      {"animated.webp",
       Animated_Webp({16383, 16383}),
       {"it is a WebP of 16,383 x 16,383 pixels, more than the 250 million a WebP is read up to"}},
      {"animated-within.webp",
       Animated_Webp({7000, 7000}),
       {"it is a WebP of 7,000 x 7,000 pixels, " + whole, "more than the 256 MB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(write(QString::fromLatin1(c.name), c.bytes));
    EXPECT_FALSE(reader.size().isValid());
    for (const QString& part : c.why)
      EXPECT_TRUE(reader.refusal().contains(part)) << reader.refusal() << "\nlacks: " << part;
  }
}

// What a decoder holds besides the picture it makes is counted before it reads: a GIF's
// screen kept while a frame that puts it back is shown, an icon's PNG at its own size (not
// the directory's). A reading that would pass the bound so is refused, saying so.
TEST_F(Picture_Formats, WhatADecoderHoldsIsCountedBeforeItReads) {
  const qint64 mb = 1 << 20;
  const struct {
    const char* name;
    QByteArray bytes;
    qint64 holds;     // at least, at any size
    QString refused;  // empty: read
  } cases[] = {
      {"screen.gif", Gif_Of_Screen({5000, 5000}, false), 4 * 25'000'000, {}},
      {"restoring.gif", Gif_Of_Screen({5000, 5000}, true), 8 * 25'000'000, {}},
      {"restoring-large.gif",
       Gif_Of_Screen({7000, 7000}, true),
       0,
       "it is a GIF of 7,000 x 7,000 pixels, which is decoded whole before it is reduced and "
       "would take 398 MB"},
      {"small.ico", Icon_Holding_Png({2000, 1500}), 4 * 3'000'000, {}},
      {"large.ico",
       Icon_Holding_Png({8000, 7900}),
       0,
       "it is an ICO of 8,000 x 7,900 pixels, which is decoded whole before it is reduced and "
       "would take 272 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(write(QString::fromLatin1(c.name), c.bytes));
    if (!c.refused.isEmpty()) {
      EXPECT_TRUE(reader.refusal().startsWith(c.refused)) << reader.refusal();
      continue;
    }
    ASSERT_TRUE(reader.size().isValid()) << reader.refusal();
    EXPECT_GE(reader.Reading_Bytes({1, 1}), c.holds) << reader.Reading_Bytes({1, 1}) / mb << " MB";
    EXPECT_LE(reader.Reading_Bytes(reader.size()), Sized_Picture_Reader::Max_Reading_Bytes);
  }
}

}  // namespace
