#pragma once
// Batch record binding: which data sources a design uses, how many records a run has, and
// the writing of record i into a side's graphics.
//
// Everything here is GUI-free and works on explicit inputs. The batch check runs on the
// main thread against the live design and reads each used series once; the resulting
// Batch_Values is a plain value (implicitly shared lists) that workers copy and read.
// Assign_Batch_Values writes into whatever graphic list it is given: the live side on the
// main thread, or a worker's own clones.
//
// A graphic bound to a series names it twice: batch_list_name and batch_list_index (its
// position in the series list when it was bound). The name decides: a series added or
// removed since the binding shifts the positions, never the values a graphic takes.

#include "model/CRDGraphic.h"
#include "model/Graphic_Archive.h"
#include "model/Picture_Reading_Budget.h"
#include "series/Data_From_Excel.h"

#include <QDateTime>
#include <QHash>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>

class Barcode_Designer;
class CRDImage;

// Data source codes of a graphic (data_source_type).
enum Data_Source : int { Source_Manual = 0, Source_Series = 1, Source_Sheet = 2 };

// True for the kinds that take values: texts, pictures and barcodes.
bool Takes_Batch_Values(const CRDGraphic& graphic);
// The graphic names a source its records come from: a series by name, or a spreadsheet
// column. "Series" chosen without a series names none: such a graphic keeps its own content.
bool Takes_Record_Values(const CRDGraphic& graphic);
// The list holds a text, picture or barcode bound to that source.
bool Side_Uses_Source(const Graphic_List& side, int source);

struct Batch_Values {
  // Series source: the records of each series a bound graphic of either side uses and
  // whose file exists (by name). A missing series has no entry and gives empty values.
  // The back's series are read also while the card is front-only, so that a run that draws
  // the back gives its graphics their own records' values.
  QHash<QString, QStringList> series;
  // The series of the sides in play (the back only for a two-sided card): they alone count
  // the records.
  QSet<QString> counted_series;
  bool use_series = false;  // Use_Data_Sheet_Values
  int series_rows = 0;      // Data_table_rows: the longest counted series
  // Spreadsheet source: a copy of the data table's rows.
  Data_Table_Rows sheet;
  bool use_sheet = false;  // Use_Excel_Binding_Values
  int sheet_rows = 0;      // Excel_table_rows
  int total = 0;           // Total_Batch_Excel_Card: the larger of the two counts
  // The bound series of the sides in play that give no records because their files are
  // missing (deleted, renamed, or the design was made where they are) or cannot be read (not
  // UTF-8, past a series' limits): one paragraph each, naming the series, the reason and the
  // objects bound to it.
  QStringList unusable_series;

  // Recounts after a caller cleared a flag (Get_total_Card_count): a source not in use
  // counts 0 records.
  void Recount();
  // The value record i gives a graphic: its series' value or its column's value, "" past
  // the end of the source. Nothing for a graphic whose source is not in use, or that names
  // no series (it keeps what it shows).
  bool Value_For(const CRDGraphic& graphic, int record, QString* value) const;
  // What an output says when it refuses to run because of unusable_series: each of them, and
  // what the user can do. Empty when every bound series of the sides in play gives values
  // (or holds none: an empty series is the user's own).
  QString Unusable_Series_Refusal() const;
};

// The batch check: the series check, then the spreadsheet check, then the count. The back
// side counts only for a two-sided card (its bindings put a source in use and count its
// records only then); its series are read all the same. A source whose records number 0 is
// not in use.
Batch_Values Batch_Check(const Graphic_List& front, const Graphic_List& back, bool two_sided,
                         const Data_Table_Rows& sheet);

