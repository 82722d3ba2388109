// SPDX-License-Identifier: GPL-3.0-or-later
#include "FailingWriteCalls.h"
#include "HandMadeGpx.h"
#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "RunFixtures.h"
#include "gpx/PartText.h"
#include "run/GpxSplitter.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Builds options that only split, with the given size in kilobytes as the part limit; renameGPX
// chooses the query name over the folder name for the parts.
ProcessOptions splitWith(std::int64_t kilobytes, bool renameGPX = false) {
    ProcessOptions o;
    o.splitGPX = true;
    o.maxFileSizeKB = kilobytes;
    o.renameGPX = renameGPX;
    return o;
}

// Cache labels C01, C02, ...
QString label(int k) {
    // Pads to two digits with zeros, so that 3 gives C03 and 12 gives C12; labels stay in order
    // when sorted as text.
    return QStringLiteral("C%1").arg(k, 2, 10, QLatin1Char('0'));
}

} // namespace

// The limit is K × 1024 − 1024 bytes, clamped at −1024 below. For example, 250 gives 256000 − 1024
// = 254976. The largest K whose product still fits 64 bits caps every K above it.
TEST(SplitLimit, IsOneKilobyteBelowTheSizeAndNeverOverflows) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t kilobytes;
        std::int64_t limit;
    } cases[] = {
        {250, 254976},
        {50, 50176},
        {1, 0},
        {0, -1024},
        {-5, -1024},
        {2097153, 2147483648}, // no longer fits 32 bits
        {kMax / 1024, (kMax / 1024) * 1024 - 1024},
        {kMax, (kMax / 1024) * 1024 - 1024},
        {std::numeric_limits<std::int64_t>::min(), -1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kilobytes);
        // SCOPED_TRACE names the failing K, because the loop runs every case under one test.
        EXPECT_EQ(GpxSplitter::limitFor(c.kilobytes), c.limit);
    }
}

TEST(SplitLimit, ACacheReachingExactlyTheLimitInBytesStartsTheNextPart) {
    // K = 2: L = 1024 bytes. The first cache takes 100 bytes; the second, filled with
    // characters of one to four bytes, brings the text to L - 1 bytes (stays) or to L
    // (moves on); the third is small. Counted in characters, every text here is far below L.
    const QString fillers[] = {QStringLiteral("a"), QStringLiteral("ü"), QStringLiteral("€"),
                               QString::fromUcs4(U"\U0001F600")};
    const struct {
        const char* what;
        // The 43 bytes subtracted when sizing the second cache are what an empty part takes,
        // header and footer, as the PartText test shows.
        int total;                           // bytes of header + first + second cache
        std::vector<std::vector<int>> parts; // cache numbers per part
    } cases[] = {
        {"L - 1 stays", 1023, {{1, 2}, {3}}},
        {"L moves on", 1024, {{1}, {2, 3}}},
    };
    // Every filler width is run, so that a limit counted in characters instead of UTF-8 bytes
    // would keep cache 2 in part 1 and fail the "L moves on" case.
    for (const QString& filler : fillers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(filler.toStdString() + ": " + c.what);
            const std::vector<QByteArray> caches = {
                HandMadeGpx::cacheOfBytes(label(1), 100, filler),
                HandMadeGpx::cacheOfBytes(label(2), c.total - 43 - 100, filler),
                HandMadeGpx::cacheOfBytes(label(3), 60, filler),
            };
            // The byte target only holds if cacheOfBytes hit it exactly with the wider fillers;
            // otherwise the boundary case would test nothing, so the test stops here.
            ASSERT_EQ(caches[1].size(), c.total - 43 - 100);
            const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", caches));
            const RunRecorder out = folder.run(splitWith(2));

            ASSERT_EQ(out.messages, QStringList());
            QStringList parts;
            for (size_t p = 0; p < c.parts.size(); ++p) {
                QByteArray expected = kHeader;
                for (const int k : c.parts[p])
                    expected += caches[size_t(k - 1)];
                expected += kFooter;
                const QString name = QStringLiteral("12345 part %1.gpx").arg(p + 1);
                parts << name;
                EXPECT_EQ(readFile(folder.file(name)), expected) << name.toStdString();
                // Each expected part stays under 2 KiB, the size the user asked for, even when a
                // part ends at exactly L.
                EXPECT_LT(expected.size(), 2 * 1024);
            }
            // The listing is sorted, so "12345 part N.gpx" comes before "12345.gpx" and the source
            // and .prc file remain beside the parts.
            EXPECT_EQ(folder.files(), parts + QStringList({"12345.gpx", "12345.prc"}));
            // Cache 3 is always written to the last part, which is part 2 in both cases.
            EXPECT_TRUE(out.lines().contains(
                QStringLiteral("Cache #3 (C03) written to 12345 part %1.gpx").arg(c.parts.size())));
        }
    }
}

