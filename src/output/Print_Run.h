#pragma once
// A print job of sheets of cards, drawn off the GUI thread.
//
// Made and started on the GUI thread from a fixed job (a copy of the sheet layout, the
// design's sides as drawings) and, when a bound series or spreadsheet is printed, a
// prototype record renderer. One task of a platform::Worker_Pool owns the printer and its
// painter and paints the sheets in order; the other tasks each own a copy of the renderer
// and make the drawings (Record_Renderer::Draw) of the records of the sheet being painted
// and of the next ones (never more than a sheet and a card a worker ahead, and no more
// than the drawings made and being made keep within Held_Record_Pixels of bound pictures,
// known from the files' headers before a drawing is begun, but for the one the printer
// waits for: what a job holds does not grow with its workers). The printer gets
// every card as drawing: nothing is rasterised before it, whatever the card's size. Workers
// never touch widgets or the live design: records that cannot be drawn are collected as
// values and the GUI thread shows them once. The seam is used only by the hand-over, to ask
// whether to wait on a print system that does not answer: a question that closes by itself
// once the print system has answered after all, or a stop (the end of the program too) came.
//
// Stop (stop(), the progress sheet's Stop_SMS_Sending_Now or the end of the process)
// takes effect between sheets: the sheet being painted is finished, no further sheet is
// begun and the job is closed and sent with the whole sheets it holds. While the stop
// question is open (Stop_Question_Open) no sheet begins. The end of the process does not
// wait for the sheet being painted: the readings its drawings wait for give up, and the job
// is neither written nor handed over (withdrawn). curr_barcode_count holds the
// number of the sheet being painted (1-based) and sheetBegun() tells each new one. Once the
// sheets are painted, a stop (stop(), Stop, or the end of the process) withdraws the job
// instead: while its spool is finished (spoolFinishing()) it is not handed over, and once
// the spool is whole and the job goes to the printer (handOverBegun()) the hand-over is
// ended; nothing is sent. Once the print system holds the job under the id `lp` said
// (jobQueued()), a stop learns its state and withdraws it from the printer's queue by that
// id: withdrawn while it waits, cancelled (perhaps printed in part or whole) once the printer
// has begun it, left as it is once printed; or it says that it could not. Once `lp` has
// ended, the print system having taken the job (jobTaken()), nothing withdraws it. stage() tells
// which holds now. When the job has been closed, finished() is delivered on the GUI thread.

#include "output/Record_Renderer.h"
#include "output/Sheet_Pages.h"
#include "platform/Thread_Handover.h"
#include "platform/Worker_Runs.h"

#include <QObject>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// Where a job goes. A printer: the job is spooled to a PDF file of the run's own in the
// temporary folder, written whole (every write checked, flushed and synced), and only then
// handed to the print system (`lp`) with the paper, copies, title and options; a spool that
// could not be written whole is never handed over. A PDF file: written whole or not at all
// (platform/Whole_File), never left half-written. The sheets are full pages of the paper.
struct Print_Destination {
  QString printer;   // a queue of the print system
  QString pdf_file;  // or a PDF file (when no printer is named)
  QPageLayout page;  // the paper and its orientation (margins are the layout's business)
  int copies = 1;
  bool collate = true;  // copies of a job of several pages come out as whole sets
  QString sides;  // the print system's "sides" ("one-sided", ...); empty: the queue's own
  // Further options of the print system for the job, as name and value in turn (each goes
  // to `lp` as -o name=value).
  QStringList options;
  QString title = QStringLiteral("Cards");
  int resolution = 1200;  // the painter's units per inch
};

// Where a job stands, as far as a stop is concerned: its sheets being painted (a stop ends
// the job after the sheet being painted and sends the whole sheets), painted and its spool
// being finished (a stop keeps it from the printer), being handed to the print system (a
// stop ends `lp`: nothing is sent, unless the print system took the job first), held by
// the print system under the request id `lp` said, `lp` not yet ended (a stop withdraws
// the job from the printer's queue by that id, unless it is printed by then), or taken by
// the print system, `lp` ended (nothing here withdraws it any more).
enum class Print_Stage { Painting, Finishing, Handing_Over, Queued, Taken };

