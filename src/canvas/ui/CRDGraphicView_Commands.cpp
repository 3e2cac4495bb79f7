// The editing commands of the canvas: delete, clipboard, undo and redo with reselection,
// alignment, sizes, stacking, the print flag, key moves and menu validation.

#include "canvas/CRDGrid.h"
#include "canvas/CRDRenderingView.h"
#include "canvas/ui/CRDGraphicView.h"
#include "model/CRDImage.h"
#include "model/Common_Functions.h"
#include "model/Design_Window_Services.h"
#include "model/Graphic_Archive.h"
#include "model/Pasted_Picture.h"
#include "model/Shared_Design_State.h"
#include "model/Sized_Picture_Reader.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QUuid>

namespace {

// Reads Card_Front_Or_Back, not this canvas's side_: "B" when it is 1, "F" for any other value.
// Paste passes the result to the window's new-point lookup and to the placement of pasted
// graphics.
QString side_code() { return Card_Front_Or_Back == 1 ? QStringLiteral("B") : QStringLiteral("F"); }

// Answers an empty array when Qt cannot encode the image; copy then leaves the PNG format off the
// clipboard.
QByteArray png_data(const QImage& image) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return data;
}

// Consecutive indexes from first, e.g. range(3, 2) gives {3, 4}; a count of 0 gives an empty set.
Index_Set range(int first, int count) {
  Index_Set indexes;
  for (int i = 0; i < count; ++i) indexes << first + i;
  return indexes;
}

}  // namespace

// Answers false for an empty selection, so the commands that call it then go on.
bool CRDGraphicView::There_Is_Any_Lock_Contrl() const {
  for (const auto& graphic : selectedGraphics())
    if (graphic->ctrl_is_locked) return true;
  return false;
}

// Shows the locked message at most once per command and answers true, so the caller gives up
// before touching anything.
bool CRDGraphicView::refuse_locked() const {
  if (!There_Is_Any_Lock_Contrl()) return false;
  Show_MessageBox(CRDGraphicViewLockedMessage);
  return true;
}

// ---- Delete and the clipboard ------------------------------------------------------------

void CRDGraphicView::delete_() {
  if (refuse_locked()) return;
  // A copy, because the removal's document signals drop the removed indexes from selection_ while
  // it runs.
  const Index_Set indexes = selection_;
  if (!indexes.isEmpty()) remove_graphics(indexes);
  Window_Undo_Redo_Button_state();
  // A null graphic makes the sidebar show the card; this happens even when nothing was selected.
  Window_Show_RHS_Properties(nullptr);
}

void CRDGraphicView::copy() {
  if (refuse_locked()) return;
  const Graphic_List selected = selectedGraphics();
  auto* data = new QMimeData;
  // Each copy gets a fresh token, stored with the data and in pasteboard_token_, so a later paste
  // can tell whether the clipboard still holds this canvas's own last copy.
  data->setData(CRDGraphicViewPasteboardMimeType, pasteboardDataWithGraphics(selected));
  const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
  data->setData(CRDGraphicViewPasteboardTokenMimeType, token);
  const QByteArray pdf = CRDRenderingView::pdfDataWithGraphics_data(selected);
  if (!pdf.isEmpty()) data->setData(QStringLiteral("application/pdf"), pdf);
  // Other programs get a picture of exactly the copied graphics.
  const QByteArray tiff = CRDRenderingView::tiffDataWithGraphics(selected);
  // The TIFF is decoded and re-encoded as PNG; when either step fails the clipboard simply carries
  // no picture format.
  if (!tiff.isEmpty()) {
    const QImage image = QImage::fromData(tiff);
    const QByteArray png = image.isNull() ? QByteArray() : png_data(image);
    if (!png.isEmpty()) data->setData(QStringLiteral("image/png"), png);
  }
  QGuiApplication::clipboard()->setMimeData(data);
  pasteboard_token_ = token;
  // 1 rather than 0: the first paste of this canvas's own copy is already placed at the next
  // new-object position instead of on top of the originals.
  paste_cascade_number_ = 1;
  Window_Set_Paste_Button_Status();
}

void CRDGraphicView::cut() {
  // Checked here as well as in copy and delete_, so a locked selection neither reaches the
  // clipboard nor is half-handled.
  if (refuse_locked()) return;
  copy();
  delete_();
  Window_Undo_Redo_Button_state();
}

