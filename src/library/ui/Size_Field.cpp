/*
 * Builds a decimal field in " mm" whose messages start with "The card's " followed by the given
 * name.
 */
#include "library/ui/Size_Field.h"

Size_Field::Size_Field(const QString& what, QWidget* parent)
    : Decimal_Number_Field(QStringLiteral("The card's ") + what, parent, QStringLiteral(" mm")) {}
