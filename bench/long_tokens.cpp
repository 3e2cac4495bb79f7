// Workbooks of a few hundred KB whose one worksheet holds one long token: a row tag with an
// attribute of 60 or 120 MB, an element name of as many, and, for comparison in the same run,
// a cell text of the same sizes. Tokens past what a reader takes (64 MB) are refused ("A tag
// or text of the document is too long."); the others are read or refused for what they hold
// (a text of 60 MB is more than a read makes). Target: each read, the way the import dialog
// reads it (unpack, then the titles of sheet 1), within 5 s; a tag takes about as long as a
// text of its size (tag_per_text: the tag's time over the time of the text of the same size
// in this run).

#include "model/Shared_Design_State.h"
#include "series/SpreadsheetWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zip.h>

#include <map>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;

enum Kind { Attribute, Element_Name, Text };

// A workbook whose sheet is `head`, `size` bytes of 'A', then `tail`, deflated as it is
// written (a run of one letter deflates a thousandfold).
QString Make_Workbook(const QString& path, const QByteArray& head, qint64 size,
                      const QByteArray& tail) {
  zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  if (!zip) qFatal("cannot create %s", qPrintable(path));
  zip_fileinfo info{};
  if (zipOpenNewFileInZip64(zip, "xl/worksheets/sheet1.xml", &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, 9, 1) != ZIP_OK)
    qFatal("cannot add the sheet");
  zipWriteInFileInZip(zip, head.constData(), unsigned(head.size()));
  const QByteArray run(int(kMiB), 'A');
  for (qint64 left = size; left > 0; left -= run.size())
    zipWriteInFileInZip(zip, run.constData(), unsigned(std::min<qint64>(left, run.size())));
  zipWriteInFileInZip(zip, tail.constData(), unsigned(tail.size()));
  if (zipCloseFileInZip(zip) != ZIP_OK || zipClose(zip, nullptr) != ZIP_OK)
    qFatal("cannot finish %s", qPrintable(path));
  return path;
}

QString Workbook(Kind kind, qint64 mib) {
  static QTemporaryDir dir;
  static std::map<std::pair<int, qint64>, QString> made;
  const auto key = std::make_pair(int(kind), mib);
  if (const auto found = made.find(key); found != made.end()) return found->second;
  const QByteArray sheet =
      R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  const QByteArray end = "</sheetData></worksheet>";
  const QString path = dir.filePath(QStringLiteral("book-%1-%2.xlsx").arg(int(kind)).arg(mib));
  const qint64 size = mib * kMiB;
  switch (kind) {
    case Attribute:
      Make_Workbook(path, sheet + R"(<row r="1" spans=")", size,
                    R"("><c r="A1"><v>1</v></c></row>)" + end);
      break;
    case Element_Name:
      Make_Workbook(path, sheet + "<", size, "/><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + end);
      break;
    case Text:
      Make_Workbook(path, sheet + R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)", size,
                    "</t></is></c></row>" + end);
      break;
  }
  made[key] = path;
  return path;
}

// Seconds of the last read of each text, for the tags' ratios.
std::map<qint64, double> text_seconds;

void BM_Long_Token(benchmark::State& state, Kind kind) {
  const qint64 mib = state.range(0);
  const QString path = Workbook(kind, mib);
  double seconds = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QString reason;
    try {
      SpreadsheetWriter::ReadWorkbook(path, true);
      Excel_Sheet_Number = 1;
      SpreadsheetWriter::ReadData_only_column();
    } catch (const Spreadsheet_Error& e) {
      reason = e.reason();
    }
    seconds = double(clock.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    if (mib > 64 && !reason.endsWith(QStringLiteral("A tag or text of the document is too long.")))
      state.SkipWithError(qPrintable(QStringLiteral("not refused as too long: ") + reason));
  }
  state.counters["workbook_KiB"] = double(QFileInfo(path).size()) / 1024.0;
  state.counters["token_MiB"] = double(mib);
  if (kind == Text) {
    text_seconds[mib] = seconds;
  } else if (const auto text = text_seconds.find(mib); text != text_seconds.end()) {
    state.counters["tag_per_text"] = seconds / text->second;
  }
}
// The token sizes, each read three times.
void Token_Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("MiB")->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
}
// The texts first: the tags' ratios need their times.
BENCHMARK_CAPTURE(BM_Long_Token, text, Text)->Apply(Token_Sizes);
BENCHMARK_CAPTURE(BM_Long_Token, attribute, Attribute)->Apply(Token_Sizes);
BENCHMARK_CAPTURE(BM_Long_Token, element_name, Element_Name)->Apply(Token_Sizes);

}  // namespace
