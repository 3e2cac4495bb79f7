/*
 * Renders or draws one batch record on a private copy of the card sides. Values are bound into the
 * copy, and the card is then painted to a raster (Render) or cloned into a printer drawing (Draw).
 * Afterwards the record's pictures are let go with the pixels they took from a budget. Copies made
 * with Copy share the picture file cache, the print picture reductions and that budget, so workers
 * on separate copies share readings and stay within one pixel limit. The sizing methods estimate
 * pixels and bytes from frame sizes and file headers to choose a preview resolution and a thread
 * count.
 */
#include "output/Record_Renderer.h"

#include "barcode/Barcode_Renderer.h"
#include "model/CRDBarcode.h"
#include "model/CRDImage.h"
#include "model/Common_Functions.h"
#include "platform/Freed_Memory.h"

#include <algorithm>
#include <cmath>

Card_Side_Snapshot Clone_Snapshot(const Card_Side_Snapshot& snapshot) {
  Card_Side_Snapshot copy = snapshot;
  // Copying the snapshot copies shared pointers, so each non-null graphic is replaced with its own
  // clone; otherwise binding a record would change the source's graphics.
  for (auto& graphic : copy.graphics)
    if (graphic) graphic = graphic->clone();
  return copy;
}

Record_Renderer::Record_Renderer(const Card_Side_Snapshot& front, const Card_Side_Snapshot& back,
                                 Batch_Values values, const Barcode_Designer& designer,
                                 double dpi, qint64 picture_pixels)
    : sides_{Clone_Snapshot(front), Clone_Snapshot(back)},
      values_(std::move(values)),
      designer_(designer),
      picture_budget_(std::make_shared<Record_Picture_Budget>(picture_pixels)),
      dpi_(dpi) {}

Record_Renderer Record_Renderer::Copy() const {
  // The constructor clones the sides again and makes a new budget, which is then replaced by the
  // shared one, so all copies draw on the same pixel limit; laid-out design barcodes are not
  // carried, and each copy makes its own.
  Record_Renderer copy(sides_[0], sides_[1], values_, designer_, dpi_);
  copy.pictures_ = pictures_;
  copy.picture_budget_ = picture_budget_;
  copy.print_pictures_ = print_pictures_;
  return copy;
}

QStringList Record_Renderer::Unreadable_Design_Pictures(bool front, bool back) const {
  std::vector<const Graphic_List*> lists;
  if (front) lists.push_back(&sides_[0].graphics);
  if (back) lists.push_back(&sides_[1].graphics);
  // The global function is reached with :: because this member has the same name; only the sides
  // asked for are searched.
  return ::Unreadable_Design_Pictures(lists, &values_);
}

void Record_Renderer::Give_Up_Readings_When(const std::function<bool()>& give_up) {
  picture_budget_->Give_Up_When(give_up);
  // Both the record picture budget and the cache's reading budget are shared with the copies, so
  // one call stops waiting readings in all of them.
  pictures_->Reading_Budget().Give_Up_When(give_up);
}

Picture Record_Renderer::Render(int record, Card_Side side, Render_Report* report,
                                Binding_Report* binding) {
  Card_Side_Snapshot& snapshot = sides_[side == Card_Side::Front ? 0 : 1];
  if (record < 0) return Render_Card_Picture(snapshot, dpi_, report, &canvas_);
  qint64 held = 0;
  // Binding overwrites the values in this renderer's copy and adds the pixels its pictures took
  // from the budget to held, which let_go returns after painting.
  Assign_Batch_Values(snapshot.graphics, record, values_, designer_, pictures_.get(), binding,
                      picture_budget_.get(), &held, dpi_);
  Picture picture = Render_Card_Picture(snapshot, dpi_, report, &canvas_);
  // The record's pictures are let go with what they held of the budget.
  let_go(snapshot, record, held);
  return picture;
}