// The pixels of the pictures records name that the renderers of one run hold at once: at
// most what the pictures of one design may hold. A renderer takes what its record's
// pictures need (known from their files' headers and their frames) before it reads them
// and gives it back once the card is drawn; while others hold too much of it, it waits.
// So a run holds no more of such pictures with eight workers than with one. The same kind
// of budget keeps the readings in flight of a Picture_File_Cache. Safe to share between
// threads.
class Record_Picture_Budget : public Picture_Reading_Budget {
 public:
  explicit Record_Picture_Budget(qint64 max_pixels = Graphic_Read_Budget::Default_Picture_Pixels)
      : Picture_Reading_Budget(max_pixels) {}
  qint64 max_pixels() const { return max(); }
};

// Pictures read from files, kept while their file stays as it was (same size, same time
// of the last change) and up to a number of bytes, the oldest given up first: a batch
// whose records name the same few pictures reads each of them once, at each size asked.
// Safe to share between threads (the pictures are implicitly shared and only read); a file
// is read outside the lock, so workers never wait for each other's reading of other files,
// except that the readings in flight together hold at most `reading_pixels`
// (Sized_Picture_Reader::Reading_Pixels): one reading that needs more waits until it is the
// only one. A file is read at one size by one thread at a time: another that asks for it
// meanwhile waits and takes the picture kept, so that the cards of a run show one picture of
// a file (one image in a printed job), whatever the number of workers.
class Picture_File_Cache {
 public:
  explicit Picture_File_Cache(qsizetype max_bytes = qsizetype(64) << 20,
                              qint64 reading_pixels = Picture::Max_Pixels)
      : max_bytes_(max_bytes), reading_(reading_pixels) {}
  // The picture of the file at `at` pixels as Sized_Picture_Reader reads it, or the whole
  // picture (as Picture::fromFile reads it) when `at` is not valid; null when it cannot be
  // read, with the reader's reason in *why.
  // *given_up is set when the wait for room to read it gave up (a run's stop): nothing was
  // read.
  Picture Picture_Of(const QString& path, QSize at = QSize(), QString* why = nullptr,
                     bool* given_up = nullptr);
  // The size the file's picture is read at (Sized_Picture_Reader::size: its orientation
  // applied, a large one reduced), from its header (invalid when it gives none, or a size no
  // picture has); nothing is decoded.
  QSize Size_Of(const QString& path);
  qsizetype bytes() const;
  // The files' pictures decoded so far (a picture found kept is not decoded again).
  qint64 decodes() const { return decodes_; }
  // The budget the readings in flight hold (tests line readings up with it).
  Record_Picture_Budget& Reading_Budget() { return reading_; }
  // The threads waiting for a reading of the file they ask for (tests line them up too).
  int Waiting_For_Readings() const;

 private:
  struct Entry {
    qint64 size = 0;
    QDateTime modified;
    Picture picture;
  };
  struct Header {
    qint64 size = 0;
    QDateTime modified;
    QSize picture;
  };
  mutable std::mutex mutex_;
  QHash<QString, Entry> entries_;  // by path and size asked
  QQueue<QString> order_;  // oldest first
  QHash<QString, Header> headers_;  // by path
  QSet<QString> in_flight_;  // the keys being read
  std::condition_variable read_;  // a reading ended
  int waiting_for_reading_ = 0;
  qsizetype bytes_ = 0;
  qsizetype max_bytes_;
  Record_Picture_Budget reading_;
  std::atomic<qint64> decodes_{0};
};

// What the binding of one record could not do. The record is drawn all the same, the
// graphic concerned without its picture; the caller reports it (a worker as a value, which
// the main thread shows once).
struct Binding_Report {
  QString missing_picture;  // the first bound picture file of the record that could not be read
  QString missing_reason;   // why, as the picture reader says it ("" when it says nothing)
  // Why the first picture left out for the record's budget was left out (its file named).
  QString picture_left_out;
  QString barcode_failure;  // why the first bound barcode that failed could not be drawn
  // Why the first bound barcode whose value makes no barcode has none (the value, or that
  // it has none): its frame stays empty on the card.
  QString barcode_not_encoded;
  // The run stopped while the record's pictures waited for room or for a reading: they
  // were not read, and the record's card is to be given up, not written or printed.
  bool given_up = false;
  bool complete() const {
    return missing_picture.isEmpty() && picture_left_out.isEmpty() && barcode_failure.isEmpty() &&
           barcode_not_encoded.isEmpty() && !given_up;
  }
  // What the record's card lacks, as every output's result names it (export, print, mail):
  // the first picture that could not be read (with the reader's reason: "<file> cannot be
  // read: it is a JPEG of ... and the data ends early."), else the first one left out, else why the
  // first barcode could not be drawn, else the first value that makes no barcode; empty when
  // the record was bound whole.
  QString Reason() const;
};

