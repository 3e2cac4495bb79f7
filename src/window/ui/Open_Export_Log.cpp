/*
 * A modal result box for an export: a scrollable message and path above an "open it" check box,
 * with Cancel and OK. Show_Result fills the texts and shows the path, the check box and Cancel
 * only when the named file or folder exists, then calls Fit_To_Text to measure the texts and
 * resize the box. OKPressed asks the platform layer to open Export_File_Path when the check box is
 * shown and ticked, and passes a callback that shows Open_Failure_Message if opening fails. Both
 * buttons tick the box again and end the modal run with 1 or 0.
 */
#include "window/ui/Open_Export_Log.h"

#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "platform/Platform.h"
#include "window/ui/Dialog_Style.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int Least_Width = 460;  // the text's width when it is short
constexpr int Most_Width = 640;   // longer lines wrap (a path after its "/")

// The widest piece of the text that cannot be wrapped: as narrow as the box may get.
int widest_unbreakable(const QString& text, const QFont& font) {
  // Newlines become line separators so the text is laid out as one paragraph in a single
  // QTextLayout, while its hard breaks still end lines.
  QString one_line = text;
  one_line.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(one_line, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal widest = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Each line is given a width of 1, so the layout breaks at every allowed point and each line
    // holds one piece that cannot break; for "ab cdefg" the lines are "ab" and "cdefg", and the
    // width of "cdefg" is returned.
    line.setLineWidth(1);
    widest = std::max(widest, line.naturalTextWidth());
  }
  layout.endLayout();
  // Rounded up so the box is never a fraction of a pixel narrower than that piece.
  return int(std::ceil(widest));
}
}  // namespace

Open_Export_Log::Open_Export_Log(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Open_Export_Files"));
  setWindowTitle(QStringLiteral("Export"));
  Apply_Dialog_Style(this);

  auto* texts = new QWidget;
  texts->setObjectName(QStringLiteral("_open_log_texts"));
  texts->setAutoFillBackground(false);
  _open_log_message = new QLabel(texts);
  _open_log_message->setObjectName(QStringLiteral("_open_log_message"));
  _open_log_message->setWordWrap(true);
  // Plain text, so markup characters in a path or message are shown as typed.
  _open_log_message->setTextFormat(Qt::PlainText);
  _open_log_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  _open_log_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _open_log_path = new QLabel(texts);
  _open_log_path->setObjectName(QStringLiteral("_open_log_path"));
  _open_log_path->setWordWrap(true);
  _open_log_path->setTextFormat(Qt::PlainText);
  _open_log_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
  _open_log_path->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* text_layout = new QVBoxLayout(texts);
  text_layout->setContentsMargins(0, 0, 0, 0);
  text_layout->addWidget(_open_log_message);
  text_layout->addWidget(_open_log_path);
  // The stretch keeps both labels at the top when the scroll area is taller than they need.
  text_layout->addStretch(1);

  _open_log_scroll = new QScrollArea(this);
  _open_log_scroll->setObjectName(QStringLiteral("_open_log_scroll"));
  _open_log_scroll->setFrameShape(QFrame::NoFrame);
  // The inner widget takes the viewport's width, so the labels wrap to it instead of scrolling
  // sideways.
  _open_log_scroll->setWidgetResizable(true);
  _open_log_scroll->setWidget(texts);
  // The inner widget and the viewport leave their backgrounds unfilled, so the dialog's own style
  // shows behind the texts.
  _open_log_scroll->viewport()->setAutoFillBackground(false);

  _open_log_chk = new QCheckBox(this);
  _open_log_chk->setObjectName(QStringLiteral("_open_log_chk"));
  _open_log_chk->setChecked(true);

  // Made in the order they stand, which Tab follows.
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Cancel_btn"));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OK_btn"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &Open_Export_Log::OKPressed);
  connect(cancel, &QPushButton::clicked, this, &Open_Export_Log::CancelPressed);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(_open_log_scroll, 1);
  layout->addWidget(_open_log_chk);
  layout->addLayout(buttons);
  // Gives the empty box a size before any Show_Result call.
  Fit_To_Text();
}

