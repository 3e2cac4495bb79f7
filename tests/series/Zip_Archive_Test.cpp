/*
 * Tests the zip packing and unpacking routines on real files in a fresh temporary folder. Each
 * test builds its input there, then calls Zip_Archive's static pack and unpack calls or drives one
 * archive entry by entry. It then inspects the result through List_Zip, Tree and Read_File.
 * Packing is checked to be all-or-nothing, to give reasons, and to keep the old archive under a
 * file-size limit. Unpacking is checked for names, dates, overwrite, opening errors, hostile or
 * lying archives, links in the destination, nameless entries, entries kept in memory, and case
 * rules for package part names.
 */
#include "series/Zip_Archive.h"
#include "support/File_Size_Limit.h"
#include "support/Test_Support.h"
#include "support/Watchdog.h"

#include "Series_Test_Support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>

#include <sys/stat.h>

using namespace series_test;

namespace {

// Each test gets its own QTemporaryDir, which is removed with the fixture, so tests never see one
// another's files.
class ZipArchive : public ::testing::Test {
 protected:
  // Joins a relative name onto the temporary folder with a slash, for example path("out.zip")
  // gives <dir>/out.zip.
  QString path(const QString& relative) const { return dir_.path() + u'/' + relative; }
  QTemporaryDir dir_;
};

// Several MiB that compress unevenly, so that large files are packed in several blocks.
QByteArray large_content() {
  // The output depends only on the fixed seed and step, so every call returns the same bytes and
  // an unpacked copy can be compared with a fresh call.
  QByteArray bytes;
  quint32 state = 7;
  // 7 << 19 is 3,670,016 bytes (3.5 MiB); the loop stops at the first number that passes it.
  while (bytes.size() < (7 << 19)) {
    state = state * 1103515245u + 12345u;
    // Bits 8 and 9 of the state choose the separator: when both are zero a newline follows,
    // otherwise a space, so lines have uneven lengths.
    bytes += QByteArray::number(state >> 8) + ((state & 0x300) ? ' ' : '\n');
  }
  return bytes;
}

// A folder tree with a hidden file, an empty folder, a non-ASCII name and a large file.
void make_tree(const QString& root) {
  Write_File(root + QStringLiteral("/pkg/a.txt"), "alpha");
  Write_File(root + QStringLiteral("/pkg/.hidden"), "secret");
  // 40000 copies of one byte deflate very well, unlike large.txt.
  Write_File(root + QStringLiteral("/pkg/sub/Zo\u00eb.txt"), QByteArray(40000, 'z'));
  Write_File(root + QStringLiteral("/pkg/sub/large.txt"), large_content());
  // The empty folder has no file below it, so it reaches the archive only as a folder entry of its
  // own.
  QDir().mkpath(root + QStringLiteral("/pkg/empty"));
}

TEST_F(ZipArchive, PacksFoldersRecursivelyAndUnpacksThemAgain) {
  make_tree(path("src"));
  // The folder is given with and without a trailing slash, and both must give the same entry
  // names; a.txt is also listed on its own to show a single file goes in under its base name.
  for (const QString& item : {path("src/pkg"), path("src/pkg/")}) {
    SCOPED_TRACE(item.toStdString());
    const QString zip = path("out.zip");
    ASSERT_TRUE(Zip_Archive::createZipFileAtPath(zip, QStringList{item, path("src/pkg/a.txt")}));
    const std::vector<Listed_Entry> entries = List_Zip(zip);
    QStringList names;
    for (const Listed_Entry& e : entries) {
      names << e.name;
      // A date of zero is expected for every entry made from a file on disk, in contrast to
      // writeData entries below.
      EXPECT_EQ(e.dos_date, 0u) << "entries from files carry no date: " << e.name;
      EXPECT_TRUE(e.flag & (1u << 11)) << "names are marked as UTF-8: " << e.name;
      EXPECT_EQ(e.method, Z_DEFLATED) << e.name;
      // Folder entries carry no data, so their size must be zero.
      if (e.name.endsWith(u'/')) {
        EXPECT_EQ(e.size, 0u) << e.name;
      }
    }
    // pkg/ and pkg/sub/ have no entries of their own, because they hold files; only the empty
    // folder gets a folder entry.
    EXPECT_EQ(names, (QStringList{"pkg/.hidden", "pkg/a.txt", "pkg/empty/", "pkg/sub/Zo\u00eb.txt",
                                  "pkg/sub/large.txt", "a.txt"}));

    const QString out = path("unpacked");
    // Cleared on each pass so that Tree shows only what this unpack produced.
    QDir(out).removeRecursively();
    ASSERT_TRUE(Zip_Archive::unzipFileAtPath(zip, out));
    // Unpacking must create the parent folders that have no entries, pkg/ and pkg/sub/.
    EXPECT_EQ(Tree(out), (QStringList{"a.txt", "pkg/", "pkg/.hidden", "pkg/a.txt", "pkg/empty/",
                                      "pkg/sub/", "pkg/sub/Zo\u00eb.txt", "pkg/sub/large.txt"}));
    EXPECT_EQ(Read_File(out + "/pkg/sub/large.txt"), large_content());
    EXPECT_EQ(Read_File(out + QStringLiteral("/pkg/sub/Zo\u00eb.txt")), QByteArray(40000, 'z'));
    EXPECT_EQ(Read_File(out + "/pkg/.hidden"), QByteArray("secret"));
  }
}

TEST_F(ZipArchive, PackingIsAllOrNothing) {
  make_tree(path("src"));
  const QString zip = path("out.zip");
  // A recognisable old archive, so the test can tell whether a failed pack touched it.
  Write_File(zip, "previous archive");
  // An item that cannot be read fails the whole archive; the old file stays as it was.
  EXPECT_FALSE(
      Zip_Archive::createZipFileAtPath(zip, QStringList{path("src/pkg"), path("missing.txt")}));
  EXPECT_EQ(Read_File(zip), QByteArray("previous archive"));
  // Any leftover temporary file named after out.zip would also match the filter and make the list
  // longer than one.
  EXPECT_EQ(Tree(dir_.path()).filter(QStringLiteral("out.zip")), QStringList{"out.zip"})
      << "no temporary file is left behind";
  // The archive's folder does not exist, so packing must fail without creating anything.
  EXPECT_FALSE(Zip_Archive::createZipFileAtPath(path("no/such/folder/out.zip"), path("src/pkg")));
  EXPECT_FALSE(QFileInfo::exists(path("no/such/folder/out.zip")));
  // A FIFO among the items is refused at once, not waited on.
  const test_support::Watchdog watchdog("packing a FIFO");
  // The FIFO is placed inside the packed folder, so it is met only while the tree is walked.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("src/pkg/fifo.xml")).constData(), 0600), 0);
  QString error;
  EXPECT_FALSE(Zip_Archive::createZipFileAtPath(zip, path("src/pkg"), &error));
  EXPECT_TRUE(error.contains("is not a regular file")) << error.toStdString();
  EXPECT_EQ(Read_File(zip), QByteArray("previous archive"));
}

// A disk that takes no more (files may not grow past a limit): packing leaves the old
// archive, unpacking the files that were there, and both say why.
TEST_F(ZipArchive, ADiskThatTakesNoMoreKeepsWhatWasThere) {
  make_tree(path("src"));
  const QString zip = path("out.zip");
  // The limits run from zero bytes up to 64 KB, so the write is cut at different points: before
  // anything is written, inside a small archive, and inside the large one.
  const struct {
    const char* name;
    qint64 limit;
    QString item;
  } packs[] = {
      {"small archive, nothing reaches the disk", 0, path("src/pkg/a.txt")},
      {"small archive, cut after 100 bytes", 100, path("src/pkg/sub/Zo\u00eb.txt")},
      {"large archive, cut after 64 KB", 64 * 1024, path("src/pkg")},
  };
  for (const auto& c : packs) {
    SCOPED_TRACE(c.name);
    Write_File(zip, "previous archive");
    // The lambda passes the reason pointer on, so the helper can check that a refusal gives a
    // reason.
    test_support::Expect_Refused_Under_Limit(zip, c.limit, [&](QString* reason) {
      return Zip_Archive::createZipFileAtPath(zip, c.item, reason);
    });
    // Packed again without a limit, the archive must be larger than the limit, which shows that
    // each case really did cross it.
    ASSERT_TRUE(Zip_Archive::createZipFileAtPath(zip, c.item));
    EXPECT_GT(QFileInfo(zip).size(), c.limit);
  }

  // Unpacking over files of an earlier unpack: the entry that fails leaves its old file.
  const struct {
    const char* name;
    qint64 limit;
    const char* failing;  // the entry that meets the limit
  } unpacks[] = {
      {"small entry, nothing reaches the disk", 0, "pkg/.hidden"},
      {"large entry, cut after 64 KB", 64 * 1024, "pkg/sub/large.txt"},
  };
  // The unpack cases use out.zip as the last pack left it, holding the whole pkg folder.
  const QString out = path("unpacked");
  for (const auto& c : unpacks) {
    SCOPED_TRACE(c.name);
    // Every entry that may be replaced first holds "old", so the helper can tell whether the
    // failing entry's earlier file survived.
    for (const char* entry : {"pkg/.hidden", "pkg/sub/Zo\u00eb.txt", "pkg/sub/large.txt"})
      Write_File(out + u'/' + QString::fromUtf8(entry), "old");
    const QString failing = out + u'/' + QString::fromLatin1(c.failing);
    const test_support::Limited_Write child =
        test_support::Expect_Refused_Under_Limit(failing, c.limit, [&](QString* reason) {
          Zip_Error error;
          const bool unpacked = Zip_Archive::unzipFileAtPath(zip, out, true, QString(), &error);
          *reason = QString::number(error.code) + u' ' + error.localizedDescription;
          return unpacked;
        });
    EXPECT_TRUE(child.reason.startsWith(QString::number(Zip_Archive::Write_Failed) + u' '))
        << child.reason.toStdString();
    EXPECT_TRUE(child.reason.contains(failing)) << child.reason.toStdString();
  }
}

TEST_F(ZipArchive, EntryByEntryUse) {
  Write_File(path("file.txt"), "content");
  Zip_Archive archive(path("one.zip"));
  // Writing before open must fail.
  EXPECT_FALSE(archive.writeFile("file.txt", dir_.path())) << "writing before open";
  ASSERT_TRUE(archive.open());
  EXPECT_FALSE(archive.open()) << "opening twice";
  EXPECT_TRUE(archive.writeFile("file.txt", dir_.path()));
  // An empty data block is refused.
  EXPECT_FALSE(archive.writeData(QByteArray(), "nothing.txt"));
  EXPECT_TRUE(archive.writeData("made in memory", "data/note.txt"));
  // No file exists at the archive's path until close.
  EXPECT_FALSE(QFileInfo::exists(path("one.zip"))) << "the archive appears only when closed";
  ASSERT_TRUE(archive.close());
  // A second close fails, just as a second open did.
  EXPECT_FALSE(archive.close());

  const std::vector<Listed_Entry> entries = List_Zip(path("one.zip"));
  // Two entries are expected: the refused empty data entry left nothing.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].dos_date, 0u);
  EXPECT_NE(entries[1].dos_date, 0u) << "data entries are dated now";
  ASSERT_TRUE(Zip_Archive::unzipFileAtPath(path("one.zip"), path("out")));
  EXPECT_EQ(Read_File(path("out/data/note.txt")), QByteArray("made in memory"));
  const QDateTime written = QFileInfo(path("out/data/note.txt")).lastModified();
  // A 120-second margin allows for the time the test takes and for the coarse resolution of zip
  // times.
  EXPECT_LE(qAbs(written.secsTo(QDateTime::currentDateTime())), 120);
}

TEST_F(ZipArchive, ZipInfoAndEpoch) {
  zip_fileinfo info{};
  // 2021-03-04 05:06:07 local time must come back field by field in the zip time structure.
  Zip_Archive::zipInfo(&info, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::LocalTime));
  EXPECT_EQ(info.tmz_date.tm_year, 2021u);
  EXPECT_EQ(info.tmz_date.tm_mon, 2u);  // months count from 0
  EXPECT_EQ(info.tmz_date.tm_mday, 4u);
  EXPECT_EQ(info.tmz_date.tm_hour, 5u);
  EXPECT_EQ(info.tmz_date.tm_min, 6u);
  EXPECT_EQ(info.tmz_date.tm_sec, 7u);
  // _dateFor1980 is expected to be midnight on 1 January 1980 in local time.
  EXPECT_EQ(Zip_Archive::_dateFor1980(), QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::LocalTime));
}

