#include "output/Print_Run.h"

#include "model/Shared_Design_State.h"
#include "output/Batch_Export.h"
#include "output/Print_Run_Queue.h"
#include "output/Stop_Question_Hold.h"
#include "platform/Child_Programs.h"
#include "platform/Freed_Memory.h"
#include "platform/Platform.h"
#include "platform/Whole_File.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>


namespace {

int Render_Threads(const Sheet_Job& job, const Record_Renderer* prototype, int asked) {
  if (!prototype) return 0;
  const int cards = std::min(job.record_count, job.layout.Total_Label_Real);
  if (cards <= 0) return 0;
  const int threads = asked > 0 ? asked : int(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(1, std::min(threads, cards));
}

QString Sheets(int count) {
  return count == 1 ? QStringLiteral("1 sheet") : QStringLiteral("%1 sheets").arg(count);
}

// What a stop that came once the print system held the job did to it: withdrawn, cancelled
// while it was printed, or not withdrawn (it is printed); "" when no stop reached it there.
QString Stop_In_Queue_Message(const Print_Run_Result& result, const QString& printer) {
  if (result.queue_stop != Queue_Stop::None)
    return Print_Queue_Stop_Message(printer, result.queue_stop, result.job_id,
                                    result.not_withdrawn);
  if (result.stop_too_late)
    return Print_Not_Withdrawn_Message(printer, result.job_id, result.not_withdrawn);
  return {};
}

}  // namespace

std::atomic<int> Print_Hand_Over_Patience_ms{120000};

std::atomic<qint64 (*)()> Print_Hand_Over_Clock{[]() -> qint64 {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}};

QString Print_Result_Message(const Print_Run_Result& result, const QString& printer,
                             int copies_of_each) {
  if (!result.started) {
    const QString said =
        QStringLiteral("The print job could not be started on the printer \"%1\".").arg(printer);
    return result.failure.isEmpty() ? said : said + QStringLiteral("\n\n") + result.failure;
  }
  QStringList paragraphs;
  const QString copies =
      copies_of_each > 1 ? QStringLiteral(", %1 copies of each").arg(copies_of_each) : QString();
  if (result.withdrawn && result.withdrawn_from_queue) {
    paragraphs << Print_Withdrawn_From_Queue_Message(printer, result.job_id);
  } else if (result.withdrawn) {
    Print_Destination destination;
    destination.printer = printer;
    paragraphs << Print_Withdrawn_Message(destination);
  } else if (!result.closed && !result.failure.isEmpty()) {
    Print_Destination destination;
    destination.printer = printer;
    paragraphs << Print_Failure_Message(destination, result.failure);
  } else if (!result.closed) {
    paragraphs << QStringLiteral("The print job on the printer \"%1\" could not be completed "
                                 "after %2.")
                      .arg(printer, Sheets(result.sent));
  } else {
    if (const QString stop = Stop_In_Queue_Message(result, printer); !stop.isEmpty())
      paragraphs << stop;
    if (result.stopped)
      paragraphs << QStringLiteral("The print was stopped: %1 of %2 sheets were sent to the "
                                   "printer \"%3\"%4.")
                        .arg(result.sent)
                        .arg(result.sheets)
                        .arg(printer, copies);
    else
      paragraphs << QStringLiteral("%1 %2 sent to the printer \"%3\"%4.")
                        .arg(Sheets(result.sent),
                             result.sent == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                             printer, copies);
  }
  if (result.closed && result.incomplete > 0)
    paragraphs << Empty_Frame_Paragraph(result.incomplete, result.cards, result.incomplete_records,
                                        QStringLiteral("printed"));
  if (result.failure_count > 0)
    paragraphs << QStringLiteral("%1 card pictures could not be drawn and show the design instead:\n%2")
                      .arg(result.failure_count)
                      .arg(result.failures.join(QLatin1Char('\n')));
  return paragraphs.join(QStringLiteral("\n\n"));
}

Print_Run::Print_Run(Sheet_Job job, const Record_Renderer* prototype,
                     std::unique_ptr<QPagedPaintDevice> device, int threads, QObject* parent)
    : QObject(parent),
      job_(std::move(job)),
      device_(std::move(device)),
      pool_(1 + Render_Threads(job_, prototype, threads)) {
  const Sheet_Layout& l = job_.layout;
  sheets_ = ::Sheet_Count(l, false);
  per_sheet_ = (long long)std::max(1, l.Print_Row) * std::max(1, l.Print_Col);
  const int renderers = Render_Threads(job_, prototype, threads);
  // Copies of the design are made here, on the GUI thread that owns the prototype.
  for (int t = 0; t < renderers; ++t)
    renderers_.push_back(std::make_unique<Record_Renderer>(prototype->Copy()));
  if (prototype) {
    cards_to_render_ = std::max(0, std::min(job_.record_count, l.Total_Label_Real));
    render_front_ = l.Both() || l.Print_Card_Side == QLatin1String("F");
    render_back_ = l.Both() || l.Print_Card_Side != QLatin1String("F");
    job_.record_picture = [this](int record, Card_Side side, QString* reason) {
      return record_picture(record, side, reason);
    };
    ahead_ = per_sheet_ + renderers;
  }
  // The end of the process (or of the run) gives up the readings waiting for room: the
  // drawings under way end at once, and the job they were for is not sent.
  if (!renderers_.empty())
    renderers_.front()->Give_Up_Readings_When([this] { return pool_.Stopping(); });

  result_.sheets = sheets_;
}

Print_Run::Print_Run(Sheet_Job job, const Record_Renderer* prototype,
                     Print_Destination destination, int threads, QObject* parent)
    : Print_Run(std::move(job), prototype, std::unique_ptr<QPagedPaintDevice>(), threads, parent) {
  destination_ = std::move(destination);
}

Print_Run::~Print_Run() {
  stop();
  pool_.Stop();
  pool_.Wait();
  // The prototype's budgets outlive the run.
  if (!renderers_.empty()) renderers_.front()->Give_Up_Readings_When({});
}

void Print_Run::start() {
  Stop_SMS_Sending_Now = false;
  curr_barcode_count = 0;
  painted_ = result_;
  // What the workers free of their pictures goes back to the system, from the first one.
  if (!renderers_.empty()) platform::Return_Freed_Memory();
  pool_.Start([this] {
    paint_sheets();
    calls_.Post([this] { job_done(); });
  });
  for (auto& renderer : renderers_) {
    Record_Renderer* own = renderer.get();
    pool_.Start([this, own] { render_records(*own); });
  }
}

bool Print_Run::stopping() const {
  return stop_requested_ || pool_.Stopping() || Stop_SMS_Sending_Now;
}

bool Print_Run::may_begin_sheet() {
  return Wait_For_Stop_Answer([this] { return stopping(); },
                              [this](bool held) { holding_for_answer_ = held; });
}

void Print_Run::allow_until(long long card) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    allowed_ = std::max(allowed_, std::min(card, (long long)cards_to_render_));
  }
  changed_.notify_all();
}