void CRDGraphicView::paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return;
  if (data->hasFormat(CRDGraphicViewPasteboardMimeType)) {
    CRDError error;
    QString left_out;
    // Pictures are read under what the design's pictures leave, sharing its picture files.
    Graphic_Read_Budget pictures = Window_Design_Picture_Budget();
    // Answers no list on failure; graphics that could not be read are described in left_out and
    // told to the user after the rest are inserted.
    std::optional<Graphic_List> pasted = graphicsWithPasteboardData(
        data->data(CRDGraphicViewPasteboardMimeType), &error, &left_out, &pictures);
    if (!pasted) {
      Show_MessageBox(error.localizedDescription);
      return;
    }
    // What the design's file could not hold is not pasted at all.
    if (const QString refusal = Window_Design_Refuses_Graphics(*pasted); !refusal.isEmpty()) {
      Show_MessageBox(QStringLiteral("Nothing was pasted: %1.").arg(refusal));
      return;
    }
    // Data of another copy (elsewhere, or older than this canvas's last copy) keeps its
    // positions the first time it is pasted here.
    const QByteArray token = data->data(CRDGraphicViewPasteboardTokenMimeType);
    // Trace: a copy here sets the cascade to 1, so the first paste moves to the new-object point
    // and makes it 2. A token from elsewhere resets it to 0, so that paste keeps its positions,
    // and only later pastes of the same data move.
    if (token != pasteboard_token_) {
      pasteboard_token_ = token;
      paste_cascade_number_ = 0;
    }
    const auto tell_left_out = [&left_out] {
      if (left_out.isEmpty()) return;
      Show_NSLog_Message(QStringLiteral("Paste: %1").arg(left_out));
      Show_MessageBox(left_out);
    };
    if (pasted->empty()) {
      tell_left_out();
      return;
    }
    if (paste_cascade_number_ > 0) {
      const QString side = side_code();
      const QPointF point = Window_Control_New_Point(side);
      CRDGraphic::Paste_Location_Of_Graphics(*pasted, point.x(), point.y(), side);
    }
    ++paste_cascade_number_;
    // Pasted graphics go to the front, indexes 0 to n-1 in their clipboard order; the selection
    // changes only when the insertion succeeded.
    const Index_Set indexes = range(0, int(pasted->size()));
    if (insert_graphics(*pasted, indexes)) changeSelectionIndexes(indexes);
    Window_Undo_Redo_Button_state();
    show_selection_in_sidebar();
    tell_left_out();
    return;
  }
  // A clipboard carrying URLs is left alone even when it also carries image data.
  if (data->hasUrls()) return;  // file names are not pasted
  // (50, 50) is the point the picture is placed from; the sidebar follows only when a picture was
  // actually inserted.
  if (makeNewImageFromPasteboard(data, QPointF(50, 50))) show_selection_in_sidebar();
}

bool CRDGraphicView::makeNewImageFromPasteboard(const QMimeData* data, const QPointF& point) {
  if (!data) return false;
  // A picture larger than one picture may be is taken reduced to within that: the picture
  // data is read as a picture file is (a large one a row at a time), and only when none
  // reads is the picture the clipboard decoded itself taken.
  Picture picture;
  // Image formats are tried in the clipboard's own order; the first one that reads wins.
  for (const QString& format : data->formats()) {
    if (!format.startsWith(QLatin1String("image/"))) continue;
    picture = Sized_Picture_Reader(data->data(format)).Read();
    if (!picture.isNull()) break;
  }
  // Reached only when no image format read; the decoded image is then reduced by
  // Picture_Within_Limit.
  if (picture.isNull() && data->hasImage())
    picture = Picture_Within_Limit(qvariant_cast<QImage>(data->imageData()));
  if (picture.isNull()) return false;
  // The object names a file, as every picture object does: the design file keeps that name
  // and every output reads the picture from it.
  const Kept_Picture kept = Keep_Pasted_Picture(picture);
  if (kept.path.isEmpty()) {
    Show_NSLog_Message(QStringLiteral("Pasted picture not kept: %1").arg(kept.error));
    Show_MessageBox(
        QStringLiteral("The picture was not pasted: it could not be kept in the program's data "
                       "folder (%1).")
            .arg(kept.error));
    return false;
  }
  // The kept file is deleted only when Keep_Pasted_Picture made it, so a file it reused stays. A
  // deletion that fails is logged, not shown.
  const auto refuse = [&kept](const QString& why) {
    if (kept.made && !Delete_File(kept.path))
      Show_NSLog_Message(QStringLiteral("Could not remove %1").arg(kept.path));
    Show_MessageBox(why);
    return false;
  };
  // The file is checked before the graphic is built; the graphic, after the new-graphic defaults,
  // is checked again.
  if (const QString refusal = Window_Design_Refuses_Picture_File(kept.path); !refusal.isEmpty())
    return refuse(QStringLiteral("The picture was not pasted. ") + refusal);
  auto image = std::make_shared<CRDImage>();
  image->Set_File_Picture(kept.path, picture);
  image->setBounds(Pasted_Picture_Frame(image->_contents.size(), point, frame_size_));
  auto graphic = Window_Apply_New_Graphic_Defaults(std::move(image), true);
  if (const QString refusal = Window_Design_Refuses_Graphics({graphic}); !refusal.isEmpty())
    return refuse(QStringLiteral("Nothing was pasted: %1.").arg(refusal));
  // Index 0 puts the picture at the front, where it is selected.
  if (!insert_graphics({graphic}, {0})) return false;
  changeSelectionIndexes({0});
  return true;
}

