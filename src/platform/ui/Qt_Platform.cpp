#include "platform/ui/Qt_Platform.h"

#include "platform/Child_Programs.h"
#include "platform/Worker_Runs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {

int Title_Width(const QWidget& window) {
  const QString title = window.windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName()
                                                       : window.windowTitle();
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  return QFontMetrics(font).horizontalAdvance(title) + 4 * bar;
}

QString Breakable_Text(const QString& text) {
  constexpr QChar Break(0x200B);
  QString shown;
  shown.reserve(text.size() + text.size() / 8);
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const QStringView run = QStringView(text).mid(start, end - start);
    if (run.size() <= Unbroken_Run) {
      shown += run;
    } else {
      int since_break = 0;
      for (qsizetype i = 0; i < run.size(); ++i) {
        const QChar c = run[i];
        shown += c;
        ++since_break;
        const bool last = i + 1 == run.size();
        if (!last && (c == u'/' || c == u'\\' || c == u'_' || c == u'-' ||
                      since_break >= Unbroken_Run)) {
          shown += Break;
          since_break = 0;
        }
      }
    }
    // The spaces and line breaks up to the next run, as they are.
    start = end;
    while (start < text.size() && text[start].isSpace()) shown += text[start++];
  }
  return shown;
}

namespace {
QWidget* parent_window() { return QApplication::activeWindow(); }

// An alert sizes itself to its text alone; a spacer across its layout makes it wide enough
// for its title.
void hold_title(QMessageBox& box) {
  box.setWindowTitle(QGuiApplication::applicationDisplayName());
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(Title_Width(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QString name_filter(const QStringList& extensions) {
  if (extensions.isEmpty()) return {};
  QStringList patterns;
  for (const QString& ext : extensions) patterns << QStringLiteral("*.") + ext;
  return patterns.join(QLatin1Char(' '));
}
}  // namespace

void Qt_Platform::Message_Box(const QString& text) {
  QMessageBox box(parent_window());
  box.setIcon(QMessageBox::NoIcon);
  box.setText(Breakable_Text(text));
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  hold_title(box);
  box.exec();
}

namespace {

// How often an open question that may pass looks whether it still holds.
constexpr int Question_Holds_Poll_ms = 50;

// The question with "Yes" and "No"; with `holds`, it closes by itself (answering nothing)
// once holds answers false.
std::optional<bool> Ask_Yes_No(const QString& text, const std::function<bool()>& holds) {
  if (holds && !holds()) return std::nullopt;
  QMessageBox box(parent_window());
  box.setIcon(QMessageBox::Question);
  box.setText(Breakable_Text(text));
  QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
  box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  hold_title(box);
  QTimer poll;
  bool passed = false;
  if (holds) {
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
      if (holds()) return;
      passed = true;
      poll.stop();
      box.done(QDialog::Rejected);
    });
    poll.start(Question_Holds_Poll_ms);
  }
  box.exec();
  if (passed) return std::nullopt;
  return box.clickedButton() == yes;
}

}  // namespace

bool Qt_Platform::Yes_No_Box(const QString& text) { return *Ask_Yes_No(text, {}); }

std::optional<bool> Qt_Platform::Yes_No_Box_While(const QString& text,
                                                  const std::function<bool()>& holds) {
  return Ask_Yes_No(text, holds);
}

QStringList Qt_Platform::Open_Panel(const Open_Panel_Options& options) {
  if (options.choose_folders) {
    const QString dir =
        QFileDialog::getExistingDirectory(parent_window(), options.title, options.directory);
    return dir.isEmpty() ? QStringList() : QStringList{dir};
  }
  const QString filter = name_filter(options.extensions);
  if (options.allow_multiple)
    return QFileDialog::getOpenFileNames(parent_window(), options.title, options.directory, filter);
  const QString file =
      QFileDialog::getOpenFileName(parent_window(), options.title, options.directory, filter);
  return file.isEmpty() ? QStringList() : QStringList{file};
}

QString Qt_Platform::Save_Panel(const Save_Panel_Options& options) {
  QString start = options.directory;
  if (!options.file_name.isEmpty())
    start = start.isEmpty() ? options.file_name : start + QLatin1Char('/') + options.file_name;
  if (!options.file_types.isEmpty()) {
    QStringList filters;
    for (const QString& type : options.file_types)
      filters << type + QStringLiteral(" (") + name_filter({type}) + QLatin1Char(')');
    QString selected = filters.first();
    const QString path = QFileDialog::getSaveFileName(parent_window(), options.title, start,
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (options.chosen_type) *options.chosen_type = std::max(0, int(filters.indexOf(selected)));
    return path;
  }
  const QString filter = options.extension.isEmpty() ? QString() : name_filter({options.extension});
  QString path = QFileDialog::getSaveFileName(parent_window(), options.title, start, filter);
  if (!path.isEmpty() && !options.extension.isEmpty() && QFileInfo(path).suffix().isEmpty())
    path += QLatin1Char('.') + options.extension;
  return path;
}

std::optional<QColor> Qt_Platform::Color_Panel(const QColor& initial, const QString& title) {
  const QColor chosen =
      QColorDialog::getColor(initial, parent_window(), title, QColorDialog::ShowAlphaChannel);
  if (!chosen.isValid()) return std::nullopt;
  return chosen;
}

std::optional<QFont> Qt_Platform::Font_Panel(const QFont& initial, const QString& title) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, parent_window(), title);
  if (!ok) return std::nullopt;
  return chosen;
}

