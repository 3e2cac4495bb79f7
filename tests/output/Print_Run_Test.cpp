// Print jobs painted off the GUI thread: sheets of records rendered by workers, painted in
// order into a PDF and read back with pdfinfo and pdftoppm; Stop between sheets; the
// message after a job.

#include "Output_Test_Support.h"
#include "canvas/ImageProcesser.h"
#include "output/Print_Run.h"
#include "output/Record_Renderer.h"
#include "platform/Thread_Handover.h"
#include "platform/Whole_File.h"
#include "platform/Worker_Runs.h"
#include "support/Memory_Limit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPdfWriter>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace output_test;

namespace {

// Record r's picture is one colour, distinct for each record and side.
QColor Record_Color(int record, Card_Side side) {
  return QColor(side == Card_Side::Front ? 30 : 220, 6 * record % 256, 90 + 2 * record % 160);
}

// Values of one series, as a run binds them.
Batch_Values One_Series(const QString& name, const QStringList& values) {
  Batch_Values bound;
  bound.use_series = true;
  bound.series.insert(name, values);
  bound.Recount();
  return bound;
}

// A graphic of the kind in `bounds`, bound to the series.
template <class Kind>
std::shared_ptr<Kind> Bound_To(const QString& series, const QRectF& bounds) {
  auto graphic = std::make_shared<Kind>();
  graphic->data_source_type = 1;
  graphic->batch_list_name = series;
  graphic->setBounds(bounds);
  return graphic;
}

// A card side of `frame` points holding the graphics (index 0 in front).
Card_Side_Snapshot Side_With(Graphic_List graphics, const QRectF& frame = QRectF(0, 0, 100, 50)) {
  Card_Side_Snapshot side;
  side.frame = frame;
  side.resource_path = Resource_Path;
  side.graphics = std::move(graphics);
  return side;
}

class Print_Run_Test : public test_support::Design_Test {
 protected:
  void SetUp() override {
    Design_Test::SetUp();
    ASSERT_TRUE(folder.isValid());
  }

  // Front and back: a picture over the whole card (100 x 50 points), bound to a series of
  // one-colour picture files, one per record.
  Record_Renderer Renderer(int records) {
    Batch_Values values;
    values.use_series = true;
    for (Card_Side side : {Card_Side::Front, Card_Side::Back}) {
      QStringList files;
      for (int r = 0; r < records; ++r) {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Record_Color(r, side));
        files << folder.filePath(QStringLiteral("%1-%2.png").arg(int(side)).arg(r));
        EXPECT_TRUE(image.save(files.last()));
      }
      values.series.insert(side == Card_Side::Front ? QStringLiteral("Fronts") : QStringLiteral("Backs"),
                           files);
    }
    values.Recount();
    const QRectF card(0, 0, 100, 50);
    return Record_Renderer(Side_With({Bound_To<CRDImage>(QStringLiteral("Fronts"), card)}),
                           Side_With({Bound_To<CRDImage>(QStringLiteral("Backs"), card)}), values,
                           Barcode_Designer(), 144);
  }

  // Paper 400 x 300 points, margins 10, cells of 100 x 50 (two cards across for "BOTH").
  static Sheet_Job Job(int rows, int columns, int total, int records, const char* side = "F") {
    Sheet_Job job;
    Sheet_Layout& l = job.layout;
    l.paper = QSizeF(400, 300);
    l.Left_Mar = l.Rite_Mar = l.Top_Mar = l.Bot_Mar = 10;
    l.Print_Row = rows;
    l.Print_Col = columns;
    l.Print_Card_Side = QString::fromLatin1(side);
    l.Print_Card_Algn = QStringLiteral("L");
    l.label_width = l.Both() ? 200 : 100;
    l.label_hight = 50;
    l.Total_Label = l.Total_Label_Real = total;
    QImage design(200, 100, QImage::Format_RGB32);
    design.fill(Qt::black);
    job.front_image = job.back_image = Card_Drawing(Picture(design, QSizeF(100, 50)));
    job.record_count = records;
    return job;
  }

  std::unique_ptr<QPagedPaintDevice> Pdf(const QString& name) {
    auto writer = std::make_unique<QPdfWriter>(folder.filePath(name));
    writer->setResolution(300);
    writer->setPageLayout(QPageLayout(QPageSize(QSizeF(400, 300), QPageSize::Point),
                                      QPageLayout::Portrait, QMarginsF()));
    return writer;
  }

  // The pages of a PDF at one pixel a point.
  QList<QImage> Pages(const QString& name) {
    const QString pdf = folder.filePath(name);
    const QString prefix = folder.filePath(name + QStringLiteral("-page"));
    const auto made =
        test_support::Run_Program("pdftoppm", {"-r", "72", "-png", pdf, prefix});
    EXPECT_EQ(made.exit_code, 0) << made.err.constData();
    QList<QImage> pages;
    for (const QString& file : QDir(folder.path())
                                   .entryList({name + QStringLiteral("-page-*.png")}, QDir::Files,
                                              QDir::Name))
      pages << QImage(folder.filePath(file)).convertToFormat(QImage::Format_RGB32);
    return pages;
  }

  int Page_Count(const QString& name) {
    const auto info = test_support::Run_Program("pdfinfo", {folder.filePath(name)});
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(QString::fromUtf8(info.out));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  }

  // Runs the job to its end, which sends one sheet whole: the job closed, no sheet failed.
  static const Print_Run_Result& Run_One_Sheet(Print_Run& run) {
    run.start();
    run.waitForFinished();
    const Print_Run_Result& result = run.result();
    EXPECT_TRUE(result.closed);
    EXPECT_EQ(result.sent, 1);
    EXPECT_EQ(result.failure_count, 0) << result.failures.join("|");
    return result;
  }

  // What pdfimages lists for a PDF of the folder, below its two heading lines: one line a
  // picture placed (or its soft mask).
  QStringList Pdf_Images(const QString& name) {
    const auto images = test_support::Run_Program("pdfimages", {"-list", folder.filePath(name)});
    EXPECT_EQ(images.exit_code, 0) << images.err.constData();
    return QString::fromUtf8(images.out).split(u'\n', Qt::SkipEmptyParts).mid(2);
  }

  // The colour in the middle of the card whose top-left corner is at column c, row r.
  static QColor Card_At(const QImage& page, int row, int column, int width = 100) {
    return page.pixelColor(10 + column * width + 50, 10 + row * 50 + 25);
  }

