// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/PocketQueryZip.h"
#include "../run/FolderSnapshot.h"
#include "HandMadeZip.h"
#include "NoSyncCalls.h"
#include "PocketQueryFixture.h"
#include "files/FolderLock.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QByteArray kGpx = "<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"/></gpx>";
const QByteArray kWpts = "<?xml version=\"1.0\"?><gpx><wpt lat=\"3\" lon=\"4\"/></gpx>";
const QByteArray kPrc = QByteArray("\0\1BOOKMTCH\xff", 12);

// An archive without entries: its end record alone (libzip writes no file for it).
const QByteArray kEmptyZip = QByteArray("PK\x05\x06") + QByteArray(18, '\0');

// Today's download: the caches and their additional waypoints.
const std::vector<ZipEntry> kToday = {{"1234567.gpx", kGpx}, {"1234567-wpts.gpx", kWpts}};

// Files put beside the zip before it is opened: relative path and bytes; a path ending in
// "/" is an empty folder.
using Layout = std::vector<std::pair<QString, QByteArray>>;

void lay(const QString& parent, const Layout& layout) {
    for (const auto& [path, bytes] : layout) {
        if (path.endsWith(u'/')) {
            ASSERT_TRUE(QDir(parent).mkpath(path));
            continue;
        }
        ASSERT_TRUE(QDir(parent).mkpath(QFileInfo(path).path()));
        writeFile(parent + u'/' + path, bytes);
    }
}

// The parent folder as it should be once `entries` are extracted into `folder`.
FolderSnapshot withExtracted(FolderSnapshot snapshot, const QString& folder,
                             const std::vector<ZipEntry>& entries) {
    snapshot[folder] = "folder";
    for (const ZipEntry& e : entries)
        if (e.name.back() != '/')
            snapshot[folder + u'/' + nameInFolder(folder, e.name)] = e.data;
    return snapshot;
}

} // namespace

