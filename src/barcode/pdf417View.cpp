/*
 * Encodes a value into PDF417 modules through the parameter block p, copies the module rows into a
 * one-bit image stretched over the view's frame, and keeps the resulting picture together with a
 * state code and a refusal text. drawWithText must run before getImage or drawRect can show
 * anything new; drawRect only reads the stored state.
 */
#include "barcode/pdf417View.h"

#include "barcode/Picture_Resolution.h"
#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"

#include <QImage>
#include <QPainter>

#include <cstring>

pdf417View::pdf417View(QSizeF frame) : frame_(frame) { PDF417_Init(&p); }

void pdf417View::setErrorLevel(int level) {
  errorLevel = level;
  Show_NSLog_Message(QStringLiteral("ErrorLevel set to %1").arg(level));
}

int pdf417View::drawWithText(const QString& text) {
  refusal_.clear();
  if (text.isEmpty()) {
    imageState_ = kImageEmpty;
    return imageState_;
  }
  // Re-initialising p before each encoding clears the outputs of the previous run.
  PDF417_Init(&p);
  // text_ keeps the UTF-8 bytes alive while p.text points into them; p.text is pointed at a
  // literal again right after encoding.
  text_ = text.toUtf8();
  p.text = text_.constData();
  // The length is capped just past PDF417_MAX_TEXT, so a longer value still reaches the encoder as
  // too long.
  p.lenText = int(std::min<qsizetype>(text_.size(), PDF417_MAX_TEXT + 1));
  p.options = PDF417_USE_ERROR_LEVEL | PDF417_INVERT_BITMAP;
  p.errorLevel = errorLevel;
  // Text beyond ASCII is marked as UTF-8, so that no reader guesses another encoding.
  for (char c : text_)
    if (static_cast<unsigned char>(c) > 127) p.eci = kEci_Utf8;
  p.aspectRatio = 1.0f;
  paintCode(&p);
  p.text = "";
  // On failure the earlier picture is left as it was; only the state and refusal_ change.
  if (p.error != PDF417_ERROR_SUCCESS) {
    refusal_ = p.error == PDF417_ERROR_TEXT_TOO_BIG
                   ? QStringLiteral(
                         "a PDF417 symbol holds at most %1 codewords, about 1,850 "
                         "letters, 2,700 digits or 1,100 bytes, and the value takes "
                         "more (a lower error level leaves more room)")
                         .arg(PDF417_MAX_CODEWORDS)
                   : QStringLiteral("the PDF417 encoder refused it (error %1)").arg(p.error);
    Show_NSLog_Message(
        QStringLiteral("Error encountered while drawing barcode, error %1.").arg(p.error));
    PDF417_Free(&p);
    imageState_ = kImageFailed;
    return imageState_;
  }

  // One pixel per module and row; a set bit is white, so the inverted bars come out black.
  const int row_bytes = p.lenBits / p.codeRows;
  QImage bits(p.bitColumns, p.codeRows, QImage::Format_Mono);
  bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int r = 0; r < p.codeRows; ++r)
    std::memcpy(bits.scanLine(r), p.outBits.data() + static_cast<size_t>(r) * row_bytes,
                static_cast<size_t>(std::min(row_bytes, int(bits.bytesPerLine()))));
  PDF417_Free(&p);

  const QSizeF size(float(frame_.width()), float(frame_.height()));
  // A resolution of 0 or below follows USED_DPI_VALUE as it is at drawing time.
  const double dpi = dpi_ > 0 ? dpi_ : double(USED_DPI_VALUE.load());
  Picture picture = Increase_DPI(Picture(std::move(bits), size), dpi);
  if (picture.isNull()) {
    imageState_ = kImageFailed;
    return imageState_;
  }
  pdf417Image = std::move(picture);
  imageState_ = kImagePresent;
  return imageState_;
}

void pdf417View::drawRect(QPainter& painter) const {
  const QRectF bounds(QPointF(0, 0), frame_);
  switch (imageState_) {
    case kImagePresent:
      painter.save();
      // Source mode replaces the painted area with the image's own pixels, alpha included; save
      // and restore keep that mode from reaching later painting.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(bounds, pdf417Image.image());
      painter.restore();
      break;
    case kImageEmpty: painter.fillRect(bounds, QColor(Qt::lightGray)); break;
    default:
      painter.fillRect(bounds, Qt::white);
      painter.drawText(bounds, Qt::TextWordWrap,
                       QStringLiteral("There was a problem drawing the barcode."));
      break;
  }
}
