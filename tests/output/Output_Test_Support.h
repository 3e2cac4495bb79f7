#pragma once
// Helpers of the output tests: bound graphics, series files and picture file checks by
// independent readers (pngcheck, Pillow, file).

#include "barcode/Barcode_Designer.h"
#include "model/CRDBarcode.h"
#include "model/CRDImage.h"
#include "model/CRDText.h"
#include "model/Picture_Reading_Budget.h"
#include "model/Shared_Design_State.h"
#include "series/Data_Series_Store.h"
#include "support/Test_Support.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace output_test {

inline void Write_Series(const QString& name, const QByteArray& content) {
  QDir().mkpath(Data_Folder_Path);
  QFile file(Series_Path(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

template <class Kind>
std::shared_ptr<CRDGraphic> Bound(int source, const QString& series = {}, int column = 0,
                                  QRectF bounds = QRectF(10, 10, 100, 40)) {
  auto graphic = std::make_shared<Kind>();
  graphic->data_source_type = source;
  graphic->batch_list_name = series;
  graphic->batch_list_index = int(Get_datasheet_File_Name_Array().indexOf(series));
  graphic->excel_col_indx = column;
  graphic->setBounds(bounds);
  return graphic;
}

// A barcode of the symbology, bound to the series.
inline std::shared_ptr<CRDGraphic> Bound_Barcode(const QString& symbology, const QString& series) {
  auto graphic = Bound<CRDBarcode>(1, series);
  Barcode_Designer designer;
  designer.Select_Symbology(symbology);
  designer.Set_Control_Prop_To_Barcode(*graphic);
  graphic->header_val.clear();
  graphic->footer_val.clear();
  return graphic;
}

inline QString Text_Of(const std::shared_ptr<CRDGraphic>& graphic) {
  return graphic->Text_contents()->string();
}

// The file passes pngcheck and Pillow reads it; answers Pillow's "mode WxH".
inline QString Checked_Png(const QString& path) {
  using namespace test_support;
  const Process_Result check = Run_Program(QStringLiteral("pngcheck"), {QStringLiteral("-q"), path});
  EXPECT_EQ(check.exit_code, 0) << path << check.out.toStdString();
  const Process_Result pil = Run_Program(
      System_Python(),
      {QStringLiteral("-c"),
       QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                      "im.load()\nprint(im.mode, '%dx%d' % im.size)"),
       path});
  EXPECT_EQ(pil.exit_code, 0) << pil.err.toStdString();
  return QString::fromUtf8(pil.out).trimmed();
}

// What independent readers find in a picture file: Pillow's format, mode, size, resolution
// (its "dpi", rounded), two pixels as RGBA and a JPEG's quantisation tables; TIFF's
// resolution fields; and the first words of file(1)'s description.
struct Picture_File_Facts {
  QString format, mode;
  QSize size;
  QSize dpi;           // (0, 0) when the file states none
  int tiff_unit = 0;   // ResolutionUnit: 2 inch, 3 centimetre
  double tiff_x = 0, tiff_y = 0;  // XResolution, YResolution
  QColor corner, centre;  // pixels (0, 0) and (w / 2, h / 2)
  QString jpeg_tables;    // a JPEG's quantisation tables as JSON; "null" for other types
  QString file_says;
};

inline Picture_File_Facts Read_Picture_File(const QString& path) {
  using namespace test_support;
  Picture_File_Facts facts;
  const Process_Result pil = Run_Program(
      System_Python(),
      {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
dpi = im.info.get('dpi', (0, 0))
tags = getattr(im, 'tag_v2', {})
rgba = im.convert('RGBA')
w, h = im.size
print(json.dumps({'format': im.format, 'mode': im.mode, 'size': [w, h],
                  'dpi': [round(float(dpi[0])), round(float(dpi[1]))],
                  'unit': int(tags.get(296, 0)), 'x': float(tags.get(282, 0)),
                  'y': float(tags.get(283, 0)),
                  'corner': list(rgba.getpixel((0, 0))),
                  'centre': list(rgba.getpixel((w // 2, h // 2))),
                  'tables': json.dumps(getattr(im, 'quantization', None) and
                                       {str(k): list(v) for k, v in im.quantization.items()},
                                       sort_keys=True)}))
)"),
       path});
  EXPECT_EQ(pil.exit_code, 0) << path << pil.err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(pil.out).object();
  facts.format = o["format"].toString();
  facts.mode = o["mode"].toString();
  facts.size = QSize(o["size"][0].toInt(), o["size"][1].toInt());
  facts.dpi = QSize(o["dpi"][0].toInt(), o["dpi"][1].toInt());
  facts.tiff_unit = o["unit"].toInt();
  facts.tiff_x = o["x"].toDouble();
  facts.tiff_y = o["y"].toDouble();
  auto colour = [](const QJsonValue& v) {
    return QColor(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
  };
  facts.corner = colour(o["corner"]);
  facts.centre = colour(o["centre"]);
  facts.jpeg_tables = o["tables"].toString();
  const Process_Result file =
      Run_Program(QStringLiteral("file"), {QStringLiteral("-b"), path});
  facts.file_says = QString::fromUtf8(file.out).trimmed();
  return facts;
}

// The quantisation tables a colour JPEG written by libjpeg at `quality` carries, as
// Read_Picture_File gives them: Pillow writes one and reads it back.
inline QString Jpeg_Tables_At_Quality(int quality) {
  using namespace test_support;
  const Process_Result pil = Run_Program(
      System_Python(),
      {QStringLiteral("-c"), QStringLiteral(R"(
import io, json, sys
from PIL import Image
out = io.BytesIO()
Image.new('RGB', (16, 16), (200, 30, 30)).save(out, 'JPEG', quality=int(sys.argv[1]))
im = Image.open(io.BytesIO(out.getvalue()))
print(json.dumps({str(k): list(v) for k, v in im.quantization.items()}, sort_keys=True))
)"),
       QString::number(quality)});
  EXPECT_EQ(pil.exit_code, 0) << pil.err.toStdString();
  return QString::fromUtf8(pil.out).trimmed();
}

// Within a few steps of each other in every channel (lossy JPEG).
inline bool Near(const QColor& a, const QColor& b, int steps = 6) {
  return std::abs(a.red() - b.red()) <= steps && std::abs(a.green() - b.green()) <= steps &&
         std::abs(a.blue() - b.blue()) <= steps && std::abs(a.alpha() - b.alpha()) <= steps;
}

// Picture files an output cannot draw, each with the reason its result gives after the
// record numbers (the file and what the picture reader says of it): damaged (cut short, garbled, empty, a header that claims 60000 x 60000
// pixels and holds none), gone, and a FIFO (which must not be opened for reading).
struct Unreadable_Picture {
  const char* what;
  QString path;
  QString reason;
};

inline QByteArray Png_Of(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x * 37 % 256, y * 11 % 256, (x ^ y) % 256));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return data;
}

// Whether the text is what `expected` says, each "…" (U+2026) in it standing for any text.
inline bool Like(const QString& text, const QString& expected) {
  QStringList parts;
  for (const QString& part : expected.split(QChar(0x2026)))
    parts << QRegularExpression::escape(part);
  return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
                            QRegularExpression::DotMatchesEverythingOption)
      .match(text)
      .hasMatch();
}

inline QList<Unreadable_Picture> Unreadable_Pictures(const QString& folder) {
  auto crc32 = [](const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
      crc ^= quint8(c);
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  auto be32 = [](quint32 v) {
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
  };
  const QByteArray good = Png_Of(QSize(300, 200));
  QByteArray garbled = good;
  for (qsizetype k = 60; k < garbled.size() - 12; ++k) garbled[k] = char(garbled[k] ^ 0x5A);
  const QByteArray ihdr = QByteArray("IHDR") + be32(60000) + be32(60000) + QByteArray("\x08\x02\0\0\0", 5);
  const QByteArray huge = QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
  QList<Unreadable_Picture> files;
  auto add = [&](const char* what, const char* name, const QByteArray* data) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    if (data) {
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*data);
    }
    files.push_back({what, path, path + QStringLiteral(" cannot be read.")});
  };
  // Each named with the reader's reason.
  auto said = [&](const char* reason) {
    files.last().reason = files.last().path + QString::fromUtf8(reason);
  };
  const QByteArray cut = good.left(good.size() / 2), empty;
  add("cut short", "cut.png", &cut);
  // What the decoder says of the damage depends on the road the reading takes ("…").
  said(" cannot be read: it is a PNG of 300 x 200 pixels and cannot be decoded (\u2026).");
  add("garbled", "garbled.png", &garbled);
  said(" cannot be read: it is a PNG of 300 x 200 pixels and cannot be decoded (\u2026).");
  add("empty", "empty.png", &empty);
  said(" cannot be read: it is empty.");
  add("gone", "gone.png", nullptr);
  said(" cannot be read: No such file or directory.");
  add("a FIFO", "fifo.png", nullptr);
  said(" is not a regular file.");
  EXPECT_EQ(::mkfifo(QFile::encodeName(files.last().path).constData(), 0600), 0);
  add("a header of 60000 x 60000 pixels", "huge.png", &huge);
  // Refused from its header, with its format, its size and why.
  files.last().reason = files.last().path +
                        QStringLiteral(" was left out: it is a PNG of 60,000 x 60,000 pixels, "
                                       "more than any camera makes (a picture may have at most "
                                       "65,535 pixels a side and 1,000 million in all).");
  return files;
}

// Holds the whole of a budget on a thread of its own, at work as far as the budget can
// tell, until Open(): the readings of a run wait behind it.
class Budget_Gate {
 public:
  explicit Budget_Gate(Picture_Reading_Budget& budget)
      : holder_([this, &budget] {
          const bool took = budget.Take(budget.max());
          std::unique_lock<std::mutex> lock(mutex_);
          taken_ = true;
          changed_.notify_all();
          changed_.wait(lock, [this] { return open_; });
          lock.unlock();
          if (took) budget.Give_Back(budget.max());
        }) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return taken_; });
  }
  ~Budget_Gate() { Open(); }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
    if (holder_.joinable()) holder_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool taken_ = false, open_ = false;
  std::thread holder_;
};

// Waits until `ready` holds while a thread at work holds the budget that a run's readings wait
// for (a Budget_Gate). False at once when one of those waits gave up instead (a wait gives up
// only when nothing could end it: here a fault), or after the deadlock guard.
inline bool Wait_Behind_Holder(const Picture_Reading_Budget& budget,
                               const std::function<bool()>& ready) {
  return QTest::qWaitFor([&] { return ready() || budget.given_up() > 0; },
                         test_support::kDeadlock_Guard_Ms) &&
         budget.given_up() == 0;
}

}  // namespace output_test
