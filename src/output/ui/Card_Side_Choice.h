#pragma once
// The side choice the export options, the print dialog and the mail dialog share: rows 0
// both sides, 1 the front, 2 the back.

class QButtonGroup;

// A card with a front only offers its front only: "both sides" and "back" are disabled (and
// say why), and the front is chosen; a card with two sides offers all three. The caller has
// set its own side value to the front, as every opening does.
void Offer_Front_Only(QButtonGroup* sides, bool front_only);
