// Files whose headers no decoder takes, or that say a size no reading can hold, are
// refused or read within the bound, whatever the header says: nothing is computed from a
// value the header left undefined.

#include "model/Sized_Picture_Reader.h"
#include "support/Test_Support.h"

#include <QtEndian>

namespace {

QByteArray Be16(int v) {
  char b[2];
  qToBigEndian(quint16(v), b);
  return QByteArray(b, 2);
}

QByteArray Le16(int v) {
  char b[2];
  qToLittleEndian(quint16(v), b);
  return QByteArray(b, 2);
}

// A JPEG marker segment: its code, its length (the body's, plus two, unless given), its body.
QByteArray Segment(int code, const QByteArray& body, int length = -1) {
  return QByteArray("\xff", 1) + char(code) + Be16(length >= 0 ? length : int(body.size()) + 2) +
         body;
}

// A 64 x 48 frame header of three components with the sampling factors given.
QByteArray Frame(int code, int y_sampling = 0x22, int c_sampling = 0x11, int length = -1) {
  QByteArray body;
  body.append('\x08').append(Be16(48)).append(Be16(64)).append('\x03');
  body.append('\x01').append(char(y_sampling)).append('\0');
  body.append('\x02').append(char(c_sampling)).append('\0');
  body.append('\x03').append(char(c_sampling)).append('\0');
  return Segment(code, body, length);
}

// A JPEG with the frame header given: tables, a scan of every component and a few bytes of
// entropy-coded data.
QByteArray Jpeg_With_Frame(const QByteArray& frame) {
  QByteArray out("\xff\xd8", 2);
  out += Segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\x01'));
  out += frame;
  for (const char table : {'\x00', '\x10'})
    out += Segment(0xC4, QByteArray(1, table) + QByteArray(1, '\x01') + QByteArray(15, '\0') +
                             QByteArray(1, '\0'));
  out += Segment(0xDA, QByteArray("\x03\x01\x00\x02\x00\x03\x00\x00\x3f\x00", 10));
  out += QByteArray(16, '\0');
  out += QByteArray("\xff\xd9", 2);
  return out;
}

// A GIF whose screen is `width` x `height` holding one picture of 1 x 1 pixel.
QByteArray Gif_With_Screen(int width, int height) {
  QByteArray out("GIF89a");
  out += Le16(width) + Le16(height);
  out.append("\x80\0\0", 3);  // two colours
  out.append("\0\0\0\xff\xff\xff", 6);
  out.append(',').append(Le16(0) + Le16(0) + Le16(1) + Le16(1)).append('\0');
  out.append("\x02\x02\x44\x01\0", 5);  // clear, index 0, end
  out.append(';');
  return out;
}

}  // namespace

// A size within no more pixels than none: no size at all, never one computed from a
// negative square root.
TEST(Size_Within, GivesNoSizeWithinFewerThanOnePixel) {
  const struct {
    qint64 max_pixels;
    QSize expected;
  } cases[] = {
      {1, QSize(1, 1)},
      {0, QSize()},
      {-1, QSize()},
      {-(qint64(1) << 40), QSize()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_pixels);
    const QSize within = Size_Within(QSize(4000, 3000), c.max_pixels);
    EXPECT_EQ(within.isEmpty(), c.expected.isEmpty());
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(within, c.expected);
    }
  }
}

// Damaged headers, read as pasted bytes: each is refused from its header, or read within
// the bound, and each has its one outcome: a refusal saying why, a reading that says why it
// gives no picture, or a picture (an arithmetic-coded scan of a few zero bytes is flat blocks:
// its decoder takes zeros past a marker as the standard says).
TEST(Damaged_Picture_Headers, AreRefusedOrReadWithinTheBound) {
  const QString cannot = QStringLiteral("it is a JPEG of 64 x 48 pixels and cannot be decoded (");
  const struct {
    const char* name;
    QByteArray bytes;
    QString refusal;  // from the header; empty: none
    QString error;    // of the reading; empty (and no refusal): a picture of 64 x 48
  } cases[] = {
      {"JPEG, lossless differential frame", Jpeg_With_Frame(Frame(0xC7)), {},
       cannot + "Unsupported JPEG process: SOF type 0xc7)"},
      {"JPEG, arithmetic-coded frame", Jpeg_With_Frame(Frame(0xC9)), {}, {}},
      {"JPEG, sampling factors of 0 and 5", Jpeg_With_Frame(Frame(0xC0, 0x00, 0x55)), {},
       cannot + "Bogus sampling factors)"},
      {"JPEG, sampling factors of 4", Jpeg_With_Frame(Frame(0xC0, 0x44)), {},
       cannot + "Sampling factors too large for interleaved scan)"},
      {"JPEG, frame length past its header", Jpeg_With_Frame(Frame(0xC0, 0x22, 0x11, 0x30)), {},
       cannot + "Bogus marker length)"},
      // 900 million pixels decoded whole: more than one reading may hold, whatever size
      // the picture would be reduced to.
      {"GIF, a screen of 30,000 x 30,000", Gif_With_Screen(30000, 30000),
       "it is a GIF of 30,000 x 30,000 pixels, more than the 250 million a GIF is read up to", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(c.bytes);
    if (!c.refusal.isEmpty()) {
      EXPECT_FALSE(reader.size().isValid());
      EXPECT_TRUE(reader.refusal().startsWith(c.refusal)) << reader.refusal().toStdString();
      continue;
    }
    ASSERT_EQ(reader.size(), QSize(64, 48)) << reader.refusal().toStdString();
    EXPECT_LE(reader.Reading_Bytes(reader.size()), Sized_Picture_Reader::Max_Reading_Bytes);
    const Picture picture = reader.Read();
    EXPECT_EQ(reader.error().toStdString(), c.error.toStdString());
    EXPECT_EQ(picture.isNull(), !c.error.isEmpty());
    if (!picture.isNull()) {
      EXPECT_EQ(picture.image().size(), QSize(64, 48));
    }
  }
}
