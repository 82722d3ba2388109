// SPDX-License-Identifier: GPL-3.0-or-later
// What a run does to make its files survive a power cut or a pulled card: the order of its
// system calls, recorded through the file-writing seam, and what it does when a sync fails.

#include "HandMadeGpx.h"
#include "ProjectFolder.h"
#include "RecordingCalls.h"
#include "RunFixtures.h"

#include <gtest/gtest.h>

namespace {

// `count` caches of 600 characters labelled C1, C2, ...: one per part with K = 2.
std::vector<QByteArray> cachesOf(int count) {
    std::vector<QByteArray> caches;
    for (int k = 1; k <= count; ++k)
        caches.push_back(HandMadeGpx::cache(QStringLiteral("C%1").arg(k), 600));
    return caches;
}

QStringList written(const QString& name) {
    return {"write " + name, "place " + name};
}

} // namespace

TEST(Durability, PartsAndFolderAreSyncedBeforeTheSourceIsRemovedAndEverythingBeforeTheEnd) {
    const QStringList parts = {"Q part 1.gpx", "Q part 2.gpx", "Q part 3.gpx"};
    // The parts are written one after the other without waiting for the disk, then synced
    // together with the folder; only then may the source go.
    const QStringList split =
        written(parts[0]) + written(parts[1]) + written(parts[2]) +
        QStringList{"sync " + parts[0], "sync " + parts[1], "sync " + parts[2], "dirsync"};
    const QStringList log = written("Log Q.txt") + QStringList{"sync Log Q.txt", "dirsync"};
    const struct {
        const char* what;
        bool deleteSource, renamePrc, saveLog;
        QStringList calls;
    } cases[] = {
        {"every option", true, true, true,
         split + QStringList{"unlink 12345.gpx", "rename 12345.prc to Q.prc"} + log},
        {"no deletion", false, true, true, split + QStringList{"rename 12345.prc to Q.prc"} + log},
        {"deletion, no log file", true, true, false,
         split + QStringList{"unlink 12345.gpx", "rename 12345.prc to Q.prc", "dirsync"}},
        {"deletion alone", true, false, false, split + QStringList{"unlink 12345.gpx", "dirsync"}},
        {"split alone", false, false, false, split},
    };
    for (const bool anonymous : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(
                std::string(anonymous ? "files without a name: " : "named temporary files: ") +
                c.what);
            const ProjectFolder folder(QStringLiteral("12345"),
                                       HandMadeGpx::document("Q", cachesOf(3)));
            ProcessOptions options = allOptions(2);
            options.deleteSourceGPX = c.deleteSource;
            options.renamePRC = c.renamePrc;
            options.saveLog = c.saveLog;
            RecordingCalls calls;
            calls.noAnonymousFiles = !anonymous;
            const RunRecorder out = folder.run(options, calls);
            EXPECT_EQ(out.messages, QStringList());
            EXPECT_EQ(calls.calls, c.calls);
            // No temporary file is left, whichever kind was used.
            for (const QString& file : folder.files())
                EXPECT_FALSE(file.startsWith(u'.')) << file.toStdString();
        }
    }
}

