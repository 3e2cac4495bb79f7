#pragma once
// Helpers of the series tests: files, hand-made zip archives and their listings.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include "support/Test_Support.h"

#include <gtest/gtest.h>

#include <vector>

namespace series_test {

inline void Write_File(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray Read_File(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return file.readAll();
}

// Every file and folder below `root`, as sorted relative paths (folders end with "/").
inline QStringList Tree(const QString& root) {
  QStringList items;
  QDir dir(root);
  const auto walk = [&](auto&& self, const QString& relative) -> void {
    const QDir here(root + u'/' + relative);
    for (const QFileInfo& info : here.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
      const QString name = relative.isEmpty() ? info.fileName() : relative + u'/' + info.fileName();
      if (info.isDir() && !info.isSymLink()) {
        items << name + u'/';
        self(self, name);
      } else {
        items << name;
      }
    }
  };
  walk(walk, QString());
  return items;
}

// An entry written into a hand-made archive exactly as given (names are not checked).
struct Raw_Entry {
  QByteArray name;
  QByteArray data;
  uLong dos_date = 0;
  // When not 0, the entry claims this unpacked size (and the checksum of that many bytes)
  // while its compressed data holds all of `data`.
  uLong declared_size = 0;
  // When set, `data` is deflated already and unpacks to `declared_size` bytes whose
  // checksum is `crc` (see Spaces_Bomb).
  bool packed = false;
  uLong crc = 0;
};

// Deflated data that unpacks to `head`, `count` times `fill` and `tail`: a thousand times
// smaller than what it unpacks to (120 MB of one letter in 120 KB), made in milliseconds, as
// a zip bomb is. The head and the first `fill` stand in a block of fixed codes; then a block
// of codes of its own repeats the character before in runs of 258 at two bits a run (the
// run's length code and its distance, 1, take one bit each); a last block of fixed codes
// holds the rest and the tail. The entry for it carries its size and checksum.
inline Raw_Entry Run_Bomb(const QByteArray& name, const QByteArray& head, qint64 count, char fill,
                          const QByteArray& tail) {
  QByteArray out;
  quint64 bits = 0;
  int pending = 0;
  const auto put = [&](quint32 value, int length) {  // LSB first
    bits |= quint64(value) << pending;
    pending += length;
    while (pending >= 8) {
      out.append(char(bits & 0xFF));
      bits >>= 8;
      pending -= 8;
    }
  };
  const auto code = [&](quint32 huffman, int length) {  // Huffman codes go MSB first
    quint32 reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((huffman >> i) & 1u) << (length - 1 - i);
    put(reversed, length);
  };
  const auto literal = [&](uchar c) {  // fixed codes
    if (c < 144)
      code(0x30 + c, 8);
    else
      code(0x190 + (c - 144), 9);
  };
  qint64 left = count;
  put(0, 1);  // not the last block
  put(1, 2);  // fixed codes
  for (char c : head) literal(uchar(c));
  if (left > 0) {
    literal(uchar(fill));
    --left;
  }
  code(0, 7);  // end of block
  if (left >= 258) {
    put(0, 1);          // not the last block
    put(2, 2);          // codes of its own
    put(286 - 257, 5);  // literal and length codes 0 to 285
    put(2 - 1, 5);      // distance codes 0 and 1
    put(18 - 4, 4);     // code length codes given, in their order up to the one for length 1
    // The code of the code lengths, its lengths in the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3
    // 13 2 14 1: the length 1 (code 0) and a run of zeros (18, code 1) take one bit each.
    for (int symbol : {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1})
      put(symbol == 18 || symbol == 1 ? 1 : 0, 3);
    const auto zeros = [&](int n) {  // n from 11 to 138
      put(1, 1);
      put(quint32(n - 11), 7);
    };
    // The lengths of the codes of the block: one bit for the end of the block (256, code 0),
    // the length 258 (285, code 1), the distance 1 (distance code 0, code 0) and the unused
    // distance code 1 that makes the distance code whole; no code for the others.
    zeros(138);  // literals 0 to 255
    zeros(118);
    put(0, 1);  // 256
    zeros(28);  // lengths 257 to 284
    put(0, 1);  // 285
    put(0, 1);  // distance code 0
    put(0, 1);  // distance code 1
    out.reserve(qsizetype(left / 258 / 4 + 1024));
    for (; left >= 258; left -= 258) put(1, 2);  // length 258 (1), distance 1 (0)
    put(0, 1);                                   // end of block
  }
  put(1, 1);  // the last block
  put(1, 2);  // fixed codes
  for (; left > 0; --left) literal(uchar(fill));
  for (char c : tail) literal(uchar(c));
  code(0, 7);  // end of block
  if (pending > 0) out.append(char(bits & 0xFF));
  // The checksum of the run by doubling, not by reading a gigabyte.
  const QByteArray one(1, fill);
  uLong run = crc32(0, reinterpret_cast<const Bytef*>(one.constData()), 1);
  uLong run_crc = crc32(0, nullptr, 0);
  qint64 run_length = 1;
  for (qint64 n = count; n > 0; n >>= 1) {
    if (n & 1) run_crc = crc32_combine64(run_crc, run, run_length);
    run = crc32_combine64(run, run, run_length);
    run_length *= 2;
  }
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.constData()), uInt(head.size()));
  crc = crc32_combine64(crc, run_crc, count);
  crc = crc32_combine64(
      crc, crc32(0, reinterpret_cast<const Bytef*>(tail.constData()), uInt(tail.size())),
      tail.size());
  Raw_Entry entry{name, out};
  entry.declared_size = uLong(head.size() + count + tail.size());
  entry.packed = true;
  entry.crc = crc;
  return entry;
}

