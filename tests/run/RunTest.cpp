// SPDX-License-Identifier: GPL-3.0-or-later
#include "HandMadeGpx.h"
#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "RunFixtures.h"
#include "TrashHome.h"
#include "files/FileWriter.h"
#include "gpx/SafeFileName.h"
#include "run/LogFile.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Every option is on, with 250 kB parts; the 250 reappears in the expected "maximum file size of
// 250kB" lines.
ProcessOptions allOptions() {
    ProcessOptions o;
    o.splitGPX = true;
    o.maxFileSizeKB = 250;
    o.renameGPX = true;
    o.deleteSourceGPX = true;
    o.renamePRC = true;
    o.saveLog = true;
    return o;
}

// The calls of a test on a file system that ignores case, as the FAT of a memory card does:
// a name in any case finds the file, and a name in another case is taken. Renames in case only
// and syncs of the folder are recorded.
class IgnoresCase : public NoSyncCalls {
public:
    explicit IgnoresCase(const QString& folder) : m_folder(folder) {}

    QStringList calls;

    bool exists(const QString& path) override {
        const QFileInfo info(path);
        // Also true when any entry in the parent folder has the same name ignoring case, as on
        // FAT.
        return NoSyncCalls::exists(path) ||
               QDir(info.absolutePath())
                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                   .contains(info.fileName(), Qt::CaseInsensitive);
    }
    bool sameFile(const QString& a, const QString& b) override {
        // Two paths that differ only in case name the same file, provided it exists.
        return a.compare(b, Qt::CaseInsensitive) == 0 ? exists(a) : NoSyncCalls::sameFile(a, b);
    }
    int renameNoReplace(int folder, const QString& from, const QString& to) override {
        // `to` is a name inside m_folder. A target that exists in any case refuses the rename with
        // EEXIST, as a case-insensitive file system would.
        return exists(QDir(m_folder).filePath(to)) ? EEXIST
                                                   : NoSyncCalls::renameNoReplace(folder, from, to);
    }
    int renameChangingCase(const QString& fromPath, const QString& toPath) override {
        // The case-only rename is recorded by file names and then really done by NoSyncCalls.
        calls << "rename " + QFileInfo(fromPath).fileName() + " to " +
                     QFileInfo(toPath).fileName() + " in case";
        return NoSyncCalls::renameChangingCase(fromPath, toPath);
    }
    int syncFolder(int folder) override {
        // Each folder sync is recorded, so a test can check that one follows the case rename.
        calls << QStringLiteral("dirsync");
        return NoSyncCalls::syncFolder(folder);
    }

private:
    QString m_folder;
};

PocketQuerySpec threeCachesOneMueller() {
    PocketQuerySpec pq;
    // Cache 2 gets a non-ASCII label and the others become GC101 and GC103. This checks the Mac
    // Roman conversion in the log file.
    pq.label = [](int k) {
        return k == 2 ? QStringLiteral("Müller") : QStringLiteral("GC10%1").arg(k);
    };
    return pq;
}

} // namespace