// "" when the picture file gives a picture; else why not, as every output's result names a
// picture: "<file> cannot be read: <the picture reader's reason>." (Binding_Report::Reason;
// the file is read, whole or reduced as a design holds it).
QString Picture_File_Failure(const QString& path);

// The design's own pictures that give no picture: picture objects that take no record's value
// (placed, not bound; with `values`, those the run gives no value), whose file is named but
// whose picture is not there (gone, not a picture, damaged), each file once in list order,
// as every output's result names a picture: "<file> cannot be read: <the picture reader's
// reason>." (Binding_Report::Reason). Their frames are empty on every card.
QStringList Unreadable_Design_Pictures(const std::vector<const Graphic_List*>& lists,
                                       const Batch_Values* values = nullptr);

// Why the barcode the designer holds made no picture of the value: the value (cut when
// long) that its symbology cannot encode, or that it has no value.
QString No_Barcode_Reason(const Barcode_Designer& designer, const QString& value);

// Writes record i into every bound text, picture and barcode of the list, index 0 first:
// a text's whole styled text becomes the trimmed value, a picture loads the value as its
// file path (through the cache when one is given), a barcode is drawn anew from the
// value with its own settings loaded into the designer (a value that makes no barcode
// leaves it without a picture, and a card picture then shows its frame empty). Answers the
// last barcode picture made (null when none was made). A picture path that names no
// readable picture, and a barcode that got no picture, are noted in the report when one is
// given; nothing is shown.
// When the budget's wait gives up (the run stops), no picture of the record is read: its
// frames stay empty and the report says given_up.
// With a resolution (dpi > 0: a card picture's), a picture is read only at the pixels its
// frame has on the card picture (Frame_Picture_Pixels); without one, whole, as the window
// shows it.
// The pictures of one record may hold the pixels of a design's pictures together (the
// budget's, else Graphic_Read_Budget::Default_Picture_Pixels): their sizes are read from
// their files' headers first, and a picture past what is left is not read (its frame stays
// empty and the report names it). With a budget, the pixels the record's pictures take are
// held in it (*held says how many) until the caller gives them back.
// How a turned (or blurred, sharpened) picture that keeps its proportions meets its frame's
// pixels: Fill, at the smallest scale that fills them both ways (a card picture: nothing is
// blurred by the stretch); Within, at the largest that passes neither way (a printed card:
// no way finer than the printer's resolution).
enum class Frame_Fit { Fill, Within };

Picture Assign_Batch_Values(const Graphic_List& graphics, int record, const Batch_Values& values,
                            Barcode_Designer& designer, Picture_File_Cache* pictures = nullptr,
                            Binding_Report* report = nullptr,
                            Record_Picture_Budget* budget = nullptr, qint64* held = nullptr,
                            double dpi = 0, Frame_Fit fit = Frame_Fit::Fill);

// The pixels at which a picture object shows a picture of `picture` pixels (oriented) on a
// card picture at `dpi`: each way its frame's pixels (ceil(points x dpi / 72)), no more than
// the picture's own. A picture turned by a fraction of a right angle, or blurred or
// sharpened (filters measured in its own pixels), keeps its proportions: the scale at which
// its turned picture meets the frame's pixels as `fit` says. *pixel_scale gets the scale of
// its pixels when they keep their proportions, else 1.
QSize Frame_Picture_Pixels(const CRDImage& image, QSize picture, double dpi,
                           double* pixel_scale = nullptr, Frame_Fit fit = Frame_Fit::Fill);
