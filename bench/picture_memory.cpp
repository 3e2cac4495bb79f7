// The memory one reading of a picture file takes, on each road a picture file is read, for
// the pictures people have and for hostile headers: a 16 x 16 progressive JPEG whose header
// says 20,000 x 16,000, a 35-byte GIF whose screen is 14,000 x 14,000, a 50-million-pixel
// 16-bit interlaced PNG, a 60-million-pixel TIFF, a 48-million-pixel BMP, a 48-million-pixel
// progressive JPEG, and a 2.8 MB PNG whose 65,535 x 15,000 pixels are all there (zeros), and
// one of 15,800 x 15,800 (the largest PNG read); headers that understate what the decoder
// holds (a 46-byte GIF of 7,000 x 7,000 that puts its screen back, an icon whose directory
// says 256 x 256 holding a PNG of 8,000 x 7,900, a TIFF of 100 x 100 in one tile of 9,216 x
// 9,216), a TIFF of 25 million pixels in one strip, a 24-million-pixel WebP and a lossless one
// of 35 million.
// Roads: Browse and every road that reads a file whole (Picture::fromFile: the picture
// tools, the background, signatures, the library, the profile photo, a design's pictures),
// a bound picture in a frame of 1,200 x 900 pixels (export, print, mail), paste (the same
// bytes from memory), one thumbnail (96 x 96), and a folder of 8 such files in a picture
// browser (Image_Browser_Model, as the background gallery, the picture library and the
// template library show theirs).
//
// Each reading runs in a child process of its own: "peak_MiB" is the most the child held
// above what it held before the reading (ru_maxrss; a paste's bytes are held before), "read" is 1
// when a picture came and 0 when the file was refused (or failed), and the time is the child's, the
// reading alone (benchmark's real time includes the fork). The pictures are made once, in a child
// too.
//
// Target: every peak within about 256 MB (one reading's bound, Max_Reading_Bytes), the
// folders' too (one budget for all the browser's readings), and every hostile picture read
// or refused within 5 s.
// Measured on an 8-core machine under load, the reader before this bound and after, in one
// run (peak MiB; browse / bound / paste / thumbnail / folder of 8):
//   hostile progressive JPEG  1,000 / 928 / 999 / 924 / 6,200  ->  8 / 8 / 6 / 8 / 9 (refused)
//   hostile GIF                 754 / 754 / 752 / 754 / 5,141  ->  7 / 7 / 5 / 7 / 8 (refused)
//   16-bit interlaced PNG       513 / 395 / 511 / 391 / 3,066  ->  56 / 12 / 54 / 8 / 11
//   TIFF, 60 MP                 363 / 245 / 361 / 245 / 1,583  ->  142 / 24 / 140 / 20 / 59
//   BMP, 48 MP                  314 / 195 / 312 / 191 / 1,296  ->  130 / 12 / 128 / 8 / 10
//   progressive JPEG, 48 MP     192 / 150 / 190 / 146 /   888  ->  191 / 149 / 189 / 145 / 147
//   PNG of zeros, 65,535 x 15,000: read in 9.7 to 10.9 s (20 s the folder) -> refused in
//   under 0.1 s; the largest PNG read (250 million pixels) takes 2.3 to 4.2 s.
// PNG read by libpng alone, its text and other chunks a card does not use skipped unread:
//   64 x 64 PNG of 753 KB holding 100 texts of 7.9 MB: 3.8 GB on Browse, paste and design
//   open, 4.5 GB bound, 8-15 s  ->  4 / 4 / 2 / 4 / 6, each in under 10 ms;
//   16-bit interlaced PNG of 50 MP, every pass averaged in, held at 32 MP (was at 12 MP, from
//   its last pass alone): 247 / 12 / 246 / 4 / 7 in 0.8 to 2 s.

#include "library/Image_Browser_Model.h"
#include "model/Picture.h"
#include "model/Sized_Picture_Reader.h"
#include "support/Bench_Memory.h"
#include "support/Png_Writer.h"
#include "support/Webp_Writer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// A photo-like pattern (gradients and a texture), no flat colour.
QRgb photo(int x, int y, int width, int height) {
  return qRgb(x * 255 / width, y * 255 / height, 128 + ((x * 7 + y * 13) % 64) - ((x ^ y) & 31));
}

