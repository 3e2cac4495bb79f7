#pragma once
// A scripted platform whose stop questions stay open, as a person's who has not answered
// yet, until they close by themselves. while_open runs inside each question once it is
// open; without it a question is answered from the script as usual.

#include "platform/Scripted_Platform.h"
#include "support/Deadlock_Guard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>
#include <optional>

namespace test_support {

class Unanswered_Questions : public platform::Scoped_Scripted_Platform {
 public:
  std::function<void()> while_open;
  bool closed_by_itself = false;
  std::optional<bool> Yes_No_Box_While(const QString& text,
                                       const std::function<bool()>& holds) override {
    if (!while_open) return Scoped_Scripted_Platform::Yes_No_Box_While(text, holds);
    if (!holds()) return std::nullopt;
    questions.append(text);
    while_open();
    QDeadlineTimer guard(kPrompt_Guard_Ms);
    while (holds() && !guard.hasExpired()) {
      QCoreApplication::processEvents();
      QThread::msleep(1);
    }
    closed_by_itself = !holds();
    return closed_by_itself ? std::nullopt : std::optional<bool>(false);
  }
};

}  // namespace test_support
