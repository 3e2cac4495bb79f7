// Animated WebP files read as a design reads a picture file. Before it reads, the reader
// says what the reading holds, and for an animation it walks the streams of its frames for
// that (what libwebp holds to decode each); the reading itself is Qt's, which decodes the
// animation from the file read whole. The reader's header (the frame walk included) is
// timed here against Qt's reading of the same file in the same run, which is what a reading
// of an animation did before its frames were counted:
// - 300,000 frames of one lossless pixel (15 MB): the walk costs little a frame besides the
//   file (it took a seek and a window of the file a frame: 3.7 to 4.1 s against Qt's 0.54
//   to 0.69 s);
// - 520 lossy frames of 1,920 x 1,080 and 520 lossless ones: everyday clips, walked whole;
// - 40 frames of 4,096 groups of codes whose alphabets are gone over whole: the walk stops
//   at its steps;
// - a canvas of 16,383 x 16,383 with three frames of 65,536 groups: refused by its canvas
//   alone, no frame walked (its frames were walked first: 5.6 to 8.8 s).
//
// Target: each header in less time than Qt's reading of its file (the refused canvas has no
// reading: its header in a few milliseconds).
// Measured on an idle 8-core machine: 300,000 pixels 36 ms against Qt's 95 ms (0.38);
// the lossy clip 3.9 ms against 527 ms (0.01); the lossless clip 17 ms against 173 ms
// (0.10); many groups 59 ms against 148 ms (0.40, the walk cut at its steps); the huge
// canvas 0.16 ms. On the same machine busy (load 15 to 20): 72 ms against 322 ms, 5.5
// against 1,111, 21 against 355, 76 against 287, 0.27 ms.

#include "model/Sized_Picture_Reader.h"
#include "support/Bench_Memory.h"
#include "support/Webp_Writer.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using test_support::Frame_Chunks;
using test_support::Lossless_Start;
using test_support::Many_Groups_Stream;
using test_support::Webp_Animation;
using test_support::Webp_Chunk;

// A picture like a card's: flat blocks of colour, a gradient band and lines.
QImage card_like(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(qRgb(250, 246, 236));
  QPainter painter(&image);
  for (int i = 0; i < 24; ++i)
    painter.fillRect(QRect((i * 173) % size.width(), (i * 97) % size.height(), size.width() / 6,
                           size.height() / 8),
                     QColor::fromHsv((i * 37) % 360, 160, 220));
  QLinearGradient band(0, 0, size.width(), 0);
  band.setColorAt(0, QColor(30, 60, 160));
  band.setColorAt(1, QColor(200, 40, 90));
  painter.fillRect(QRect(0, size.height() / 2, size.width(), size.height() / 10), band);
  painter.setPen(QPen(Qt::black, 3));
  for (int i = 0; i < 40; ++i)
    painter.drawLine(0, i * size.height() / 40, size.width(), (40 - i) * size.height() / 40);
  return image;
}

// The animation `name`, written once into the run's folder.
QString animation(const char* name) {
  const QString file = bench_support::Scratch().filePath(QString::fromLatin1(name) + ".webp");
  if (QFileInfo::exists(file)) return file;
  const QString which = QString::fromLatin1(name);
  QByteArray bytes;
  if (which == "pixels_300k") {
    bytes = Webp_Animation({1, 1}, {1, 1},
                           QList<QByteArray>(300000, Frame_Chunks(card_like({1, 1}), true)));
  } else if (which == "lossy_1080p" || which == "lossless_1080p") {
    const QSize size(1920, 1080);
    bytes = Webp_Animation(
        size, size,
        QList<QByteArray>(520, Frame_Chunks(card_like(size), which == "lossless_1080p")));
  } else if (which == "many_groups") {
    const QSize size(256, 256);
    bytes = Webp_Animation(
        size, size,
        QList<QByteArray>(
            40, Webp_Chunk("VP8L", Lossless_Start(size) + Many_Groups_Stream(size, true))));
  } else if (which == "huge_canvas") {
    const QSize frame(1024, 1024);
    bytes = Webp_Animation({16383, 16383}, frame,
                           QList<QByteArray>(3, Webp_Chunk("VP8L", Lossless_Start(frame) +
                                                                       Many_Groups_Stream(frame))));
  }
  QFile out(file);
  if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
    return {};
  return file;
}

// The reader's header: the file's, and for an animation its frames walked.
void BM_Reader_Header(benchmark::State& state, const char* name) {
  const QString path = animation(name);
  if (path.isEmpty()) {
    state.SkipWithError("no file");
    return;
  }
  QSize size;
  for (auto _ : state) {
    const Sized_Picture_Reader reader(path);
    size = reader.size();
    benchmark::DoNotOptimize(size);
  }
  state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
  state.counters["read"] = size.isValid() ? 1 : 0;
}

// Qt's reading of the same file (its first frame on the canvas).
void BM_Qt_Read(benchmark::State& state, const char* name) {
  const QString path = animation(name);
  if (path.isEmpty()) {
    state.SkipWithError("no file");
    return;
  }
  for (auto _ : state) {
    QImageReader reader(path);
    const QImage image = reader.read();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

}  // namespace

#define ANIMATION(name)                                                                           \
  BENCHMARK_CAPTURE(BM_Reader_Header, name, #name)->Unit(benchmark::kMillisecond)->Iterations(3); \
  BENCHMARK_CAPTURE(BM_Qt_Read, name, #name)->Unit(benchmark::kMillisecond)->Iterations(3)

ANIMATION(pixels_300k);
ANIMATION(lossy_1080p);
ANIMATION(lossless_1080p);
ANIMATION(many_groups);
BENCHMARK_CAPTURE(BM_Reader_Header, huge_canvas, "huge_canvas")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