TEST_F(ZipArchive, UnpackingNamesDatesAndOverwrite) {
  // 2020-05-17 13:45:30 as an MS-DOS date and time.
  const uLong dos =
      (uLong(2020 - 1980) << 25) | (5u << 21) | (17u << 16) | (13u << 11) | (45u << 5) | (30u / 2);
  // Backslashes in names must become folders on unpack; the "folder\\" entry with no data must
  // become an empty folder.
  Make_Zip(path("in.zip"), {{"xl\\worksheets\\sheet1.xml", "<worksheet/>", dos},
                            {"folder\\", "", 0},
                            {"keep.txt", "from the archive", 0}});
  const QString out = path("out");
  Write_File(out + "/keep.txt", "already here");

  // Passing false as the third argument turns overwrite off, so the existing keep.txt must stay as
  // it was.
  ASSERT_TRUE(Zip_Archive::unzipFileAtPath(path("in.zip"), out, false, QString(), nullptr));
  EXPECT_EQ(Read_File(out + "/xl/worksheets/sheet1.xml"), QByteArray("<worksheet/>"));
  EXPECT_TRUE(QFileInfo(out + "/folder").isDir());
  EXPECT_EQ(Read_File(out + "/keep.txt"), QByteArray("already here")) << "overwrite off";
  // The unpacked file's modification time comes from the entry's DOS date.
  EXPECT_EQ(QFileInfo(out + "/xl/worksheets/sheet1.xml").lastModified(),
            QDateTime(QDate(2020, 5, 17), QTime(13, 45, 30), Qt::LocalTime));

  // With the defaults, overwrite is on and keep.txt is replaced.
  ASSERT_TRUE(Zip_Archive::unzipFileAtPath(path("in.zip"), out));
  EXPECT_EQ(Read_File(out + "/keep.txt"), QByteArray("from the archive")) << "overwrite on";
}