// What a stop did to a job that the print system held under its id (learning first whether
// the printer had begun it).
enum class Queue_Stop {
  None,                // no stop reached a job the print system held
  Withdrawn,           // still waiting (or held): withdrawn from the queue, nothing printed
  Cancelled_Printing,  // being printed: cancelled, and it may be printed in part or whole
  Cancelled_Unseen,    // cancelled, the print system not saying whether it had begun it
  Printed,             // printed already: nothing left to withdraw
  Not_Withdrawn,       // `cancel` failed (why in not_withdrawn): it is printed
};

// How a job written with Write_Print_Job ended.
struct Print_Job_Result {
  bool started = false;  // the painting began on the job's PDF
  bool closed = false;   // the job was written whole (and, for a printer, handed over)
  QString failure;       // why the job could not be written or handed over
  // A stop (or the user, asked after Print_Hand_Over_Patience_ms) ended the hand-over before
  // the print system had taken the job: `lp` was ended and nothing was sent; or, once the
  // print system held the job, it was withdrawn from the printer's queue (withdrawn_from_queue).
  bool withdrawn = false;
  bool withdrawn_from_queue = false;
  // The print system's id of the job ("request id is ..." of `lp`, or, when `lp` ended
  // without saying it, the job of the hand-over's mark in the queue), once it held the job.
  QString job_id;
  // A stop came once the print system held the job and it could not be withdrawn (the
  // print system's words why, empty when `lp` said no id): the job is printed.
  bool stop_too_late = false;
  QString not_withdrawn;
  Queue_Stop queue_stop = Queue_Stop::None;
};

// How long the print system may take to answer a hand-over before the user is asked whether
// to wait on or to stop (two minutes; asked again after as long each time the user waits).
extern std::atomic<int> Print_Hand_Over_Patience_ms;
// The clock that patience is measured on, in milliseconds: a steady clock (tests put one of
// their own in its place, read on the painting thread).
extern std::atomic<qint64 (*)()> Print_Hand_Over_Clock;

// Writes a job for the destination as a PDF of its paper (no margins) and resolution, whole
// or not at all, then hands a printer's job to the print system. paint is called once with
// the PDF (nullptr when no file for it could be made: it then paints nothing) and a painter
// it begins on it itself; the painter is ended here. It says whether the job is to be handed
// over (false: nothing to send, such as a job stopped before its first page; nothing is
// then written, and a file stays as it was). Any thread
// but the GUI thread, whose seam the hand-over may ask through. The hand-over (`lp`) ends
// with the program, and with stop_wanted, tested while it waits: `lp` is then ended and the
// job withdrawn; so is it when the user, asked after Print_Hand_Over_Patience_ms without an
// answer from the print system, chooses to stop. Once `lp` has said the job's request id
// (on a whole line) the print system holds the job, however `lp` then ends: a stop from
// then on, up to the end of the hand-over (a stop that came while `lp` was ending
// included), learns the job's state and withdraws it from the queue by that id (`cancel`),
// and the result says what came of it (queue_stop). When `lp` ends without an id, the job
// is looked up in the queue by the hand-over's mark (Print_Job_Mark) and taken as the print
// system's when it is there. `ending` says that the program ends: the waits on the print
// system's clients then give up after a short grace, the job left to the print system. For
// a printer, reached is told Handing_Over once the spool is whole, before `lp` starts,
// Queued once `lp` has said the request id, and Taken once `lp` has ended, the print system
// holding the job (on the calling thread).
[[nodiscard]] Print_Job_Result Write_Print_Job(
    const Print_Destination& destination,
    const std::function<bool(QPagedPaintDevice* pdf, QPainter& painter)>& paint,
    const std::function<bool()>& stop_wanted = {},
    const std::function<void(Print_Stage, const QString& job_id)>& reached = {},
    const std::function<bool()>& ending = {});

// What the user is told when a job for the destination could not be completed: that
// nothing was sent to the printer (or printed to the file), and why.
QString Print_Failure_Message(const Print_Destination& destination, const QString& failure);
// What the user is told when a stop withdrew the job before the printer took it (or
// before anything was printed to the file).
QString Print_Withdrawn_Message(const Print_Destination& destination);
// The question asked when `lp` has not ended after the patience: the print system has not
// taken the job, or, once `lp` has said the job's id, holds it under that id.
QString Print_Hand_Over_Question(const QString& printer, int seconds,
                                 const QString& job_id = QString());
