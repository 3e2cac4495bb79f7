// What a number field reads from a typed text: the locale's form or the C form, a comma (or
// a point beside a decimal comma) as the decimal point only where it can be nothing else,
// never a number made of what is left when a character is passed over.

#include "model/Typed_Number.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(Typed_Number, ASeparatorIsTheDecimalPointOnlyWhereItCanBeNothingElse) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  const struct {
    const char* typed;
    const QLocale& locale;
    std::optional<double> read;
  } cases[] = {
      {"1.5", english, 1.5},
      {" 7 ", english, 7},
      {"-2.25", english, -2.25},
      {"1e9", english, 1e9},
      {"1,5", english, 1.5},  // a decimal comma
      {"-0,25", english, -0.25},
      {"1,5000", english, 1.5},
      {"1,500", english, std::nullopt},  // 1.5 or 1500: neither is taken
      {"1,2,3", english, std::nullopt},
      {"1,000.5", english, std::nullopt},  // no group separators
      {"1.5,2", english, std::nullopt},
      {"12a", english, std::nullopt},
      {"1e", english, std::nullopt},
      {",", english, std::nullopt},
      {"", english, std::nullopt},
      {"1,5", german, 1.5},
      {"1.5", german, 1.5},  // the C form
      {"1.500", german, std::nullopt},
      {"1.000,5", german, std::nullopt},
      {"1,5", QLocale::c(), 1.5},
      {"1,500", QLocale::c(), std::nullopt},
      {"inf", QLocale::c(), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + c.locale.name().toStdString());
    EXPECT_EQ(Typed_Number(QString::fromLatin1(c.typed), c.locale), c.read);
  }
}

// A comma read as the decimal point is named as it was typed; one that may group thousands
// is no number of the range.
TEST(Typed_Number, RefusalsQuoteTheTypedText) {
  const Number_Range whole{0, 100, 0, QStringLiteral(" pt")};
  const Number_Range tenths{0, 10, 1, QStringLiteral(" cm")};
  const QLocale locale = QLocale::c();
  EXPECT_EQ(Typed_Number_Refusal(QStringLiteral("The width"), QStringLiteral("1,5"), whole, locale),
            QStringLiteral("The width must be a whole number between 0 and 100 pt, not 1,5 pt."));
  EXPECT_EQ(
      Typed_Number_Refusal(QStringLiteral("The height"), QStringLiteral("1,5"), tenths, locale),
      QString());
  EXPECT_EQ(
      Typed_Number_Refusal(QStringLiteral("The height"), QStringLiteral("1,500"), tenths, locale),
      QStringLiteral("The height must be a number between 0 and 10 cm."));
  EXPECT_EQ(
      Typed_Number_Refusal(QStringLiteral("The height"), QStringLiteral("1e9"), tenths, locale),
      QStringLiteral("The height must be between 0 and 10 cm, not 1e9 cm."));
}

}  // namespace