TEST_F(ZipArchive, OpeningErrors) {
  // The FIFO case could block an open, so a watchdog bounds the whole test.
  const test_support::Watchdog watchdog("opening archives that cannot be read");
  // A FIFO would block an open by name until something writes to it: it is refused at once.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.zip")).constData(), 0600), 0);
  Write_File(path("text.zip"), "this is not a zip file at all");
  // A valid archive with no entries fails at the first entry, not at opening.
  Make_Zip(path("empty.zip"), {});
  // The signature of the first central directory record broken: the archive opens, its
  // directory cannot be read.
  Make_Zip(path("directory.zip"), {{"a.txt", "payload"}, {"b.txt", "more"}});
  QByteArray directory = Read_File(path("directory.zip"));
  const qsizetype record = directory.indexOf(QByteArray("PK\x01\x02", 4));
  // The central directory comes after the local entries, so its signature cannot be at offset 0.
  ASSERT_GT(record, 0);
  // Only the fourth signature byte is changed, so the archive still opens but its directory record
  // no longer reads.
  directory[record + 3] = '\x09';
  Write_File(path("directory.zip"), directory);
  struct Case {
    const char* name;
    QString zip;
    long code;
    const char* message;
  } cases[] = {
      {"missing file", path("missing.zip"), Zip_Archive::Open_Failed, "failed to open zip file"},
      {"a FIFO", path("fifo.zip"), Zip_Archive::Open_Failed,
       "failed to open zip file: %1 is not a regular file"},
      {"a folder", dir_.path(), Zip_Archive::Open_Failed,
       "failed to open zip file: %1 is a folder, not a file"},
      {"not a zip file", path("text.zip"), Zip_Archive::Open_Failed, "failed to open zip file"},
      {"no entries", path("empty.zip"), Zip_Archive::No_First_File,
       "failed to open first file in zip file"},
      {"a damaged directory", path("directory.zip"), Zip_Archive::Damaged_Entry,
       "the zip file's directory is damaged"},
  };
  // Each case unpacks into the same out folder with overwrite on; the messages with %1 get the
  // archive's path substituted before comparison.
  for (const Case& c : cases) {
    Zip_Error error;
    EXPECT_FALSE(Zip_Archive::unzipFileAtPath(c.zip, path("out"), true, QString(), &error))
        << c.name;
    // Every error, whatever its code, carries the same domain string.
    EXPECT_EQ(error.domain, QStringLiteral("Zip_ArchiveErrorDomain")) << c.name;
    EXPECT_EQ(error.code, c.code) << c.name;
    EXPECT_EQ(error.localizedDescription, QString::fromUtf8(c.message).replace("%1", c.zip))
        << c.name;
  }
}

