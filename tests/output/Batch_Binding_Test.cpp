// Batch record binding: which sources a design uses, the record count, and what record i
// writes into texts, pictures and barcodes, over real series files.

#include "output/Batch_Binding.h"

#include "Output_Test_Support.h"
#include "canvas/CRDRenderingView.h"
#include "model/Shape_Control.h"
#include "platform/Scripted_Platform.h"
#include "support/Barcode_Decoders.h"

#include <QPainter>

using namespace output_test;

namespace {

class Batch_Binding : public test_support::Design_Test {
 protected:
  void SetUp() override {
    Design_Test::SetUp();
    Write_Series("Three", "a\nb\nc\n");
    Write_Series("Five", "1\n2\n3\n4\n5\n");
    Write_Series("Blank", "  \n\n");
    for (int r = 0; r < 4; ++r)
      sheet.append({{"Extension", QString::number(r + 1)},
                    {"Column1", QStringLiteral("row%1").arg(r + 1)}});
  }
  Data_Table_Rows sheet;
  platform::Scoped_Scripted_Platform platform;
};

TEST_F(Batch_Binding, ChecksCountsAndValuesOfTheRecords) {
  auto text = [](int source, const QString& series = {}, int column = 0) {
    return Bound<CRDText>(source, series, column);
  };
  struct Expect {
    int record;
    int graphic;  // index into the front list, or 100 + index into the back list
    const char* value;
  };
  struct Case {
    const char* what;
    Graphic_List front, back;
    bool two_sided;
    bool sheet;
    bool use_series, use_sheet;
    int total;
    std::vector<Expect> values;
  };
  auto shape = std::make_shared<Shape_Control>();
  shape->data_source_type = 1;
  shape->batch_list_name = QStringLiteral("Five");
  auto stale = text(1, "Five");
  stale->batch_list_index = 0;  // the position "Blank" has now: the name decides
  const Case cases[] = {
      {"a binding on the back only, two-sided", {text(0)}, {text(1, "Three")}, true, true,
       true, false, 3, {{2, 100, "c"}}},
      {"a binding on the back only, front-only card", {text(0)}, {text(1, "Three")}, false, true,
       false, false, 0, {}},
      {"series on both sides of a front-only card: the front's count, each side its values",
       {text(1, "Three")}, {text(1, "Five")}, false, true, true, false, 3,
       {{2, 0, "c"}, {2, 100, "3"}, {0, 100, "1"}}},
      {"series of 3 and 5 and a sheet of 4: the longest counts; past its end a source is empty",
       {text(1, "Three"), text(1, "Five"), text(2, {}, 1), text(2, {}, 0)}, {}, false, true,
       true, true, 5,
       {{0, 0, "a"}, {3, 0, ""}, {4, 1, "5"}, {3, 2, "row4"}, {4, 2, ""}, {2, 3, "3"}}},
      {"a series without values gives no records", {text(1, "Blank")}, {}, false, true, false,
       false, 0, {}},
      {"a missing series gives no records and empty values", {text(1, "Gone"), text(1, "Three")},
       {}, false, true, true, false, 3, {{1, 0, ""}, {1, 1, "b"}}},
      {"a shape bound to a series is neither counted nor written", {shape}, {}, false, true,
       false, false, 0, {}},
      {"a stale series position: the series of the name is used", {stale}, {}, false, true, true,
       false, 5, {{3, 0, "4"}}},
      {"a spreadsheet without rows is not in use", {text(2, {}, 1)}, {}, false, false, false,
       false, 0, {}},
  };
  Barcode_Designer designer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Batch_Values values =
        Batch_Check(c.front, c.back, c.two_sided, c.sheet ? sheet : Data_Table_Rows{});
    EXPECT_EQ(values.use_series, c.use_series);
    EXPECT_EQ(values.use_sheet, c.use_sheet);
    EXPECT_EQ(values.total, c.total);
    for (const Expect& e : c.values) {
      SCOPED_TRACE(testing::Message() << "record " << e.record << ", graphic " << e.graphic);
      const Graphic_List& side = e.graphic >= 100 ? c.back : c.front;
      Assign_Batch_Values(side, e.record, values, designer);
      EXPECT_EQ(Text_Of(side[size_t(e.graphic % 100)]), QString::fromUtf8(e.value));
    }
  }
  EXPECT_TRUE(platform.messages.isEmpty()) << platform.messages;
}

