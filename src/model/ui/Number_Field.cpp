#include "model/ui/Number_Field.h"

#include "model/Common_Functions.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>
#include <type_traits>

template <class Spin_Box>
Number_Field<Spin_Box>::Number_Field(const QString& what, QWidget* parent, const QString& unit)
    : Spin_Box(parent), what_(what), unit_(unit) {
  // A number is taken when it is typed to the end (Tab, focus out, Enter), not at every key:
  // typing "150" would otherwise take 1 and 15 on the way and keep 15 after the refusal.
  this->setKeyboardTracking(false);
}

template <class Spin_Box>
QString Number_Field<Spin_Box>::body(const QString& text) const {
  QString body = text;
  if (!this->prefix().isEmpty() && body.startsWith(this->prefix()))
    body.remove(0, this->prefix().size());
  const QString unit = this->suffix().trimmed();
  body = body.trimmed();
  if (!unit.isEmpty() && body.endsWith(unit)) body.chop(unit.size());
  return body.trimmed();
}

template <class Spin_Box>
Number_Range Number_Field<Spin_Box>::range() const {
  Number_Range range;
  range.minimum = this->minimum();
  range.maximum = this->maximum();
  if constexpr (std::is_same_v<Spin_Box, QDoubleSpinBox>) range.decimals = this->decimals();
  range.unit = unit_.isEmpty() ? this->suffix() : unit_;
  return range;
}

template <class Spin_Box>
QValidator::State Number_Field<Spin_Box>::validate(QString& text, int&) const {
  // No key is refused while typing: a dropped character makes another number of the rest
  // ("1,5" would become 15, "1e9" 19). What is no number the field holds is refused, with
  // its range, when the field is left.
  const std::optional<double> value = ::Typed_Number(body(text), this->locale());
  return value && Range_Holds(range(), *value) ? QValidator::Acceptable : QValidator::Intermediate;
}

template <class Spin_Box>
typename Number_Field<Spin_Box>::Value Number_Field<Spin_Box>::valueFromText(
    const QString& text) const {
  const std::optional<double> value = ::Typed_Number(body(text), this->locale());
  if (!value) return this->value();
  if constexpr (std::is_same_v<Value, int>)
    return int(std::lround(std::clamp(*value, double(INT_MIN), double(INT_MAX))));
  else
    return *value;
}

template <class Spin_Box>
void Number_Field<Spin_Box>::fixup(QString&) const {
  // Nothing is changed silently: Accept_Typed says what is wrong.
}

template <class Spin_Box>
QString Number_Field<Spin_Box>::Range_Message(const QString& typed) const {
  return Typed_Number_Refusal(what_, body(typed), range(), this->locale());
}

template <class Spin_Box>
bool Number_Field<Spin_Box>::Accept_Typed() {
  const QString typed = this->lineEdit()->text();
  const QString refusal = Range_Message(typed);
  if (refusal.isEmpty()) {
    this->setValue(valueFromText(typed));
    return true;
  }
  if (refusing_) return false;
  refusing_ = true;
  this->setValue(this->value());  // the field shows the value it keeps
  Show_MessageBox(refusal);
  this->setFocus(Qt::OtherFocusReason);
  this->selectAll();
  refusing_ = false;
  return false;
}

template <class Spin_Box>
bool Number_Field<Spin_Box>::Settle_Typed(Typed_Refusal refusal) {
  if (refusal == Typed_Refusal::Let_Go && !Range_Message(this->lineEdit()->text()).isEmpty()) {
    this->setValue(this->value());  // the field shows the value it keeps
    return true;
  }
  return Accept_Typed();
}

bool Settle_Typed_Number(const QWidget* window, Typed_Refusal refusal) {
  QWidget* focus = window ? window->focusWidget() : nullptr;
  // A field the window does not show (on a page taken out of it) is left alone.
  auto* field =
      focus && focus->isVisibleTo(window) ? dynamic_cast<Typed_Number_Input*>(focus) : nullptr;
  return !field || field->Settle_Typed(refusal);
}

template <class Spin_Box>
void Number_Field<Spin_Box>::focusOutEvent(QFocusEvent* event) {
  // (While a window is hidden its focus goes before it stops being visible.)
  if (const QWidget* window = this->window(); window->isHidden() || !window->isVisible()) {
    // Its window was closed (Cancel, Escape, the close button): what was typed is let go
    // without a word, and the field shows its value again.
    this->setValue(this->value());
  } else if (!refusing_ && !Accept_Typed() && this->window()->focusWidget() == this) {
    // The refusal gave the field the focus back with its number selected (its window gets
    // it again once the message is closed): this focus out is over, and the line edit must
    // not take it, nor lose the selection, now.
    return;
  }
  Spin_Box::focusOutEvent(event);
}

template <class Spin_Box>
void Number_Field<Spin_Box>::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !Accept_Typed()) {
    event->accept();  // a dialog's default button does not go on with a refused value
    return;
  }
  Spin_Box::keyPressEvent(event);
}

template class Number_Field<QSpinBox>;
template class Number_Field<QDoubleSpinBox>;
