// SPDX-License-Identifier: GPL-3.0-or-later
// The source is the user's only copy of the caches until the parts are known good: changed
// under the run, held by another run, parts that do not read back as written, a folder sync
// that fails, memory that runs out. Whatever happens, every cache is in the source or in the
// parts, and the log, the messages and the result say what was not done.

#include "FolderSnapshot.h"
#include "HandMadeGpx.h"
#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "RunFixtures.h"
#include "RunRecorder.h"
#include "files/FolderLock.h"
#include "run/ConsoleOutput.h"
#include "run/LogFile.h"
#include "run/ProcessLog.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <unistd.h>
#include <utility>

namespace {

// `count` caches labelled C1, C2, ... of `chars` characters each.
std::vector<QByteArray> cachesOf(int count, int chars, const QString& lead = "C") {
    std::vector<QByteArray> caches;
    for (int k = 1; k <= count; ++k)
        caches.push_back(HandMadeGpx::cache(lead + QString::number(k), chars));
    return caches;
}

// The labels of the caches of every "Q part N.gpx" in the folder, in part order, read from
// the files: which caches the parts hold.
QStringList labelsInParts(const ProjectFolder& folder) {
    QStringList labels;
    for (int n = 1; folder.has(QStringLiteral("Q part %1.gpx").arg(n)); ++n) {
        QFile part(folder.file(QStringLiteral("Q part %1.gpx").arg(n)));
        if (!part.open(QIODevice::ReadOnly))
            break;
        const QByteArray text = part.readAll();
        for (qsizetype at = text.indexOf("<name>"); at >= 0; at = text.indexOf("<name>", at + 1))
            labels << QString::fromUtf8(text.mid(at + 6, text.indexOf("</name>", at) - at - 6));
    }
    return labels;
}

QStringList labelsOf(int count, const QString& lead = "C") {
    QStringList labels;
    for (int k = 1; k <= count; ++k)
        labels << lead + QString::number(k);
    return labels;
}

ProcessOptions splitAndDelete() {
    ProcessOptions o;
    o.splitGPX = true;
    o.maxFileSizeKB = 2;
    o.deleteSourceGPX = true;
    return o;
}

// Real calls without syncs that change the folder once, as the run writes its first file:
// after it has found the folder as it was read, before it deletes the source.
class ChangingCalls : public NoSyncCalls {
public:
    std::function<void()> change;

    int write(int fd, const QByteArray& data, const QString& name) override {
        if (change)
            std::exchange(change, nullptr)();
        return NoSyncCalls::write(fd, data, name);
    }
};

// Calls whose read of one part back from the disk goes wrong in a given way.
class SpoiledReadCalls : public NoSyncCalls {
public:
    QString part;
    std::function<int(QByteArray&)> spoil;

    int readAll(int fd, QByteArray& data, const QString& name) override {
        const int error = NoSyncCalls::readAll(fd, data, name);
        return error == 0 && name == part ? spoil(data) : error;
    }
};

// Calls whose folder sync fails as a failing disk's would.
class FolderSyncFails : public NoSyncCalls {
public:
    int syncFolder(int) override { return EIO; }
};

// Calls that fail one kind of change with a given error.
class RefusingCalls : public NoSyncCalls {
public:
    int unlinkError = 0;
    int renameError = 0;
    int unlink(int folder, const QString& name) override {
        return unlinkError != 0 && name.endsWith(".gpx") ? unlinkError
                                                         : NoSyncCalls::unlink(folder, name);
    }
    int renameNoReplace(int folder, const QString& from, const QString& to) override {
        return renameError != 0 ? renameError : NoSyncCalls::renameNoReplace(folder, from, to);
    }
};

// An output that runs out of memory when the log reaches a given line, once.
class MemoryRunsOut : public RunRecorder {
public:
    int failAtLine = 0;
    void appendLine(const QString& line) override {
        if (++m_lines == failAtLine)
            throw std::bad_alloc();
        RunRecorder::appendLine(line);
    }

private:
    int m_lines = 0;
};

} // namespace

