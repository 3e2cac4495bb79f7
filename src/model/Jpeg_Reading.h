#pragma once
// JPEG files: the facts of a file's markers up to its first scan, and libjpeg decoding
// scan lines on a device.

#include "model/Picture_Rows.h"

#include <QtEndian>

#include <array>
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace picture_reading {


struct Jpeg_Facts {
  bool known = false;     // the frame header and the first scan's were read
  bool one_scan = false;  // sequential, every component in the first scan
  bool progressive = false;
  qint64 coefficients = 0;  // bytes of the whole picture's coefficient buffers
  QSize size;               // as the frame header gives it (invalid: none met)
};

// Walks a JPEG's markers up to its first scan: a sequential (baseline or extended) picture
// whose first scan holds every component is decoded scan line by scan line; any other
// (progressive, components in separate scans, arithmetic coding) keeps the coefficients of
// the whole picture while it is decoded.
inline Jpeg_Facts jpeg_facts(QIODevice& file) {
  Jpeg_Facts facts;
  constexpr int Max_Markers = 512;
  constexpr qint64 Max_Walk = qint64(4) << 20;
  int frame = -1, components = 0;
  std::array<uchar, 2> marker{};
  if (!file.seek(2)) return facts;
  for (int n = 0; n < Max_Markers && file.pos() < Max_Walk; ++n) {
    if (!read_exactly(file, reinterpret_cast<char*>(marker.data()), 1) || marker[0] != 0xFF)
      return facts;
    uchar code = 0xFF;
    while (code == 0xFF)
      if (!read_exactly(file, reinterpret_cast<char*>(&code), 1)) return facts;
    if (code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7)) continue;
    if (code == 0xD9) return facts;
    uchar length_bytes[2];
    if (!read_exactly(file, reinterpret_cast<char*>(length_bytes), 2)) return facts;
    const int length = qFromBigEndian<quint16>(length_bytes);
    if (length < 2) return facts;
    const qint64 next = file.pos() + length - 2;
    const bool frame_header =
        code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (frame_header) {
      QByteArray header(length - 2, Qt::Uninitialized);
      if (length < 8 || !read_exactly(file, header.data(), header.size())) return facts;
      const auto* h = reinterpret_cast<const uchar*>(header.constData());
      const qint64 height = qFromBigEndian<quint16>(h + 1), width = qFromBigEndian<quint16>(h + 3);
      components = h[5];
      facts.size = QSize(int(width), int(height));
      facts.progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
      if (header.size() < 6 + 3 * components || components == 0) return facts;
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
      if (frame < 0 || !read_exactly(file, reinterpret_cast<char*>(&in_scan), 1)) return facts;
      facts.known = true;
      facts.one_scan = (frame == 0xC0 || frame == 0xC1) && in_scan == components;
      return facts;
    }
    if (!file.seek(next)) return facts;
  }
  return facts;
}

// libjpeg on a device, its errors ending the step under way (each step arms its own jump:
// nothing with a destructor lives in the frames a jump leaves).
class Jpeg_Decoder {
 public:
  explicit Jpeg_Decoder(QIODevice& device) : device_(device) {
    info_.err = jpeg_std_error(&error_.manager);
    error_.manager.error_exit = [](j_common_ptr info) {
      auto* error = reinterpret_cast<Error_Manager*>(info->err);
      error->code = info->err->msg_code;
      (*info->err->format_message)(info, error->message);
      std::longjmp(error->jump, 1);
    };
    error_.manager.output_message = [](j_common_ptr) {};  // warnings are not errors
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
    info_.client_data = this;
  }
  ~Jpeg_Decoder() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  Jpeg_Decoder(const Jpeg_Decoder&) = delete;
  Jpeg_Decoder& operator=(const Jpeg_Decoder&) = delete;

  // Reads the header and starts decoding at 1/denominator; the whole picture's coefficients
  // (a progressive JPEG) may take at most max_memory bytes.
  bool Start(int denominator, long max_memory) {
    if (setjmp(error_.jump)) return false;
    info_.mem->max_memory_to_use = max_memory;
    jpeg_read_header(&info_, TRUE);
    info_.scale_num = 1;
    info_.scale_denom = unsigned(denominator);
    cmyk_ = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
    info_.out_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info_);
    return info_.output_components == 4;
  }
  QSize Output_Size() const { return QSize(int(info_.output_width), int(info_.output_height)); }
  bool Cmyk() const { return cmyk_; }
  // The resolution as the JFIF header gives it, in dots per metre (as Qt's reader takes it).
  void Resolution(int* x, int* y) const {
    *x = *y = 0;
    if (info_.density_unit == 1) {
      *x = int(100. * info_.X_density / 2.54);
      *y = int(100. * info_.Y_density / 2.54);
    } else if (info_.density_unit == 2) {
      *x = int(100. * info_.X_density);
      *y = int(100. * info_.Y_density);
    }
  }
  // The next scan line: four bytes a pixel, B G R X (or C M Y K).
  bool Read_Row(uchar* row) {
    if (setjmp(error_.jump)) return false;
    JSAMPROW rows[1] = {row};
    return jpeg_read_scanlines(&info_, rows, 1) == 1;
  }
  bool Finish() {
    if (setjmp(error_.jump)) return false;
    jpeg_abort_decompress(&info_);
    return true;
  }
  QString Error() const {
    if (error_.code == JERR_NO_BACKING_STORE || error_.code == JERR_OUT_OF_MEMORY)
      return QStringLiteral("decoding it would take more memory than a picture may take");
    return QString::fromLocal8Bit(error_.message);
  }

 private:
  struct Error_Manager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    int code = 0;
  };
  static boolean fill(j_decompress_ptr info) {
    auto* self = static_cast<Jpeg_Decoder*>(info->client_data);
    const qint64 got = self->device_.read(reinterpret_cast<char*>(self->buffer_.data()),
                                          qint64(self->buffer_.size()));
    if (got <= 0) {
      // The data ends early: an end marker ends the picture (the rest grey), as Qt's
      // reader does.
      WARNMS(info, JWRN_JPEG_EOF);
      self->buffer_[0] = 0xFF;
      self->buffer_[1] = JPEG_EOI;
      info->src->next_input_byte = self->buffer_.data();
      info->src->bytes_in_buffer = 2;
      return TRUE;
    }
    info->src->next_input_byte = self->buffer_.data();
    info->src->bytes_in_buffer = size_t(got);
    return TRUE;
  }
  static void skip(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    while (count > long(info->src->bytes_in_buffer)) {
      count -= long(info->src->bytes_in_buffer);
      (void)fill(info);
    }
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= size_t(count);
  }

  QIODevice& device_;
  jpeg_decompress_struct info_{};
  Error_Manager error_{};
  jpeg_source_mgr source_{};
  std::array<JOCTET, 65536> buffer_{};
  bool created_ = false;
  bool cmyk_ = false;
};

}  // namespace picture_reading
