// Opens an address or a local file through the desktop's opener, as Help > Open the user
// guide and the web links do, then ends through Terminate (as the design window's Exit
// does) once the given file appears, while the opener's helper (the type query for a file,
// the opener for an address) may still run; or, with "-" for that file, waits to be killed.
//
//   exit_while_opening <address or local file> <file whose appearance means: exit, or ->
//
// Prints "exiting" when it begins to end. Run by the library's tests.

#include "platform/Platform.h"
#include "platform/ui/Qt_Platform.h"
#include "programs/Terminate_When.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: exit_while_opening <address or file> <exit file or ->\n");
    return 2;
  }
  platform::Qt_Platform qt_platform;
  platform::Install(&qt_platform);

  const QString target = QString::fromLocal8Bit(argv[1]);
  const QUrl url = QFileInfo::exists(target)
                       ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                       : QUrl(target);
  platform::Open_Url(url, [] {
    std::printf("not opened\n");
    std::fflush(stdout);
  });

  QTimer poll;
  test_programs::Terminate_When_File_Appears(poll, QString::fromLocal8Bit(argv[2]));
  return app.exec();
}