void Print_Run::forget_until(long long card) {
  qint64 freed = 0;
  std::map<int, Rendered> printed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto end = rendered_.lower_bound(int(std::min(card, (long long)INT_MAX)));
    for (auto it = rendered_.begin(); it != end; ++it)
      freed += it->second.front.Record_Pixels() + it->second.back.Record_Pixels();
    held_pixels_ -= freed;
    printed.insert(std::make_move_iterator(rendered_.begin()), std::make_move_iterator(end));
    rendered_.erase(rendered_.begin(), end);
  }
  changed_.notify_all();
  // The drawings printed go, and with large pictures what they held goes back to the system.
  printed.clear();
  if (freed >= platform::Large_Picture_Pixels) platform::Return_Freed_Memory();
}

Card_Drawing Print_Run::record_picture(int record, Card_Side side, QString* reason) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wanted_ != record) {
    wanted_ = record;
    changed_.notify_all();  // a worker held back by the pixels may take it
  }
  // Every record of the sheet being painted is allowed, so a worker draws it.
  changed_.wait(lock, [&] { return rendered_.count(record) > 0; });
  const Rendered& pictures = rendered_[record];
  if (reason) *reason = side == Card_Side::Front ? pictures.front_failure : pictures.back_failure;
  return side == Card_Side::Front ? pictures.front : pictures.back;
}

