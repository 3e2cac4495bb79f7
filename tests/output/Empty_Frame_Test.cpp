// The note every output gives for cards that went with an empty frame names each record
// with its own file and reason (records of one reason together): a print, an export and a
// mail run of records each of whose picture fails for another reason. A picture the reader
// cannot decode whole is named as a missing one is, never drawn in part.
#include "Mail_Test_Support.h"
#include "Output_Test_Support.h"

#include "output/Batch_Export.h"
#include "output/Mail_Sender.h"
#include "output/Print_Run.h"
#include "output/Record_Renderer.h"
#include "model/Sized_Picture_Reader.h"
#include "support/Watchdog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace output_test;

namespace {

// Shared by the three run tests: SetUp makes one good picture and four that fail for different
// reasons, and binds them to six records of the "Photos" series. Renderer draws those records, and
// Expected_Note gives the text each run must end with.
class Empty_Frame_Test : public test_support::Design_Test {
 protected:
  void SetUp() override {
    Design_Test::SetUp();
    // Every file below is made inside this folder, so a folder that could not be made would make
    // each later path meaningless.
    ASSERT_TRUE(folder.isValid());
    good = Save("good.png", Png_Of(QSize(200, 100)));
    missing = folder.filePath(QStringLiteral("gone.jpg"));
    // Text saved under a .jpg name: the reader must look at the content, not the extension, to say
    // it is not a picture.
    letter = Save("letter.jpg", "Dear Ann,\nthank you for the flowers.\n");
    // A PNG whose header says 65,535 x 15,000 pixels and that holds nothing more.
    auto be32 = [](quint32 v) {
      // Most significant byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D.
      const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
      return QByteArray(bytes, 4);
    };
    // The header's 13 data bytes, the length written before it: 4 for the width, 4 for the height
    // and these 5.
    const QByteArray ihdr =
        QByteArray("IHDR") + be32(65535) + be32(15000) + QByteArray("\x08\x02\0\0\0", 5);
    // Signature, length, type and data, then the CRC over type and data only (not the length). No
    // pixel data or end chunk follows, so only the header can be read. Its 65,535 x 15,000 =
    // 983,025,000 pixels are over the 250 million named in the note.
    huge = Save("huge.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(Crc32(ihdr)));
    // The first 30,000 bytes of a 1200 x 900 JPEG of a photo's grain.
    QImage photo(1200, 900, QImage::Format_RGB32);
    // Grain with little repetition keeps the JPEG large, so the assert below can show that 30,000
    // bytes stop well short of its end.
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x)
        photo.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x ^ y) % 256, (x * y) % 251));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Saved to memory, not to disk: only the cut part is ever written as a file.
    ASSERT_TRUE(photo.save(&buffer, "JPEG", 90));
    ASSERT_GT(jpeg.size(), 60000);
    // The cut keeps the JPEG's start but loses most of its picture data, so the reader fails only
    // partway through decoding.
    truncated = Save("truncated.jpg", jpeg.left(30000));

    // Record 1 is whole; records 2 and 6 name the missing file.
    records = {good, missing, letter, huge, truncated, missing};
    values.use_series = true;
    values.series.insert(QStringLiteral("Photos"), records);
    values.counted_series << QStringLiteral("Photos");
    // Called once the series and its counted name are set, so that the values take in the six
    // records.
    values.Recount();
  }

  // Failures are EXPECTs, not ASSERTs, so SetUp goes on and the later checks show which file was
  // wrong.
  QString Save(const char* name, const QByteArray& data) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(data), data.size());
    return path;
  }

  // The reflected polynomial 0xEDB88320 starts from all ones and is inverted at the end, as PNG's
  // chunk CRC is.
  static quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
      crc ^= quint8(c);
      // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
      // applied without a branch.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  }

  // A card of 100 x 50 points, its picture frame bound to the records' files.
  Record_Renderer Renderer() const {
    auto frame = std::make_shared<CRDImage>();
    frame->data_source_type = 1;
    frame->batch_list_name = QStringLiteral("Photos");
    frame->setBounds(QRectF(0, 0, 100, 50));
    Card_Side_Snapshot side;
    side.frame = QRectF(0, 0, 100, 50);
    side.resource_path = Resource_Path;
    side.graphics = {frame};
    // The same side serves as front and back, so either side draws the bound frame.
    return Record_Renderer(side, side, values, Barcode_Designer(), 144);
  }

  // The note the result gives, `done` being "printed", "exported" or "sent". The truncated
  // JPEG is damaged: it is named with what the reader says of it, never drawn half grey.
  QString Expected_Note(const QString& done) const {
    // The note must hold the reader's own words for the truncated file, so they are read here. The
    // two checks pin down that it fails, and why.
    Sized_Picture_Reader reader(truncated);
    EXPECT_TRUE(reader.Read().isNull());
    EXPECT_TRUE(reader.error().contains(QLatin1String("ends before its picture does")))
        << reader.error().toStdString();
    // 5 of 6 because only record 1 draws. Records sharing a reason share a line, in the order in
    // which each reason first appears.
    QStringList lines{QStringLiteral("5 of 6 cards were %1 with an empty frame:").arg(done),
                      QStringLiteral("records 2, 6: %1 cannot be read: No such file or "
                                     "directory.")
                          .arg(missing),
                      QStringLiteral("record 3: %1 cannot be read: it is not a picture.")
                          .arg(letter),
                      QStringLiteral("record 4: %1 was left out: it is a PNG of 65,535 x 15,000 "
                                     "pixels, more than the 250 million a PNG is read up to "
                                     "(every pixel is decoded, which would take too long): "
                                     "save it smaller, or as a JPEG.")
                          .arg(huge),
                      QStringLiteral("record 5: %1 cannot be read: %2.").arg(truncated, reader.error())};
    return lines.join(QLatin1Char('\n'));
  }

  QTemporaryDir folder;
  QString good, missing, letter, huge, truncated;
  QStringList records;
  Batch_Values values;
};