// ---- Undo and redo -----------------------------------------------------------------------

void CRDGraphicView::undo() { step_history(&Undo_Manager::undo); }
void CRDGraphicView::redo() { step_history(&Undo_Manager::redo); }

void CRDGraphicView::step_history(void (Undo_Manager::*step)()) {
  // A press holds its undo group open until its release.
  if (!document_ || drag_.kind != Drag_Kind::None) return;
  // Engaged but empty: while it holds a value, the document's signals during the step collect the
  // indexes to select. reset() afterwards stops later edits from collecting.
  undo_selection_indexes_ = Index_Set{};
  (document_->undoManager(side_)->*step)();
  // An empty collection (a step that only removed) keeps the selection that the removal left.
  if (!undo_selection_indexes_->isEmpty()) changeSelectionIndexes(*undo_selection_indexes_);
  undo_selection_indexes_.reset();
  Window_Undo_Redo_Button_state();
  // The sidebar follows what the step left selected: a graphic taken away no longer
  // shows its pages, a graphic brought back shows its own.
  if (const auto shown = Selected_Graphic())
    Window_Show_RHS_Properties(shown);
  else if (selection_.isEmpty())
    Window_Show_RHS_Properties(nullptr);
}

// ---- Alignment and sizes -----------------------------------------------------------------

// Applies place to every selected unlocked graphic after the first (or every one when
// first_included), or single when exactly one graphic is selected. A graphic whose
// rectangle does not change is not touched.
void CRDGraphicView::align(void (*place)(QRectF& rect, const QRectF& first, const QSizeF& canvas),
                           bool first_included,
                           void (*single)(QRectF& rect, const QSizeF& canvas)) {
  // Selected graphics come in index order, so the front-most is the reference the others are
  // placed against. Even a locked reference is used; it is just not moved.
  const Graphic_List selected = selectedGraphics();
  // A single locked graphic returns early, skipping the button-state refresh at the end.
  if (selected.size() == 1 && selected.front()->ctrl_is_locked) return;
  const QSizeF canvas = frame_size_;
  if (selected.size() == 1) {
    QRectF rect = selected.front()->bounds();
    single(rect, canvas);
    if (rect != selected.front()->bounds()) selected.front()->setBounds(rect);
  } else if (!selected.empty()) {
    const QRectF first = selected.front()->bounds();
    for (size_t i = first_included ? 0 : 1; i < selected.size(); ++i) {
      const auto& graphic = selected[i];
      if (graphic->ctrl_is_locked) continue;
      QRectF rect = graphic->bounds();
      // e.g. alignRightEdges with reference x 10, width 100 and a graphic 40 wide: its left
      // becomes 10 + 100 - 40 = 70.
      place(rect, first, canvas);
      // Unchanged rectangles get no setBounds call, so they produce no change.
      if (rect != graphic->bounds()) graphic->setBounds(rect);
    }
  }
  Window_Undo_Redo_Button_state();
}

