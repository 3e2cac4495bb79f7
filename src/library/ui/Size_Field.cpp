#include "library/ui/Size_Field.h"

#include "model/Common_Functions.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <cmath>

Size_Field::Size_Field(const QString& what, QWidget* parent)
    : QDoubleSpinBox(parent), what_(what) {}

QString Size_Field::body(const QString& text) const {
  QString body = text;
  if (!prefix().isEmpty() && body.startsWith(prefix())) body.remove(0, prefix().size());
  const QString unit = suffix().trimmed();
  body = body.trimmed();
  if (!unit.isEmpty() && body.endsWith(unit)) body.chop(unit.size());
  return body.trimmed();
}

std::optional<double> Size_Field::number(const QString& text) const {
  const QString typed = body(text);
  bool ok = false;
  double value = locale().toDouble(typed, &ok);
  if (!ok) value = QLocale::c().toDouble(typed, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> Size_Field::Typed_Number() const { return number(lineEdit()->text()); }

QValidator::State Size_Field::validate(QString& text, int&) const {
  const QString typed = body(text);
  // What a number starts with may still become one.
  if (typed.isEmpty() || typed == QLatin1String("-") || typed == QLatin1String("+") ||
      typed == locale().decimalPoint() || typed == QLatin1String("."))
    return QValidator::Intermediate;
  const std::optional<double> value = number(text);
  if (!value) return QValidator::Invalid;
  return *value >= minimum() && *value <= maximum() ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

double Size_Field::valueFromText(const QString& text) const {
  return number(text).value_or(value());
}

void Size_Field::fixup(QString&) const {
  // Nothing is changed silently: Accept_Typed says what is wrong.
}

QString Size_Field::Range_Message(const QString& typed) const {
  const QString range = QStringLiteral("between %1 and %2 mm")
                            .arg(QString::number(minimum()), QString::number(maximum()));
  if (!number(typed)) return QStringLiteral("The card's %1 must be a number %2.").arg(what_, range);
  return QStringLiteral("The card's %1 must be %2, not %3 mm.").arg(what_, range, body(typed));
}

bool Size_Field::Accept_Typed() {
  const QString typed = lineEdit()->text();
  const std::optional<double> value = number(typed);
  if (value && *value >= minimum() && *value <= maximum()) {
    setValue(*value);
    return true;
  }
  if (refusing_) return false;
  refusing_ = true;
  setValue(this->value());  // the field shows the size it keeps
  Show_MessageBox(Range_Message(typed));
  setFocus(Qt::OtherFocusReason);
  selectAll();
  refusing_ = false;
  return false;
}

void Size_Field::focusOutEvent(QFocusEvent* event) {
  if (!refusing_) Accept_Typed();
  QDoubleSpinBox::focusOutEvent(event);
}

void Size_Field::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !Accept_Typed()) {
    event->accept();  // the dialog's default button does not go on with a refused size
    return;
  }
  QDoubleSpinBox::keyPressEvent(event);
}