inline Raw_Entry Spaces_Bomb(const QByteArray& name, const QByteArray& head, qint64 spaces,
                             const QByteArray& tail) {
  return Run_Bomb(name, head, spaces, ' ', tail);
}

inline void Make_Zip(const QString& path, const std::vector<Raw_Entry>& entries) {
  zipFile zip = zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const Raw_Entry& e : entries) {
    zip_fileinfo info{};
    info.dosDate = e.dos_date;
    if (e.packed) {
      ASSERT_EQ(zipOpenNewFileInZip2(zip, e.name.constData(), &info, nullptr, 0, nullptr, 0,
                                     nullptr, Z_DEFLATED, 9, 1),
                ZIP_OK);
      ASSERT_EQ(zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())), ZIP_OK);
      ASSERT_EQ(zipCloseFileInZipRaw(zip, e.declared_size, e.crc), ZIP_OK);
      continue;
    }
    if (e.declared_size == 0) {
      ASSERT_EQ(zipOpenNewFileInZip(zip, e.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                ZIP_OK);
      if (!e.data.isEmpty()) {
        ASSERT_EQ(zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())), ZIP_OK);
      }
      ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
      continue;
    }
    // Raw deflate data whose header claims another size and checksum.
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray packed(int(deflateBound(&stream, uLong(e.data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.data.constData()));
    stream.avail_in = uInt(e.data.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = uInt(packed.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(int(stream.total_out));
    deflateEnd(&stream);
    ASSERT_EQ(zipOpenNewFileInZip2(zip, e.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, 9, 1),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, packed.constData(), unsigned(packed.size())), ZIP_OK);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()),
                            uInt(std::min<qsizetype>(e.data.size(), qsizetype(e.declared_size))));
    ASSERT_EQ(zipCloseFileInZipRaw(zip, e.declared_size, crc), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

struct Listed_Entry {
  QString name;
  uLong flag = 0;
  uLong dos_date = 0;
  int method = 0;
  quint64 size = 0;
};

inline std::vector<Listed_Entry> List_Zip(const QString& path) {
  std::vector<Listed_Entry> listed;
  unzFile zip = unzOpen64(QFile::encodeName(path).constData());
  if (!zip) return listed;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    char name[1024];
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    listed.push_back({QString::fromUtf8(name), info.flag, info.dosDate,
                      int(info.compression_method), info.uncompressed_size});
  }
  unzClose(zip);
  return listed;
}

inline QStringList Entry_Names(const QString& path) {
  QStringList names;
  for (const Listed_Entry& e : List_Zip(path)) names << e.name;
  return names;
}

using test_support::Log_Capture;

// Parts of the three spreadsheet formats the imports read, as spreadsheet programs write
// them: an .xlsx worksheet (its dimension left out when empty), an .ods content part and an
// XML Spreadsheet 2003 file, each of the given rows, and a text cell of each.
inline const QByteArray kSpreadsheetML =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline QByteArray Xlsx_Sheet(const QByteArray& dimension, const QByteArray& rows) {
  return "<worksheet xmlns=\"" + kSpreadsheetML + "\">" +
         (dimension.isEmpty() ? QByteArray() : "<dimension ref=\"" + dimension + "\"/>") +
         "<sheetData>" + rows + "</sheetData></worksheet>";
}
inline QByteArray Ods_Content(const QByteArray& rows) {
  return "<office:document-content><office:body><office:spreadsheet><table:table>" + rows +
         "</table:table></office:spreadsheet></office:body></office:document-content>";
}
inline QByteArray Xml2003_Table(const QByteArray& rows) {
  return "<Workbook><Worksheet><Table>" + rows + "</Table></Worksheet></Workbook>";
}
inline QByteArray Xlsx_Text(const char* ref, const char* text) {
  return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
inline QByteArray Ods_Text(const char* text) {
  return QByteArray("<table:table-cell office:value-type=\"string\"><text:p>") + text +
         "</text:p></table:table-cell>";
}
inline QByteArray Xml2003_Text(const char* text) {
  return QByteArray("<Cell><Data ss:Type=\"String\">") + text + "</Data></Cell>";
}

// The rows of one table in the three formats: the titles Name and Code; Ann, whose code is a
// formula without its value (B2); a row holding only a formula whose result is empty; Bo, 7.
struct Table_Rows {
  QByteArray xlsx, ods, xml2003;
};
inline Table_Rows Formula_Table() {
  return {"<row r=\"1\">" + Xlsx_Text("A1", "Name") + Xlsx_Text("B1", "Code") +
              "</row><row r=\"2\">" + Xlsx_Text("A2", "Ann") +
              "<c r=\"B2\"><f>1+1</f></c></row><row r=\"3\"><c r=\"B3\" "
              "t=\"str\"><f>IF(A3=\"\",\"\",A3)</f><v></v></c></row><row r=\"4\">" +
              Xlsx_Text("A4", "Bo") + "<c r=\"B4\"><v>7</v></c></row>",
          "<table:table-row>" + Ods_Text("Name") + Ods_Text("Code") +
              "</table:table-row><table:table-row>" + Ods_Text("Ann") +
              "<table:table-cell table:formula=\"of:=1+1\"/></table:table-row>"
              "<table:table-row><table:table-cell/><table:table-cell table:formula=\"of:=IF([.A3]="
              "&quot;&quot;;&quot;&quot;;[.A3])\"><text:p/></table:table-cell></table:table-row>"
              "<table:table-row>" +
              Ods_Text("Bo") +
              "<table:table-cell office:value-type=\"float\" office:value=\"7\"><text:p>7</text:p>"
              "</table:table-cell></table:table-row>",
          "<Row>" + Xml2003_Text("Name") + Xml2003_Text("Code") + "</Row><Row>" +
              Xml2003_Text("Ann") +
              "<Cell ss:Formula=\"=1+1\"/></Row><Row><Cell ss:Index=\"2\" "
              "ss:Formula=\"=IF(RC[-1]=&quot;&quot;,&quot;&quot;,RC[-1])\"><Data "
              "ss:Type=\"String\"/></Cell></Row><Row>" +
              Xml2003_Text("Bo") + "<Cell><Data ss:Type=\"Number\">7</Data></Cell></Row>"};
}

}  // namespace series_test