TEST(Run, AllOptionsLogAndLogFile) {
    const ProjectFolder folder(threeCachesOneMueller());
    const RunRecorder out = folder.run(allOptions());
    const QString gpxPath = QDir(folder.path()).absoluteFilePath("12345.gpx");
    const QStringList expected = {
        "Splitting file " + gpxPath + ". 3 Caches found to process.",
        "Cache #1 (GC101) written to My Query part 1.gpx",
        "Cache #2 (Müller) written to My Query part 1.gpx",
        "Cache #3 (GC103) written to My Query part 1.gpx",
        "Splitting complete. 3 Caches processed. 1 parts generated with maximum file size of "
        "250kB.",
        "The GPX Source File 12345.gpx has been deleted.",
        "12345.prc has been renamed to My Query.prc.",
        "Log File Log My Query.txt has been created.",
    };
    // The log is the lines joined by carriage returns, with one after the last line and no line
    // feeds anywhere.
    EXPECT_EQ(out.log, expected.join(u'\r') + u'\r');
    EXPECT_FALSE(out.log.contains(u'\n'));
    EXPECT_EQ(out.messages, QStringList());
    // The run ends with a scroll and then a single finish.
    EXPECT_TRUE(out.events.endsWith(QStringLiteral("CF")));
    EXPECT_EQ(out.events.count(u'F'), 1);
    EXPECT_EQ(out.scrollLines.back(), 9999999);
    // With every option on, the source is gone, and the part, the .prc and the log are all named
    // after the query.
    EXPECT_EQ(folder.files(),
              (QStringList{"Log My Query.txt", "My Query part 1.gpx", "My Query.prc"}));

    // The file: the first seven lines and an empty one, each ended by a carriage return,
    // in Mac Roman.
    const QByteArray file = readFile(folder.file("Log My Query.txt"));
    QByteArray expectedFile;
    for (int i = 0; i < 7; ++i)
        expectedFile += expected[i].toLatin1().replace("\xFC", "\x9F") + '\r';
    expectedFile += '\r';
    EXPECT_EQ(file, expectedFile);
    // Seven line ends plus the empty closing line make 8 carriage returns.
    EXPECT_EQ(file.count('\r'), 8);
    EXPECT_FALSE(file.contains('\n'));
    EXPECT_TRUE(file.contains("(M\x9F"
                              "ller)"));
}