bool write_with_qt(const QString& file, int width, int height, const char* type, bool progressive) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = photo(x, y, width, height);
  }
  QImageWriter writer(file, type);
  writer.setQuality(90);
  writer.setCompression(1);  // TIFF: LZW
  writer.setProgressiveScanWrite(progressive);
  return writer.write(image);
}

// A PNG written a row at a time by libpng: 16 bits a sample, interlaced, photo-like; or
// zeros at the strongest compression (a small file whose every pixel is there).
bool write_png(const QString& file, int width, int height, bool deep_interlaced) {
  return test_support::Write_Png_File(file, [&](png_structp png, png_infop info) {
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_compression_level(png, deep_interlaced ? 6 : 9);
    const int depth = deep_interlaced ? 16 : 8;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, PNG_COLOR_TYPE_RGB,
                 deep_interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = deep_interlaced ? png_set_interlace_handling(png) : 1;
    std::vector<png_byte> row(size_t(width) * 3 * size_t(depth / 8), 0);
    for (int pass = 0; pass < passes; ++pass)
      for (int y = 0; y < height; ++y) {
        if (deep_interlaced)
          for (int x = 0; x < width; ++x) {
            const QRgb c = photo(x, y, width, height);
            const int samples[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int i = 0; i < 3; ++i) {
              row[size_t(x) * 6 + size_t(i) * 2] = png_byte(samples[i]);
              row[size_t(x) * 6 + size_t(i) * 2 + 1] = png_byte((x + y) & 0xFF);
            }
          }
        png_write_row(png, row.data());
      }
    png_write_end(png, info);
  });
}