  QTemporaryDir folder;
};

TEST_F(Print_Run_Test, WorkersRenderTheRecordsOfEverySheetInOrder) {
  struct Case {
    const char* what;
    const char* side;
    int rows, columns, total, records, threads;
    int sheets;
    qint64 held_pixels = 0;  // the limit of bound pictures held, 0 for the default
  };
  const Case cases[] = {
      {"fronts on 2 x 2, one free cell at the end", "F", 2, 2, 7, 7, 3, 2},
      {"backs, one worker, more cards than records", "B", 1, 3, 8, 5, 1, 3},
      {"both sides left and right", "BOTH", 3, 1, 5, 5, 8, 2},
      {"the design without records", "F", 2, 2, 3, 0, 0, 1},
      {"every record's pictures over the limit: one at a time, as printed", "BOTH", 3, 1, 11,
       11, 4, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString pdf = QStringLiteral("%1.pdf").arg(&c - cases);
    const Record_Renderer prototype = Renderer(std::max(1, c.records));
    Print_Run run(Job(c.rows, c.columns, c.total, c.records, c.side),
                  c.records > 0 ? &prototype : nullptr, Pdf(pdf), c.threads);
    EXPECT_EQ(run.Sheet_Count(), c.sheets);
    if (c.held_pixels > 0) run.Set_Held_Pixels_Limit(c.held_pixels);
    run.start();
    run.waitForFinished();
    const Print_Run_Result& result = run.result();
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.closed);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.sent, c.sheets);
    EXPECT_EQ(result.failure_count, 0) << result.failures.join("|");
    const QList<QImage> pages = Pages(pdf);
    ASSERT_EQ(pages.size(), c.sheets);
    const int per_sheet = c.rows * c.columns;
    const bool both = QString::fromLatin1(c.side) == QLatin1String("BOTH");
    for (int card = 0; card < c.sheets * per_sheet; ++card) {
      const QImage& page = pages[card / per_sheet];
      const int row = card % per_sheet / c.columns, column = card % c.columns;
      const QColor at = Card_At(page, row, column, both ? 200 : 100);
      QColor want = Qt::white;  // past the cards or the records: a free cell
      if (card < c.total && c.records == 0) want = Qt::black;
      else if (card < std::min(c.total, c.records))
        want = Record_Color(card, c.side[0] == 'B' && !both ? Card_Side::Back : Card_Side::Front);
      EXPECT_TRUE(Near(at, want, 3)) << "card " << card << ": " << at << " not " << want;
      if (both && card < c.records) {
        EXPECT_TRUE(Near(page.pixelColor(10 + 150, 10 + row * 50 + 25),
                         Record_Color(card, Card_Side::Back), 3))
            << "back of card " << card;
      }
    }
  }
}

// Stop between sheets: the sheet being painted is finished and the job holds whole sheets
// only. Stop comes while sheet N is being painted: stop() from the painting thread itself,
// or the progress sheet's question, which holds the next sheet until it is answered on the
// GUI thread (so the event loop must turn while the job runs for the job to end at all).
TEST_F(Print_Run_Test, StopEndsTheJobAfterTheSheetBeingPainted) {
  struct Case {
    const char* what;
    int stop_at_sheet;
    bool from_progress_sheet;  // Stop_SMS_Sending_Now, as the progress sheet's Yes sets it
  };
  const Case cases[] = {
      {"stop() during the third sheet", 3, false},
      {"the progress sheet's Stop during the first sheet", 1, true},
      {"the progress sheet's Stop during the fifth sheet", 5, true},
  };
  const Record_Renderer prototype = Renderer(120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString pdf = QStringLiteral("stop%1.pdf").arg(c.stop_at_sheet);
    Print_Run run(Job(2, 3, 120, 120), &prototype, Pdf(pdf), 2);
    ASSERT_EQ(run.Sheet_Count(), 20);
    QObject gui;  // the GUI thread's side
    bool answered = false;
    int sheets_seen_on_gui = 0, seen_when_finished = -1;
    QObject::connect(&run, &Print_Run::sheetBegun, &gui, [&](int) { ++sheets_seen_on_gui; });
    QObject::connect(&run, &Print_Run::finished, &gui,
                     [&] { seen_when_finished = sheets_seen_on_gui; });
    QObject::connect(
        &run, &Print_Run::sheetBegun, &run,
        [&](int sheet) {
          if (sheet != c.stop_at_sheet) return;
          if (!c.from_progress_sheet) {
            run.stop();
            return;
          }
          Stop_Question_Open = true;  // Stop pressed: the question is open
          platform::Post_To_Main([&] {
            answered = true;
            Stop_SMS_Sending_Now = true;  // the answer: Yes
            Stop_Question_Open = false;
          });
        },
        Qt::DirectConnection);
    run.start();
    run.waitForFinished();
    Stop_SMS_Sending_Now = false;
    Stop_Question_Open = false;
    const Print_Run_Result& result = run.result();
    EXPECT_EQ(answered, c.from_progress_sheet);
    EXPECT_GE(seen_when_finished, 1) << "a sheet's progress reached the GUI thread before the end";
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(result.closed);
    EXPECT_EQ(result.sent, c.stop_at_sheet);
    const QList<QImage> pages = Pages(pdf);
    ASSERT_EQ(Page_Count(pdf), result.sent);
    ASSERT_EQ(pages.size(), result.sent);
    // The last sheet sent is whole: all six cards of their records.
    const QImage& last = pages.last();
    for (int cell = 0; cell < 6; ++cell)
      EXPECT_TRUE(Near(Card_At(last, cell / 3, cell % 3),
                       Record_Color((result.sent - 1) * 6 + cell, Card_Side::Front), 3))
          << "cell " << cell << " of the last sheet";
  }
}