// A bound series that gives no values because it is gone (or cannot be read) is named for
// the outputs with the objects bound to it on the sides in play; an empty series, a "Series"
// choice without a series, and the back of a card with a front only are not.
TEST_F(Batch_Binding, SeriesThatAreGoneAreNamedWithTheirObjects) {
  Write_Series("Latin1", "Anna\nB\xE9n\n");
  auto text = Bound<CRDText>(1, "Gone");
  text->Text_contents()->replaceCharacters(QStringLiteral("Anna Smith\nsecond line"));
  auto picture = Bound<CRDImage>(1, "Gone");
  picture->Set_Control_File_path(QStringLiteral("/photos/old.png"));
  auto barcode = Bound_Barcode("Code 128", "Gone");
  auto blank_text = Bound<CRDText>(1, "Gone");
  // Four texts alike, told apart by their places, and a picture frame that shows the sample
  // picture: it has no picture of its own.
  Graphic_List anns;
  for (const QPointF at : {QPointF(0, 0), QPointF(100, 0), QPointF(0, 50), QPointF(100, 50)}) {
    anns.push_back(Bound<CRDText>(1, "Gone", 0, QRectF(at, QSizeF(90, 40))));
    anns.back()->Text_contents()->replaceCharacters(QStringLiteral("Ann"));
  }
  auto empty_frame = Bound<CRDImage>(1, "Gone");
  empty_frame->_file_path = Resource_Path + QStringLiteral("/no.png");
  const QString gone = QStringLiteral(
      "The Batch Processing Series \"Gone\" gives no values: there is no such series: it was "
      "deleted or renamed, or it is on the computer where the design was made.\nBound to it: ");
  struct Case {
    const char* what;
    Graphic_List front, back;
    bool two_sided;
    QStringList named;
  };
  const Case cases[] = {
      {"a gone series bound by a text, a picture and a barcode",
       {text, picture, barcode, Bound<CRDText>(1, "Three")},
       {},
       false,
       {gone + "the text \"Anna Smith\" on the front, the picture \"old.png\" on the front, a "
               "barcode on the front."}},
      {"four texts alike and a picture frame with no picture",
       {anns[0], anns[1], anns[2], anns[3], empty_frame},
       {},
       false,
       {gone + "the text \"Ann\" on the front, 0 mm from the left and 0 mm from the top; the "
               "text \"Ann\" on the front, 35.3 mm from the left and 0 mm from the top; the "
               "text \"Ann\" on the front, 0 mm from the left and 17.6 mm from the top; the "
               "text \"Ann\" on the front, 35.3 mm from the left and 17.6 mm from the top; a "
               "picture frame with no picture on the front."}},
      {"on the back of a two-sided card",
       {Bound<CRDText>(1, "Three")},
       {blank_text},
       true,
       {gone + "a text on the back."}},
      {"on the back of a card with a front only",
       {Bound<CRDText>(1, "Three")},
       {blank_text},
       false,
       {}},
      {"a series that cannot be read",
       {Bound<CRDText>(1, "Latin1")},
       {},
       false,
       {"The Batch Processing Series \"Latin1\" gives no values: " +
        QDir::toNativeSeparators(Series_Path("Latin1")) +
        " is not encoded in UTF-8: it holds bytes that are no UTF-8 character.\nBound to it: a "
        "text on the front."}},
      {"an empty series, and \"Series\" chosen without a series",
       {Bound<CRDText>(1, "Blank"), Bound<CRDText>(1, QString())},
       {},
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Batch_Values values = Batch_Check(c.front, c.back, c.two_sided, {});
    EXPECT_EQ(values.unusable_series, c.named);
    const QString refusal = values.Unusable_Series_Refusal();
    if (c.named.isEmpty())
      EXPECT_TRUE(refusal.isEmpty()) << refusal;
    else
      EXPECT_EQ(refusal, c.named.join("\n\n") +
                             "\n\nPut the series back or mend it, or give these objects another "
                             "series or the source \"Manual\", then try again.");
  }
}

TEST_F(Batch_Binding, AClearedSourceLeavesItsGraphicsAsTheyAre) {
  auto by_series = Bound<CRDText>(1, "Three");
  by_series->Text_contents()->replaceCharacters(QStringLiteral("typed"));
  auto by_sheet = Bound<CRDText>(2, {}, 1);
  const Graphic_List front{by_series, by_sheet};
  Batch_Values values = Batch_Check(front, {}, false, sheet);
  ASSERT_EQ(values.total, 4);
  values.use_series = false;  // the user unticked the series
  values.Recount();
  EXPECT_EQ(values.total, 4);
  Barcode_Designer designer;
  Assign_Batch_Values(front, 2, values, designer);
  EXPECT_EQ(Text_Of(by_series), QStringLiteral("typed"));
  EXPECT_EQ(Text_Of(by_sheet), QStringLiteral("row3"));
}

TEST_F(Batch_Binding, PicturesLoadTheirPathAndBarcodesKeepTheirOwnSymbology) {
  const QString red = QDir(Data_Folder_Path).filePath("red.png");
  QImage pixels(8, 4, QImage::Format_ARGB32);
  pixels.fill(Qt::red);
  ASSERT_TRUE(pixels.save(red));
  Write_Series("Pictures", (red + "\n/nowhere/missing.png\n").toUtf8());
  Write_Series("Codes", "12345678\n\n");
  auto picture = Bound<CRDImage>(1, "Pictures");
  auto code128 = Bound_Barcode("Code 128", "Codes");
  auto qr = Bound_Barcode("QR Code", "Codes");
  const Graphic_List front{picture, code128, qr};
  const Batch_Values values = Batch_Check(front, {}, false, {});
  ASSERT_EQ(values.total, 2);
  Barcode_Designer designer;
  Assign_Batch_Values(front, 0, values, designer);
  EXPECT_EQ(picture->FilePath(), red);
  EXPECT_EQ(static_cast<CRDImage&>(*picture)._contents.image().size(), QSize(8, 4));
  const QImage linear = static_cast<CRDBarcode&>(*code128).Shown_Picture().image();
  const QImage square = static_cast<CRDBarcode&>(*qr).Shown_Picture().image();
  ASSERT_FALSE(linear.isNull());
  ASSERT_FALSE(square.isNull());
  EXPECT_GT(linear.width(), 2 * linear.height()) << "Code 128 stays linear";
  EXPECT_NEAR(double(square.width()) / square.height(), 1.0, 0.25) << "QR stays square";
  const auto decoded = test_support::Decode(test_support::Decoder::ZXing, square);
  ASSERT_TRUE(decoded.ran) << decoded.log;
  EXPECT_EQ(decoded.data, QByteArray("12345678"));

  // Record 1: the picture cannot be read, the value is empty: no picture, no barcodes.
  Assign_Batch_Values(front, 1, values, designer);
  EXPECT_EQ(picture->FilePath(), QStringLiteral("/nowhere/missing.png"));
  EXPECT_TRUE(static_cast<CRDImage&>(*picture)._contents.isNull());
  EXPECT_TRUE(code128->_barcode_image.isNull());
  EXPECT_TRUE(qr->_barcode_image.isNull());
}

// A series keeps the line breaks of a spreadsheet cell as line separators (U+2028): a
// barcode bound to it encodes each as the line feed its symbology takes, which the decoders
// read back; a card's text shows the same lines.
TEST_F(Batch_Binding, ALineSeparatorOfAValueIsALineFeedInItsBarcode) {
  Write_Series("Lines", QStringLiteral("Ada\u2028Lovelace\nBob\n").toUtf8());
  using test_support::Decoder;
  const struct {
    const char* symbology;
    Decoder decoder;
    QStringList arguments;
  } cases[] = {
      {"QR Code", Decoder::ZXing, {"-format", "QRCode"}},
      {"PDF417", Decoder::ZXing, {"-format", "PDF417"}},
      {"DataMatrix", Decoder::Dmtx, {}},
      {"Code 128", Decoder::Zbar, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbology);
    auto barcode = Bound_Barcode(QString::fromLatin1(c.symbology), "Lines");
    auto text = Bound<CRDText>(1, "Lines");
    const Graphic_List front{barcode, text};
    const Batch_Values values = Batch_Check(front, {}, false, {});
    ASSERT_EQ(values.total, 2);
    Barcode_Designer designer;
    Binding_Report report;
    Assign_Batch_Values(front, 0, values, designer, nullptr, &report);
    EXPECT_EQ(Text_Of(text), QStringLiteral("Ada\u2028Lovelace"));
    const QImage picture = static_cast<CRDBarcode&>(*barcode).Shown_Picture().image();
    ASSERT_FALSE(picture.isNull()) << report.Reason().toStdString();
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, picture);
    const auto decoded = test_support::Decode(c.decoder, flat, c.arguments);
    ASSERT_TRUE(decoded.ran) << decoded.log.toStdString();
    EXPECT_EQ(decoded.data, QByteArray("Ada\nLovelace")) << decoded.log.toStdString();
  }
}

