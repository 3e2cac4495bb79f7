// New graphics on the canvas (tool buttons, presses with a creation tool, fills) and the
// control-ID operations of the profile and invitation fills.

#include "canvas/CRDGrid.h"
#include "canvas/ui/CRDGraphicView.h"
#include "model/CRDBarcode.h"
#include "model/CRDImage.h"
#include "model/CRDLine.h"
#include "model/CRDSignature.h"
#include "model/CRDText.h"
#include "model/Common_Functions.h"
#include "model/Design_Window_Services.h"
#include "model/Fonts.h"
#include "model/Shape_Control.h"
#include "model/Shared_Design_State.h"
#include "model/Undo_Manager.h"

#include <QFileInfo>
#include <QMouseEvent>

namespace {

// The class names that make_graphic and ReplaceGraphicText compare their class_name argument
// against.
const QString Text_Class = QStringLiteral("CRDText");
const QString Image_Class = QStringLiteral("CRDImage");

// These test the dynamic type, so subclasses of CRDText or CRDImage count as well, and a null
// pointer gives false.
bool is_text(const CRDGraphic* graphic) { return dynamic_cast<const CRDText*>(graphic); }
bool is_image(const CRDGraphic* graphic) { return dynamic_cast<const CRDImage*>(graphic); }

// The profile fields' control IDs.
const QStringList& Profile_IDs() {
  // The list is built once, on the first call, and shared by every later call;
  // Hide_all_Text_control_FUP_Control looks control IDs up in it.
  static const QStringList ids = {
      QStringLiteral("Fup_Name"),    QStringLiteral("Fup_Title"),
      QStringLiteral("Fup_Company"), QStringLiteral("Fup_CompanySlogan"),
      QStringLiteral("Fup_Address"), QStringLiteral("Fup_PhoneNO"),
      QStringLiteral("Fup_FaxNo"),   QStringLiteral("Fup_EmailID"),
      QStringLiteral("Fup_Website"), QStringLiteral("Fup_UniqueNo"),
      QStringLiteral("Fup_Photo")};
  return ids;
}

// The shape code a tool gives a new shape, "" for none.
QString shape_code_of_tool(int tool) {
  // A tool with no listed code gives an empty string, which make_graphic takes as keeping the
  // shape type the graphic was built with; tool 5, for example, gives "RR".
  switch (tool) {
    case 3: return QStringLiteral("R");
    case 4: return QStringLiteral("C");
    case 5: return QStringLiteral("RR");
    case 6: return QStringLiteral("T");
    case 7: return QStringLiteral("D");
    case 13: return QStringLiteral("S");
    case 14: return QStringLiteral("DS");
    case 15: return QStringLiteral("P");
    default: return {};
  }
}

// An unknown class name gives null, which make_graphic passes on as nothing created.
std::shared_ptr<CRDGraphic> new_graphic_of_class(const QString& class_name) {
  if (class_name == QLatin1String("Shape_Control")) return std::make_shared<Shape_Control>();
  if (class_name == QLatin1String("CRDLine")) return std::make_shared<CRDLine>();
  if (class_name == Text_Class) return std::make_shared<CRDText>();
  if (class_name == Image_Class) return std::make_shared<CRDImage>();
  if (class_name == QLatin1String("CRDSignature")) return std::make_shared<CRDSignature>();
  if (class_name == QLatin1String("CRDBarcode")) return std::make_shared<CRDBarcode>();
  return nullptr;
}

// The styling of the invitation fields.
void style_invitation_text(CRDGraphic& text, const QString& ctrl_ID) {
  // Only these IDs are styled, and any other PARTY_ ID keeps its defaults; the title and
  // PARTY_MARRINGE_INFO also get an 18-point font.
  if (ctrl_ID == QLatin1String("PARTY_TITLE") || ctrl_ID == QLatin1String("PARTY_MARRINGE_INFO")) {
    text.text_alignmnet = 2;
    text.text_ctrl_font = Make_Font(QStringLiteral("TimesNewRomanPS-BoldItalicMT"), 18.0);
  } else if (ctrl_ID == QLatin1String("PARTY_DATE") || ctrl_ID == QLatin1String("PARTY_TIME") ||
             ctrl_ID == QLatin1String("PARTY_VENUE")) {
    text.text_alignmnet = 2;
  } else if (ctrl_ID == QLatin1String("PARTY_FROM")) {
    text.text_alignmnet = 1;
  }
}

}  // namespace

