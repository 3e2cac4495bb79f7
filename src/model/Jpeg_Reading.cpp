#include "model/Jpeg_Reading.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <jerror.h>

namespace picture_reading {

int exif_orientation(const QByteArray& tiff) {
  const auto* t = reinterpret_cast<const uchar*>(tiff.constData());
  const qint64 size = tiff.size();
  if (size < 8) return 0;
  const bool little = tiff.startsWith(QByteArray("II*\0", 4));
  if (!little && !tiff.startsWith(QByteArray("MM\0*", 4))) return 0;
  const auto u16 = [&](qint64 at) {
    return little ? qFromLittleEndian<quint16>(t + at) : qFromBigEndian<quint16>(t + at);
  };
  const auto u32 = [&](qint64 at) {
    return little ? qFromLittleEndian<quint32>(t + at) : qFromBigEndian<quint32>(t + at);
  };
  const qint64 directory = u32(4);
  if (directory + 2 > size) return 0;
  const int entries = u16(directory);
  for (int i = 0; i < entries; ++i) {
    const qint64 entry = directory + 2 + 12 * qint64(i);
    if (entry + 12 > size) return 0;
    if (u16(entry) != 0x0112) continue;
    // One value, a SHORT as Exif has it, or a LONG as some writers store it.
    if (u32(entry + 4) != 1) return 0;
    const quint32 type = u16(entry + 2);
    const quint32 value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
    return value >= 1 && value <= 8 ? int(value) : 0;
  }
  return 0;
}

namespace {

bool read_byte(QIODevice& file, uchar* byte) { return file.getChar(reinterpret_cast<char*>(byte)); }

// Reads past a run of 0xFF to the byte after it, its `code`; false when the file ends first.
bool skip_fill_bytes(QIODevice& file, uchar* code) {
  char block[4096];
  for (;;) {
    const qint64 got = file.read(block, sizeof block);
    if (got <= 0) return false;
    const char* const end = block + got;
    const char* const past =
        std::find_if(static_cast<const char*>(block), end, [](char c) { return uchar(c) != 0xFF; });
    if (past == end) continue;
    *code = uchar(*past);
    return file.seek(file.pos() - (end - past) + 1);
  }
}

}  // namespace

Jpeg_Facts jpeg_facts(QIODevice& file) {
  Jpeg_Facts facts;
  int frame = -1, components = 0;
  bool exif_seen = false;
  const qint64 end = file.size();
  const auto stop = [&](const QString& why) {
    facts.problem = why;
    return facts;
  };
  const QString ends = QStringLiteral("that ends before its header does");
  if (!file.seek(2)) return stop(ends);
  for (int n = 0;; ++n) {
    if (n == Max_Jpeg_Markers)
      return stop(QStringLiteral("with more than %1 markers before its picture")
                      .arg(grouped(Max_Jpeg_Markers)));
    const qint64 at = file.pos();
    uchar byte = 0;
    if (!read_byte(file, &byte)) return stop(ends);
    if (byte != 0xFF)
      return stop(
          QStringLiteral("whose header is damaged (no marker at byte %1)").arg(grouped(at)));
    // Fill bytes before the marker's code, as many as a writer likes (a few, if any): read
    // a block at a time, the walk bounded by the file's size.
    uchar code = 0xFF;
    if (!skip_fill_bytes(file, &code)) return stop(ends);
    if (code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xD9)
      return stop(QStringLiteral("with no picture (its end comes before its frame)"));
    uchar length_bytes[2];
    if (!read_exactly(file, reinterpret_cast<char*>(length_bytes), 2)) return stop(ends);
    const int length = qFromBigEndian<quint16>(length_bytes);
    if (length < 2)
      return stop(QStringLiteral("whose header is damaged (a marker of no length at byte %1)")
                      .arg(grouped(at)));
    const qint64 next = file.pos() + length - 2;
    if (next > end) return stop(ends);
    const bool frame_header =
        code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (frame_header && frame < 0) {
      QByteArray header(length - 2, Qt::Uninitialized);
      if (!read_exactly(file, header.data(), header.size())) return stop(ends);
      const auto* h = reinterpret_cast<const uchar*>(header.constData());
      components = header.size() >= 6 ? h[5] : 0;
      if (components == 0 || header.size() < 6 + 3 * components)
        return stop(QStringLiteral("whose frame header is damaged"));
      const qint64 height = qFromBigEndian<quint16>(h + 1), width = qFromBigEndian<quint16>(h + 3);
      facts.size = QSize(int(width), int(height));
      facts.progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
      if (height == 0)
        return stop(QStringLiteral(
            "whose frame header leaves its height to a marker after its first scan (DNL), "
            "which is not read"));
      int h_max = 1, v_max = 1;
      for (int c = 0; c < components; ++c) {
        h_max = std::max(h_max, h[6 + 3 * c + 1] >> 4);
        v_max = std::max(v_max, h[6 + 3 * c + 1] & 15);
      }
      facts.coefficients = 0;
      for (int c = 0; c < components; ++c) {
        const int hs = std::max(1, h[6 + 3 * c + 1] >> 4), vs = std::max(1, h[6 + 3 * c + 1] & 15);
        const qint64 blocks_x = (width * hs / h_max + 7) / 8 + 1;
        const qint64 blocks_y = (height * vs / v_max + 7) / 8 + 1;
        facts.coefficients += blocks_x * blocks_y * 64 * 2;
      }
      frame = code;
    } else if (code == 0xDA) {
      uchar in_scan = 0;
      if (frame < 0)
        return stop(QStringLiteral("whose header is damaged (a scan before its frame)"));
      if (!read_byte(file, &in_scan)) return stop(ends);
      facts.known = true;
      // Sequential, Huffman- or arithmetic-coded: libjpeg decodes either a row of blocks at a
      // time when its first scan holds every component.
      facts.one_scan = (frame == 0xC0 || frame == 0xC1 || frame == 0xC9) && in_scan == components;
      return facts;
    } else if (code == 0xE1 && !exif_seen && length >= 2 + 14) {
      // The first Exif segment's orientation; others (XMP, a second Exif) say nothing of it.
      QByteArray segment(length - 2, Qt::Uninitialized);
      if (!read_exactly(file, segment.data(), segment.size())) return stop(ends);
      if (segment.startsWith(QByteArray("Exif\0\0", 6))) {
        exif_seen = true;
        facts.orientation = std::max(1, exif_orientation(segment.mid(6)));
      }
    }
    // Skipping a segment is a seek.
    if (!file.seek(next)) return stop(ends);
  }
}

QImageIOHandler::Transformations jpeg_transformation(int orientation) {
  switch (orientation) {
    case 2: return QImageIOHandler::TransformationMirror;
    case 3: return QImageIOHandler::TransformationRotate180;
    case 4: return QImageIOHandler::TransformationFlip;
    case 5: return QImageIOHandler::TransformationFlipAndRotate90;
    case 6: return QImageIOHandler::TransformationRotate90;
    case 7: return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8: return QImageIOHandler::TransformationRotate270;
    default: return QImageIOHandler::TransformationNone;
  }
}

namespace {
// Our own error codes.
constexpr int Too_Many_Scans = -1;
constexpr int Too_Much_Scan_Work = -2;
}  // namespace

Jpeg_Decoder::Jpeg_Decoder(QIODevice& device) : device_(device) {
  info_.err = jpeg_std_error(&error_.manager);
  error_.manager.error_exit = [](j_common_ptr info) {
    auto* error = reinterpret_cast<Error_Manager*>(info->err);
    error->code = info->err->msg_code;
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
  };
  error_.manager.emit_message = [](j_common_ptr info, int level) {
    // Warnings that the data is not all there or cannot be decoded as it is end the reading
    // (libjpeg would go on with the rest of the picture grey); other warnings and traces
    // are not errors.
    if (level >= 0) return;
    switch (info->err->msg_code) {
      case JWRN_HIT_MARKER:
      case JWRN_HUFF_BAD_CODE:
      case JWRN_ARITH_BAD_CODE:
      case JWRN_MUST_RESYNC: (*info->err->error_exit)(info); break;
      default: ++info->err->num_warnings;
    }
  };
  jpeg_create_decompress(&info_);
  created_ = true;
  source_.next_input_byte = nullptr;
  source_.bytes_in_buffer = 0;
  source_.init_source = [](j_decompress_ptr) {};
  source_.fill_input_buffer = fill;
  source_.skip_input_data = skip;
  source_.resync_to_restart = jpeg_resync_to_restart;
  source_.term_source = [](j_decompress_ptr) {};
  info_.src = &source_;
  progress_.progress_monitor = monitor;
  info_.progress = &progress_;
  info_.client_data = this;
}

Jpeg_Decoder::~Jpeg_Decoder() {
  if (created_) jpeg_destroy_decompress(&info_);
}

bool Jpeg_Decoder::Start(int denominator, long max_memory) {
  if (setjmp(error_.jump)) return false;
  info_.mem->max_memory_to_use = max_memory;
  jpeg_read_header(&info_, TRUE);
  info_.scale_num = 1;
  info_.scale_denom = unsigned(denominator);
  cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
  info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_BGRA;  // opaque: A is 255
  jpeg_start_decompress(&info_);
  // A picture of several scans was read whole here: one that ended early may lack some (a
  // file that lacks only its end marker has them all).
  if (scan_cut_ || (ended_ && jpeg_has_multiple_scans(&info_) && !every_scan_read())) return false;
  return info_.output_components == 4;
}

void Jpeg_Decoder::Resolution(int* x, int* y) const {
  *x = *y = 0;
  if (info_.density_unit == 1) {
    *x = int(100. * info_.X_density / 2.54);
    *y = int(100. * info_.Y_density / 2.54);
  } else if (info_.density_unit == 2) {
    *x = int(100. * info_.X_density);
    *y = int(100. * info_.Y_density);
  }
}

bool Jpeg_Decoder::Read_Row(uchar* row) {
  if (setjmp(error_.jump)) return false;
  JSAMPROW rows[1] = {row};
  return jpeg_read_scanlines(&info_, rows, 1) == 1;
}

bool Jpeg_Decoder::Finish() {
  if (setjmp(error_.jump)) return false;
  // Huffman decoding says when a scan's data runs short (see emit_message); arithmetic
  // decoding goes on with zeros without a word (see fill).
  const bool whole = !scan_cut_ && (!ended_ || every_scan_read());
  jpeg_abort_decompress(&info_);
  return whole;
}

bool Jpeg_Decoder::every_scan_read() const {
  if (ended_in_scan_) return false;
  for (int c = 0; c < info_.num_components; ++c) {
    if (!(components_scanned_ & (1u << c))) return false;
    if (info_.progressive_mode && info_.coef_bits)
      for (int k = 0; k < DCTSIZE2; ++k)
        if (info_.coef_bits[c][k] != 0) return false;
  }
  return true;
}

QString Jpeg_Decoder::Error() const {
  if (ended_) return QStringLiteral("ends before its picture does");
  if (error_.code == JWRN_HIT_MARKER || scan_cut_)
    return QStringLiteral("has damaged data (a scan ends before its picture does)");
  switch (error_.code) {
    case JERR_NO_BACKING_STORE:
    case JERR_OUT_OF_MEMORY:
      return QStringLiteral("would take more memory to decode than a picture may take");
    case Too_Many_Scans:
      return QStringLiteral(
                 "has more than %1 scans (a JPEG has about ten), which would take too long "
                 "to decode")
          .arg(grouped(Max_Jpeg_Scans));
    case Too_Much_Scan_Work:
      return QStringLiteral(
                 "has scans that would go over its whole picture more than %1 times (a "
                 "JPEG's go over it about three times), which would take too long to decode")
          .arg(Max_Jpeg_Passes);
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      return QStringLiteral("has damaged data (%1)").arg(QString::fromLocal8Bit(error_.message));
    case 0: return QStringLiteral("cannot be decoded");
    default:
      return QStringLiteral("cannot be decoded (%1)").arg(QString::fromLocal8Bit(error_.message));
  }
}

// The 0xFF bytes of the buffer from `from` on, up to `to`.
size_t Jpeg_Decoder::fill_run(size_t from, size_t to) const {
  size_t at = from;
  while (at < to && buffer_[at] == 0xFF) ++at;
  return at - from;
}

// Where the bytes from `from` to `to` of the buffer meet a marker other than a restart
// marker: an 0xFF, or a run of them (libjpeg takes the run as one, its first bytes as fill
// bytes, in a scan's data too), not followed by a zero or a restart code, or last, the
// byte after it not read. `to` when they do not.
size_t Jpeg_Decoder::next_marker(size_t from, size_t to) const {
  for (size_t at = from; at < to; ++at) {
    if (buffer_[at] != 0xFF) continue;
    const size_t code_at = at + fill_run(at, to);
    if (code_at == to) return at;
    const JOCTET code = buffer_[code_at];
    if (code != 0 && (code < JPEG_RST0 || code > JPEG_RST0 + 7)) return at;
    at = code_at;
  }
  return to;
}

// The bytes held from the device (none, or a last 0xFF) moved to the start of the buffer, and
// more read after them.
void Jpeg_Decoder::read_more() {
  const size_t held = held_end_ - held_start_;
  std::memmove(buffer_.data(), buffer_.data() + held_start_, held);
  bytes_moved_ += qint64(held);
  held_start_ = 0;
  held_end_ = held;
  if (device_done_ || held == buffer_.size()) return;
  const qint64 got =
      device_.read(reinterpret_cast<char*>(buffer_.data() + held), qint64(buffer_.size() - held));
  if (got <= 0)
    device_done_ = true;
  else
    held_end_ += size_t(got);
}

// The zeros a whole scan may take past its data before a marker, from the blocks left in it
// (those of the row of blocks under way and the rows after it).
qint64 Jpeg_Decoder::implied_limit(j_decompress_ptr info) {
  qint64 blocks_in_row = 0;
  if (info->comps_in_scan > 1)
    blocks_in_row = qint64(info->MCUs_per_row) * info->blocks_in_MCU;
  else if (info->comps_in_scan == 1)
    blocks_in_row =
        qint64(info->cur_comp_info[0]->width_in_blocks) * info->cur_comp_info[0]->v_samp_factor;
  const qint64 blocks = blocks_in_row * (info->total_iMCU_rows - info->input_iMCU_row);
  const bool first_of_dc = info->progressive_mode && info->Se == 0 && info->Ah == 0;
  return Max_Jpeg_Implied_Bytes +
         blocks / (first_of_dc ? Jpeg_Implied_Dc_Blocks_Per_Byte : Jpeg_Implied_Blocks_Per_Byte);
}

boolean Jpeg_Decoder::fill(j_decompress_ptr info) {
  auto* self = static_cast<Jpeg_Decoder*>(info->client_data);
  const bool in_arithmetic_scan = info->arith_code && info->input_scan_number > 0 &&
                                  info->input_iMCU_row < info->total_iMCU_rows;
  // A last 0xFF, or a run of them, may begin a marker or stand before a zero or a restart
  // marker in a scan's data: the byte after it is read before it is handed on. The bytes
  // before it are handed on first (next_marker stops at it), and then the run but its last
  // byte (fill bytes), so that reading more moves that byte alone: moving all that was held
  // each time cost up to 64 KB a byte of a run. In an arithmetic-coded scan's data nothing
  // of the run is handed on before it is known to be data (zeros stand for a marker): its
  // decoder and the restart marker's reader take a run as one 0xFF, so its first bytes are
  // let go, however long it is.
  while (!self->device_done_) {
    const size_t held = self->held_end_ - self->held_start_;
    const size_t run = self->fill_run(self->held_start_, self->held_end_);
    if (held != 0 && (run < held || (run > 1 && !in_arithmetic_scan))) break;
    if (run > 1) self->held_start_ = self->held_end_ - 1;
    self->read_more();
  }
  const size_t start = self->held_start_;
  // Nothing but fill bytes left: the data has ended (a whole scan's never ends in an 0xFF).
  const bool at_end =
      self->fill_run(start, self->held_end_) == self->held_end_ - start && self->device_done_;
  const bool at_marker = at_end || self->next_marker(start, self->held_end_) == start;
  if (at_marker && in_arithmetic_scan) {
    // An arithmetic decoder takes zeros past the end of its scan's data (its encoder leaves
    // out the last bytes when they are zero), as many as it needs, without a word: they are
    // handed to it here one at a time, and counted. A whole scan takes a few; a scan cut
    // short takes as many as its blocks left need, and is not whole.
    if (self->implied_scan_ != info->input_scan_number) {
      self->implied_scan_ = info->input_scan_number;
      self->implied_bytes_ = 0;
      self->implied_limit_ = implied_limit(info);
    }
    // At the end of the file, in the last row of blocks only, whatever the scan's data: a
    // scan cut just after its header, or after a byte or two of its data, decodes from
    // zeros as a scan whose data its encoder left out (a flat component's) does, and in
    // false colours where it was not flat; before a marker, as many as a whole scan's
    // blocks left may take. Never without a limit: with restart intervals the decoder looks
    // for its next restart marker in these zeros, for ever.
    const bool room = at_end ? info->input_iMCU_row + 1 == info->total_iMCU_rows &&
                                   self->implied_bytes_ < Max_Jpeg_Implied_End_Bytes
                             : self->implied_bytes_ < self->implied_limit_;
    if (at_end) self->ended_ = true;
    if (room) {
      ++self->implied_bytes_;
      self->implied_[0] = 0;
      info->src->next_input_byte = self->implied_.data();
      info->src->bytes_in_buffer = 1;
      return TRUE;
    }
    // The decoder goes on with zeros of its own, not for long now.
    if (at_end)
      self->ended_in_scan_ = true;
    else
      self->scan_cut_ = true;
  }
  if (at_end) {
    // The data ends early: an end marker ends it for the decoder, which says whether it
    // needed more (see emit_message, Start and Finish).
    self->ended_ = true;
    self->implied_[0] = 0xFF;
    self->implied_[1] = JPEG_EOI;
    info->src->next_input_byte = self->implied_.data();
    info->src->bytes_in_buffer = 2;
    return TRUE;
  }
  // The bytes to the next marker (a marker with what follows it), so that a scan's data is
  // handed on to its end and no further; the fill bytes of a run before a marker's last
  // 0xFF by themselves.
  size_t end = 0;
  if (!at_marker)
    end = self->next_marker(start, self->held_end_);
  else if (const size_t run = self->fill_run(start, self->held_end_); run > 1)
    end = start + run - 1;
  else
    end = self->next_marker(start + 1, self->held_end_);
  info->src->next_input_byte = self->buffer_.data() + start;
  info->src->bytes_in_buffer = end - start;
  self->held_start_ = end;
  return TRUE;
}

void Jpeg_Decoder::skip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  if (size_t(count) <= info->src->bytes_in_buffer) {
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= size_t(count);
    return;
  }
  auto* self = static_cast<Jpeg_Decoder*>(info->client_data);
  qint64 left = count - qint64(info->src->bytes_in_buffer);
  info->src->bytes_in_buffer = 0;
  // Past what was handed on: what is held, then a seek (to the end at most, where the data
  // ends).
  const qint64 held = qint64(self->held_end_ - self->held_start_);
  if (left <= held) {
    self->held_start_ += size_t(left);
    return;
  }
  left -= held;
  self->held_start_ = self->held_end_ = 0;
  const qint64 to = self->device_.pos() + left;
  const qint64 size = self->device_.size();
  if (to > size || !self->device_.seek(to)) (void)self->device_.seek(size);
}

