#include "model/Webp_Lossless_Header.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace picture_reading {

const uchar* Byte_Window::Bytes(qint64 at, qint64 least, qint64* held) {
  *held = 0;
  if (at < 0 || at >= end_) return nullptr;
  least = std::min({least, kSize, end_ - at});
  const qint64 window_end = window_at_ + qint64(window_.size());
  if (at < window_at_ || at + least > window_end) {
    window_.resize(size_t(std::min(kSize, end_ - at)));
    const qint64 got = device_.seek(at) ? device_.read(reinterpret_cast<char*>(window_.data()),
                                                       qint64(window_.size()))
                                        : -1;
    window_.resize(size_t(std::max<qint64>(got, 0)));
    window_at_ = at;
    if (got < least) return nullptr;
  }
  *held = window_at_ + qint64(window_.size()) - at;
  return window_.data() + (at - window_at_);
}

namespace {

// The walk's steps: what a byte read costs, and when the walk stops.
struct Steps {
  qint64* left = nullptr;  // none: no limit
  bool spent = false;
  // Takes `count`: false once they are spent (and from then on).
  bool Take(qint64 count) {
    if (!left || spent) return !spent;
    *left -= count;
    spent = *left < 0;
    return !spent;
  }
};

// The stream's bits, the least significant bit of each byte first, read through a window
// of the file. Past the end (or once the steps are spent) it gives zeros and says it ended.
class Bit_Reader {
 public:
  Bit_Reader(Byte_Window& window, qint64 start, qint64 end, Steps& steps)
      : window_(window), steps_(steps), next_(start), end_(std::max(start, end)) {}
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
    if (at_ == stop_) {
      qint64 held = 0;
      const uchar* bytes = next_ < end_ ? window_.Bytes(next_, 1, &held) : nullptr;
      held = std::min(held, end_ - next_);
      if (!bytes || held <= 0) {
        ended_ = true;
        return 0;
      }
      at_ = bytes;
      stop_ = bytes + held;
      next_ += held;
    }
    if (!steps_.Take(8)) {
      ended_ = true;
      return 0;
    }
    return *at_++;
  }