// Stop while the records of the sheet being painted wait for room to read their pictures
// (another reading holds the whole budget): the sheet is finished all the same once the room
// comes, every card with its picture, and it is the last one sent. Only the end of the
// program gives such waits up (below); a stop that did would send the sheet with empty frames.
TEST_F(Print_Run_Test, AStopWhileTheSheetsPicturesWaitForRoomSendsTheSheetWhole) {
  const struct {
    const char* what;
    bool from_progress_sheet;  // Stop_SMS_Sending_Now, as the progress sheet's Yes sets it
  } cases[] = {{"stop()", false}, {"the progress sheet's Stop", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Record_Renderer prototype = Renderer(12);
    Record_Picture_Budget& budget = prototype.Picture_Budget();
    const QString pdf = QStringLiteral("held%1.pdf").arg(int(c.from_progress_sheet));
    Print_Run run(Job(2, 3, 12, 12), &prototype, Pdf(pdf), 2);
    std::atomic<int> begun{0};
    QObject::connect(
        &run, &Print_Run::sheetBegun, &run, [&](int sheet) { begun = sheet; },
        Qt::DirectConnection);
    std::optional<Budget_Gate> gate(std::in_place, budget);
    run.start();
    // The first sheet is being painted and both workers' records wait for room.
    ASSERT_TRUE(Wait_Behind_Holder(budget, [&] { return begun == 1 && budget.waiting() == 2; }))
        << "a wait for the pictures gave up while the budget's holder was at work";
    if (c.from_progress_sheet)
      Stop_SMS_Sending_Now = true;
    else
      run.stop();
    gate.reset();  // the room comes
    run.waitForFinished();
    Stop_SMS_Sending_Now = false;
    const Print_Run_Result& result = run.result();
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(result.closed);
    EXPECT_EQ(result.sent, 1);
    EXPECT_EQ(budget.given_up(), 0) << "a reading gave up on the stop";
    const QList<QImage> pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 1);
    for (int cell = 0; cell < 6; ++cell)
      EXPECT_TRUE(
          Near(Card_At(pages[0], cell / 3, cell % 3), Record_Color(cell, Card_Side::Front), 3))
          << "cell " << cell << ": " << Card_At(pages[0], cell / 3, cell % 3);
    EXPECT_EQ(budget.held(), 0);
  }
}

// The end of the program (SIGTERM, Exit) while the drawings of the sheet being painted wait
// for room to read their pictures: their readings give up at once, so the run ends while the
// budget is still held by another, and the job, whose sheet would lack those pictures, is
// not written: the PDF file is not made.
TEST_F(Print_Run_Test, TheEndOfTheProgramGivesUpDrawingsWaitingForTheirPictures) {
  const Record_Renderer prototype = Renderer(12);
  Print_Destination destination;
  destination.page = QPageLayout(QPageSize(QSizeF(400, 300), QPageSize::Point),
                                 QPageLayout::Portrait, QMarginsF());
  destination.resolution = 300;
  destination.pdf_file = folder.filePath(QStringLiteral("ending.pdf"));
  Print_Run run(Job(2, 3, 12, 12), &prototype, destination, 2);
  output_test::Budget_Gate gate(prototype.Picture_Budget());
  run.start();
  ASSERT_TRUE(Wait_Behind_Holder(prototype.Picture_Budget(), [&] {
    return prototype.Picture_Budget().waiting() == 2;
  })) << "a wait for the pictures gave up while the budget's holder was at work";
  const bool ended = platform::Stop_All_Work(test_support::kPrompt_Guard_Ms);
  EXPECT_TRUE(ended) << "the run waited for the pictures' budget after the stop";
  gate.Open();
  run.waitForFinished();
  EXPECT_TRUE(run.result().withdrawn);
  EXPECT_EQ(run.result().sent, 0);
  EXPECT_FALSE(QFileInfo::exists(destination.pdf_file)) << "a sheet without its pictures was sent";
  EXPECT_EQ(prototype.Picture_Budget().held(), 0);
}

TEST_F(Print_Run_Test, NoSheetBeginsWhileTheStopQuestionIsOpen) {
  const Record_Renderer prototype = Renderer(12);
  Print_Run run(Job(1, 2, 12, 12), &prototype, Pdf(QStringLiteral("held.pdf")), 2);
  std::atomic<int> begun{0};
  QObject::connect(&run, &Print_Run::sheetBegun, &run, [&](int) { ++begun; },
                   Qt::DirectConnection);
  Stop_Question_Open = true;
  run.start();
  // The painting thread comes to its first sheet: it holds there for the answer, or a sheet
  // wrongly begins (or the job ends) with the question open.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return run.Holding_For_Stop_Answer() || begun.load() > 0 || run.isFinished(); },
      test_support::kDeadlock_Guard_Ms));
  EXPECT_EQ(begun.load(), 0) << "a sheet began while the question was open";
  EXPECT_TRUE(run.Holding_For_Stop_Answer());
  EXPECT_FALSE(run.isFinished());
  Stop_SMS_Sending_Now = true;  // the answer: Yes
  Stop_Question_Open = false;
  run.waitForFinished();
  Stop_SMS_Sending_Now = false;
  EXPECT_TRUE(run.result().stopped);
  EXPECT_EQ(run.result().sent, 0);
  EXPECT_TRUE(run.result().closed);
}

// Drawings made ahead hold pixels of bound pictures only until their sheet is printed:
// with a limit of one pixel every drawing held stops the drawing ahead, and once the
// sheets before are printed and let their drawings go, the first card of each later sheet
// is drawn ahead again, while the printer still waits at that sheet's beginning. Every
// drawing takes the pixels of its picture from the renderer's budget, one after the other:
// the test holds the whole budget and lets the drawings through one at a time, so it knows
// which record each one is (the one worker takes them in order). While the printer waits at
// a sheet's beginning, every sheet before it is printed: a worker that then waits for room
// beside the pixels held will wait for ever, and the test says so at once.
// Takes an amount of a budget on a thread of its own, as soon as it fits, and holds it
// until released.
class Budget_Holder {
 public:
  Budget_Holder(Picture_Reading_Budget& budget, qint64 amount)
      : thread_([this, &budget, amount] {
          const bool took = budget.Take(amount);
          holding_ = took;
          std::unique_lock<std::mutex> lock(mutex_);
          released_.wait(lock, [this] { return release_; });
          if (took) budget.Give_Back(amount);
        }) {}
  ~Budget_Holder() { Release(); }
  // It took the amount and holds it.
  bool Holding() const { return holding_; }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::atomic<bool> holding_{false};
  std::thread thread_;
};