void Open_Export_Log::Fit_To_Text() {
  // As wide as the longest line up to Most_Width (longer lines wrap; a path breaks after
  // its "/"), wider only for a piece that cannot break; as high as the wrapped texts, within
  // most of the screen; the scroll area takes what is left over.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // Uses the box's own screen, then the primary screen, then a 1024 by 768 area when no screen is
  // known.
  const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // Each limit is four fifths of the available area but never less than 460 wide or 200 high; on a
  // 1920 by 1080 area that is 1536 by 864.
  const int max_width = std::max(Least_Width, room.width() * 4 / 5);
  const int max_height = std::max(200, room.height() * 4 / 5);
  const QMargins margins = layout()->contentsMargins();
  // The vertical scroll bar's width is set aside so that, when the text overflows, the bar does
  // not cover it.
  const int bar = _open_log_scroll->verticalScrollBar()->sizeHint().width();
  int widest = 0, unbreakable = 0;
  for (const QLabel* label : {_open_log_message, _open_log_path}) {
    const QFontMetrics metrics(label->font());
    for (const QString& line : label->text().split(QLatin1Char('\n')))
      widest = std::max(widest, metrics.horizontalAdvance(line));
    unbreakable = std::max(unbreakable, widest_unbreakable(label->text(), label->font()));
  }
  // A longest line of 900 with no piece wider than 300 gives 640; a single 700-wide unbreakable
  // path gives 700.
  widest = std::max(std::min(widest, Most_Width), unbreakable);
  // Four pixels of slack are added, then the width is held between 460 and what fits inside
  // max_width after the margins and the bar, so 640 becomes 644.
  const int text_width = std::clamp(widest + 4, Least_Width,
                                     max_width - margins.left() - margins.right() - bar);
  QWidget* texts = _open_log_scroll->widget();
  const int spacing = texts->layout()->spacing();
  // A path not shown and a box not offered take no room.
  const int text_height =
      _open_log_message->heightForWidth(text_width) +
      (_open_log_path->isHidden() ? 0 : spacing + _open_log_path->heightForWidth(text_width)) + 2;
  // Below the texts come the check box and its spacing when it is shown, the spacing before the
  // buttons, the OK button's height and the top and bottom margins.
  const int rest = (_open_log_chk->isHidden() ? 0 : _open_log_chk->sizeHint().height() +
                                                        layout()->spacing()) +
                   layout()->spacing() +
                   findChild<QPushButton*>(QStringLiteral("OK_btn"))->sizeHint().height() +
                   margins.top() + margins.bottom();
  const int height = std::min(max_height, text_height + rest);
  // The width grows by the scroll bar only when the height was capped, because that is when the
  // scroll area shows its bar; with 1000 of text, 80 of rest and a limit of 864, the height is 864
  // and the bar is added.
  const int width = text_width + margins.left() + margins.right() +
                    (text_height + rest > max_height ? bar : 0);
  resize(width, height);
}

void Open_Export_Log::Show_Result(const QString& path, const QString& message, bool folder) {
  // Stored so that OKPressed builds its failure message for the kind named in this call.
  folder_ = folder;
  _open_log_chk->setText(folder ? QStringLiteral("Open containing folder.")
                                : QStringLiteral("Open exported file."));
  // Only what is there is offered and named: a run that wrote nothing removed the folder it
  // had made.
  const QFileInfo there(path);
  // An empty path counts as absent without checking the file system; otherwise a folder must be a
  // directory and a file must be a regular file, so a directory passed with folder false also
  // counts as absent.
  const bool exists = !path.isEmpty() && (folder ? there.isDir() : there.isFile());
  _open_log_chk->setChecked(exists);
  _open_log_chk->setVisible(exists);
  _open_log_path->setText(exists ? path : QString());
  _open_log_path->setVisible(exists);
  // With nothing to open, OK alone closes the box.
  findChild<QPushButton*>(QStringLiteral("Cancel_btn"))->setVisible(exists);
  _open_log_message->setText(message);
  Fit_To_Text();
}

QString Open_Export_Log::Open_Failure_Message(const QString& path, bool folder) {
  // Shown with the platform's own separators, such as backslashes on Windows.
  const QString shown = QDir::toNativeSeparators(path);
  return folder ? QStringLiteral("The folder could not be opened: no file manager was found, "
                                 "or it failed.\n\nThe cards are in the folder\n%1")
                      .arg(shown)
                : QStringLiteral("The exported file could not be opened: no program for its "
                                 "type was found, or it failed.\n\nThe card is the file\n%1")
                      .arg(shown);
}

void Open_Export_Log::OKPressed() {
  // Needs both the tick and a shown box; the tick alone is not enough because both buttons tick
  // the box again on the way out.
  if (_open_log_chk->isChecked() && !_open_log_chk->isHidden()) {
    // The path is read from Export_File_Path when OK is pressed, not taken from the path given to
    // Show_Result.
    const QString path = Export_File_Path.get();
    // What the box offered to open, whatever became of it since.
    const bool folder = folder_;
    // The path and kind are captured by value, so the failure callback does not depend on this
    // dialog's state.
    platform::Open_Url(QUrl::fromLocalFile(path),
                       [path, folder] { Show_MessageBox(Open_Failure_Message(path, folder)); });
  }
  // Ticked again before the run ends, as Cancel also does, so the box starts ticked the next time
  // it is used.
  _open_log_chk->setChecked(true);
  platform::Stop_Modal(this, 1);
}

void Open_Export_Log::CancelPressed() {
  _open_log_chk->setChecked(true);
  platform::Stop_Modal(this, 0);
}