bool Print_Run::room_to_take() const {
  return held_pixels_ + making_pixels_ < held_limit_ || next_record_ <= wanted_;
}

bool Print_Run::room_for(long long record, qint64 expected) const {
  if (record <= wanted_) return true;
  // Room goes to the records in their order: a record far ahead that a quicker worker
  // took does not fill it while one the printer needs sooner waits for it or is still
  // being sized (the printer would then take that one past the limit, and the further past
  // the more workers took records ahead).
  if (!unplaced_.empty() && unplaced_.begin()->first < record) return false;
  const qint64 held = held_pixels_ + making_pixels_;
  return held == 0 || held + expected <= held_limit_;
}

Print_Run::Drawing_Ahead Print_Run::Drawing_Ahead_State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Drawing_Ahead state;
  state.held_pixels = held_pixels_;
  state.making_pixels = making_pixels_;
  if (painting_done_) return state;
  if (next_record_ < cards_to_render_ && next_record_ < allowed_ && !room_to_take())
    state.held_for_room += taking_;
  for (const auto& [record, expected] : unplaced_)
    if (expected >= 0 && !room_for(record, expected)) ++state.held_for_room;
  return state;
}

void Print_Run::render_records(Record_Renderer& renderer) {
  for (;;) {
    long long record;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++taking_;
      changed_.wait(lock, [&] {
        return painting_done_ || next_record_ >= cards_to_render_ ||
               (next_record_ < allowed_ && room_to_take());
      });
      --taking_;
      if (painting_done_ || next_record_ >= cards_to_render_) return;
      record = next_record_++;
      unplaced_.emplace(record, -1);
    }
    // The pixels the record's pictures will hold (their files' headers say) wait for room
    // beside the drawings not yet printed and those being made, so that what a job holds
    // does not grow with its workers; the record the painter waits for (or one alone) goes.
    qint64 expected = 0;
    try {
      if (render_back_) expected += renderer.Bound_Picture_Pixels(int(record), Card_Side::Back);
      if (render_front_) expected += renderer.Bound_Picture_Pixels(int(record), Card_Side::Front);
    } catch (...) {
      expected = 0;  // the drawing fails too, and is counted so; later records still go
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      unplaced_[record] = expected;
      changed_.notify_all();  // a later record sized first may wait for this one
      changed_.wait(lock, [&] { return painting_done_ || room_for(record, expected); });
      unplaced_.erase(record);
      if (painting_done_) return;
      making_pixels_ += expected;
    }
    changed_.notify_all();  // the next record in order may take the room left
    Rendered pictures;
    try {
      Render_Report report;
      if (render_back_) {
        pictures.back = renderer.Draw(int(record), Card_Side::Back, &report);
        pictures.back_failure = report.reason;
      }
      if (render_front_) {
        report = Render_Report();
        pictures.front = renderer.Draw(int(record), Card_Side::Front, &report);
        pictures.front_failure = report.reason;
      }
    } catch (const std::exception&) {
      pictures = Rendered();  // counted as a card that could not be drawn
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      making_pixels_ -= expected;
      held_pixels_ += pictures.front.Record_Pixels() + pictures.back.Record_Pixels();
      rendered_[int(record)] = std::move(pictures);
    }
    changed_.notify_all();
  }
}

