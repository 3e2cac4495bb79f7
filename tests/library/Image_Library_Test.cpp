// The picture library and the image browser items it shares with the other libraries.

#include "library/Image_Browser_Model.h"
#include "library/MyImageObject.h"
#include "library/ui/Image_Library.h"
#include "model/Shared_Design_State.h"
#include "platform/Scripted_Platform.h"
#include "model/Sized_Picture_Reader.h"
#include "support/Test_Support.h"
#include "support/Deadlock_Guard.h"
#include "support/Large_Pictures.h"
#include "support/Memory_Limit.h"
#include "support/Watchdog.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <thread>

#include <malloc.h>
#include <unistd.h>

namespace {

QStringList titles(const Image_Browser_Model& model) {
  QStringList out;
  for (const MyImageObject& item : model.images()) out << item.imageTitle();
  return out;
}

class Image_Library_Test : public test_support::Design_Test {
 protected:
  // A small real picture at a path inside the resource folder.
  QString picture(const QString& relative, QColor colour = Qt::red) {
    const QString path = Resource_Path + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(colour);
    const QString format = QFileInfo(path).suffix().toLower() == QLatin1String("jpg") ? "JPG" : "PNG";
    EXPECT_TRUE(image.save(path, format.toLatin1().constData()));
    return path;
  }
  void empty_folder(const QString& relative) {
    QDir dir(Resource_Path + QLatin1Char('/') + relative);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
  }
  platform::Scoped_Scripted_Platform platform;
};

TEST(My_Image_Object, ItemsOfAFileAndOfAPictureInMemory) {
  const MyImageObject file =
      MyImageObject::initWithImage_Path(QStringLiteral("/p/a.png"), QStringLiteral("a.png"),
                                        QStringLiteral("uid-a"));
  EXPECT_EQ(file.imageRepresentation(), QStringLiteral("/p/a.png"));
  EXPECT_EQ(file.imageUID(), QStringLiteral("uid-a"));
  EXPECT_EQ(file.imageTitle(), QStringLiteral("a.png"));
  EXPECT_EQ(file.imageSubtitle(), QStringLiteral("a.png"));
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  const MyImageObject memory =
      MyImageObject::initWithImage(picture, QStringLiteral("b"), QStringLiteral("uid-b"));
  picture.fill(Qt::red);  // the item holds its own copy
  EXPECT_EQ(memory.image().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_TRUE(memory.path().isEmpty());
}

TEST(Image_Browser, AddsTrimmedPathsAndMovesDraggedItemsAsABlock) {
  Image_Browser_Model model;
  EXPECT_FALSE(model.addImageWithPath(QStringLiteral("  \n\t "), "blank", "blank"));
  EXPECT_EQ(model.numberOfItemsInImageBrowser(), 0);
  for (const char* name : {"A", "B", "C", "D"})
    EXPECT_TRUE(model.addImageWithPath(QStringLiteral(" /p/%1.png\n").arg(name), name, name));
  EXPECT_EQ(model.itemAtIndex(0)->path(), QStringLiteral("/p/A.png"));

  struct Case {
    QList<int> dragged;
    int drop;
    QStringList expected;
  };
  const Case cases[] = {
      {{0}, 3, {"B", "C", "A", "D"}},
      {{3}, 0, {"D", "A", "B", "C"}},
      {{0, 2}, 4, {"B", "D", "A", "C"}},
      {{1, 3}, 1, {"A", "B", "D", "C"}},
      {{2}, 2, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    Image_Browser_Model m;
    for (const char* name : {"A", "B", "C", "D"}) m.addImageWithPath(name, name, name);
    EXPECT_TRUE(m.moveItemsAtIndexes(c.dragged, c.drop));
    EXPECT_EQ(titles(m), c.expected) << c.dragged.size() << " to " << c.drop;
  }
  // Nothing leaves the browser.
  EXPECT_FALSE(model.removeRows(0, 1));
  EXPECT_EQ(model.numberOfItemsInImageBrowser(), 4);
}

// A folder of eight 48-million-pixel progressive JPEGs (each reading of one, even at a
// thumbnail's size, holds its coefficients: 144 MB) fills in where only the bound of one
// reading and a little more is free: the browser's readings share one budget, whatever the
// number of threads. They were read one a core, at once: 1,120 MB on eight cores (here
// eight threads), and the readings that found no memory left their thumbnails empty.
TEST(Image_Browser, AFolderOfLargePicturesFillsInWithinOneBudget) {
  if (!test_support::kMemory_Limit_Works) GTEST_SKIP() << "no address-space limit here";
  QTemporaryDir folder;
  const QString first = folder.filePath(QStringLiteral("photo0.jpg"));
  ASSERT_TRUE(test_support::Write_Large_Jpeg(
      first, test_support::Large_Jpeg{
                 {8000, 6000},
                 300,
                 {qRgb(200, 40, 40), qRgb(40, 200, 40), qRgb(40, 40, 200), qRgb(200, 200, 40)},
                 true}));
  for (int i = 1; i < 8; ++i)  // the same file under eight names (no copies on the disk)
    ASSERT_EQ(
        ::link(
            QFile::encodeName(first).constData(),
            QFile::encodeName(folder.filePath(QStringLiteral("photo%1.jpg").arg(i))).constData()),
        0);
  const QString answer = test_support::Run_With_Memory_Limit(
      Sized_Picture_Reader::Max_Reading_Bytes + (qint64(96) << 20), [&] {
        // One arena, and large blocks mapped on their own: the limit counts the readings.
        mallopt(M_ARENA_MAX, 1);
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        Image_Browser_Model model;
        if (!model.List_Picture_Folder(folder.path())) return QStringLiteral("no folder");
        int arrived = 0;
        QObject::connect(&model, &Image_Browser_Model::thumbnailReady, [&] { ++arrived; });
        for (int row = 0; row < model.rowCount(); ++row)  // every one shown at once
          model.data(model.index(row), Qt::DecorationRole);
        const QDeadlineTimer guard(test_support::kDeadlock_Guard);
        while (arrived < model.rowCount() && !guard.hasExpired())
          QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        int pictures = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
          const QImage thumbnail =
              qvariant_cast<QImage>(model.data(model.index(row), Qt::DecorationRole));
          pictures += thumbnail.width() == 96 && thumbnail.pixelColor(10, 10).red() > 150;
        }
        return QStringLiteral("%1 of %2 arrived, %3 pictures")
            .arg(arrived)
            .arg(model.rowCount())
            .arg(pictures);
      });
  EXPECT_EQ(answer, QStringLiteral("8 of 8 arrived, 8 pictures"));
}

// Thumbnails are read by a few threads, whatever the number of cores: with the budget held
// elsewhere, a folder of twelve pictures shown at once has at most four readers waiting for
// it (each would hold a thread, and an arena of its own, for nothing), and they all arrive
// once it is given back, the budget never holding more than its bound.
TEST(Image_Browser, AFewReadersWaitForTheBudgetWhateverTheCores) {
  const test_support::Watchdog watchdog("thumbnails waiting for the budget");
  QTemporaryDir folder;
  for (int i = 0; i < 12; ++i) {
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QChar('0')))));
  }
  Picture_Reading_Budget& budget = Thumbnail_Reading_Budget();
  ASSERT_TRUE(budget.Take(budget.max()));
  const qint64 given_up = budget.given_up();
  Image_Browser_Model model;
  ASSERT_TRUE(model.List_Picture_Folder(folder.path()));
  int arrived = 0;
  QObject::connect(&model, &Image_Browser_Model::thumbnailReady, [&] { ++arrived; });
  for (int row = 0; row < model.rowCount(); ++row) model.data(model.index(row), Qt::DecorationRole);
  // Every reader the pool started waits for the budget; or (a fault) one gave up while this
  // thread, its holder, is at work.
  const auto all_wait = [&] {
    const int readers = Thumbnail_Readings_In_Flight();
    return readers > 0 && budget.waiting() == readers;
  };
  while (!all_wait() && budget.given_up() == given_up) std::this_thread::yield();
  EXPECT_EQ(budget.given_up(), given_up) << "a reader gave up while the holder was at work";
  EXPECT_LE(budget.waiting(), 4);
  EXPECT_EQ(budget.waiting(), std::min(QThread::idealThreadCount(), 4));
  const qint64 served = budget.served();
  budget.Give_Back(budget.max());
  if (budget.held() == budget.max() && budget.served() == served) {
    ADD_FAILURE() << "the budget given back is still held";
    budget.End_Waits(true);  // the readers would wait for ever
  }
  while (arrived < model.rowCount())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  for (int row = 0; row < model.rowCount(); ++row)
    EXPECT_EQ(qvariant_cast<QImage>(model.data(model.index(row), Qt::DecorationRole)).pixelColor(5, 5),
              QColor(Qt::red))
        << row;
  EXPECT_EQ(budget.held(), 0);
  EXPECT_EQ(budget.peak(), budget.max());
}

