// JPEG files that make a decoder work far past their size, read as a design reads a picture
// file (Picture::fromFile): a progressive picture whose last scan is repeated (each copy a
// few bytes, each decoded over the whole picture), the largest progressive picture that is
// read, with as many scans as are read, markers by the million between two scans, and the
// markers of a valid file before its frame (comments, an ICC profile of 5 MB in 80
// segments). The files are made once, in memory, by libjpeg and by copying their bytes.
//
// "refused" is 1 when the reading gave no picture (its reason is printed once); the time is
// the reading's, to its picture or to its refusal.
//
// Measured on a busy 8-core machine (load 20-28), CPU time:
// - 4,000 x 3,000, its last scan repeated 20,000 times (591 KB): 17.3 s read before, refused
//   in 0.03 s after ("it has more than 1,000 scans"); 100,000 times (2.9 MB): 86 s before,
//   0.03 s after;
// - 10,000 x 10,000 grey (the largest progressive picture read: its coefficients take
//   191 MiB), 1,000 scans, read reduced to 2,500 x 2,500: 3.4 s (a picture of 5,000 scans:
//   refused in 3.7 s before? see below); 8,000 x 6,000 in colour, 1,000 scans: 2.0 s;
// - 1,000,000 comment markers (4 MB) between two scans of 4,000 x 3,000: 0.12 s;
// - 600 comments, or an ICC profile of 5 MB in 80 segments, before the frame: refused
//   ("whose header gives no picture size") before, read in 0.06 s after.

#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "support/Bench_Memory.h"

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <set>
#include <vector>

#include <jpeglib.h>

namespace {

// A flat grey picture (its scans take a few bytes each) in memory.
QByteArray flat_jpeg(QSize size, bool grey, bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* data = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&info, &data, &length);
  info.image_width = JDIMENSION(size.width());
  info.image_height = JDIMENSION(size.height());
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(size_t(size.width()) * size_t(info.input_components), 128);
  for (int y = 0; y < size.height(); ++y) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(length));
  std::free(data);
  return bytes;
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

void BM_Repeated_Scan(benchmark::State& state, QSize size, bool grey, int scans) {
  const QString name = QStringLiteral("%1x%2-%3-%4.jpg")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(grey ? "grey" : "colour")
                           .arg(scans);
  QString path = bench_support::Scratch().filePath(name);
  if (!QFile::exists(path)) {
    const QByteArray jpeg = flat_jpeg(size, grey, true);
    // Ten scans of its own (six for grey); the last one repeated to make `scans` in all.
    const int own = int(jpeg.count(QByteArray("\xFF\xDA", 2)));
    path = written(name, last_scan_repeated(jpeg, scans - own + 1));
  }
  read(state, path);
}

void BM_Markers_Between_Scans(benchmark::State& state, int count) {
  const QByteArray jpeg = flat_jpeg({4000, 3000}, false, true);
  read(state, written(QStringLiteral("markers-%1.jpg").arg(count),
                      with_markers(jpeg, jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2)), count,
                                   0xFE, 4)));
}

void BM_Markers_Before_Frame(benchmark::State& state, int count, int marker, int size) {
  const QByteArray jpeg = flat_jpeg({1200, 900}, false, false);
  read(state, written(QStringLiteral("head-%1-%2.jpg").arg(count).arg(marker),
                      with_markers(jpeg, 2, count, marker, size)));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Repeated_Scan, scans_20000, QSize(4000, 3000), false, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_Scan, scans_100000, QSize(4000, 3000), false, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_Scan, largest_grey_1000_scans, QSize(10000, 10000), true, 1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Repeated_Scan, colour_48MP_1000_scans, QSize(8000, 6000), false, 1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Markers_Between_Scans, million_comments, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Markers_Before_Frame, comments_600, 600, 0xFE, 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Markers_Before_Frame, icc_5MB_80_segments, 80, 0xE2, 65535)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
