// JPEG files that make a decoder work far past their size, read as a design reads a picture
// file (Picture::fromFile): a progressive picture whose last scan (a refinement of every
// coefficient of a component, a few bytes) is repeated, the largest progressive pictures
// read with as much scan work as is read, an arithmetic-coded one whose repeated scans hold
// no data at all, a million markers or megabytes of fill bytes between two scans, and the
// markers of a valid file before its frame (600 comments, an ICC profile of 5 MB in 80
// segments). The files are made once, in memory, by libjpeg and by copying their bytes.
//
// "refused" is 1 when the reading gave no picture (its reason is printed once); the time is
// the reading's, to its picture or to its refusal.
//
// Measured on a busy 8-core machine (load 17-30), CPU time, before (JPEGs read whole by
// Qt's reader, scans and markers without bound) and after:
// - 4,000 x 3,000, its last scan there 20,000 times (577 KB): read in 183 s before (319 s
//   on the clock); refused in 0.25 s after ("has scans that would go over its whole picture
//   more than 16 times"); 100,000 times (2.6 MB): 0.24 s after;
// - at the bound, read: 8,000 x 6,000 in colour, its last scan 20 times, 1.1 s (0.34 s
//   with its own 10 scans); 10,000 x 10,000 grey (its coefficients 191 MiB, the largest
//   progressive picture read), its last scan 13 times, 1.4 s (0.45 s with its own 6); the
//   same with a DC refinement 110 times, 1.8 s; 1,000 times, refused in 2.1 s; arithmetic
//   coded, 13 empty scans, 1.5 s;
// - a restart marker after every MCU of 4,000 x 3,000 (the file 50 % larger): 43 ms, 40
//   without;
// - 1,000,000 comments (4 MB) between two scans of 4,000 x 3,000: not done after 300 s
//   before (Qt's reader keeps every comment as the picture's text); 0.13 s after;
// - 600 comments, or an ICC profile of 5 MB in 80 segments, before the frame: refused
//   before ("whose header gives no picture size"); read in 7 and 6 ms after;
// - 4 MB and 16 MB of fill bytes (0xFF) between two scans of 1,200 x 900: 3.5 s and 13.3 s
//   before (each byte handed on moved up to 64 KB held after it), 0.10 s and 0.22 s after;
// - a 12-million-pixel photo read whole: 139 ms by the reader (62-65 ms CPU), 127-140 ms
//   by Qt's reader (65-69 ms CPU), in the same run.

#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "support/Bench_Memory.h"
#include "support/Jpeg_Writer.h"

#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSize>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <set>
#include <vector>

#include <jpeglib.h>

namespace {

// A flat grey picture (its scans take a few bytes each) in memory.
QByteArray flat_jpeg(QSize size, bool grey, bool progressive,
                     const std::vector<jpeg_scan_info>& script = {}, bool arithmetic = false,
                     int restart_interval = 0) {
  return test_support::Jpeg_Bytes({.size = size,
                                   .colour = grey ? JCS_GRAYSCALE : JCS_RGB,
                                   .progressive = progressive,
                                   .script = script,
                                   .arithmetic = arithmetic,
                                   .restart_interval = restart_interval});
}

// The file with its last scan (to its end marker) there `times` times in all.
QByteArray last_scan_repeated(const QByteArray& jpeg, int times) {
  const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
  const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
  QByteArray out = jpeg.left(last);
  out.reserve(out.size() + scan.size() * times + 2);
  for (int i = 0; i < times; ++i) out += scan;
  return out + QByteArray("\xFF\xD9", 2);
}

// `count` markers (of `size` bytes each, `marker` then its length) put before the byte `at`.
QByteArray with_markers(const QByteArray& jpeg, qsizetype at, int count, int marker, int size) {
  QByteArray one(size, '\0');
  one[0] = char(0xFF);
  one[1] = char(marker);
  one[2] = char((size - 2) >> 8);
  one[3] = char((size - 2) & 0xFF);
  QByteArray out = jpeg.left(at);
  out.reserve(jpeg.size() + qsizetype(count) * size);
  for (int i = 0; i < count; ++i) out += one;
  return out + jpeg.mid(at);
}

QString written(const QString& name, const QByteArray& bytes) {
  const QString path = bench_support::Scratch().filePath(name);
  if (!QFile::exists(path)) {
    QFile out(path);
    if (out.open(QIODevice::WriteOnly)) out.write(bytes);
  }
  return path;
}

// Reads the file as a design does and says whether it was refused.
void read(benchmark::State& state, const QString& path) {
  bool refused = false;
  QString why;
  for (auto _ : state) {
    const Picture picture = Picture::fromFile(path, Picture::Max_Pixels, nullptr, &why);
    refused = picture.isNull();
    benchmark::DoNotOptimize(picture.image().constBits());
  }
  static std::set<QString> said;
  if (refused && said.insert(path).second)
    std::fprintf(stderr, "%s: %s\n", qPrintable(QFileInfo(path).fileName()), qPrintable(why));
  state.counters["refused"] = refused ? 1 : 0;
  state.counters["file_KB"] = double(QFileInfo(path).size()) / 1024;
}

// A flat progressive picture (libjpeg's progression) with its last scan, a refinement of
// every coefficient of the first component, there `copies` times in all.
void BM_Repeated_Scan(benchmark::State& state, QSize size, bool grey, int copies) {
  const QString name = QStringLiteral("%1x%2-%3-%4.jpg")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(grey ? "grey" : "colour")
                           .arg(copies);
  QString path = bench_support::Scratch().filePath(name);
  if (!QFile::exists(path)) path = written(name, last_scan_repeated(flat_jpeg(size, grey, true), copies));
  read(state, path);
}

// A flat grey progressive picture whose last scan, a refinement of the DC of every block
// (a bit a block), is there `copies` times in all.
void BM_Repeated_DC_Scan(benchmark::State& state, QSize size, int copies) {
  const QString name = QStringLiteral("%1x%2-dc-%3.jpg").arg(size.width()).arg(size.height()).arg(copies);
  QString path = bench_support::Scratch().filePath(name);
  if (!QFile::exists(path)) {
    const std::vector<jpeg_scan_info> script = {
        {1, {0}, 0, 0, 0, 1}, {1, {0}, 1, 63, 0, 0}, {1, {0}, 0, 0, 1, 0}};
    path = written(name, last_scan_repeated(flat_jpeg(size, true, true, script), copies));
  }
  read(state, path);
}

// An arithmetic-coded one whose last scan (its data: none, the decoder reads zeros) is
// there `copies` times in all.
void BM_Repeated_Empty_Arithmetic_Scan(benchmark::State& state, QSize size, int copies) {
  const QString name = QStringLiteral("%1x%2-arithmetic-%3.jpg").arg(size.width()).arg(size.height()).arg(copies);
  QString path = bench_support::Scratch().filePath(name);
  if (!QFile::exists(path)) {
    const QByteArray jpeg = flat_jpeg(size, true, true, {}, true);
    const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const int header = 2 + (uchar(jpeg[last + 2]) << 8 | uchar(jpeg[last + 3]));
    QByteArray scan = jpeg.mid(last, header);
    QByteArray out = jpeg.left(last);
    for (int i = 0; i < copies; ++i) out += scan;
    path = written(name, out + QByteArray("\xFF\xD9", 2));
  }
  read(state, path);
}

// A baseline picture with a restart marker after every block row of a component (every
// MCU), against the same without.
void BM_Restart_Markers(benchmark::State& state, int interval) {
  read(state, written(QStringLiteral("restart-%1.jpg").arg(interval),
                      flat_jpeg({4000, 3000}, false, false, {}, false, interval)));
}

void BM_Markers_Between_Scans(benchmark::State& state, int count) {
  const QByteArray jpeg = flat_jpeg({4000, 3000}, false, true);
  read(state, written(QStringLiteral("markers-%1.jpg").arg(count),
                      with_markers(jpeg, jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2)), count,
                                   0xFE, 4)));
}