// A worker paints its barcode pictures in rasters it keeps from card to card, while the
// cards made before may still hold theirs (a card waits to be encoded or printed). Every
// card keeps the barcodes of its own record, each at its own size: two Code 128 barcodes of
// one width (values of one length) and two heights, the tall one without a value on the
// third record, each card held until the next one is made. Each picture is the one a
// designer of its own draws for the value, and zbarimg reads the value from it.
TEST_F(Batch_Binding, EachCardKeepsItsOwnRecordsBarcodesWhileTheWorkerDrawsOn) {
  Write_Series("Tall", "T-0001\nT-0002\n\nT-0004\nT-0005\n");
  Write_Series("Short", "S-0001\nS-0002\nS-0003\nS-0004\nS-0005\n");
  auto tall = Bound_Barcode("Code 128", "Tall");
  auto low = Bound_Barcode("Code 128", "Short");
  tall->linear_height_val = 3;  // cm
  low->linear_height_val = 1.5;
  const Graphic_List front{tall, low};
  const Batch_Values values = Batch_Check(front, {}, false, {});
  ASSERT_EQ(values.total, 5);
  const auto shown = [](const std::shared_ptr<CRDGraphic>& g) {
    return g->_barcode_image;
  };
  // What a designer of its own draws for the graphic and value (null for no value).
  const auto alone = [](const std::shared_ptr<CRDGraphic>& g, const QString& value) {
    Barcode_Designer designer;
    designer.Set_Barcode_Prop_To_Control(g);
    return designer.Get_Image_From_Val(value, g->header_val, g->footer_val);
  };
  ASSERT_EQ(alone(tall, "T-0001").image().width(), alone(low, "S-0001").image().width());
  ASSERT_GT(alone(tall, "T-0001").image().height(), alone(low, "S-0001").image().height());

  Barcode_Designer designer;  // the worker's
  struct Card {
    Picture tall, low;
  };
  std::vector<Card> cards;
  const auto check = [&](int record, const Card& card) {
    SCOPED_TRACE(testing::Message() << "record " << record);
    const struct {
      const char* which;
      const std::shared_ptr<CRDGraphic>& graphic;
      const Picture& picture;
    } pictures[] = {{"tall", tall, card.tall}, {"low", low, card.low}};
    for (const auto& p : pictures) {
      SCOPED_TRACE(p.which);
      QString value;
      ASSERT_TRUE(values.Value_For(*p.graphic, record, &value));
      const Picture expected = alone(p.graphic, value);
      ASSERT_EQ(p.picture.isNull(), expected.isNull());
      if (expected.isNull()) continue;
      EXPECT_EQ(p.picture.image().size(), expected.image().size());
      EXPECT_EQ(p.picture.size(), expected.size());
      EXPECT_TRUE(p.picture.image() == expected.image()) << "another picture than its value's";
      const auto decoded = test_support::Decode(test_support::Decoder::Zbar, p.picture.image());
      ASSERT_TRUE(decoded.ran) << decoded.log.toStdString();
      EXPECT_EQ(QString::fromLatin1(decoded.data), value);
    }
  };
  for (int record = 0; record < values.total; ++record) {
    Assign_Batch_Values(front, record, values, designer);
    cards.push_back({shown(tall), shown(low)});
    // The card before is let go once this one is made: its rasters are free for the next.
    if (record > 0) {
      check(record - 1, cards[size_t(record - 1)]);
      cards[size_t(record - 1)] = {};
    }
  }
  check(values.total - 1, cards.back());
}

