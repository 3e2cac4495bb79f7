#pragma once
// Sets up the card's sides in the card panel of the design window, as the user does.

#include "platform/Scripted_Platform.h"
#include "window/ui/CRDWindowController.h"
#include "window/ui/Card_Panel.h"
#include "window/ui/Color_Well.h"

#include <QCheckBox>
#include <QColor>
#include <QToolButton>

#include <utility>

namespace test_support {

// Fills each side with its colour: the side shown, the fill ticked, the colour chosen in the
// colour panel (answered by the scripted platform); without `border` the side's border is
// unticked too. The front is shown afterwards.
inline void Fill_Card_Sides(CRDWindowController& window, platform::Scripted_Platform& platform,
                            const QColor& front, const QColor& back, bool border = true) {
  for (auto [side, colour] :
       {std::pair{window.Front_Card_Btn, front}, std::pair{window.Back_Side_btn, back}}) {
    side->click();
    window.card_panel->Card_fill_chk->click();
    platform.color_answers.push_back(colour);
    window.card_panel->Card_fill_clr->click();
    if (!border) window.card_panel->Card_border_chk->click();
  }
  window.Front_Card_Btn->click();
}

}  // namespace test_support