// On 400 x 300 paper with margins of 10, 3 columns of 100 and 2 rows of 50 take 310 x 120, so all
// six cards fit on one sheet.
TEST_F(Empty_Frame_Test, ThePrintNamesEachRecordWithItsOwnReason) {
  const test_support::Watchdog watchdog("a print of records with unreadable pictures");
  const Record_Renderer prototype = Renderer();
  Sheet_Job job;
  Sheet_Layout& l = job.layout;
  l.paper = QSizeF(400, 300);
  l.Left_Mar = l.Rite_Mar = l.Top_Mar = l.Bot_Mar = 10;
  l.Print_Row = 2;
  l.Print_Col = 3;
  l.Print_Card_Side = QStringLiteral("F");
  l.Print_Card_Algn = QStringLiteral("L");
  l.label_width = 100;
  l.label_hight = 50;
  l.Total_Label = l.Total_Label_Real = 6;
  QImage design(200, 100, QImage::Format_RGB32);
  design.fill(Qt::black);
  // A plain black design: the frame's picture comes only from the prototype renderer, record by
  // record.
  job.front_image = job.back_image = Card_Drawing(Picture(design, QSizeF(100, 50)));
  job.record_count = 6;
  auto pdf = std::make_unique<QPdfWriter>(folder.filePath(QStringLiteral("cards.pdf")));
  pdf->setPageLayout(QPageLayout(QPageSize(QSizeF(400, 300), QPageSize::Point),
                                 QPageLayout::Portrait, QMarginsF()));
  Print_Run run(std::move(job), &prototype, std::move(pdf), 2);
  run.start();
  run.waitForFinished();
  // The message is only checked for a run whose document was closed.
  ASSERT_TRUE(run.result().closed);
  EXPECT_EQ(Print_Result_Message(run.result(), QStringLiteral("Office")).toStdString(),
            (QStringLiteral("1 sheet was sent to the printer \"Office\".\n\n") +
             Expected_Note(QStringLiteral("printed")))
                .toStdString());
}

