#include "model/Webp_Reading.h"

#include "model/Webp_Lossless_Header.h"

#include <QtEndian>

#include <algorithm>

#include <webp/decode.h>

namespace picture_reading {

namespace {

// A lossy picture's band is decoded with this many rows more above and below it: libwebp
// makes a row's colours from the rows of colour next to it, and takes the first and last
// rows it decodes for the picture's edges.
constexpr int kLossy_Margin = 4;
// No more bands than this: each is decoded from the top of the picture (the largest
// picture read, of 250 million pixels, takes 4.5 times the time of one decoding).
constexpr int kMax_Bands = 8;
// A band holds at most this (a photo of 16 million pixels is one band; one of 24 million
// two, decoded in 1.5 times the time of one).
constexpr qint64 kMax_Band_Bytes = qint64(64) << 20;
// libwebp's own rows besides the band (its caches of decoded and filtered rows).
constexpr int kDecoder_Rows = 48;

int margin(const Webp_Facts& facts) { return facts.lossless ? 0 : kLossy_Margin; }

// Chunk headers of a file read through a window of it, up to `end`: a long chunk is passed
// over by a seek, so that a walk takes time in proportion to the file however many chunks
// it passes.
class Chunk_Headers {
 public:
  Chunk_Headers(QIODevice& device, qint64 end) : device_(device), end_(end) {}
  // The 8 bytes at `at`.
  bool Read(qint64 at, uchar* out) {
    if (at < window_at_ || at + 8 > window_at_ + window_.size()) {
      if (!device_.seek(at)) return false;
      window_ = device_.read(std::min<qint64>(end_ - at, qint64(1) << 16));
      window_at_ = at;
      if (window_.size() < 8) return false;
    }
    std::copy_n(window_.constData() + (at - window_at_), 8, out);
    return true;
  }