TEST_F(Print_Run_Test, LaterSheetsAreDrawnAheadAgainOnceTheEarlierOnesAreLetGo) {
  constexpr int records = 8;  // four sheets of two cards
  const Record_Renderer prototype = Renderer(records);
  Record_Picture_Budget& budget = prototype.Picture_Budget();
  const qint64 whole = budget.max_pixels();
  budget.Take(whole);
  Print_Run run(Job(1, 2, records, records), &prototype, Pdf(QStringLiteral("ahead.pdf")), 1);
  run.Set_Held_Pixels_Limit(1);
  std::mutex mutex;
  std::condition_variable changed;
  int drawings_begun = 0;
  bool given_up = false;
  int printer_at = 0;  // the sheet at whose beginning the printer is, until it goes on
  std::unique_ptr<Budget_Holder> holder;  // holds the budget once the main thread gave it back
  // Each sheet begins once its first card is being drawn.
  const auto first_card_begun = [&](int sheet) { return drawings_begun > (sheet - 1) * 2; };
  QObject::connect(
      &run, &Print_Run::sheetBegun, &run,
      [&](int sheet) {
        std::unique_lock<std::mutex> lock(mutex);
        printer_at = sheet;
        changed.wait(lock, [&] { return given_up || first_card_begun(sheet); });
        printer_at = 0;
      },
      Qt::DirectConnection);
  run.start();
  for (int record = 0; record < records; ++record) {
    // The worker begins drawing the record: it waits for its pixels. Or it waits for room
    // while the printer waits at the record's sheet, which no drawing of the sheets before
    // holds any more: it would wait for ever.
    // Or (a fault) its wait for the pixels gave up while the test held them at work.
    Print_Run::Drawing_Ahead held;
    if (!QTest::qWaitFor(
            [&] {
              if (budget.waiting() == 1 || budget.given_up() > 0) return true;
              {
                // The printer waits as long as the test has not let its sheet's first card
                // through, however late its thread wakes up once it has.
                std::lock_guard<std::mutex> lock(mutex);
                if (printer_at == 0 || first_card_begun(printer_at)) return false;
              }
              held = run.Drawing_Ahead_State();
              return held.held_for_room > 0;
            },
            test_support::kDeadlock_Guard_Ms) ||
        budget.given_up() > 0) {
      ADD_FAILURE() << "record " << record << "'s wait for its pixels gave up while the test "
                    << "held them at work";
      break;
    }
    if (budget.waiting() != 1) {
      ADD_FAILURE() << "record " << record << " (sheet " << record / 2 + 1
                    << ") was not drawn ahead while the printer waited at its sheet: the "
                       "worker waits for room beside "
                    << held.held_pixels << " pixels of drawings held and " << held.making_pixels
                    << " being made, after every sheet before was printed";
      break;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      drawings_begun = record + 1;
    }
    changed.notify_all();
    // Let this drawing through and no other: the budget is asked for again, behind it, by a
    // thread that holds it until the next drawing is let through (a holder that ended would
    // hold it for ever).
    auto next = std::make_unique<Budget_Holder>(budget, whole);
    const bool queued =
        QTest::qWaitFor([&] { return budget.waiting() == 2 || budget.given_up() > 0; },
                        test_support::kDeadlock_Guard_Ms) &&
        budget.given_up() == 0;
    if (holder)
      holder->Release();
    else
      budget.Give_Back(whole);
    holder = std::move(next);
    if (!queued) {
      ADD_FAILURE() << "the test's next hold of the budget did not queue behind record "
                    << record << " (it gave up while the test held the budget at work)";
      break;
    }
    // The drawing is done once the test holds the budget again: until then the test's own
    // hold waits for it, and the next reading waiting is not yet the next record's.
    if (!QTest::qWaitFor([&] { return holder->Holding() || budget.given_up() > 0; },
                         test_support::kDeadlock_Guard_Ms) ||
        budget.given_up() > 0) {
      ADD_FAILURE() << "the test's hold of the budget never came after record " << record
                    << "'s drawing (a wait gave up while the budget was held at work)";
      break;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    given_up = true;
  }
  changed.notify_all();
  if (holder)
    holder->Release();
  else
    budget.Give_Back(whole);
  run.waitForFinished();
  EXPECT_TRUE(run.result().closed);
  EXPECT_EQ(run.result().sent, records / 2);
  EXPECT_EQ(run.result().failure_count, 0) << run.result().failures.join("|");
}

// Room for drawing ahead goes to the records in their order: while record 1's large
// picture waits for room, record 2's small one, which would fit, waits behind it (taken
// first, it would leave record 1 to be drawn past the limit once the printer needs it, and
// the more workers took records ahead, the further past). Every drawing takes its pixels
// from the renderer's budget, which the test holds: record 0 is being drawn meanwhile.
TEST_F(Print_Run_Test, RoomForDrawingAheadGoesToTheRecordsInTheirOrder) {
  const QSize sizes[] = {{200, 100}, {400, 200}, {100, 50}};  // pixels of records 0, 1, 2
  QStringList files;
  for (const QSize size : sizes) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Record_Color(int(files.size()), Card_Side::Front));
    files << folder.filePath(QStringLiteral("order%1.png").arg(files.size()));
    ASSERT_TRUE(image.save(files.last()));
  }
  const Card_Side_Snapshot side =
      Side_With({Bound_To<CRDImage>(QStringLiteral("Photos"), QRectF(0, 0, 100, 50))});
  const Record_Renderer prototype(side, side, One_Series(QStringLiteral("Photos"), files),
                                  Barcode_Designer());
  Record_Picture_Budget& budget = prototype.Picture_Budget();
  const qint64 whole = budget.max_pixels();
  budget.Take(whole);
  Print_Run run(Job(1, 1, 3, 3), &prototype, Pdf(QStringLiteral("order.pdf")), 3);
  // Records 0 and 2 fit beside each other, records 0 and 1 do not.
  run.Set_Held_Pixels_Limit(30000);
  run.start();
  // Record 0 waits for its pixels while records 1 and 2 wait for room, all three at once
  // (each is for good: the test holds the pixels). Or (a fault) a second drawing waits for
  // its pixels beside record 0, or a wait for the pixels gave up while the test held them
  // at work.
  int drawing = 0;
  Print_Run::Drawing_Ahead held;
  const bool came = QTest::qWaitFor(
      [&] {
        drawing = budget.waiting();
        held = run.Drawing_Ahead_State();
        return (drawing == 1 && held.held_for_room == 2) || drawing >= 2 || budget.given_up() > 0;
      },
      test_support::kDeadlock_Guard_Ms);
  EXPECT_EQ(budget.given_up(), 0) << "a wait for the pixels gave up while the test held them";
  budget.Give_Back(whole);
  run.waitForFinished();
  ASSERT_TRUE(came) << drawing << " drawing, " << held.held_for_room << " waiting for room";
  EXPECT_EQ(drawing, 1) << "record 2 took the room record 1 waits for";
  EXPECT_EQ(held.held_for_room, 2) << "records 1 and 2 wait for room while record 0 is drawn";
  EXPECT_EQ(held.making_pixels, 20000);
  EXPECT_TRUE(run.result().closed);
  EXPECT_EQ(run.result().sent, 3);
  EXPECT_EQ(run.result().failure_count, 0) << run.result().failures.join("|");
}

