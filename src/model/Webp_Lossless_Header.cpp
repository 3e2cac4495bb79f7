#include "model/Webp_Lossless_Header.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace picture_reading {

namespace {

// The stream's bits, the least significant bit of each byte first, read through a window
// of the file. Past the end it gives zeros and says it ended.
class Bit_Reader {
 public:
  Bit_Reader(QIODevice& device, qint64 start, qint64 end)
      : device_(device), next_(start), end_(std::max(start, end)) {}
  uint32_t Bits(int count) {
    while (held_ < count) {
      value_ |= uint64_t(next_byte()) << held_;
      held_ += 8;
    }
    const uint32_t bits = uint32_t(value_ & ((uint64_t(1) << count) - 1));
    value_ >>= count;
    held_ -= count;
    return bits;
  }
  bool ended() const { return ended_; }

 private:
  uint8_t next_byte() {
    if (at_ == window_.size()) {
      const qint64 left = end_ - next_;
      if (left <= 0 || !device_.seek(next_)) {
        ended_ = true;
        return 0;
      }
      window_.resize(size_t(std::min<qint64>(left, kWindow)));
      const qint64 got =
          device_.read(reinterpret_cast<char*>(window_.data()), qint64(window_.size()));
      if (got <= 0) {
        window_.clear();
        at_ = 0;
        ended_ = true;
        return 0;
      }
      window_.resize(size_t(got));
      next_ += got;
      at_ = 0;
    }
    return window_[at_++];
  }

