#pragma once
// JPEG files: the facts of a file's markers up to its first scan, and libjpeg decoding
// scan lines on a device, whole or at 1/2, 1/4 or 1/8 of the picture's size.
//
// What a file makes the decoder do is bounded, not only what its header says: markers are
// skipped by seeking (a walk bounded by the file's size and Max_Jpeg_Markers), a picture of
// more than Max_Jpeg_Scans scans, or whose scans would take the decoder over the picture
// more than Max_Jpeg_Passes times, is refused as the scan past them begins (a scan of a few
// bytes may make the decoder go over every block of the picture), and a file that ends
// before its picture does, or whose data cannot be decoded as it is, gives no picture
// (libjpeg would fill the rest with grey and only warn). A file that lacks only its end
// marker is read whole: its scans hold every component, and in a progressive picture every
// coefficient to its last bit (arithmetic-coded, unless its data ends where data cut short
// would: see Max_Jpeg_Implied_End_Bytes).

#include "model/Picture_Rows.h"

#include <QByteArray>
#include <QIODevice>
#include <QImageIOHandler>
#include <QSize>
#include <QString>

#include <array>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace picture_reading {

// Markers a file may have before its first scan: a real one has a few dozen (an ICC
// profile or a preview cut into segments of 64 KB some more).
constexpr int Max_Jpeg_Markers = 100000;
// Scans a picture may have: a progressive JPEG has about ten (libjpeg's own progression
// ten, a tuned one a few dozen).
constexpr int Max_Jpeg_Scans = 500;
// How many times a picture's scans may take the decoder over the whole picture: each scan
// goes over the blocks of its components, and over the coefficients of its band in each
// (a refinement scan of all 63 at every block, however few bytes it has). libjpeg's own
// progression goes over it about three times, a baseline picture once.
constexpr int Max_Jpeg_Passes = 16;
// Zeros an arithmetic decoder may take past the end of a scan's data: a whole scan takes
// at most 4 at the end of the file (two bytes its decoder reads ahead, and the two last
// bytes its encoder leaves out when they are zero), and before a marker the run of zeros
// its encoder left out. Those zeros are the bits of the scan's last decisions that went
// the likely way: each costs less as its model learns, so a model's learning is a few
// dozen bytes in all (a flat picture of 192 million pixels: 41), and what stays is about a
// bit (1.76 at most) for each decision that has no model, a coefficient's sign or a bit of
// a refinement of DC values: a run of blocks alike with a coefficient of one sign (a ramp)
// takes a bit a block, as a refinement of DC values does (a row of 500 steep ones with its
// models' learning: three). So a scan may take Max_Jpeg_Implied_Bytes and a byte for each
// Jpeg_Implied_Blocks_Per_Byte blocks left when its data ends (a first scan of DC values, which has
// no signs without a model, one for each Jpeg_Implied_Dc_Blocks_Per_Byte); a scan cut short takes
// far more (the rest of its blocks decoded from zeros, a few bits each). A scan cut where the
// picture is flat decodes flat from zeros, as whole, and cannot be told from a whole one.
// A file whose data ends without its end marker where the decoder needs more, before its
// last row of blocks, or ending in a run of zeros its encoder left out (which cannot be
// told from data cut short), ends before its picture does: so does one whose last scan
// has no data but the two or three bytes that end it (a flat component's, a CMYK
// picture's K), which cannot be told from a scan cut just after its header, or after a
// byte or two of its data, that would decode from zeros in false colours. A scan that
// needs more before a marker is damaged data.
constexpr int Max_Jpeg_Implied_End_Bytes = 4;
constexpr int Max_Jpeg_Implied_Bytes = 128;
constexpr int Jpeg_Implied_Blocks_Per_Byte = 4;
constexpr int Jpeg_Implied_Dc_Blocks_Per_Byte = 256;

struct Jpeg_Facts {
  bool known = false;     // the frame header and the first scan's were read
  bool one_scan = false;  // sequential, every component in the first scan
  bool progressive = false;
  qint64 coefficients = 0;  // bytes of the whole picture's coefficient buffers
  QSize size;               // as the frame header gives it (invalid: none met)
  int orientation = 1;      // the Exif orientation, 1 to 8 (1: as stored)
  // Why the walk stopped before the first scan, to follow "it is a JPEG " ("that ends
  // before its header does", ...); empty when it reached the scan.
  QString problem;
};