// What the process holds in memory now (resident), in bytes.
qint64 Resident_Bytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return qint64(resident) * sysconf(_SC_PAGESIZE);
}

constexpr char Memory_Folder[] = "LUMIGROVE_PRINT_MEMORY_FOLDER";
constexpr char Memory_Workers[] = "LUMIGROVE_PRINT_MEMORY_WORKERS";
const QSize Memory_Picture(2400, 1800);  // a card of 288 x 216 points at 600 dpi
const QColor Memory_Photo_Colour(40, 120, 200);

// The driver of WhatAJobFreesGoesBackWhateverItsWorkers, run by it in a program of its own:
// prints, with the workers named, one card a sheet of every picture file of the folder
// (each bound to a card, read at its own size), lets the job and its renderers go, and says
// how much more the process holds than before the job ("kept=<bytes>").
TEST_F(Print_Run_Test, Memory_Driver) {
  const QString pictures = qEnvironmentVariable(Memory_Folder);
  if (pictures.isEmpty()) GTEST_SKIP() << "run by WhatAJobFreesGoesBackWhateverItsWorkers";
  QStringList files;
  for (const QString& name : QDir(pictures).entryList({"*.png"}, QDir::Files, QDir::Name))
    files << QDir(pictures).filePath(name);
  ASSERT_FALSE(files.isEmpty());
  const qint64 before = Resident_Bytes();
  {
    const QRectF card(0, 0, 288, 216);
    const Card_Side_Snapshot side =
        Side_With({Bound_To<CRDImage>(QStringLiteral("Photos"), card)}, card);
    const Record_Renderer prototype(side, side, One_Series(QStringLiteral("Photos"), files),
                                    Barcode_Designer());
    Sheet_Job job = Job(1, 1, int(files.size()), int(files.size()));
    job.layout.paper = QSizeF(308, 236);
    job.layout.label_width = 288;
    job.layout.label_hight = 216;
    auto pdf = std::make_unique<QPdfWriter>(folder.filePath(QStringLiteral("memory.pdf")));
    pdf->setResolution(300);
    pdf->setPageLayout(QPageLayout(QPageSize(QSizeF(308, 236), QPageSize::Point),
                                   QPageLayout::Portrait, QMarginsF()));
    Print_Run run(std::move(job), &prototype, std::move(pdf),
                  qEnvironmentVariableIntValue(Memory_Workers));
    run.start();
    run.waitForFinished();
    ASSERT_TRUE(run.result().closed);
    ASSERT_EQ(run.result().sent, files.size());
    ASSERT_EQ(run.result().failure_count, 0) << run.result().failures.join("|");
    ASSERT_EQ(run.result().incomplete, 0) << Print_Result_Message(run.result(), "p");
    // What the drawings took of the pictures' budget is given back.
    ASSERT_EQ(prototype.Picture_Budget().held(), 0);
  }
  // The pictures the drawing of picture objects keeps for the canvas go too.
  ImageProcesser::Clear_Cache();
  std::printf("kept=%lld\n", static_cast<long long>(Resident_Bytes() - before));
  // Every sheet carries its card's picture: none of its readings gave up (read after the
  // measure, which the pages read back would disturb).
  const QList<QImage> pages = Pages(QStringLiteral("memory.pdf"));
  ASSERT_EQ(pages.size(), files.size());
  for (int page = 0; page < pages.size(); ++page)
    EXPECT_TRUE(Near(pages[page].pixelColor(10 + 144, 10 + 108), Memory_Photo_Colour, 3))
        << "sheet " << page + 1 << " lacks its picture";
}

