#pragma once
// What a change sets going on the GUI thread, done before a test looks at its outcome, so
// that no test waits a time for it (a wait of N ms passes when the outcome is only late).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "support/Deadlock_Guard.h"

namespace test_support {

// Delivers the events waiting and those they post in turn, pass after pass, until a pass
// delivers none: a resize, a layout change or a deferred call has then reached every
// widget. Timers not yet due are not waited for. False only when events kept coming until
// the deadlock guard.
inline bool Deliver_Pending_Events() {
  struct Counter : QObject {
    long long events = 0;
    bool eventFilter(QObject*, QEvent*) override {
      ++events;
      return false;
    }
  } counter;
  QCoreApplication::instance()->installEventFilter(&counter);
  const QDeadlineTimer guard(kDeadlock_Guard_Ms);
  bool quiet = false;
  while (!quiet && !guard.hasExpired()) {
    counter.events = 0;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    quiet = counter.events == 0;
  }
  QCoreApplication::instance()->removeEventFilter(&counter);
  return quiet;
}

// Paints now what the widget's window was asked to paint (update()) and has not painted
// yet: the update request the event loop would deliver a moment later is delivered here,
// and the widgets marked for painting get their paint events before this returns. What
// was not painted then was never asked for.
inline void Paint_Pending(QWidget* widget) {
  Deliver_Pending_Events();
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(widget->window(), &request);
}

}  // namespace test_support