// A bound barcode whose record makes no barcode (a value its symbology cannot encode, no
// value) leaves its frame empty on a card picture, where the canvas shows the sample; the
// binding report names why, with the value.
TEST_F(Batch_Binding, ABarcodeWithoutABarcodeLeavesAnEmptyFrameAndIsNamed) {
  Write_Series("Codes", QStringLiteral("OK-1\n\nNo-\u00e9\n").toUtf8());
  auto code128 = Bound_Barcode("Code 128", "Codes");
  code128->setBounds(QRectF(10, 10, 160, 70));
  const Graphic_List front{code128};
  const Batch_Values values = Batch_Check(front, {}, false, {});
  ASSERT_EQ(values.total, 3);
  Card_Side_Snapshot card;
  card.side.Card_border_chk = false;
  card.frame = QRectF(0, 0, 200, 100);
  card.resource_path = Resource_Path;
  card.graphics = front;
  const struct {
    int record;
    const char* reason;  // "" for a barcode made
  } cases[] = {
      {0, ""},
      {1, "The Code 128 barcode has no value."},
      {2, "The value \"No-\u00e9\" cannot be encoded as Code 128."},
  };
  Barcode_Designer designer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    Binding_Report report;
    Assign_Batch_Values(front, c.record, values, designer, nullptr, &report);
    EXPECT_EQ(report.barcode_not_encoded, QString::fromUtf8(c.reason));
    EXPECT_EQ(report.Reason(), QString::fromUtf8(c.reason));
    EXPECT_TRUE(report.barcode_failure.isEmpty());
    // The card picture: dark bars in the frame, or nothing but the white card.
    const QImage picture = Render_Card_Picture(card, 72).image();
    int dark = 0;
    for (int y = 12; y < 78; ++y)
      for (int x = 12; x < 168; ++x) dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_EQ(dark > 0, *c.reason == 0) << dark;
    // The canvas, painting outside a card picture, shows the sample instead of nothing.
    EXPECT_FALSE(static_cast<CRDBarcode&>(*code128).Shown_Picture().isNull());
  }
}

