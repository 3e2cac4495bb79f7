// PNG files of every kind, read whole and smaller, interlaced or not, as a card shows them:
// every row and pass of the picture counts in the reduced picture, 16-bit samples are scaled
// (not cut), chunks a card does not use are neither inflated nor kept, a damaged file gives
// no picture, and every file is read as what its bytes are, whatever its name says.

#include "model/Painting_Support.h"
#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "support/Large_Pictures.h"
#include "support/Memory_Limit.h"
#include "support/Stderr_Capture.h"
#include "support/Test_Support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

namespace {

enum class Colours { Grey, Grey_Alpha, Palette, Rgb, Rgba };

struct Png_Kind {
  const char* name;
  Colours colours;
  int depth = 8;  // 8 or 16 (not for a palette)
};

const Png_Kind kKinds[] = {
    {"grey", Colours::Grey},
    {"grey and alpha", Colours::Grey_Alpha},
    {"palette with transparency", Colours::Palette},
    {"RGB", Colours::Rgb},
    {"RGBA", Colours::Rgba},
    {"16-bit grey", Colours::Grey, 16},
    {"16-bit grey and alpha", Colours::Grey_Alpha, 16},
    {"16-bit RGB", Colours::Rgb, 16},
    {"16-bit RGBA", Colours::Rgba, 16},
};

bool has_alpha(Colours c) {
  return c == Colours::Grey_Alpha || c == Colours::Rgba || c == Colours::Palette;
}

// A palette of 256 colours, each with its own opacity.
QRgb palette_entry(int i) {
  return qRgba((i * 97 + 13) % 256, (i * 59 + 101) % 256, (i * 151 + 7) % 256, (i * 37 + 40) % 256);
}
int palette_index(int x, int y) { return (x * 11 + y * 71) % 256; }

// The picture a kind holds, in 8 bits a sample: every row and every column of its own
// colour, changing much from one row to the next, so that a row taken from elsewhere (or
// left out) shows in any reduction.
QImage Source(QSize size, Colours colours) {
  QImage image(size, QImage::Format_ARGB32);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const int r = (y * 53 + x) % 256, g = (x * 29 + y * 7) % 256, b = (x * y + 3 * y) % 256;
      const int a = (x * 13 + y * 97 + 30) % 256;
      switch (colours) {
        case Colours::Grey: line[x] = qRgb(r, r, r); break;
        case Colours::Grey_Alpha: line[x] = qRgba(r, r, r, a); break;
        case Colours::Palette: line[x] = palette_entry(palette_index(x, y)); break;
        case Colours::Rgb: line[x] = qRgb(r, g, b); break;
        case Colours::Rgba: line[x] = qRgba(r, g, b, a); break;
      }
    }
  }
  return image;
}

// A 16-bit sample whose 8-bit value, scaled (v / 257 rounded), is `v`, and whose high byte
// alone is another (0x10FF for 17, 0xEF00 for 238): a decoder that cuts 16-bit samples to
// their high byte is one off.
quint16 wide(int v) {
  if (v == 0) return 0;
  if (v == 255) return 0xFFFF;
  return quint16(v < 128 ? v * 256 - 1 : (v + 1) * 256);
}