  static constexpr qint64 kWindow = 1 << 16;
  QIODevice& device_;
  qint64 next_, end_;
  std::vector<uint8_t> window_;
  size_t at_ = 0;
  uint64_t value_ = 0;
  int held_ = 0;
  bool ended_ = false;
};

constexpr int kMax_Code_Length = 15;

// A prefix code, canonical: its symbols in the order of their lengths, then of their
// values. A code of one symbol is read with no bits.
class Prefix_Code {
 public:
  // From the length of each symbol's code (0 for none): false unless the lengths make a
  // whole code, or name one symbol.
  bool Build(const std::vector<uint8_t>& lengths) {
    count_.fill(0);
    sorted_.clear();
    single_ = -1;
    int used = 0;
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] > kMax_Code_Length) return false;
      if (lengths[s] > 0) {
        ++count_[lengths[s]];
        ++used;
        single_ = int(s);
      }
    }
    if (used == 0) return false;
    if (used == 1) return true;
    single_ = -1;
    int open = 1;  // codes of the current length not yet taken
    for (int length = 1; length <= kMax_Code_Length; ++length) {
      open = 2 * open - count_[size_t(length)];
      if (open < 0) return false;
    }
    if (open != 0) return false;
    // The symbols in the order of their lengths, in one pass.
    std::array<int, kMax_Code_Length + 2> next{};
    for (int length = 1; length <= kMax_Code_Length; ++length)
      next[size_t(length) + 1] = next[size_t(length)] + count_[size_t(length)];
    sorted_.resize(size_t(used));
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] > 0) sorted_[size_t(next[lengths[s]]++)] = uint16_t(s);
    return true;
  }
  // A code of one or two symbols of length 1, as a short header gives it.
  bool Build_Short(int first, int second) {
    count_.fill(0);
    sorted_.clear();
    single_ = second < 0 || second == first ? first : -1;
    if (single_ >= 0) return true;
    count_[1] = 2;
    sorted_ = {uint16_t(std::min(first, second)), uint16_t(std::max(first, second))};
    return true;
  }
  bool One_Symbol() const { return single_ >= 0; }
  int Read(Bit_Reader& bits) const {
    if (single_ >= 0) return single_;
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= kMax_Code_Length; ++length) {
      code |= int(bits.Bits(1));
      const int count = count_[size_t(length)];
      if (code - first < count) return sorted_[size_t(index + code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  std::array<int, kMax_Code_Length + 1> count_{};
  std::vector<uint16_t> sorted_;
  int single_ = -1;
};

// The order in which the lengths of the code lengths' own code are stored.
constexpr int kCode_Length_Order[19] = {17, 18, 0, 1,  2,  3,  4,  5,  16, 6,
                                        7,  8,  9, 10, 11, 12, 13, 14, 15};

bool read_prefix_code(Bit_Reader& bits, int alphabet, Prefix_Code* code) {
  if (bits.Bits(1)) {
    // One or two symbols of length 1 (a symbol past the alphabet is none).
    const int symbols = int(bits.Bits(1)) + 1;
    int first = int(bits.Bits(bits.Bits(1) ? 8 : 1));
    int second = symbols == 2 ? int(bits.Bits(8)) : -1;
    if (first >= alphabet) std::swap(first, second);
    if (second >= alphabet) second = -1;
    if (first < 0 || first >= alphabet || bits.ended()) return false;
    return code->Build_Short(first, second);
  }
  std::vector<uint8_t> lengths(size_t(alphabet), 0);
  std::vector<uint8_t> length_lengths(19, 0);
  const int stored = int(bits.Bits(4)) + 4;
  for (int i = 0; i < stored; ++i)
    length_lengths[size_t(kCode_Length_Order[i])] = uint8_t(bits.Bits(3));
  Prefix_Code length_code;
  if (!length_code.Build(length_lengths)) return false;
  int max_symbol = alphabet;
  if (bits.Bits(1)) {
    const int width = 2 + 2 * int(bits.Bits(3));
    max_symbol = 2 + int(bits.Bits(width));
    if (max_symbol > alphabet) return false;
  }
  int previous = 8;
  for (int symbol = 0; symbol < alphabet && max_symbol-- > 0;) {
    const int length = length_code.Read(bits);
    if (length < 0) return false;
    if (length < 16) {
      lengths[size_t(symbol++)] = uint8_t(length);
      if (length != 0) previous = length;
      continue;
    }
    static constexpr int kExtra_Bits[3] = {2, 3, 7}, kRepeat_Offset[3] = {3, 3, 11};
    const int repeat = int(bits.Bits(kExtra_Bits[length - 16])) + kRepeat_Offset[length - 16];
    if (symbol + repeat > alphabet) return false;
    std::fill_n(lengths.begin() + symbol, repeat, uint8_t(length == 16 ? previous : 0));
    symbol += repeat;
  }
  return !bits.ended() && code->Build(lengths);
}

// The five codes of a group: green (with the lengths of copies and the colour cache's
// entries), red, blue, alpha and the distances of copies.
struct Code_Group {
  Prefix_Code codes[5];
};
constexpr int kGreen = 0, kRed = 1, kBlue = 2, kAlpha = 3, kDistance = 4;

int green_alphabet(int cache_bits) { return 256 + 24 + (cache_bits > 0 ? 1 << cache_bits : 0); }

bool read_group(Bit_Reader& bits, int cache_bits, Code_Group* group) {
  const int alphabets[5] = {green_alphabet(cache_bits), 256, 256, 256, 40};
  for (int i = 0; i < 5; ++i)
    if (!read_prefix_code(bits, alphabets[i], &group->codes[i])) return false;
  return true;
}

// The length of a copy (or its distance code) from its prefix symbol and extra bits.
int copy_length(Bit_Reader& bits, int symbol) {
  if (symbol < 4) return symbol + 1;
  const int extra = (symbol - 2) >> 1;
  const int offset = (2 + (symbol & 1)) << extra;
  return offset + int(bits.Bits(extra)) + 1;
}

qint64 sub_sampled(qint64 size, int bits) { return (size + (qint64(1) << bits) - 1) >> bits; }

// The groups a map of prefix code groups names (each pixel's red and green).
struct Group_Map {
  int largest = 0;
  std::bitset<65536> named;
};

// A sub-image of `pixels`: its colour cache, its codes, and its pixels as far as their
// count (and, for a map of groups, the groups its literal pixels name: a copy or a cache
// entry repeats a pixel before it, or an empty entry, group 0).
bool skip_sub_image(Bit_Reader& bits, qint64 pixels, Group_Map* map) {
  int cache_bits = 0;
  if (bits.Bits(1)) {
    cache_bits = int(bits.Bits(4));
    if (cache_bits < 1 || cache_bits > 11) return false;
  }
  Code_Group group;
  if (!read_group(bits, cache_bits, &group)) return false;
  const Prefix_Code* codes = group.codes;
  // Codes of one symbol each, a literal or a cache entry: every pixel is read with no bits.
  if (codes[kGreen].One_Symbol() && codes[kRed].One_Symbol() && codes[kBlue].One_Symbol() &&
      codes[kAlpha].One_Symbol()) {
    const int green = codes[kGreen].Read(bits);
    if (green < 256 || green >= 256 + 24) {
      if (map) {
        const int index = green < 256 ? codes[kRed].Read(bits) << 8 | green : 0;
        map->named.set(size_t(index));
        map->largest = std::max(map->largest, index);
      }
      return true;
    }
  }
  for (qint64 at = 0; at < pixels;) {
    const int green = codes[kGreen].Read(bits);
    if (green < 0) return false;
    if (green < 256) {
      const int red = codes[kRed].Read(bits);
      codes[kBlue].Read(bits);
      codes[kAlpha].Read(bits);
      if (red < 0) return false;
      if (map) {
        const int index = red << 8 | green;
        map->named.set(size_t(index));
        map->largest = std::max(map->largest, index);
      }
      ++at;
    } else if (green < 256 + 24) {
      const qint64 length = copy_length(bits, green - 256);
      const int distance = codes[kDistance].Read(bits);
      if (distance < 0) return false;
      copy_length(bits, distance);
      if (at + length > pixels) return false;
      at += length;
    } else {
      if (map) map->named.set(0);
      ++at;
    }
    if (bits.ended()) return false;
  }
  return true;
}

}  // namespace

Lossless_Header lossless_header(QIODevice& device, qint64 start, qint64 end, QSize size) {
  Lossless_Header header;
  if (size.isEmpty()) return header;
  Bit_Reader bits(device, start, end);
  qint64 width = size.width();
  const qint64 height = size.height();
  header.packed_width = int(width);
  int transforms = 0;
  unsigned seen = 0;
  while (bits.Bits(1)) {
    const unsigned type = bits.Bits(2);
    if (seen & (1u << type)) return header;
    seen |= 1u << type;
    ++transforms;
    if (type == 0 || type == 1) {  // predictor, cross-colour: a sub-image of blocks
      const int block_bits = int(bits.Bits(3)) + 2;
      const qint64 pixels = sub_sampled(width, block_bits) * sub_sampled(height, block_bits);
      header.side_pixels += pixels;
      if (!skip_sub_image(bits, pixels, nullptr)) return header;
    } else if (type == 3) {  // colour indexing: a palette, pixels packed to bytes
      const int colours = int(bits.Bits(8)) + 1;
      const int pack_bits = colours > 16 ? 0 : colours > 4 ? 1 : colours > 2 ? 2 : 3;
      header.side_pixels += 256;
      if (!skip_sub_image(bits, colours, nullptr)) return header;
      width = sub_sampled(width, pack_bits);
      header.palette_only = transforms == 1;
    }
    if (bits.ended()) return header;
  }
  if (transforms != 1) header.palette_only = false;
  header.packed_width = int(width);
  if (bits.Bits(1)) {
    header.cache_bits = int(bits.Bits(4));
    if (header.cache_bits < 1 || header.cache_bits > 11) return header;
  }
  header.groups = header.named_groups = 1;
  if (bits.Bits(1)) {
    const int map_bits = int(bits.Bits(3)) + 2;
    const qint64 pixels = sub_sampled(width, map_bits) * sub_sampled(height, map_bits);
    header.side_pixels += pixels;
    Group_Map map;
    if (!skip_sub_image(bits, pixels, &map)) return header;
    header.groups = qint64(map.largest) + 1;
    header.named_groups = qint64(map.named.count());
  }
  for (qint64 g = 0; g < header.groups; ++g) {
    Code_Group group;
    if (!read_group(bits, header.cache_bits, &group)) return header;
    if (!group.codes[kRed].One_Symbol() || !group.codes[kBlue].One_Symbol() ||
        !group.codes[kAlpha].One_Symbol())
      header.one_symbol_rba = false;
  }
  header.read = !bits.ended();
  return header;
}

qint64 Lossless_Decoding_Bytes(const Lossless_Header& header, QSize size, bool alpha) {
  const qint64 width = size.width(), height = size.height();
  const qint64 packed = header.read ? header.packed_width : width;
  // libwebp's tables for each group's codes (its entries are 4 bytes; for the groups its
  // map names only, when it names more than 1,000 or more than it has pixels), the group
  // itself, its colour cache, and the codes of a sub-image while it is decoded.
  const qint64 table_entries = 2954 + (header.cache_bits > 0 ? qint64(1) << header.cache_bits : 0);
  const qint64 tables =
      header.groups > 1000 || header.groups > packed * height ? header.named_groups : header.groups;
  const qint64 side = 4 * header.side_pixels + tables * (4 * table_entries + 64) +
                      4 * (qint64(1) << header.cache_bits) + 4 * 2954 * 2;
  if (alpha && header.read && header.palette_only && header.cache_bits == 0 &&
      header.one_symbol_rba)
    return packed * height + side;
  // Its pixels, and the rows it converts at a time (16) and the row above them.
  return 4 * (packed * height + 17 * width) + side;
}

}  // namespace picture_reading