TEST(Split, NoCachesGivesTwoLinesAndNoFile) {
    const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", {}));
    const RunRecorder out = folder.run(splitWith(250));
    const QString expected =
        QStringLiteral("Splitting file ") + QDir(folder.path()).absoluteFilePath("12345.gpx") +
        QStringLiteral(". 0 Caches found to process.\r"
                       "Splitting complete. 0 Caches processed. 0 parts generated with maximum "
                       "file size of 250kB.\r");
    EXPECT_EQ(out.log, expected);
    // No cache is ever tried here, so no progress value and no redraw event appear between start
    // and finish.
    EXPECT_EQ(out.events, QStringLiteral("SACF"));
    EXPECT_TRUE(out.progressValues.empty());
    EXPECT_EQ(folder.files(), (QStringList{"12345.gpx", "12345.prc"}));
}

TEST(Split, PartNames) {
    const struct {
        const char* what;
        QString folderName;
        QString queryName;
        bool renameGPX;
        int caches;
        // With L = 1024, three caches of 100 share one part, three of 300 need two, and ten of 600
        // take one part each.
        int cacheChars; // with K = 2 (L = 1024)
        QStringList parts;
    } cases[] = {
        {"one part after the folder", "12345", "My Query", false, 3, 100, {"12345 part 1.gpx"}},
        {"parts after the query",
         "12345",
         "My Query",
         true,
         3,
         300,
         {"My Query part 1.gpx", "My Query part 2.gpx"}},
        {"tenth part without leading zero",
         "12345",
         "My Query",
         false,
         10,
         600,
         {"12345 part 1.gpx", "12345 part 10.gpx", "12345 part 2.gpx", "12345 part 3.gpx",
          "12345 part 4.gpx", "12345 part 5.gpx", "12345 part 6.gpx", "12345 part 7.gpx",
          "12345 part 8.gpx", "12345 part 9.gpx"}},
        {"a dotted folder name", "a.b", "Q", false, 1, 100, {"a.b part 1.gpx"}},
        {"a folder named after a date",
         "PQ 2024.01.05",
         "Q",
         false,
         1,
         100,
         {"PQ 2024.01.05 part 1.gpx"}},
        {"forbidden characters of the query",
         "12345",
         "A/B: C?",
         true,
         1,
         100,
         {"A_B_ C_ part 1.gpx"}},
        {"a query name of '..' falls back to the folder",
         "12345",
         "..",
         true,
         1,
         100,
         {"12345 part 1.gpx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QByteArray> caches;
        for (int k = 1; k <= c.caches; ++k)
            caches.push_back(HandMadeGpx::cache(label(k), c.cacheChars));
        const ProjectFolder folder(c.folderName, HandMadeGpx::document(c.queryName, caches));
        const RunRecorder out = folder.run(splitWith(2, c.renameGPX));
        QStringList expected = c.parts;
        expected << c.folderName + ".gpx" << c.folderName + ".prc";
        // Sorted as text, "part 10" falls between "part 1" and "part 2"; the names themselves
        // carry no leading zero.
        expected.sort();
        EXPECT_EQ(folder.files(), expected);
        // The parent holds only the project folder, so no part escapes it, not even through a
        // query name holding "/" or "..".
        EXPECT_EQ(QDir(folder.parent()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{c.folderName});
        // The log names the files actually written.
        EXPECT_TRUE(
            out.lines().contains(QStringLiteral("Cache #1 (C01) written to ") + c.parts.first()));
    }
}

TEST(Split, ASourceWithoutDotStillGivesGpxParts) {
    // The scan only finds NAME.gpx, so the record is made by hand for this.
    const ProjectFolder folder(QStringLiteral("12345"),
                               HandMadeGpx::document("Q", {HandMadeGpx::cache(label(1), 100)}));
    ProjectPtr record = folder.scan();
    // The rename happens after the scan, so the record still points at the renamed file only
    // through the FolderItem set next.
    ASSERT_TRUE(QFile::rename(folder.file("12345.gpx"), folder.file("source")));
    record->GPXFile = FolderItem(folder.file("source"));
    NoSyncCalls calls;
    RunRecorder out;
    ProcessingRun::run(*record, splitWith(2), out, calls);
    EXPECT_EQ(folder.files(), (QStringList{"12345 part 1.gpx", "12345.prc", "source"}));
    EXPECT_EQ(out.lines().value(1), QStringLiteral("Cache #1 (C01) written to 12345 part 1.gpx"));
}

TEST(Split, ProgressIsSetBeforeEachCacheIsTried) {
    const struct {
        const char* what;
        int cacheChars; // with K = 2 (L = 1024)
        std::vector<int> values;
    } cases[] = {
        {"four caches in one part", 100, {25, 50, 75, 100}},
        // A refused cache sets its value again when the next part tries it.
        {"one cache per part", 600, {25, 50, 50, 75, 75, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QByteArray> caches;
        for (int k = 1; k <= 4; ++k)
            caches.push_back(HandMadeGpx::cache(label(k), c.cacheChars));
        const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", caches));
        const RunRecorder out = folder.run(splitWith(2));
        EXPECT_EQ(out.progressValues, c.values);
        // A redraw after every cache tried, a scroll to line 9999 after every cache line.
        EXPECT_EQ(out.events.count(u'R'), qsizetype(c.values.size()));
        // Scrolls count the written cache lines, four in both cases, not the attempts.
        EXPECT_EQ(std::count(out.scrollLines.begin(), out.scrollLines.end(), 9999), 4);
    }
}

TEST(Split, APartThatCannotBeWrittenStopsTheSplitAndIsReportedOnce) {
    std::vector<QByteArray> caches;
    for (int k = 1; k <= 3; ++k)
        caches.push_back(HandMadeGpx::cache(label(k), 600));
    const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", caches));
    ProcessOptions options = splitWith(2);
    options.deleteSourceGPX = true;
    FailingWriteCalls calls;
    // The second write is the one that fails, so part 1 is complete on disk and part 2 never
    // appears.
    FailingWriteCalls::failNthWrite(2);
    // Deleting the source is asked for, so this also checks that a failed part overrides that
    // option.
    const RunRecorder out = folder.run(options, calls);

    EXPECT_EQ(out.messages, QStringList{"The text file could not be created. 12345 part 2.gpx: "
                                        "No space left on device."});
    // No part after the failed one is tried.
    EXPECT_EQ(folder.files(), (QStringList{"12345 part 1.gpx", "12345.gpx", "12345.prc"}));
    EXPECT_EQ(readFile(folder.file("12345 part 1.gpx")), kHeader + caches[0] + kFooter);
    const QStringList lines = out.lines();
    // The "written to part 2" line is logged before the write fails, yet the summary counts only
    // the one cache that reached the disk.
    EXPECT_EQ(lines.mid(1),
              (QStringList{"Cache #1 (C01) written to 12345 part 1.gpx",
                           "Cache #2 (C02) written to 12345 part 2.gpx",
                           "12345 part 2.gpx could not be written: No space left on device.",
                           "Splitting stopped. 1 of 3 Caches processed. 1 parts generated with "
                           "maximum file size of 2kB.",
                           "The GPX Source File 12345.gpx has been kept because a part file "
                           "could not be written."}));
    // The message comes after the line that says why.
    EXPECT_EQ(out.linesAtMessage, std::vector<qsizetype>{4});
}

TEST(Split, LineOfCacheTwelve) {
    // Caches of 150 bytes and K = 2: six caches fill a part, so cache 12 ends part 2.
    std::vector<QByteArray> caches;
    for (int k = 1; k <= 15; ++k)
        caches.push_back(HandMadeGpx::cacheOfBytes(k == 12 ? QStringLiteral("GC1ABCD") : label(k),
                                                   150, QStringLiteral("ü")));
    const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("My Query", caches));
    const RunRecorder out = folder.run(splitWith(2, true));
    const QStringList lines = out.lines();
    ASSERT_GT(lines.size(), 12);
    EXPECT_EQ(lines[12], QStringLiteral("Cache #12 (GC1ABCD) written to My Query part 2.gpx"));
    EXPECT_EQ(lines[13], QStringLiteral("Cache #13 (C13) written to My Query part 3.gpx"));
    // Part 2 ends with cache 12, so the cache that fills a part stays in it when it falls below L.
    EXPECT_TRUE(readFile(folder.file("My Query part 2.gpx")).endsWith(caches[11] + kFooter));
}

TEST(Split, CachesWithoutLabelGetAnEmptyOne) {
    const std::vector<QByteArray> caches = {"<wpt/>", "<wpt><time>t</time></wpt>",
                                            "<wpt><time>t</time><name/></wpt>",
                                            "<!--no cache: it travels with the last-->"};
    const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", caches));
    const RunRecorder out = folder.run(splitWith(250));
    const QStringList lines = out.lines();
    // The five lines are start, three caches and the summary; the comment is counted as no cache
    // and gets no line.
    ASSERT_EQ(lines.size(), 5);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(lines[k], QStringLiteral("Cache #%1 () written to 12345 part 1.gpx").arg(k));
    // The trailing comment's bytes still land in the part, after cache 3 and before the footer.
    EXPECT_EQ(readFile(folder.file("12345 part 1.gpx")),
              kHeader + caches[0] + caches[1] + caches[2] + caches[3] + kFooter);
}

TEST(Split, ACacheTooLargeForAnyPartGetsOneOfItsOwn) {
    const struct {
        const char* what;
        std::int64_t kilobytes;
        std::vector<int> cacheChars;
        std::vector<std::vector<int>> parts;
        std::vector<int> oversized;
    } cases[] = {
        {"one large among small ones", 2, {100, 100, 1500, 100}, {{1, 2}, {3}, {4}}, {3}},
        {"exactly the limit alone", 2, {1024 - 43, 100}, {{1}, {2}}, {1}},
        {"K = 1: every cache", 1, {60, 60}, {{1}, {2}}, {1, 2}},
        {"K = 0: every cache", 0, {60, 60, 60}, {{1}, {2}, {3}}, {1, 2, 3}},
        {"negative K: every cache", -7, {60, 60}, {{1}, {2}}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QByteArray> caches;
        for (size_t k = 0; k < c.cacheChars.size(); ++k)
            caches.push_back(HandMadeGpx::cache(label(int(k + 1)), c.cacheChars[k]));
        const ProjectFolder folder(QStringLiteral("12345"), HandMadeGpx::document("Q", caches));
        const RunRecorder out = folder.run(splitWith(c.kilobytes));

        QStringList expectedLines;
        for (size_t p = 0; p < c.parts.size(); ++p) {
            const QString name = QStringLiteral("12345 part %1.gpx").arg(p + 1);
            QByteArray text = kHeader;
            for (const int k : c.parts[p]) {
                text += caches[size_t(k - 1)];
                expectedLines
                    << QStringLiteral("Cache #%1 (%2) written to %3").arg(k).arg(label(k), name);
                // The warning line follows the cache's own "written to" line, and only for caches
                // listed as oversized.
                if (std::find(c.oversized.begin(), c.oversized.end(), k) != c.oversized.end())
                    expectedLines << QStringLiteral(
                                         "Warning: Cache #%1 (%2) does not fit into a part "
                                         "of %3kB; it has been written on its own to %4.")
                                         .arg(k)
                                         .arg(label(k))
                                         .arg(c.kilobytes)
                                         .arg(name);
            }
            EXPECT_EQ(readFile(folder.file(name)), text + kFooter) << name.toStdString();
        }
        QStringList lines = out.lines();
        ASSERT_GE(lines.size(), 2);
        // The first and last lines are dropped, leaving the per-cache lines between the opening
        // line and the summary.
        lines.removeFirst();
        lines.removeLast();
        EXPECT_EQ(lines, expectedLines);
        // The folder holds one file per expected part plus the source and the .prc file.
        EXPECT_EQ(folder.files().size(), qsizetype(c.parts.size() + 2));
    }
}

TEST(PartText, CountsBytesOfUtf8) {
    // The size the user sets is that of the file: a character takes one to four bytes.
    const struct {
        const char* text;
        std::int64_t bytes;
    } cases[] = {
        {"", 43},
        {"abc", 46},
        {"M\xC3\xBCller", 50},      // ü: two bytes
        {"\xE2\x82\xAC", 46},       // €: three bytes
        {"x\xF0\x9F\x98\x80y", 49}, // an emoji: four bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PartText part;
        part.append(c.text);
        EXPECT_EQ(part.length(), c.bytes);
        EXPECT_EQ(part.caches(), 1);
        EXPECT_EQ(part.close(), kHeader + c.text + kFooter);
    }
    PartText part;
    part.append("abc");
    // restart drops the appended text and the cache count but keeps the 43 header and footer
    // bytes, so close still yields an empty, well-formed part.
    part.restart();
    EXPECT_EQ(part.caches(), 0);
    EXPECT_EQ(part.length(), 43);
    EXPECT_EQ(part.close(), kHeader + kFooter);
}