// `picture` (as Source gives it) written as a PNG of the kind, interlaced or not, with the
// resolution of 300 dpi.
QByteArray Png_Of(const QImage& picture, const Png_Kind& kind, bool interlaced) {
  QByteArray bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, size_t length) {
        static_cast<QByteArray*>(png_get_io_ptr(p))
            ->append(reinterpret_cast<const char*>(data), qsizetype(length));
      },
      nullptr);
  png_set_compression_level(png, 1);
  const int type = kind.colours == Colours::Grey         ? PNG_COLOR_TYPE_GRAY
                   : kind.colours == Colours::Grey_Alpha ? PNG_COLOR_TYPE_GRAY_ALPHA
                   : kind.colours == Colours::Palette    ? PNG_COLOR_TYPE_PALETTE
                   : kind.colours == Colours::Rgb        ? PNG_COLOR_TYPE_RGB
                                                         : PNG_COLOR_TYPE_RGBA;
  const int w = picture.width(), h = picture.height();
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), kind.depth, type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
  if (kind.colours == Colours::Palette) {
    std::array<png_color, 256> entries{};
    std::array<png_byte, 256> opacities{};
    for (int i = 0; i < 256; ++i) {
      const QRgb c = palette_entry(i);
      entries[size_t(i)] = {png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))};
      opacities[size_t(i)] = png_byte(qAlpha(c));
    }
    png_set_PLTE(png, info, entries.data(), 256);
    png_set_tRNS(png, info, opacities.data(), 256, nullptr);
  }
  png_write_info(png, info);
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  std::vector<png_byte> row(size_t(w) * 8);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < h; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
      png_byte* at = row.data();
      const auto put = [&](int v) {
        if (kind.depth == 16) {
          const quint16 s = wide(v);
          *at++ = png_byte(s >> 8);
          *at++ = png_byte(s & 0xFF);
        } else {
          *at++ = png_byte(v);
        }
      };
      for (int x = 0; x < w; ++x) {
        const QRgb c = line[x];
        switch (kind.colours) {
          case Colours::Grey: put(qRed(c)); break;
          case Colours::Grey_Alpha: put(qRed(c)), put(qAlpha(c)); break;
          case Colours::Palette: *at++ = png_byte(palette_index(x, y)); break;
          case Colours::Rgb: put(qRed(c)), put(qGreen(c)), put(qBlue(c)); break;
          case Colours::Rgba: put(qRed(c)), put(qGreen(c)), put(qBlue(c)), put(qAlpha(c)); break;
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// A chunk as a PNG stores it: length, type, data and CRC.
QByteArray Chunk(const char* type, const QByteArray& data) {
  QByteArray chunk(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), chunk.data());
  chunk += QByteArray(type, 4) + data;
  const quint32 crc =
      quint32(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4),
                    reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
  QByteArray tail(4, '\0');
  qToBigEndian<quint32>(crc, tail.data());
  return chunk + tail;
}

// The PNG with `before` put after its header and `after` before its end.
QByteArray With_Chunks(const QByteArray& png, const QByteArray& before, const QByteArray& after) {
  const qsizetype end = png.size() - 12;  // IEND: no data
  return png.left(33) + before + png.mid(33, end - 33) + after + png.mid(end);
}

// `bytes` of zeros deflated (a zlib stream): a few KB for a few MB.
QByteArray Deflated_Zeros(int bytes) { return qCompress(QByteArray(bytes, '\0'), 9).mid(4); }

QString Written(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
  const QString path = folder.filePath(name);
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return {};
  return path;
}

// Every kind, interlaced or not, read at its own size is the picture; read smaller, it is the
// picture area-averaged, pixel by pixel. An interlaced picture read at half its height or less
// took the rows of its last pass alone (up to 124 off, alpha 112); 16-bit samples cut to their
// high byte are one off.
TEST(Png_Reading, EveryKindIsThePictureAreaAveraged) {
  const QSize size(300, 200);
  const QSize sizes[] = {{300, 200}, {150, 101}, {150, 100}, {299, 199}, {97, 61}, {1, 1}};
  for (const Png_Kind& kind : kKinds) {
    const QImage source = Source(size, kind.colours);
    for (const bool interlaced : {false, true}) {
      const QByteArray png = Png_Of(source, kind, interlaced);
      ASSERT_FALSE(png.isEmpty());
      for (const QSize at : sizes) {
        SCOPED_TRACE(testing::Message() << kind.name << (interlaced ? ", interlaced" : "")
                                        << ", read at " << at.width() << " x " << at.height());
        Sized_Picture_Reader reader(png);
        ASSERT_EQ(reader.size(), size) << reader.refusal().toStdString();
        const Picture picture = reader.Read(at);
        ASSERT_FALSE(picture.isNull()) << reader.error().toStdString();
        ASSERT_EQ(picture.image().size(), at);
        EXPECT_EQ(picture.image().hasAlphaChannel(), has_alpha(kind.colours));
        // Its size in points stays the whole picture's (300 dpi).
        EXPECT_NEAR(picture.size().width(), 72.0, 0.01);
        EXPECT_NEAR(picture.size().height(), 48.0, 0.01);
        const QImage want = at == size ? source : Area_Scaled(source, at);
        // The sums of an interlaced picture's passes are kept in 1/256 of a level.
        const int tolerance = interlaced && at != size ? 1 : 0;
        EXPECT_LE(test_support::Largest_Difference(picture.image(), want), tolerance);
      }
    }
  }
}

// A picture with black rules one pixel high on rows 100 and 151, read for a frame of half its
// size: each rule is half the rows it falls in, at 128. Read from the last pass alone, the
// first rule was gone (255) and the second black (0).
TEST(Png_Reading, RulesOfOneRowAreHalfTheRowTheyFallIn) {
  QImage ruled(300, 200, QImage::Format_ARGB32);
  ruled.fill(Qt::white);
  for (const int y : {100, 151})
    for (int x = 0; x < ruled.width(); ++x) ruled.setPixel(x, y, qRgb(0, 0, 0));
  Sized_Picture_Reader reader(Png_Of(ruled, {"RGB", Colours::Rgb}, true));
  const Picture picture = reader.Read(QSize(150, 100));
  ASSERT_FALSE(picture.isNull()) << reader.error().toStdString();
  for (int y = 0; y < 100; ++y) {
    const int want = y == 50 || y == 75 ? 128 : 255;
    EXPECT_NEAR(qRed(picture.image().pixel(75, y)), want, 1) << "row " << y;
  }
}

// A large interlaced picture of one colour read at a few pixels is that colour, within one
// level, as a picture that is not interlaced is: each pass row's share was rounded into the
// 16-bit sums before it was added (one grey level 10 of 4,000 x 3,000 read at 1 x 1 gave 6).
TEST(Png_Reading, AnInterlacedPictureOfOneColourIsThatColourAtAFewPixels) {
  const struct {
    QSize size;
    QRgb colour;
  } cases[] = {
      {{4000, 3000}, qRgb(10, 10, 10)},
      {{4000, 3000}, qRgb(200, 200, 200)},
      {{3001, 2999}, qRgb(12, 243, 84)},
  };
  for (const auto& c : cases) {
    QImage flat(c.size, QImage::Format_ARGB32);
    flat.fill(c.colour);
    const QByteArray png = Png_Of(flat, {"RGB", Colours::Rgb}, true);
    ASSERT_FALSE(png.isEmpty());
    for (const QSize at : {QSize(1, 1), QSize(2, 2), QSize(3, 2), QSize(7, 5)}) {
      SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height() << " of "
                                      << QColor(c.colour).name().toStdString() << ", read at "
                                      << at.width() << " x " << at.height());
      Sized_Picture_Reader reader(png);
      const QImage image = reader.Read(at).image();
      ASSERT_EQ(image.size(), at) << reader.error().toStdString();
      QImage want(at, QImage::Format_RGB32);
      want.fill(c.colour);
      EXPECT_LE(test_support::Largest_Difference(image, want), 1);
    }
  }
}

