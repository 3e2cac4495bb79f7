/*
 * The general profile dialog is built with side combos and without check boxes, and adds a card
 * picture above the preview. Opening with mode true hides the side combos, loads the current
 * side's fields and points every field's side combo at that side. With false it shows the side
 * combos on cleared fields. A reset leaves every side combo at index 2.
 */
#include "profile/ui/User_profile.h"

#include "model/Shared_Design_State.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

User_profile* User_profile::defaultInstance() {
  static User_profile* instance = new User_profile;
  return instance;
}

User_profile::User_profile() : Profile_Dialog(false, true) {
  setObjectName(QStringLiteral("User_profile"));
  setWindowTitle(QStringLiteral("User Profile Information"));
  Template_picture = new QLabel(this);
  Template_picture->setObjectName(QStringLiteral("Template_picture"));
  Preivew_picture->setFixedSize(300, 190);  // two pictures share the column here
  Template_picture->setFixedSize(Preivew_picture->size());
  Template_picture->setAlignment(Qt::AlignCenter);
  Template_picture->setFrameShape(QFrame::StyledPanel);
  // Both widgets are inserted at the same index, so the "Card" caption ends up above the card
  // picture, and both sit before the "Preview" caption.
  const int at = pictures_layout_->indexOf(Preivew_picture) - 1;  // before "Preview"
  pictures_layout_->insertWidget(at, Template_picture);
  pictures_layout_->insertWidget(at, new QLabel(QStringLiteral("Card"), this));
}

void User_profile::Show_Side_Combos(bool show) {
  select_side_label_->setVisible(show);
  for (Field_Controls& f : field_) f.side_combo->setVisible(show);
}

int User_profile::Open_Wnd(bool mode) {
  if (mode) {
    Reset_all_Ctrl();
    Show_Design_Spreadsheet();
    Show_Side_Combos(false);
    Take_Current_Side();
    Create_and_Set_template_picture();
    // Any side other than 0 counts as the back, and becomes combo index 1.
    const int side = Card_Front_Or_Back == 0 ? 0 : 1;
    for (Field_Controls& f : field_) f.side_combo->setCurrentIndex(side);
    Load_Side_Fields();
  } else {
    setWindowTitle(QStringLiteral("User Profile Information"));
    Show_Side_Combos(true);
    Reset_all_Ctrl();
    Show_Design_Spreadsheet();
  }
  return Run();
}

void User_profile::Reset_all_Ctrl() {
  Show_Picture(Template_picture, QImage());
  Show_Picture(Preivew_picture, QImage());
  Reset_Fields();
  for (Field_Controls& f : field_) f.side_combo->setCurrentIndex(2);
}

// The card picture and the preview both show the same rendering of Graphics_array.
void User_profile::Create_and_Set_template_picture() {
  const QImage picture = Render_Graphics_array();
  Show_Picture(Template_picture, picture);
  Show_Picture(Preivew_picture, picture);
}
