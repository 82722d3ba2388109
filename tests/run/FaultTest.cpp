// SPDX-License-Identifier: GPL-3.0-or-later
// Runs under faults of the file system, through the real file code: names taken by folders
// and links, files that vanish between the scan and the run, a read-only folder and a full
// one. Whatever happens, the run ends, says what went wrong, and loses nothing.

#include "FailingWriteCalls.h"
#include "FolderSnapshot.h"
#include "HandMadeGpx.h"
#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "RunFixtures.h"
#include "Tmpfs.h"
#include "TrashHome.h"
#include "files/FileWriter.h"
#include "gpx/FolderScan.h"
#include "run/LogFile.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString kNoFileMessage = QStringLiteral("The text file could not be created.");

// `count` caches labelled C1, C2, ... of `chars` characters each.
std::vector<QByteArray> cachesOf(int count, int chars) {
    std::vector<QByteArray> caches;
    for (int k = 1; k <= count; ++k)
        caches.push_back(HandMadeGpx::cache(QStringLiteral("C%1").arg(k), chars));
    return caches;
}

// Every part file "Q part N.gpx" that is a file holds exactly cache N: no part is truncated.
void expectWholeParts(const FolderSnapshot& after, const std::vector<QByteArray>& caches) {
    for (std::size_t n = 1; n <= caches.size(); ++n) {
        const auto part = after.find(QStringLiteral("Q part %1.gpx").arg(n));
        if (part == after.end() || part->second == "folder" || part->second.startsWith("link to"))
            continue;
        EXPECT_EQ(part->second, kHeader + caches[n - 1] + kFooter) << "part " << n;
    }
}

#define SKIP_WITHOUT(mount)                                                                        \
    if (!(mount).mounted())                                                                        \
    GTEST_SKIP() << "cannot mount a tmpfs (" << (mount).error().toStdString()                      \
                 << "): the test needs root and a system that lets it mount"

// A folder 12345 holding 12345.gpx (query "Q") and 12345.prc under `parent`.
QString makeProject(const QString& parent, const std::vector<QByteArray>& caches) {
    const QString folder = QDir(parent).filePath(QStringLiteral("12345"));
    if (!QDir().mkpath(folder))
        return {};
    writeFile(folder + QStringLiteral("/12345.gpx"), HandMadeGpx::document("Q", caches));
    writeFile(folder + QStringLiteral("/12345.prc"), "PRC");
    return folder;
}

ProjectPtr scanned(const QString& folder) {
    auto record = std::make_shared<project>();
    const FolderItem item(folder);
    record->name = item.name();
    record->path = item.absolutePath();
    scanProject(*record, [](const ScanFact&) {});
    return record;
}

qint64 pageSize() {
    return ::sysconf(_SC_PAGESIZE);
}
qint64 pagesFor(qint64 bytes) {
    return (bytes + pageSize() - 1) / pageSize();
}

// Writes `path` until the file system is full, then gives back `freeBytes` (whole pages).
bool fillUp(const QString& path, qint64 freeBytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray chunk(64 * 1024, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t written = ::write(fd, chunk.constData(), std::size_t(chunk.size()));
        if (written <= 0)
            break;
        size += written;
    }
    const bool full = errno == ENOSPC;
    // The file holds whole pages; cutting it by `freeBytes` from its last page's end frees
    // exactly that many.
    const qint64 pages = pagesFor(size);
    const bool shrunk = ::ftruncate(fd, std::max<qint64>(0, pages * pageSize() - freeBytes)) == 0;
    ::close(fd);
    return full && shrunk;
}

} // namespace