// The orientation of a PNG's Exif chunk (eXIf, before the picture's data: a TIFF structure
// as in a JPEG's Exif) is applied, a SHORT or a LONG, in either byte order, on every road (it
// was not: the picture was drawn on its side).
TEST(Png_Reading, TheOrientationOfItsExifChunkIsApplied) {
  const auto exif = [](bool little, int type, int orientation) {
    QByteArray tiff = little ? QByteArray("II*\0\x08\0\0\0\x01\0\x12\x01", 12)
                             : QByteArray("MM\0*\0\0\0\x08\0\x01\x01\x12", 12);
    const auto put = [&](quint32 v, int bytes) {
      for (int i = 0; i < bytes; ++i)
        tiff += char((v >> (8 * (little ? i : bytes - 1 - i))) & 0xFF);
    };
    put(quint32(type), 2);
    put(1, 4);
    if (type == 3) {
      put(quint32(orientation), 2);
      put(0, 2);
    } else {
      put(quint32(orientation), 4);
    }
    put(0, 4);  // no next directory
    return tiff;
  };
  const test_support::Quadrant_Colours colours = {qRgb(220, 30, 30), qRgb(30, 200, 60),
                                                  qRgb(40, 50, 210), qRgb(240, 220, 40)};
  QImage picture(64, 48, QImage::Format_ARGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      picture.setPixel(x, y, test_support::Quadrant_Colour(colours, picture.size(), x, y));
  const QByteArray png = Png_Of(picture, {"RGB", Colours::Rgb}, false);
  const struct {
    const char* name;
    QByteArray chunks;
    QSize size;
    QRgb top_left;
  } cases[] = {
      {"none", {}, {64, 48}, colours[0]},
      {"6, a SHORT", Chunk("eXIf", exif(false, 3, 6)), {48, 64}, colours[2]},
      {"6, a LONG, little-endian", Chunk("eXIf", exif(true, 4, 6)), {48, 64}, colours[2]},
      {"8, after a text",
       Chunk("tEXt", "Comment\0a picture") + Chunk("eXIf", exif(true, 3, 8)),
       {48, 64},
       colours[1]},
      {"3", Chunk("eXIf", exif(false, 3, 3)), {64, 48}, colours[3]},
      {"9, no orientation", Chunk("eXIf", exif(false, 3, 9)), {64, 48}, colours[0]},
  };
  QTemporaryDir folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = With_Chunks(png, c.chunks, {});
    const QString path = Written(folder, QStringLiteral("turned.png"), bytes);
    for (const QSize at : {c.size, c.size / 2}) {
      for (const bool pasted : {false, true}) {
        SCOPED_TRACE(testing::Message() << (pasted ? "pasted" : "file") << ", " << at.width());
        const auto reader = test_support::Picture_Reader(bytes, path, pasted);
        ASSERT_EQ(reader->size(), c.size);
        const QImage image = reader->Read(at).image();
        ASSERT_EQ(image.size(), at) << reader->error().toStdString();
        EXPECT_TRUE(painting_test::Near(image.pixelColor(0, 0), QColor(c.top_left), 8))
            << image.pixelColor(0, 0).name().toStdString();
      }
    }
  }
}

