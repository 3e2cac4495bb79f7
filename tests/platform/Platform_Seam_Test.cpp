/*
 * Tests the platform seam and the Qt platform behind it. Worker-thread calls are carried to the
 * main thread, which must pump events meanwhile. The scripted platform answers modal runs,
 * terminate calls and panels from its script. The Qt alerts and modal windows are checked for
 * width: each case arms a zero-delay timer that runs inside the modal loop, reads the active modal
 * widget, and presses Escape so the blocking call returns. Without that timer the call would wait
 * for a user.
 */
#include "platform/Platform.h"
#include "platform/Scripted_Platform.h"
#include "platform/ui/Qt_Platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include "support/Test_Support.h"
#include "support/Watchdog.h"
#include "support/Deadlock_Guard.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Records the thread each request ran on.
class Thread_Recording_Platform : public platform::Scripted_Platform {
 public:
  // Set by the overrides below; each stays null if its request never reached this platform.
  QThread* message_thread = nullptr;
  QThread* question_thread = nullptr;
  void Message_Box(const QString& text) override {
    message_thread = QThread::currentThread();
    Scripted_Platform::Message_Box(text);
  }
  bool Yes_No_Box(const QString& text) override {
    question_thread = QThread::currentThread();
    return Scripted_Platform::Yes_No_Box(text);
  }
};