  Byte_Window& window_;
  Steps& steps_;
  qint64 next_, end_;
  const uchar* at_ = nullptr;
  const uchar* stop_ = nullptr;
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
  bool Build(const uint8_t* lengths, int alphabet) {
    count_.fill(0);
    sorted_.clear();
    single_ = -1;
    int used = 0;
    for (int s = 0; s < alphabet; ++s) {
      if (lengths[s] > kMax_Code_Length) return false;
      if (lengths[s] > 0) {
        ++count_[lengths[s]];
        ++used;
        single_ = s;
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
    for (int s = 0; s < alphabet; ++s)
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

// The five codes of a group: green (with the lengths of copies and the colour cache's
// entries), red, blue, alpha and the distances of copies.
struct Code_Group {
  Prefix_Code codes[5];
};
constexpr int kGreen = 0, kRed = 1, kBlue = 2, kAlpha = 3, kDistance = 4;

int green_alphabet(int cache_bits) { return 256 + 24 + (cache_bits > 0 ? 1 << cache_bits : 0); }

// The extra bits of a copy's length (or its distance code) of prefix symbol `symbol`.
int extra_bits(int symbol) { return symbol < 4 ? 0 : (symbol - 2) >> 1; }

// The length of a copy (or its distance code) from its prefix symbol and extra bits.
int copy_length(Bit_Reader& bits, int symbol) {
  if (symbol < 4) return symbol + 1;
  const int extra = extra_bits(symbol);
  const int offset = (2 + (symbol & 1)) << extra;
  return offset + int(bits.Bits(extra)) + 1;
}

qint64 sub_sampled(qint64 size, int bits) { return (size + (qint64(1) << bits) - 1) >> bits; }

// The walk over one stream's header, with what it reuses from code to code.
class Header_Walk {
 public:
  Header_Walk(Byte_Window& window, qint64 start, qint64 end, qint64* steps_left)
      : steps_{steps_left}, bits_(window, start, end, steps_) {}

  Lossless_Header Read(QSize size);

 private:
  bool read_prefix_code(int alphabet, Prefix_Code* code);
  bool read_group(int cache_bits, Code_Group* group) {
    const int alphabets[5] = {green_alphabet(cache_bits), 256, 256, 256, 40};
    for (int i = 0; i < 5; ++i)
      if (!read_prefix_code(alphabets[i], &group->codes[i])) return false;
    return true;
  }
  // The groups a map of prefix code groups names (each pixel's red and green).
  void name(int index) {
    named_[size_t(index) >> 6] |= uint64_t(1) << (index & 63);
    largest_ = std::max(largest_, index);
  }
  bool skip_sub_image(qint64 pixels, bool map);

  Steps steps_;
  Bit_Reader bits_;
  std::vector<uint8_t> lengths_;
  Code_Group group_;
  std::vector<uint64_t> named_;  // a bit for each group, made for the first map
  int largest_ = 0;
};

bool Header_Walk::read_prefix_code(int alphabet, Prefix_Code* code) {
  if (bits_.Bits(1)) {
    // One or two symbols of length 1 (a symbol past the alphabet is none).
    const int symbols = int(bits_.Bits(1)) + 1;
    int first = int(bits_.Bits(bits_.Bits(1) ? 8 : 1));
    int second = symbols == 2 ? int(bits_.Bits(8)) : -1;
    if (first >= alphabet) std::swap(first, second);
    if (second >= alphabet) second = -1;
    if (first < 0 || first >= alphabet || bits_.ended()) return false;
    return code->Build_Short(first, second);
  }
  // Its lengths are gone over whatever bits they take (a code of code lengths of one
  // symbol reads none).
  if (!steps_.Take(alphabet)) return false;
  lengths_.assign(size_t(alphabet), 0);
  uint8_t length_lengths[19] = {};
  const int stored = int(bits_.Bits(4)) + 4;
  for (int i = 0; i < stored; ++i) length_lengths[kCode_Length_Order[i]] = uint8_t(bits_.Bits(3));
  Prefix_Code length_code;
  if (!length_code.Build(length_lengths, 19)) return false;
  int max_symbol = alphabet;
  if (bits_.Bits(1)) {
    const int width = 2 + 2 * int(bits_.Bits(3));
    max_symbol = 2 + int(bits_.Bits(width));
    if (max_symbol > alphabet) return false;
  }
  int previous = 8;
  for (int symbol = 0; symbol < alphabet && max_symbol-- > 0;) {
    const int length = length_code.Read(bits_);
    if (length < 0) return false;
    if (length < 16) {
      lengths_[size_t(symbol++)] = uint8_t(length);
      if (length != 0) previous = length;
      continue;
    }
    static constexpr int kExtra_Bits[3] = {2, 3, 7}, kRepeat_Offset[3] = {3, 3, 11};
    const int repeat = int(bits_.Bits(kExtra_Bits[length - 16])) + kRepeat_Offset[length - 16];
    if (symbol + repeat > alphabet) return false;
    std::fill_n(lengths_.begin() + symbol, repeat, uint8_t(length == 16 ? previous : 0));
    symbol += repeat;
  }
  return !bits_.ended() && code->Build(lengths_.data(), alphabet);
}

// A sub-image of `pixels`: its colour cache, its codes, and its pixels as far as their
// count (and, for a map of groups, the groups its literal pixels name: a copy or a cache
// entry repeats a pixel before it, or an empty entry, group 0). Pixels that read no bits
// are passed over at once, so that its time goes with the bits it reads.
bool Header_Walk::skip_sub_image(qint64 pixels, bool map) {
  int cache_bits = 0;
  if (bits_.Bits(1)) {
    cache_bits = int(bits_.Bits(4));
    if (cache_bits < 1 || cache_bits > 11) return false;
  }
  if (!read_group(cache_bits, &group_)) return false;
  const Prefix_Code* codes = group_.codes;
  if (codes[kGreen].One_Symbol()) {
    const int green = codes[kGreen].Read(bits_);
    // Every pixel the same literal, or every pixel a cache entry.
    if (green >= 256 + 24 || (green < 256 && codes[kRed].One_Symbol() &&
                              codes[kBlue].One_Symbol() && codes[kAlpha].One_Symbol())) {
      if (map) name(green < 256 ? codes[kRed].Read(bits_) << 8 | green : 0);
      return true;
    }
    // Every pixel in copies of one length, each with no bits: as many as fill it exactly.
    if (green >= 256 && extra_bits(green - 256) == 0 && codes[kDistance].One_Symbol() &&
        extra_bits(codes[kDistance].Read(bits_)) == 0)
      return pixels % (green - 256 + 1) == 0;
  }
  // Each pixel (or copy) from here reads a bit at least.
  for (qint64 at = 0; at < pixels;) {
    if (!steps_.Take(1)) return false;
    const int green = codes[kGreen].Read(bits_);
    if (green < 0) return false;
    if (green < 256) {
      const int red = codes[kRed].Read(bits_);
      codes[kBlue].Read(bits_);
      codes[kAlpha].Read(bits_);
      if (red < 0) return false;
      if (map) name(red << 8 | green);
      ++at;
    } else if (green < 256 + 24) {
      const qint64 length = copy_length(bits_, green - 256);
      const int distance = codes[kDistance].Read(bits_);
      if (distance < 0) return false;
      copy_length(bits_, distance);
      if (at + length > pixels) return false;
      at += length;
    } else {
      if (map) name(0);
      ++at;
    }
    if (bits_.ended()) return false;
  }
  return true;
}

Lossless_Header Header_Walk::Read(QSize size) {
  Lossless_Header header;
  const auto stop = [&] {
    if (steps_.spent) header = Lossless_Header{.cut = true};
    return header;
  };
  if (size.isEmpty()) return header;
  qint64 width = size.width();
  const qint64 height = size.height();
  header.packed_width = int(width);
  int transforms = 0;
  unsigned seen = 0;
  while (bits_.Bits(1)) {
    const unsigned type = bits_.Bits(2);
    if (seen & (1u << type)) return stop();
    seen |= 1u << type;
    ++transforms;
    if (type == 0 || type == 1) {  // predictor, cross-colour: a sub-image of blocks
      const int block_bits = int(bits_.Bits(3)) + 2;
      const qint64 pixels = sub_sampled(width, block_bits) * sub_sampled(height, block_bits);
      header.side_pixels += pixels;
      if (!skip_sub_image(pixels, false)) return stop();
    } else if (type == 3) {  // colour indexing: a palette, pixels packed to bytes
      const int colours = int(bits_.Bits(8)) + 1;
      const int pack_bits = colours > 16 ? 0 : colours > 4 ? 1 : colours > 2 ? 2 : 3;
      header.side_pixels += 256;
      if (!skip_sub_image(colours, false)) return stop();
      width = sub_sampled(width, pack_bits);
      header.palette_only = transforms == 1;
    }
    if (bits_.ended()) return stop();
  }
  if (transforms != 1) header.palette_only = false;
  header.packed_width = int(width);
  if (bits_.Bits(1)) {
    header.cache_bits = int(bits_.Bits(4));
    if (header.cache_bits < 1 || header.cache_bits > 11) return stop();
  }
  header.groups = header.named_groups = 1;
  if (bits_.Bits(1)) {
    const int map_bits = int(bits_.Bits(3)) + 2;
    const qint64 pixels = sub_sampled(width, map_bits) * sub_sampled(height, map_bits);
    header.side_pixels += pixels;
    // Its bits for the groups: a step for each word.
    if (!steps_.Take(65536 / 64)) return stop();
    named_.resize(65536 / 64);
    largest_ = 0;
    const bool mapped = skip_sub_image(pixels, true);
    const size_t words = size_t(largest_ >> 6) + 1;
    qint64 named = 0;
    for (size_t w = 0; w < words; ++w) named += std::popcount(named_[w]);
    std::fill_n(named_.begin(), words, 0);  // for the next map
    if (!mapped) return stop();
    header.groups = qint64(largest_) + 1;
    header.named_groups = named;
  }
  for (qint64 g = 0; g < header.groups; ++g) {
    if (!read_group(header.cache_bits, &group_)) return stop();
    if (!group_.codes[kRed].One_Symbol() || !group_.codes[kBlue].One_Symbol() ||
        !group_.codes[kAlpha].One_Symbol())
      header.one_symbol_rba = false;
  }
  header.read = !bits_.ended();
  return stop();
}

}  // namespace

Lossless_Header lossless_header(Byte_Window& window, qint64 start, qint64 end, QSize size,
                                qint64* steps_left) {
  return Header_Walk(window, start, end, steps_left).Read(size);
}

Lossless_Header lossless_header(QIODevice& device, qint64 start, qint64 end, QSize size) {
  Byte_Window window(device, end);
  return lossless_header(window, start, end, size);
}

Lossless_Header Lossless_Header_Bound(QSize size, qint64 bytes) {
  Lossless_Header header;
  if (size.isEmpty()) return header;
  const qint64 width = size.width(), height = size.height();
  const qint64 finest = sub_sampled(width, 2) * sub_sampled(height, 2);
  header.read = true;
  header.packed_width = int(width);
  header.cache_bits = 11;
  header.side_pixels = 3 * finest + 256;
  header.one_symbol_rba = false;
  // Tables are made for every group up to 1,000 (and the picture's pixels), past that
  // for those the map names: at most one a pixel of the map, and one a bit of the stream
  // but the first.
  const qint64 named = std::min({qint64(65536), finest, 8 * std::max<qint64>(bytes, 0) + 1});
  header.groups = header.named_groups = std::max(named, std::min(qint64(1000), width * height));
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