TEST(PocketQueryZip, OpensTheFolderOfTheZipOrSaysWhyNot) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        Layout before;
        // The folder opened, by name beside the zip; empty when the zip is refused...
        QString folder;
        // ... and whether it was extracted now or found holding the files.
        bool extracted;
        // Part of the refusal.
        QString reason;
    };
    const QByteArray zeros(8 << 20, '\0');
    const Case cases[] = {
        {"today's Pocket Query", kToday, {}, "1234567", true, {}},
        {"a query folder's two files",
         {{"1234567.gpx", kGpx}, {"1234567.prc", kPrc}},
         {},
         "1234567",
         true,
         {}},
        {"the folder exists with the same files and a log of a run",
         kToday,
         {{"1234567/1234567.gpx", kGpx},
          {"1234567/1234567-wpts.gpx", kWpts},
          {"1234567/Log 1234567.txt", "log"}},
         "1234567",
         false,
         {}},
        {"the folder exists with other files",
         kToday,
         {{"1234567/other.txt", "mine"}},
         "1234567 (2)",
         true,
         {}},
        {"the folder exists with one of the files only",
         kToday,
         {{"1234567/1234567.gpx", kGpx}},
         "1234567 (2)",
         true,
         {}},
        {"the folder holds files of the same names and sizes but other bytes",
         kToday,
         {{"1234567/1234567.gpx", kWpts}, {"1234567/1234567-wpts.gpx", kGpx}},
         "1234567 (2)",
         true,
         {}},
        {"a file is named like the folder",
         kToday,
         {{"1234567", "a file"}},
         "1234567 (2)",
         true,
         {}},
        {"two names taken, the third free",
         kToday,
         {{"1234567/", {}}, {"1234567 (2)/", {}}},
         "1234567 (3)",
         true,
         {}},
        {"a folder taken before one holding the files",
         kToday,
         {{"1234567/", {}},
          {"1234567 (2)/1234567 (2).gpx", kGpx},
          {"1234567 (2)/1234567 (2)-wpts.gpx", kWpts}},
         "1234567 (2)",
         false,
         {}},
        // Under the zip's names the folder would not open with them: it is passed over.
        {"a folder (2) holding the files under the zip's names",
         kToday,
         {{"1234567/", {}},
          {"1234567 (2)/1234567.gpx", kGpx},
          {"1234567 (2)/1234567-wpts.gpx", kWpts}},
         "1234567 (3)",
         true,
         {}},
        {"a query folder's two files beside a folder of other files",
         {{"1234567.gpx", kGpx}, {"1234567.prc", kPrc}},
         {{"1234567/other.txt", "mine"}},
         "1234567 (2)",
         true,
         {}},
        // The names in the folder must not meet: a second entry under the new name refuses.
        {"an entry already named like the folder it goes to",
         {{"1234567.gpx", kGpx}, {"1234567-wpts.gpx", kWpts}, {"1234567 (2)-wpts.gpx", kWpts}},
         {{"1234567/other.txt", "mine"}},
         {},
         false,
         "two entries named \"1234567 (2)-wpts.gpx\""},
        {"an entry leading out of the folder",
         {{"1234567.gpx", kGpx}, {"../1234567.prc", kPrc}},
         {},
         {},
         false,
         "\"../1234567.prc\" leads out of the folder"},
        {"an entry with an absolute path",
         {{"/tmp/1234567.gpx", kGpx}},
         {},
         {},
         false,
         "\"/tmp/1234567.gpx\" has an absolute path"},
        {"a link",
         {{"1234567.gpx", kGpx}, {"1234567.prc", "/etc/passwd", S_IFLNK | 0777}},
         {},
         {},
         false,
         "\"1234567.prc\" is a symbolic link"},
        {"a link beside a folder that holds the file it names",
         {{"1234567.gpx", "/etc/passwd", S_IFLNK | 0777}},
         {{"1234567/1234567.gpx", "/etc/passwd"}},
         {},
         false,
         "\"1234567.gpx\" is a symbolic link"},
        {"a zip bomb",
         {{"1234567.gpx", zeros}},
         {},
         {},
         false,
         "would unpack to more than 200 times its compressed size"},
        {"a zip bomb beside a folder of other files",
         {{"1234567.gpx", zeros}},
         {{"1234567/other.txt", "mine"}},
         {},
         false,
         "would unpack to more than 200 times its compressed size"},
    };
    NoSyncCalls calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString zip = tmp.filePath(QStringLiteral("1234567.zip"));
        ASSERT_TRUE(writeZip(zip, c.entries));
        lay(tmp.path(), c.before);
        ASSERT_TRUE(PocketQueryZip::isZip(zip));
        const FolderSnapshot before = snapshotOf(tmp.path());

        const PocketQueryZip::Result result = PocketQueryZip::open(zip, calls);
        const FolderSnapshot after = snapshotOf(tmp.path());
        if (c.folder.isEmpty()) {
            EXPECT_FALSE(result.ok());
            EXPECT_TRUE(result.folder.isEmpty());
            EXPECT_TRUE(result.message.startsWith(
                QStringLiteral("The zip file \"1234567.zip\" cannot be extracted: ")))
                << result.message.toStdString();
            EXPECT_TRUE(result.message.contains(c.reason)) << result.message.toStdString();
            EXPECT_EQ(namesOf(after), namesOf(before));
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        EXPECT_TRUE(result.message.isEmpty());
        EXPECT_EQ(result.folder, QDir(tmp.path()).absoluteFilePath(c.folder));
        EXPECT_EQ(result.extracted, c.extracted);
        const FolderSnapshot expected =
            c.extracted ? withExtracted(before, c.folder, c.entries) : before;
        EXPECT_EQ(namesOf(after), namesOf(expected));
        EXPECT_EQ(after, expected);
    }
}

