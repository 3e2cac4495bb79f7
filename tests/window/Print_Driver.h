#pragma once
// Drives the design window's print dialog as the user prints from it.

#include "output/ui/Print_Wnd.h"

#include <QObject>

namespace test_support {

// Answers the print dialog's modal run: its Print or, with `preview`, its Preview (the
// preview's own window, a modal run too, is closed unanswered like any other: 0).
inline int Answer_Print_Run(QObject* modal, bool preview) {
  if (auto* dialog = qobject_cast<Print_Wnd*>(modal)) {
    if (preview)
      dialog->PreviewButtonPressed();
    else
      dialog->PrintButtonPressed();
  }
  return 0;
}

}  // namespace test_support