void Print_Run::paint_on(QPagedPaintDevice* device, QPainter& painter, Print_Run_Result& r) {
  Sheet_Pages pages(job_);
  if (device && painter.begin(device)) {
    r.started = true;
    const double scale = device->logicalDpiX() / 72.0;
    for (int page = 1; page <= sheets_; ++page) {
      if (!may_begin_sheet()) {
        r.stopped = true;
        break;
      }
      allow_until(page * per_sheet_ + ahead_);
      curr_barcode_count = page;
      emit sheetBegun(page);
      if (page > 1 && !device->newPage()) break;
      painter.resetTransform();
      painter.scale(scale, scale);
      pages.Paint_Page(painter, page);
      forget_until(page * per_sheet_);
      r.sent = page;
    }
  }
  // The workers end.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    painting_done_ = true;
    rendered_.clear();
    held_pixels_ = 0;
  }
  changed_.notify_all();
  r.failure_count = pages.Failure_Count();
  r.failures = pages.Failures();
  r.cards = pages.Cards_Painted();
  r.incomplete = pages.Incomplete_Count();
  r.incomplete_records = pages.Incomplete_Records();
}

namespace {

// The sheets as PDF pages of the destination's paper, on the device given.
void Set_Up_Pdf(QPdfWriter& pdf, const Print_Destination& destination) {
  pdf.setResolution(destination.resolution);
  pdf.setTitle(destination.title);
  pdf.setCreator(QStringLiteral("Lumigrove"));
  pdf.setPageLayout(QPageLayout(destination.page.pageSize(), destination.page.orientation(),
                                QMarginsF()));
}

// How often a hand-over looks whether it is to stop.
constexpr int Hand_Over_Poll_ms = 50;

// Learns the job's state, then withdraws it from its queue unless it is printed already;
// what came of it goes into the result (the job printed, in part or whole, unless withdrawn
// while it waited).
void Withdraw_Job(const QString& queue, Print_Client_Limits& limits, Print_Job_Result* result) {
  const Print_Job_State state = Look_Up_Print_Job(queue, result->job_id, limits);
  if (state == Print_Job_State::Done) {
    result->queue_stop = Queue_Stop::Printed;
    result->stop_too_late = true;
    return;
  }
  QString why;
  if (!Cancel_Print_Job(result->job_id, &why, limits)) {
    result->queue_stop = Queue_Stop::Not_Withdrawn;
    result->stop_too_late = true;
    result->not_withdrawn = why;
    return;
  }
  switch (state) {
    case Print_Job_State::Waiting:
      result->queue_stop = Queue_Stop::Withdrawn;
      result->withdrawn = result->withdrawn_from_queue = true;
      return;
    case Print_Job_State::Printing: result->queue_stop = Queue_Stop::Cancelled_Printing; return;
    case Print_Job_State::Unknown:
    case Print_Job_State::Done: result->queue_stop = Queue_Stop::Cancelled_Unseen; return;
  }
}

// Hands a spooled job to the print system as its own client does; false with the reason,
// or withdrawn when stop_wanted (or the user, asked after the patience) ended the
// hand-over first. Once the print system holds the job (the id `lp` said, or the job of the
// hand-over's mark when `lp` said none), a stop withdraws it by its id instead, as far as the
// job's state allows (result->queue_stop).
bool Hand_To_Printer(const QString& file, const Print_Destination& destination,
                     const std::function<bool()>& stop_wanted, const std::function<bool()>& ending,
                     const std::function<void(Print_Stage, const QString&)>& reached,
                     Print_Job_Result* result) {
  QStringList arguments{QStringLiteral("-d"), destination.printer, QStringLiteral("-t"),
                        destination.title, QStringLiteral("-o"),
                        QStringLiteral("media=") + destination.page.pageSize().key()};
  if (destination.copies > 1)
    arguments << QStringLiteral("-n") << QString::number(destination.copies)
              << QStringLiteral("-o")
              << (destination.collate ? QStringLiteral("Collate=True")
                                      : QStringLiteral("Collate=False"));
  if (!destination.sides.isEmpty())
    arguments << QStringLiteral("-o") << QStringLiteral("sides=") + destination.sides;
  if (destination.page.orientation() == QPageLayout::Landscape)
    arguments << QStringLiteral("-o") << QStringLiteral("landscape");
  for (qsizetype k = 0; k + 1 < destination.options.size(); k += 2)
    if (!destination.options[k].isEmpty())
      arguments << QStringLiteral("-o")
                << destination.options[k] + QLatin1Char('=') + destination.options[k + 1];
  arguments << QStringLiteral("--") << file;
  if (reached) reached(Print_Stage::Handing_Over, QString());
  const auto stopping = [&] { return stop_wanted && stop_wanted(); };
  const auto patience = [] { return std::max(0, Print_Hand_Over_Patience_ms.load()); };
  const QString queue = Print_Queue_Of(destination.printer);
  // The hand-over's mark, for a job that `lp` leaves in the queue without saying its id.
  Print_Job_Mark mark;
  if (!stopping()) {
    Print_Client_Limits limits(patience(), ending, stopping);
    mark.after = Last_Print_Job_Number(queue, limits);
    mark.user = Print_User_Name();
    mark.bytes = QFileInfo(file).size();
  }
  if (stopping()) {  // stopped while the job was written
    result->withdrawn = true;
    return false;
  }
  QProcess lp;
  lp.setStandardInputFile(QProcess::nullDevice());
  // Ended with the program, however it ends; a stop ends what it started too.
  platform::End_With_This_Program_In_Own_Group(lp);
  lp.start(QStringLiteral("lp"), arguments);
  if (!lp.waitForStarted(-1)) {
    result->failure = QStringLiteral("The print system's client (lp) could not be started: %1")
                          .arg(lp.errorString());
    return false;
  }
  const qint64 group = lp.processId();
  // What `lp` says, a whole line at a time: the job's id once the print system holds the job.
  Whole_Lines said;
  const auto take_id = [&](const QStringList& lines) {
    for (const QString& line : lines) {
      if (!result->job_id.isEmpty()) return;
      result->job_id = Job_Id_In(line, queue);
      if (!result->job_id.isEmpty() && reached) reached(Print_Stage::Queued, result->job_id);
    }
  };
  const auto listen = [&] { take_id(said.Add(lp.readAllStandardOutput())); };
  // The wait ends with `lp`, with a stop, or when the user, asked after the patience
  // (and again after as long each time the user waits on), stops it.
  const auto now = [] { return Print_Hand_Over_Clock.load()(); };
  qint64 since = now();
  bool stop = false;
  while (lp.state() != QProcess::NotRunning && !lp.waitForFinished(Hand_Over_Poll_ms)) {
    listen();
    if (stopping()) {
      stop = true;
      break;
    }
    const qint64 waited = now() - since;
    // Not while the stop question is open: that answer comes first.
    if (waited < patience() || Stop_Question_Open) continue;
    // The question holds while `lp` has not answered and nothing stops the hand-over: it
    // closes by itself once `lp` has ended (its answer stands), a stop came (the end of the
    // program included, which answers it so), or `lp` has said the job's id meanwhile (its
    // words no longer hold: asked again, in the words true then, after another patience).
    const QString id_asked = result->job_id;
    const std::optional<bool> answer = platform::Yes_No_Box_While(
        Print_Hand_Over_Question(destination.printer, int(waited / 1000), id_asked), [&] {
          if (lp.state() == QProcess::NotRunning || lp.waitForFinished(0) || stopping())
            return false;
          listen();
          return result->job_id == id_asked;
        });
    if (answer.value_or(false) || stopping()) {
      stop = true;
      break;
    }
    since = now();  // waited on: asked again after the whole patience
  }
  // A stop that came while `lp` was ending (within its last wait) is a stop all the same.
  stop = stop || stopping();
  const bool ended_by_itself = lp.state() == QProcess::NotRunning || lp.waitForFinished(0);
  // A client still running when the stop came is ended; what it said until then counts.
  if (stop && !ended_by_itself) End_Print_Client(lp, group);
  listen();
  const bool normal_end = ended_by_itself && lp.exitStatus() == QProcess::NormalExit;
  // Its last line may lack a line end: whole only when `lp` ended by itself.
  if (normal_end) take_id({said.Rest()});
  const bool took = normal_end && lp.exitCode() == 0;
  // The withdrawal and the look-up wait for the print system as long as the hand-over's
  // patience, and give up soon once the program ends.
  Print_Client_Limits limits(patience(), ending);
  // `lp` ended without saying the job's id (ended by the stop, killed, failed): the print
  // system may hold the job all the same. It is the one job of the mark.
  if (result->job_id.isEmpty() && (stop || !took))
    if (const std::optional<QStringList> marked = Print_Jobs_With_Mark(queue, mark, limits);
        marked && marked->size() == 1)
      result->job_id = marked->front();
  if (stop && !result->job_id.isEmpty()) {
    // The print system holds the job: it is withdrawn by its id, as far as its state allows.
    Withdraw_Job(queue, limits, result);
    if (result->withdrawn) return false;
    if (reached) reached(Print_Stage::Taken, result->job_id);
    return true;
  }
  if (stop && took) {
    // Taken without an id to withdraw it by: it is printed.
    result->stop_too_late = true;
    if (reached) reached(Print_Stage::Taken, result->job_id);
    return true;
  }
  // Ended before the print system held the job: nothing was sent.
  if (stop && !ended_by_itself) {
    result->withdrawn = true;
    return false;
  }
  // Once the print system holds the job it is the print system's, however `lp` ended.
  if (took || !result->job_id.isEmpty()) {
    if (reached) reached(Print_Stage::Taken, result->job_id);
    return true;
  }
  const QString error = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
  result->failure =
      QStringLiteral("The print system did not take the job: %1")
          .arg(!error.isEmpty() ? error
               : normal_end     ? QStringLiteral("lp ended with status %1").arg(lp.exitCode())
                                : QStringLiteral("lp ended abnormally"));
  return false;
}

}  // namespace

