/*
 * Does the file work of the template library, where each template is a preview picture plus a
 * design file that must stay together. Copy_Template and Rename_Template both go through
 * copy_pair, which writes the preview before the design and removes a preview it created if the
 * design copy fails. Rename_Template then deletes the old files, the preview first.
 * Delete_Template keeps the preview's bytes in memory before deleting it, so it can write them
 * back if the design file will not go. Check_Template_Name turns the typed text of the name window
 * into a verdict and a message.
 */
#include "library/Templates.h"

#include "model/Common_Functions.h"
#include "model/Shared_Design_State.h"
#include "platform/Whole_File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString export_template_name;
std::atomic<std::uint64_t> User_Defined_File{0};

// Resource_Path is read on each call, so the folder follows any later change to it.
QString Templates_Folder() { return Resource_Path + QStringLiteral("/Templates"); }
QString User_Templates_Folder() { return Templates_Folder() + QStringLiteral("/User"); }

QStringList List_Template_Previews(const QString& folder) {
  QStringList previews;
  const QFileInfo info(folder);
  // An empty path, a missing path and a plain file all return the empty list here.
  if (folder.isEmpty() || !info.isDir()) return previews;
  const QDir dir(folder);
  // Hidden files are included, entries are sorted by name, and only plain files are kept, so
  // sub-folders such as "User" never appear as previews.
  for (const QFileInfo& entry :
       dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
    // suffix() is the text after the last dot, lower-cased: "Party.JPG" is listed, while
    // "Party.jpeg" and "Party.png.bak" are not.
    const QString ext = entry.suffix().toLower();
    if (ext == QLatin1String("png") || ext == QLatin1String("jpg"))
      previews.append(dir.filePath(entry.fileName()));
  }
  return previews;
}

namespace {

QString with_extension(const QString& path, const QString& ext) {
  const QFileInfo info(path);
  // completeBaseName drops only the last extension: "Cards/a.b.png" with ext "dcard" gives
  // "Cards/a.b.dcard".
  return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + ext);
}

// Copies a file whole: the target appears only once all of it reached the disk.
bool copy_whole(const QString& from, const QString& to, QString* reason) {
  QString why;
  // On failure the reason names the target path before the cause, so the user can tell which of
  // the two copies failed.
  if (Copy_Whole_File(from, to, &why)) return true;
  *reason = QStringLiteral("%1: %2").arg(to, why);
  return false;
}

// Both files of a template to new paths; on failure nothing new is left behind.
Template_Result copy_pair(const QString& preview, const QString& design,
                          const QString& new_preview, const QString& new_design) {
  Template_Result result;
  // This is recorded before copying so that a failed design copy removes only a preview this call
  // created, and never a file that was already at that path.
  const bool preview_existed = QFileInfo::exists(new_preview);
  if (!copy_whole(preview, new_preview, &result.reason)) return result;
  if (!copy_whole(design, new_design, &result.reason)) {
    // Removing the new preview keeps the library from listing a template whose design file is
    // missing.
    if (!preview_existed) QFile::remove(new_preview);
    return result;
  }
  result.ok = true;
  return result;
}

// Deletes the file; true when it is gone (also when there was none).
bool deleted(const QString& path) { return Delete_File(path) || !QFileInfo::exists(path); }

}  // namespace

QString Template_Design_Path(const QString& preview_path) {
  return with_extension(preview_path, design_file_EXT);
}

QString Create_New_File_Path(const QString& preview_path) {
  const QFileInfo info(preview_path);
  const QString base = info.completeBaseName();
  const QString ext = info.suffix();
  QString candidate;
  // Tries "<base> (copy 1).<ext>", then "(copy 2)", and so on, in the preview's folder. For
  // "Party.png" with "Party (copy 1).png" taken, the result is "Party (copy 2).png".
  for (int n = 1; n < 1000000; ++n) {
    candidate = info.dir().filePath(QStringLiteral("%1 (copy %2).%3").arg(base).arg(n).arg(ext));
    if (!QFileInfo::exists(candidate)) break;
  }
  return candidate;
}