// At a card picture's resolution a bound picture is read at its frame's pixels, each way
// on its own unless it is turned by a fraction of a right angle or filtered in its own
// pixels, and never larger than it is; the cache keeps it at that size and gives it to the
// next record naming the file.
TEST_F(Batch_Binding, AtACardsResolutionPicturesAreReadAtTheirFramesPixels) {
  const QString path = QDir(Data_Folder_Path).filePath("wide.png");
  QImage pixels(400, 200, QImage::Format_RGB32);
  pixels.fill(Qt::red);
  ASSERT_TRUE(pixels.save(path));
  Write_Series("Wide", (path + "\n" + path + "\n").toUtf8());
  const struct {
    const char* what;
    QRectF frame;  // points, drawn at 144 dpi: twice as many pixels
    float turn, blur;
    QSize at;
    double pixel_scale;
  } cases[] = {
      {"a frame of 100 x 40 pixels", {0, 0, 50, 20}, 0, 0, {100, 40}, 1},
      {"turned a quarter: the frame's height across", {0, 0, 50, 20}, 90, 0, {40, 100}, 1},
      {"a frame larger than the picture", {0, 0, 400, 50}, 180, 0, {400, 100}, 1},
      {"turned 30 degrees: its proportions kept", {0, 0, 50, 20}, 30, 0, {90, 45}, 90 / 400.0},
      {"blurred: its proportions kept", {0, 0, 50, 20}, 0, 4, {100, 50}, 0.25},
  };
  Barcode_Designer designer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto graphic = Bound<CRDImage>(1, "Wide", 0, c.frame);
    graphic->rotate_image = c.turn;
    graphic->blr_val = c.blur;
    auto& picture = static_cast<CRDImage&>(*graphic);
    const Graphic_List front{graphic};
    const Batch_Values values = Batch_Check(front, {}, false, {});
    Picture_File_Cache cache;
    Assign_Batch_Values(front, 0, values, designer, &cache, nullptr, nullptr, nullptr, 144);
    const QImage first = picture._contents.image();
    EXPECT_EQ(first.size(), c.at);
    EXPECT_EQ(first.pixelColor(c.at.width() / 2, c.at.height() / 2), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(picture._pixel_scale, c.pixel_scale);
    EXPECT_EQ(cache.bytes(), first.sizeInBytes());
    Assign_Batch_Values(front, 1, values, designer, &cache, nullptr, nullptr, nullptr, 144);
    EXPECT_EQ(picture._contents.image().cacheKey(), first.cacheKey()) << "read once";
  }
}

}  // namespace