TEST(Run, FileActionLines) {
    // What happens to the source and the .prc file, and what the log says about it.
    enum class Before { Nothing, TargetExists, PrcGone };
    // Each case gives the query name, the setup before the run, the expected log lines after the
    // split's, and the files left. The file list is sorted before comparing.
    const struct {
        const char* what;
        QString queryName;
        Before before;
        QStringList lines; // after the split's lines
        QStringList files;
    } cases[] = {
        {"delete and rename",
         "My Query",
         Before::Nothing,
         {"The GPX Source File 12345.gpx has been deleted.",
          "12345.prc has been renamed to My Query.prc."},
         {"12345 part 1.gpx", "My Query.prc"}},
        {"the target exists",
         "My Query",
         Before::TargetExists,
         {"The GPX Source File 12345.gpx has been deleted.",
          "12345.prc has kept its name because My Query.prc already exists in the folder."},
         {"12345 part 1.gpx", "12345.prc", "My Query.prc"}},
        {"the query is named like the folder",
         "12345",
         Before::Nothing,
         {"The GPX Source File 12345.gpx has been deleted.",
          "12345.prc already has the name of the Pocket Query."},
         {"12345 part 1.gpx", "12345.prc"}},
        {"a query whose name is empty goes by the folder's name",
         "",
         Before::Nothing,
         {"The GPX Source File 12345.gpx has been deleted.",
          "12345.prc already has the name of the Pocket Query."},
         {"12345 part 1.gpx", "12345.prc"}},
        {"forbidden characters",
         "A/B: \"C\"?",
         Before::Nothing,
         {"The GPX Source File 12345.gpx has been deleted.",
          "12345.prc has been renamed to A_B_ _C__.prc."},
         {"12345 part 1.gpx", "A_B_ _C__.prc"}},
        {"a query name leading out of the folder",
         "../x",
         Before::Nothing,
         {"The GPX Source File 12345.gpx has been deleted.",
          "12345.prc has been renamed to .._x.prc."},
         {"12345 part 1.gpx", ".._x.prc"}},
        {"the .prc file has gone",
         "My Query",
         Before::PrcGone,
         {"The GPX Source File 12345.gpx has been deleted.",
          "12345.prc could not be renamed to My Query.prc: it is no longer in the folder."},
         {"12345 part 1.gpx"}},
        {"a name too long for the file system is shortened",
         QString(300, u'q'),
         Before::Nothing,
         {"The GPX Source File 12345.gpx has been deleted.",
          "12345.prc has been renamed to " + QString(237, u'q') + ".prc."},
         {"12345 part 1.gpx", QString(237, u'q') + ".prc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PocketQuerySpec pq;
        pq.queryName = c.queryName;
        const ProjectFolder folder(pq);
        const ProjectPtr record = folder.scan();
        // The other .prc is written after the scan, so the run meets a target that already exists
        // and must leave it untouched.
        if (c.before == Before::TargetExists)
            writeFile(folder.file("My Query.prc"), "other");
        if (c.before == Before::PrcGone) {
            ASSERT_TRUE(QFile::remove(folder.file("12345.prc")));
        }
        ProcessOptions options;
        options.splitGPX = true;
        options.deleteSourceGPX = true;
        options.renamePRC = true;
        NoSyncCalls calls;
        RunRecorder out;
        ProcessingRun::run(*record, options, out, calls);
        // mid(5) skips the split's five lines: the start line, three caches and the completion
        // line.
        EXPECT_EQ(out.lines().mid(5), c.lines);
        QStringList files = c.files;
        files.sort();
        EXPECT_EQ(folder.files(), files);
        // The parent holds only the project folder, so a name like "../x" created nothing outside
        // it.
        EXPECT_EQ(QDir(folder.parent()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"12345"});
        if (c.before == Before::TargetExists) {
            EXPECT_EQ(readFile(folder.file("My Query.prc")), QByteArray("other"));
            // The source .prc keeps the 12 bytes the generator wrote, including the NUL.
            EXPECT_EQ(readFile(folder.file("12345.prc")), QByteArray("PRC\0database", 12));
        }
    }
}

TEST(Run, OnAFileSystemThatIgnoresCaseThePrcIsRenamedOnlyWhenItsNameChanges) {
    // The folder "pq" holds pq.prc; the run has nothing to do but rename it.
    const struct {
        const char* what;
        QString queryName;
        QString line;
        QStringList calls;
        QStringList files;
    } cases[] = {
        {"a name that differs in case only",
         "PQ",
         "pq.prc has been renamed to PQ.prc.",
         {"rename pq.prc to PQ.prc in case", "dirsync"},
         {"PQ.prc", "pq.gpx"}},
        {"the same name",
         "pq",
         "pq.prc already has the name of the Pocket Query.",
         {},
         {"pq.gpx", "pq.prc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("pq");
        pq.queryName = c.queryName;
        const ProjectFolder folder(pq);
        // Case-insensitive existence and renames are answered against this folder.
        IgnoresCase calls(folder.path());
        ProcessOptions options;
        options.renamePRC = true;
        const RunRecorder out = folder.run(options, calls);
        EXPECT_EQ(out.lines(), QStringList{c.line});
        EXPECT_EQ(calls.calls, c.calls);
        // QStringList sorts case-sensitively, with uppercase first, so "PQ.prc" comes before
        // "pq.gpx".
        EXPECT_EQ(folder.files(), c.files);
    }
}

TEST(Run, OptionsDecideThePhases) {
    const struct {
        const char* what;
        // In the first case, deletion is asked for without the split, and 12345.gpx stays.
        bool split, deleteSource, renamePrc, saveLog;
        QStringList lineStarts;
        QStringList files;
    } cases[] = {
        {"deletion needs the split",
         false,
         true,
         true,
         false,
         {"12345.prc has been renamed to My Query.prc."},
         {"12345.gpx", "My Query.prc"}},
        {"split alone",
         true,
         false,
         false,
         false,
         {"Splitting file ", "Cache #1 ", "Cache #2 ", "Cache #3 ", "Splitting complete."},
         {"12345 part 1.gpx", "12345.gpx", "12345.prc"}},
        {"log file of a run without split",
         false,
         false,
         true,
         true,
         {"12345.prc has been renamed to My Query.prc.",
          "Log File Log My Query.txt has been created."},
         {"12345.gpx", "Log My Query.txt", "My Query.prc"}},
        {"nothing on", false, false, false, false, {}, {"12345.gpx", "12345.prc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Braces are used because parentheses with PocketQuerySpec() would declare a function
        // instead of an object.
        const ProjectFolder folder{PocketQuerySpec{}};
        ProcessOptions options;
        options.splitGPX = c.split;
        options.deleteSourceGPX = c.deleteSource;
        options.renamePRC = c.renamePrc;
        options.saveLog = c.saveLog;
        const RunRecorder out = folder.run(options);
        const QStringList lines = out.lines();
        ASSERT_EQ(lines.size(), c.lineStarts.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.lineStarts[i])) << lines[i].toStdString();
        // The log is started (S) only when the split runs; other phases append lines to it.
        EXPECT_EQ(out.events.startsWith(u'S'), c.split);
        EXPECT_TRUE(out.events.endsWith(QStringLiteral("CF")));
        EXPECT_EQ(folder.files(), c.files);
    }
}

TEST(Run, ASourceWithoutCachesIsKept) {
    // A hand-made source with no caches, for a query named Q.
    const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", {}));
    const RunRecorder out = folder.run(allOptions());
    const QString gpxPath = QDir(folder.path()).absoluteFilePath("12345.gpx");
    // The source is kept even though deletion is on, because it holds no caches; the .prc and the
    // log are still named Q.
    EXPECT_EQ(out.lines(),
              (QStringList{"Splitting file " + gpxPath + ". 0 Caches found to process.",
                           "Splitting complete. 0 Caches processed. 0 parts generated with "
                           "maximum file size of 250kB.",
                           "The GPX Source File 12345.gpx has been kept because it holds no "
                           "caches.",
                           "12345.prc has been renamed to Q.prc.",
                           "Log File Log Q.txt has been created."}));
    EXPECT_EQ(out.messages, QStringList());
    EXPECT_EQ(folder.files(), (QStringList{"12345.gpx", "Log Q.txt", "Q.prc"}));
}

TEST(Run, ARerunWithALargerSizeNamesThePartsAnEarlierRunLeft) {
    // Caches of 900 bytes: K = 2 puts each in a part of its own, K = 3 two in a part.
    std::vector<QByteArray> caches;
    for (int k = 1; k <= 3; ++k)
        caches.push_back(HandMadeGpx::cacheOfBytes(QStringLiteral("C%1").arg(k), 900, "é"));
    const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", caches));
    ProcessOptions options = allOptions();
    // The chained assignment turns off all three, leaving only the split at 2 kB. That run leaves
    // three parts.
    options.deleteSourceGPX = options.renamePRC = options.saveLog = false;
    options.maxFileSizeKB = 2;
    ASSERT_EQ(folder.run(options).messages, QStringList());
    // The old third part is kept, to compare with what is found in the trash after the rerun.
    const QByteArray oldThird = readFile(folder.file("Q part 3.gpx"));
    ASSERT_EQ(oldThird, kHeader + caches[2] + kFooter);

    options.maxFileSizeKB = 3;
    options.deleteSourceGPX = true;
    // Created before the second run; its trashed() is used at the end to read what the run moved
    // away.
    const TrashHome trash;
    const RunRecorder out = folder.run(options);
    EXPECT_EQ(out.messages, QStringList());
    // mid(1) skips the start line, which holds the absolute path. Parts 1 and 2 are overwritten;
    // part 3, which the new run does not produce, goes to the trash.
    EXPECT_EQ(out.lines().mid(1),
              (QStringList{"Cache #1 (C1) written to Q part 1.gpx",
                           "Cache #2 (C2) written to Q part 1.gpx",
                           "Cache #3 (C3) written to Q part 2.gpx",
                           "Splitting complete. 3 Caches processed. 2 parts generated with "
                           "maximum file size of 3kB.",
                           "Q part 1.gpx of an earlier run has been replaced.",
                           "Q part 2.gpx of an earlier run has been replaced.",
                           "Q part 3.gpx of an earlier run has been moved to the trash.",
                           "The GPX Source File 12345.gpx has been deleted."}));
    EXPECT_EQ(folder.files(), (QStringList{"12345.prc", "Q part 1.gpx", "Q part 2.gpx"}));
    EXPECT_EQ(readFile(folder.file("Q part 1.gpx")), kHeader + caches[0] + caches[1] + kFooter);
    EXPECT_EQ(readFile(folder.file("Q part 2.gpx")), kHeader + caches[2] + kFooter);
    // The part this run did not replace is in the trash as it was, to be got back from there.
    EXPECT_EQ(readFile(trash.trashed("Q part 3.gpx")), oldThird);
}

TEST(Run, ALogFileThatCannotBeWrittenIsReported) {
    const ProjectFolder folder{PocketQuerySpec{}};
    // A directory with the log file's name makes writing the log fail.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Log My Query.txt"));
    ProcessOptions options;
    options.renamePRC = true;
    options.saveLog = true;
    const RunRecorder out = folder.run(options);
    EXPECT_EQ(out.messages, QStringList{"The text file could not be created. Log My Query.txt: Is "
                                        "a directory."});
    EXPECT_EQ(out.lines(), QStringList{"12345.prc has been renamed to My Query.prc."});
    // The message comes after all log lines and before the final scroll and finish.
    EXPECT_TRUE(out.events.endsWith(QStringLiteral("MCF")));
}

TEST(Run, AnUnexpectedErrorEndsTheRunWithALine) {
    // A record whose document is gone: the split cannot run, and nothing after it does.
    const ProjectFolder folder{PocketQuerySpec{}};
    const ProjectPtr record = folder.scan();
    // The loaded text and document are cleared after the scan, so the split finds nothing to
    // split.
    record->xcontent = {};
    record->xdoc.reset();
    NoSyncCalls calls;
    RunRecorder out;
    ProcessingRun::run(*record, allOptions(), out, calls);
    EXPECT_EQ(out.lines(), QStringList{"Processing stopped because of an unexpected error: The "
                                       "GPX file 12345.gpx has not been loaded, so it cannot "
                                       "be split."});
    // Exactly one appended line, then scroll and finish; no start, so no other phase ran.
    EXPECT_EQ(out.events, QStringLiteral("ACF"));
    EXPECT_EQ(folder.files(), (QStringList{"12345.gpx", "12345.prc"}));
}

TEST(LogFile, FieldsInMacRomanEachEndedByACarriageReturn) {
    const struct {
        const char* what;
        QString log;
        QByteArray file;
    } cases[] = {
        {"empty log", "", "\r"},
        {"one line", "a\r", "a\r\r"},
        {"empty lines stay", "a\r\rb\r", "a\r\rb\r\r"},
        {"no final line end", "a\rb", "a\rb\r"},
        {"Mac Roman", "Müller – €\r", "M\x9Fller \xD0 \xDB\r\r"},
        {"not in Mac Roman", "Łódź\r",
         "?\x97"
         "d?\r\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LogFile::contentOf(c.log), c.file);
    }
}

TEST(SafeFileName, ReplacesWhatFileSystemsForbidAndFallsBack) {
    const struct {
        // Forbidden and control characters become '_'. Empty, "." and ".." fall back; "..." stays.
        // When the fallback is unusable too, the result is "_".
        QString wanted, fallback, result;
    } cases[] = {
        {"My Query", "12345", "My Query"},
        {"a/b\\c:d*e?f\"g<h>i|j", "12345", "a_b_c_d_e_f_g_h_i_j"},
        {QStringLiteral("tab\there\x01"), "12345", "tab_here_"},
        {"Müller's Café", "12345", "Müller's Café"},
        {"", "12345", "12345"},
        {".", "12345", "12345"},
        {"..", "12345", "12345"},
        {"...", "12345", "..."},
        {"../..", "12345", ".._.."},
        {"", "", "_"},
        {"", "..", "_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted.toStdString());
        EXPECT_EQ(SafeFileName::of(c.wanted, c.fallback), c.result);
    }
}

TEST(ProcessOptions, KilobytesFromTheSizeField) {
    // The largest value whose product with 1024 still fits in std::int64_t.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 1024;
    const struct {
        const char* text;
        std::int64_t kilobytes;
    } cases[] = {
        {"250", 250},         {"50.9", 50},    {" 75kB", 75},
        {"abc", 0},           {"-3", 0},       {"", 0},
        {"2097153", 2097153}, {"1e400", kMax}, {"9007199254740993000", kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProcessOptions::kilobytesFromText(QString::fromUtf8(c.text)), c.kilobytes);
    }
}