// The peak of memory use of this process, in bytes (what was ever resident).
qint64 Peak_Resident() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return qint64(usage.ru_maxrss) * 1024;
}

// Text chunks a card does not use are neither inflated nor kept, before the picture's data or
// after it, on every road: a 64 x 64 PNG holding 24 compressed texts of 7.9 MB each (a few KB
// in the file) is read within a few MB more than the program holds; one whose text chunk says
// it holds 1 GB (in a file of 100 bytes) is refused as damaged, holding nothing. Qt's reader
// and libpng's header reading inflated and kept every text (3.8 GB for 100 of them).
TEST(Png_Reading, ChunksACardDoesNotUseAreNeitherInflatedNorKept) {
  if (!test_support::kMemory_Limit_Works) GTEST_SKIP() << "no address-space limit here";
  QTemporaryDir folder;
  const QByteArray zeros = Deflated_Zeros(7900000);
  QByteArray texts;
  for (int i = 0; i < 12; ++i) {
    texts += Chunk("zTXt", QByteArray("Comment\0\0", 9) + zeros);
    texts += Chunk("iTXt", QByteArray("Description\0\x01\0\0\0", 16) + zeros);
  }
  QByteArray claiming(4, '\0');  // a tEXt chunk whose length says 1 GB, and no more data
  qToBigEndian<quint32>(1u << 30, claiming.data());
  claiming += "tEXtComment";
  const QSize size(64, 64);
  struct Case {
    const char* name;
    QByteArray bytes;
    bool read;  // a picture, or refused as damaged
  };
  std::vector<Case> cases;
  for (const bool interlaced : {false, true})
    for (const Png_Kind kind :
         {Png_Kind{"RGB", Colours::Rgb}, Png_Kind{"RGBA", Colours::Rgba, 16}}) {
      const QByteArray png = Png_Of(Source(size, kind.colours), kind, interlaced);
      cases.push_back(
          {interlaced ? "texts, interlaced" : "texts", With_Chunks(png, texts, texts), true});
      if (!interlaced) cases.push_back({"1 GB of text", png.left(33) + claiming, false});
    }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 1 << 20);
    const QString path = Written(folder, QStringLiteral("texts.png"), c.bytes);
    ASSERT_FALSE(path.isEmpty());
    // Each road on its own reader: the header alone, whole, smaller; from a file and from
    // bytes (pasted), and as a picture file is opened.
    const QString answer = test_support::Run_With_Memory_Limit(qint64(48) << 20, [&] {
      const qint64 before = Peak_Resident();
      QStringList got;
      const auto add = [&](const QString& road, const Picture& picture, const QString& why) {
        got << road + ": " +
                   (picture.isNull()
                        ? QStringLiteral("refused") +
                              (why.contains(QLatin1String("cannot be decoded")) ? QString()
                                                                                : " " + why)
                        : QStringLiteral("%1 x %2")
                              .arg(picture.image().width())
                              .arg(picture.image().height()));
      };
      {
        Sized_Picture_Reader header(path);
        got << QStringLiteral("header: %1 x %2, %3 x %4")
                   .arg(header.file_size().width())
                   .arg(header.file_size().height())
                   .arg(header.size().width())
                   .arg(header.size().height());
      }
      for (const QSize at : {QSize(), QSize(32, 32)}) {
        Sized_Picture_Reader file(path);
        const Picture from_file = at.isValid() ? file.Read(at) : file.Read();
        add("file", from_file, file.error());
        Sized_Picture_Reader bytes(c.bytes);
        const Picture from_bytes = at.isValid() ? bytes.Read(at) : bytes.Read();
        add("bytes", from_bytes, bytes.error());
      }
      QString why;
      const Picture opened = Picture::fromFile(path, Picture::Max_Pixels, nullptr, &why);
      add("opened", opened, why);
      const qint64 grown = (Peak_Resident() - before) >> 20;
      return got.join(QStringLiteral("; ")) + QStringLiteral("; grown %1 MB").arg(grown);
    });
    const QString result = c.read ? QStringLiteral("64 x 64") : QStringLiteral("refused");
    const QString small = c.read ? QStringLiteral("32 x 32") : QStringLiteral("refused");
    EXPECT_EQ(answer.section(QLatin1String("; grown "), 0, 0).toStdString(),
              QStringLiteral("header: 64 x 64, 64 x 64; file: %1; bytes: %1; file: %2; "
                             "bytes: %2; opened: %1")
                  .arg(result, small)
                  .toStdString());
    const int grown = answer.section(QLatin1String("; grown "), 1).section(' ', 0, 0).toInt();
    EXPECT_LE(grown, 8) << answer.toStdString();
  }
}

