// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip/ZipArchive.h"
#include "HandMadeZip.h"
#include "NoSyncCalls.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <zip.h>

namespace {

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every name in a folder, hidden ones too, with its content ("/" for a folder).
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        files[info.fileName()] = info.isDir() ? QByteArray("/") : contentOf(info.filePath());
    return files;
}

const QByteArray kGpx = "<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"/></gpx>";
const QByteArray kPrc = QByteArray("\0\1BOOKMTCH\xff", 12);

} // namespace

TEST(ZipArchive, ExtractsAWholeArchiveOrNothing) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        // The files written, or empty when the archive is refused...
        QStringList files;
        // ... with this in its message.
        QString reason;
        // What is in the target folder before.
        std::map<QString, QByteArray> before;
    };
    const QByteArray zeros(8 << 20, '\0');
    const Case cases[] = {
        {"a Pocket Query as downloaded",
         {{"1234567.gpx", kGpx}, {"1234567-wpts.gpx", kGpx + "w"}},
         {"1234567.gpx", "1234567-wpts.gpx"},
         {},
         {}},
        {"a query folder's two files, beside a folder entry and an unrelated file",
         {{"docs/", {}}, {"Query.gpx", kGpx}, {"Query.prc", kPrc}},
         {"Query.gpx", "Query.prc"},
         {},
         {{"other.txt", "kept"}}},
        {"an entry leading out of the folder",
         {{"Query.gpx", kGpx}, {"../x", "evil"}},
         {},
         "\"../x\" leads out of the folder",
         {}},
        {"an entry with an absolute path",
         {{"/abs", "evil"}},
         {},
         "\"/abs\" has an absolute path",
         {}},
        {"an entry named like the program's temporary files",
         {{"Query.gpx", kGpx}, {".morvane-abcde12345.tmp", "theirs"}},
         {},
         "\".morvane-abcde12345.tmp\" is named like the program's own temporary files",
         {}},
        {"a symbolic link",
         {{"Query.gpx", kGpx}, {"link", "/etc/passwd", S_IFLNK | 0777}},
         {},
         "\"link\" is a symbolic link",
         {}},
        {"a device", {{"dev", "", S_IFCHR | 0666}}, {}, "\"dev\" is no regular file or folder", {}},
        {"a file in a folder",
         {{"Query.gpx", kGpx}, {"sub/Query.prc", kPrc}},
         {},
         "\"sub/Query.prc\" lies in a folder",
         {}},
        {"a zip bomb", {{"Query.gpx", zeros}}, {}, "more than 200 times its compressed size", {}},
        {"two entries of one name",
         {{"Query.gpx", kGpx}, {"Query.gpx", kGpx}},
         {},
         // libzip's index of names finds them first; said in our words, not its own.
         "it holds two entries of the same name",
         {}},
        {"a file of the same name in the folder",
         {{"Query.prc", kPrc}, {"Query.gpx", kGpx}},
         {},
         "\"Query.gpx\" exists in the folder already",
         {{"Query.gpx", "mine"}}},
    };
    NoSyncCalls calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString zip = tmp.filePath(QStringLiteral("pq 1234567.zip"));
        // writeZip refuses equal names itself: two entries of one name are made by renaming.
        std::vector<ZipEntry> entries = c.entries;
        const bool twice = entries.size() == 2 && entries[0].name == entries[1].name;
        if (twice)
            entries[1].name = "Query.gpy";
        ASSERT_TRUE(writeZip(zip, entries));
        if (twice) {
            zip_t* archive = zip_open(QFile::encodeName(zip).constData(), 0, nullptr);
            ASSERT_NE(archive, nullptr);
            ASSERT_EQ(zip_file_rename(archive, 1, "Query.gpx", 0), -1); // libzip refuses too
            zip_discard(archive);
            QByteArray bytes = contentOf(zip);
            bytes.replace("Query.gpy", "Query.gpx");
            QFile out(zip);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        const QString folder = tmp.filePath(QStringLiteral("target"));
        ASSERT_TRUE(QDir().mkdir(folder));
        for (const auto& [name, data] : c.before) {
            QFile f(folder + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(data);
        }

        const ZipArchive::Result result = ZipArchive::extract(zip, folder, calls);
        std::map<QString, QByteArray> expected = c.before;
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(result.ok) << result.message.toStdString();
            EXPECT_EQ(result.files, c.files);
            for (const ZipEntry& e : c.entries)
                if (e.name.back() != '/')
                    expected[QString::fromStdString(e.name)] = e.data;
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.files.isEmpty());
            EXPECT_TRUE(result.message.startsWith(
                QStringLiteral("The zip file \"pq 1234567.zip\" cannot be extracted: ")))
                << result.message.toStdString();
            EXPECT_TRUE(result.message.contains(c.reason)) << result.message.toStdString();
        }
        EXPECT_EQ(snapshot(folder), expected);
    }
}

