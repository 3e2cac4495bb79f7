/*
 * Resets the shared design state around each test and gives each fixture a temporary resource
 * folder. Runs programs under a private X server, sends mouse events straight to a canvas, and
 * collects Qt log messages through one global handler into a list guarded by a mutex. Also
 * compares images channel by channel and builds PNG, JPEG and GIF bytes whose headers claim any
 * size.
 */
#include "support/Test_Support.h"

#include "model/Common_Functions.h"
#include "model/Resource_Folder.h"
#include "model/Shared_Design_State.h"
#include "model/Sized_Picture_Reader.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QMutex>
#include <QRgb>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <cstdlib>


namespace test_support {

void Environment::SetUp() { Reset_Shared_Design_State(); }

// Resets the state before the folder is made, so that Prepare_Resource_Path works from start
// values; a failed ASSERT ends SetUp at once.
void Design_Test::SetUp() {
  Reset_Shared_Design_State();
  resources_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(resources_->isValid());
  ASSERT_TRUE(Prepare_Resource_Path(resources_->path() + QStringLiteral("/Resources")));
}

// Resets the state first, then deletes the temporary folder and everything written into it.
void Design_Test::TearDown() {
  Reset_Shared_Design_State();
  resources_.reset();
}

// Gives the global Resource_Path, not the path of resources_ itself.
QString Design_Test::resource_path() const { return Resource_Path; }

Process_Result Run_Under_Xvfb(const QStringList& command, QProcessEnvironment environment) {
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  environment.remove(QStringLiteral("DISPLAY"));
  // Spreads test programs over display numbers by process id, four apart: pid 1234 gives 1234 %
  // 500 = 234, then 100 + 234 x 4 = 1036.
  const QString first_display = QString::number(100 + (QCoreApplication::applicationPid() % 500) * 4);
  const QStringList arguments = QStringList{QStringLiteral("-a"), QStringLiteral("-n"), first_display,
                                            QStringLiteral("-s"),
                                            QStringLiteral("-screen 0 1600x1000x24")} +
                                command;
  Process_Result result;
  // Tries again only when the error says that Xvfb failed to start; the second result is returned
  // whatever it is.
  for (int attempt = 0; attempt < 2; ++attempt) {
    result = Run_Program(QStringLiteral("xvfb-run"), arguments, {}, environment);
    if (!result.err.contains("Xvfb failed to start")) break;
  }
  return result;
}

bool Have_Program(const QString& program) {
  return !QStandardPaths::findExecutable(program).isEmpty();
}

QString System_Python() {
  return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                               : QStringLiteral("python3");
}

void Send_Canvas_Mouse(QWidget* canvas, double zoom, QEvent::Type type, QPointF point) {
  // A canvas point (10, 20) at zoom 2 lands on widget pixel (20, 40).
  const QPointF local = point * zoom;
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent event(type, local, canvas->mapToGlobal(local), button, buttons, {});
  QApplication::sendEvent(canvas, &event);
}

namespace {
// A capture-free lambda is needed to become a QtMessageHandler function pointer, so the list and
// its lock live at namespace scope.
QMutex log_mutex;
QStringList& log_lines() {
  static QStringList lines;
  return lines;
}
}  // namespace

// The handler is installed before the list is cleared, so messages logged by other threads in
// between are dropped by the clear.
Log_Capture::Log_Capture()
    : previous_(
          qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            const QMutexLocker lock(&log_mutex);
            log_lines() << message;
          })) {
  const QMutexLocker lock(&log_mutex);
  log_lines().clear();
  QLoggingCategory::setFilterRules(QStringLiteral("lumigrove.info=true"));
}

Log_Capture::~Log_Capture() {
  // The lines are kept after this; the next capture clears them.
  QLoggingCategory::setFilterRules(QString());
  qInstallMessageHandler(previous_);
}

// Returns a copy taken under the lock, so callers can read it while other threads log.
QStringList Log_Capture::text() const {
  const QMutexLocker lock(&log_mutex);
  return log_lines();
}