Card_Drawing Record_Renderer::Draw(int record, Card_Side side, Render_Report* report,
                                   Binding_Report* binding, double picture_dpi) {
  Card_Side_Snapshot& snapshot = sides_[side == Card_Side::Front ? 0 : 1];
  // Written as !(x > 0) so that a NaN size is refused as well as a zero or negative one.
  if (!(snapshot.frame.width() > 0) || !(snapshot.frame.height() > 0)) {
    if (report) *report = {true, QStringLiteral("The card has no size; no card is drawn.")};
    return {};
  }
  if (record < 0) return Card_Drawing(print_clone(snapshot, record, Print_Picture_DPI));
  picture_dpi = std::clamp(picture_dpi, 1.0, Print_Picture_DPI);
  qint64 held = 0;
  // The binding report is always collected here, even without a caller's, because the drawing is
  // marked incomplete from its reason.
  Binding_Report bound;
  Assign_Batch_Values(snapshot.graphics, record, values_, designer_, pictures_.get(), &bound,
                      picture_budget_.get(), &held, picture_dpi, Frame_Fit::Within);
  if (binding) *binding = bound;
  // print_clone copies the graphics after binding, so the drawing keeps the record's pictures
  // while the renderer's own images are cleared below.
  Card_Drawing drawing(print_clone(snapshot, record, picture_dpi));
  drawing.Set_Record_Pixels(held);
  drawing.Set_Incomplete(bound.Reason());
  // This renderer's own copy lets the record's pictures go (the drawing keeps its own).
  let_go(snapshot, record, held);
  return drawing;
}

void Record_Renderer::let_go(Card_Side_Snapshot& snapshot, int record, qint64 held) {
  for (const auto& graphic : snapshot.graphics) {
    QString value;
    // Only images the record gives a value lose their contents; design pictures stay loaded for
    // the next record.
    if (auto* image = dynamic_cast<CRDImage*>(graphic.get());
        image && values_.Value_For(*image, record, &value)) {
      image->_contents = Picture();
      image->_pixel_scale = 1;
    }
  }
  picture_budget_->Give_Back(held);
  // What reading and drawing large pictures freed goes back now, not into this thread's
  // arena: a run's memory does not grow with its number of workers.
  if (held >= platform::Large_Picture_Pixels) platform::Return_Freed_Memory();
}

double Record_Renderer::Picture_DPI_Within(qint64 fronts, qint64 backs,
                                           qint64 max_pixels) const {
  // The frames' pixels at a resolution (a picture is read no larger), rounded up each way.
  const auto pixels_at = [&](double dpi) {
    const qint64 cards[2] = {fronts, backs};
    qint64 pixels = 0;
    for (int s = 0; s < 2; ++s) {
      if (cards[s] <= 0) continue;
      qint64 side = 0;
      for (const auto& graphic : sides_[s].graphics) {
        auto* image = dynamic_cast<CRDImage*>(graphic.get());
        QString value;
        // Record 0 decides which images are bound; a side with no cards adds nothing.
        if (!image || !values_.Value_For(*image, 0, &value)) continue;
        const QSizeF frame = image->bounds().size();
        // Frames are in points, so dpi / 72 gives pixels: a 144 by 72 frame at 300 dpi counts (600
        // + 1) x (300 + 1) = 180,901 pixels a card.
        side += qint64(std::ceil(frame.width() * dpi / 72) + 1) *
                qint64(std::ceil(frame.height() * dpi / 72) + 1);
      }
      pixels += side * cards[s];
    }
    return pixels;
  };
  double dpi = Print_Picture_DPI;
  while (dpi > 1 && pixels_at(dpi) > max_pixels) dpi *= 0.95;
  return std::max(dpi, 1.0);
}

