#pragma once
// The header of a lossless WebP stream (a lossless picture's, or the compressed alpha of a
// lossy one): its transforms, colour cache and prefix codes, read up to its first pixel,
// so that what libwebp's decoder holds for it is known before it decodes. The sub-images
// the header holds (a transform's, the map of prefix code groups) are decoded only as far
// as their lengths and the groups they name; the walk holds a window of the file and the
// codes of one group. Its time goes with the bits it reads: a run of a sub-image's pixels
// that reads no bits is passed over at once.

#include <QIODevice>
#include <QSize>
#include <QtGlobal>

#include <vector>

namespace picture_reading {

// A window of a device's bytes up to `end`: walks that go forward through a file (its
// chunks, a stream's bits) read it a window at a time however many small pieces they look
// at, and walks one after the other share it.
class Byte_Window {
 public:
  Byte_Window(QIODevice& device, qint64 end) : device_(device), end_(end) {}
  Byte_Window(const Byte_Window&) = delete;
  Byte_Window& operator=(const Byte_Window&) = delete;
  // The bytes from `at` on that the window holds, at least `least` of them (at most the
  // window's size) unless the data ends first: their number in *held (0 past the end or
  // when the device cannot be read). Valid until the next call.
  const uchar* Bytes(qint64 at, qint64 least, qint64* held);
  qint64 end() const { return end_; }

  static constexpr qint64 kSize = qint64(1) << 16;

 private:
  QIODevice& device_;
  qint64 end_;
  std::vector<uchar> window_;
  qint64 window_at_ = 0;
};

struct Lossless_Header {
  bool read = false;          // read to its first pixel
  bool cut = false;           // the walk stopped at its limit: nothing is known of it
  int packed_width = 0;       // its width after a colour-indexing transform packs its pixels
  bool palette_only = false;  // its one transform is colour indexing
  int cache_bits = 0;         // of its colour cache, 0 for none
  qint64 groups = 0;          // of prefix codes, as many as its map names (1 without a map)
  qint64 named_groups = 0;    // of those, the ones its map's pixels name
  // Every group's red, blue and alpha codes hold one symbol (libwebp then reads no bits
  // for them).
  bool one_symbol_rba = true;
  qint64 side_pixels = 0;  // of its transforms' sub-images and its map of groups
};

// Reads the stream's header from `start` to `end` (the stream without the five bytes that
// open a lossless picture's chunk) for a picture of `size`. With `steps_left`, the walk
// takes at most that many steps (a byte read is 8, a pixel of a sub-image or a symbol of a
// code's alphabet 1), counted off it: one that would take more stops, the header `cut`.
Lossless_Header lossless_header(Byte_Window& window, qint64 start, qint64 end, QSize size,
                                qint64* steps_left = nullptr);
Lossless_Header lossless_header(QIODevice& device, qint64 start, qint64 end, QSize size);

// The most a stream of `bytes` for a picture of `size` can make libwebp hold, known without
// walking it: a colour cache of 11 bits, every transform's sub-image and the map of groups
// at their finest, and as many groups of codes as a map can name in that many bytes (each
// group named but the first takes a bit of its map at least).
Lossless_Header Lossless_Header_Bound(QSize size, qint64 bytes);

// What libwebp holds while it decodes the stream (its sub-images, prefix code tables and
// colour cache, and its pixels: four bytes each with the rows it converts, or, for an
// alpha stream whose one transform is a palette, whose codes read no bits for red, blue
// and alpha and which has no colour cache, one byte each). A header that could not be read
// is counted as far as it was read (libwebp gives up where it does).
qint64 Lossless_Decoding_Bytes(const Lossless_Header& header, QSize size, bool alpha);

}  // namespace picture_reading