// `megabytes` of fill bytes (0xFF) between the last two scans of a progressive picture.
void BM_Fill_Bytes_Between_Scans(benchmark::State& state, int megabytes) {
  const QByteArray jpeg = flat_jpeg({1200, 900}, false, true);
  const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
  read(state, written(QStringLiteral("fill-%1MB.jpg").arg(megabytes),
                      jpeg.left(last) + QByteArray(megabytes << 20, char(0xFF)) + jpeg.mid(last)));
}

void BM_Markers_Before_Frame(benchmark::State& state, int count, int marker, int size) {
  const QByteArray jpeg = flat_jpeg({1200, 900}, false, false);
  read(state, written(QStringLiteral("head-%1-%2.jpg").arg(count).arg(marker),
                      with_markers(jpeg, 2, count, marker, size)));
}

// A 12-million-pixel photo-like JPEG (gradients and a texture) read whole, by the reader
// (libjpeg, as every JPEG is now) and by Qt's reader (as a whole JPEG was read before).
QString photo() {
  const QString path = bench_support::Scratch().filePath(QStringLiteral("photo.jpg"));
  if (QFile::exists(path)) return path;
  QImage image(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] = qRgb(x * 255 / 4000, y * 255 / 3000, 128 + ((x * 7 + y * 13) % 64) - ((x ^ y) & 31));
  }
  QImageWriter writer(path, "jpeg");
  writer.setQuality(90);
  writer.write(image);
  return path;
}

void BM_Whole_Photo(benchmark::State& state, bool qt) {
  const QString path = photo();
  for (auto _ : state) {
    const QImage image = qt ? QImageReader(path).read() : Picture::fromFile(path).image();
    if (image.isNull()) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(image.constBits());
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Whole_Photo, reader, false)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_Whole_Photo, qt, true)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_CAPTURE(BM_Repeated_Scan, copies_20000, QSize(4000, 3000), false, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_Scan, copies_100000, QSize(4000, 3000), false, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_Scan, colour_48MP, QSize(8000, 6000), false, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_Scan, colour_48MP_copies_20, QSize(8000, 6000), false, 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_Scan, grey_100MP, QSize(10000, 10000), true, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_Scan, grey_100MP_copies_13, QSize(10000, 10000), true, 13)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_DC_Scan, grey_100MP_copies_110, QSize(10000, 10000), 110)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_DC_Scan, grey_100MP_copies_1000, QSize(10000, 10000), 1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_Empty_Arithmetic_Scan, grey_100MP_copies_13, QSize(10000, 10000), 13)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Restart_Markers, none, 0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Restart_Markers, every_MCU, 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Markers_Between_Scans, million_comments, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Fill_Bytes_Between_Scans, MB_4, 4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Fill_Bytes_Between_Scans, MB_16, 16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Markers_Before_Frame, comments_600, 600, 0xFE, 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Markers_Before_Frame, icc_5MB_80_segments, 80, 0xE2, 65535)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