Card_Side_Snapshot Record_Renderer::print_clone(const Card_Side_Snapshot& side, int record,
                                                double picture_dpi) {
  Card_Side_Snapshot copy = Clone_Snapshot(side);
  for (std::size_t k = 0; k < copy.graphics.size(); ++k) {
    // The renderer's own graphic is the key for the barcode map and the designer's source, since
    // the clone is new on every call.
    const std::shared_ptr<CRDGraphic>& own = side.graphics[k];
    std::shared_ptr<CRDGraphic>& graphic = copy.graphics[k];
    // Graphics whose print_object is nonzero are left as cloned.
    if (!graphic || graphic->print_object != 0) continue;
    if (auto* image = dynamic_cast<CRDImage*>(graphic.get())) {
      print_pictures_->Reduce(*image, picture_dpi);
      continue;
    }
    auto* barcode = dynamic_cast<CRDBarcode*>(graphic.get());
    if (!barcode) continue;
    // A barcode no record changes is laid out once; a bound one for each record, from the
    // value the record gave it.
    QString value;
    const bool bound = record >= 0 && values_.Value_For(*own, record, &value);
    std::shared_ptr<const Barcode_Drawing> drawing;
    if (!bound) {
      // A stored drawing is used only when it is non-null; a stored null is laid out again.
      if (const auto kept = design_barcodes_.find(own.get()); kept != design_barcodes_.end())
        drawing = kept->second;
    }
    if (!drawing) {
      designer_.Set_Barcode_Prop_To_Control(own);
      if (!bound) value = designer_.Current_Value();
      auto made = std::make_shared<Barcode_Drawing>();
      // Only a barcode that has its picture: one whose value made none prints an empty
      // frame (a card painted for output shows no sample).
      if (!barcode->_barcode_image.isNull() &&
          designer_.Get_Drawing_From_Val(Trim_Str(value), own->header_val, own->footer_val,
                                         made.get()))
        drawing = std::move(made);
      if (!bound) design_barcodes_[own.get()] = drawing;
    }
    if (drawing) graphic = std::make_shared<Print_Barcode>(*barcode, std::move(drawing));
  }
  return copy;
}

qint64 Record_Renderer::Bound_Picture_Pixels(int record, Card_Side side) {
  const Card_Side_Snapshot& snapshot = sides_[side == Card_Side::Front ? 0 : 1];
  qint64 pixels = 0;
  for (const auto& graphic : snapshot.graphics) {
    auto* image = dynamic_cast<CRDImage*>(graphic.get());
    QString value;
    if (!image || !values_.Value_For(*image, record, &value)) continue;
    value = Trim_Str(value);
    if (value.isEmpty()) continue;
    const QSize size = pictures_->Size_Of(Standardized_Path(value));
    // Sizes come from the file headers through the cache; empty values, unreadable files and
    // pictures over Picture::Max_Pixels add nothing.
    if (!size.isValid() || qint64(size.width()) * size.height() > Picture::Max_Pixels) continue;
    const QSize at =
        Frame_Picture_Pixels(*image, size, Print_Picture_DPI, nullptr, Frame_Fit::Within);
    if (at.isValid()) pixels += qint64(at.width()) * at.height();
  }
  return std::min(pixels, picture_budget_->max_pixels());
}

qint64 Record_Renderer::Picture_Bytes(int rasters) const {
  qint64 largest = 0;
  for (const Card_Side_Snapshot& side : sides_) {
    const QSize size = Card_Picture_Size(side.frame, dpi_);
    // At 4 bytes a pixel, a 1000 by 600 card picture is 2,400,000 bytes, so two rasters count
    // 4,800,000.
    largest = std::max(largest, qint64(size.width()) * size.height() * 4);
  }
  return largest * std::max(1, rasters);
}

qint64 Record_Renderer::Bound_Frame_Bytes() const {
  // A side's pictures are let go before the other side is drawn: the larger side counts.
  qint64 largest = 0;
  for (const Card_Side_Snapshot& side : sides_) {
    qint64 pixels = 0;
    for (const auto& graphic : side.graphics) {
      auto* image = dynamic_cast<CRDImage*>(graphic.get());
      QString value;
      if (!image || !values_.Value_For(*image, 0, &value)) continue;
      const QSize frame = Card_Picture_Size(QRectF(QPointF(), image->bounds().size()), dpi_);
      if (frame.isValid()) pixels += qint64(frame.width()) * frame.height();
    }
    largest = std::max(largest, pixels);
  }
  // The larger side's pixels are capped at the budget's max_pixels before the 4 bytes a pixel are
  // applied.
  return std::min(largest, picture_budget_->max_pixels()) * 4;
}

int Record_Renderer::Threads_For_Pictures(int threads, int rasters) const {
  const qint64 rasters_bytes = Picture_Bytes(rasters);
  const qint64 each = rasters_bytes > 0 ? rasters_bytes + Bound_Frame_Bytes() : 0;
  // Each worker needs its rasters plus its bound frames: at 64 MiB each, 512 MiB fits 8. When no
  // card picture can be made, threads alone limits the count. More than 512 MiB each gives 0,
  // which is raised to 1 below.
  const qint64 fit = each > 0 ? Run_Picture_Bytes / each : threads;
  return int(std::max<qint64>(1, std::min<qint64>(threads, fit)));
}