TEST(Fault, NamesTakenAndFilesGoneBetweenScanAndRun) {
    // Three caches, one per part (K = 2), all options on: the writes are part 1, part 2,
    // part 3 and the log file, in this order.
    const std::vector<QByteArray> caches = cachesOf(3, 600);
    const QStringList cacheLines = {"Cache #1 (C1) written to Q part 1.gpx",
                                    "Cache #2 (C2) written to Q part 2.gpx",
                                    "Cache #3 (C3) written to Q part 3.gpx"};
    const QStringList allWritten = {
        "Splitting complete. 3 Caches processed. 3 parts generated with maximum file size of 2kB.",
        "The GPX Source File 12345.gpx has been deleted.", "12345.prc has been renamed to Q.prc.",
        "Log File Log Q.txt has been created."};
    const QString kept = "The GPX Source File 12345.gpx has been kept because a part file "
                         "could not be written.";
    const auto stopped = [](int cachesWritten) {
        return QStringLiteral("Splitting stopped. %1 of 3 Caches processed. %1 parts generated "
                              "with maximum file size of 2kB.")
            .arg(cachesWritten);
    };
    const QString prcGone =
        "12345.prc could not be renamed to Q.prc: it is no longer in the folder.";
    const QStringList parts = {"Q part 1.gpx", "Q part 2.gpx", "Q part 3.gpx"};
    const struct {
        const char* what;
        // Run in the project folder after the scan (before it, for an earlier run's files);
        // the parent folder is `..`.
        std::function<void(QDir)> fault;
        int failNthWrite;
        QStringList messages;
        QStringList lines;     // after the first
        QStringList files;     // everything in the folder afterwards, sorted
        QStringList mayChange; // files the run was meant to replace, delete or rename
    } cases[] = {
        {"a part's name is taken by a folder",
         [](QDir d) {
             d.mkdir("Q part 2.gpx");
             writeFile(d.filePath("Q part 2.gpx/notes.txt"), "mine");
         },
         0,
         {kNoFileMessage + " Q part 2.gpx: Is a directory."},
         {cacheLines[0], cacheLines[1], "Q part 2.gpx could not be written: Is a directory.",
          stopped(1), kept, allWritten[2], allWritten[3]},
         {"12345.gpx", "Log Q.txt", "Q part 1.gpx", "Q part 2.gpx", "Q part 2.gpx/notes.txt",
          "Q.prc"},
         {"12345.prc"}},
        {"the log file's name is taken by a folder",
         [](QDir d) {
             d.mkdir("Log Q.txt");
             writeFile(d.filePath("Log Q.txt/notes.txt"), "mine");
         },
         0,
         {kNoFileMessage + " Log Q.txt: Is a directory."},
         cacheLines + allWritten.mid(0, 3),
         {"Log Q.txt", "Log Q.txt/notes.txt", parts[0], parts[1], parts[2], "Q.prc"},
         {"12345.gpx", "12345.prc"}},
        {"a part's name is a link leading out of the folder",
         [](QDir d) {
             writeFile(d.filePath("../outside.txt"), "outside");
             QFile::link("../outside.txt", d.filePath("Q part 1.gpx"));
         },
         0,
         {kNoFileMessage + " Q part 1.gpx: Is a symbolic link."},
         {cacheLines[0], "Q part 1.gpx could not be written: Is a symbolic link.", stopped(0), kept,
          allWritten[2], allWritten[3]},
         {"12345.gpx", "Log Q.txt", parts[0], "Q.prc"},
         {"12345.prc"}},
        {"the log file's name is a dangling link leading out of the folder",
         [](QDir d) { QFile::link("../new.txt", d.filePath("Log Q.txt")); },
         0,
         {kNoFileMessage + " Log Q.txt: Is a symbolic link."},
         cacheLines + allWritten.mid(0, 3),
         {"Log Q.txt", parts[0], parts[1], parts[2], "Q.prc"},
         {"12345.gpx", "12345.prc"}},
        {"the .prc file was removed after the scan",
         [](QDir d) { d.remove("12345.prc"); },
         0,
         {},
         cacheLines + QStringList{allWritten[0], allWritten[1], prcGone, allWritten[3]},
         {"Log Q.txt", parts[0], parts[1], parts[2]},
         {"12345.gpx"}},
        {"the target .prc exists",
         [](QDir d) { writeFile(d.filePath("Q.prc"), "other"); },
         0,
         {},
         cacheLines + QStringList{allWritten[0], allWritten[1],
                                  "12345.prc has kept its name because Q.prc already exists in "
                                  "the folder.",
                                  allWritten[3]},
         {"12345.prc", "Log Q.txt", parts[0], parts[1], parts[2], "Q.prc"},
         {"12345.gpx"}},
        {"parts and log of an earlier run are replaced",
         [](QDir d) {
             writeFile(d.filePath("Q part 1.gpx"), "old part");
             writeFile(d.filePath("Log Q.txt"), "old log");
         },
         0,
         {},
         cacheLines +
             QStringList{allWritten[0], "Q part 1.gpx of an earlier run has been replaced."} +
             allWritten.mid(1),
         {"Log Q.txt", parts[0], parts[1], parts[2], "Q.prc"},
         {"12345.gpx", "12345.prc", "Q part 1.gpx", "Log Q.txt"}},
        {"an earlier run left more parts than this one writes",
         [](QDir d) {
             writeFile(d.filePath("Q part 4.gpx"), "old part 4");
             writeFile(d.filePath("Q part 10.gpx"), "old part 10");
             // Not of the series: another name, a leading zero, another extension, a folder.
             writeFile(d.filePath("Q part 05.gpx"), "mine");
             writeFile(d.filePath("Q part 6.txt"), "mine");
             writeFile(d.filePath("R part 7.gpx"), "mine");
             d.mkdir("Q part 8.gpx");
         },
         0,
         {},
         cacheLines +
             QStringList{allWritten[0],
                         "Q part 4.gpx of an earlier run has been moved to the trash.",
                         "Q part 10.gpx of an earlier run has been moved to the trash."} +
             allWritten.mid(1),
         {"Log Q.txt", "Q part 05.gpx", parts[0], parts[1], parts[2], "Q part 6.txt",
          "Q part 8.gpx", "Q.prc", "R part 7.gpx"},
         {"12345.gpx", "12345.prc", "Q part 4.gpx", "Q part 10.gpx"}},
        {"temporary files an interrupted run left are removed, the user's are not",
         [](QDir d) {
             writeFile(d.filePath(FileWriter::temporaryNameFrom("0a1b2c")), "left by a power cut");
             writeFile(d.filePath(FileWriter::temporaryNameFrom("zzzzzz")), "left by a power cut");
             // Like ours, but not ours: named so by the user, without our check.
             writeFile(d.filePath(".morvane-0a1b2c3d4e.tmp"), "mine");
             writeFile(d.filePath(".morvane-notes.tmp"), "mine");
             writeFile(d.filePath(".morvane-0A1B2C3D4E.tmp"), "mine");
             writeFile(d.filePath(".morvane-0a1b2c3d4e.tmp~"), "mine");
             writeFile(d.filePath("x.morvane-0a1b2c3d4e.tmp"), "mine");
             d.mkdir(".morvane-0123456789.tmp");
             QFile::link("../outside.txt", d.filePath(".morvane-9876543210.tmp"));
         },
         0,
         {},
         cacheLines + allWritten,
         {".morvane-0123456789.tmp", ".morvane-0A1B2C3D4E.tmp", ".morvane-0a1b2c3d4e.tmp",
          ".morvane-0a1b2c3d4e.tmp~", ".morvane-9876543210.tmp", ".morvane-notes.tmp", "Log Q.txt",
          parts[0], parts[1], parts[2], "Q.prc", "x.morvane-0a1b2c3d4e.tmp"},
         {"12345.gpx", "12345.prc", FileWriter::temporaryNameFrom("0a1b2c"),
          FileWriter::temporaryNameFrom("zzzzzz")}},
        {"writing the middle part fails",
         [](QDir) {},
         2,
         {kNoFileMessage + " Q part 2.gpx: No space left on device."},
         {cacheLines[0], cacheLines[1],
          "Q part 2.gpx could not be written: No space left on device.", stopped(1), kept,
          allWritten[2], allWritten[3]},
         {"12345.gpx", "Log Q.txt", parts[0], "Q.prc"},
         {"12345.prc"}},
        {"writing the log file fails",
         [](QDir) {},
         4,
         {kNoFileMessage + " Log Q.txt: No space left on device."},
         cacheLines + allWritten.mid(0, 3),
         {parts[0], parts[1], parts[2], "Q.prc"},
         {"12345.gpx", "12345.prc"}},
    };
    // The files of an earlier run lay in the folder when it was read; a run refuses a folder
    // whose parts changed after that.
    const QStringList earlierRun = {"parts and log of an earlier run are replaced",
                                    "an earlier run left more parts than this one writes"};
    // Parts of an earlier run that this one does not replace go to a trash of the test's own.
    const TrashHome trash;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir parent;
        const QString folder = makeProject(parent.path(), caches);
        ASSERT_FALSE(folder.isEmpty());
        if (earlierRun.contains(QLatin1String(c.what)))
            c.fault(QDir(folder));
        const ProjectPtr record = scanned(folder);
        if (!earlierRun.contains(QLatin1String(c.what)))
            c.fault(QDir(folder));
        const FolderSnapshot before = snapshotOf(folder);
        const FolderSnapshot outsideBefore =
            withoutSubfolder(snapshotOf(parent.path()), QStringLiteral("12345"));

        RunRecorder out;
        FailingWriteCalls calls;
        FailingWriteCalls::failNthWrite(c.failNthWrite);
        ProcessingRun::run(*record, allOptions(2), out, calls);

        EXPECT_EQ(out.messages, c.messages);
        EXPECT_EQ(out.lines().mid(1), c.lines);
        EXPECT_TRUE(out.events.endsWith(QStringLiteral("CF")));
        EXPECT_EQ(out.events.count(u'F'), 1);
        const FolderSnapshot after = snapshotOf(folder);
        EXPECT_EQ(namesOf(after), c.files);
        EXPECT_EQ(lostOrChanged(before, after, c.mayChange), QStringList());
        expectWholeParts(after, caches);
        EXPECT_EQ(withoutSubfolder(snapshotOf(parent.path()), QStringLiteral("12345")),
                  outsideBefore);
    }
}