// Print memory does not grow with the workers: every worker frees the pictures it read
// once their cards are printed, and what they freed goes back to the system, not into an
// allocator's reserve of each worker's own (glibc keeps up to twice the largest picture
// freed at the end of each thread's arena, which a trim of the free lists does not give
// back). Measured in a program of its own, after a job of 32 cards, each a picture of a
// file of its own, and its renderers are gone: neither one worker nor eight keep as much as
// one of the pictures.
TEST_F(Print_Run_Test, WhatAJobFreesGoesBackWhateverItsWorkers) {
  if (!test_support::kMemory_Limit_Works)
    GTEST_SKIP() << "the resident memory of a program under a sanitizer says nothing of ours";
  // Photos of two sizes, as people's are: the card's and a smaller one, in turn, each card
  // a file of its own.
  constexpr int records = 32;
  const QString pictures = folder.filePath(QStringLiteral("photos"));
  ASSERT_TRUE(QDir().mkpath(pictures));
  QStringList made;
  for (const QSize size : {Memory_Picture, Memory_Picture * 5 / 6}) {
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(Memory_Photo_Colour);
    made << QDir(pictures).filePath(
        QStringLiteral("photo-%1.png").arg(made.size(), 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(photo.save(made.last()));
  }
  for (int r = int(made.size()); r < records; ++r) {
    const QString name =
        QDir(pictures).filePath(QStringLiteral("photo-%1.png").arg(r, 2, 10, QLatin1Char('0')));
    ASSERT_EQ(
        ::link(QFile::encodeName(made[r % 2]).constData(), QFile::encodeName(name).constData()), 0);
  }
  const qint64 picture = qint64(Memory_Picture.width()) * Memory_Picture.height() * 4;
  auto kept = [&](int workers) -> qint64 {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(Memory_Folder), pictures);
    environment.insert(QString::fromLatin1(Memory_Workers), QString::number(workers));
    const auto driver = test_support::Run_Program(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=Print_Run_Test.Memory_Driver")}, {}, environment);
    const auto said =
        QRegularExpression(QStringLiteral("kept=(-?\\d+)")).match(QString::fromUtf8(driver.out));
    EXPECT_EQ(driver.exit_code, 0) << driver.out.constData() << driver.err.constData();
    EXPECT_TRUE(said.hasMatch()) << driver.out.constData() << driver.err.constData();
    return driver.exit_code == 0 && said.hasMatch() ? said.captured(1).toLongLong() : -1;
  };
  const qint64 one = kept(1);
  // A job that did not end whole with one worker (a sheet without its picture, the budget
  // still held) is not tried with eight: a picture's pixels never given back make the one
  // worker's next wait give up (it alone holds them), and its card goes without its picture,
  // while of eight workers the one holding them may wait for its next record meanwhile, and
  // the others wait for it for ever.
  ASSERT_GE(one, 0) << "the job with one worker did not end whole";
  const qint64 eight = kept(8);
  EXPECT_LT(one, picture) << "one worker kept " << one / 1048576 << " MiB after the job (a "
                          << "picture: " << picture / 1048576 << " MiB)";
  EXPECT_LT(eight, picture) << "eight workers kept " << eight / 1048576 << " MiB after the job "
                            << "(one kept " << one / 1048576
                            << " MiB, a picture: " << picture / 1048576 << " MiB)";
}

// A card far too large for a card picture (1000 x 1000 mm: 533 MB at 300 dpi) prints all
// the same: the printer gets it as drawing, its bound text as text in its font (one font
// line under pdffonts' two heading lines) and no picture (pdfimages lists none).
TEST_F(Print_Run_Test, ACardTooLargeForACardPictureIsPrintedAsDrawing) {
  const double card = 1000 * 2.834645669291;
  const Card_Side_Snapshot side =
      Side_With({Bound_To<CRDText>(QStringLiteral("Names"), QRectF(10, 10, 100, 40))},
                QRectF(0, 0, card, card));
  const Record_Renderer prototype(
      side, side,
      One_Series(QStringLiteral("Names"), {QStringLiteral("Ann"), QStringLiteral("Bob")}),
      Barcode_Designer(), 300);
  Print_Run run(Job(1, 2, 2, 2, "BOTH"), &prototype, Pdf(QStringLiteral("large.pdf")), 2);
  Run_One_Sheet(run);
  // The bound texts went as text in their font, and no picture of the card went at all.
  const auto fonts = test_support::Run_Program("pdffonts", {folder.filePath("large.pdf")});
  EXPECT_EQ(QString::fromUtf8(fonts.out).split(u'\n', Qt::SkipEmptyParts).size(), 3)
      << fonts.out.constData();
  const QStringList images = Pdf_Images(QStringLiteral("large.pdf"));
  EXPECT_TRUE(images.isEmpty()) << images.join(u'\n').toStdString();
}

// A picture of the design far finer than the printer needs (2000 x 2000 pixels in a frame
// of 40 x 40 points: 334 pixels at 600 dpi) goes to the printer reduced to that, and as one
// picture however many cards show it; a coarser one goes as it is.
TEST_F(Print_Run_Test, APictureGoesOnceAndNoFinerThan600Dpi) {
  struct Case {
    int pixels;  // the picture's side
    int sent;    // the side of the picture in the PDF
  };
  for (const Case c : {Case{2000, 334}, Case{500, 500}}) {
    SCOPED_TRACE(c.pixels);
    QImage photo(c.pixels, c.pixels, QImage::Format_RGB32);
    for (int y = 0; y < c.pixels; ++y)
      for (int x = 0; x < c.pixels; ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    const QString file = folder.filePath(QStringLiteral("photo%1.png").arg(c.pixels));
    ASSERT_TRUE(photo.save(file));
    auto picture = std::make_shared<CRDImage>();
    picture->setFilePath(file);
    picture->setBounds(QRectF(55, 5, 40, 40));
    const Card_Side_Snapshot side =
        Side_With({Bound_To<CRDText>(QStringLiteral("Names"), QRectF(5, 5, 50, 20)), picture});
    const Record_Renderer prototype(
        side, side, One_Series(QStringLiteral("Names"), {"Ann", "Bob", "Cid", "Dan", "Eve"}),
        Barcode_Designer());
    const QString pdf = QStringLiteral("photo%1.pdf").arg(c.pixels);
    Print_Run run(Job(2, 3, 5, 5), &prototype, Pdf(pdf), 2);
    run.start();
    run.waitForFinished();
    EXPECT_EQ(run.result().failure_count, 0);
    const QStringList lines = Pdf_Images(pdf);
    EXPECT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();  // one placement a card
    QSet<QString> objects;
    for (const QString& line : lines) {
      const QStringList f = line.simplified().split(u' ');
      ASSERT_GE(f.size(), 11) << line.toStdString();
      EXPECT_EQ(f[3].toInt(), c.sent) << line.toStdString();
      EXPECT_EQ(f[4].toInt(), c.sent) << line.toStdString();
      objects << f[10];
    }
    EXPECT_EQ(objects.size(), 1) << lines.join(u'\n').toStdString();
  }
}

// A picture every record names is one picture in the job, however many workers read it at
// once.
TEST_F(Print_Run_Test, APictureEveryRecordNamesGoesOnceWhateverTheWorkers) {
  QImage photo(1500, 1000, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 251, y % 241, (x ^ y) % 256));
  const QString file = folder.filePath(QStringLiteral("shared.png"));
  ASSERT_TRUE(photo.save(file));
  constexpr int records = 64;
  const Batch_Values values = One_Series(QStringLiteral("Photos"), QStringList(records, file));
  const Card_Side_Snapshot side =
      Side_With({Bound_To<CRDImage>(QStringLiteral("Photos"), QRectF(5, 5, 60, 40))});
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    const Record_Renderer prototype(side, side, values, Barcode_Designer());
    const QString pdf = QStringLiteral("shared%1.pdf").arg(threads);
    Print_Run run(Job(4, 3, records, records), &prototype, Pdf(pdf), threads);
    run.start();
    run.waitForFinished();
    ASSERT_TRUE(run.result().closed);
    const QStringList lines = Pdf_Images(pdf);
    EXPECT_EQ(lines.size(), records);
    QSet<QString> objects;
    for (const QString& line : lines) {
      const QStringList f = line.simplified().split(u' ');
      ASSERT_GE(f.size(), 11) << line.toStdString();
      objects << f[10];
    }
    EXPECT_EQ(objects.size(), 1) << lines.join(u'\n').toStdString();
  }
}

// A picture far finer than the printer needs is printed at no more than 600 dpi either way
// of its frame (its frame's pixels at 600 dpi, rounded up), upright or turned, however the
// frame squeezes it, from the design or bound to a series; and at no less on its tighter way.
TEST_F(Print_Run_Test, APictureIsPrintedNoFinerThan600DpiEitherWay) {
  QImage photo(2400, 1600, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, y % 256, 77));
  const QString file = folder.filePath(QStringLiteral("fine.png"));
  ASSERT_TRUE(photo.save(file));
  struct Case {
    const char* what;
    float turn;
    QRectF frame;
    bool bound;
  };
  const Case cases[] = {
      {"upright, squeezed", 0, QRectF(5, 5, 90, 20), false},
      {"turned 30 degrees, squeezed flat", 30, QRectF(5, 5, 90, 20), false},
      {"turned 60 degrees, squeezed tall", 60, QRectF(5, 5, 20, 40), false},
      {"turned 30 degrees, bound to a series", 30, QRectF(5, 5, 90, 20), true},
  };
  int job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<CRDImage> picture;
    if (c.bound) {
      picture = Bound_To<CRDImage>(QStringLiteral("Photos"), c.frame);
    } else {
      picture = std::make_shared<CRDImage>();
      picture->setFilePath(file);
      picture->setBounds(c.frame);
    }
    picture->rotate_image = c.turn;
    const Card_Side_Snapshot side = Side_With({picture});
    const Record_Renderer prototype(side, side, One_Series(QStringLiteral("Photos"), {file, file}),
                                    Barcode_Designer());
    const QString pdf = QStringLiteral("cap%1.pdf").arg(job++);
    Print_Run run(Job(1, 2, 2, 2), &prototype, Pdf(pdf), 2);
    run.start();
    run.waitForFinished();
    ASSERT_TRUE(run.result().closed);
    // The turned pictures carry their transparent corners as a soft mask of the same size.
    const QStringList listed = Pdf_Images(pdf);
    const QStringList lines =
        listed.filter(QRegularExpression(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+image ")));
    ASSERT_EQ(lines.size(), 2) << listed.join(u'\n').toStdString();
    const int frame_w = int(std::ceil(c.frame.width() * 600 / 72)),
              frame_h = int(std::ceil(c.frame.height() * 600 / 72));
    for (const QString& line : lines) {
      const QStringList f = line.simplified().split(u' ');
      ASSERT_GE(f.size(), 14) << line.toStdString();
      const int width = f[3].toInt(), height = f[4].toInt();
      EXPECT_LE(width, frame_w + 1) << line.toStdString();
      EXPECT_LE(height, frame_h + 1) << line.toStdString();
      EXPECT_GE(std::max(double(width) / frame_w, double(height) / frame_h), 0.97)
          << "reduced no further than 600 dpi on its tighter way: " << line.toStdString();
      EXPECT_LE(std::max(f[12].toInt(), f[13].toInt()), 602) << line.toStdString();
    }
  }
}

// Each record's front: one frame of 100 x 25 points for each file the record names, one
// below the other, each bound to a series of its own. The pictures of one card may hold
// `budget` pixels together.
Record_Renderer Frames_Renderer(const QList<QStringList>& records, qint64 budget) {
  Batch_Values values;
  values.use_series = true;
  Graphic_List frames;
  for (int k = 0; k < records.first().size(); ++k) {
    QStringList files;
    for (const QStringList& record : records) files << record[k];
    const QString series = QStringLiteral("Frame%1").arg(k);
    values.series.insert(series, files);
    frames.push_back(Bound_To<CRDImage>(series, QRectF(0, 25 * k, 100, 25)));
  }
  values.Recount();
  const Card_Side_Snapshot side = Side_With(frames, QRectF(0, 0, 100, 100));
  return Record_Renderer(side, side, values, Barcode_Designer(), 144, budget);
}

// A card whose picture cannot be drawn is printed with its frame empty, and the result
// names the records, the picture and why, as the export's does: every kind of file that
// cannot be read, and a card whose fourth picture passes what one card's pictures may hold
// together (three fit).
TEST_F(Print_Run_Test, CardsPrintedWithoutTheirPictureAreNamed) {
  const QString good = folder.filePath(QStringLiteral("good.png"));
  {
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Png_Of(QSize(200, 100)));
  }
  struct Case {
    QString what;
    QList<QStringList> records;
    qint64 budget;
    QString paragraph;
  };
  QList<Case> cases;
  for (const Unreadable_Picture& bad : Unreadable_Pictures(folder.path()))
    cases.push_back({QString::fromLatin1(bad.what), {{good}, {bad.path}, {good}},
                     Graphic_Read_Budget::Default_Picture_Pixels,
                     QStringLiteral("1 of 3 cards were printed with an empty frame (record 2): ") +
                         bad.reason});
  const QStringList four = {good, good, good, folder.filePath(QStringLiteral("fourth.png"))};
  ASSERT_TRUE(QFile::copy(good, four.last()));
  cases.push_back({QStringLiteral("four pictures where three fit"), {four, four}, 3 * 200 * 100,
                   QStringLiteral("2 of 2 cards were printed with an empty frame (records 1, 2): "
                                  "%1 (200 x 100 pixels) was left out: the pictures of one card "
                                  "may hold 0.06 million pixels together.")
                       .arg(four.last())});
  int job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what.toStdString());
    const Record_Renderer prototype = Frames_Renderer(c.records, c.budget);
    const int records = int(c.records.size());
    const QString pdf = QStringLiteral("unread%1.pdf").arg(job++);
    Sheet_Job sheet = Job(1, 3, records, records);
    sheet.layout.label_hight = 100;
    Print_Run run(std::move(sheet), &prototype, Pdf(pdf), 2);
    const Print_Run_Result& result = Run_One_Sheet(run);
    const QString message = Print_Result_Message(result, QStringLiteral("Office"));
    EXPECT_TRUE(Like(message, QStringLiteral("1 sheet was sent to the printer \"Office\".\n\n") +
                                  c.paragraph))
        << message.toStdString() << "\nis not like\n" << c.paragraph.toStdString();
    // The frames that could be read are on the sheet, the others empty.
    const QList<QImage> pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 1);
    for (int r = 0; r < records; ++r)
      for (int k = 0; k < c.records[r].size(); ++k) {
        const bool drawn = c.records[r][k] == good;
        const QColor at = pages[0].pixelColor(10 + 100 * r + 50, 10 + 25 * k + 12);
        EXPECT_EQ(at == QColor(Qt::white), !drawn) << "record " << r + 1 << " frame " << k + 1;
      }
  }
}

