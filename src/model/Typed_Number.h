#pragma once
// What a number field takes from what the user typed: a number within the field's range
// with no more decimals than the field shows. Anything else is refused with a message that
// says the range; nothing is cut, rounded or turned round without a word.

#include <QLocale>
#include <QString>

#include <optional>

struct Number_Range {
  double minimum = 0;
  double maximum = 0;
  int decimals = 0;  // 0: whole numbers
  QString unit;      // as the field shows it after the number (" mm", " %", "°")
};

// The number of a typed text (prefix and unit already taken off): in the locale's form or
// the C form, without group separators; nothing when the text is no (finite) number. A
// comma (or a point where the locale's decimal point is a comma) is the decimal point when
// it can be nothing else: "1,5" is 1.5; "1,500" and "1,2,3" are no number (never 15 or 1500).
std::optional<double> Typed_Number(const QString& typed, const QLocale& locale);

// Whether a field of the range holds the number as it is.
bool Range_Holds(const Number_Range& range, double value);

// What the field says of a typed text it does not take ("" when it takes it). `what` names
// the value as a sentence starts ("The opacity", "The card's width").
QString Typed_Number_Refusal(const QString& what, const QString& typed, const Number_Range& range,
                             const QLocale& locale);