TEST(PocketQueryZip, AnUnreadableZipLeavesNothing) {
    QTemporaryDir tmp;
    const QString whole = tmp.filePath(QStringLiteral("whole.zip"));
    ASSERT_TRUE(writeZip(whole, {{"1234567.prc", kPrc}, {"1234567.gpx", kGpx.repeated(200)}}));
    const QByteArray bytes = readFile(whole);
    const QString folders = tmp.filePath(QStringLiteral("folders.zip"));
    ASSERT_TRUE(writeZip(folders, {{"1234567/", {}}, {"docs/", {}}}));
    struct Case {
        const char* what;
        QByteArray bytes;
        Layout before;
        QString reason;
    };
    const Case cases[] = {
        {"a truncated zip", bytes.left(bytes.size() / 2), {}, "it cannot be read ("},
        {"a truncated zip beside a folder of its name",
         bytes.left(bytes.size() - 10),
         {{"1234567/1234567.prc", kPrc}},
         "it cannot be read ("},
        {"not a zip",
         "<html>Sign in to download</html>",
         {},
         "it cannot be read (Not a zip archive)"},
        {"a zip without files", kEmptyZip, {}, "it holds no files"},
        {"a zip of folders alone", readFile(folders), {{"1234567/", {}}}, "it holds no files"},
    };
    NoSyncCalls calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir parent;
        const QString zip = parent.filePath(QStringLiteral("1234567.zip"));
        writeFile(zip, c.bytes);
        lay(parent.path(), c.before);
        const FolderSnapshot before = snapshotOf(parent.path());
        const PocketQueryZip::Result result = PocketQueryZip::open(zip, calls);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.message.startsWith(
            QStringLiteral("The zip file \"1234567.zip\" cannot be extracted: ")))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(c.reason)) << result.message.toStdString();
        EXPECT_EQ(snapshotOf(parent.path()), before);
    }
}

TEST(PocketQueryZip, OpeningTwiceOpensTheSameFolder) {
    QTemporaryDir tmp;
    const QString zip = tmp.filePath(QStringLiteral("1234567.zip"));
    ASSERT_TRUE(writeZip(zip, kToday));
    NoSyncCalls calls;
    const PocketQueryZip::Result first = PocketQueryZip::open(zip, calls);
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    EXPECT_TRUE(first.extracted);
    const FolderSnapshot once = snapshotOf(tmp.path());
    const PocketQueryZip::Result second = PocketQueryZip::open(zip, calls);
    ASSERT_TRUE(second.ok()) << second.message.toStdString();
    EXPECT_FALSE(second.extracted);
    EXPECT_EQ(second.folder, first.folder);
    EXPECT_EQ(snapshotOf(tmp.path()), once);
}

TEST(PocketQueryZip, OnlyZipArchivesNamedSoAreZips) {
    QTemporaryDir tmp;
    ASSERT_TRUE(writeZip(tmp.filePath(QStringLiteral("a.zip")), kToday));
    ASSERT_TRUE(writeZip(tmp.filePath(QStringLiteral("b.ZIP")), kToday));
    writeFile(tmp.filePath(QStringLiteral("empty.zip")), kEmptyZip);
    ASSERT_TRUE(writeZip(tmp.filePath(QStringLiteral("a.gpx")), kToday));
    writeFile(tmp.filePath(QStringLiteral("PK.zip")), "PK");
    writeFile(tmp.filePath(QStringLiteral("page.zip")), "<html/>");
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("folder.zip")));
    ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("a.zip")),
                            tmp.filePath(QStringLiteral("link.zip"))));
    const std::pair<const char*, bool> cases[] = {
        {"a.zip", true},     {"b.ZIP", true},       {"empty.zip", true},
        {"link.zip", true},  {"a.gpx", false},      {"PK.zip", false},
        {"page.zip", false}, {"folder.zip", false}, {"missing.zip", false},
    };
    for (const auto& [name, zip] : cases)
        EXPECT_EQ(PocketQueryZip::isZip(tmp.filePath(QString::fromLatin1(name))), zip) << name;
}

TEST(PocketQueryZip, AnAbandonedExtractionIsRemovedAndNothingElse) {
    QTemporaryDir tmp;
    const QString zip = tmp.filePath(QStringLiteral("1234567.zip"));
    ASSERT_TRUE(writeZip(zip, kToday));
    // A kill in the middle of an extraction left its hidden folder, with some of the files.
    lay(tmp.path(), {{".morvane-zip-0a1b2c3d/1234567.gpx", kGpx},
                     {".morvane-zip-0a1b2c3e/", {}},
                     // Not named as the program names them.
                     {".morvane-zip-0A1B2C3D/notes.txt", "mine"},
                     {".morvane-zip-0a1b2c3d4/notes.txt", "mine"},
                     {".morvane-zip-/notes.txt", "mine"},
                     // Held by an extraction going on in another start.
                     {".morvane-zip-00000001/1234567.gpx", kGpx},
                     // Named so, but holding a folder: not what an extraction leaves.
                     {".morvane-zip-00000002/sub/notes.txt", "mine"}});
    const FolderLock other(tmp.filePath(QStringLiteral(".morvane-zip-00000001")));
    ASSERT_FALSE(other.heldByAnother());
    FolderSnapshot expected = snapshotOf(tmp.path());
    for (const QString& gone : {QStringLiteral(".morvane-zip-0a1b2c3d"),
                                QStringLiteral(".morvane-zip-0a1b2c3d/1234567.gpx"),
                                QStringLiteral(".morvane-zip-0a1b2c3e")})
        ASSERT_EQ(expected.erase(gone), 1u) << gone.toStdString();

    NoSyncCalls calls;
    const PocketQueryZip::Result result = PocketQueryZip::open(zip, calls);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(QFileInfo(result.folder).fileName(), QStringLiteral("1234567"));
    EXPECT_EQ(snapshotOf(tmp.path()), withExtracted(expected, QStringLiteral("1234567"), kToday));
}