// What the user is told when a stop withdrew the job from the printer's queue, the print
// system having held it under the id.
QString Print_Withdrawn_From_Queue_Message(const QString& printer, const QString& job_id);
// What the user is told when a stop came once the print system held the job and the job
// could not be withdrawn from the queue: it is printed (why not, in the print system's
// words, when it said so).
QString Print_Not_Withdrawn_Message(const QString& printer, const QString& job_id,
                                    const QString& why);
// What the user is told of a stop that reached the job the print system held ("" for none).
QString Print_Queue_Stop_Message(const QString& printer, Queue_Stop stop, const QString& job_id,
                                 const QString& why);

struct Print_Run_Result {
  int sheets = 0;         // sheets of the job
  int sent = 0;           // whole sheets painted into the job
  bool started = false;   // the printer took the job
  bool closed = false;    // the job was written whole and handed to the print system
  QString failure;        // why the job could not be written or handed over
  bool stopped = false;   // Stop ended the job before its last sheet
  bool withdrawn = false;  // Stop ended the hand-over: nothing was sent
  // ... or withdrew the job from the printer's queue, under the print system's id.
  bool withdrawn_from_queue = false;
  QString job_id;
  // A stop came once the print system held the job, and it could not be withdrawn (the
  // print system's words why): the job is printed.
  bool stop_too_late = false;
  QString not_withdrawn;
  Queue_Stop queue_stop = Queue_Stop::None;  // what a stop did to the job in the queue
  int failure_count = 0;                     // card pictures that could not be made
  QStringList failures;                      // "Record 3 (front): ..." of the first ones
  long long cards = 0;                       // cards painted into the job
  // Cards printed without a picture or barcode their record binds (a picture file
  // damaged, missing or past what one card may hold): how many, and the first records
  // (from 0) each with its own reason.
  int incomplete = 0;
  std::vector<Record_Reason> incomplete_records;
};

// What the user is told after a job: how many sheets (and copies of each) went to which
// printer, whether the job was stopped, the records printed without a picture or barcode
// they bind and those that could not be drawn; or that the job could not start or be
// completed (and why).
QString Print_Result_Message(const Print_Run_Result& result, const QString& printer,
                             int copies = 1);
// What the user is told when the print system took the job while the user was asked
// whether to stop it (or before a Yes reached it): it is printed.
QString Print_Overtaken_Message(const QString& printer);
// What a print of the design's card (File > Print...) tells after its job, "" when it was
// printed as asked: that a stop withdrew it, that it could not be completed (and why), or,
// after a stop that the print system overtook (stop_overtaken), that it is printed.
QString Print_Document_Message(const Print_Run_Result& result,
                               const Print_Destination& destination, bool stop_overtaken);

class Print_Run : public QObject {
  Q_OBJECT

 public:
  // device: the printer (or PDF writer) set up for the job, with the paper of the layout
  // and the origin at the paper's corner; it is painted on the job's own thread.
  // prototype: the records' renderer, or nullptr to print the design's pictures. threads:
  // render workers, 0 for one per core.
  // The device's own writing is not checked here: a job for a printer or a PDF file is made
  // with a destination instead.
  Print_Run(Sheet_Job job, const Record_Renderer* prototype,
            std::unique_ptr<QPagedPaintDevice> device, int threads = 0,
            QObject* parent = nullptr);
  // A job for a printer or a PDF file, written whole before it counts as sent.
  Print_Run(Sheet_Job job, const Record_Renderer* prototype, Print_Destination destination,
            int threads = 0, QObject* parent = nullptr);
  // Stops the job after the sheet being painted and waits, serving the workers' calls
  // through the seam meanwhile.
  ~Print_Run() override;

  int Sheet_Count() const { return sheets_; }
  void start();
  bool isFinished() const { return finished_; }
  // Waits for the end of the job while serving the event loop (the window stays live,
  // the progress sheet refreshes and its Stop works).
  void waitForFinished();
  // The pixels of bound pictures that drawings made and not yet printed may hold before
  // the workers wait (Held_Record_Pixels unless set before start()).
  void Set_Held_Pixels_Limit(qint64 pixels) { held_limit_ = pixels; }
  // What holds the drawing ahead back (any thread): workers waiting for room beside the
  // pixels that the drawings not yet printed and those being made hold, for a record that
  // is not the one the printer waits for.
  struct Drawing_Ahead {
    int held_for_room = 0;  // workers waiting so, now
    qint64 held_pixels = 0, making_pixels = 0;
  };
  Drawing_Ahead Drawing_Ahead_State() const;
  // No further sheet begins; once the sheets are painted, the job is withdrawn unless the
  // print system has taken it (any thread).
  void stop() { stop_requested_ = true; }
  // Where the job stands now (any thread).
  Print_Stage stage() const { return stage_; }
  // Whether the painting thread holds before its next sheet for the answer to the stop
  // question (any thread).
  bool Holding_For_Stop_Answer() const { return holding_for_answer_; }
  // Valid once finished.
  const Print_Run_Result& result() const { return result_; }

