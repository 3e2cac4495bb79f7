/*
 * Saves card pictures through Write_Card_Picture and turns each failure into a report: an
 * exception is only logged, while a refused write shows one message box naming the path and the
 * writer's reason.
 */
#include "window/Image_Saving.h"

#include "model/Common_Functions.h"

bool Save_Card_Picture(const Picture& image, const QString& file_path_val, Card_File_Type type) {
  QString failure;
  try {
    if (Write_Card_Picture(image, type, file_path_val, &failure)) return true;
  } catch (const std::exception& e) {
    Show_NSLog_Message(QString::fromUtf8(e.what()));
    return false;
  }
  // One box: the file, that it was not written, and why.
  failure = failure.trimmed();
  Show_MessageBox(failure.isEmpty()
                      ? QStringLiteral("%1 was not written.").arg(file_path_val)
                      : QStringLiteral("%1 was not written:\n%2").arg(file_path_val, failure));
  return false;
}

bool Save_gen_image(const Picture& image, const QString& file_path_val) {
  return Save_Card_Picture(image, file_path_val, Card_File_Type::PNG);
}