TEST(SourceSafety, ASourceChangedDuringTheRunIsKept) {
    // The source as the scan read it: 5 caches A1..A5. Then, once the run has found the folder
    // as it was read and has begun to write, the folder changes under it.
    const struct {
        const char* what;
        std::function<void(const ProjectFolder&)> change;
        // The caches the source holds after the run.
        QStringList sourceHolds;
    } cases[] = {
        {"another query copied over it",
         [](const ProjectFolder& f) {
             writeFile(f.file("Q.gpx"), HandMadeGpx::document("Q", cachesOf(8, 600, "B")));
         },
         labelsOf(8, "B")},
        {"another query moved in under its name",
         [](const ProjectFolder& f) {
             writeFile(f.file("new.gpx"), HandMadeGpx::document("Q", cachesOf(3, 600, "N")));
             ASSERT_TRUE(QFile::remove(f.file("Q.gpx")));
             ASSERT_TRUE(QFile::rename(f.file("new.gpx"), f.file("Q.gpx")));
         },
         labelsOf(3, "N")},
        {"its own bytes written again (same size, later time)",
         [](const ProjectFolder& f) {
             QFile file(f.file("Q.gpx"));
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QByteArray bytes = file.readAll();
             file.close();
             ::usleep(20000);
             writeFile(f.file("Q.gpx"), bytes);
         },
         labelsOf(5, "A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(5, 600, "A")));
        const ProjectPtr record = folder.scan();
        RunRecorder out;
        ChangingCalls calls;
        calls.change = [&] { c.change(folder); };
        const RunResult result = ProcessingRun::run(*record, splitAndDelete(), out, calls);

        ASSERT_FALSE(calls.change) << "the folder was changed during the run";
        ASSERT_TRUE(folder.has("Q.gpx"));
        EXPECT_EQ(labelsInParts(folder), labelsOf(5, "A")) << "the parts hold what was read";
        QFile source(folder.file("Q.gpx"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray text = source.readAll();
        for (const QString& label : c.sourceHolds)
            EXPECT_TRUE(text.contains("<name>" + label.toUtf8() + "</name>"))
                << label.toStdString();
        EXPECT_EQ(out.lines().last(), "The GPX Source File Q.gpx has been kept because it has "
                                      "changed since it was read: the part files hold the caches "
                                      "it held then.");
        EXPECT_FALSE(result.sourceDeleted);
        EXPECT_FALSE(result.complete());
    }
}

TEST(SourceSafety, APartThatDoesNotReadBackAsWrittenKeepsTheSource) {
    const struct {
        const char* what;
        std::function<int(QByteArray&)> spoil;
        const char* line;
    } cases[] = {
        {"the read fails", [](QByteArray&) { return EIO; },
         "Q part 2.gpx does not hold what was written: it could not be read: Input/output "
         "error."},
        {"a byte differs",
         [](QByteArray& data) {
             data[data.size() / 2] = char(data[data.size() / 2] ^ 0x20);
             return 0;
         },
         "Q part 2.gpx does not hold what was written: its bytes on the disk differ from those "
         "written."},
        {"the end is missing",
         [](QByteArray& data) {
             data.chop(100);
             return 0;
         },
         "Q part 2.gpx does not hold what was written: its bytes on the disk differ from those "
         "written."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(4, 600)));
        SpoiledReadCalls calls;
        calls.part = "Q part 2.gpx";
        calls.spoil = c.spoil;
        RunRecorder out;
        const RunResult result = ProcessingRun::run(*folder.scan(), splitAndDelete(), out, calls);
        EXPECT_TRUE(folder.has("Q.gpx"));
        const QStringList lines = out.lines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[lines.size() - 2], c.line);
        EXPECT_EQ(lines.last(), "The GPX Source File Q.gpx has been kept because a part file does "
                                "not hold what was written to it.");
        EXPECT_FALSE(result.sourceDeleted);
        EXPECT_EQ(result.notDone, QStringList{lines.last()});
    }
}

TEST(SourceSafety, APartChangedAfterItWasReadBackKeepsTheSource) {
    // Parts are read back while the split goes on; one that another program rewrites after
    // that, before the source goes, is no longer the part that was checked.
    const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(4, 600)));
    SpoiledReadCalls calls;
    calls.part = "Q part 1.gpx";
    calls.spoil = [&](QByteArray&) {
        QFile part(folder.file("Q part 1.gpx"));
        if (part.open(QIODevice::Append))
            part.write("<!-- appended -->");
        return 0;
    };
    RunRecorder out;
    const RunResult result = ProcessingRun::run(*folder.scan(), splitAndDelete(), out, calls);
    const QStringList lines = out.lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], "Q part 1.gpx does not hold what was written: it has "
                                       "changed since it was read back.");
    EXPECT_TRUE(folder.has("Q.gpx"));
    EXPECT_FALSE(result.sourceDeleted);
}