// Exit while a browser's thumbnails wait for the budget that a long reading holds: the
// process ends at once and cleanly. The waits give up, and no reader runs (or is served after
// the end) when exit() begins to tear down what the readers use, nor an idle thread of theirs
// (which would end by itself later, under exit()). Before, the readers were no
// work the end of the process stopped: they waited on while the budget was destroyed under
// them, and the process outlived its window by a minute.
TEST(Image_Browser, ExitWhileThumbnailsWaitForTheBudgetEndsTheProcessAtOnce) {
  QTemporaryDir folder;
  const test_support::Process_Result run =
      test_support::Run_Program(QStringLiteral(EXIT_DURING_THUMBNAILS), {folder.path()});
  EXPECT_EQ(run.exit_code, 0) << "-1: crashed or hung\n" << run.err.toStdString();
  const QRegularExpressionMatch said =
      QRegularExpression(QStringLiteral("^ending: (\\d+) waiting\n"
                                        "at exit: (\\d+) reading, (\\d+) served, (\\d+) gave up, "
                                        "(\\d+) pool threads\n$"))
          .match(QString::fromUtf8(run.out));
  ASSERT_TRUE(said.hasMatch()) << run.out.toStdString() << run.err.toStdString();
  const int waiting = said.captured(1).toInt();
  EXPECT_GT(waiting, 0);
  EXPECT_EQ(said.captured(2).toInt(), 0) << "readers still ran when exit() began";
  EXPECT_EQ(said.captured(3).toInt(), 1) << "readings were served after the end: only the "
                                            "holder's take may be";
  EXPECT_EQ(said.captured(4).toInt(), waiting) << "waits that did not give up";
  EXPECT_EQ(said.captured(5).toInt(), 0) << "the readers' idle threads were not ended and joined";
}

