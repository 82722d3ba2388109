// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileWriter.h"
#include "FailingWriteCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                               QDir::Hidden | QDir::System);
    files.sort();
    return files;
}

// The calls of a test, except that files without a name are refused, as on FAT.
class NoAnonymousFiles : public FailingWriteCalls {
public:
    int createAnonymous(int) override { return -EOPNOTSUPP; }
};

// The system's calls in a sandbox without /proc: a file without a name cannot get one.
class NoProcToLinkThrough : public FileCalls {
public:
    int link(int, int, const QString&) override { return ENOENT; }
};
} // namespace

TEST(FileWriter, WritesAndReplacesWholeFiles) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("part 1.gpx"));
    ASSERT_TRUE(FileWriter::writeWhole(path, "first"));
    EXPECT_EQ(contentOf(path), QByteArray("first"));
    ASSERT_TRUE(FileWriter::writeWhole(path, "second, longer"));
    EXPECT_EQ(contentOf(path), QByteArray("second, longer"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("part 1.gpx")});
}

TEST(FileWriter, AFailedWriteLeavesNoFileAndNoTemporary) {
    QTemporaryDir tmp;
    const QString kept = tmp.filePath(QStringLiteral("kept.txt"));
    ASSERT_TRUE(FileWriter::writeWhole(kept, "old content"));

    FailingWriteCalls calls;
    FailingWriteCalls::failNthWrite(2);
    EXPECT_TRUE(FileWriter::writeWhole(tmp.filePath(QStringLiteral("a.txt")), "a", calls));
    EXPECT_FALSE(FileWriter::writeWhole(kept, "new content", calls));
    EXPECT_TRUE(FileWriter::writeWhole(tmp.filePath(QStringLiteral("c.txt")), "c", calls));

    EXPECT_EQ(contentOf(kept), QByteArray("old content"));
    QStringList files = QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt"),
                                  QStringLiteral("kept.txt")}));
}

TEST(FileWriter, ADirectoryInTheWayOrAMissingFolderFails) {
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("taken.gpx")));
    EXPECT_FALSE(FileWriter::writeWhole(tmp.filePath(QStringLiteral("taken.gpx")), "x"));
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("taken.gpx"))).isDir());
    EXPECT_FALSE(FileWriter::writeWhole(tmp.filePath(QStringLiteral("no/such/folder.txt")), "x"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(FileWriter, WithoutFilesWithoutANameTemporaryFilesAreNamedAndGone) {
    QTemporaryDir tmp;
    NoAnonymousFiles calls;
    FileWriter writer(tmp.path(), calls);
    ASSERT_TRUE(FileWriter::writeWhole(tmp.filePath("old.gpx"), "old"));
    EXPECT_TRUE(writer.write("new.gpx", "new"));
    EXPECT_TRUE(writer.write("old.gpx", "replaced"));
    FailingWriteCalls::failNthWrite(1);
    EXPECT_FALSE(writer.write("failed.gpx", "never"));
    EXPECT_TRUE(writer.syncWritten());
    const std::vector<FileWriter::NotWritten> failures = writer.takeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].name, QStringLiteral("failed.gpx"));
    EXPECT_EQ(failures[0].reason, QStringLiteral("No space left on device"));
    EXPECT_EQ(filesIn(tmp.path()), (QStringList{"new.gpx", "old.gpx"}));
    EXPECT_EQ(contentOf(tmp.filePath("old.gpx")), QByteArray("replaced"));
}

TEST(FileWriter, SaysWhyAFileCouldNotBeWrittenAndTouchesNothingInTheWay) {
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkdir("taken.gpx"));
    ASSERT_TRUE(QFile::link(tmp.filePath("elsewhere.txt"), tmp.filePath("link.gpx")));
    const struct {
        QString folder, name, reason;
    } cases[] = {
        {tmp.path(), "taken.gpx", "Is a directory"},
        {tmp.path(), "link.gpx", "Is a symbolic link"},
        {tmp.filePath("missing"), "a.gpx", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        FileWriter writer(c.folder);
        EXPECT_FALSE(writer.write(c.name, "x"));
        const std::vector<FileWriter::NotWritten> failures = writer.takeFailures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].name, c.name);
        EXPECT_EQ(failures[0].reason, c.reason);
        EXPECT_TRUE(writer.takeFailures().empty());
    }
    // The link still dangles: nothing was written through it.
    EXPECT_EQ(filesIn(tmp.path()), (QStringList{"link.gpx", "taken.gpx"}));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("elsewhere.txt")));
}