// Files in this process may not grow past a limit while this lives: a write past it fails
// with EFBIG, as on a disk that takes no more.
class File_Size_Cap {
 public:
  explicit File_Size_Cap(rlim_t bytes) {
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit capped = previous_;
    capped.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &capped);
  }
  ~File_Size_Cap() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
};

int Failing_Sync(int) {
  errno = EIO;
  return -1;
}

// A job is sent only when it was written whole: a disk that takes no more (files may not
// grow past 4 KB) or a sync that fails leaves no PDF file, and nothing of a printer's job
// reaches the print system when its spool in the temporary folder cannot be written (its
// hand-over never begins); the result says why. The same job written where nothing fails is
// whole.
TEST_F(Print_Run_Test, AJobNotWrittenWholeIsNotSent) {
  enum class Fault { None, Disk_Full, Sync_Fails };
  struct Case {
    const char* what;
    Fault fault;
    bool printer;
    const char* why;  // in the failure
  };
  const Case cases[] = {
      {"a PDF file on a full disk", Fault::Disk_Full, false, "File too large"},
      {"a PDF file whose sync fails", Fault::Sync_Fails, false, "Input/output error"},
      {"a printer's spool in a full temporary folder", Fault::Disk_Full, true, "File too large"},
      {"a PDF file where nothing fails", Fault::None, false, ""},
  };
  const Record_Renderer prototype = Renderer(12);
  const QByteArray saved_tmpdir = qgetenv("TMPDIR");
  const QString spool_folder = folder.filePath(QStringLiteral("tmp"));
  ASSERT_TRUE(QDir().mkpath(spool_folder));
  int job = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString pdf = folder.filePath(QStringLiteral("whole%1.pdf").arg(job++));
    Print_Destination destination;
    destination.page = QPageLayout(QPageSize(QSizeF(400, 300), QPageSize::Point),
                                   QPageLayout::Portrait, QMarginsF());
    destination.resolution = 300;
    if (c.printer) destination.printer = QStringLiteral("No such queue");
    else destination.pdf_file = pdf;
    qputenv("TMPDIR", spool_folder.toUtf8());
    Print_Run run(Job(2, 3, 12, 12), &prototype, destination, 2);
    std::atomic<int> hand_overs{0};
    QObject::connect(&run, &Print_Run::handOverBegun, &run, [&] { ++hand_overs; },
                     Qt::DirectConnection);
    {
      std::unique_ptr<File_Size_Cap> cap;
      if (c.fault == Fault::Disk_Full) cap = std::make_unique<File_Size_Cap>(4096);
      const Whole_File_System_Call sync =
          c.fault == Fault::Sync_Fails ? Replace_Whole_File_Sync(Failing_Sync) : nullptr;
      run.start();
      run.waitForFinished();
      if (c.fault == Fault::Sync_Fails) Replace_Whole_File_Sync(sync);
    }
    test_support::Put_Back_Environment("TMPDIR", saved_tmpdir);
    const Print_Run_Result& result = run.result();
    EXPECT_EQ(result.sent, 2);
    EXPECT_EQ(hand_overs, 0) << "no hand-over begins without a whole spool";
    EXPECT_TRUE(QDir(spool_folder).isEmpty()) << "the spool goes whatever happened";
    if (c.fault == Fault::None) {
      EXPECT_TRUE(result.closed) << result.failure.toStdString();
      EXPECT_EQ(Page_Count(QFileInfo(pdf).fileName()), 2);
      continue;
    }
    EXPECT_FALSE(result.closed);
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "no half-written file";
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.lumigrove-part")}, QDir::Hidden | QDir::Files),
              QStringList());
    const QString message = Print_Result_Message(result, QStringLiteral("Office"));
    EXPECT_TRUE(message.startsWith(QStringLiteral(
        "Nothing was sent to the printer \"Office\": the print job could not be completed.\n\n")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLatin1(c.why))) << message.toStdString();
    if (c.printer) {
      EXPECT_TRUE(message.contains(QStringLiteral("in the temporary folder ") + spool_folder))
          << message.toStdString();
    }
  }
}