TEST_F(Image_Library_Test, CategoriesAndPicturesOfTheFolders) {
  empty_folder(QStringLiteral("LibraryImage"));
  picture(QStringLiteral("LibraryImage/sea animals/b.Jpg"));
  picture(QStringLiteral("LibraryImage/sea animals/a.PNG"));
  picture(QStringLiteral("LibraryImage/sea animals/c.jpeg"));
  picture(QStringLiteral("LibraryImage/sea animals/d.gif"));
  QDir().mkpath(Resource_Path + QStringLiteral("/LibraryImage/sea animals/sub.png"));
  picture(QStringLiteral("LibraryImage/BIRDS/owl.png"));
  QFile(Resource_Path + QStringLiteral("/LibraryImage/loose.png")).open(QIODevice::WriteOnly);

  EXPECT_EQ(Library_Categories(Resource_Path + QStringLiteral("/LibraryImage")),
            (QStringList{"Birds", "Sea Animals"}));
  Image_Browser_Model model;
  EXPECT_TRUE(model.List_Picture_Folder(Library_Category_Folder(
      Resource_Path + QStringLiteral("/LibraryImage"), QStringLiteral("Sea Animals"))));
  EXPECT_EQ(titles(model), (QStringList{"a.PNG", "b.Jpg"}));
  EXPECT_FALSE(model.List_Picture_Folder(Resource_Path + QStringLiteral("/missing")));
  EXPECT_EQ(titles(model), (QStringList{"a.PNG", "b.Jpg"}));

  // Thumbnails arrive from a worker, scaled to the browser's size.
  model.setThumbnailSize(QSize(15, 15));
  QSignalSpy ready(&model, &Image_Browser_Model::thumbnailReady);
  (void)model.data(model.index(0), Qt::DecorationRole);
  ASSERT_TRUE(ready.wait(test_support::kDeadlock_Guard_Ms));
  const QImage thumbnail = model.data(model.index(0), Qt::DecorationRole).value<QImage>();
  EXPECT_EQ(thumbnail.size(), QSize(15, 10));
}