// Hostile archives are refused before anything is written, and nothing ever lands outside
// the destination.
TEST_F(ZipArchive, RefusesHostileArchives) {
  // Two MiB passes the 1 MiB total limit set below, while the compressed entry stays small.
  const QByteArray zeros(2 << 20, '\0');  // 2 MiB that deflate to a few KiB
  Make_Zip(path("good.zip"), {{"a.txt", "payload"}, {"b.txt", "more payload"}});
  QByteArray truncated = Read_File(path("good.zip"));
  // Half the archive is dropped from its end, cutting off the directory at the end of the file, so
  // the archive cannot be opened.
  truncated.chop(truncated.size() / 2);
  Write_File(path("truncated.zip"), truncated);
  // A flipped byte inside the compressed data of the first entry.
  Make_Zip(path("damaged.zip"), {{"data.bin", QByteArray(5000, 'q') + QByteArray("tail", 4)}});
  QByteArray damaged = Read_File(path("damaged.zip"));
  // After the 30-byte fixed local header and the 8-character name data.bin, the offset is 4 bytes
  // past the name; XOR with 0x55 changes the byte so that inflating fails.
  damaged[30 + 8 + 4] = char(damaged[30 + 8 + 4] ^ 0x55);
  Write_File(path("damaged.zip"), damaged);

  struct Case {
    const char* name;
    // Exactly one of entries or file is used: when file is empty, the case's entries are built
    // into hostile.zip.
    std::vector<Raw_Entry> entries;  // empty: use `file`
    QString file;
    long code;
    // A link dest/link -> ../dest-evil in place before unpacking: a sibling folder whose
    // name begins with the destination's, which a plain prefix test takes for inside.
    bool sibling_link = false;
  };
  // The first entry of several cases is harmless, so the tests show that a bad later entry stops
  // the whole archive before ok.txt is written.
  const std::vector<Case> cases = {
      {"parent folder",
       {{"ok.txt", "fine"}, {"../evil.txt", "x"}},
       {},
       Zip_Archive::Unsafe_Entry_Name},
      {"parent inside the name",
       {{"ok.txt", "fine"}, {"a/../../evil.txt", "x"}},
       {},
       Zip_Archive::Unsafe_Entry_Name},
      {"backslash parent", {{"..\\evil.txt", "x"}}, {}, Zip_Archive::Unsafe_Entry_Name},
      {"absolute name",
       {{"ok.txt", "fine"}, {"/tmp/evil.txt", "x"}},
       {},
       Zip_Archive::Unsafe_Entry_Name},
      {"drive letter", {{"C:\\evil.txt", "x"}}, {}, Zip_Archive::Unsafe_Entry_Name},
      {"unpacks too large", {{"ok.txt", "fine"}, {"bomb.bin", zeros}}, {}, Zip_Archive::Too_Large},
      {"too many entries",
       {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}},
       {},
       Zip_Archive::Too_Large},
      {"truncated archive", {}, path("truncated.zip"), Zip_Archive::Open_Failed},
      {"damaged entry", {}, path("damaged.zip"), Zip_Archive::Damaged_Entry},
      {"an entry shorter than it claims",
       {{"data.bin", QByteArray(3000, 'q'), 0, 9000}},
       {},
       Zip_Archive::Damaged_Entry},
      {"through a link to a sibling named like the destination",
       {{"link/evil.txt", "x"}},
       {},
       Zip_Archive::Unsafe_Entry_Name,
       true},
      {"a folder below a link to a sibling named like the destination",
       {{"link/sub/evil.txt", "x"}},
       {},
       Zip_Archive::Unsafe_Entry_Name,
       true},
      // Entries whose names differ as written but not as paths are two entries of one name:
      // comparing the names as written took both, the second one replacing the first.
      {"one name twice, once after \"./\"",
       {{"content.xml", "first"}, {"./content.xml", "second"}},
       {},
       Zip_Archive::Ambiguous_Entry},
      {"one name twice, once with backslashes",
       {{"xl/worksheets/sheet1.xml", "first"}, {"xl\\worksheets\\sheet1.xml", "second"}},
       {},
       Zip_Archive::Ambiguous_Entry},
      {"one name twice, once with a doubled slash",
       {{"xl/sheet.xml", "first"}, {"xl//sheet.xml", "second"}},
       {},
       Zip_Archive::Ambiguous_Entry},
  };
  Zip_Limits limits;
  // A 1 MiB total lets ok.txt through but not the 2 MiB of zeros.
  limits.max_total_bytes = 1 << 20;
  // Four entries are allowed, so the five one-letter entries exceed the count.
  limits.max_entries = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases with a prepared file use it as it is; the others are rebuilt from their entries each
    // time.
    const QString zip = c.file.isEmpty() ? path("hostile.zip") : c.file;
    if (c.file.isEmpty()) Make_Zip(zip, c.entries);
    const QString root = path("root");
    // The root is rebuilt on each pass, so the snapshot below reflects only this case.
    QDir(root).removeRecursively();
    QDir().mkpath(root + "/dest");
    if (c.sibling_link) {
      QDir().mkpath(root + "/dest-evil");
      // The link target is relative to dest, so dest/link resolves to root/dest-evil, a sibling
      // whose name begins with dest.
      std::filesystem::create_directory_symlink("../dest-evil", (root + "/dest/link").toStdString());
    }
    // Taken after the setup and before unpacking, so the comparisons below count only what the
    // unpack added.
    const QStringList before = Tree(root);
    Zip_Error error;
    EXPECT_FALSE(
        Zip_Archive::unzipFileAtPath(zip, root + "/dest", true, QString(), &error, limits));
    EXPECT_EQ(error.code, c.code) << error.localizedDescription.toStdString();
    const QStringList written = Tree(root);
    for (const QString& item : written) {
      if (!before.contains(item)) {
        // Tree lists paths relative to root, so anything new must begin with dest/.
        EXPECT_TRUE(item.startsWith(QStringLiteral("dest/"))) << "written outside: " << item;
      }
    }
    // These codes mean the archive was refused before writing, so the tree must be unchanged;
    // Open_Failed and Damaged_Entry are held only to the weaker checks.
    if (c.code == Zip_Archive::Unsafe_Entry_Name || c.code == Zip_Archive::Too_Large ||
        c.code == Zip_Archive::Ambiguous_Entry) {
      EXPECT_EQ(written, before) << "nothing unpacked from a refused archive";
    }
    if (c.code == Zip_Archive::Damaged_Entry) {
      // A damaged entry may fail part way through inflating, yet it must not leave its partial
      // file behind.
      EXPECT_FALSE(QFileInfo::exists(root + "/dest/data.bin")) << "no half-written file";
    }
    // Escapes through .. or an absolute name would land at these two places.
    EXPECT_FALSE(QFileInfo::exists(path("evil.txt")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil.txt")));
  }
}