// ---- Creation ----------------------------------------------------------------------------

std::shared_ptr<CRDGraphic> CRDGraphicView::make_graphic(const QString& class_name,
                                                         const QRectF& frame,
                                                         const QString& ctrl_value,
                                                         const QString& ctrl_ID) {
  // Only the frame's top-left corner is used here; createGraphicOfClass gives the graphic its size
  // afterwards through setBounds.
  const QPointF origin = frame.topLeft();
  // The window's defaults (all-text font and colour, picture panel reset) are applied here,
  // on the GUI thread; the constructors ask the window nothing.
  const auto placed = [](std::shared_ptr<CRDGraphic> graphic) {
    return Window_Apply_New_Graphic_Defaults(std::move(graphic), true);
  };
  // The current tool wins over class_name: tools 8 to 12 build their own class, and ctrl_value is
  // not used for them.
  switch (Window_Current_Control_Tool()) {
    case 8:
      // When the library's selected image file does not exist, tool 8 falls back to the window's
      // "no_image" picture, while tool 9 passes the path on as it stands.
      if (QFileInfo::exists(Library_Selected_Image))
        return placed(std::make_shared<CRDImage>(origin, Library_Selected_Image));
      return placed(
          std::make_shared<CRDImage>(origin, Window_Loaded_Picture(QStringLiteral("no_image"))));
    case 9: return placed(std::make_shared<CRDImage>(origin, Library_Selected_Image));
    case 10: {
      auto barcode = std::make_shared<CRDBarcode>(
          origin, Window_Loaded_Picture(QStringLiteral("barcode_sample_img")));
      // The defaults are applied before the barcode picture is made, so the picture follows the
      // settings the defaults set.
      Window_Apply_New_Graphic_Defaults(barcode);
      // The real symbol of its settings from the start, where the window can make it.
      barcode->Set_Barcode_image(Window_New_Barcode_Picture(barcode));
      return barcode;
    }
    case 11:
      return placed(std::make_shared<CRDSignature>(
          origin, Window_Loaded_Picture(QStringLiteral("sign_sample_img")), QStringLiteral("S")));
    case 12:
      return placed(std::make_shared<CRDSignature>(
          origin, Window_Loaded_Picture(QStringLiteral("fp_sample_img")), QStringLiteral("F")));
    default: break;
  }
  std::shared_ptr<CRDGraphic> graphic =
      Window_Apply_New_Graphic_Defaults(new_graphic_of_class(class_name));
  // A null here (an unknown class name) means no graphic; createGraphicOfClass then inserts
  // nothing and closes its undo group.
  if (!graphic) return nullptr;
  if (class_name == Text_Class) {
    // An empty value leaves the new text with its constructed content and drawing flags; a value
    // also turns stroke and fill drawing off.
    if (!ctrl_value.isEmpty()) {
      graphic->Text_Value = ctrl_value;
      graphic->_isDrawingStroke = false;
      graphic->_isDrawingFill = false;
      // Only IDs that Find_Str matches with "PARTY_" go through the invitation styling.
      if (Find_Str(ctrl_ID, QStringLiteral("PARTY_"))) style_invitation_text(*graphic, ctrl_ID);
    }
  } else {
    // Any class other than text takes its shape code from the tool: tool 4 sets "C", and tools
    // with no code leave the shape type as it is.
    const QString shape_code = shape_code_of_tool(Window_Current_Control_Tool());
    if (!shape_code.isEmpty()) graphic->Set_Shape_Type(shape_code);
  }
  return graphic;
}