TEST_F(Image_Library_Test, OpensByModeAndAnswersTheChosenFile) {
  empty_folder(QStringLiteral("LibraryImage"));
  empty_folder(QStringLiteral("Background"));
  const QString fish = picture(QStringLiteral("LibraryImage/sea animals/fish.png"));
  const QString sky = picture(QStringLiteral("Background/sky.jpg"), Qt::blue);
  Image_Library* library = Image_Library::defaultInstance();
  EXPECT_EQ(Image_Library::defaultInstance(), library);
  library->selected_image.clear();

  // First opening, OK without a choice: the message, and the window stays open.
  QStringList seen;
  platform.on_run_modal = [&](QObject*) {
    seen = titles(*library->images);
    library->OK_Clicked();
    EXPECT_EQ(platform.messages.value(0).trimmed(), QStringLiteral("Please select image."));
    library->imageBrowser->setCurrentIndex(library->images->index(0));
    library->OK_Clicked();
    return 0;
  };
  library->control_or_BG = QStringLiteral("C");
  EXPECT_EQ(library->Open_Library_Window(), 1);
  EXPECT_EQ(library->windowTitle(), QStringLiteral("Image Library"));
  EXPECT_FALSE(library->cat_cmbo_bx->isHidden());
  EXPECT_EQ(library->cat_cmbo_bx->currentText(), QStringLiteral("Sea Animals"));
  EXPECT_EQ(seen, QStringList{"fish.png"});
  EXPECT_EQ(library->selected_image, fish);

  // Backgrounds: no category list, nothing selected; OK keeps the earlier choice.
  platform.on_run_modal = [&](QObject*) {
    seen = titles(*library->images);
    EXPECT_TRUE(library->imageBrowser->selectionModel()->selectedIndexes().isEmpty());
    library->OK_Clicked();
    return 0;
  };
  library->control_or_BG = QStringLiteral("B");
  EXPECT_EQ(library->Open_Library_Window(), 1);
  EXPECT_EQ(library->windowTitle(), QStringLiteral("Background Image Library"));
  EXPECT_TRUE(library->cat_cmbo_bx->isHidden());
  EXPECT_TRUE(library->category_label->isHidden());
  EXPECT_EQ(seen, QStringList{"sky.jpg"});
  EXPECT_EQ(library->selected_image, fish);

  // Cancel forgets the choice; a chosen file that is gone is no choice either.
  platform.on_run_modal = [&](QObject*) {
    library->Cancel_Clicked();
    return 1;
  };
  EXPECT_EQ(library->Open_Library_Window(), 0);
  EXPECT_TRUE(library->selected_image.isEmpty());
  library->selected_image = sky;
  QFile::remove(sky);
  const qsizetype before = platform.messages.size();
  library->OK_Clicked();
  EXPECT_EQ(platform.messages.size(), before + 1);
}

TEST_F(Image_Library_Test, ACategoryWhoseFolderIsGoneShowsNothingAndSaysWhy) {
  empty_folder(QStringLiteral("LibraryImage"));
  for (const char* name : {"Daisy", "Rose", "Violet"})
    picture(QStringLiteral("LibraryImage/flowers/%1.png").arg(QLatin1String(name)));
  picture(QStringLiteral("LibraryImage/party/Balloon.png"));
  Image_Library* library = Image_Library::defaultInstance();
  library->selected_image.clear();
  library->control_or_BG = QStringLiteral("C");
  QStringList flowers, party;
  QString heading;
  platform.on_run_modal = [&](QObject*) {
    flowers = titles(*library->images);
    library->imageBrowser->setCurrentIndex(library->images->index(1));  // Rose
    // The Party folder goes behind the program's back; then the user chooses Party.
    QDir(Resource_Path + QStringLiteral("/LibraryImage/party")).removeRecursively();
    library->cat_cmbo_bx->setCurrentIndex(library->cat_cmbo_bx->findText(QStringLiteral("Party")));
    heading = library->cat_cmbo_bx->currentText();
    party = titles(*library->images);
    library->OK_Clicked();  // nothing shown is chosen
    library->Cancel_Clicked();
    return 0;
  };
  EXPECT_EQ(library->Open_Library_Window(), 0);
  EXPECT_EQ(flowers, (QStringList{"Daisy.png", "Rose.png", "Violet.png"}));
  EXPECT_EQ(heading, QStringLiteral("Party"));
  EXPECT_TRUE(party.isEmpty()) << party.join(QLatin1Char(' ')).toStdString();
  ASSERT_EQ(platform.messages.size(), 2);
  EXPECT_TRUE(platform.messages[0].contains(QStringLiteral("\u201cParty\u201d cannot be shown")))
      << platform.messages[0].toStdString();
  EXPECT_TRUE(platform.messages[0].contains(QStringLiteral("no longer in")));
  EXPECT_EQ(platform.messages[1].trimmed(), QStringLiteral("Please select image."));
}

}  // namespace