TEST_F(ZipArchive, DeclaredSizesBoundWhatIsWritten) {
  // The header claims 100 bytes while the data inflates to 2 MiB: no more than the claim
  // is ever written, so a lying entry cannot fill the disk.
  Make_Zip(path("liar.zip"), {{"small.bin", QByteArray(2 << 20, 'x'), 0, 100}});
  Zip_Limits limits;
  limits.max_total_bytes = 1 << 20;
  Zip_Error error;
  // The return value is not checked: refusing or unpacking are both accepted here, as long as no
  // more than the declared 100 bytes reach the disk.
  Zip_Archive::unzipFileAtPath(path("liar.zip"), path("out"), true, QString(), &error, limits);
  // If no file was written, QFileInfo reports size 0, which also passes.
  EXPECT_LE(QFileInfo(path("out/small.bin")).size(), 100);
}

TEST_F(ZipArchive, LinksInTheDestinationLeadNowhere) {
  QDir().mkpath(path("outside"));
  QDir().mkpath(path("dest"));
  // dest/link points at a folder outside the destination, and dest/file.txt at a file outside it;
  // unpacking through either must be refused.
  ASSERT_TRUE(QFile::link(path("outside"), path("dest/link")));
  Write_File(path("outside/target.txt"), "original");
  ASSERT_TRUE(QFile::link(path("outside/target.txt"), path("dest/file.txt")));
  // One name goes through the folder link and one would replace the file link; both must give
  // Unsafe_Entry_Name.
  for (const QByteArray& name : {QByteArray("link/evil.txt"), QByteArray("file.txt")}) {
    SCOPED_TRACE(name.toStdString());
    Make_Zip(path("in.zip"), {{name, "x"}});
    Zip_Error error;
    EXPECT_FALSE(
        Zip_Archive::unzipFileAtPath(path("in.zip"), path("dest"), true, QString(), &error));
    EXPECT_EQ(error.code, Zip_Archive::Unsafe_Entry_Name);
  }
  // The outside folder must still hold only its original file, unchanged.
  EXPECT_EQ(Tree(path("outside")), QStringList{"target.txt"});
  EXPECT_EQ(Read_File(path("outside/target.txt")), QByteArray("original"));
}

}  // namespace

