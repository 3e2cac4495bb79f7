#pragma once
// WebP files: what the header says (a still picture's size and kind, an animation's
// canvas), what decoding an animation's frames holds, and a still picture's rows at its
// own size, decoded by libwebp a band of rows
// at a time, so that a reading of any size averages every pixel the decoder gives, its
// colours weighted by its alpha. Its kind (lossy or lossless) is that of the chunk holding
// the picture, found by passing over the chunks before it (an alpha chunk, a colour
// profile), whatever their length and number; a file whose picture chunk cannot be
// reached is lossy when it has an alpha chunk, which goes with a lossy picture only.

#include "model/Picture_Rows.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>

#include <vector>

namespace picture_reading {

struct Webp_Facts {
  bool known = false;     // a WebP whose header gives a size
  bool animated = false;  // decoded by Qt, onto its canvas
  bool lossless = false;  // libwebp holds the whole picture as it decodes
  bool alpha = false;
  QSize size;             // a still picture's, or an animation's canvas
  qint64 data_bytes = 0;  // the file as its RIFF header gives it, all given to libwebp
  // What libwebp holds to decode a lossy picture's alpha (its plane, and a compressed
  // alpha's lossless decoder), or a lossless picture (its whole picture among others), as
  // the streams' headers say (Webp_Lossless_Header.h).
  qint64 alpha_bytes = 0;
  qint64 lossless_bytes = 0;
  // Where the header of a compressed alpha is whose values are each predicted from the one
  // on their left; -1 for any other.
  qint64 alpha_left_filtered_at = -1;
};
// Reads the header and the chunks up to the picture's (an animation's frames are not
// walked).
Webp_Facts webp_facts(QIODevice& device);

// For an animation, what libwebp holds to decode its largest frame besides the frame itself
// (a lossless frame's stream or a lossy frame's alpha counted as a still's is, at the size
// the frame's stream says, at most the canvas), and what the demuxer keeps of every frame.
// The frames' streams are walked for it through one window of the file, in steps limited
// all told (a walk's time goes with the bits it reads and its codes' alphabets: a file of
// streams of many groups of codes would take seconds): past them, a lossless stream or a
// compressed alpha is bounded by its size and its length. 0 for a still picture.
qint64 Webp_Frame_Bytes(QIODevice& device, const Webp_Facts& facts);

// The rows of a still WebP are decoded a band at a time, each band decoded from the top of
// the picture (libwebp decodes no row without those above it): the whole picture in one
// band when it fits `room` bytes and 64 MiB, else as many rows as fit. 0 when no band
// fits.
int Webp_Band_Rows(const Webp_Facts& facts, qint64 room);
// The room the smallest band takes (one of kMax_Bands).
qint64 Webp_Least_Band_Bytes(const Webp_Facts& facts);
// What a reading in bands of `band_rows` holds besides the result: the file's data, the
// band (and the rows decoded past its ends), and what the decoder holds for a lossless
// picture or a lossy picture's alpha.
qint64 Webp_Decoding_Bytes(const Webp_Facts& facts, int band_rows);

class Webp_Rows : public Row_Source {
 public:
  Webp_Rows(QIODevice& device, const Webp_Facts& facts, int band_rows);
  bool Next(QRgb* row) override;

 private:
  bool decode_band();
  Webp_Facts facts_;
  int band_rows_ = 1;
  QByteArray data_;
  std::vector<QRgb> band_;
  int band_start_ = 0;  // the first row of the band that is used
  int band_top_ = 0;    // the first row decoded into band_
  int band_end_ = 0;    // past the last row used
  int next_row_ = 0;
  bool ok_ = false;
  // An alpha predicted from the left, decoded in bands: its prediction undone here (see
  // the constructor), the first alpha of the row before carried on.
  bool left_predicted_ = false;
  quint32 left_of_row_ = 0;
};

}  // namespace picture_reading
