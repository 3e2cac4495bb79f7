#pragma once
// A card size field in millimetres (the start wizard's, the card wizard's and the card side
// panel's width and height): a number field (model/ui/Number_Field.h) whose refusals name
// the card's width or height ("The card's width must be between 1 and 2000 mm, not 2500
// mm.").

#include "model/ui/Number_Field.h"

class Size_Field : public Decimal_Number_Field {
 public:
  // `what` names the size in messages ("width", "height").
  explicit Size_Field(const QString& what, QWidget* parent = nullptr);
};
