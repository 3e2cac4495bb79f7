#pragma once
// A barcode picture made by the barcode designer, painted at its own size from the
// top-left corner of the bounds. Until a barcode has been rendered for the object it
// shows the sample picture "barcode_sample.png" of the resource folder (on a card painted
// for output, a bound barcode shows nothing instead).

#include "model/CRDGraphic.h"

// Painting a card for output (a card picture, a printed card) on this thread: while such a
// scope is open, a bound barcode that has no barcode picture (its record's value made none)
// shows nothing in its frame. The sample picture is for the canvas, while a card is
// designed; on a card it would look like a barcode that no reader reads.
class Card_Output_Painting {
 public:
  Card_Output_Painting();
  ~Card_Output_Painting();
  Card_Output_Painting(const Card_Output_Painting&) = delete;
  Card_Output_Painting& operator=(const Card_Output_Painting&) = delete;
  static bool Active();

 private:
  bool previous_;
};

class CRDBarcode : public CRDGraphic {
 public:
  CRDBarcode() = default;
  explicit CRDBarcode(Bare bare) : CRDGraphic(bare) {}
  // Shows the sample picture, its size centred on the point (the picture argument is
  // not used: a new object has no barcode yet).
  CRDBarcode(const QPointF& position, const Picture& contents);

  QString className() const override { return QStringLiteral("CRDBarcode"); }
  std::shared_ptr<CRDGraphic> clone() const override { return clone_as<CRDBarcode>(); }

  Picture _contents;  // the picture painted; not archived

  // _contents becomes the record's barcode picture, or the sample picture when there is
  // none (a null picture when the sample cannot be read).
  void barcode_image_var_assign();
  // The picture painted now, without changing the object: null for a bound barcode
  // without a barcode picture while a card is painted for output (Card_Output_Painting).
  Picture Shown_Picture() const;
  // Where the picture lies: the bounds' top-left corner and the picture's size.
  QRectF Picture_Rect() const;
  // A new barcode picture comes with a frame that holds it: the bounds grow to the
  // picture's size where they are smaller (their top-left corner stays). Without a
  // barcode picture (the sample shows) the bounds stay. Written straight into the field.
  void Hold_Barcode_Picture();

  // The picture at its own size, never scaled to the bounds; no fill and no border.
  void drawContentsInView(QPainter& painter, bool isBeingCreateOrEdited) override;
  // The record's drawing bounds united with the picture's, so the whole picture is
  // redrawn and shown on the canvas as it is printed.
  QRectF drawingBounds() const override;
  // Inside the bounds or inside the picture.
  bool isContentsUnderPoint(const QPointF& point) const override;
  bool isDrawingFill() const override { return false; }
  bool isDrawingStroke() const override { return false; }
};
