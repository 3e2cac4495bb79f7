// Lossless WebP streams written bit by bit: the walk over a stream's header finds what
// libwebp's decoder builds for it (its colour cache, every group of prefix codes its map
// names), and a picture is counted as libwebp decodes its stream, wherever its chunk says
// the stream ends.

#include "model/Sized_Picture_Reader.h"
#include "model/Webp_Lossless_Header.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <webp/encode.h>

namespace {

using picture_reading::Lossless_Header;

// A stream's bits, the least significant bit of each byte first.
class Stream_Bits {
 public:
  // A value of `count` bits, its least significant bit first.
  void Put(quint32 value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used_ % 8 == 0) bytes_ += '\0';
      bytes_[bytes_.size() - 1] = char(bytes_.back() | ((value >> i) & 1) << (used_ % 8));
      ++used_;
    }
  }
  // A prefix code's `length` bits, its most significant bit first.
  void Code(quint32 code, int length) {
    for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1, 1);
  }
  const QByteArray& Bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
  qint64 used_ = 0;
};

// A prefix code of one symbol (read with no bits).
void One_Symbol(Stream_Bits& bits, int symbol) {
  bits.Put(1, 1);  // short form
  bits.Put(0, 1);  // one symbol
  bits.Put(1, 1);  // of 8 bits
  bits.Put(quint32(symbol), 8);
}

// A prefix code of two symbols, a bit each.
void Two_Symbols(Stream_Bits& bits, int first, int second) {
  bits.Put(1, 1);
  bits.Put(1, 1);
  bits.Put(1, 1);
  bits.Put(quint32(first), 8);
  bits.Put(quint32(second), 8);
}

// Symbols 0 to 255 of an alphabet, each in 8 bits (the symbol itself): every length is 8,
// given by a code of code lengths that has that one length.
void Eight_Bit_Code(Stream_Bits& bits, int alphabet) {
  bits.Put(0, 1);       // lengths stored
  bits.Put(12 - 4, 4);  // the lengths of the first 12 code lengths: 17 18 0 1 2 3 4 5 16 6 7 8
  for (int i = 0; i < 12; ++i) bits.Put(i == 11 ? 1 : 0, 3);
  if (alphabet > 256) {  // the lengths of the first 256 symbols only
    bits.Put(1, 1);
    bits.Put(3, 3);  // in 8 bits: 2 + 254
    bits.Put(254, 8);
  } else {
    bits.Put(0, 1);
  }
}

// A lossless stream past its 5-byte header, without transforms. With a map of prefix code
// groups, 4 x 4 pixels a group, its pixels naming `map`; every code reads no bits but the
// red code of `two_symbol_red_group`; the codes of `written_groups` groups only when that
// is given (the stream cut short).
struct Stream {
  std::optional<int> cache_bits = std::nullopt;  // none: no colour cache
  std::vector<int> map = {};
  int groups = 1;
  int two_symbol_red_group = -1;
  int written_groups = -1;
};
QByteArray Stream_Bytes(const Stream& stream) {
  Stream_Bits bits;
  bits.Put(0, 1);  // no transform
  bits.Put(stream.cache_bits.has_value(), 1);
  if (stream.cache_bits) bits.Put(quint32(*stream.cache_bits), 4);
  bits.Put(!stream.map.empty(), 1);
  if (!stream.map.empty()) {
    bits.Put(0, 3);  // 4 x 4 pixels a group
    bits.Put(0, 1);  // the map has no colour cache
    Eight_Bit_Code(bits, 256 + 24);
    Eight_Bit_Code(bits, 256);
    for (int i = 0; i < 3; ++i) One_Symbol(bits, 0);
    for (const int group : stream.map) {  // the group's number in its green and red
      bits.Code(quint32(group & 0xFF), 8);
      bits.Code(quint32(group >> 8), 8);
    }
  }
  const int written = stream.written_groups >= 0 ? stream.written_groups : stream.groups;
  for (int g = 0; g < written; ++g) {
    One_Symbol(bits, 0);
    if (g == stream.two_symbol_red_group)
      Two_Symbols(bits, 0, 1);
    else
      One_Symbol(bits, 0);
    for (int i = 0; i < 3; ++i) One_Symbol(bits, 0);
  }
  return bits.Bytes();
}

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
    Stream stream;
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
    const Lossless_Header header = Walk(Stream_Bytes(c.stream), QSize(width, 4));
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

QByteArray Le32(quint32 n) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = char(n >> (8 * i));
  return bytes;
}

