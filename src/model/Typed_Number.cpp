#include "model/Typed_Number.h"

#include <cmath>

std::optional<double> Typed_Number(const QString& typed, const QLocale& locale) {
  const QString text = typed.trimmed();
  bool ok = false;
  double value = locale.toDouble(text, &ok);
  if (!ok) value = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool Range_Holds(const Number_Range& range, double value) {
  if (!(value >= range.minimum && value <= range.maximum)) return false;
  // No more decimals than the field shows: "1.25" in a field of one decimal is not 1.3.
  const double scaled = value * std::pow(10.0, range.decimals);
  return std::abs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, std::abs(scaled));
}

QString Typed_Number_Refusal(const QString& what, const QString& typed, const Number_Range& range,
                             const QLocale& locale) {
  const std::optional<double> value = Typed_Number(typed, locale);
  if (value && Range_Holds(range, *value)) return {};
  const QString bounds = QStringLiteral("between %1 and %2%3")
                             .arg(QString::number(range.minimum), QString::number(range.maximum),
                                  range.unit);
  const QString kind = range.decimals == 0 ? QStringLiteral("a whole number ")
                                           : QStringLiteral("a number ");
  if (!value) return QStringLiteral("%1 must be %2%3.").arg(what, kind, bounds);
  const QString shown = typed.trimmed() + range.unit;
  if (*value < range.minimum || *value > range.maximum)
    return QStringLiteral("%1 must be %2, not %3.").arg(what, bounds, shown);
  if (range.decimals == 0)
    return QStringLiteral("%1 must be a whole number %2, not %3.").arg(what, bounds, shown);
  return QStringLiteral("%1 must be %2 with at most %3 %4, not %5.")
      .arg(what, bounds, QString::number(range.decimals),
           range.decimals == 1 ? QStringLiteral("decimal") : QStringLiteral("decimals"), shown);
}
