// The print memory measurement's driver (not part of the build): one print job of cards
// that each show a large picture bound to a series (one frame over the whole card, a file of
// its own per record), painted into a PDF by Print_Run with a given number of render
// workers; the process's peak resident memory is what the run held at most.
// bench/print_memory.py builds it against a build tree (this one's or another's), makes the
// pictures with it once and runs it once per number of workers, each in a process of its own.
//
//   MEMORY_PICTURES=<folder of picture files, used in name order, round and round>
//   MEMORY_CARDS=40 MEMORY_WORKERS=8 MEMORY_OUT=/tmp/job.pdf
//   [MEMORY_CARD_MM=210x148: one card a sheet, the paper the card's size]
//   [MEMORY_GRID=2x4: that many columns and rows of cards on an A4 sheet instead]
//   [MEMORY_ROAD=export]  ./print_memory --gtest_filter=Print_Memory.Measure
//
// Prints one line: "peak_mb=<VmHWM> seconds=<the job> bytes=<PDF size> sheets=<sent>"; with
// MEMORY_ROAD=export the same cards are exported as PNG files at 300 dpi instead (bytes: the
// files', sheets: the cards written). MEMORY_TRACE=1 adds a line "top: ..." with what
// malloc held (in use, free in its arenas, mapped on their own) when the process's resident
// memory was highest.
//
//   MEMORY_MAKE=<folder> MEMORY_FORMAT=png|jpeg MEMORY_COUNT=40 MEMORY_SIZE=6928x4618
//   ./print_memory --gtest_filter=Print_Memory.Make_Pictures
//
// writes that many distinct pictures of that size (a photo's smooth shades with fine grain,
// each its own), p0000.png and so on, with Qt's writers (PNG: 8-bit RGB, not interlaced;
// JPEG: baseline, quality 90; progressive with MEMORY_PROGRESSIVE=1).
//
// A stop's wait: MEMORY_FRAMES=4 gives each card that many frames side by side, frame i of
// record r showing file r x frames + i; MEMORY_STOP_AFTER=<cards> stops the run once that
// many cards are begun, as the progress sheet's Stop does (Stop_SMS_Sending_Now), or, for a
// print, as the end of the process does (platform::Stop_All_Work), and adds
// "stop_seconds=<from the stop to the run's end>". MEMORY_ROAD=preview makes the drawings of
// a preview of the grid instead (Preview_Drawings where the build has it, stopped so; else
// every record drawn in turn on the calling thread, as a preview's first painting did, which
// nothing could stop: stop_seconds is then what was left after that many cards).
// MEMORY_ROAD=preview-print paints a preview of the grid and then prints the whole job, the
// preview's pages let go first (MEMORY_KEEP_PREVIEW=1: kept while it prints, as Print in
// the preview once did).

#include "output/Output_Test_Support.h"
#include "output/Batch_Export.h"
#include "output/Print_Run.h"
#include "output/Record_Renderer.h"
#include "output/Sheet_Pages.h"
#include "platform/Worker_Runs.h"
#if __has_include("output/Preview_Drawings.h")
#include "output/Preview_Drawings.h"
#define HAS_PREVIEW_DRAWINGS 1
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <QImageWriter>
#include <QRandomGenerator>

#include <atomic>
#include <cstdio>
#include <thread>

#include <malloc.h>

namespace {

class Print_Memory : public test_support::Design_Test {};

qint64 Peak_Resident_Mb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
  return m.hasMatch() ? m.captured(1).toLongLong() / 1024 : -1;
}