TEST(Fault, AReadOnlyFolderLosesNothingAndSaysSo) {
    Tmpfs mount(1024 * 1024);
    SKIP_WITHOUT(mount);
    const std::vector<QByteArray> caches = cachesOf(3, 600);
    const QString folder = makeProject(mount.path(), caches);
    ASSERT_FALSE(folder.isEmpty());
    if (!mount.makeReadOnly())
        GTEST_SKIP() << "cannot remount the tmpfs read-only (" << mount.error().toStdString()
                     << ")";
    const FolderSnapshot before = snapshotOf(mount.path());
    const ProjectPtr record = scanned(folder);

    NoSyncCalls calls;
    RunRecorder out;
    ProcessingRun::run(*record, allOptions(2), out, calls);

    // The first part could not be written, which stops the split, nor could the log file:
    // one message each, with the file and the reason.
    EXPECT_EQ(out.messages, (QStringList{kNoFileMessage + " Q part 1.gpx: Read-only file system.",
                                         kNoFileMessage + " Log Q.txt: Read-only file system."}));
    EXPECT_EQ(out.lines().mid(1),
              (QStringList{"Cache #1 (C1) written to Q part 1.gpx",
                           "Q part 1.gpx could not be written: Read-only file system.",
                           "Splitting stopped. 0 of 3 Caches processed. 0 parts generated with "
                           "maximum file size of 2kB.",
                           "The GPX Source File 12345.gpx has been kept because a part file "
                           "could not be written.",
                           "12345.prc could not be renamed to Q.prc: Read-only file system."}));
    EXPECT_TRUE(out.events.endsWith(QStringLiteral("CF")));
    EXPECT_EQ(snapshotOf(mount.path()), before);
}