TEST(ZipArchive, UnreadableArchivesAreRefusedWithLibzipsReason) {
    QTemporaryDir tmp;
    const QString whole = tmp.filePath(QStringLiteral("whole.zip"));
    ASSERT_TRUE(writeZip(whole, {{"Query.prc", kPrc}, {"Query.gpx", kGpx.repeated(50)}}));
    const QByteArray bytes = contentOf(whole);

    // An archive whose second entry declares fewer bytes than it unpacks to, in both of its
    // headers: the first entry, written by then, is taken away again.
    QByteArray lying = bytes;
    const int local = int(lying.indexOf("PK\x03\x04", 1));
    const int central = int(lying.indexOf("PK\x01\x02", lying.indexOf("PK\x01\x02") + 1));
    ASSERT_GT(local, 0);
    ASSERT_GT(central, 0);
    for (const int at : {local + 22, central + 24})
        lying[at] = char(uchar(lying[at]) - 1);

    struct Case {
        const char* what;
        QByteArray bytes;
        QString reason;
    };
    const Case cases[] = {
        {"a truncated archive", bytes.left(bytes.size() / 2), "it cannot be read ("},
        {"no archive at all", "<gpx>not a zip</gpx>", "it cannot be read (Not a zip archive)"},
        {"an empty file", "", "it cannot be read ("},
        {"an archive that lies about its size", lying, "\"Query.gpx\""},
    };
    NoSyncCalls calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = tmp.filePath(QStringLiteral("query.zip"));
        QFile out(zip);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        QTemporaryDir target;
        const ZipArchive::Result result = ZipArchive::extract(zip, target.path(), calls);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.startsWith(
            QStringLiteral("The zip file \"query.zip\" cannot be extracted: ")))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(c.reason)) << result.message.toStdString();
        EXPECT_TRUE(snapshot(target.path()).empty());
        std::printf("%s: %s\n", c.what, qPrintable(result.message));
    }
}