Template_Result Delete_Template(const QString& preview_path) {
  // Both files go or neither: the library lists a template by its preview, so the preview
  // goes first, and comes back when the design file cannot follow it.
  Template_Result result;
  const QString design_path = Template_Design_Path(preview_path);
  QByteArray preview;
  bool preview_read = false;
  // The whole preview is read into memory before anything is deleted. If it cannot be opened or
  // read, the delete still goes ahead, but the preview cannot be put back.
  if (QFile file(preview_path); file.open(QIODevice::ReadOnly)) {
    preview = file.readAll();
    preview_read = file.error() == QFileDevice::NoError;
  }
  const auto not_deleted = [&](const QString& kept) {
    result.reason = QStringLiteral(
                        "The template was not deleted: %1 could not be deleted. Both "
                        "its files stay:\n%2\n%3")
                        .arg(kept == preview_path ? QStringLiteral("its preview picture")
                                                  : QStringLiteral("its design file"),
                             preview_path, design_path);
    return result;
  };
  // If the preview cannot be deleted, nothing has changed yet, so both files stay and the reason
  // names the preview.
  if (!deleted(preview_path)) return not_deleted(preview_path);
  // deleted() is also true when the design file was already missing, so a preview without a design
  // file still deletes cleanly.
  if (deleted(design_path)) {
    result.ok = true;
    return result;
  }
  QString why;
  // The saved bytes are written back, so both files stay and the reason names the design file.
  // Write_Whole_File is only tried when the read succeeded.
  if (preview_read && Write_Whole_File(preview_path, preview, &why))
    return not_deleted(design_path);
  result.reason = QStringLiteral(
                      "The template's preview picture was deleted, so the library no "
                      "longer lists it, but its design file could not be deleted and "
                      "stays:\n%1")
                      .arg(design_path);
  // why is only filled when the write-back was tried and failed; an unreadable preview logs
  // nothing.
  if (!why.isEmpty())
    Show_NSLog_Message(QStringLiteral("%1 was not put back: %2").arg(preview_path, why));
  return result;
}

Template_Result Copy_Template(const QString& preview_path, const QString& new_preview_path) {
  // Each design path is derived from its own preview path, so the copy's design file follows the
  // new preview's base name.
  return copy_pair(preview_path, Template_Design_Path(preview_path), new_preview_path,
                   Template_Design_Path(new_preview_path));
}

Template_Result Rename_Template(const QString& preview_path, const QString& new_name) {
  const QFileInfo info(preview_path);
  // Only the base name is compared, so a "jpg" preview renamed to its own name stays "jpg" and
  // nothing is copied.
  if (new_name == info.completeBaseName()) return {true, {}, {}};
  // The new files always go into the user folder, and the preview always gets ".png" whatever its
  // old extension; its bytes are copied unchanged.
  const QString base = User_Templates_Folder() + QLatin1Char('/') + new_name;
  const QString new_preview = base + QStringLiteral(".png");
  const QString new_design = base + QLatin1Char('.') + design_file_EXT;
  Template_Result result =
      copy_pair(preview_path, Template_Design_Path(preview_path), new_preview, new_design);
  if (!result.ok) return result;
  // The old files go once the new ones are whole: the preview first (a "jpg" preview renamed
  // to "png" must not delete the new file when the paths agree), then, once the preview is
  // gone, the design file; while the old preview stays, so does its design.
  const QString old_design = Template_Design_Path(preview_path);
  const bool same_preview =
      QFileInfo(preview_path).absoluteFilePath() == QFileInfo(new_preview).absoluteFilePath();
  QStringList kept;
  // If the old preview cannot be deleted, its design is kept too, so the library still lists a
  // whole old template, and both paths go into the note.
  if (!same_preview && !deleted(preview_path))
    kept << preview_path << old_design;
  else if (!deleted(old_design))
    kept << old_design;
  // result.ok stays true: the renamed template exists, and the note only reports the old files
  // left behind.
  if (!kept.isEmpty())
    result.note =
        QStringLiteral(
            "The template was renamed to \u201c%1\u201d, but its old files could not be "
            "deleted%2:\n%3")
            .arg(new_name,
                 kept.size() > 1 ? QStringLiteral(" (the library lists it under its old name too)")
                                 : QString(),
                 kept.join(QLatin1Char('\n')));
  return result;
}

Template_Name_Check Check_Template_Name(const QString& typed, const QString& current_name,
                                        const QString& user_folder) {
  Template_Name_Check check;
  // Trimming and removing reserved characters come first, so a name made only of blanks or
  // reserved characters counts as empty.
  const QString name = Remove_Reserve_Char_In_File_Name(Trim_Str(typed));
  if (name.isEmpty()) {
    check.message = QStringLiteral("Please enter template name.");
    return check;
  }
  if (!Is_Valid_File_Name(name)) {
    // A name was typed: say what a name may not hold.
    check.message = QStringLiteral(
        "A template name may not hold the characters / or \\ and may not be . or .. "
        "(the name is a file name in the templates folder).");
    return check;
  }
  const QString current = Trim_Str(current_name);
  // Only the design file is checked for a name clash; a preview alone under that name does not
  // count.
  const bool exists =
      QFileInfo::exists(user_folder + QLatin1Char('/') + name + QLatin1Char('.') + design_file_EXT);
  // A new template under a taken name asks before replacing. When renaming, the current name
  // itself is accepted, and any other taken name is refused.
  if (current.isEmpty() && exists) {
    check.verdict = Template_Name_Check::Verdict::Ask_Replace;
    check.message = QStringLiteral(
        "Template with this name already exists, Do you want to replace the existing template?");
  } else if (!current.isEmpty() && name != current && exists) {
    check.message = QStringLiteral("Template with this name already exists.");
    return check;
  } else {
    check.verdict = Template_Name_Check::Verdict::Accept;
  }
  check.accepted_name = Remove_Reserve_Char_In_File_Name(name);
  return check;
}
