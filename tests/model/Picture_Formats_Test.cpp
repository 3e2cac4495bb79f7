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

}  // namespace