TEST_F(Print_Memory, Measure) {
  const QDir pictures(qEnvironmentVariable("MEMORY_PICTURES"));
  const QStringList files = pictures.entryList(QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty()) << "no pictures in MEMORY_PICTURES";
  const int cards = std::max(1, qEnvironmentVariableIntValue("MEMORY_CARDS"));
  const int workers = std::max(1, qEnvironmentVariableIntValue("MEMORY_WORKERS"));
  const QStringList mm = qEnvironmentVariable("MEMORY_CARD_MM", QStringLiteral("210x148")).split(u'x');
  QSizeF card(mm.value(0).toDouble() * 2.834645669291, mm.value(1).toDouble() * 2.834645669291);
  // A grid of columns x rows on A4 makes the card one cell of it.
  const QStringList grid = qEnvironmentVariable("MEMORY_GRID").split(u'x', Qt::SkipEmptyParts);
  const int columns = std::max(1, grid.value(0).toInt()), rows = std::max(1, grid.value(1).toInt());
  if (!grid.isEmpty()) {
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    card = QSizeF(a4.width() / columns, a4.height() / rows);
  }
  const QString out = qEnvironmentVariable("MEMORY_OUT", QDir::temp().filePath("print_memory.pdf"));

  // Record r shows file r of the folder, round and round: the folder holds one file per card
  // (links to a few pictures' data are files of their own). With frames, frame i of record r
  // shows file r x frames + i.
  const int frames = std::max(1, qEnvironmentVariableIntValue("MEMORY_FRAMES"));
  const int stop_after = qEnvironmentVariableIntValue("MEMORY_STOP_AFTER");
  Batch_Values values;
  values.use_series = true;
  Card_Side_Snapshot side;
  side.frame = QRectF(QPointF(0, 0), card);
  side.resource_path = Resource_Path;
  for (int i = 0; i < frames; ++i) {
    QStringList records;
    for (int r = 0; r < cards; ++r)
      records << pictures.filePath(files[(qint64(r) * frames + i) % files.size()]);
    const QString series = frames == 1 ? QStringLiteral("Photos") : QStringLiteral("Photos%1").arg(i);
    values.series.insert(series, records);
    values.counted_series.insert(series);
    auto picture = std::make_shared<CRDImage>();
    picture->data_source_type = 1;
    picture->batch_list_name = series;
    picture->setBounds(QRectF(card.width() * i / frames, 0, card.width() / frames, card.height()));
    side.graphics.push_back(picture);
  }
  values.Recount();
  Record_Renderer prototype(side, side, values, Barcode_Designer());
  // Stops the run once stop_after cards are begun; `stopped` is when.
  QElapsedTimer since_stop;
  QTimer stopper;
  auto stop_when_begun = [&](const std::function<void()>& stop) {
    if (stop_after <= 0) return;
    QObject::connect(&stopper, &QTimer::timeout, [&, stop] {
      if (curr_barcode_count.load() < stop_after) return;
      stopper.stop();
      since_stop.start();
      stop();
    });
    stopper.start(5);
  };
  auto print_stop = [&] {
    if (stop_after > 0)
      std::printf("stop_seconds=%.2f\n", since_stop.isValid() ? since_stop.nsecsElapsed() / 1e9 : -1.0);
  };

  // The cards of the run in a grid of `columns` x `rows` on A4 sheets, front sides.
  const auto grid_layout = [&] {
    Sheet_Layout l;
    l.paper = QPageSize(QPageSize::A4).size(QPageSize::Point);
    l.Print_Col = columns;
    l.Print_Row = rows;
    l.Print_Card_Side = QStringLiteral("F");
    l.label_width = float(card.width());
    l.label_hight = float(card.height());
    l.Total_Label = l.Total_Label_Real = cards;
    return l;
  };

  if (qEnvironmentVariable("MEMORY_ROAD") == QLatin1String("preview-print")) {
    // Print chosen in a preview of the grid: the preview's pages painted (at most 50 sheets,
    // the records' pictures read as a preview reads them), then the whole job printed into
    // the PDF, the preview's pages let go first, or, MEMORY_KEEP_PREVIEW=1, kept meanwhile
    // by the printer they were painted on.
    Sheet_Job job;
    job.layout = grid_layout();
    const Sheet_Layout& l = job.layout;
    job.record_count = cards;
    auto shared = std::make_shared<Record_Renderer>(prototype.Copy());
    job.front_image = shared->Draw(-1, Card_Side::Front);
    job.back_image = shared->Draw(-1, Card_Side::Back);
    const Sheet_Job print_job = job;
    job.record_picture = Preview_Record_Pictures(shared, l);
    auto pages = std::make_unique<Sheet_Pages>(std::move(job));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer->setFullPage(true);
    QElapsedTimer clock;
    clock.start();
    {
      QPrintPreviewWidget preview(printer.get());
      QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* target) {
        QPainter painter(target);
        const double scale = target->resolution() / 72.0;
        for (int page = 1; page <= pages->Page_Count(true); ++page) {
          if (page > 1) target->newPage();
          painter.resetTransform();
          painter.scale(scale, scale);
          pages->Paint_Page(painter, page);
        }
      });
      preview.updatePreview();
    }
    if (qEnvironmentVariableIntValue("MEMORY_KEEP_PREVIEW") != 1) {
      printer.reset();
      pages.reset();
    }
    auto writer = std::make_unique<QPdfWriter>(out);
    writer->setResolution(1200);
    writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    Print_Run run(print_job, shared.get(), std::move(writer), workers);
    run.start();
    run.waitForFinished();
    const double seconds = clock.nsecsElapsed() / 1e9;
    EXPECT_TRUE(run.result().closed);
    std::printf("peak_mb=%lld seconds=%.2f bytes=%lld sheets=%d\n", (long long)Peak_Resident_Mb(),
                seconds, (long long)QFileInfo(out).size(), run.result().sent);
    return;
  }

  if (qEnvironmentVariable("MEMORY_ROAD") == QLatin1String("preview")) {
    // The drawings of a preview of the grid: at most 50 sheets of it.
    const Sheet_Layout l = grid_layout();
    auto shared = std::make_shared<Record_Renderer>(prototype.Copy());
    QElapsedTimer clock;
    clock.start();
#ifdef HAS_PREVIEW_DRAWINGS
    Preview_Drawings drawings(shared, l, cards, workers);
    Stop_SMS_Sending_Now = false;
    stop_when_begun([] { Stop_SMS_Sending_Now = true; });
    drawings.start();
    drawings.waitForFinished();
    const int drawn = drawings.stopped() ? 0 : drawings.Record_Count();
#else
    const auto draw = Preview_Record_Pictures(shared, l);
    const int shown = std::min(cards, Preview_Sheet_Limit * columns * rows);
    for (int r = 0; r < shown; ++r) {
      if (r == stop_after) since_stop.start();
      (void)draw(r, Card_Side::Front, nullptr);
    }
    const int drawn = shown;
#endif
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("peak_mb=%lld seconds=%.2f bytes=0 sheets=%d\n", (long long)Peak_Resident_Mb(),
                seconds, drawn);
    print_stop();
    Stop_SMS_Sending_Now = false;
    return;
  }

  if (qEnvironmentVariable("MEMORY_ROAD") == QLatin1String("export")) {
    // The same cards exported (PNG, 300 dpi) into a folder of their own.
    QTemporaryDir folder;
    Batch_Export_Options options;
    options.folder = Batch_Output_Folder(folder.path());
    options.threads = workers;
    QElapsedTimer clock;
    clock.start();
    Batch_Export run(prototype, options);
    Stop_SMS_Sending_Now = false;
    stop_when_begun([] { Stop_SMS_Sending_Now = true; });
    run.start();
    run.waitForFinished();
    const double seconds = clock.nsecsElapsed() / 1e9;
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(options.folder).entryInfoList(QDir::Files)) bytes += file.size();
    if (stop_after <= 0) {
      EXPECT_EQ(run.result().written, cards);
    }
    std::printf("peak_mb=%lld seconds=%.2f bytes=%lld sheets=%d threads=%d\n",
                (long long)Peak_Resident_Mb(), seconds, (long long)bytes, run.result().written,
                run.threads());
    print_stop();
    Stop_SMS_Sending_Now = false;
    return;
  }

  // One card a sheet, the paper the card's size; or a grid of cards on an A4 sheet.
  Sheet_Job job;
  Sheet_Layout& l = job.layout;
  l.paper = card;
  l.Print_Row = l.Print_Col = 1;
  l.Print_Card_Side = QStringLiteral("F");
  l.label_width = float(card.width());
  l.label_hight = float(card.height());
  l.Total_Label = l.Total_Label_Real = cards;
  job.record_count = cards;
  auto writer = std::make_unique<QPdfWriter>(out);
  writer->setResolution(1200);
  writer->setPageLayout(QPageLayout(QPageSize(card, QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
  if (!grid.isEmpty()) {
    l.paper = QPageSize(QPageSize::A4).size(QPageSize::Point);
    l.Print_Col = columns;
    l.Print_Row = rows;
    writer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  }

  QElapsedTimer clock;
  clock.start();
  Print_Run run(std::move(job), &prototype, std::move(writer), workers);
  // MEMORY_TRACE: what the process held when its resident memory was highest.
  std::atomic<bool> done{false};
  std::thread tracer;
  if (qEnvironmentVariableIsSet("MEMORY_TRACE")) {
    tracer = std::thread([&] {
      long top = 0;
      QString at;
      while (!done) {
        long pages = 0, resident = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
          std::fclose(statm);
        }
        if (resident > top) {
          top = resident;
          const struct mallinfo2 m = mallinfo2();
          at = QStringLiteral(
                   "rss=%1MB arena=%2MB in_use=%3MB free=%4MB mmapped=%5MB sheet=%6")
                   .arg(resident * 4 / 1024)
                   .arg(m.arena >> 20)
                   .arg(m.uordblks >> 20)
                   .arg(m.fordblks >> 20)
                   .arg(m.hblkhd >> 20)
                   .arg(curr_barcode_count.load());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::printf("top: %s\n", qPrintable(at));
    });
  }
  // A print is stopped as the end of the process stops it: every run stopped and waited for.
  stop_when_begun([] { platform::Stop_All_Work(); });
  run.start();
  run.waitForFinished();
  done = true;
  if (tracer.joinable()) tracer.join();
  const double seconds = clock.nsecsElapsed() / 1e9;
  if (stop_after <= 0) {
    EXPECT_TRUE(run.result().closed);
  }
  EXPECT_EQ(run.result().failure_count, 0);
  std::printf("peak_mb=%lld seconds=%.2f bytes=%lld sheets=%d\n", (long long)Peak_Resident_Mb(),
              seconds, (long long)QFileInfo(out).size(), run.result().sent);
  print_stop();
}

// Distinct pictures of a photo's kind: smooth shades across the picture (each picture its
// own), with a grain of a few levels that keeps the compressed file near a photo's size.
TEST_F(Print_Memory, Make_Pictures) {
  const QDir folder(qEnvironmentVariable("MEMORY_MAKE"));
  ASSERT_TRUE(folder.exists()) << "MEMORY_MAKE names no folder";
  const QString format = qEnvironmentVariable("MEMORY_FORMAT", QStringLiteral("png"));
  const int count = std::max(1, qEnvironmentVariableIntValue("MEMORY_COUNT"));
  const QStringList size =
      qEnvironmentVariable("MEMORY_SIZE", QStringLiteral("6928x4618")).split(u'x');
  const int w = size.value(0).toInt(), h = size.value(1).toInt();
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  QImage image(w, h, QImage::Format_RGB32);
  for (int i = 0; i < count; ++i) {
    const QString path =
        folder.filePath(QStringLiteral("p%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(format));
    if (QFileInfo::exists(path)) continue;
    QRandomGenerator grain(quint32(1000 + i));
    for (int y = 0; y < h; ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const quint32 noise = grain.generate();
        const int r = (x * 255 / w + 37 * i) % 256, g = (y * 255 / h + 11 * i) % 256,
                  b = ((x + y) * 255 / (w + h) + 71 * i) % 256;
        line[x] = qRgb(std::min(255, r + int(noise & 7)), std::min(255, g + int(noise >> 8 & 7)),
                       std::min(255, b + int(noise >> 16 & 7)));
      }
    }
    QImageWriter writer(path, format.toLatin1());
    if (format == QLatin1String("jpeg") || format == QLatin1String("jpg")) {
      writer.setQuality(90);
      writer.setProgressiveScanWrite(qEnvironmentVariableIntValue("MEMORY_PROGRESSIVE") == 1);
    }
    ASSERT_TRUE(writer.write(image))
        << path.toStdString() << ": " << writer.errorString().toStdString();
  }
  std::printf("made=%d\n", count);
}

}  // namespace