Print_Job_Result Write_Print_Job(
    const Print_Destination& destination,
    const std::function<bool(QPagedPaintDevice* pdf, QPainter& painter)>& paint,
    const std::function<bool()>& stop_wanted,
    const std::function<void(Print_Stage, const QString&)>& reached,
    const std::function<bool()>& ending) {
  Print_Job_Result r;
  const bool printer = !destination.printer.isEmpty();
  // A printer's job waits in a folder of the run's own (0700) in the temporary folder; its
  // name carries the process id, so that one a killed run left is removed at the next start
  // (Remove_Abandoned_Mail_Folders).
  std::unique_ptr<QTemporaryDir> spool;
  QString file = destination.pdf_file;
  Whole_File_Options options;
  if (printer) {
    spool = std::make_unique<QTemporaryDir>(
        QDir::tempPath() +
        QStringLiteral("/lumigrove-print-%1-XXXXXX").arg(QCoreApplication::applicationPid()));
    file = spool->isValid() ? spool->filePath(QStringLiteral("Cards.pdf")) : QString();
    options.sync_folder = false;
    options.remove_stale_temporaries = false;
  } else {
    options.write_through_link = true;
  }
  const QString where = printer ? QStringLiteral("The job could not be written in the temporary "
                                                 "folder %1: ").arg(QDir::tempPath())
                                : QStringLiteral("%1 could not be written: ").arg(file);
  QPainter painter;
  if (file.isEmpty()) {
    r.failure = where + (spool ? spool->errorString() : QStringLiteral("no file was named"));
    paint(nullptr, painter);
    return r;
  }
  Whole_File_Writer writer(file, options);
  if (!writer.open(QIODevice::WriteOnly)) {
    r.failure = where + writer.error_string();
    paint(nullptr, painter);
    return r;
  }
  bool hand_over = false;
  {
    QPdfWriter pdf(&writer);
    Set_Up_Pdf(pdf, destination);
    hand_over = paint(&pdf, painter);
    r.started = painter.isActive();
    if (painter.isActive()) painter.end();
  }
  // A job with nothing to send (stopped before its first page) is thrown away: a file
  // stays as it was.
  if (r.started && !hand_over) {
    writer.discard();
    r.closed = true;
    return r;
  }
  // Only a job written whole, every byte on the disk, counts; anything less is thrown away.
  if (!r.started || !writer.commit()) {
    r.failure = where + writer.error_string();
    return r;
  }
  if (!printer) {
    r.closed = true;
    return r;
  }
  r.closed = Hand_To_Printer(file, destination, stop_wanted, ending, reached, &r);
  return r;
}