namespace {

// An entry without a name (a 114-byte workbook of a fuzzer) is no file to write; the others
// are unpacked.
TEST_F(ZipArchive, AnEntryWithoutNameIsSkipped) {
  // The entry with an empty name comes first, so skipping it must not stop the entries after it.
  Make_Zip(path("nameless.zip"), {{"", "x"}, {"a.txt", "payload"}});
  Zip_Error error;
  EXPECT_TRUE(Zip_Archive::unzipFileAtPath(path("nameless.zip"), path("out"), true, QString(),
                                           &error))
      << error.localizedDescription.toStdString();
  // Only a.txt appears, so the nameless entry left no file or folder behind.
  EXPECT_EQ(Tree(path("out")), QStringList{"a.txt"});
}

}  // namespace

TEST_F(ZipArchive, EntriesKeptInMemoryAreNotWritten) {
  const QByteArray big = large_content();
  Make_Zip(path("book.zip"), {{"xl/workbook.xml", "<workbook/>"},
                              {"xl/worksheets/sheet1.xml", big},
                              {"xl/worksheets/sheet2.xml", "<worksheet/>"},
                              {"xl/worksheets/empty.xml", ""}});
  Zip_Memory_Entries kept;
  // Every worksheet is kept in memory and nothing else; workbook.xml is still written to disk.
  kept.keep = [](const QString& entry) { return entry.startsWith(u"xl/worksheets/"); };
  Zip_Error error;
  ASSERT_TRUE(Zip_Archive::unzipFileAtPath(path("book.zip"), path("out"), true, QString(), &error,
                                           Zip_Limits(), {}, &kept))
      << error.localizedDescription.toStdString();
  // The worksheets folder is absent because all its entries were kept, so its folder was never
  // created.
  EXPECT_EQ(Tree(path("out")), (QStringList{"xl/", "xl/workbook.xml"}));
  EXPECT_EQ(kept.entries.size(), 3);
  EXPECT_EQ(kept.entries.value("xl/worksheets/sheet1.xml"), big);
  EXPECT_EQ(kept.entries.value("xl/worksheets/sheet2.xml"), QByteArray("<worksheet/>"));
  // The empty entry must still be kept; contains is used because its kept content is empty.
  EXPECT_TRUE(kept.entries.contains("xl/worksheets/empty.xml"));

  // Kept entries are checked and counted like written ones.
  const QByteArray zeros(2 << 20, '\0');
  Make_Zip(path("bomb.zip"), {{"a.txt", "fine"}, {"bomb.bin", zeros}});
  Make_Zip(path("damaged.zip"), {{"data.bin", QByteArray(5000, 'q') + QByteArray("tail", 4)}});
  QByteArray damaged = Read_File(path("damaged.zip"));
  damaged[30 + 8 + 4] = char(damaged[30 + 8 + 4] ^ 0x55);
  Write_File(path("damaged.zip"), damaged);
  Make_Zip(path("short.zip"), {{"data.bin", QByteArray(3000, 'q'), 0, 9000}});
  // Bomb, damaged and short archives are refused with the same codes as when written to disk.
  const std::pair<const char*, long> refused[] = {{"bomb.zip", Zip_Archive::Too_Large},
                                                  {"damaged.zip", Zip_Archive::Damaged_Entry},
                                                  {"short.zip", Zip_Archive::Damaged_Entry}};
  Zip_Limits limits;
  limits.max_total_bytes = 1 << 20;
  for (const auto& [zip, code] : refused) {
    SCOPED_TRACE(zip);
    Zip_Memory_Entries all;
    // Keeping every entry in memory shows the checks run on kept entries too, not only on written
    // ones.
    all.keep = [](const QString&) { return true; };
    EXPECT_FALSE(Zip_Archive::unzipFileAtPath(path(zip), path("refused"), true, QString(), &error,
                                              limits, {}, &all));
    EXPECT_EQ(error.code, code);
    // Nothing reaches the refused folder, so any file there would mean something was written
    // despite the refusal.
    EXPECT_TRUE(Tree(path("refused")).isEmpty());
  }
}

