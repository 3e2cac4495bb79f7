#include "model/Webp_Reading.h"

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

// Chunks passed over on the way to the picture's: a real file has a few.
constexpr int kMax_Chunks = 100000;

// What a still picture's chunks say, up to the first that holds its data (within the file
// as its RIFF header gives it). Each chunk is passed over by seeking.
struct Webp_Chunks {
  int coding = 0;  // 1 lossy ("VP8 "), 2 lossless ("VP8L"), 0 none found
  int alpha_compression = -1;  // of an alpha chunk: 0 none, 1 lossless; -1 no alpha chunk
};
Webp_Chunks picture_chunks(QIODevice& device, qint64 data_bytes) {
  Webp_Chunks chunks;
  qint64 at = 12;  // past "RIFF", its size and "WEBP"
  for (int n = 0; n < kMax_Chunks && at + 8 <= data_bytes; ++n) {
    if (!device.seek(at)) break;
    char head[10];
    if (!read_exactly(device, head, 8)) break;
    const QByteArray type(head, 4);
    const qint64 size = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(head + 4));
    if (type == "VP8 " || type == "VP8L") {
      chunks.coding = type == "VP8 " ? 1 : 2;
      break;
    }
    if (type == "ANMF") break;  // an animation's frame
    if (type == "ALPH" && size >= 1 && read_exactly(device, head + 8, 1))
      chunks.alpha_compression = head[8] & 3;  // its header's low bits
    at += 8 + size + (size & 1);  // chunks are padded to an even size
  }
  return chunks;
}

// What libwebp holds to decode a lossy picture's alpha: the alpha plane, and for a
// compressed one its lossless decoder's pixels (four bytes each, unless the stream lets it
// take one, which only its coding trees tell).
qint64 alpha_bytes(const Webp_Facts& facts, const Webp_Chunks& chunks) {
  if (!facts.alpha || chunks.coding != 1 || chunks.alpha_compression < 0) return 0;
  const qint64 pixels = qint64(facts.size.width()) * facts.size.height();
  if (chunks.alpha_compression == 0) return pixels;
  return 5 * pixels + 4 * qint64(facts.size.width()) * 32;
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
    facts.alpha_bytes = alpha_bytes(facts, chunks);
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

int Webp_Band_Rows(const Webp_Facts& facts, qint64 room) {
  const int height = facts.size.height();
  const qint64 row = 4 * qint64(facts.size.width());
  if (row <= 0 || height <= 0) return 0;
  const qint64 fit = room / row - 2 * margin(facts);  // the most rows the room takes
  const qint64 rows = std::min(fit, kMax_Band_Bytes / row - 2 * margin(facts));
  if (rows >= height) return height;
  // libwebp gives a band of a translucent lossy picture the alpha of other rows: whole only
  // (larger than 64 MiB when it must be).
  if (facts.alpha && !facts.lossless) return fit >= height ? height : 0;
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
  return facts.data_bytes + 4 * width * (band + kDecoder_Rows) +
         (facts.lossless ? 4 * width * height : 0) + facts.alpha_bytes;
}

qint64 Webp_Scaled_Bytes(const Webp_Facts& facts) {
  const qint64 width = facts.size.width(), height = facts.size.height();
  // The file, the alpha's decoding, and the decoder's and scaler's rows.
  return facts.data_bytes + std::max(facts.alpha_bytes, width * height) + 4 * width * kDecoder_Rows;
}

QImage Webp_Scaled(QIODevice& device, const Webp_Facts& facts, QSize at, QString* error) {
  QByteArray data;
  if (facts.known && !facts.animated && device.seek(0)) data = device.read(facts.data_bytes);
  if (data.size() != facts.data_bytes || at.isEmpty()) {
    *error = QStringLiteral("its data cannot be read");
    return {};
  }
  QImage image(at, facts.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  WebPDecoderConfig config;
  if (image.isNull() || !WebPInitDecoderConfig(&config)) {
    *error = QStringLiteral("there is no memory for it");
    return {};
  }
  if (at != facts.size) {
    config.options.use_scaling = 1;
    config.options.scaled_width = at.width();
    config.options.scaled_height = at.height();
  }
  config.output.colorspace = facts.alpha ? MODE_bgrA : MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.bits();
  config.output.u.RGBA.stride = int(image.bytesPerLine());
  config.output.u.RGBA.size = size_t(image.sizeInBytes());
  const VP8StatusCode status = WebPDecode(reinterpret_cast<const uint8_t*>(data.constData()),
                                          size_t(data.size()), &config);
  WebPFreeDecBuffer(&config.output);
  switch (status) {
    case VP8_STATUS_OK: return image;
    case VP8_STATUS_NOT_ENOUGH_DATA: *error = QStringLiteral("its data ends early"); break;
    case VP8_STATUS_OUT_OF_MEMORY: *error = QStringLiteral("there is no memory for it"); break;
    default: *error = QStringLiteral("its data is damaged"); break;
  }
  return {};
}

Webp_Rows::Webp_Rows(QIODevice& device, const Webp_Facts& facts, int band_rows)
    : facts_(facts), band_rows_(std::max(2, band_rows)) {
  alpha_ = facts.alpha;
  if (facts.alpha && !facts.lossless) band_rows_ = facts.size.height();
  if (!facts.known || facts.animated || !device.seek(0)) {
    error_ = QStringLiteral("its data cannot be read");
    return;
  }
  data_ = device.read(facts.data_bytes);
  if (data_.size() != facts.data_bytes) {
    error_ = QStringLiteral("its data cannot be read");
    return;
  }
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
  config.output.colorspace = alpha_ ? MODE_bgrA : MODE_BGRA;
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
  return true;
}

}  // namespace picture_reading
