/*
 * Switches a three-row side button group between offering the front only and offering both sides.
 */
#include "output/ui/Card_Side_Choice.h"

#include <QAbstractButton>
#include <QButtonGroup>

void Offer_Front_Only(QButtonGroup* sides, bool front_only) {
  const QString why = front_only ? QStringLiteral(
                                       "This card has a front side only: choose \"Front and "
                                       "Back\" under Sides on the Card tab.")
                                 : QString();
  // Rows 0 and 2 are both sides and back. A missing button is skipped, and the empty tooltip of a
  // two-sided card removes the explanation.
  for (int row : {0, 2}) {
    if (QAbstractButton* button = sides->button(row)) {
      button->setEnabled(!front_only);
      button->setToolTip(why);
    }
  }
  // Choosing the front matches the side value every caller has already set.
  if (QAbstractButton* front = sides->button(1)) front->setChecked(true);
}