// The worker's calls wait for the main thread to run them, so the main thread must keep processing
// events until the worker says it is done. The deadlock guard bounds the loop, so a lost call ends
// the test instead of hanging it.
void pump_until(const std::atomic<bool>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < test_support::kDeadlock_Guard_Ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(PlatformSeam, WorkerThreadCallsRunOnMainThreadAndWait) {
  test_support::Watchdog watchdog("worker calls through the seam");
  Thread_Recording_Platform scripted;
  // Installed by raw pointer: the worker is joined and the platform uninstalled while scripted is
  // still alive.
  platform::Install(&scripted);
  // Answers are taken in order, so the first question gets true and the second false.
  scripted.yes_no_answers = {true, false};

  std::atomic<bool> done{false};
  // Each starts at the opposite of its expected answer, so passing proves the call assigned it.
  bool first = false, second = true;
  QThread* worker_thread = nullptr;
  std::thread worker([&] {
    worker_thread = QThread::currentThread();
    platform::Message_Box(QStringLiteral("from worker"));
    first = platform::Yes_No_Box(QStringLiteral("first?"));
    second = platform::Yes_No_Box(QStringLiteral("second?"));
    done = true;
  });
  // Must come before join: joining first would block the main thread, and the worker's calls would
  // never be served.
  pump_until(done);
  worker.join();
  platform::Install(nullptr);

  ASSERT_TRUE(done);
  EXPECT_EQ(scripted.message_thread, QCoreApplication::instance()->thread());
  EXPECT_EQ(scripted.question_thread, QCoreApplication::instance()->thread());
  EXPECT_NE(worker_thread, QCoreApplication::instance()->thread());
  EXPECT_EQ(scripted.messages, QStringList{QStringLiteral("from worker")});
  // Each answer comes back through its own call.
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

TEST(PlatformSeam, MainThreadCallRunsAtOnce) {
  // Installed for this test's scope only and removed when it ends.
  platform::Scoped_Scripted_Platform scripted;
  scripted.default_yes_no = true;
  EXPECT_TRUE(platform::Yes_No_Box(QStringLiteral("sure?")));
  EXPECT_EQ(scripted.questions.size(), 1);
}

TEST(PlatformSeam, ScriptedModalRunAnswersTheStopCode) {
  platform::Scoped_Scripted_Platform scripted;
  QObject window;
  // A handler that presses "OK" the way a dialog's handler does.
  scripted.on_run_modal = [](QObject* w) {
    // A stop code given inside the handler wins over the handler's own return of 0.
    platform::Stop_Modal(w, 1);
    return 0;
  };
  EXPECT_EQ(platform::Run_Modal(&window), 1);
  // Without a stop, the handler's own answer stands; without a handler, 0.
  scripted.on_run_modal = [](QObject*) { return 7; };
  EXPECT_EQ(platform::Run_Modal(&window), 7);
  scripted.on_run_modal = nullptr;
  EXPECT_EQ(platform::Run_Modal(&window), 0);
  // All three runs are recorded, including the one with no handler.
  EXPECT_EQ(scripted.modal_runs.size(), 3);
}

TEST(PlatformSeam, TerminateIsRecordedByTheScriptedPlatform) {
  platform::Scoped_Scripted_Platform scripted;
  platform::Terminate(0);
  ASSERT_TRUE(scripted.terminated.has_value());
  EXPECT_EQ(*scripted.terminated, 0);
}

TEST(PlatformSeam, PanelsAnswerFromTheScriptAndCancelWhenEmpty) {
  platform::Scoped_Scripted_Platform scripted;
  // One scripted answer holding two paths: the first panel takes it and gets its first path. Later
  // panels find the script empty and get the cancel value, an empty string or no colour.
  scripted.open_answers.push_back({QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/b.png")});
  EXPECT_EQ(platform::Open_File_Panel({}), QStringLiteral("/tmp/a.png"));
  EXPECT_EQ(platform::Open_File_Panel({}), QString());
  EXPECT_EQ(platform::Save_Panel({}), QString());
  EXPECT_FALSE(platform::Color_Panel(Qt::red).has_value());
}

}  // namespace

namespace {

// Window managers cut a title that does not fit the title bar ("Lum...ve"). Every alert and
// every window run modally is wide enough for its title in the bold title-bar font beside
// at least three title-bar buttons, however short its text.
TEST(QtPlatform, ShortAlertsAndWindowsAreWideEnoughForTheirTitles) {
  // A window without a title shows the application's display name, which this name feeds.
  QCoreApplication::setApplicationName(QStringLiteral("Lumigrove"));
  platform::Qt_Platform qt;
  QDialog small;
  small.setWindowTitle(QStringLiteral("Lumigrove"));
  auto* layout = new QVBoxLayout(&small);
  layout->addWidget(new QLabel(QStringLiteral("Wait."), &small));
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"message", [&] { qt.Message_Box(QStringLiteral("\nList is empty.")); }},
      {"question", [&] { qt.Yes_No_Box(QStringLiteral("Go?")); }},
      {"small window", [&] { qt.Run_Modal(&small); }},
  };
  QFont title_font = QApplication::font("QMdiSubWindowTitleBar");
  title_font.setBold(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QString title;
    int width = 0, button = 0;
    // Fires only once the modal call's own event loop runs. Escape then closes the box, so c.run()
    // returns.
    QTimer::singleShot(0, [&] {
      QWidget* shown = QApplication::activeModalWidget();
      ASSERT_NE(shown, nullptr);
      title = shown->windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName()
                                             : shown->windowTitle();
      width = shown->width();
      // The title-bar height is taken as the width of one title-bar button.
      button = shown->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, shown);
      QTest::keyClick(shown, Qt::Key_Escape);
    });
    c.run();
    EXPECT_EQ(title, QStringLiteral("Lumigrove"));
    EXPECT_GE(width, QFontMetrics(title_font).horizontalAdvance(title) + 3 * button);
  }
}


// A result naming a long path (an export folder deep in the user's folders) wraps within a
// sane width instead of running across the screen on one line: the alert stays narrow and
// every character is shown.
TEST(QtPlatform, AlertsWrapLongPathsWithinASaneWidth) {
  platform::Qt_Platform qt;
  const QString folder = "/home/someone/Pictures/" +
                         QString("guests_of_the_summer_party/").repeated(12) +
                         "ZELK Festival Greeting Card";
  // A hundred and fifty characters with no space, so nothing but inserted breaks can wrap it.
  const QString name = QString("x").repeated(150);  // a name without any break
  const struct {
    const char* what;
    QString text;
  } cases[] = {
      {"a long path", "\nThe folder could not be opened: no file manager was found, or it "
                      "failed.\n\nThe cards are in the folder\n" + folder},
      {"a long name without a break", "\nThe picture " + name + ".png could not be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int width = 0;
    bool whole = false;
    QString shown;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      width = box->width();
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      shown = label->text();
      // The text is whole only if the label is at least as tall as its width needs.
      whole = label->height() >= label->heightForWidth(label->width());
      QTest::keyClick(box, Qt::Key_Escape);
    });
    qt.Message_Box(c.text);
    EXPECT_LE(width, 720);
    EXPECT_TRUE(whole) << "the text is cut off";
    // Only zero-width spaces may be added to the text: once they are removed, the text must match
    // its input exactly.
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)), c.text);
  }
  // Texts without long runs are shown as they are.
  EXPECT_EQ(platform::Breakable_Text("Do you want to delete this template?"),
            "Do you want to delete this template?");
}

}  // namespace