// The chunks of a PNG: type and data, in order.
std::vector<std::pair<QByteArray, QByteArray>> Chunks_Of(const QByteArray& png) {
  std::vector<std::pair<QByteArray, QByteArray>> chunks;
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
    chunks.emplace_back(png.mid(at + 4, 4), png.mid(at + 8, length));
    at += 12 + length;
  }
  return chunks;
}

// A PNG whose data ends early or cannot be decoded whole is damaged: read whole or smaller,
// interlaced or not, it gives no picture, saying why. Qt's reader, which read every PNG
// whole, gave the rows it could decode and grey below them.
TEST(Png_Reading, ADamagedPngGivesNoPicture) {
  const QSize size(120, 90);
  for (const bool interlaced : {false, true}) {
    const QByteArray png = Png_Of(Source(size, Colours::Rgb), {"RGB", Colours::Rgb}, interlaced);
    QByteArray data;  // the picture's compressed data, all its IDAT chunks'
    for (const auto& [type, bytes] : Chunks_Of(png))
      if (type == "IDAT") data += bytes;
    ASSERT_GT(data.size(), 1000);
    const qsizetype end = png.size() - 12;
    const qsizetype first_data = png.indexOf("IDAT") - 4;
    QByteArray wrong_crc = png;
    wrong_crc[first_data + 8 + 100] = char(wrong_crc[first_data + 8 + 100] ^ 0x55);
    const struct {
      const char* name;
      QByteArray bytes;
    } cases[] = {
        {"the file ends in its data", png.left(first_data + 8 + data.size() / 2)},
        {"its data ends early, its chunks whole",
         png.left(first_data) + Chunk("IDAT", data.left(data.size() / 2)) + png.mid(end)},
        {"its data is damaged", wrong_crc},
    };
    for (const auto& c : cases) {
      for (const QSize at : {size, QSize(60, 45), QSize(40, 30)}) {
        SCOPED_TRACE(testing::Message() << c.name << (interlaced ? ", interlaced" : "")
                                        << ", read at " << at.width() << " x " << at.height());
        Sized_Picture_Reader reader(c.bytes);
        ASSERT_EQ(reader.size(), size);
        const Picture picture = reader.Read(at);
        EXPECT_TRUE(picture.isNull());
        EXPECT_TRUE(reader.error().startsWith(
            QStringLiteral("it is %1 of 120 x 90 pixels and cannot be decoded (")
                .arg(interlaced ? "an interlaced PNG" : "a PNG")))
            << reader.error().toStdString();
      }
    }
  }
}