 private:
  QIODevice& device_;
  qint64 end_;
  QByteArray window_;
  qint64 window_at_ = 0;
};

// What a still picture's chunks say, up to the first that holds its data (within the file
// as its RIFF header gives it): each chunk's header is read through a window of the file,
// and a long chunk passed over by a seek, so that the walk takes time in proportion to the
// file however many chunks come before the picture's.
struct Webp_Chunks {
  int coding = 0;  // 1 lossy ("VP8 "), 2 lossless ("VP8L"), 0 none found
  // Where the picture chunk's data starts, and the alpha chunk's data (the last before the
  // picture, the one libwebp decodes).
  qint64 picture_at = -1;
  qint64 alpha_at = -1, alpha_bytes = 0;
};
Webp_Chunks picture_chunks(QIODevice& device, qint64 data_bytes) {
  Webp_Chunks chunks;
  Chunk_Headers headers(device, data_bytes);
  uchar head[8];
  // From past "RIFF", its size and "WEBP".
  for (qint64 at = 12; at + 8 <= data_bytes && headers.Read(at, head);) {
    const QByteArray type(reinterpret_cast<const char*>(head), 4);
    const qint64 size = qFromLittleEndian<quint32>(head + 4);
    const qint64 data_at = at + 8, within = std::min(size, data_bytes - data_at);
    if (type == "VP8 " || type == "VP8L") {
      chunks.coding = type == "VP8 " ? 1 : 2;
      chunks.picture_at = data_at;
      break;
    }
    if (type == "ANMF") break;  // an animation's frame
    if (type == "ALPH") {
      chunks.alpha_at = data_at;
      chunks.alpha_bytes = within;
    }
    at = data_at + size + (size & 1);  // chunks are padded to an even size
  }
  // An alpha chunk goes with a lossy picture only: a file whose picture chunk cannot be
  // reached (a chunk before it said to run past the end) is still what its alpha says.
  if (chunks.coding == 0 && chunks.alpha_at >= 0) chunks.coding = 1;
  return chunks;
}

// What libwebp holds to decode a lossy picture's alpha, from the alpha chunk's data at
// `at` of `bytes` for a picture of `size`: its plane, twice (its decoder's memory keeps
// room for one, and it decodes into another), and for a compressed alpha its lossless
// decoder, which reads the stream as far as its chunk goes and no further. Sets
// `left_filtered` when its values are each predicted from the one on their left.
qint64 alpha_decoding_bytes(QIODevice& device, qint64 at, qint64 bytes, QSize size,
                            bool* left_filtered = nullptr) {
  uchar alpha_header = 0;
  if (bytes < 1 || !device.seek(at) || !device.getChar(reinterpret_cast<char*>(&alpha_header)))
    return 0;
  qint64 held = 2 * pixels_of(size);
  if ((alpha_header & 3) == 1) {
    held += Lossless_Decoding_Bytes(lossless_header(device, at + 1, at + bytes, size), size, true);
    if (left_filtered) *left_filtered = ((alpha_header >> 2) & 3) == 1;
  }
  return held;
}

// The frames of an animation whose streams are walked: their pixels, at most (a walk takes
// time with the pixels of the sub-images a stream's header holds).
constexpr qint64 kMax_Walked_Frame_Pixels = qint64(1000) * 1000 * 1000;
// What the demuxer keeps of a frame.
constexpr qint64 kFrame_Record_Bytes = 128;

// What libwebp holds to decode the largest frame of an animation on a canvas of `canvas`
// (Qt's reader decodes each whole, then draws it onto the canvas): a lossless frame's
// stream as its header says (libwebp is given the frame's data, and reads as far as it
// goes), or a lossy frame's rows and its alpha; the frame itself not counted; and what
// the demuxer keeps of every frame. A frame is taken at most the canvas's size: the
// demuxer refuses a larger one. Frames past kMax_Walked_Frame_Pixels cannot be counted:
// each is taken as the most a stream of its size can hold (65,536 groups of codes with a
// colour cache of 11 bits), which no reading has room for.
qint64 animation_frame_bytes(QIODevice& device, qint64 data_bytes, QSize canvas) {
  qint64 largest = 0, records = 0, walked = 0;
  Chunk_Headers headers(device, data_bytes);
  uchar head[8];
  for (qint64 at = 12; at + 8 <= data_bytes && headers.Read(at, head);) {
    const qint64 size = qFromLittleEndian<quint32>(head + 4);
    const qint64 data_at = at + 8, end = std::min(data_at + size, data_bytes);
    at = data_at + size + (size & 1);
    if (QByteArray(reinterpret_cast<const char*>(head), 4) != "ANMF") continue;
    records += kFrame_Record_Bytes;
    if (end - data_at < 16 || !device.seek(data_at)) continue;
    // Its offset, its width and height less one, its duration and its flags.
    const QByteArray frame_header = device.read(16);
    if (frame_header.size() < 16) continue;
    const auto* f = reinterpret_cast<const uchar*>(frame_header.constData());
    const QSize frame(
        int(std::min<quint32>(quint32(f[6] | f[7] << 8 | f[8] << 16) + 1, quint32(canvas.width()))),
        int(std::min<quint32>(quint32(f[9] | f[10] << 8 | f[11] << 16) + 1,
                              quint32(canvas.height()))));
    walked += pixels_of(frame);
    if (walked > kMax_Walked_Frame_Pixels) {
      Lossless_Header most;
      most.groups = most.named_groups = 65536;
      most.cache_bits = 11;
      largest = std::max(largest, Lossless_Decoding_Bytes(most, frame, false));
      continue;
    }
    // The frame's chunks, up to its picture's.
    Chunk_Headers frame_headers(device, end);
    qint64 alpha = 0;
    for (qint64 in = data_at + 16; in + 8 <= end && frame_headers.Read(in, head);) {
      const QByteArray type(reinterpret_cast<const char*>(head), 4);
      const qint64 chunk = qFromLittleEndian<quint32>(head + 4);
      const qint64 chunk_at = in + 8, within = std::min(chunk, end - chunk_at);
      in = chunk_at + chunk + (chunk & 1);
      if (type == "ALPH") {
        alpha = alpha_decoding_bytes(device, chunk_at, within, frame);
      } else if (type == "VP8L") {
        largest =
            std::max(largest, Lossless_Decoding_Bytes(
                                  lossless_header(device, chunk_at + 5, end, frame), frame, false));
        break;
      } else if (type == "VP8 ") {
        largest = std::max(largest, 4 * qint64(frame.width()) * kDecoder_Rows + alpha);
        break;
      }
    }
  }
  return largest + records;
}

}  // namespace

Webp_Facts webp_facts(QIODevice& device) {
  Webp_Facts facts;
  const QByteArray head = device.peek(30);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP") return facts;
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  facts.data_bytes = std::min<qint64>(qint64(qFromLittleEndian<quint32>(h + 4)) + 8, device.size());
  WebPBitstreamFeatures features;
  VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
  // The first chunks tell it, unless a large one (a colour profile) comes before the picture.
  for (const qint64 bytes : {qint64(4096), qint64(1) << 20}) {
    const QByteArray start = device.peek(std::min(bytes, facts.data_bytes));
    status = WebPGetFeatures(reinterpret_cast<const uint8_t*>(start.constData()),
                             size_t(start.size()), &features);
    if (status != VP8_STATUS_NOT_ENOUGH_DATA || start.size() < bytes) break;
  }
  if (status == VP8_STATUS_OK) {
    facts.known = true;
    facts.size = QSize(features.width, features.height);
    facts.animated = features.has_animation;
    facts.alpha = features.has_alpha;
    // The first bytes may end before the picture's chunk (after a long alpha chunk, whose
    // picture libwebp then calls "mixed"): the chunks are walked to it.
    const Webp_Chunks chunks = picture_chunks(device, facts.data_bytes);
    facts.lossless = chunks.coding != 0 ? chunks.coding == 2 : features.format != 1;
    if (facts.lossless && chunks.coding == 2 && chunks.picture_at + 5 <= facts.data_bytes) {
      // Past its signature, size and version, to the end of the data: libwebp decodes a
      // lossless picture's stream as far as the data it is given goes, whatever length its
      // chunk gives (one that says 5 bytes, or none, and holds no prefix codes, is decoded
      // with the codes that follow it).
      facts.lossless_bytes = Lossless_Decoding_Bytes(
          lossless_header(device, chunks.picture_at + 5, facts.data_bytes, facts.size), facts.size,
          false);
    } else if (facts.lossless) {
      facts.lossless_bytes = Lossless_Decoding_Bytes({}, facts.size, false);
    }
    if (!facts.lossless && facts.alpha && chunks.alpha_at >= 0) {
      bool left_filtered = false;
      facts.alpha_bytes = alpha_decoding_bytes(device, chunks.alpha_at, chunks.alpha_bytes,
                                               facts.size, &left_filtered);
      if (left_filtered) facts.alpha_left_filtered_at = chunks.alpha_at;
    }
    (void)device.seek(0);
  } else if (head.size() >= 30 && head.mid(12, 4) == "VP8X") {
    // The extended header gives the canvas, whatever follows it.
    const quint32 width = (h[24] | h[25] << 8 | h[26] << 16) + 1;
    const quint32 height = (h[27] | h[28] << 8 | h[29] << 16) + 1;
    facts.size = QSize(int(width), int(height));
    facts.animated = (h[20] & 0x02) != 0;
  }
  if (facts.animated && facts.size.isValid()) {
    facts.frame_bytes = animation_frame_bytes(device, facts.data_bytes, facts.size);
    (void)device.seek(0);
  }
  return facts;
}

int Webp_Band_Rows(const Webp_Facts& facts, qint64 room) {
  const int height = facts.size.height();
  const qint64 row = 4 * qint64(facts.size.width());
  if (row <= 0 || height <= 0) return 0;
  const qint64 fit = room / row - 2 * margin(facts);  // the most rows the room takes
  const qint64 rows = std::min(fit, kMax_Band_Bytes / row - 2 * margin(facts));
  if (rows >= height) return height;
  // Larger bands than 64 MiB rather than more bands than kMax_Bands.
  const qint64 needed = std::max(rows, (qint64(height) + kMax_Bands - 1) / kMax_Bands + 1);
  if (needed < 2 || needed > fit) return 0;
  return int(std::min<qint64>(needed, height)) & ~1;  // bands start on even rows, as libwebp crops
}

qint64 Webp_Least_Band_Bytes(const Webp_Facts& facts) {
  const qint64 least = (qint64(facts.size.height()) + kMax_Bands - 1) / kMax_Bands + 1;
  return 4 * qint64(facts.size.width()) * (least + 2 * margin(facts));
}

qint64 Webp_Decoding_Bytes(const Webp_Facts& facts, int band_rows) {
  const qint64 width = facts.size.width(), height = facts.size.height();
  const qint64 band = std::min<qint64>(height, band_rows + 2 * margin(facts));
  return facts.data_bytes + 4 * width * (band + kDecoder_Rows) + facts.lossless_bytes +
         facts.alpha_bytes;
}

Webp_Rows::Webp_Rows(QIODevice& device, const Webp_Facts& facts, int band_rows)
    : facts_(facts), band_rows_(std::max(2, band_rows)) {
  alpha_ = facts.alpha;
  if (!facts.known || facts.animated || !device.seek(0)) {
    error_ = QStringLiteral("its data cannot be read");
    return;
  }
  data_ = device.read(facts.data_bytes);
  if (data_.size() != facts.data_bytes) {
    error_ = QStringLiteral("its data cannot be read");
    return;
  }
  // libwebp starts the prediction of a band's first alpha row from 0, not from the row
  // above, when each alpha value is predicted from the one on its left (a palette-coded
  // alpha): such an alpha is decoded as it is stored, and its prediction undone here.
  if (facts.alpha_left_filtered_at >= 0 && band_rows_ < facts.size.height() &&
      facts.alpha_left_filtered_at < data_.size()) {
    data_[facts.alpha_left_filtered_at] = char(data_[facts.alpha_left_filtered_at] & ~0x0C);
    left_predicted_ = true;
  }
  // The band's room taken once, for the largest band (a band with rows above and below it):
  // grown band by band, its vector would take twice that.
  const int largest =
      std::min(facts.size.height(), band_rows_ + 2 * margin(facts) + (band_rows_ & 1));
  band_.reserve(size_t(facts.size.width()) * size_t(std::max(largest, 0)));
  ok_ = true;
}

// The rows from next_row_ on, with the rows around them that libwebp needs to decode them
// as it decodes the whole picture.
bool Webp_Rows::decode_band() {
  const int width = facts_.size.width(), height = facts_.size.height();
  band_start_ = next_row_;
  band_end_ = std::min(height, band_start_ + band_rows_);
  band_top_ = std::max(0, band_start_ - margin(facts_)) & ~1;
  const int bottom = std::min(height, band_end_ + margin(facts_));
  band_.resize(size_t(width) * size_t(bottom - band_top_));
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return false;
  if (band_top_ > 0 || bottom < height) {
    config.options.use_cropping = 1;
    config.options.crop_left = 0;
    config.options.crop_top = band_top_;
    config.options.crop_width = width;
    config.options.crop_height = bottom - band_top_;
  }
  // B G R A in memory: Qt's 32-bit pixels on a little-endian machine (premultiplied when
  // the picture has alpha, as the reducer takes them).
  config.output.colorspace = alpha_ && !left_predicted_ ? MODE_bgrA : MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(band_.data());
  config.output.u.RGBA.stride = 4 * width;
  config.output.u.RGBA.size = band_.size() * 4;
  const VP8StatusCode status = WebPDecode(reinterpret_cast<const uint8_t*>(data_.constData()),
                                          size_t(data_.size()), &config);
  WebPFreeDecBuffer(&config.output);
  switch (status) {
    case VP8_STATUS_OK: return true;
    case VP8_STATUS_NOT_ENOUGH_DATA: error_ = QStringLiteral("its data ends early"); break;
    case VP8_STATUS_OUT_OF_MEMORY: error_ = QStringLiteral("there is no memory for it"); break;
    default: error_ = QStringLiteral("its data is damaged"); break;
  }
  return false;
}

bool Webp_Rows::Next(QRgb* row) {
  if (!ok_ || next_row_ >= facts_.size.height()) return false;
  if (next_row_ >= band_end_ && !decode_band()) {
    ok_ = false;
    return false;
  }
  const size_t width = size_t(facts_.size.width());
  std::copy_n(band_.data() + size_t(next_row_ - band_top_) * width, width, row);
  ++next_row_;
  if (left_predicted_) {
    // Each alpha the sum of its stored value and the one on its left (the first of a row
    // the first of the row above), then the colours premultiplied as libwebp does.
    quint32 left = left_of_row_;
    for (size_t x = 0; x < width; ++x) {
      const quint32 alpha = ((row[x] >> 24) + left) & 0xFF;
      left = alpha;
      if (x == 0) left_of_row_ = alpha;
      const quint32 scale = alpha * 32897u;  // about 2^23 / 255 each
      const auto premultiplied = [&](quint32 c) { return alpha == 255 ? c : c * scale >> 23; };
      row[x] = alpha << 24 | premultiplied(row[x] >> 16 & 0xFF) << 16 |
               premultiplied(row[x] >> 8 & 0xFF) << 8 | premultiplied(row[x] & 0xFF);
    }
  }
  return true;
}

}  // namespace picture_reading
