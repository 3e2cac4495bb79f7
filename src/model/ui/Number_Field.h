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
//
// A command given while the field still has the focus (a shortcut, a menu item, a toolbar
// button, which take no focus) first settles what was typed through Settle_Typed_Number,
// as leaving the field would: it then reads the number the field shows, or stops at its
// refusal.

#include "model/Typed_Number.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

#include <optional>

// What becomes of a number a field refuses when a command settles it: the refusal is said
// and the command stops, or (as the program ends) the number goes without a word.
enum class Typed_Refusal { Say, Let_Go };

// What a command asks of the number field that holds the focus, whatever its spin box.
class Typed_Number_Input {
 public:
  // What was typed, settled as leaving the field settles it: a number the field holds
  // becomes its value (true); a refused one is said, the field keeping the focus (false),
  // or with Let_Go goes without a word, the field showing its value again (true).
  virtual bool Settle_Typed(Typed_Refusal refusal) = 0;

 protected:
  ~Typed_Number_Input() = default;
};

// Settles what was typed into the number field that holds the focus of `window` (also
// while another window is active): true when there is none, or it took the number or let it
// go; false when it said its refusal, and the command that asked must stop. Every command
// that reads what the fields hold (into the design) runs this first.
[[nodiscard]] bool Settle_Typed_Number(const QWidget* window,
                                       Typed_Refusal refusal = Typed_Refusal::Say);

template <class Spin_Box>
class Number_Field : public Spin_Box, public Typed_Number_Input {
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
  bool Settle_Typed(Typed_Refusal refusal) override;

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
