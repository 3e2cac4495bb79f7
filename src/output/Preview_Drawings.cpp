/*
 * Draws the records a print preview shows on worker threads before the preview opens. The
 * constructor sizes the shared result vector, picks the sides and resolution, and copies the
 * renderer once per worker on the GUI thread. start() runs one pool task per copy; each takes
 * record numbers from the shared next_ counter in work() until none are left or a stop comes. The
 * last worker to end posts worker_done() to the GUI thread, which sets stopped_ and emits
 * finished(). Record_Pictures() then reads the vector.
 */
#include "output/Preview_Drawings.h"

#include "model/Shared_Design_State.h"
#include "output/Stop_Question_Hold.h"

#include <QEventLoop>

#include <algorithm>
#include <thread>

namespace {

// The smaller of the preview's card count and the job's records, clamped to 0..INT_MAX: 250
// preview cards and 40 records give 40.
int records_shown(const Sheet_Layout& layout, int record_count) {
  return int(std::clamp<qint64>(std::min<qint64>(Preview_Card_Count(layout), record_count), 0,
                                INT_MAX));
}

// With asked 0 on 8 cores and 3 records this gives 3; with 0 records it still gives 1, but the
// constructor then makes no renderer copies.
int thread_count(int asked, int records) {
  const int threads =
      asked > 0 ? asked : int(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(1, std::min(threads, records));
}

// Only raises the count, so a worker that took a lower record later cannot lower the progress; a
// failed compare_exchange_weak reloads seen and the loop tries again.
void raise_progress(int begun) {
  double seen = curr_barcode_count.load();
  while (seen < begun && !curr_barcode_count.compare_exchange_weak(seen, begun)) {
  }
}

}  // namespace

Preview_Drawings::Preview_Drawings(std::shared_ptr<Record_Renderer> renderer,
                                   const Sheet_Layout& layout, int record_count, int threads,
                                   qint64 max_pixels, QObject* parent)
    : QObject(parent),
      renderer_(std::move(renderer)),
      count_(records_shown(layout, record_count)),
      drawn_(std::make_shared<std::vector<Drawn>>(std::size_t(count_))),
      pool_(thread_count(threads, count_)) {
  dpi_ = Preview_Picture_DPI(*renderer_, layout, max_pixels);
  // The sides Sheet_Pages asks a record for.
  front_ = layout.Both() || layout.Print_Card_Side == QLatin1String("F");
  back_ = layout.Both() || layout.Print_Card_Side != QLatin1String("F");
  // With no records no copies are made, and start() then posts worker_done() at once.
  if (count_ > 0) {
    // Copies of the design are made here, on the GUI thread that owns the prototype.
    for (int t = thread_count(threads, count_); t > 0; --t)
      renderers_.push_back(std::make_unique<Record_Renderer>(renderer_->Copy()));
    // A stop gives up the readings waiting for room: the records begun end at once.
    renderers_.front()->Give_Up_Readings_When([this] { return stopping(); });
  }
}

Preview_Drawings::~Preview_Drawings() {
  // Stop comes before Wait so that workers held on a reading or on the stop question return.
  pool_.Stop();
  pool_.Wait();
  // The prototype's budgets outlive the preparation.
  if (!renderers_.empty()) renderers_.front()->Give_Up_Readings_When({});
}

bool Preview_Drawings::stopping() const { return pool_.Stopping() || Stop_SMS_Sending_Now; }

void Preview_Drawings::start() {
  curr_barcode_count = 0;
  if (renderers_.empty()) {
    calls_.Post([this] { worker_done(); });
    return;
  }
  // Set before any task starts, so an early worker cannot count it down to zero while others are
  // still being started.
  active_ = int(renderers_.size());
  for (auto& renderer : renderers_) {
    Record_Renderer* own = renderer.get();
    pool_.Start([this, own] {
      work(*own);
      if (--active_ == 0) calls_.Post([this] { worker_done(); });
    });
  }
}

void Preview_Drawings::work(Record_Renderer& renderer) {
  while (Wait_For_Stop_Answer([this] { return stopping(); })) {
    // The atomic increment hands each record to exactly one worker; the counter may run past
    // count_.
    const int record = next_++;
    if (record >= count_) return;
    raise_progress(record + 1);
    Drawn drawn;
    bool given_up = false;
    try {
      for (const Card_Side side : {Card_Side::Back, Card_Side::Front}) {
        if (!(side == Card_Side::Front ? front_ : back_)) continue;
        Render_Report report;
        Binding_Report binding;
        Card_Drawing card = renderer.Draw(record, side, &report, &binding, dpi_);
        given_up = given_up || binding.given_up;
        (side == Card_Side::Front ? drawn.front : drawn.back) = std::move(card);
        (side == Card_Side::Front ? drawn.front_reason : drawn.back_reason) = report.reason;
      }
    } catch (const std::exception& error) {
      // A throw drops both sides; the error text becomes both reasons.
      drawn = Drawn();
      drawn.front_reason = drawn.back_reason = QString::fromUtf8(error.what());
    }
    // Stopped while it was drawn: the record is given up (its pictures may be missing).
    if (given_up || stopping()) return;
    (*drawn_)[std::size_t(record)] = std::move(drawn);
    ++done_;
  }
}

void Preview_Drawings::worker_done() {
  if (finished_) return;
  // With count_ 40 and done_ 37 (three records given up) the run counts as stopped.
  stopped_ = done_ < count_;
  finished_ = true;
  emit finished();
}

void Preview_Drawings::waitForFinished() {
  if (finished_) return;
  QEventLoop loop;
  connect(this, &Preview_Drawings::finished, &loop, &QEventLoop::quit);
  if (!finished_) loop.exec();
}

std::function<Card_Drawing(int, Card_Side, QString*)> Preview_Drawings::Record_Pictures() const {
  // The lambda holds its own share of the vector, so the drawings outlive this object; a record
  // out of range answers an empty drawing and leaves the reason untouched.
  return [drawn = drawn_](int record, Card_Side side, QString* reason) {
    if (record < 0 || std::size_t(record) >= drawn->size()) return Card_Drawing();
    const Drawn& card = (*drawn)[std::size_t(record)];
    if (reason) *reason = side == Card_Side::Front ? card.front_reason : card.back_reason;
    return side == Card_Side::Front ? card.front : card.back;
  };
}
