#pragma once
// Pictures pasted from other programs. Such a picture comes as pixels, with no file, while
// a picture object names the file it shows: the design file keeps only that name, and
// every output reads it again. So a pasted picture is kept as a file of the program's own,
// a PNG (lossless) in the folder "PastedImage" of the resource folder, named after its
// content (the same picture pasted twice is one file), and the object names that file.
// The pasted object lands wholly on the card.

#include "model/Picture.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The folder below Resource_Path that holds the kept pictures.
extern const QString Pasted_Picture_Folder_Name;  // "PastedImage"

struct Kept_Picture {
  QString path;       // the PNG file holding the picture; empty when it could not be kept
  bool made = false;  // written now (false: the file was there already, with these bytes)
  QString error;      // why it could not be kept
};

// Keeps the picture's pixels as a PNG file in Resource_Path/PastedImage, written whole or
// not at all, with the resolution that gives it back at its size in points. A file of that
// name holding other bytes is replaced; one holding these bytes is used as it is.
Kept_Picture Keep_Pasted_Picture(const Picture& picture);

// The PNG data a pasted picture is kept as (empty when it cannot be encoded).
QByteArray Pasted_Picture_Data(const Picture& picture);

// Where a pasted picture of `size` points lands on a card of `card` points: centred on
// (point.x, point.y - height), then moved onto the card, after being made smaller (its
// proportions kept) when it is larger than the card.
QRectF Pasted_Picture_Frame(QSizeF size, QPointF point, QSizeF card);