TEST(FileWriter, KnowsItsTemporaryNames) {
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {".morvane-0a1b2c3d4e.tmp", true},   {".morvane-zzzzzzzzzz.tmp", true},
        {".morvane-0A1B2C3D4E.tmp", false},  {".morvane-0a1b2c3d4.tmp", false},
        {".morvane-0a1b2c3d4ef.tmp", false}, {".morvane-0a1b2c3d4e.tmp~", false},
        {"x.morvane-0a1b2c3d4e.tmp", false}, {".morvane-0a1b2-3d4e.tmp", false},
        {".morvane-notes.tmp", false},       {"Q part 1.gpx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileWriter::isTemporaryName(QString::fromUtf8(c.name)), c.ours);
    }
    // Of that shape, only the names this program gives are its own: a user's file, or a zip's
    // entry, named like them is never taken for a leftover.
    for (const char* random : {"000000", "0a1b2c", "zzzzzz", "q7w8e9"}) {
        const QString name = FileWriter::temporaryNameFrom(QString::fromLatin1(random));
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(FileWriter::isTemporaryName(name));
        EXPECT_TRUE(FileWriter::isOwnTemporaryName(name));
        QString otherCheck = name;
        otherCheck[otherCheck.size() - 5] = otherCheck[otherCheck.size() - 5] == u'a' ? u'b' : u'a';
        EXPECT_FALSE(FileWriter::isOwnTemporaryName(otherCheck));
    }
    for (const char* name :
         {".morvane-0a1b2c3d4e.tmp", ".morvane-zzzzzzzzzz.tmp", ".morvane-0123456789.tmp",
          ".morvane-abcdefghij.tmp", ".morvane-0A1B2C3D4E.tmp", ".morvane-notes.tmp"})
        EXPECT_FALSE(FileWriter::isOwnTemporaryName(QString::fromUtf8(name))) << name;
}

TEST(FileWriter, WithoutProcFilesAreWrittenUnderNamedTemporaryFiles) {
    QTemporaryDir tmp;
    NoProcToLinkThrough calls;
    FileWriter writer(tmp.path(), calls);
    EXPECT_TRUE(writer.write("a.gpx", "a"));
    EXPECT_TRUE(writer.write("b.gpx", "b"));
    EXPECT_TRUE(writer.syncWritten());
    EXPECT_TRUE(writer.takeFailures().empty());
    EXPECT_EQ(filesIn(tmp.path()), (QStringList{"a.gpx", "b.gpx"}));
    EXPECT_EQ(contentOf(tmp.filePath("a.gpx")), QByteArray("a"));
}

// A file written in pieces is in place whole, over the old one, or not at all: dropped
// unfinished or failing in a piece, it leaves the old file and no temporary file behind; where
// /proc is missing its bytes are copied to a named temporary file.
TEST(FileWriter, AFileWrittenInPiecesIsInPlaceWholeOrNotAtAll) {
    const QByteArray piece(3 << 19, 'x');
    const QByteArray whole = piece + "middle" + piece + "end";
    const auto writeInPieces = [&](FileWriter& writer, bool finish) {
        std::unique_ptr<FileWriter::Appending> file = writer.beginAppending("a.gpx");
        bool ok = file && writer.append(*file, piece) && writer.append(*file, "middle") &&
                  writer.append(*file, piece) && writer.append(*file, "end");
        if (ok && finish)
            ok = writer.finishAppending(std::move(file));
        return ok;
    };
    const struct {
        const char* what;
        std::function<std::unique_ptr<FileCalls>()> calls;
        int failingWrite;
        bool finish;
        bool written;
    } cases[] = {
        {"finished", [] { return std::make_unique<FailingWriteCalls>(); }, 0, true, true},
        {"left unfinished", [] { return std::make_unique<FailingWriteCalls>(); }, 0, false, false},
        {"a piece fails", [] { return std::make_unique<FailingWriteCalls>(); }, 3, true, false},
        {"named temporaries, finished", [] { return std::make_unique<NoAnonymousFiles>(); }, 0,
         true, true},
        {"named temporaries, a piece fails", [] { return std::make_unique<NoAnonymousFiles>(); }, 2,
         true, false},
        {"no /proc, finished", [] { return std::make_unique<NoProcToLinkThrough>(); }, 0, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        ASSERT_TRUE(FileWriter::writeWhole(tmp.filePath("a.gpx"), "old"));
        const std::unique_ptr<FileCalls> calls = c.calls();
        FailingWriteCalls::failNthWrite(c.failingWrite);
        {
            FileWriter writer(tmp.path(), *calls);
            EXPECT_EQ(writeInPieces(writer, c.finish), c.failingWrite == 0);
            EXPECT_TRUE(writer.syncWritten());
            EXPECT_EQ(writer.takeFailures().size(), c.failingWrite > 0 ? 1u : 0u);
        }
        FailingWriteCalls::failNthWrite(0);
        EXPECT_EQ(filesIn(tmp.path()), QStringList{"a.gpx"});
        EXPECT_TRUE(contentOf(tmp.filePath("a.gpx")) == (c.written ? whole : QByteArray("old")));
    }
}

// Beyond the files it keeps open unsynced, the writer syncs the oldest on a thread of its own:
// one whose sync fails there is removed and reported, and the next syncWritten() says so, once.
TEST(FileWriter, ASyncThatFailsOnTheWritersThreadIsToldAndTheFileIsGone) {
    class FirstSyncFails : public FileCalls {
    public:
        int sync(int, const QString& name) override { return name == "part 1.gpx" ? EIO : 0; }
        int syncFolder(int) override { return 0; }
    };
    QTemporaryDir tmp;
    FirstSyncFails calls;
    FileWriter writer(tmp.path(), calls);
    for (int i = 1; i <= 140; ++i)
        ASSERT_TRUE(writer.write(QStringLiteral("part %1.gpx").arg(i), "x"));
    EXPECT_FALSE(writer.syncWritten());
    const std::vector<FileWriter::NotWritten> failures = writer.takeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].name, QStringLiteral("part 1.gpx"));
    EXPECT_EQ(failures[0].reason, QStringLiteral("Input/output error"));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("part 1.gpx")));
    EXPECT_EQ(filesIn(tmp.path()).size(), 139);
    EXPECT_TRUE(writer.syncWritten());
}