void CRDGraphicView::alignformCenter() {
  auto centre = [](QRectF& r, const QSizeF& c) {
    r.moveTopLeft(QPointF(c.width() / 2 - r.width() / 2, c.height() / 2 - r.height() / 2));
  };
  align(
      [](QRectF& r, const QRectF&, const QSizeF& c) {
        r.moveTopLeft(QPointF(c.width() / 2 - r.width() / 2, c.height() / 2 - r.height() / 2));
      },
      true, centre);
}

void CRDGraphicView::alignLeftEdges() {
  align([](QRectF& r, const QRectF& f, const QSizeF&) { r.moveLeft(f.x()); }, false,
        [](QRectF& r, const QSizeF&) { r.moveLeft(0); });
}

void CRDGraphicView::alignRightEdges() {
  align(
      [](QRectF& r, const QRectF& f, const QSizeF&) { r.moveLeft(f.x() + f.width() - r.width()); },
      false, [](QRectF& r, const QSizeF& c) { r.moveLeft(c.width() - r.width()); });
}

void CRDGraphicView::alignTopEdges() {
  align([](QRectF& r, const QRectF& f, const QSizeF&) { r.moveTop(f.y()); }, false,
        [](QRectF& r, const QSizeF&) { r.moveTop(0); });
}

void CRDGraphicView::alignBottomEdges() {
  align(
      [](QRectF& r, const QRectF& f, const QSizeF&) { r.moveTop(f.y() + f.height() - r.height()); },
      false, [](QRectF& r, const QSizeF& c) { r.moveTop(c.height() - r.height()); });
}

void CRDGraphicView::alignHorizontalCenters() {
  align([](QRectF& r, const QRectF& f,
           const QSizeF&) { r.moveLeft(f.x() + f.width() / 2 - r.width() / 2); },
        false, [](QRectF& r, const QSizeF& c) { r.moveLeft(c.width() / 2 - r.width() / 2); });
}

void CRDGraphicView::alignVerticalCenters() {
  align([](QRectF& r, const QRectF& f,
           const QSizeF&) { r.moveTop(f.y() + f.height() / 2 - r.height() / 2); },
        false, [](QRectF& r, const QSizeF& c) { r.moveTop(c.height() / 2 - r.height() / 2); });
}

void CRDGraphicView::alignWithGrid() {
  // Without a grid, or one that cannot align, nothing moves but the buttons are still refreshed.
  if (grid_ && grid_->canAlign()) {
    for (const auto& graphic : selectedGraphics()) {
      if (graphic->ctrl_is_locked) continue;
      const QRectF aligned = grid_->alignedRect(graphic->bounds());
      if (aligned != graphic->bounds()) graphic->setBounds(aligned);
    }
  }
  Window_Undo_Redo_Button_state();
}

void CRDGraphicView::makeSameWidth() {
  const Graphic_List selected = selectedGraphics();
  if (selected.size() > 1) {
    // The front-most selected graphic's width is the reference. Others keep their top-left corner
    // and only their width changes; locked graphics and those already that width are skipped.
    const double width = selected.front()->width();
    for (size_t i = 1; i < selected.size(); ++i) {
      const auto& graphic = selected[i];
      if (graphic->ctrl_is_locked || graphic->width() == width) continue;
      QRectF rect = graphic->bounds();
      rect.setWidth(width);
      graphic->setBounds(rect);
    }
  }
  Window_Undo_Redo_Button_state();
}

void CRDGraphicView::makeSameHeight() {
  const Graphic_List selected = selectedGraphics();
  if (selected.size() > 1) {
    const double height = selected.front()->height();
    for (size_t i = 1; i < selected.size(); ++i) {
      const auto& graphic = selected[i];
      if (graphic->ctrl_is_locked || graphic->height() == height) continue;
      QRectF rect = graphic->bounds();
      rect.setHeight(height);
      graphic->setBounds(rect);
    }
  }
  Window_Undo_Redo_Button_state();
}

void CRDGraphicView::makeNaturalSize() {
  // Every selected graphic is asked, locked or not; each decides by its own makeNaturalSize what,
  // if anything, changes.
  for (const auto& graphic : selectedGraphics()) graphic->makeNaturalSize();
  Window_Undo_Redo_Button_state();
}

// ---- Stacking and the print flag ---------------------------------------------------------

