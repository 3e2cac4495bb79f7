// The print system's client (`lp`) never outlives the program: with a stand-in `lp` that
// never answers, a program that ends while its job is being handed over ends `lp` with it,
// whether it ends by Exit (which stops the hand-over and waits for it) or is ended outright
// (the system ends `lp`). The program is a forked child of the test.

#include "model/Picture.h"
#include "output/Print_Run.h"
#include "output/Sheet_Pages.h"
#include "platform/Worker_Runs.h"
#include "support/Child_Process.h"
#include "support/Deadlock_Guard.h"
#include "support/Stand_In_Lp.h"
#include "support/Test_Support.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QThread>

namespace {

using test_support::Stand_In_Lp;

class Print_Hand_Over : public test_support::Design_Test {};

TEST_F(Print_Hand_Over, LpEndsWithTheProgram) {
  struct Case {
    const char* what;
    bool exit;  // Exit; otherwise the program ends at once, the hand-over still waiting
  };
  const Case cases[] = {{"Exit", true}, {"ended outright", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stand_In_Lp lp;
    const test_support::Child_Result child = test_support::Run_In_Child([&]() -> QByteArray {
      Print_Destination destination;
      destination.printer = QStringLiteral("Stand_In");
      destination.page =
          QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
      QImage card(100, 60, QImage::Format_RGB32);
      card.fill(Qt::gray);
      // Left to the end of the program, as a print under way is.
      auto* run = new Print_Run(
          One_Card_Job(Card_Drawing(Picture(card, QSizeF(100, 60))), destination.page), nullptr,
          destination);
      run->start();
      if (!lp.Wait_Until_Started()) return "lp was never started";
      if (!c.exit) return "ending";
      platform::Finish_Work_Before_Exit();
      return Stand_In_Lp::Gone(lp.Pid()) ? "ending" : "lp still runs after Exit";
    });
    ASSERT_TRUE(child.answered()) << child.describe();
    EXPECT_EQ(child.answer, QByteArray("ending"));
    const pid_t pid = lp.Pid();
    ASSERT_GT(pid, 0);
    // Once the program is gone, so is `lp`, or the system has killed it.
    ASSERT_TRUE(Stand_In_Lp::Gone_Or_Killed(pid)) << "lp outlived the program";
    QDeadlineTimer guard(test_support::kDeadlock_Guard_Ms);
    while (!Stand_In_Lp::Gone(pid) && !guard.hasExpired()) QThread::msleep(5);
    EXPECT_TRUE(Stand_In_Lp::Gone(pid));
  }
}

}  // namespace