// More files than the writer keeps open unsynced, and a writer dropped while the writeback
// of its last files may still be under way.
TEST(FileWriter, LargeRunsStayWholeWhileTheirWritebackIsUnderWay) {
    QTemporaryDir tmp;
    std::vector<QByteArray> contents;
    {
        FileWriter writer(tmp.path());
        for (int i = 0; i < 80; ++i) {
            contents.push_back(QByteArray(64 * 1024, char('a' + i % 26)) + QByteArray::number(i));
            ASSERT_TRUE(writer.write(QStringLiteral("part %1.gpx").arg(i + 1), contents.back()));
        }
        EXPECT_TRUE(writer.syncWritten());
        EXPECT_TRUE(writer.takeFailures().empty());
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(writer.write(QStringLiteral("part %1.gpx").arg(i + 1), contents[i]));
    }
    EXPECT_EQ(filesIn(tmp.path()).size(), 80);
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(contentOf(tmp.filePath(QStringLiteral("part %1.gpx").arg(i + 1))), contents[i])
            << "part " << i + 1;
}

// A file written in pieces (an extracted zip entry, an archive) is under a temporary name
// until it is finished, takes its name only when nothing has it, and leaves nothing when it
// is dropped unfinished or cannot take its name.
TEST(FileWriter, AFileWrittenInPiecesTakesItsNameOnlyWhenWhole) {
    QTemporaryDir tmp;
    QFile mine(tmp.filePath(QStringLiteral("taken.gpx")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    FileWriter writer(tmp.path());

    auto whole = writer.beginNew(QStringLiteral("new.gpx"));
    ASSERT_TRUE(whole);
    // Out of order, as an archive's headers are written after its data.
    ASSERT_EQ(whole->writeAt("world", 5, 6), 0);
    ASSERT_EQ(whole->writeAt("hello ", 6, 0), 0);
    EXPECT_FALSE(filesIn(tmp.path()).contains(QStringLiteral("new.gpx")));
    EXPECT_EQ(writer.finishNew(std::move(whole)), QString());

    auto dropped = writer.beginNew(QStringLiteral("dropped.gpx"));
    ASSERT_TRUE(dropped);
    ASSERT_EQ(dropped->writeAt("half", 4, 0), 0);
    dropped.reset();

    auto clash = writer.beginNew(QStringLiteral("taken.gpx"));
    ASSERT_TRUE(clash);
    ASSERT_EQ(clash->writeAt("theirs", 6, 0), 0);
    EXPECT_EQ(writer.finishNew(std::move(clash)), QStringLiteral("File exists"));

    EXPECT_TRUE(writer.syncWritten());
    EXPECT_EQ(filesIn(tmp.path()), (QStringList{"new.gpx", "taken.gpx"}));
    EXPECT_EQ(contentOf(tmp.filePath("new.gpx")), QByteArray("hello world"));
    EXPECT_EQ(contentOf(tmp.filePath("taken.gpx")), QByteArray("mine"));
}

// Two runs in one folder (scripts may start them): the one that starts second must not take
// a temporary file that the other is writing for a leftover of a killed run.
TEST(FileWriter, LeftoversAreRemovedButNotTheFilesOfARunUnderWay) {
    QTemporaryDir tmp;
    const int folder = FileCalls::system().openFolder(tmp.path());
    ASSERT_GE(folder, 0);
    const QString writing = FileWriter::temporaryNameFrom(QStringLiteral("012345"));
    const int underWay = FileCalls::system().createNamed(folder, writing);
    ASSERT_GE(underWay, 0);
    const QString leftName = FileWriter::temporaryNameFrom(QStringLiteral("abcdef"));
    QFile left(tmp.filePath(leftName));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("left by a power cut");
    left.close();

    EXPECT_EQ(FileWriter(tmp.path()).removeLeftovers(), QStringList{leftName});
    EXPECT_EQ(filesIn(tmp.path()), QStringList{writing});

    // Once that run has closed it (or ended), whatever is left is a leftover.
    FileCalls::system().close(underWay);
    EXPECT_EQ(FileWriter(tmp.path()).removeLeftovers(), QStringList{writing});
    EXPECT_EQ(filesIn(tmp.path()), QStringList());
    FileCalls::system().close(folder);
}
