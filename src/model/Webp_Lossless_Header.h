#pragma once
// The header of a lossless WebP stream (a lossless picture's, or the compressed alpha of a
// lossy one): its transforms, colour cache and prefix codes, read up to its first pixel,
// so that what libwebp's decoder holds for it is known before it decodes. The sub-images
// the header holds (a transform's, the map of prefix code groups) are decoded only as far
// as their lengths and the groups they name; the walk holds a window of the file and the
// codes of one group, and takes time in proportion to the bits it reads and the pixels of
// those sub-images.

#include <QIODevice>
#include <QSize>

namespace picture_reading {

struct Lossless_Header {
  bool read = false;          // read to its first pixel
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

// Reads the stream's header from `start` to `end` on the device (the stream without the
// five bytes that open a lossless picture's chunk) for a picture of `size`.
Lossless_Header lossless_header(QIODevice& device, qint64 start, qint64 end, QSize size);

// What libwebp holds while it decodes the stream (its sub-images, prefix code tables and
// colour cache, and its pixels: four bytes each with the rows it converts, or, for an
// alpha stream whose one transform is a palette, whose codes read no bits for red, blue
// and alpha and which has no colour cache, one byte each). A header that could not be read
// is counted as libwebp holds the largest stream of its size.
qint64 Lossless_Decoding_Bytes(const Lossless_Header& header, QSize size, bool alpha);

}  // namespace picture_reading