TEST(ZipArchive, TheLimitsCountTheWholeArchive) {
    QTemporaryDir tmp;
    const QString zip = tmp.filePath(QStringLiteral("q.zip"));
    ASSERT_TRUE(writeZip(zip, {{"a.gpx", QByteArray(600, 'a')}, {"b.gpx", QByteArray(600, 'b')}}));
    NoSyncCalls calls;
    struct Case {
        ZipLimits limits;
        QString reason;
    };
    const Case cases[] = {
        {{1000, 200, 1 << 20}, "it would unpack to more than 0 MiB"},
        {{1 << 20, 2, 100}, "times its compressed size"},
        {{1 << 20, 200, 100}, ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir target;
        const ZipArchive::Result result = ZipArchive::extract(zip, target.path(), calls, c.limits);
        SCOPED_TRACE(result.message.toStdString());
        EXPECT_EQ(result.ok, c.reason.isEmpty());
        EXPECT_TRUE(result.message.contains(c.reason));
        EXPECT_EQ(snapshot(target.path()).size(), c.reason.isEmpty() ? 2u : 0u);
    }
}

TEST(ZipArchive, CreatesAnArchiveThatReadsBackAsTheFiles) {
    QTemporaryDir tmp;
    const std::vector<std::pair<QString, QByteArray>> sources = {
        {QStringLiteral("Caf\u00e9 part 1.gpx"), kGpx.repeated(200)},
        {QStringLiteral("Query.prc"), kPrc},
        {QStringLiteral("empty.txt"), {}},
    };
    std::vector<ZipArchive::Member> members;
    for (const auto& [name, data] : sources) {
        const QString path = tmp.filePath(QStringLiteral("src ") + name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        members.push_back({name, path});
    }
    const QString folder = tmp.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString zipPath = folder + QStringLiteral("/parts.zip");
    NoSyncCalls calls;
    const ZipArchive::Result created = ZipArchive::create(zipPath, members, calls);
    ASSERT_TRUE(created.ok) << created.message.toStdString();
    EXPECT_EQ(snapshot(folder).size(), 1u) << "a temporary file was left";

    // libzip reads the same names and bytes, deflated, the non-ASCII name marked UTF-8.
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << error;
    ASSERT_EQ(zip_get_num_entries(archive, 0), zip_int64_t(sources.size()));
    for (zip_uint64_t i = 0; i < sources.size(); ++i) {
        const QByteArray name = sources[i].first.toUtf8();
        EXPECT_STREQ(zip_get_name(archive, i, ZIP_FL_ENC_RAW), name.constData());
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
        QByteArray data(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(zip_fread(file, data.data(), zip_uint64_t(data.size())), data.size());
        zip_fclose(file);
        EXPECT_EQ(data, sources[i].second);
    }
    zip_discard(archive);
    // Bit 11 of the first entry's flags: its name is UTF-8.
    const QByteArray bytes = contentOf(zipPath);
    EXPECT_TRUE(uchar(bytes[7]) & 0x08);

    // The archive extracts again to the same files.
    const QString again = tmp.filePath(QStringLiteral("again"));
    ASSERT_TRUE(QDir().mkdir(again));
    const ZipArchive::Result extracted = ZipArchive::extract(zipPath, again, calls);
    ASSERT_TRUE(extracted.ok) << extracted.message.toStdString();
    std::map<QString, QByteArray> expected;
    for (const auto& [name, data] : sources)
        expected[name] = data;
    EXPECT_EQ(snapshot(again), expected);

    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    QProcess test;
    test.start(unzip, {QStringLiteral("-t"), zipPath});
    ASSERT_TRUE(test.waitForFinished(30000));
    EXPECT_EQ(test.exitCode(), 0) << test.readAll().toStdString();
    EXPECT_TRUE(test.readAllStandardOutput().contains("No errors detected"));
}

TEST(ZipArchive, CreatingNeverReplacesAnything) {
    QTemporaryDir tmp;
    const QString source = tmp.filePath(QStringLiteral("Query.gpx"));
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kGpx);
    f.close();
    const QString zip = tmp.filePath(QStringLiteral("parts.zip"));
    QFile existing(zip);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    const std::map<QString, QByteArray> before = snapshot(tmp.path());

    NoSyncCalls calls;
    struct Case {
        QString zip;
        std::vector<ZipArchive::Member> members;
        QString reason;
    };
    const Case cases[] = {
        {zip, {{"Query.gpx", source}}, "\"parts.zip\" cannot be written: it exists already"},
        {tmp.filePath("new.zip"), {{"../Query.gpx", source}}, "leads out of the folder"},
        {tmp.filePath("new.zip"), {{"a.gpx", source}, {"a.gpx", source}}, "two files are named"},
        {tmp.filePath("new.zip"), {{"a.gpx", tmp.filePath("missing.gpx")}}, "cannot be read"},
    };
    for (const Case& c : cases) {
        const ZipArchive::Result result = ZipArchive::create(c.zip, c.members, calls);
        SCOPED_TRACE(result.message.toStdString());
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.contains(c.reason));
        EXPECT_EQ(snapshot(tmp.path()), before);
    }
}
