// The print memory measurement's driver (not part of the build): one print job of cards
// that each show a large picture bound to a series (one frame over the whole card, a file of
// its own per record), painted into a PDF by Print_Run with a given number of render
// workers; the process's peak resident memory is what the run held at most.
// bench/print_memory.py builds it against a build tree (this one's or another's) and runs
// it once per number of workers, each in a process of its own.
//
//   MEMORY_PICTURES=<folder of picture files, used in name order, round and round>
//   MEMORY_CARDS=40 MEMORY_WORKERS=8 MEMORY_CARD_MM=210x148 MEMORY_OUT=/tmp/job.pdf
//   [MEMORY_ROAD=export]  ./print_memory
//
// Prints one line: "peak_mb=<VmHWM> seconds=<the job> bytes=<PDF size> sheets=<sent>"; with
// MEMORY_ROAD=export the same cards are exported as PNG files at 300 dpi instead (bytes: the
// files', sheets: the cards written).

#include "output/Output_Test_Support.h"
#include "output/Batch_Export.h"
#include "output/Print_Run.h"
#include "output/Record_Renderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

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
  const QSizeF card(mm.value(0).toDouble() * 2.834645669291, mm.value(1).toDouble() * 2.834645669291);
  const QString out = qEnvironmentVariable("MEMORY_OUT", QDir::temp().filePath("print_memory.pdf"));

  // Record r shows file r of the folder, round and round: the folder holds one file per card
  // (links to a few pictures' data are files of their own).
  Batch_Values values;
  values.use_series = true;
  QStringList records;
  for (int r = 0; r < cards; ++r) records << pictures.filePath(files[r % files.size()]);
  values.series.insert(QStringLiteral("Photos"), records);
  values.Recount();
  Card_Side_Snapshot side;
  side.frame = QRectF(QPointF(0, 0), card);
  side.resource_path = Resource_Path;
  auto picture = std::make_shared<CRDImage>();
  picture->data_source_type = 1;
  picture->batch_list_name = QStringLiteral("Photos");
  picture->setBounds(side.frame);
  side.graphics = {picture};
  const Record_Renderer prototype(side, side, values, Barcode_Designer());

  if (qEnvironmentVariable("MEMORY_ROAD") == QLatin1String("export")) {
    // The same cards exported (PNG, 300 dpi) into a folder of their own.
    QTemporaryDir folder;
    Batch_Export_Options options;
    options.folder = Batch_Output_Folder(folder.path());
    options.threads = workers;
    QElapsedTimer clock;
    clock.start();
    Batch_Export run(prototype, options);
    run.start();
    run.waitForFinished();
    const double seconds = clock.nsecsElapsed() / 1e9;
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(options.folder).entryInfoList(QDir::Files)) bytes += file.size();
    EXPECT_EQ(run.result().written, cards);
    std::printf("peak_mb=%lld seconds=%.2f bytes=%lld sheets=%d threads=%d\n",
                (long long)Peak_Resident_Mb(), seconds, (long long)bytes, run.result().written,
                run.threads());
    return;
  }

  // One card a sheet, the paper the card's size.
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

  QElapsedTimer clock;
  clock.start();
  Print_Run run(std::move(job), &prototype, std::move(writer), workers);
  run.start();
  run.waitForFinished();
  const double seconds = clock.nsecsElapsed() / 1e9;
  EXPECT_TRUE(run.result().closed);
  EXPECT_EQ(run.result().failure_count, 0);
  std::printf("peak_mb=%lld seconds=%.2f bytes=%lld sheets=%d\n", (long long)Peak_Resident_Mb(),
              seconds, (long long)QFileInfo(out).size(), run.result().sent);
}

}  // namespace