void CRDGraphicView::bringToFront() {
  if (refuse_locked()) return;
  // Taken before the removal, which empties the selection; the list keeps the graphics' relative
  // order for the reinsertion.
  const Graphic_List selected = selectedGraphics();
  if (!selected.empty() && remove_graphics(selection_)) {
    // e.g. five graphics with {1, 3} selected: both are removed and put back at {0, 1}, in the
    // same order.
    const Index_Set indexes = range(0, int(selected.size()));
    if (insert_graphics(selected, indexes)) changeSelectionIndexes(indexes);
  }
  Window_Undo_Redo_Button_state();
}

void CRDGraphicView::sendToBack() {
  if (refuse_locked()) return;
  const Graphic_List selected = selectedGraphics();
  if (!selected.empty() && remove_graphics(selection_)) {
    // Counted after the removal: five graphics minus two selected leaves 3, so the two are
    // reinserted at {3, 4}.
    const Index_Set indexes = range(int(graphics().size()), int(selected.size()));
    if (insert_graphics(selected, indexes)) changeSelectionIndexes(indexes);
  }
  Window_Undo_Redo_Button_state();
}

void CRDGraphicView::print_contol_or_not(int value) {
  for (const auto& graphic : selectedGraphics())
    if (!graphic->ctrl_is_locked) {
      graphic->print_object = value;
      // The cached picture is dropped so the graphic is rendered afresh with the new flag at the
      // next paint.
      drop_picture(graphic.get());
    }
}

// ---- Moves by keys -----------------------------------------------------------------------

void CRDGraphicView::moveSelectedGraphicsByX(double dx, double dy) {
  const Graphic_List selected = selectedGraphics();
  // An empty selection starts no timer and hides no handles.
  if (selected.empty()) return;
  hideHandlesMomentarily();
  CRDGraphic::translateGraphics(selected, dx, dy);
}

void CRDGraphicView::hideHandlesMomentarily() {
  // Restarted on each move, so the handles come back only after the timer runs out following the
  // last move.
  handle_showing_timer_.start();
  hiding_handles_ = true;
  // Redraws the selection's area so the handles disappear before the graphics move.
  setNeedsDisplayInRect(CRDGraphic::drawingBoundsOfGraphics(selectedGraphics()));
}

void CRDGraphicView::keyPressEvent(QKeyEvent* event) {
  // Keys wait while the mouse button is held.
  if (drag_.kind != Drag_Kind::None) {
    // Accepted so the key does not pass to the parent while a press is tracked.
    event->accept();
    return;
  }
  // The keypad flag is removed so keypad arrows count as plain arrows; any other modifier sends
  // the key to QWidget.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Left: moveLeft(); return;
      case Qt::Key_Right: moveRight(); return;
      case Qt::Key_Up: moveUp(); return;
      case Qt::Key_Down: moveDown(); return;
      case Qt::Key_Backspace: deleteBackward(); return;
      case Qt::Key_Delete: deleteForward(); return;
      default: break;
    }
  }
  // QWidget's handler ignores the event, letting it propagate to the parent.
  QWidget::keyPressEvent(event);
}

// ---- Menu validation ---------------------------------------------------------------------

bool CRDGraphicView::validateMenuItem(Command command) const {
  switch (command) {
    case Command::makeNaturalSize:
      for (const auto& graphic : selectedGraphics())
        if (graphic->canMakeNaturalSize()) return true;
      return false;
    case Command::alignWithGrid: return grid_ && grid_->canAlign() && !selection_.isEmpty();
    case Command::delete_:
    case Command::bringToFront:
    case Command::sendToBack:
    case Command::cut:
    case Command::copy: return !selection_.isEmpty();
    case Command::alignLeftEdges:
    case Command::alignRightEdges:
    case Command::alignTopEdges:
    case Command::alignBottomEdges:
    case Command::alignHorizontalCenters:
    case Command::alignVerticalCenters:
    case Command::makeSameWidth:
    // Alignment and same size need more than one selected graphic, though align itself also
    // handles exactly one.
    case Command::makeSameHeight: return selection_.size() > 1;
    case Command::undo: return document_ && document_->undoManager(side_)->canUndo();
    case Command::redo: return document_ && document_->undoManager(side_)->canRedo();
    case Command::paste:
    case Command::alignformCenter:
    case Command::selectAll:
    // Paste is always enabled, whatever the clipboard holds.
    case Command::showOrHideRulers: return true;
  }
  // Reached only for a value outside the enumerators.
  return true;
}