bool Log_Capture::contains(const QString& part) const {
  for (const QString& line : text())
    if (line.contains(part)) return true;
  return false;
}

int Largest_Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 255;
  // Both images use the same premultiplied format, so their pixels compare directly whatever
  // formats they came in.
  const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int largest = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int column = 0; column < x.width(); ++column) {
      const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return largest;
}

std::unique_ptr<Sized_Picture_Reader> Picture_Reader(const QByteArray& bytes, const QString& path,
                                                     bool pasted) {
  return pasted ? std::make_unique<Sized_Picture_Reader>(bytes)
                : std::make_unique<Sized_Picture_Reader>(path);
}

QByteArray Png_Claiming_Size(QSize size, bool interlaced) {
  QImage small(8, 8, QImage::Format_RGB32);
  small.fill(Qt::blue);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!small.save(&buffer, "PNG")) {
      ADD_FAILURE() << "an 8 x 8 PNG could not be encoded";
      return {};
    }
  }
  // Writes each value most significant byte first: width 300 puts 00 00 01 2C at bytes 16 to 19.
  for (int at : {16, 20})  // IHDR's width and height, big-endian
    for (int shift : {24, 16, 8, 0})
      png[at + 3 - shift / 8] =
          char((quint32(at == 16 ? size.width() : size.height()) >> shift) & 0xFF);
  quint32 crc = 0xFFFFFFFFu;  // IHDR's CRC, over its type and 13 bytes of data
  // Sets the interlace byte before the CRC is computed, because the CRC covers it.
  png[28] = char(interlaced ? 1 : 0);
  // Standard CRC-32 over bytes 12 to 28. The expression 0u - (crc & 1u) is all ones only when the
  // low bit is set, so the polynomial is XORed in just then.
  for (int i = 12; i < 29; ++i) {
    crc ^= quint8(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  // The CRC is stored big-endian right after the chunk's data.
  for (int k = 0; k < 4; ++k) png[29 + k] = char(crc >> (24 - 8 * k));
  return png;
}

QByteArray Jpeg_Claiming_Size(QSize size, bool progressive) {
  // Writes big-endian 16-bit words: 300 becomes 0x01, 0x2C.
  const auto word = [](int n) {
    const char bytes[2] = {char((n >> 8) & 0xFF), char(n & 0xFF)};
    return QByteArray(bytes, 2);
  };
  QByteArray jpeg("\xFF\xD8", 2);
  // The frame: 8 bits, height, width, three components (Y 2 x 2, Cb and Cr 1 x 1).
  jpeg += QByteArray("\xFF", 1) + char(progressive ? 0xC2 : 0xC0) + word(17) + char(8) +
          word(size.height()) + word(size.width()) + char(3);
  jpeg += QByteArray("\x01\x22\x00\x02\x11\x01\x03\x11\x01", 9);
  // The first scan: every component (a progressive one's first DC scan).
  jpeg += QByteArray("\xFF\xDA", 2) + word(12) + char(3) +
          QByteArray("\x01\x00\x02\x11\x03\x11", 6) + char(0) + char(progressive ? 0 : 63) +
          char(0);
  jpeg += QByteArray("\xFF\xD9", 2);
  return jpeg;
}

QByteArray Gif_Claiming_Size(QSize size) {
  // GIF words are little-endian, the reverse of the JPEG lambda above.
  const auto word = [](int n) {
    const char bytes[2] = {char(n & 0xFF), char((n >> 8) & 0xFF)};
    return QByteArray(bytes, 2);
  };
  QByteArray gif("GIF89a");
  gif += word(size.width()) + word(size.height()) + QByteArray("\x80\x00\x00", 3);
  gif += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);  // a global table of two colours
  // An image descriptor at (0, 0), 1 x 1, with no local colour table.
  gif += QByteArray("\x2C", 1) + word(0) + word(0) + word(1) + word(1) + char(0);
  gif += QByteArray("\x02\x02\x44\x01\x00\x3B", 6);  // one pixel, the trailer
  return gif;
}

}  // namespace test_support