// The names of a package's parts (Zip_Names::Package_Parts) are one name whatever the case of
// their ASCII letters: two such entries are ambiguous, as two of one name are. Letters beyond
// ASCII, and every name of a plain zip file, are told apart by case.
TEST_F(ZipArchive, NamesOfAPackagesPartsIgnoreTheCaseOfAsciiLetters) {
  // An empty expected list means the case must be refused as ambiguous.
  const struct {
    const char* what;
    std::vector<Raw_Entry> entries;
    Zip_Names names;
    // Expected names are in sorted order, so they can be compared with the sorted tree.
    QStringList unpacked;  // empty: refused as ambiguous
  } cases[] = {
      {"a case variant in a package",
       {{"xl/worksheets/sheet1.xml", "a"}, {"XL/Worksheets/Sheet1.XML", "b"}},
       Zip_Names::Package_Parts,
       {}},
      {"a case variant in a zip file",
       {{"xl/worksheets/sheet1.xml", "a"}, {"XL/Worksheets/Sheet1.XML", "b"}},
       Zip_Names::Exact,
       {"XL/", "XL/Worksheets/", "XL/Worksheets/Sheet1.XML", "xl/", "xl/worksheets/",
        "xl/worksheets/sheet1.xml"}},
      {"letters beyond ASCII in a package",
       {{"\xC3\xA4.xml", "a"}, {"\xC3\x84.xml", "b"}},
       Zip_Names::Package_Parts,
       {QStringLiteral("\u00C4.xml"), QStringLiteral("\u00E4.xml")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Make_Zip(path("package.zip"), c.entries);
    // Cleared on each pass so that one case's files cannot appear in the next case's tree.
    QDir(path("out")).removeRecursively();
    Zip_Error error;
    const bool unpacked =
        Zip_Archive::unzipFileAtPath(path("package.zip"), path("out"), true, QString(), &error,
                                     Zip_Limits(), {}, nullptr, c.names);
    QStringList tree = Tree(path("out"));
    // Sorted so that the comparison does not depend on the order Tree lists entries; uppercase
    // letters sort before lowercase, so XL/ comes before xl/.
    tree.sort();
    if (c.unpacked.isEmpty()) {
      EXPECT_FALSE(unpacked);
      EXPECT_EQ(error.code, Zip_Archive::Ambiguous_Entry);
      // The message names both entries as they were written, in archive order.
      EXPECT_EQ(error.localizedDescription,
                "the zip file holds two entries named xl/worksheets/sheet1.xml and "
                "XL/Worksheets/Sheet1.XML, which name one part, so it is ambiguous");
      // An ambiguous archive is refused before any entry is written.
      EXPECT_TRUE(tree.isEmpty()) << tree;
    } else {
      EXPECT_TRUE(unpacked) << error.localizedDescription.toStdString();
      EXPECT_EQ(tree, c.unpacked);
    }
  }
}