TEST(Durability, ASyncThatFailsCountsAsAPartNotWrittenAndKeepsTheSource) {
    const std::vector<QByteArray> caches = cachesOf(3);
    const QStringList cacheLines = {"Cache #1 (C1) written to Q part 1.gpx",
                                    "Cache #2 (C2) written to Q part 2.gpx",
                                    "Cache #3 (C3) written to Q part 3.gpx"};
    const QString kept = "The GPX Source File 12345.gpx has been kept because a part file could "
                         "not be written.";
    const struct {
        const char* what;
        QString failSyncOf;
        QStringList messages;
        QStringList lines; // after the first
        QStringList files;
    } cases[] = {
        {"a part",
         "Q part 2.gpx",
         {"The text file could not be created. Q part 2.gpx: Input/output error."},
         cacheLines + QStringList{"Q part 2.gpx could not be written: Input/output error.",
                                  "Splitting stopped. 2 of 3 Caches processed. 2 parts generated "
                                  "with maximum file size of 2kB.",
                                  kept, "12345.prc has been renamed to Q.prc.",
                                  "Log File Log Q.txt has been created."},
         {"12345.gpx", "Log Q.txt", "Q part 1.gpx", "Q part 3.gpx", "Q.prc"}},
        {"the log file",
         "Log Q.txt",
         {"The text file could not be created. Log Q.txt: Input/output error."},
         cacheLines + QStringList{"Splitting complete. 3 Caches processed. 3 parts generated "
                                  "with maximum file size of 2kB.",
                                  "The GPX Source File 12345.gpx has been deleted.",
                                  "12345.prc has been renamed to Q.prc."},
         {"Q part 1.gpx", "Q part 2.gpx", "Q part 3.gpx", "Q.prc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", caches));
        RecordingCalls calls;
        calls.failSyncOf = c.failSyncOf;
        const RunRecorder out = folder.run(allOptions(2), calls);

        EXPECT_EQ(out.messages, c.messages);
        EXPECT_EQ(out.lines().mid(1), c.lines);
        EXPECT_TRUE(out.events.endsWith(QStringLiteral("CF")));
        // A file whose data may not be on the disk is not left to be taken for a whole one.
        EXPECT_EQ(folder.files(), c.files);
        EXPECT_TRUE(calls.calls.contains("unlink " + c.failSyncOf));
        EXPECT_EQ(calls.calls.contains("unlink 12345.gpx"), c.failSyncOf == "Log Q.txt");
        // The removal reaches the disk as well before the run ends.
        EXPECT_EQ(calls.calls.last(), QStringLiteral("dirsync"));
    }
}

TEST(Durability, ManyPartsAreSyncedAsTheSplitGoesOnAndAFailureThereStopsIt) {
    // Descriptors of written parts stay open until their sync; with many parts the oldest
    // are synced on the writer's thread while the split goes on, long after their writeback
    // started. A sync that failed there is found when the next batch is handed over, as part
    // 130 is put in place: no part after it is tried.
    const std::vector<QByteArray> caches = cachesOf(140);
    const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", caches));
    RecordingCalls calls;
    calls.failSyncOf = QStringLiteral("Q part 1.gpx");
    ProcessOptions options = allOptions(2);
    options.renamePRC = options.saveLog = false;
    const RunRecorder out = folder.run(options, calls);

    const qsizetype firstSync = calls.calls.indexOf("sync Q part 1.gpx");
    ASSERT_GE(firstSync, 0);
    EXPECT_GT(firstSync, calls.calls.indexOf("place Q part 65.gpx"));
    EXPECT_GE(calls.calls.indexOf("write Q part 130.gpx"), 0);
    EXPECT_EQ(calls.calls.indexOf("write Q part 131.gpx"), -1);
    EXPECT_EQ(out.messages,
              QStringList{"The text file could not be created. Q part 1.gpx: Input/output error."});
    const QStringList lines = out.lines();
    ASSERT_EQ(lines.size(), 1 + 130 + 3);
    EXPECT_EQ(lines.mid(130),
              (QStringList{"Cache #130 (C130) written to Q part 130.gpx",
                           "Q part 1.gpx could not be written: Input/output error.",
                           "Splitting stopped. 129 of 140 Caches processed. 129 parts generated "
                           "with maximum file size of 2kB.",
                           "The GPX Source File 12345.gpx has been kept because a part file "
                           "could not be written."}));
    EXPECT_FALSE(folder.has("Q part 1.gpx"));
    EXPECT_TRUE(folder.has("Q part 130.gpx"));
    EXPECT_TRUE(folder.has("12345.gpx"));
    EXPECT_EQ(folder.files().size(), 129 + 2);
}