TEST(Print_Run_Message, SaysWhatWasSentWhereAndWhatWentWrong) {
  struct Case {
    const char* what;
    Print_Run_Result result;
    int copies;
    const char* want;
  };
  auto result = [](int sheets, int sent, bool started, bool closed, bool stopped) {
    Print_Run_Result r;
    r.sheets = sheets;
    r.sent = sent;
    r.started = started;
    r.closed = closed;
    r.stopped = stopped;
    return r;
  };
  Print_Run_Result failed = result(2, 2, true, true, false);
  failed.failure_count = 1;
  failed.failures << QStringLiteral("Record 2 (front): the card picture could not be made.");
  const Case cases[] = {
      {"all sent", result(125, 125, true, true, false), 1,
       "125 sheets were sent to the printer \"Office\"."},
      {"one sheet, copies", result(1, 1, true, true, false), 3,
       "1 sheet was sent to the printer \"Office\", 3 copies of each."},
      {"stopped", result(125, 4, true, true, true), 1,
       "The print was stopped: 4 of 125 sheets were sent to the printer \"Office\"."},
      {"not started", result(3, 0, false, false, false), 1,
       "The print job could not be started on the printer \"Office\"."},
      {"not completed", result(3, 1, true, false, false), 1,
       "The print job on the printer \"Office\" could not be completed after 1 sheet."},
      {"records that could not be drawn", failed, 1,
       "2 sheets were sent to the printer \"Office\".\n\n1 card pictures could not be drawn and "
       "show the design instead:\nRecord 2 (front): the card picture could not be made."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Print_Result_Message(c.result, QStringLiteral("Office"), c.copies),
              QString::fromUtf8(c.want))
        << c.what;
}

}  // namespace
