#pragma once
// The one limit on the values of a series: the same for every road that writes one (the
// manager's save, the generator, the text and spreadsheet imports, an append) and for every
// reader of a series file, which has one value a line.

#include <QString>
#include <QtGlobal>

constexpr qint64 Series_Max_Values = 1000000;
// "A series can have at most 1,000,000 values."
extern const QString Series_Too_Many_Values;
