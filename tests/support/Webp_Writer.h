#pragma once
// WebP files for the tests, the benchmarks and the fuzz targets' seeds alike: written by
// libwebp, or byte by byte (chunks, and lossless streams bit by bit, of any header a test
// needs: a map of as many groups of prefix codes as it likes). Header-only and without
// GoogleTest (target crd_picture_writers).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include <optional>
#include <vector>

#include <webp/encode.h>

namespace test_support {

// Encodes `picture` as `config` says and frees it: the file's bytes, none when it failed.
inline QByteArray Encoded_Webp(const WebPConfig& config, WebPPicture& picture) {
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool encoded = WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  QByteArray bytes =
      encoded ? QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size))
              : QByteArray();
  WebPMemoryWriterClear(&writer);
  return bytes;
}

// The chunks of a still WebP libwebp encodes of `picture` (at its fastest), as an
// animation's frame holds them (no RIFF header nor extended header): lossy, its alpha
// compressed when the picture has one, or lossless. None when it failed.
inline QByteArray Frame_Chunks(const QImage& picture, bool lossless) {
  WebPConfig config;
  WebPPicture encoded;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&encoded)) return {};
  config.lossless = lossless;
  config.method = 0;
  config.quality = lossless ? 0 : 75;
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  encoded.use_argb = 1;
  encoded.width = argb.width();
  encoded.height = argb.height();
  if (!WebPPictureImportBGRA(&encoded, argb.constBits(), int(argb.bytesPerLine()))) {
    WebPPictureFree(&encoded);
    return {};
  }
  QByteArray chunks = Encoded_Webp(config, encoded).mid(12);
  if (chunks.startsWith("VP8X")) chunks = chunks.mid(8 + 10);
  return chunks;
}

// ---- Lossless streams, bit by bit ----------------------------------------------------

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
inline void One_Symbol(Stream_Bits& bits, int symbol) {
  bits.Put(1, 1);  // short form
  bits.Put(0, 1);  // one symbol
  bits.Put(1, 1);  // of 8 bits
  bits.Put(quint32(symbol), 8);
}

// A prefix code of two symbols, a bit each.
inline void Two_Symbols(Stream_Bits& bits, int first, int second) {
  bits.Put(1, 1);
  bits.Put(1, 1);
  bits.Put(1, 1);
  bits.Put(quint32(first), 8);
  bits.Put(quint32(second), 8);
}

// Symbols 0 to 255 of an alphabet, each in 8 bits (the symbol itself): every length is 8,
// given by a code of code lengths that has that one length.
inline void Eight_Bit_Code(Stream_Bits& bits, int alphabet) {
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
// red code of `two_symbol_red_group` and, when `eight_bit_greens`, every group's green code
// (whose alphabet, of 2,328 symbols with a cache of 11 bits, is gone over to read it); the
// codes of `written_groups` groups only when that is given (the stream cut short).
struct Lossless_Stream {
  std::optional<int> cache_bits = std::nullopt;  // none: no colour cache
  std::vector<int> map = {};
  int groups = 1;
  int two_symbol_red_group = -1;
  int written_groups = -1;
  bool eight_bit_greens = false;
};
inline QByteArray Lossless_Stream_Bytes(const Lossless_Stream& stream) {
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
  const int green_alphabet =
      256 + 24 + (stream.cache_bits && *stream.cache_bits > 0 ? 1 << *stream.cache_bits : 0);
  for (int g = 0; g < written; ++g) {
    if (stream.eight_bit_greens)
      Eight_Bit_Code(bits, green_alphabet);
    else
      One_Symbol(bits, 0);
    if (g == stream.two_symbol_red_group)
      Two_Symbols(bits, 0, 1);
    else
      One_Symbol(bits, 0);
    for (int i = 0; i < 3; ++i) One_Symbol(bits, 0);
  }
  return bits.Bytes();
}

// A stream of `size` whose map (4 x 4 pixels a group) names as many groups as it has
// pixels, each with a colour cache of 11 bits; every group's green code read from its
// whole alphabet when `eight_bit_greens` (a walk of many steps).
inline QByteArray Many_Groups_Stream(QSize size, bool eight_bit_greens = false) {
  std::vector<int> map(size_t((size.width() + 3) / 4) * size_t((size.height() + 3) / 4));
  for (size_t i = 0; i < map.size(); ++i) map[i] = int(i);
  return Lossless_Stream_Bytes({.cache_bits = 11,
                                .map = map,
                                .groups = int(map.size()),
                                .eight_bit_greens = eight_bit_greens});
}

// ---- Chunks ----------------------------------------------------------------------------

inline QByteArray Webp_Le32(quint32 n) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = char(n >> (8 * i));
  return bytes;
}

// A chunk of `data`, its length `claimed` when that is given, padded to an even length.
inline QByteArray Webp_Chunk(const char* type, const QByteArray& data, qint64 claimed = -1) {
  return type + Webp_Le32(quint32(claimed >= 0 ? claimed : data.size())) + data +
         (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

inline QByteArray Webp_Riff(const QByteArray& chunks) {
  return "RIFF" + Webp_Le32(quint32(4 + chunks.size())) + "WEBP" + chunks;
}

// A lossless picture's 5-byte header.
inline QByteArray Lossless_Start(QSize size) {
  return '\x2F' + Webp_Le32(quint32(size.width() - 1) | quint32(size.height() - 1) << 14);
}

// A lossy key frame's chunk, its header with no data after it: enough for its size.
inline QByteArray Lossy_Header_Chunk(QSize size) {
  const auto le16 = [](int n) { return Webp_Le32(quint32(n)).left(2); };
  return Webp_Chunk("VP8 ", QByteArray("\x30\0\0\x9D\x01\x2A", 6) + le16(size.width()) +
                                le16(size.height()) + QByteArray(22, '\0'));
}

// An animation on a canvas of `canvas`: each frame's chunks (a still's without its RIFF
// header) at (0, 0), its ANMF header saying `frame`.
inline QByteArray Webp_Animation(QSize canvas, QSize frame, const QList<QByteArray>& frames) {
  const auto le24 = [](int n) { return Webp_Le32(quint32(n)).left(3); };
  QByteArray chunks = Webp_Chunk("VP8X", QByteArray(1, '\x12') + QByteArray(3, '\0') +
                                             le24(canvas.width() - 1) + le24(canvas.height() - 1)) +
                      Webp_Chunk("ANIM", Webp_Le32(0xFFFFFFFF) + QByteArray(2, '\0'));
  for (const QByteArray& data : frames)
    chunks +=
        Webp_Chunk("ANMF", QByteArray(6, '\0') + le24(frame.width() - 1) +
                               le24(frame.height() - 1) + le24(100) + QByteArray(1, '\0') + data);
  return Webp_Riff(chunks);
}

}  // namespace test_support
