// Today's phone and camera photos read as a design reads a picture file (Picture::fromFile):
// a 48-million-pixel JPEG (8,000 x 6,000) read at half its size by libjpeg's DCT scaling,
// and a 50-million-pixel PNG (8,160 x 6,120) read a row at a time and reduced as it comes to
// 32 million pixels. Their peers in the same run: a 12-million-pixel JPEG and PNG
// (4,000 x 3,000) read whole, as any picture within the limit is, and Qt's own reader of the
// large files at the same reduced size (QImageReader::setScaledSize), as these pictures
// were read at a frame's size before.
//
// Each reading's memory is measured in a child process of its own: "peak_MiB" is the most
// the child held above what it held before the reading (ru_maxrss). The pictures are made
// once, in a child too, with a pattern that is no flat colour (gradients and a texture), so
// that their decoders work as on a photo.
//
// Targets: the 48-million-pixel JPEG read within twice the time of the 12-million-pixel one
// (it holds four times the data, decoded at a quarter of the pixels), the 50-million-pixel
// PNG within six times the 12-million-pixel one (4.2 times the pixels), and each large
// picture read holding at most the result and 8 MiB more (whole, they take 183 and 191 MiB).
// Measured on a busy 8-core machine (load 15): JPEG 236 and 316 ms against 232 and 201 ms
// (1.0 to 1.6 times), 49 MiB held (the result 46); PNG 1.34 and 1.59 s against 262 and
// 384 ms (4.1 to 5.1 times), 126 MiB held (the result 122); Qt's scaled PNG reading took
// 1.95 and 1.88 s for the same.

#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "support/Bench_Memory.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace {

// A picture file of the size and type, made once in a process of its own.
QString picture(int width, int height, const char* type) {
  const QString file =
      bench_support::Scratch().filePath(QStringLiteral("%1x%2.%3").arg(width).arg(height).arg(type));
  if (QFileInfo::exists(file)) return file;
  const pid_t child = fork();
  if (child == 0) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < width; ++x)
        line[x] =
            qRgb(x * 255 / width, y * 255 / height, 128 + ((x * 7 + y * 13) % 64) - ((x ^ y) & 31));
    }
    const int dpm = qRound(300 / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QImageWriter writer(file, type);
    if (QByteArray(type) == "png") writer.setCompression(6);
    writer.setQuality(90);
    _exit(writer.write(image) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return file;
}

// The most a reading holds above what the process held before it, in a child of its own.
double reading_peak_mib(const std::function<bool()>& reading) {
  int answer[2];
  if (pipe(answer) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(answer[0]);
    const long before = bench_support::Rss_Kib();
    const bool read_ok = reading();
    const long peak = read_ok ? bench_support::Peak_Rss_Kib() - before : -1;
    const ssize_t written = ::write(answer[1], &peak, sizeof peak);
    _exit(written == ssize_t(sizeof peak) ? 0 : 1);
  }
  close(answer[1]);
  long peak = -1;
  if (::read(answer[0], &peak, sizeof peak) != ssize_t(sizeof peak)) peak = -1;
  close(answer[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return peak < 0 ? -1 : peak / 1024.0;
}

void report(benchmark::State& state, const QString& path, QSize read, double peak) {
  const QSize file = QImageReader(path).size();
  state.counters["file_Mpx"] = double(file.width()) * file.height() / 1e6;
  state.counters["read_Mpx"] = double(read.width()) * read.height() / 1e6;
  state.counters["peak_MiB"] = peak;
}

// As a design reads a picture file: whole, or reduced to within the limit.
void BM_Picture_From_File(benchmark::State& state, int width, int height, const char* type) {
  const QString path = picture(width, height, type);
  QSize read;
  for (auto _ : state) {
    const Picture p = Picture::fromFile(path);
    if (p.isNull()) {
      state.SkipWithError("no picture");
      return;
    }
    read = p.image().size();
    benchmark::DoNotOptimize(p.image().constBits());
  }
  report(state, path, read, reading_peak_mib([&] { return !Picture::fromFile(path).isNull(); }));
}

// Qt's reader at the same reduced size: libjpeg's scaling to the next eighth and a smooth
// scaling of its result for the JPEG, Qt's own row-by-row scaling for the PNG.
void BM_Qt_Scaled_Read(benchmark::State& state, int width, int height, const char* type) {
  const QString path = picture(width, height, type);
  const QSize at = Sized_Picture_Reader(path).size();
  const auto read = [&] {
    QImageReader reader(path);
    reader.setScaledSize(at);
    return reader.read();
  };
  for (auto _ : state) {
    const QImage image = read();
    if (image.isNull()) {
      state.SkipWithError("no picture");
      return;
    }
    benchmark::DoNotOptimize(image.constBits());
  }
  report(state, path, at, reading_peak_mib([&] { return !read().isNull(); }));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Picture_From_File, jpeg_12MP_whole, 4000, 3000, "jpg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Picture_From_File, jpeg_48MP_reduced, 8000, 6000, "jpg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Qt_Scaled_Read, jpeg_48MP, 8000, 6000, "jpg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Picture_From_File, png_12MP_whole, 4000, 3000, "png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Picture_From_File, png_50MP_reduced, 8160, 6120, "png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Qt_Scaled_Read, png_50MP, 8160, 6120, "png")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