TEST(SourceSafety, EveryPartIsReadBackBeforeTheSourceGoes) {
    // Unspoilt, the read-back passes and the source goes: every cache is in the parts.
    const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(6, 700)));
    SpoiledReadCalls calls;
    calls.part = "-";
    RunRecorder out;
    const RunResult result = ProcessingRun::run(*folder.scan(), splitAndDelete(), out, calls);
    EXPECT_TRUE(result.complete()) << result.notDone.join('\n').toStdString();
    EXPECT_FALSE(folder.has("Q.gpx"));
    EXPECT_EQ(labelsInParts(folder), labelsOf(6));
    EXPECT_EQ(out.lines().last(), "The GPX Source File Q.gpx has been deleted.");
}

TEST(SourceSafety, ASecondRunOnAFolderHeldByAnotherChangesNothing) {
    const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(4, 600)));
    const ProjectPtr record = folder.scan();
    const FolderSnapshot before = snapshotOf(folder.path());
    {
        const FolderLock other(record->path);
        ASSERT_FALSE(other.heldByAnother());
        RunRecorder out;
        NoSyncCalls calls;
        const RunResult result = ProcessingRun::run(*record, allOptions(2), out, calls);
        const QString line = "The folder " + QDir::toNativeSeparators(record->path) +
                             " is being processed by another run; nothing has been changed in "
                             "it. Try again when that run is done.";
        EXPECT_EQ(out.lines(), QStringList{line});
        EXPECT_EQ(out.messages, QStringList{line});
        EXPECT_TRUE(out.events.endsWith(u'F'));
        EXPECT_TRUE(result.refused);
        EXPECT_FALSE(result.complete());
        EXPECT_EQ(snapshotOf(folder.path()), before);
    }
    // The lock ends with the run that held it.
    RunRecorder out;
    NoSyncCalls calls;
    EXPECT_TRUE(ProcessingRun::run(*record, allOptions(2), out, calls).complete());
    EXPECT_FALSE(folder.has("Q.gpx"));
}

TEST(SourceSafety, AFailedFolderSyncIsToldAsSuchAndKeepsTheSource) {
    const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(3, 600)));
    FolderSyncFails calls;
    RunRecorder out;
    const RunResult result = ProcessingRun::run(*folder.scan(), splitAndDelete(), out, calls);
    const QString synced = "The folder Q could not be synced: Input/output error.";
    const QStringList lines = out.lines();
    EXPECT_TRUE(lines.contains(synced));
    EXPECT_TRUE(lines.contains("Splitting complete. 3 Caches processed. 3 parts generated with "
                               "maximum file size of 2kB."));
    EXPECT_TRUE(lines.contains("The GPX Source File Q.gpx has been kept because the folder "
                               "could not be synced, so the part files may not be on the disk."));
    EXPECT_FALSE(lines.join('\n').contains("could not be written"));
    EXPECT_EQ(out.messages.value(0), synced);
    // The parts stay under their names, and say so.
    EXPECT_EQ(labelsInParts(folder), labelsOf(3));
    EXPECT_TRUE(folder.has("Q.gpx"));
    EXPECT_EQ(result.parts, 3);
    EXPECT_FALSE(result.split);
    EXPECT_TRUE(result.notDone.contains(synced));
}

TEST(SourceSafety, MemoryRunningOutEndsTheRunWithItsLinesAndKeepsTheSource) {
    // Lines: 1 start (not an append), then a cache line per cache. Running out at the
    // third cache's line stops the split after two caches, of which one part was written.
    const struct {
        int failAtLine;
        const char* summary;
    } cases[] = {
        {2, "Splitting stopped. 1 of 5 Caches processed. 1 parts generated with maximum file "
            "size of 2kB."},
        {4, "Splitting stopped. 3 of 5 Caches processed. 3 parts generated with maximum file "
            "size of 2kB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAtLine);
        const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(5, 600)));
        MemoryRunsOut out;
        out.failAtLine = c.failAtLine;
        NoSyncCalls calls;
        ProcessOptions options = allOptions(2);
        options.renameGPX = false;
        const RunResult result = ProcessingRun::run(*folder.scan(), options, out, calls);
        const QStringList lines = out.lines();
        const QString ranOut = "Processing of Q.gpx stopped because the memory ran out.";
        EXPECT_TRUE(lines.contains(ranOut));
        EXPECT_TRUE(lines.contains(c.summary));
        EXPECT_TRUE(lines.contains("The GPX Source File Q.gpx has been kept because the split "
                                   "did not finish."));
        EXPECT_EQ(out.messages.value(0), ranOut);
        EXPECT_TRUE(folder.has("Q.gpx"));
        EXPECT_TRUE(out.events.endsWith(u'F'));
        EXPECT_FALSE(result.complete());
        // The steps after the split still ran, the log file among them.
        EXPECT_TRUE(folder.has("Log Q.txt"));
    }
}

