#pragma once
// The drawings of the records a print preview shows, made before it opens, off the GUI
// thread, so that a preview of many records of large pictures shows its progress and can be
// stopped (the progress sheet, as every run has) instead of preparing for a minute inside
// the preview's first painting.
//
// Made and started on the GUI thread from the job's record renderer and sheet layout. The
// workers of a platform::Worker_Pool each own a copy of the renderer and draw the records
// the preview shows (at most its Preview_Sheet_Limit sheets), the pictures read at the
// resolution at which all those cards keep within one budget (Preview_Record_Pictures');
// each takes the next record from a shared counter, tests the stop flags before it and
// holds while the stop question is open. curr_barcode_count holds the number of records
// begun. Stop (stop(), the progress sheet's Stop_SMS_Sending_Now, the end of the process)
// gives up the records begun at once: their readings waiting for room in the picture
// budgets give up, and the preview is not shown. When the last worker has ended,
// finished() is delivered on the GUI thread. Record_Pictures() then answers the drawings
// for the preview's Sheet_Job.

#include "output/Record_Renderer.h"
#include "output/Sheet_Layout.h"
#include "output/Sheet_Pages.h"
#include "platform/Thread_Handover.h"
#include "platform/Worker_Runs.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Preview_Drawings : public QObject {
  Q_OBJECT

 public:
  // threads: workers, 0 for one per core (never more than the records shown).
  Preview_Drawings(std::shared_ptr<Record_Renderer> renderer, const Sheet_Layout& layout,
                   int record_count, int threads = 0, qint64 max_pixels = Picture::Max_Pixels,
                   QObject* parent = nullptr);
  // Stops and waits, serving the workers' calls through the seam.
  ~Preview_Drawings() override;

  // The records the preview shows: its steps.
  int Record_Count() const { return count_; }
  int threads() const { return int(renderers_.size()); }
  void start();
  // No further record begins and those begun are given up (any thread).
  void stop() { pool_.Stop(); }
  bool isFinished() const { return finished_; }
  // Waits for the end while serving the event loop (the progress sheet and its Stop go on).
  void waitForFinished();
  // Valid once finished: a stop ended the preparation before every record was drawn.
  bool stopped() const { return stopped_; }
  // Valid once finished and not stopped: the record drawings for Sheet_Job::record_picture
  // (null with the reason when one cannot be drawn); they live as long as the function.
  std::function<Card_Drawing(int record, Card_Side side, QString* reason)> Record_Pictures() const;

 signals:
  void finished();

 private:
  struct Drawn {
    Card_Drawing front, back;
    QString front_reason, back_reason;
  };
  bool stopping() const;
  void work(Record_Renderer& renderer);
  void worker_done();

  std::shared_ptr<Record_Renderer> renderer_;
  double dpi_ = Print_Picture_DPI;
  bool front_ = false, back_ = false;
  int count_ = 0;
  std::vector<std::unique_ptr<Record_Renderer>> renderers_;
  std::shared_ptr<std::vector<Drawn>> drawn_;
  std::atomic<int> next_{0};
  std::atomic<int> done_{0};
  std::atomic<int> active_{0};
  bool finished_ = false;
  bool stopped_ = false;
  platform::Call_Target calls_;
  // Last: destroyed first, so the workers have ended before anything they use goes.
  platform::Worker_Pool pool_;
};
