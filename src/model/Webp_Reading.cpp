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

// Whether the chunk header at `head` is of `type`.
bool is_chunk(const uchar* head, const char (&type)[5]) {
  return std::equal(type, type + 4, reinterpret_cast<const char*>(head));
}

// What a still picture's chunks say, up to the first that holds its data (within the file
// as its RIFF header gives it): each chunk's header is read through a window of the file,
// and a long chunk passed over, so that the walk takes time in proportion to the file
// however many chunks come before the picture's.
struct Webp_Chunks {
  int coding = 0;  // 1 lossy ("VP8 "), 2 lossless ("VP8L"), 0 none found
  // Where the picture chunk's data starts, and the alpha chunk's data (the last before the
  // picture, the one libwebp decodes).
  qint64 picture_at = -1;
  qint64 alpha_at = -1, alpha_bytes = 0;
};
Webp_Chunks picture_chunks(QIODevice& device, qint64 data_bytes) {
  Webp_Chunks chunks;
  Byte_Window window(device, data_bytes);
  qint64 held = 0;
  // From past "RIFF", its size and "WEBP".
  for (qint64 at = 12; at + 8 <= data_bytes;) {
    const uchar* head = window.Bytes(at, 8, &held);
    if (!head || held < 8) break;
    const qint64 size = qFromLittleEndian<quint32>(head + 4);
    const qint64 data_at = at + 8, within = std::min(size, data_bytes - data_at);
    if (is_chunk(head, "VP8 ") || is_chunk(head, "VP8L")) {
      chunks.coding = is_chunk(head, "VP8 ") ? 1 : 2;
      chunks.picture_at = data_at;
      break;
    }
    if (is_chunk(head, "ANMF")) break;  // an animation's frame
    if (is_chunk(head, "ALPH")) {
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
// `left_filtered` when its values are each predicted from the one on their left. With
// `steps_left`, its stream is walked within them (Webp_Lossless_Header.h), and bounded
// without a walk once they are spent.
qint64 alpha_decoding_bytes(Byte_Window& window, qint64 at, qint64 bytes, QSize size,
                            bool* left_filtered = nullptr, qint64* steps_left = nullptr) {
  qint64 held = 0;
  const uchar* header_byte = bytes >= 1 ? window.Bytes(at, 1, &held) : nullptr;
  if (!header_byte) return 0;
  const uchar alpha_header = *header_byte;
  qint64 decoding = 2 * pixels_of(size);
  if ((alpha_header & 3) == 1) {
    if (left_filtered) *left_filtered = ((alpha_header >> 2) & 3) == 1;
    Lossless_Header header = steps_left && *steps_left <= 0
                                 ? Lossless_Header{.cut = true}
                                 : lossless_header(window, at + 1, at + bytes, size, steps_left);
    if (header.cut) header = Lossless_Header_Bound(size, bytes - 1);
    decoding += Lossless_Decoding_Bytes(header, size, true);
  }
  return decoding;
}

// The steps the streams of an animation's frames are walked in, all told (a frame's walk
// takes time with the bits it reads and the alphabets of its codes): these, some 70 ms
// here, and one for each byte of the file, so that the walk takes less time than Qt's
// reader takes to read the file (some 6 ns a byte and more). An everyday animation's frames
// take less, and are walked whole (a lossless frame of 1,920 x 1,080 some 60,000 steps,
// a fifth of a step a byte; lossless sprites of 128 x 128 four steps a byte); a frame past
// them is bounded without a walk.
constexpr qint64 kFrame_Walk_Steps = qint64(1) << 25;
constexpr qint64 kFrame_Walk_Steps_Per_Byte = 1;
// What the demuxer keeps of a frame.
constexpr qint64 kFrame_Record_Bytes = 128;

// The size of the picture a frame's stream holds, as its header gives it (invalid when it
// gives none): a lossless stream's, or a lossy key frame's.
QSize stream_size(Byte_Window& window, qint64 at, qint64 bytes, bool lossless) {
  qint64 held = 0;
  const uchar* s = window.Bytes(at, 10, &held);
  if (!s || held < std::min<qint64>(bytes, 10)) return {};
  if (lossless) {
    if (bytes < 5 || s[0] != 0x2F) return {};
    const quint32 bits = qFromLittleEndian<quint32>(s + 1);
    return QSize(int(bits & 0x3FFF) + 1, int((bits >> 14) & 0x3FFF) + 1);
  }
  if (bytes < 10 || s[3] != 0x9D || s[4] != 0x01 || s[5] != 0x2A) return {};
  return QSize(qFromLittleEndian<quint16>(s + 6) & 0x3FFF,
               qFromLittleEndian<quint16>(s + 8) & 0x3FFF);
}

// What libwebp holds to decode the frame whose data (past its ANMF header) runs from `at`
// to `end`, on a canvas of `canvas`: a lossless frame's stream as its header says (libwebp
// is given the frame's data, and reads as far as it goes), or a lossy frame's rows and its
// alpha; the frame itself not counted. A frame is taken at the size its stream says, whatever
// its ANMF header says (libwebp decodes the stream at its own size), at most the canvas's
// (the demuxer refuses a larger one). Its streams are walked within `steps_left`.
qint64 frame_decoding_bytes(Byte_Window& window, qint64 at, qint64 end, QSize canvas,
                            qint64* steps_left) {
  qint64 held = 0;
  const uchar* f = end - at >= 16 ? window.Bytes(at, 16, &held) : nullptr;
  if (!f) return 0;
  // Its offset, its width and height less one, its duration and its flags.
  const QSize framed(int(f[6] | f[7] << 8 | f[8] << 16) + 1,
                     int(f[9] | f[10] << 8 | f[11] << 16) + 1);
  const auto on_canvas = [&](QSize stream) {
    if (!stream.isValid() || stream.isEmpty()) stream = framed;
    return stream.boundedTo(canvas);
  };
  qint64 alpha_at = -1, alpha_bytes = 0;
  // The frame's chunks, up to its picture's.
  for (qint64 in = at + 16; in + 8 <= end;) {
    const uchar* head = window.Bytes(in, 8, &held);
    if (!head || held < 8) break;
    const qint64 chunk = qFromLittleEndian<quint32>(head + 4);
    const qint64 chunk_at = in + 8, within = std::min(chunk, end - chunk_at);
    in = chunk_at + chunk + (chunk & 1);
    if (is_chunk(head, "ALPH")) {
      alpha_at = chunk_at;
      alpha_bytes = within;
    } else if (is_chunk(head, "VP8L")) {
      const QSize size = on_canvas(stream_size(window, chunk_at, end - chunk_at, true));
      Lossless_Header header = *steps_left <= 0
                                   ? Lossless_Header{.cut = true}
                                   : lossless_header(window, chunk_at + 5, end, size, steps_left);
      if (header.cut) header = Lossless_Header_Bound(size, end - chunk_at - 5);
      return Lossless_Decoding_Bytes(header, size, false);
    } else if (is_chunk(head, "VP8 ")) {
      const QSize size = on_canvas(stream_size(window, chunk_at, end - chunk_at, false));
      const qint64 alpha = alpha_at >= 0 ? alpha_decoding_bytes(window, alpha_at, alpha_bytes, size,
                                                                nullptr, steps_left)
                                         : 0;
      return 4 * qint64(size.width()) * kDecoder_Rows + alpha;
    }
  }
  return 0;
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
      Byte_Window window(device, facts.data_bytes);
      facts.alpha_bytes = alpha_decoding_bytes(window, chunks.alpha_at, chunks.alpha_bytes,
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
  return facts;
}

qint64 Webp_Frame_Bytes(QIODevice& device, const Webp_Facts& facts) {
  if (!facts.animated || !facts.size.isValid()) return 0;
  qint64 largest = 0, records = 0, held = 0;
  qint64 steps_left = kFrame_Walk_Steps + kFrame_Walk_Steps_Per_Byte * facts.data_bytes;
  Byte_Window window(device, facts.data_bytes);
  for (qint64 at = 12; at + 8 <= facts.data_bytes;) {
    const uchar* head = window.Bytes(at, 8, &held);
    if (!head || held < 8) break;
    const qint64 size = qFromLittleEndian<quint32>(head + 4);
    const qint64 data_at = at + 8, end = std::min(data_at + size, facts.data_bytes);
    at = data_at + size + (size & 1);
    if (!is_chunk(head, "ANMF")) continue;
    records += kFrame_Record_Bytes;
    largest =
        std::max(largest, frame_decoding_bytes(window, data_at, end, facts.size, &steps_left));
  }
  (void)device.seek(0);
  return largest + records;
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