TEST(SourceSafety, FailedFileActionsNameTheSystemsReason) {
    const struct {
        const char* what;
        int unlinkError;
        int renameError;
        bool prcIsAFolder;
        const char* line;
    } cases[] = {
        {"the deletion is refused", EACCES, 0, false,
         "The GPX Source File Q.gpx could not be deleted: Permission denied."},
        {"the disk turned read-only", EROFS, 0, false,
         "The GPX Source File Q.gpx could not be deleted: Read-only file system."},
        {"the rename fails", 0, EIO, false,
         "Q.prc could not be renamed to Q Query.prc: "
         "Input/output error."},
        {"the .prc is a folder", 0, 0, true,
         "Q.prc could not be renamed to Q Query.prc: it is not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder("Q", HandMadeGpx::document("Q Query", cachesOf(2, 600)));
        const ProjectPtr record = folder.scan();
        if (c.prcIsAFolder) {
            ASSERT_TRUE(QFile::remove(folder.file("Q.prc")));
            ASSERT_TRUE(QDir().mkdir(folder.file("Q.prc")));
        }
        RefusingCalls calls;
        calls.unlinkError = c.unlinkError;
        calls.renameError = c.renameError;
        RunRecorder out;
        ProcessOptions options = allOptions(2);
        options.renameGPX = false;
        options.saveLog = false;
        const RunResult result = ProcessingRun::run(*record, options, out, calls);
        EXPECT_TRUE(out.lines().contains(c.line)) << out.lines().join('\n').toStdString();
        EXPECT_TRUE(result.notDone.contains(c.line));
        EXPECT_TRUE(folder.has("Q.gpx") || result.sourceDeleted);
        if (c.prcIsAFolder) {
            EXPECT_TRUE(QFileInfo(folder.file("Q.prc")).isDir());
        }
    }
}

TEST(SourceSafety, ControlCharactersAreVisibleOnTheConsoleAndReplacedInTheLog) {
    const struct {
        QString text;
        QString console;
        QString log;
    } cases[] = {
        {"a\x1b[31mb", "a\\x1b[31mb", QStringLiteral("a\uFFFD[31mb")},
        {"tab\there", "tab\\x09here", QStringLiteral("tab\uFFFDhere")},
        {QStringLiteral("c1\u009bx del\u007f"), "c1\\x9bx del\\x7f",
         QStringLiteral("c1\uFFFDx del\uFFFD")},
        {QStringLiteral("caf\u00e9 \u6771\u4eac"), QStringLiteral("caf\u00e9 \u6771\u4eac"),
         QStringLiteral("caf\u00e9 \u6771\u4eac")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConsoleOutput::visible(c.text), c.console);
        EXPECT_EQ(ProcessLog::withoutControls(c.text), c.log);
    }
    // The log file holds no control character but its carriage returns.
    RunRecorder out;
    ProcessLog log(out);
    log.start("Splitting file /tmp/x\x1b]0;owned\x07/x.gpx.");
    const QByteArray bytes = log.bytes();
    for (const char b : bytes)
        EXPECT_TRUE(static_cast<unsigned char>(b) >= 0x20 || b == '\r') << int(b);
    // While the output still gets the line as it was, to show in its own way.
    EXPECT_TRUE(out.log.contains(QChar(0x1b)));
}

TEST(SourceSafety, ConsoleOutputThatCannotBeWrittenIsNoticedAndTheRunGoesOn) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]); // nobody reads
    std::FILE* log = ::fdopen(ends[1], "w");
    ASSERT_NE(log, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    const ProjectFolder folder("Q", HandMadeGpx::document("Q", cachesOf(3, 600)));
    ConsoleOutput console(log, stderr);
    NoSyncCalls calls;
    ProcessOptions options = allOptions(2);
    options.renameGPX = false;
    const RunResult result = ProcessingRun::run(*folder.scan(), options, console, calls);
    std::fclose(log);
    EXPECT_TRUE(console.outputLost());
    EXPECT_TRUE(result.complete()) << result.notDone.join('\n').toStdString();
    EXPECT_EQ(labelsInParts(folder), labelsOf(3));
    EXPECT_TRUE(folder.has("Log Q.txt"));
}