QString Print_Failure_Message(const Print_Destination& destination, const QString& failure) {
  const QString said =
      destination.printer.isEmpty()
          ? QStringLiteral("Nothing was printed to the file \"%1\": the print job could not "
                           "be completed.")
                .arg(destination.pdf_file)
          : QStringLiteral("Nothing was sent to the printer \"%1\": the print job could not be "
                           "completed.")
                .arg(destination.printer);
  return failure.isEmpty() ? said : said + QStringLiteral("\n\n") + failure;
}

QString Print_Withdrawn_Message(const Print_Destination& destination) {
  if (destination.printer.isEmpty())
    return QStringLiteral("The print was stopped: nothing was printed to the file \"%1\".")
        .arg(destination.pdf_file);
  return QStringLiteral(
             "The print was stopped before the printer \"%1\" took the job: nothing "
             "was sent to it.")
      .arg(destination.printer);
}

QString Print_Overtaken_Message(const QString& printer) {
  return QStringLiteral(
             "The print could not be stopped: the printer \"%1\" had already taken the job, "
             "and it is printed.")
      .arg(printer);
}

QString Print_Withdrawn_From_Queue_Message(const QString& printer, const QString& job_id) {
  return QStringLiteral(
             "The print was stopped: the printer \"%1\" had taken the job (%2), and it was "
             "withdrawn from the printer's queue.")
      .arg(printer, job_id);
}

