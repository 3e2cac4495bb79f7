#include "model/Typed_Number.h"

#include <algorithm>
#include <cmath>

namespace {

// A number in the form the locale gives it, group separators refused: a field never shows
// them, and "1,500" is not to be taken as 1500 where a comma may be a decimal point.
std::optional<double> read_number(const QString& text, QLocale locale) {
  locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
  bool ok = false;
  const double value = locale.toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whether the one `separator` of the text stands before exactly three digits, as a
// thousands separator does ("1,500"): then it may as well be one as a decimal point.
bool before_thousands(const QString& text, QChar separator) {
  const QString after = text.mid(text.indexOf(separator) + 1);
  return after.size() == 3 &&
         std::all_of(after.begin(), after.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

std::optional<double> Typed_Number(const QString& typed, const QLocale& locale) {
  const QString text = typed.trimmed();
  if (const auto value = read_number(text, locale)) return value;
  // The C form, where a comma (or a point beside a locale's decimal comma) is the decimal
  // point only when it can be nothing else: the one separator of the text, not before a
  // group of three digits.
  const QString point = locale.decimalPoint();
  QString c_form = text;
  for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
    if (point == separator || !text.contains(separator)) continue;
    if (text.count(separator) != 1 || text.contains(point) || before_thousands(text, separator))
      return std::nullopt;
    c_form.replace(separator, QLatin1Char('.'));
  }
  return read_number(c_form, QLocale::c());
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
