/*
 * Runs an external barcode decoder (zbarimg, ZXingReader or dmtxread) on an image and reports what
 * it read. Decode and Decode_Text both go through Run_Decoder, which saves the image as a PNG in a
 * temporary folder, runs the program, and parses its output into a Decoded result. Bars_Image and
 * Grid_Image draw black modules on white with a quiet zone, as inputs for the decoders.
 */
#include "support/Barcode_Decoders.h"

#include "support/Test_Support.h"

#include <QPainter>
#include <QTemporaryDir>

namespace test_support {

namespace {

Decoded Run_Decoder(Decoder decoder, const QImage& image, const QStringList& extra_arguments,
                    bool text);

}  // namespace

// Asks for the symbol's raw bytes.
Decoded Decode(Decoder decoder, const QImage& image, const QStringList& extra_arguments) {
  return Run_Decoder(decoder, image, extra_arguments, false);
}

// Asks for decoded text; with ZXing this also reads the ECI number from the report.
Decoded Decode_Text(Decoder decoder, const QImage& image, const QStringList& extra_arguments) {
  return Run_Decoder(decoder, image, extra_arguments, true);
}

namespace {

Decoded Run_Decoder(Decoder decoder, const QImage& image, const QStringList& extra_arguments,
                    bool text) {
  // A default result stands for "not run, nothing found"; every early return gives it back with
  // only the log filled at most.
  Decoded result;
  QTemporaryDir dir;
  if (!dir.isValid()) return result;
  const QString file = dir.filePath(QStringLiteral("symbol.png"));
  // Drawing onto a white RGB32 image turns transparent pixels white, so the decoders see dark
  // modules on a light background.
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  {
    // The braces end the painter before the image is saved.
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  }
  if (!flat.save(file, "PNG")) return result;

  QString program;
  QStringList arguments;
  switch (decoder) {
    case Decoder::Zbar:
      program = QStringLiteral("zbarimg");
      arguments << QStringLiteral("--raw") << QStringLiteral("-q");
      // In byte mode, zbarimg is asked for binary output.
      if (!text) arguments << QStringLiteral("-Sbinary");
      break;
    case Decoder::ZXing:
      program = QStringLiteral("ZXingReader");
      if (!text) arguments << QStringLiteral("-bytes");
      break;
    case Decoder::Dmtx:
      program = QStringLiteral("dmtxread");
      // dmtxread gets the same arguments whether text was asked for or not.
      arguments << QStringLiteral("-N1") << QStringLiteral("-m") << QStringLiteral("20000");
      break;
  }
  arguments << extra_arguments << file;
  // A missing decoder leaves ran false, and the log names the package to install.
  if (!Have_Program(program)) {
    const char* package = decoder == Decoder::Zbar    ? "zbar-tools"
                          : decoder == Decoder::ZXing ? "zxing-cpp-tools"
                                                      : "dmtx-utils";
    result.log = QStringLiteral("%1 is missing: the tests need the package %2 "
                                "(deps/test/barcode-decoders.list, installed by make deps)")
                     .arg(program, QLatin1String(package));
    return result;
  }
  const Process_Result run = Run_Program(program, arguments);
  result.log = QString::fromLocal8Bit(run.err);
  // zbarimg answers 4 when it found nothing; ZXingReader prints nothing.
  result.ran = run.exit_code >= 0;
  if (!result.ran) return result;
  QByteArray data = run.out;
  // zbarimg ends its output with a newline, which is not part of the data.
  if (decoder == Decoder::Zbar && data.endsWith('\n')) data.chop(1);
  if (text && decoder == Decoder::ZXing) {
    // The report's lines  Text:       "..."  and  BytesECI:   5D 4C 31 5C 30 ...  (the
    // symbology identifier, then each ECI as a backslash and six digits, then the bytes).
    QByteArray line, with_eci;
    for (const QByteArray& l : data.split('\n')) {
      if (l.startsWith("Text:")) line = l;
      // The hex after the BytesECI: label has its spaces removed before it is decoded into bytes.
      if (l.startsWith("BytesECI:")) with_eci = QByteArray::fromHex(l.mid(9).simplified().replace(' ', ""));
    }
    const qsizetype first = line.indexOf('"'), last = line.lastIndexOf('"');
    // The text is whatever lies between the first and the last quote, so quotes inside the text
    // survive; a line without two quotes gives empty data.
    data = first >= 0 && last > first ? line.mid(first + 1, last - first - 1) : QByteArray();
    if (const qsizetype mark = with_eci.indexOf('\\'); mark >= 0) {
      bool number = false;
      // The six digits after the backslash are the ECI number; for example, the digits 000026 give
      // 26.
      const int eci = with_eci.mid(mark + 1, 6).toInt(&number);
      if (number) result.eci = eci;
    }
  }
  // zbarimg exiting with 0 counts as found even with empty data, so an empty symbol is not taken
  // for a miss.
  result.found = !data.isEmpty() || (decoder == Decoder::Zbar && run.exit_code == 0);
  result.data = data;
  return result;
}

}  // namespace

QImage Bars_Image(const QString& bars, int module_px, int height_px, int quiet_modules) {
  // Quiet zones go on both sides; for example, 11 bars with 10 quiet modules at 2 px each give (11
  // + 20) * 2 = 62 px.
  const int width = int(bars.size() + 2 * quiet_modules) * module_px;
  QImage image(width, height_px, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int i = 0; i < bars.size(); ++i)
    if (bars.at(i) == QLatin1Char('1'))
      painter.fillRect((quiet_modules + i) * module_px, 0, module_px, height_px, Qt::black);
  return image;
}

QImage Grid_Image(const std::vector<std::vector<bool>>& modules, int module_px, int quiet_modules) {
  const int rows = int(modules.size());
  // The width comes from the first row, and an empty grid gives a picture of the quiet zone alone.
  const int cols = rows ? int(modules.front().size()) : 0;
  QImage image((cols + 2 * quiet_modules) * module_px, (rows + 2 * quiet_modules) * module_px,
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (modules[r][c])
        painter.fillRect((quiet_modules + c) * module_px, (quiet_modules + r) * module_px,
                         module_px, module_px, Qt::black);
  return image;
}

}  // namespace test_support