QString Print_Not_Withdrawn_Message(const QString& printer, const QString& job_id,
                                    const QString& why) {
  if (job_id.isEmpty()) return Print_Overtaken_Message(printer);
  const QString said =
      QStringLiteral(
          "The print could not be stopped: the printer \"%1\" had already taken the job (%2), "
          "which could not be withdrawn from its queue, and it is printed.")
          .arg(printer, job_id);
  return why.isEmpty() ? said : said + QStringLiteral("\n\n") + why;
}

QString Print_Queue_Stop_Message(const QString& printer, Queue_Stop stop, const QString& job_id,
                                 const QString& why) {
  switch (stop) {
    case Queue_Stop::None: return {};
    case Queue_Stop::Withdrawn: return Print_Withdrawn_From_Queue_Message(printer, job_id);
    case Queue_Stop::Cancelled_Printing:
      return QStringLiteral(
                 "The print was stopped while the printer \"%1\" was printing the job (%2): it "
                 "was cancelled, and it may be printed in part or whole.")
          .arg(printer, job_id);
    case Queue_Stop::Cancelled_Unseen:
      return QStringLiteral(
                 "The print was stopped: the job (%2) was cancelled on the printer \"%1\", "
                 "which did not say whether it had begun it: it may be printed in part or whole.")
          .arg(printer, job_id);
    case Queue_Stop::Printed:
      return QStringLiteral(
                 "The print could not be stopped: the printer \"%1\" had already printed the "
                 "job (%2).")
          .arg(printer, job_id);
    case Queue_Stop::Not_Withdrawn: return Print_Not_Withdrawn_Message(printer, job_id, why);
  }
  return {};
}

