#include "profile/ui/Profile_Fill.h"

#include "canvas/ui/CRDGraphicView.h"
#include "model/CRDImage.h"
#include "model/CRDText.h"
#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "profile/Profile_Fields.h"

#include <QFileInfo>

#include <array>
#include <exception>

namespace {
// True when the object carrying the field's ID is of the field's kind (a text, or a picture
// for the photo) and already shows the value.
bool shows_already(const CRDGraphic* graphic, bool photo, const QString& value) {
  if (!graphic) return false;
  const bool right_kind = photo ? dynamic_cast<const CRDImage*>(graphic) != nullptr
                                : dynamic_cast<const CRDText*>(graphic) != nullptr;
  return right_kind && Profile_Shown_Value(*graphic) == value;
}
}  // namespace

void Fill_Profile_Side(CRDGraphicView& canvas, User_Profile_Class& record,
                       QSizeF front_card_size, int& tool) {
  try {
    const auto members = record.Fields();
    // A field that still holds what its shown object shows (the dialog loaded it from that
    // object and it was left so) changes nothing: neither that object nor other objects
    // carrying its ID (copies the user made and changed on the card) are hidden or
    // rewritten.
    const Profile_Field_Objects shown = Shown_Profile_Objects(canvas.graphics());
    std::array<bool, Profile_Field_Count> left_as_shown{};
    QStringList kept_ids;
    for (int i = 0; i < Profile_Field_Count; ++i) {
      const QString value = *members[size_t(i)].value;
      left_as_shown[size_t(i)] = !value.isEmpty() && shows_already(shown[size_t(i)].get(),
                                                                   i == Profile_Photo_Field, value);
      if (left_as_shown[size_t(i)]) kept_ids << *members[size_t(i)].id;
    }
    canvas.Hide_all_Text_control_FUP_Control(kept_ids);
    tool = 2;
    for (int i = 0; i < Profile_Field_Count; ++i) {
      const User_Profile_Class::Field& m = members[size_t(i)];
      const QString value = *m.value;  // as the dialog wrote it: blanks count
      if (value.isEmpty()) continue;
      const QString id = *m.id;
      const bool photo = i == Profile_Photo_Field;
      const std::shared_ptr<CRDGraphic> existing =
          left_as_shown[size_t(i)] ? shown[size_t(i)] : canvas.Selcect_Ctrl_With_ID(id);
      const bool exists = existing != nullptr;
      if (photo) {
        tool = 8;
        Library_Selected_Image = value;
      }
      std::shared_ptr<CRDGraphic> graphic;
      if (shows_already(existing.get(), photo, value)) {
        // The field holds what its object shows (the dialog loads it so): the object keeps
        // its characters, border, fill and picture as the user made them on the card, and
        // is only shown again.
        graphic = existing;
        graphic->Set_Ctrl_Is_Visible(true);
      } else {
        const QRectF rect = exists ? QRectF() : Profile_Default_Rect(id, front_card_size);
        canvas.ReplaceGraphicText(photo ? QStringLiteral("CRDImage") : QStringLiteral("CRDText"),
                                  !exists, rect, QStringLiteral("F"), value, id);
        // Only the object just updated or created takes the binding (a creation the canvas
        // did not keep leaves an older selection behind).
        graphic = canvas.Selected_Graphic();
        if (!graphic || graphic->control_ID != id) continue;
        // An existing photo object whose new picture file exists is shown again.
        if (photo && exists && QFileInfo::exists(value)) graphic->Set_Ctrl_Is_Visible(true);
      }
      if (*m.ds == 1) {
        graphic->Set_Data_source_type(1);
        graphic->Set_Batch_List_Name(*m.ds_name);
        graphic->Set_Batch_List_Index(*m.ds_indx);
        graphic->Set_Excel_binding(false);
      }
      if (*m.xl == 1) {
        graphic->Set_Data_source_type(2);
        graphic->Set_Excel_binding(true);
        graphic->Set_Excel_binding_Index(*m.xl_col_indx);
      }
    }
  } catch (const std::exception& e) {
    Show_NSLog_Message(QString::fromUtf8(e.what()));
  }
}