// A 64 x 64 PNG holding 100 compressed texts of 7.9 MB each (a few KB each in the file).
bool write_text_chunks_png(const QString& file) {
  return test_support::Write_Png_File(file, [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, 64, 64, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::string text(7900000, 'a');
    std::vector<png_text> texts(100);
    for (png_text& t : texts) {
      t.compression = PNG_TEXT_COMPRESSION_zTXt;
      t.key = const_cast<char*>("Comment");
      t.text = text.data();
      t.text_length = text.size();
    }
    png_set_text(png, info, texts.data(), int(texts.size()));
    png_write_info(png, info);
    std::vector<png_byte> row(64 * 3, 128);
    for (int y = 0; y < 64; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
  });
}

QByteArray big_endian(int n) { return QByteArray(1, char((n >> 8) & 0xFF)) + char(n & 0xFF); }
QByteArray little_endian(int n) { return QByteArray(1, char(n & 0xFF)) + char((n >> 8) & 0xFF); }

// A small progressive JPEG (a real one: tables, scans, data) whose frame header says
// 20,000 x 16,000, or a baseline one that says 65,500 x 15,000.
QByteArray hostile_jpeg(bool progressive = true) {
  QImage small(16, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) small.setPixel(x, y, photo(x, y, 16, 16));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(progressive);
  if (!writer.write(small)) return {};
  const qsizetype frame = jpeg.indexOf(QByteArray("\xFF", 1) + char(progressive ? 0xC2 : 0xC0));
  if (frame < 0) return {};
  jpeg.replace(
      frame + 5, 4,
      progressive ? big_endian(16000) + big_endian(20000) : big_endian(15000) + big_endian(65500));
  return jpeg;
}

// A GIF whose screen is 14,000 x 14,000 and whose one frame is a pixel (35 bytes).
QByteArray hostile_gif() {
  QByteArray gif("GIF89a");
  gif += little_endian(14000) + little_endian(14000) + QByteArray("\x80\x00\x00", 3);
  gif += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
  gif += QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
  gif += QByteArray("\x02\x02\x44\x01\x00\x3B", 6);
  return gif;
}

// A GIF whose screen of 7,000 x 7,000 is put back after its one frame ("restore to
// previous": Qt keeps a copy of the screen), 46 bytes.
QByteArray hostile_restoring_gif() {
  QByteArray gif("GIF89a");
  gif += little_endian(7000) + little_endian(7000) + QByteArray("\x80\x00\x00", 3);
  gif += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
  gif += QByteArray("\x21\xF9\x04\x0C\x00\x00\x00\x00", 8);
  gif += QByteArray("\x2C\x00\x00\x00\x00", 5) + little_endian(7000) + little_endian(7000) + '\0';
  gif += QByteArray("\x02\x02\x44\x01\x00\x3B", 6);
  return gif;
}

QByteArray little_endian_32(qint64 n) {
  return little_endian(int(n & 0xFFFF)) + little_endian(int((n >> 16) & 0xFFFF));
}

// An icon whose directory says 256 x 256 and whose picture is a PNG of 8,000 x 7,900 zeros.
bool write_icon_holding_png(const QString& file) {
  const QString png_file = file + QStringLiteral(".png");
  if (!write_png(png_file, 8000, 7900, false)) return false;
  QFile png(png_file);
  if (!png.open(QIODevice::ReadOnly)) return false;
  const QByteArray data = png.readAll();
  QFile out(file);
  return out.open(QIODevice::WriteOnly) &&
         out.write(QByteArray("\0\0\1\0\1\0\0\0\0\0\1\0\x20\0", 14) +
                   little_endian_32(data.size()) + little_endian_32(22) + data) > 0;
}

// A TIFF of 100 x 100 pixels in one deflate tile of 9,216 x 9,216 (zeros), or of 5,000 x
// 5,000 photo-like pixels in one deflate strip.
bool write_tiff(const QString& file, bool one_tile) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(file).constData(), "w");
  if (!tiff) return false;
  const uint32_t side = one_tile ? 100 : 5000, tile = 9216;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  bool ok = true;
  if (one_tile) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
    std::vector<uint8_t> zeros(size_t(tile) * tile * 3, 0);
    ok = TIFFWriteEncodedTile(tiff, 0, zeros.data(), tmsize_t(zeros.size())) > 0;
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, side);
    std::vector<uint8_t> row(size_t(side) * 3);
    for (uint32_t y = 0; y < side && ok; ++y) {
      for (uint32_t x = 0; x < side; ++x) {
        const QRgb c = photo(int(x), int(y), int(side), int(side));
        row[x * 3] = uint8_t(qRed(c)), row[x * 3 + 1] = uint8_t(qGreen(c)),
        row[x * 3 + 2] = uint8_t(qBlue(c));
      }
      ok = TIFFWriteScanline(tiff, row.data(), y, 0) >= 0;
    }
  }
  TIFFClose(tiff);
  return ok;
}

// A photo-like WebP, lossy or lossless (encoded at libwebp's fastest).
bool write_webp(const QString& file, int width, int height, bool lossless) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return false;
  config.lossless = lossless ? 1 : 0;
  config.method = lossless ? 0 : 4;
  config.quality = lossless ? 0 : 90;
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  if (!WebPPictureAlloc(&picture)) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.argb[size_t(y) * size_t(picture.argb_stride) + size_t(x)] = photo(x, y, width, height);
  const QByteArray bytes = test_support::Encoded_Webp(config, picture);
  QFile out(file);
  return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The picture file of a row, made once in a process of its own.