// Today's zips under any name: the folder is named after the query the zip holds.
TEST(PocketQueryZip, TheFolderIsNamedAfterTheQueryInside) {
    const struct {
        const char* what;
        QString zipName;
        std::vector<ZipEntry> entries;
        Layout before;
        // The folder opened; empty when the zip is refused, with this reason.
        QString folder;
        QString reason;
    } cases[] = {
        {"named like its query", "1234567.zip", kToday, {}, "1234567", {}},
        {"a browser's second download", "1234567 (1).zip", kToday, {}, "1234567", {}},
        {"renamed by the user", "weekend.zip", kToday, {}, "1234567", {}},
        {"renamed, with the query's .prc file",
         "weekend.zip",
         {{"1234567.gpx", kGpx}, {"1234567.prc", kPrc}},
         {},
         "1234567",
         {}},
        {"renamed, the query's folder holding other files",
         "weekend.zip",
         kToday,
         {{"1234567/other.txt", "mine"}},
         "1234567 (2)",
         {}},
        {"renamed, the query's folder already holding its files",
         "weekend (1).zip",
         kToday,
         {{"1234567/1234567.gpx", kGpx}, {"1234567/1234567-wpts.gpx", kWpts}},
         "1234567",
         {}},
        // Qt reads a path that begins with ':' as one of its resources.
        {"a query whose name begins with a colon",
         "weekend.zip",
         {{":1234567.gpx", kGpx}},
         {},
         ":1234567",
         {}},
        {"a readme beside the query",
         "x.zip",
         {{"readme.txt", "hi"}, {"7.gpx", kGpx}},
         {},
         "7",
         {}},
        {"two queries",
         "weekend.zip",
         {{"1234567.gpx", kGpx}, {"7654321.gpx", kGpx}, {"7654321-wpts.gpx", kWpts}},
         {},
         {},
         "it holds 2 Pocket Queries (\"1234567.gpx\", \"7654321.gpx\"), not one"},
        {"no query",
         "weekend.zip",
         {{"readme.txt", "hi"}},
         {},
         {},
         "it holds no Pocket Query (no .gpx file)"},
        // Named so, the folder would be the zip's own or its parent.
        {"a document named \"..\"",
         "weekend.zip",
         {{"...gpx", kGpx}, {"..gpx", kGpx}},
         {},
         {},
         "it holds no Pocket Query (no .gpx file)"},
        {"additional waypoints alone",
         "1234567.zip",
         {{"1234567-wpts.gpx", kWpts}},
         {},
         {},
         "it holds no Pocket Query (no .gpx file)"},
    };
    NoSyncCalls calls;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString zip = tmp.filePath(c.zipName);
        ASSERT_TRUE(writeZip(zip, c.entries));
        lay(tmp.path(), c.before);
        const FolderSnapshot before = snapshotOf(tmp.path());
        const PocketQueryZip::Result result = PocketQueryZip::open(zip, calls);
        const FolderSnapshot after = snapshotOf(tmp.path());
        if (c.folder.isEmpty()) {
            EXPECT_FALSE(result.ok());
            EXPECT_EQ(result.message, QStringLiteral("The zip file \"%1\" cannot be extracted: %2.")
                                          .arg(c.zipName, c.reason));
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        EXPECT_EQ(result.folder, QDir(tmp.path()).absolutePath() + u'/' + c.folder);
        const bool found = c.before.size() > 0 && c.folder == QStringLiteral("1234567");
        EXPECT_EQ(result.extracted, !found);
        EXPECT_EQ(after, found ? before : withExtracted(before, c.folder, c.entries));
    }
}