TEST(Fault, AFullFileSystemKeepsTheSourceAndLeavesNoPartialFile) {
    // Four caches of about 30 kB, one per part (K = 32). A filler file beside the project
    // takes all the space but `freePages`: room for `partsThatFit` parts, and perhaps the log
    // file; the next part runs out of space while it is written and stops the split.
    const std::vector<QByteArray> caches = cachesOf(4, 20000);
    const qint64 partPages = pagesFor(kHeader.size() + caches[0].size() + kFooter.size());
    const struct {
        const char* what;
        int partsThatFit;
        // The log file takes one page; the failed parts have given their space back by then.
        bool logWritten;
    } cases[] = {
        {"room for two parts and the log file", 2, true},
        {"room for two parts only", 2, false},
        {"no room at all", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tmpfs mount(2 * 1024 * 1024);
        SKIP_WITHOUT(mount);
        const QString folder = makeProject(mount.path(), caches);
        ASSERT_FALSE(folder.isEmpty());
        const qint64 freePages = c.partsThatFit * partPages + (c.logWritten ? 1 : 0);
        ASSERT_TRUE(fillUp(QDir(mount.path()).filePath("filler"), freePages * pageSize()));
        const FolderSnapshot before = snapshotOf(mount.path());
        const ProjectPtr record = scanned(folder);

        NoSyncCalls calls;
        RunRecorder out;
        ProcessingRun::run(*record, allOptions(32), out, calls);

        const QString failed = QStringLiteral("Q part %1.gpx").arg(c.partsThatFit + 1);
        QStringList messages = {kNoFileMessage + u' ' + failed + ": No space left on device."};
        if (!c.logWritten)
            messages << kNoFileMessage + " Log Q.txt: No space left on device.";
        EXPECT_EQ(out.messages, messages);
        QStringList expectedLines;
        for (int k = 1; k <= c.partsThatFit + 1; ++k)
            expectedLines << QStringLiteral("Cache #%1 (C%1) written to Q part %1.gpx").arg(k);
        expectedLines
            << failed + " could not be written: No space left on device."
            << QStringLiteral("Splitting stopped. %1 of 4 Caches processed. %1 parts generated "
                              "with maximum file size of 32kB.")
                   .arg(c.partsThatFit)
            << "The GPX Source File 12345.gpx has been kept because a part file could not be "
               "written."
            << "12345.prc has been renamed to Q.prc.";
        QStringList files = {"12345", "12345/12345.gpx", "12345/Q.prc", "filler"};
        for (int n = 1; n <= c.partsThatFit; ++n)
            files << QStringLiteral("12345/Q part %1.gpx").arg(n);
        if (c.logWritten) {
            expectedLines << "Log File Log Q.txt has been created.";
            files << "12345/Log Q.txt";
        }
        files.sort();
        EXPECT_EQ(out.lines().mid(1), expectedLines) << out.log.toStdString();
        EXPECT_TRUE(out.events.endsWith(QStringLiteral("CF")));

        // Only whole parts, no temporary file, nothing new beside the project folder.
        const FolderSnapshot after = snapshotOf(mount.path());
        EXPECT_EQ(namesOf(after), files) << namesOf(after).join(", ").toStdString();
        EXPECT_EQ(lostOrChanged(before, after, {"12345/12345.prc"}), QStringList());
        expectWholeParts(snapshotOf(folder), caches);
        // The log file, when there is one, holds the whole log as it stood before its line.
        if (c.logWritten) {
            EXPECT_EQ(readFile(folder + "/Log Q.txt"),
                      LogFile::contentOf(out.log.left(out.log.lastIndexOf("Log File "))));
        }
    }
}
