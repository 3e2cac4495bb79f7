#pragma once
// A number field (a spin box, whole or decimal) that lets any number be typed and, when the
// typed text is no number the field holds (outside its range, more decimals than it shows,
// no number at all), says the range instead of changing the value on its own: a plain spin
// box would cut "150" to "15" or "9999" to "99", turn "-50" into "50" and round "1.25" to
// "1.3" without a word. The value then stays as it was, the field shows it again, keeps the
// focus and has it selected, so that what is typed next replaces it. No key is dropped while
// typing (the rest would be another number: "1,5" 15, "1e9" 19); a comma is the decimal
// point where it can be nothing else (model/Typed_Number.h). A number is taken when it has
// been typed (Tab, focus out, Enter), not at each key. A field whose window is closed
// (Cancel, Escape, the close button) lets what was typed go without a word. Every number
// field of the panels and the card size fields are of this kind.

#include "model/Typed_Number.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

#include <optional>

template <class Spin_Box>
class Number_Field : public Spin_Box {
 public:
  using Value = decltype(std::declval<const Spin_Box&>().value());

  // `what` names the value in messages as a sentence starts ("The opacity"); `unit` is
  // what follows a number there (the field's suffix when empty).
  explicit Number_Field(const QString& what, QWidget* parent = nullptr, const QString& unit = {});

  // Takes what is typed: a number the field holds becomes the value (true). Anything else
  // is refused with a message that says the range (false).
  bool Accept_Typed();
  // The refusal of a typed text (without prefix and suffix); "" when the field takes it.
  QString Range_Message(const QString& typed) const;

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
  Value valueFromText(const QString& text) const override;
  void fixup(QString& input) const override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString body(const QString& text) const;  // without prefix, suffix and blanks
  Number_Range range() const;

  QString what_;
  QString unit_;
  bool refusing_ = false;  // the refusal's message is up
};

extern template class Number_Field<QSpinBox>;
extern template class Number_Field<QDoubleSpinBox>;

using Whole_Number_Field = Number_Field<QSpinBox>;
using Decimal_Number_Field = Number_Field<QDoubleSpinBox>;