// A file is read as what its bytes are, whatever its name says (pictures saved from the web
// often have another format's name): a JPEG named .png keeps its Exif orientation, a PNG
// named .jpg and a GIF named .bmp or .jpg are read, on every road, with no message. Named by
// its suffix, the JPEG lost its orientation (6,000 x 8,000 read as 8,000 x 6,000) and libpng
// said "Not a PNG file"; the GIF was refused.
TEST(Png_Reading, AFileIsReadAsWhatItsBytesAre) {
  QTemporaryDir folder;
  const test_support::Quadrant_Colours colours = {qRgb(220, 30, 30), qRgb(30, 200, 60),
                                                  qRgb(40, 50, 210), qRgb(240, 220, 40)};
  const QString jpeg = folder.filePath(QStringLiteral("photo.png"));
  // Stored 80 x 60, turned a quarter clockwise: the file's bottom left quadrant at the top
  // left.
  ASSERT_TRUE(test_support::Write_Large_Jpeg(
      jpeg, test_support::Large_Jpeg{{80, 60}, 300, colours, false, 6}));
  QImage picture(64, 48, QImage::Format_ARGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      picture.setPixel(x, y, test_support::Quadrant_Colour(colours, picture.size(), x, y));
  const QString png =
      Written(folder, QStringLiteral("picture.jpg"), Png_Of(picture, {"RGB", Colours::Rgb}, false));
  const QString gif =
      Written(folder, QStringLiteral("picture.bmp"), test_support::Gif_Claiming_Size({4, 3}));
  const QString gif_as_jpeg =
      Written(folder, QStringLiteral("animation.jpg"), test_support::Gif_Claiming_Size({4, 3}));
  const struct {
    QString path;
    QSize size;
    QRgb top_left;
    QString format;
  } cases[] = {
      {jpeg, {60, 80}, colours[2], "JPEG"},
      {png, {64, 48}, colours[0], "PNG"},
      {gif, {4, 3}, qRgb(0, 0, 0), "GIF"},
      {gif_as_jpeg, {4, 3}, qRgb(0, 0, 0), "GIF"},
  };
  const test_support::Log_Capture log;
  test_support::Stderr_Capture errors;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    for (const QSize at : {c.size, c.size / 2}) {
      Sized_Picture_Reader reader(c.path);
      EXPECT_EQ(reader.format(), c.format);
      ASSERT_EQ(reader.file_size(), c.size) << reader.refusal().toStdString();
      const Picture read = reader.Read(at);
      ASSERT_FALSE(read.isNull()) << reader.error().toStdString();
      ASSERT_EQ(read.image().size(), at);
      EXPECT_TRUE(painting_test::Near(read.image().pixelColor(0, 0), QColor(c.top_left), 8))
          << read.image().pixelColor(0, 0).name().toStdString();
    }
    QString why;
    const Picture opened = Picture::fromFile(c.path, Picture::Max_Pixels, nullptr, &why);
    ASSERT_FALSE(opened.isNull()) << why.toStdString();
    EXPECT_EQ(opened.image().size(), c.size);
  }
  EXPECT_EQ(errors.text().toStdString(), "");
  EXPECT_EQ(log.text().join('\n').toStdString(), "");
}

}  // namespace