void Jpeg_Decoder::monitor(j_common_ptr common) {
  // Called as the decoder goes (as each scan begins, and at each row of blocks): a scan
  // past the bounds ends the reading before it is decoded.
  const auto* info = reinterpret_cast<j_decompress_ptr>(common);
  auto* self = static_cast<Jpeg_Decoder*>(info->client_data);
  if (info->input_scan_number == self->scans_counted_) return;
  self->scans_counted_ = info->input_scan_number;
  for (int i = 0; i < info->comps_in_scan; ++i)
    if (info->cur_comp_info[i]->component_index < 32)
      self->components_scanned_ |= 1u << info->cur_comp_info[i]->component_index;
  const auto blocks = [](const jpeg_component_info* c) {
    return qint64(c->width_in_blocks) * c->height_in_blocks;
  };
  qint64 in_scan = 0, in_picture = 0;
  for (int i = 0; i < info->comps_in_scan; ++i) in_scan += blocks(info->cur_comp_info[i]);
  for (int c = 0; c < info->num_components; ++c) in_picture += blocks(&info->comp_info[c]);
  self->scan_work_ += in_scan * (8 + std::max(0, info->Se - info->Ss + 1));
  int code = 0;
  if (info->input_scan_number > Max_Jpeg_Scans)
    code = Too_Many_Scans;
  else if (self->scan_work_ > Max_Jpeg_Passes * (8 + 64) * in_picture)
    code = Too_Much_Scan_Work;
  if (code == 0) return;
  auto* error = reinterpret_cast<Error_Manager*>(common->err);
  error->code = code;
  std::longjmp(error->jump, 1);
}

}  // namespace picture_reading