// A chunk of `data`, its length `claimed` when that is given, padded to an even length.
QByteArray Chunk(const char* type, const QByteArray& data, qint64 claimed = -1) {
  return type + Le32(quint32(claimed >= 0 ? claimed : data.size())) + data +
         (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray Riff(const QByteArray& chunks) {
  return "RIFF" + Le32(4 + chunks.size()) + "WEBP" + chunks;
}

// The extended header of a picture of `size`, with an alpha when `alpha`.
QByteArray Extended(QSize size, bool alpha) {
  const auto le24 = [](int n) { return Le32(quint32(n)).left(3); };
  return Chunk("VP8X", QByteArray(1, alpha ? '\x10' : '\0') + QByteArray(3, '\0') +
                           le24(size.width() - 1) + le24(size.height() - 1));
}

// A lossless picture's 5-byte header.
QByteArray Lossless_Start(QSize size) {
  return '\x2F' + Le32(quint32(size.width() - 1) | quint32(size.height() - 1) << 14);
}

// A lossy key frame's header, with no data after it: enough for its size.
QByteArray Lossy_Chunk(QSize size) {
  const auto le16 = [](int n) { return Le32(quint32(n)).left(2); };
  return Chunk("VP8 ", QByteArray("\x30\0\0\x9D\x01\x2A", 6) + le16(size.width()) +
                           le16(size.height()) + QByteArray(22, '\0'));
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
  const QByteArray stream = Stream_Bytes({.cache_bits = 11, .map = map, .groups = int(map.size())});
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
      {"its chunk's own length", Riff(Chunk("VP8L", lossless)), refused_lossless},
      {"its chunk said to hold its header only", Riff(Chunk("VP8L", lossless, 5)),
       refused_lossless},
      {"its chunk said to be empty", Riff(Chunk("VP8L", lossless, 0)), refused_lossless},
      // libwebp makes every group's tables before it reads their codes.
      {"its last groups' codes cut off", Riff(Chunk("VP8L", lossless.chopped(1000))),
       refused_lossless},
      {"extended, its chunk said to hold its header only",
       Riff(Extended(size, false) + Chunk("VP8L", lossless, 5)), refused_lossless},
      {"extended, its chunk said to hold its header only, a chunk after it",
       Riff(Extended(size, false) + Chunk("VP8L", lossless, 5) + Chunk("EXIF", "Exif")),
       refused_lossless},
      {"lossy, its alpha the stream",
       Riff(Extended(size, true) + Chunk("ALPH", alpha) + Lossy_Chunk(size)), refused_lossy},
      {"lossy, its alpha the stream after another",
       Riff(Extended(size, true) + Chunk("ALPH", plain_alpha) + Chunk("ALPH", alpha) +
            Lossy_Chunk(size)),
       refused_lossy},
      {"lossy, its alpha the stream before another",
       Riff(Extended(size, true) + Chunk("ALPH", alpha) + Chunk("ALPH", plain_alpha) +
            Lossy_Chunk(size)),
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

// An animation of frames on a canvas of `canvas`: each frame's chunks (without the RIFF
// header) at (0, 0), of `frame` pixels.
QByteArray Animation(QSize canvas, QSize frame, const QList<QByteArray>& frames) {
  const auto le24 = [](int n) { return Le32(quint32(n)).left(3); };
  QByteArray chunks = Chunk("VP8X", QByteArray(1, '\x12') + QByteArray(3, '\0') +
                                        le24(canvas.width() - 1) + le24(canvas.height() - 1)) +
                      Chunk("ANIM", Le32(0xFFFFFFFF) + QByteArray(2, '\0'));
  for (const QByteArray& data : frames)
    chunks += Chunk("ANMF", QByteArray(6, '\0') + le24(frame.width() - 1) +
                                le24(frame.height() - 1) + le24(100) + QByteArray(1, '\0') + data);
  return Riff(chunks);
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
    return Stream_Bytes({.cache_bits = 11, .map = map, .groups = groups});
  };
  const QByteArray large = Chunk("VP8L", Lossless_Start(size) + stream(16384));
  const QByteArray small = Chunk("VP8L", Lossless_Start(size) + Stream_Bytes({}));
  const QByteArray lossy_alpha =
      Chunk("ALPH", '\x01' + stream(16384)) + Lossy_Chunk(size);  // compressed, not filtered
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
       {small, Chunk("VP8L", Lossless_Start(size) + stream(4096))},
       false,
       80 * mb},
      {"small frames", {small, small}, false},
      // The streams of frames of a thousand million pixels in all are walked; a frame past
      // them cannot be counted, and is taken as the largest stream of its size.
      {"3,814 small frames", QList<QByteArray>(3814, small), false},
      {"3,815 small frames", QList<QByteArray>(3815, small), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sized_Picture_Reader reader(Animation(size, size, c.frames));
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
  Sized_Picture_Reader reader(Animation(picture.size(), picture.size(), {still.mid(12)}));
  EXPECT_GE(reader.Reading_Bytes(picture.size()), 4 * 64 * 48 * 2);
  const QImage read = reader.Read().image();
  ASSERT_EQ(read.size(), picture.size()) << reader.error().toStdString();
  EXPECT_EQ(read.pixel(13, 7), picture.pixel(13, 7));
}

}  // namespace