QString picture(const char* name) {
  const QString file = bench_support::Scratch().filePath(QString::fromLatin1(name));
  if (QFileInfo::exists(file)) return file;
  const pid_t child = fork();
  if (child == 0) {
    const QByteArray which(name);
    bool ok = false;
    if (which == "hostile_icon.ico") {
      ok = write_icon_holding_png(file);
    } else if (which == "hostile_tile.tiff" || which == "one_strip_25MP.tiff") {
      ok = write_tiff(file, which == "hostile_tile.tiff");
    } else if (which.startsWith("hostile_")) {
      QFile out(file);
      ok = out.open(QIODevice::WriteOnly) &&
           out.write(which == "hostile_screen.gif"      ? hostile_gif()
                     : which == "hostile_restoring.gif" ? hostile_restoring_gif()
                                                        : hostile_jpeg(which == "hostile_progressive.jpg")) > 0;
    } else if (which == "photo_24MP.webp" || which == "lossless_35MP.webp") {
      const bool lossless = which == "lossless_35MP.webp";
      ok = write_webp(file, lossless ? 7000 : 6000, lossless ? 5000 : 4000, lossless);
    } else if (which == "text_chunks.png") {
      ok = write_text_chunks_png(file);
    } else if (which == "deep_interlaced_50MP.png") {
      ok = write_png(file, 8160, 6120, true);
    } else if (which.startsWith("zeros_")) {
      const QList<QByteArray> size = which.mid(6).chopped(4).split('x');
      ok = write_png(file, size[0].toInt(), size[1].toInt(), false);
    } else if (which == "photo_60MP.tiff") {
      ok = write_with_qt(file, 8960, 6720, "tiff", false);
    } else if (which == "photo_48MP.bmp") {
      ok = write_with_qt(file, 8000, 6000, "bmp", false);
    } else if (which == "progressive_48MP.jpg") {
      ok = write_with_qt(file, 8000, 6000, "jpeg", true);
    }
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return file;
}

struct Outcome {
  long peak_kib = -1;
  qint64 ms = -1;
  int read = 0;
};

// The most a reading holds above what the process held before it, in a child of its own.
Outcome in_child(
    const std::function<bool()>& reading, const std::function<void()>& before_reading = [] {}) {
  int answer[2];
  if (pipe(answer) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(answer[0]);
    before_reading();
    const long before = bench_support::Rss_Kib();
    QElapsedTimer timer;
    timer.start();
    Outcome outcome;
    outcome.read = reading() ? 1 : 0;
    outcome.ms = timer.elapsed();
    outcome.peak_kib = bench_support::Peak_Rss_Kib() - before;
    const ssize_t written = ::write(answer[1], &outcome, sizeof outcome);
    _exit(written == ssize_t(sizeof outcome) ? 0 : 1);
  }
  close(answer[1]);
  Outcome outcome;
  if (::read(answer[0], &outcome, sizeof outcome) != ssize_t(sizeof outcome)) outcome = {};
  close(answer[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return outcome;
}

enum class Road { Browse, Bound, Paste, Thumbnail, Folder_Of_8 };

// The bytes a paste reads from: the clipboard's data, which the program holds already.
QByteArray& pasted_bytes() {
  static QByteArray bytes;
  return bytes;
}

bool read_on(Road road, const QString& path) {
  switch (road) {
    case Road::Browse: return !Picture::fromFile(path).isNull();
    case Road::Bound: return !Sized_Picture_Reader(path).Read(QSize(1200, 900)).isNull();
    case Road::Paste: return !Sized_Picture_Reader(pasted_bytes()).Read().isNull();
    case Road::Thumbnail: {
      Sized_Picture_Reader reader(path);
      const QSize full = reader.size();
      return full.isValid() && !reader.Read(full.scaled(96, 96, Qt::KeepAspectRatio)).isNull();
    }
    case Road::Folder_Of_8: {
      // Eight names of the file (hard links: eight files to the browser), every thumbnail
      // asked for at once, as a view showing the folder does.
      const QDir folder(bench_support::Scratch().filePath(QStringLiteral("folder_") + QFileInfo(path).fileName()));
      folder.mkpath(QStringLiteral("."));
      Image_Browser_Model model;
      int arrived = 0, pictures = 0;
      QObject::connect(&model, &Image_Browser_Model::thumbnailReady, [&](const QString& uid) {
        ++arrived;
        for (int i = 0; i < model.rowCount(); ++i)
          if (model.images()[i].imageUID() == uid)
            pictures +=
                !qvariant_cast<QImage>(model.data(model.index(i), Qt::DecorationRole)).isNull();
      });
      for (int i = 0; i < 8; ++i) {
        const QString name =
            folder.filePath(QStringLiteral("%1_%2").arg(i).arg(QFileInfo(path).fileName()));
        if (!QFileInfo::exists(name) &&
            ::link(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()) != 0)
          return false;
        model.addImageWithPath(name, name, name);
      }
      for (int i = 0; i < 8; ++i) model.data(model.index(i), Qt::DecorationRole);
      while (arrived < 8) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
      return pictures == 8;
    }
  }
  return false;
}

void BM_Read(benchmark::State& state, const char* name, Road road) {
  const QString path = picture(name);
  if (!QFileInfo::exists(path)) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  Outcome outcome;
  for (auto _ : state)
    outcome = in_child([&] { return read_on(road, path); },
                       [&] {
                         if (road != Road::Paste) return;
                         QFile in(path);
                         if (in.open(QIODevice::ReadOnly)) pasted_bytes() = in.readAll();
                       });
  state.counters["peak_MiB"] = outcome.peak_kib / 1024.0;
  state.counters["reading_ms"] = double(outcome.ms);
  state.counters["read"] = outcome.read;
  state.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024;
}

#define PICTURE_ROADS(id, name)                                         \
  BENCHMARK_CAPTURE(BM_Read, id##_browse, name, Road::Browse)           \
      ->Unit(benchmark::kMillisecond)                                   \
      ->Iterations(1)                                                   \
      ->UseRealTime();                                                  \
  BENCHMARK_CAPTURE(BM_Read, id##_bound, name, Road::Bound)             \
      ->Unit(benchmark::kMillisecond)                                   \
      ->Iterations(1)                                                   \
      ->UseRealTime();                                                  \
  BENCHMARK_CAPTURE(BM_Read, id##_paste, name, Road::Paste)             \
      ->Unit(benchmark::kMillisecond)                                   \
      ->Iterations(1)                                                   \
      ->UseRealTime();                                                  \
  BENCHMARK_CAPTURE(BM_Read, id##_thumbnail, name, Road::Thumbnail)     \
      ->Unit(benchmark::kMillisecond)                                   \
      ->Iterations(1)                                                   \
      ->UseRealTime();                                                  \
  BENCHMARK_CAPTURE(BM_Read, id##_folder_of_8, name, Road::Folder_Of_8) \
      ->Unit(benchmark::kMillisecond)                                   \
      ->Iterations(1)                                                   \
      ->UseRealTime()

PICTURE_ROADS(hostile_progressive_jpeg, "hostile_progressive.jpg");
PICTURE_ROADS(hostile_gif, "hostile_screen.gif");
PICTURE_ROADS(png_16bit_interlaced_50MP, "deep_interlaced_50MP.png");
PICTURE_ROADS(png_text_chunks, "text_chunks.png");
PICTURE_ROADS(tiff_60MP, "photo_60MP.tiff");
PICTURE_ROADS(bmp_48MP, "photo_48MP.bmp");
PICTURE_ROADS(progressive_jpeg_48MP, "progressive_48MP.jpg");
PICTURE_ROADS(png_zeros_65535x15000, "zeros_65535x15000.png");
PICTURE_ROADS(hostile_restoring_gif, "hostile_restoring.gif");
PICTURE_ROADS(hostile_icon, "hostile_icon.ico");
PICTURE_ROADS(hostile_tiff_tile, "hostile_tile.tiff");
PICTURE_ROADS(tiff_one_strip_25MP, "one_strip_25MP.tiff");
PICTURE_ROADS(webp_24MP, "photo_24MP.webp");
PICTURE_ROADS(webp_lossless_35MP, "lossless_35MP.webp");
// A baseline JPEG whose header says 65,500 x 15,000 (the largest libjpeg reads): decoded at
// 1/4 or 1/8 as its data runs out.
BENCHMARK_CAPTURE(BM_Read, hostile_baseline_jpeg_browse, "hostile_baseline.jpg", Road::Browse)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, hostile_baseline_jpeg_thumbnail, "hostile_baseline.jpg", Road::Thumbnail)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// The largest PNG read (250 million pixels), all there.
BENCHMARK_CAPTURE(BM_Read, png_zeros_15800x15800_thumbnail, "zeros_15800x15800.png",
                  Road::Thumbnail)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