void CRDGraphicView::createGraphicOfClass(const QString& class_name, const QMouseEvent* event,
                                          bool use_rect, const QRectF& bound_rect,
                                          const QString& card_side, const QString& ctrl_value,
                                          const QString& ctrl_ID) {
  // Without a document nothing is created and no undo group is opened.
  if (!document_) {
    qWarning("An CRDGraphicView's 'graphics' property is not bound to anything.");
    return;
  }
  // A call made while a creation is open returns with no effect, so finish_creation closes the
  // group opened below exactly once.
  if (creation_.open) return;  // one creation at a time
  Undo_Manager* undo = document_->undoManager(side_);
  creation_.open = true;
  // Grouping by event is saved and turned off, so the whole creation, from press to release, forms
  // one explicit group; finish_creation restores the saved setting.
  creation_.grouped_by_event = undo->groupsByEvent();
  undo->setGroupsByEvent(false);
  undo->beginUndoGrouping();
  // Every side registers its insertions; a discarded creation is then taken back by
  // undoing this group.
  creation_.registers_undo = undo->isUndoRegistrationEnabled();

  changeSelectionIndexes({});

  QRectF frame;
  if (event) {
    QPointF origin = pointFromWidget(event->position());
    if (grid_) origin = grid_->constrainedPoint(origin);
    // With a press, the frame starts as an empty rectangle at the point, snapped to the grid when
    // there is one, and the drag sizes it.
    frame = QRectF(origin, QSizeF(0, 0));
  } else {
    if (use_rect) {
      frame = bound_rect;
      // A given bound_rect keeps its position only when there is a control ID; without one it is
      // moved to the window's new-control point for the card side.
      if (ctrl_ID.isEmpty()) frame.moveTopLeft(Window_Control_New_Point(card_side));
    } else {
      frame = QRectF(Window_Control_New_Point(card_side), QSizeF(50, 50));
    }
    if (grid_) {
      // Both corners land on the grid when it snaps.
      const QPointF origin = grid_->constrainedPoint(frame.topLeft());
      const QPointF corner =
          grid_->constrainedPoint(origin + QPointF(frame.width(), frame.height()));
      // The width and height become the distance between the two snapped corners, so snapping can
      // change the size as well as the position.
      frame = QRectF(origin, QSizeF(corner.x() - origin.x(), corner.y() - origin.y()));
    }
  }

  std::shared_ptr<CRDGraphic> graphic = make_graphic(class_name, frame, ctrl_value, ctrl_ID);
  if (graphic) {
    creating_ = graphic;
    graphic->control_ID = ctrl_ID;
    graphic->setBounds(frame);
    // A barcode placed without the mouse gets a frame that holds its whole symbol.
    if (auto* barcode = dynamic_cast<CRDBarcode*>(graphic.get()); barcode && !event)
      barcode->Hold_Barcode_Picture();
    // If the insertion fails, creating_ is cleared, so no drag starts and finish_creation simply
    // closes the undo group.
    if (!insert_graphics({graphic}, {0})) creating_.reset();
  }
  // During a drag the creation stays open, and the code that ends the drag must call
  // finish_creation to close the group and restore event grouping.
  if (creating_ && event) {
    // The user draws the graphic out; the creation ends at the release.
    drag_ = Drag{};
    drag_.kind = Drag_Kind::Create;
    drag_.start = frame.topLeft();
    drag_.graphic = creating_;
    drag_.handle = creating_->creationSizingHandle();
    setNeedsDisplayInRect(creating_->drawingBounds());
    begin_drag_echo();
    return;
  }
  finish_creation();
}

void CRDGraphicView::finish_creation() {
  if (!creation_.open) return;
  // creation_ and creating_ are reset first, so the selection, editing and removal calls below see
  // no creation open.
  const Creation creation = std::exchange(creation_, Creation{});
  const std::shared_ptr<CRDGraphic> graphic = std::exchange(creating_, nullptr);
  Undo_Manager* undo = document_ ? document_->undoManager(side_) : nullptr;
  bool kept = false;
  if (graphic && document_) {
    const QRectF b = graphic->bounds();
    // A graphic of zero width and zero height counts as discarded, as with a press released
    // without moving; a width of 0 with a height of 10 is kept.
    if (b.width() == 0 && b.height() == 0) {
      undo->endUndoGrouping();
      if (creation.registers_undo) {
        // The group holds exactly the insertion: undo it without leaving a redo step.
        undo->disableUndoRegistration();
        undo->undoNestedGroup();
        undo->enableUndoRegistration();
      }
      // Whatever the undo did not take back goes without a trace.
      const int index = index_of(graphic.get());
      // index_of gives -1 once the graphic is gone from the list, so removal runs only on what the
      // undo left in place.
      if (index >= 0) {
        undo->disableUndoRegistration();
        remove_graphics({index});
        undo->enableUndoRegistration();
      }
    } else {
      const int index = index_of(graphic.get());
      if (index >= 0) {
        changeSelectionIndexes({index});
        startEditingGraphic(graphic);
        kept = true;
      }
      // In the kept case the group closes after selection and editing begin, so anything these
      // register falls into the same group.
      undo->endUndoGrouping();
    }
  } else if (undo) {
    // Even without a graphic the group opened by createGraphicOfClass is closed, which keeps begin
    // and end paired.
    undo->endUndoGrouping();
  }
  if (undo) undo->setGroupsByEvent(creation.grouped_by_event);
  // selected_graphic_ is set only for a graphic that is still in the list.
  if (kept) selected_graphic_ = graphic;
  if (graphic) setNeedsDisplayInRect(graphic->drawingBounds());
}