int Qt_Platform::Run_Modal(QObject* window) {
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), Title_Width(*dialog)));
    return dialog->exec();
  }
  auto* widget = qobject_cast<QWidget*>(window);
  if (!widget) return 0;
  widget->setMinimumWidth(std::max(widget->minimumWidth(), Title_Width(*widget)));
  QEventLoop loop;
  loops_.insert(window, &loop);
  widget->setWindowModality(Qt::ApplicationModal);
  widget->show();
  const int code = loop.exec(QEventLoop::DialogExec);
  loops_.remove(window);
  widget->hide();
  return code;
}

void Qt_Platform::Stop_Modal(QObject* window, int code) {
  if (auto* dialog = qobject_cast<QDialog*>(window)) {
    dialog->done(code);
    return;
  }
  if (QEventLoop* loop = loops_.value(window)) loop->exit(code);
}

namespace {

// Runs the desktop's opener on the address. The desktop's opener is run here rather than
// through QDesktopServices, which starts it detached and never learns that it failed: it
// answers with its exit status once it has handed the address on (a desktop without a
// program of its own for the type runs the program it finds, and answers when that ends).
// No shell; the fully encoded address. The opener ends with this program (a program it
// started for the address stays). `failed` runs on the main thread when it fails.
void Start_Opener(const QString& opener, const QUrl& url, const std::function<void()>& failed) {
  auto* process = new QProcess;
  End_With_This_Program(*process);
  process->setProgram(opener);
  process->setArguments({QString::fromLatin1(url.toEncoded())});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QObject::connect(process, &QProcess::finished, process,
                   [process, failed](int code, QProcess::ExitStatus status) {
                     process->deleteLater();
                     if (status != QProcess::NormalExit || code != 0) failed();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, failed](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;  // finished follows
                     process->deleteLater();
                     failed();
                   });
  process->start();
}

// How long the desktop may take to name the program for a file type before the opener is
// run all the same (it then finds one or fails by itself).
std::atomic<int> mime_query_patience_ms{5000};

// Asks the desktop through xdg-mime whether it names a program for the local file's type,
// without waiting for the answer on the window's thread: the opener runs once it answers
// with a program (or fails to answer), and nothing runs, `failed` instead, when it names
// none (the opener would then run nothing visible for that type). A query that has not
// answered when this program ends is ended with it.
void Open_Local_File_When_Known(const QString& query, const QString& opener, const QUrl& url,
                                const std::function<void()>& failed) {
  auto* process = new QProcess;
  auto* patience = new QTimer(process);
  patience->setSingleShot(true);
  // Decides once: on the answer, on the process failing, or when patience runs out.
  auto decided = std::make_shared<bool>(false);
  const auto decide = [decided, opener, url, failed](bool has_program) {
    if (*decided) return;
    *decided = true;
    if (!has_program)
      failed();
    else if (opener.isEmpty()) {
      if (!QDesktopServices::openUrl(url)) failed();
    } else {
      Start_Opener(opener, url, failed);
    }
  };
  // The process is let go once it has ended (killed, when patience ran out first).
  QObject::connect(process, &QProcess::finished, process,
                   [process, decide](int, QProcess::ExitStatus status) {
                     decide(status != QProcess::NormalExit ||
                            !process->readAllStandardOutput().trimmed().isEmpty());
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, decide](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;  // finished follows
                     decide(true);
                     process->deleteLater();
                   });
  QObject::connect(patience, &QTimer::timeout, process, [process, decide] {
    decide(true);
    process->kill();
  });
  process->setStandardInputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::SeparateChannels);
  End_With_This_Program(*process);
  const QString type = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
  process->start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
  patience->start(mime_query_patience_ms.load());
}

}  // namespace

void Qt_Platform::Set_Mime_Query_Patience_Ms(int ms) { mime_query_patience_ms = ms; }

bool Qt_Platform::Open_Url(const QUrl& url, const std::function<void()>& on_failure) {
  const auto fail_now = [&on_failure] {
    if (on_failure) on_failure();
    return false;
  };
  if (!url.isValid() || url.isEmpty()) return fail_now();
  const auto failed = [on_failure] {
    if (on_failure) on_failure();
  };
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  // A local file: whether the desktop has a program for its type is asked first, where
  // xdg-mime is installed, and answered later (the window goes on meanwhile).
  if (url.isLocalFile()) {
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!query.isEmpty()) {
      Open_Local_File_When_Known(query, opener, url, failed);
      return true;
    }
  }
  if (opener.isEmpty()) return QDesktopServices::openUrl(url) || fail_now();
  Start_Opener(opener, url, failed);
  return true;
}

void Qt_Platform::Terminate(int status) {
  // Workers still running are answered at once from now on instead of waiting for a main
  // thread that is about to leave; every run is stopped and waited for, so that no worker
  // paints while exit() destroys what it uses.
  Finish_Work_Before_Exit();
  std::fflush(nullptr);
  std::exit(status);
}

}  // namespace platform