TEST_F(Empty_Frame_Test, TheExportNamesEachRecordWithItsOwnReason) {
  const test_support::Watchdog watchdog("an export of records with unreadable pictures");
  const Record_Renderer prototype = Renderer();
  QTemporaryDir out;
  Batch_Export_Options options;
  options.folder = out.path();
  // With three threads the cards are drawn out of order, yet the note must still name the records
  // in ascending order.
  options.threads = 3;
  Batch_Export run(prototype, options);
  run.start();
  run.waitForFinished();
  // A failed picture leaves an empty frame, not an unwritten card, so all 6 files count.
  EXPECT_EQ(run.result().written, 6) << "every card is written, some with an empty frame";
  EXPECT_EQ(Batch_Result_Message(run.result()).toStdString(),
            Expected_Note(QStringLiteral("exported")).toStdString());
}

TEST_F(Empty_Frame_Test, TheMailNamesEachRecordWithItsOwnReason) {
  const test_support::Watchdog watchdog("a mail run of records with unreadable pictures");
  mail_test::Smtp_Server server;
  Mail_Run_Settings settings;
  settings.mode = Mail_Mode::All_To_Every;
  settings.records = 6;
  settings.recipients = {QStringLiteral("ann@example.org")};
  settings.message.sender = mail_test::Login;
  settings.message.password = mail_test::Password;
  settings.message.server = QStringLiteral("127.0.0.1");
  settings.message.port = server.port_text();
  settings.message.ssl = QStringLiteral("N");
  settings.message.subject = QStringLiteral("Hello");
  // As the design window makes the cards of a run.
  auto renderer = std::make_shared<Record_Renderer>(Renderer());
  // The lambda owns the renderer through a shared_ptr, so the renderer lives as long as the
  // callback does. A side of 0 is the front and any other value the back.
  Mail_Sender run(settings, [renderer](int record, int side, QString* reason, QString* incomplete) {
    Render_Report report;
    Binding_Report binding;
    Picture picture = renderer->Render(record, side == 0 ? Card_Side::Front : Card_Side::Back,
                                       &report, &binding);
    // A reason is handed back only with a null picture. The binding's reason is always handed
    // back, so cards drawn with an empty frame are still reported.
    if (picture.isNull() && reason) *reason = report.reason;
    if (incomplete) *incomplete = binding.Reason();
    return picture;
  });
  run.start();
  run.waitForFinished();
  // The message is streamed on failure, so an unsent card shows why it was not sent.
  ASSERT_EQ(run.result().sent, 6) << Mail_Result_Message(run.result());
  EXPECT_EQ(Mail_Result_Message(run.result()).toStdString(),
            (Mail_Sent_Text + QStringLiteral("\n\n") + Expected_Note(QStringLiteral("sent")))
                .toStdString());
}

// Records of one reason stand together after the counts as before; with more records than
// are named, the note says how many more.
TEST(Empty_Frame_Paragraph, RecordsOfOneReasonStandTogether) {
  // Empty_Frame_Paragraph takes the count, a total of 9 and the first named records by their
  // 0-based index: {1, a} reads "record 2". With one reason, unnamed extras add "..."; with
  // several, "and N more cards": 5 - 2 named = 3.
  const QString a = QStringLiteral("/p/a.png cannot be read.");
  const QString b = QStringLiteral("/p/b.jpg cannot be read.");
  struct Case {
    const char* what;
    int count;
    std::vector<Record_Reason> first;
    const char* note;
  };
  const Case cases[] = {
      {"one reason", 2, {{1, a}, {4, a}},
       "2 of 9 cards were printed with an empty frame (records 2, 5): /p/a.png cannot be read."},
      {"one reason, more than named", 3, {{1, a}, {4, a}},
       "3 of 9 cards were printed with an empty frame (records 2, 5, ...): /p/a.png cannot be "
       "read."},
      {"two reasons", 3, {{1, a}, {2, b}, {4, a}},
       "3 of 9 cards were printed with an empty frame:\nrecords 2, 5: /p/a.png cannot be "
       "read.\nrecord 3: /p/b.jpg cannot be read."},
      {"two reasons, more than named", 5, {{1, b}, {2, a}},
       "5 of 9 cards were printed with an empty frame:\nrecord 2: /p/b.jpg cannot be "
       "read.\nrecord 3: /p/a.png cannot be read.\nand 3 more cards."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Empty_Frame_Paragraph(c.count, 9, c.first, QStringLiteral("printed")),
              QString::fromUtf8(c.note))
        << c.what;
}

}  // namespace