// Records naming the same picture files read each once; a file that changes is read anew,
// and the cache keeps to its size, the oldest picture given up first.
TEST_F(Batch_Binding, PictureFilesAreReadOnceWhileTheyStayAsTheyWere) {
  const QString path = QDir(Data_Folder_Path).filePath("card.png");
  auto save = [&](QColor colour, QSize size) {
    QImage pixels(size, QImage::Format_ARGB32);
    pixels.fill(colour);
    pixels.setPixel(size.width() - 1, size.height() - 1, qRgb(size.width(), 0, 0));
    ASSERT_TRUE(pixels.save(path));
  };
  save(Qt::red, {8, 4});
  Write_Series("Pictures", (path + "\n" + path + "\n/nowhere/missing.png\n").toUtf8());
  auto picture = Bound<CRDImage>(1, "Pictures");
  const Graphic_List front{picture};
  const Batch_Values values = Batch_Check(front, {}, false, {});
  Barcode_Designer designer;
  Picture_File_Cache cache;
  auto contents = [&] { return static_cast<CRDImage&>(*picture)._contents.image(); };

  Assign_Batch_Values(front, 0, values, designer, &cache);
  const QImage first = contents();
  const qint64 first_size = QFileInfo(path).size();
  EXPECT_EQ(first.pixelColor(0, 0), QColor(Qt::red));
  Assign_Batch_Values(front, 1, values, designer, &cache);
  EXPECT_EQ(contents().cacheKey(), first.cacheKey()) << "the same file is not read again";
  EXPECT_EQ(picture->FilePath(), path);

  // Another file size: the file is seen to have changed (file times may not, within one
  // tick of the clock).
  save(Qt::blue, {40, 30});
  ASSERT_NE(QFileInfo(path).size(), first_size);
  Assign_Batch_Values(front, 0, values, designer, &cache);
  EXPECT_EQ(contents().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(cache.bytes(), contents().sizeInBytes());

  Assign_Batch_Values(front, 2, values, designer, &cache);
  EXPECT_EQ(picture->FilePath(), QStringLiteral("/nowhere/missing.png"));
  EXPECT_TRUE(contents().isNull());

  // Room for one picture: the second file's picture takes the first one's place.
  const QString other = QDir(Data_Folder_Path).filePath("other.png");
  QImage pixels(9, 4, QImage::Format_ARGB32);
  pixels.fill(Qt::green);
  ASSERT_TRUE(pixels.save(other));
  Picture_File_Cache small(Picture::fromFile(path).image().sizeInBytes());
  EXPECT_FALSE(small.Picture_Of(path).isNull());
  EXPECT_EQ(small.Picture_Of(other).image().pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(small.bytes(), Picture::fromFile(other).image().sizeInBytes());
}
