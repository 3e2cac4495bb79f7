/*
 * Runs a modal picture picker that works in two modes set by control_or_BG. With "C" it lists the
 * sub-folders of LibraryImage as categories and shows the chosen one. With anything else it hides
 * the category list and shows the Background folder. Selecting a picture stores its path in
 * selected_image, and OK ends the modal run with 1 only when that path is still a file. One shared
 * instance comes from defaultInstance, and each opening clears the browser and resets the zoom.
 */
#include "library/ui/Image_Library.h"

#include "library/ui/Library_Dialog.h"

#include "library/ui/Image_Browser_View.h"

#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {
// 0.4 is 40 on the slider's 20 to 100 percent scale.
constexpr double default_zoom = 0.4;
}  // namespace

Image_Library* Image_Library::defaultInstance() {
  static QPointer<Image_Library> instance;
  if (!instance) instance = new Image_Library(Design_Window_Parent());
  return instance;
}

Image_Library::Image_Library(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Image_Library"));
  setWindowTitle(QStringLiteral("Image Library"));
  setModal(true);
  Apply_Library_Dialog_Style(this);
  resize(640, 480);

  images = new Image_Browser_Model(this);
  category_label = new QLabel(QStringLiteral("Category"), this);
  category_label->setObjectName(QStringLiteral("category_label"));
  cat_cmbo_bx = new QComboBox(this);
  cat_cmbo_bx->setObjectName(QStringLiteral("cat_cmbo_bx"));
  imageBrowser = Make_Image_Browser(images, this);
  _zoom_label = new QLabel(QStringLiteral("Zoom"), this);
  _zoom_label->setObjectName(QStringLiteral("_zoom_label"));
  _zoom_slider = new QSlider(Qt::Horizontal, this);
  _zoom_slider->setObjectName(QStringLiteral("_zoom_slider"));
  _zoom_slider->setRange(20, 100);  // percent
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* top = new QHBoxLayout;
  top->addWidget(category_label);
  top->addWidget(cat_cmbo_bx, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(_zoom_label);
  bottom->addWidget(_zoom_slider, 1);
  bottom->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(imageBrowser, 1);
  layout->addLayout(bottom);

  connect(cat_cmbo_bx, &QComboBox::currentIndexChanged, this,
          &Image_Library::comboBoxSelectionDidChange);
  connect(_zoom_slider, &QSlider::valueChanged, this, &Image_Library::zoomSliderDidChange);
  connect(imageBrowser->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &Image_Library::imageBrowserSelectionDidChange);
  connect(buttons, &QDialogButtonBox::accepted, this, &Image_Library::OK_Clicked);
  connect(buttons, &QDialogButtonBox::rejected, this, &Image_Library::Cancel_Clicked);
  set_zoom(default_zoom);
}

void Image_Library::set_zoom(double zoom) {
  // Moves the slider and the browser's zoom together.
  Set_Browser_Zoom(_zoom_slider, imageBrowser, images, zoom);
}

void Image_Library::zoomSliderDidChange(int value) {
  // The slider's percent becomes a factor: 40 gives 0.4.
  Set_Image_Browser_Zoom(imageBrowser, images, value / 100.0);
}

int Image_Library::Open_Library_Window() {
  // Any std::exception raised while listing or running the window is logged, and the opening
  // counts as cancelled (0).
  try {
    // The previous opening's pictures are removed before the new mode fills the browser.
    images->removeAll();
    set_zoom(default_zoom);
    if (control_or_BG == QLatin1String("C")) {
      setWindowTitle(QStringLiteral("Image Library"));
      category_label->show();
      cat_cmbo_bx->show();
      Fill_Combobox();
    } else {
      setWindowTitle(QStringLiteral("Background Image Library"));
      category_label->hide();
      cat_cmbo_bx->hide();
      Load_and_fill_backgrounds();
    }
    const int code = platform::Run_Modal(this);
    // Every return path of a completed modal run hides the dialog.
    hide();
    return code == 1 ? 1 : 0;
  } catch (const std::exception& e) {
    Show_NSLog_Message(QString::fromUtf8(e.what()));
    return 0;
  }
}

void Image_Library::Fill_Combobox() {
  // While blocked, clearing and refilling do not list each category in turn. The one listing
  // happens through the explicit call below.
  const QSignalBlocker quiet(cat_cmbo_bx);
  cat_cmbo_bx->clear();
  cat_cmbo_bx->addItems(Library_Categories(Resource_Path + QStringLiteral("/LibraryImage")));
  // With no categories, the browser stays empty, as it was cleared at opening.
  if (cat_cmbo_bx->count() == 0) return;
  cat_cmbo_bx->setCurrentIndex(0);
  comboBoxSelectionDidChange();
}

void Image_Library::comboBoxSelectionDidChange() {
  const QString library = Resource_Path + QStringLiteral("/LibraryImage");
  const QString category = cat_cmbo_bx->currentText();
  const QString folder = Library_Category_Folder(library, category);
  const QFileInfo info(folder);
  QString why;
  // The checks go from missing folder, to permissions, to a failed listing, so the message names
  // the first cause found. Without execute permission the folder cannot be entered.
  if (folder.isEmpty() || !info.isDir())
    why = QStringLiteral("its folder is no longer in %1").arg(library);
  else if (!info.isReadable() || !info.isExecutable())
    why = QStringLiteral("its folder %1 cannot be read (permission denied)").arg(folder);
  else if (!images->List_Picture_Folder(folder))
    why = QStringLiteral("its folder %1 cannot be read").arg(folder);
  // An empty why means the folder was listed.
  if (why.isEmpty()) return;
  // A category that cannot be read shows nothing (not the pictures of the one before), and
  // nothing shown is chosen.
  images->removeAll();
  selected_image.clear();
  Show_MessageBox(
      QStringLiteral("The pictures of \u201c%1\u201d cannot be shown: %2.").arg(category, why));
}

void Image_Library::Load_and_fill_backgrounds() {
  images->List_Picture_Folder(Resource_Path + QStringLiteral("/Background"));
}

void Image_Library::imageBrowserSelectionDidChange() {
  const QModelIndexList rows = imageBrowser->selectionModel()->selectedIndexes();
  // Only the first selected picture counts. An empty selection keeps the path chosen before.
  if (rows.isEmpty()) return;
  if (const MyImageObject* item = images->itemAtIndex(rows.first().row()))
    selected_image = item->path();
}

void Image_Library::OK_Clicked() {
  // The path must still be a file when OK is clicked, not only when it was selected.
  if (!selected_image.isEmpty() && QFileInfo(selected_image).isFile()) {
    platform::Stop_Modal(this, 1);
    return;
  }
  Show_MessageBox(QStringLiteral("Please select image."));
}

void Image_Library::Cancel_Clicked() {
  // Clearing the path means a later opening does not start with this one's choice.
  selected_image.clear();
  platform::Stop_Modal(this, 0);
}