// ---- Control IDs -------------------------------------------------------------------------

std::shared_ptr<CRDGraphic> CRDGraphicView::Selcect_Ctrl_With_ID(const QString& control_id) const {
  // Returns the first text or image graphic, in list order, whose control_ID matches; graphics of
  // other kinds with the same ID are skipped.
  for (const auto& graphic : graphics()) {
    if (!is_text(graphic.get()) && !is_image(graphic.get())) continue;
    if (graphic->control_ID == control_id) return graphic;
  }
  return nullptr;
}

void CRDGraphicView::ReplaceGraphicText(const QString& class_name, bool use_rect,
                                        const QRectF& bound_rect, const QString& card_side,
                                        const QString& ctrl_value, const QString& ctrl_ID) {
  std::shared_ptr<CRDGraphic> found = Selcect_Ctrl_With_ID(ctrl_ID);
  // A graphic of the other kind than the one the fill puts its value into counts as none.
  if (found && ((class_name == Text_Class && !is_text(found.get())) ||
                (class_name == Image_Class && !is_image(found.get()))))
    found.reset();
  if (!found) {
    createGraphicOfClass(class_name, nullptr, use_rect, bound_rect, card_side, ctrl_value, ctrl_ID);
    return;
  }
  // creating_ points at the found graphic only while it is being filled, and it is cleared again
  // at the end.
  creating_ = found;
  if (class_name == Text_Class) {
    if (!ctrl_value.isEmpty()) {
      found->Text_Value = ctrl_value;
      found->_isDrawingStroke = false;
      found->_isDrawingFill = false;
      // Both Text_Value and the text contents take the value, and the control is shown again after
      // a hide by Hide_all_Text_control_FUP_Control.
      found->Text_contents()->replaceCharacters(ctrl_value);
      found->Set_Ctrl_Is_Visible(true);
    }
  } else if (class_name == Image_Class) {
    // A path that does not exist leaves the image as it was and only goes to the log.
    if (QFileInfo::exists(ctrl_value))
      found->setFilePath(ctrl_value);
    else
      Show_NSLog_Message(ctrl_value);
  }
  drop_picture(found.get());  // written to directly
  startEditingGraphic(found);
  selected_graphic_ = found;
  creating_.reset();
}

void CRDGraphicView::Hide_all_Text_control_FUP_Control(const QStringList& keep) {
  const Graphic_List& list = graphics();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    CRDGraphic* graphic = it->get();
    // Only text and image graphics with a profile ID not in keep are hidden, and they stay in the
    // list; for example, keep {"Fup_Name"} hides Fup_Title but not Fup_Name.
    if ((is_text(graphic) || is_image(graphic)) && Profile_IDs().contains(graphic->control_ID) &&
        !keep.contains(graphic->control_ID)) {
      graphic->Set_Ctrl_Is_Visible(false);
      drop_picture(graphic);
    }
  }
}

void CRDGraphicView::delete_all_control() {
  const int count = int(graphics().size());
  // An empty list returns early, so remove_graphics is never called with an empty set.
  if (count == 0) return;
  Index_Set all;
  for (int i = 0; i < count; ++i) all << i;
  remove_graphics(all);
}