// Walks a JPEG's markers up to its first scan: a sequential (baseline or extended, Huffman-
// or arithmetic-coded) picture whose first scan holds every component is decoded scan line
// by scan line; any other (progressive, components in separate scans) keeps the
// coefficients of the whole picture while it is decoded.
Jpeg_Facts jpeg_facts(QIODevice& file);

// The orientation (1 to 8) an Exif TIFF structure gives in its first directory, or 0.
int exif_orientation(const QByteArray& tiff);

// An Exif orientation as the picture is turned to be shown (Qt's transformations, which
// `oriented` applies); none for 1 or a value no orientation has.
QImageIOHandler::Transformations jpeg_transformation(int orientation);

// libjpeg on a device, its errors ending the step under way (each step arms its own jump:
// nothing with a destructor lives in the frames a jump leaves).
class Jpeg_Decoder {
 public:
  explicit Jpeg_Decoder(QIODevice& device);
  ~Jpeg_Decoder();
  Jpeg_Decoder(const Jpeg_Decoder&) = delete;
  Jpeg_Decoder& operator=(const Jpeg_Decoder&) = delete;

  // Reads the header and starts decoding at 1/denominator; the whole picture's coefficients
  // (a progressive JPEG, whose scans are all read here) may take at most max_memory bytes.
  bool Start(int denominator, long max_memory);
  QSize Output_Size() const { return QSize(int(info_.output_width), int(info_.output_height)); }
  bool Cmyk() const { return cmyk_; }
  // The resolution as the JFIF header gives it, in dots per metre, each way as stored.
  void Resolution(int* x, int* y) const;
  // The next scan line: four bytes a pixel, B G R A (A 255; or C M Y K).
  bool Read_Row(uchar* row);
  // After the last row: false when the picture's data was not all there after all.
  bool Finish();
  // Why a step failed, to follow "it " as the reader says it ("ends before its picture
  // does", "has more than 1,000 scans ...", "cannot be decoded (...)").
  QString Error() const;
  // The bytes moved within the buffer so far to read more after them: the work of holding
  // back a byte that may begin a marker, which stays far below the file's size.
  qint64 Bytes_Moved() const { return bytes_moved_; }

 private:
  struct Error_Manager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
    int code = 0;
  };
  static boolean fill(j_decompress_ptr info);
  static qint64 implied_limit(j_decompress_ptr info);
  static void skip(j_decompress_ptr info, long count);
  size_t fill_run(size_t from, size_t to) const;
  size_t next_marker(size_t from, size_t to) const;
  void read_more();
  static void monitor(j_common_ptr info);
  // Whether the scans read give the whole picture: every component in a scan, and in a
  // progressive picture every coefficient refined to its last bit.
  bool every_scan_read() const;

  QIODevice& device_;
  jpeg_decompress_struct info_{};
  Error_Manager error_{};
  jpeg_source_mgr source_{};
  jpeg_progress_mgr progress_{};
  // Bytes read from the device; those from held_start_ to held_end_ not handed on yet.
  std::array<JOCTET, 65536> buffer_{};
  size_t held_start_ = 0, held_end_ = 0;
  bool device_done_ = false;
  qint64 bytes_moved_ = 0;
  std::array<JOCTET, 2> implied_{};  // a zero, or an end marker, handed on past the data
  qint64 implied_bytes_ = 0;         // zeros handed on past the data of the scan
  qint64 implied_limit_ = 0;         // ... and how many it may take before a marker
  int implied_scan_ = 0;             // ... whose number this is
  bool created_ = false;
  bool cmyk_ = false;
  bool ended_ = false;  // the device ended before the decoder had all it read
  // An arithmetic-coded scan met the end of the file before its last row of blocks, or
  // took more zeros past it than a whole scan takes (such a decoder reads zeros past the
  // end without a word; a Huffman decoder says so itself).
  bool ended_in_scan_ = false;
  // An arithmetic-coded scan took more zeros before a marker than a whole scan takes.
  bool scan_cut_ = false;
  unsigned components_scanned_ = 0;  // a bit for each component a scan has held
  int scans_counted_ = 0;
  qint64 scan_work_ = 0;  // of the scans so far, in blocks x (8 + coefficients of the band)
};

}  // namespace picture_reading