 signals:
  // A sheet begins (1-based), emitted on the painting thread: a direct connection runs
  // there, before the sheet is painted; a queued one reaches the GUI thread in order.
  void sheetBegun(int sheet);
  // The sheets are painted and the spool is being finished: Stop now keeps the job from the
  // printer (emitted on the painting thread, only for a printer).
  void spoolFinishing();
  // The sheets are painted, the spool is whole and the job goes to the printer: Stop now
  // ends the hand-over (emitted on the painting thread, only for a printer).
  void handOverBegun();
  // The print system holds the job under the id `lp` said: Stop now withdraws it from the
  // printer's queue (emitted on the painting thread, only for a printer).
  void jobQueued(const QString& job_id);
  // The print system has taken the job: nothing withdraws it any more (emitted on the
  // painting thread, only for a printer).
  void jobTaken();
  void finished();

 private:
  struct Rendered {
    Card_Drawing front, back;
    QString front_failure, back_failure;  // why a side could not be drawn
  };
  void paint_sheets();
  // Paints the sheets on the device (none: nothing is painted); the result's started,
  // stopped, sent and cards. The workers end with it.
  void paint_on(QPagedPaintDevice* device, QPainter& painter, Print_Run_Result& r);
  // The destination's job: spooled or written whole, then handed over.
  void write_job(Print_Run_Result& r);
  void render_records(Record_Renderer& renderer);
  bool stopping() const;
  // Waits until the next sheet may begin; false when the job is to stop.
  bool may_begin_sheet();
  // Lets the workers render up to the given card (exclusive).
  void allow_until(long long card);
  Card_Drawing record_picture(int record, Card_Side side, QString* reason);
  // Whether a worker may take the next record, and whether one that took the record may
  // begin drawing it, by the pixels held and being made (mutex_ held).
  bool room_to_take() const;
  bool room_for(long long record, qint64 expected) const;
  void forget_until(long long card);
  void job_done();

  Sheet_Job job_;
  std::unique_ptr<QPagedPaintDevice> device_;
  std::optional<Print_Destination> destination_;
  std::vector<std::unique_ptr<Record_Renderer>> renderers_;
  int sheets_ = 0;
  long long per_sheet_ = 1;
  // Records past the sheet being painted that the workers may draw: the next sheet's and
  // one more each.
  long long ahead_ = 0;
  int cards_to_render_ = 0;  // records that get a cell
  bool render_front_ = false, render_back_ = false;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> holding_for_answer_{false};
  std::atomic<Print_Stage> stage_{Print_Stage::Painting};

  // The pixels of bound pictures that drawings made, being made and not yet printed may hold
  // before the workers wait (one large picture's, 128 MB): enough to keep the printer busy,
  // whose painting of large pictures is what a job waits for.
  static constexpr qint64 Held_Record_Pixels = Picture::Max_Pixels;

  mutable std::mutex mutex_;  // guards the fields below
  std::condition_variable changed_;
  long long next_record_ = 0;
  long long allowed_ = 0;  // records below this may be begun
  bool painting_done_ = false;
  std::map<int, Rendered> rendered_;
  qint64 held_pixels_ = 0;  // Record_Pixels of the drawings in rendered_
  qint64 making_pixels_ = 0;  // what the drawings being made will hold (from the headers)
  qint64 held_limit_ = Held_Record_Pixels;
  long long wanted_ = 0;    // the record the painter waits for (or will first)
  int taking_ = 0;          // workers waiting to take a record
  // The records taken that have no room yet, with their pixels (-1 while still sized).
  std::map<long long, qint64> unplaced_;

  Print_Run_Result result_;
  Print_Run_Result painted_;  // written by the painting task, read once it has ended
  bool finished_ = false;
  platform::Call_Target calls_;  // the job's end reaches the GUI thread through it
  // Last: destroyed first, so the tasks have ended before anything they use goes.
  platform::Worker_Pool pool_;
};