QString Print_Document_Message(const Print_Run_Result& result, const Print_Destination& destination,
                               bool stop_overtaken) {
  if (result.withdrawn && result.withdrawn_from_queue)
    return Print_Withdrawn_From_Queue_Message(destination.printer, result.job_id);
  if (result.withdrawn || (result.stopped && result.sent == 0))
    return Print_Withdrawn_Message(destination);
  if (!result.closed) return Print_Failure_Message(destination, result.failure);
  if (const QString stop = Stop_In_Queue_Message(result, destination.printer); !stop.isEmpty())
    return stop;
  if (stop_overtaken && !destination.printer.isEmpty())
    return Print_Overtaken_Message(destination.printer);
  return {};
}

QString Print_Hand_Over_Question(const QString& printer, int seconds, const QString& job_id) {
  if (!job_id.isEmpty())
    return QStringLiteral(
               "The print system holds the job for the printer \"%1\" as %2, but has not "
               "finished taking it after %3 seconds.\n\nStop the print?\n\nYes: the job is "
               "withdrawn from the printer's queue (if the printer has begun or finished "
               "printing it by then, you are told so).\nNo: wait for the print system.")
        .arg(printer, job_id)
        .arg(seconds);
  return QStringLiteral(
             "The print system has not taken the job for the printer \"%1\" after %2 "
             "seconds.\n\nStop the print?\n\nYes: the job is withdrawn, and nothing "
             "is sent to the printer.\nNo: wait for the print system.")
      .arg(printer)
      .arg(seconds);
}

void Print_Run::write_job(Print_Run_Result& r) {
  const bool printer = !destination_->printer.isEmpty();
  bool ending = false;
  const Print_Job_Result written = Write_Print_Job(
      *destination_,
      [&](QPagedPaintDevice* pdf, QPainter& painter) {
        paint_on(pdf, painter, r);
        if (r.sent == 0) return false;  // a stopped job without a sheet is not handed over
        // The program is ending: the last sheet's cards may lack the pictures whose readings
        // gave up, and the job is not written (a file stays as it was) nor handed over.
        if (pool_.Stopping()) {
          ending = true;
          return false;
        }
        if (printer) {
          // A stop asked for while the sheets were painted has ended the painting (the
          // sheets begun are sent); one asked for from now on withdraws the job.
          (void)Wait_For_Stop_Answer([this] { return pool_.Stopping(); });
          stop_requested_ = false;
          Stop_SMS_Sending_Now = false;
          stage_ = Print_Stage::Finishing;
          emit spoolFinishing();
        }
        return true;
      },
      [this] { return stop_requested_ || pool_.Stopping() || Stop_SMS_Sending_Now; },
      [this](Print_Stage stage, const QString& job_id) {
        stage_ = stage;
        if (stage == Print_Stage::Handing_Over) emit handOverBegun();
        if (stage == Print_Stage::Queued) emit jobQueued(job_id);
        if (stage == Print_Stage::Taken) emit jobTaken();
      },
      [this] { return pool_.Stopping(); });
  r.started = written.started;
  r.closed = written.closed;
  r.failure = written.failure;
  r.withdrawn = written.withdrawn || ending;
  r.withdrawn_from_queue = written.withdrawn_from_queue;
  r.job_id = written.job_id;
  r.stop_too_late = written.stop_too_late;
  r.not_withdrawn = written.not_withdrawn;
  r.queue_stop = written.queue_stop;
  if (ending) r.sent = 0;
}

void Print_Run::paint_sheets() {
  Print_Run_Result& r = painted_;
  if (destination_) {
    write_job(r);
    return;
  }
  QPainter painter;
  paint_on(device_.get(), painter, r);
  // Closing the painter sends the job with the whole sheets it holds.
  if (r.started) r.closed = painter.end();
}

void Print_Run::job_done() {
  if (finished_) return;
  result_ = painted_;
  finished_ = true;
  emit finished();
}

void Print_Run::waitForFinished() {
  if (finished_) return;
  QEventLoop loop;
  connect(this, &Print_Run::finished, &loop, &QEventLoop::quit);
  if (!finished_) loop.exec();
}
