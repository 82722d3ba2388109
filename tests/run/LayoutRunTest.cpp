// SPDX-License-Identifier: GPL-3.0-or-later
// GPX documents in every layout a user brings: the earliest and today's Pocket Queries,
// GPX 1.1 and GPX 1.0 of other programs, scanned and run with every option on.

#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "RunFixtures.h"
#include "gpx/FolderScan.h"
#include "gpx/GpxDate.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Passed to every scan. A document whose header has no time is dated by this moment, as the test
// for nameless headers expects.
const QDateTime kScanMoment(QDate(2026, 3, 4), QTime(12, 0));

// A waypoint with `name` as its first child and `padding` more characters in its description.
QByteArray waypoint(const QByteArray& name, int padding = 0) {
    // The name comes first so the run can label the cache by it. `padding` grows the description
    // by that many 'p' bytes: at 400, a cache is too large for several to share a 2 kB part.
    return "<wpt lat=\"47.1\" lon=\"8.2\"><name>" + name + "</name><desc>d" +
           QByteArray(padding, 'p') + "</desc></wpt>";
}

// A Pocket Query waypoint: time first, then the name.
QByteArray queryWaypoint(const QByteArray& name) {
    // The time precedes the name, as in the Pocket Query layouts.
    return "<wpt lat=\"47.1\" lon=\"8.2\"><time>2005-08-01T07:00:00</time><name>" + name +
           "</name><desc>d</desc><sym>Geocache</sym></wpt>";
}

// The document is head, then the caches, then tail, so the test knows every cache's exact bytes
// and can peel them off the parts in order.
struct Layout {
    const char* what;
    // The document up to the first cache, and what follows the last one.
    QByteArray head, tail;
    // Each cache's text, exactly as it stands in the document.
    std::vector<QByteArray> caches;
    // The part size limit given to allOptions: 250 keeps these documents in one part, and 2 forces
    // the padded layouts over several.
    std::int64_t kilobytes;
    // The facts expected.
    QString queryName;
    QDate date;
    // Held as text because it is compared with the scan's fact and spliced into log lines.
    QString count;
    // The label of each cache in the log.
    QStringList labels;
};

// The part files of a run, in the order of their numbers.
QStringList partsInOrder(const ProjectFolder& folder, const QString& base) {
    // Counts up from part 1 and stops at the first number missing, which gives numeric order
    // ("part 2" before "part 10") rather than the order of names.
    QStringList parts;
    for (int n = 1; folder.has(QStringLiteral("%1 part %2.gpx").arg(base).arg(n)); ++n)
        parts << QStringLiteral("%1 part %2.gpx").arg(base).arg(n);
    return parts;
}

} // namespace

// Each layout is scanned, run, and then checked for its part contents, its log lines and the files
// left in the folder.
TEST(LayoutRun, EveryLayoutGivesItsFactsLogAndEveryCacheOnceInOrder) {
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // The comments and instructions of "Between" are part of the next cache's bytes, and the
    // trailing one is part of the last cache's, so the byte comparison below proves they move with
    // it. The extensions element has no name, so its label is empty.
    const Layout layouts[] = {
        {"earliest Pocket Query: seven header children",
         decl + "<gpx><name>My Query</name><desc>d</desc><author>a</author><email>e</email>"
                "<time>2005-09-21T08:44:26.4576538-07:00</time><keywords>k</keywords><bounds/>",
         "</gpx>",
         {queryWaypoint("GC1001"), queryWaypoint("GC1002"), queryWaypoint("GC1003")},
         250,
         "My Query",
         QDate(2005, 9, 21),
         "3",
         {"GC1001", "GC1002", "GC1003"}},
        {"today's Pocket Query: nine header children",
         decl + "<gpx version=\"1.0\" creator=\"Pocket Query\"><name>Today</name>"
                "<desc>d</desc><author>a</author><email>e</email><url>http://x.invalid</url>"
                "<urlname>x</urlname><time>2024-11-30T23:10:00Z</time><keywords>k</keywords>"
                "<bounds minlat=\"1\" minlon=\"2\" maxlat=\"3\" maxlon=\"4\"/>",
         "</gpx>",
         {queryWaypoint("GC2001")},
         250,
         "Today",
         QDate(2024, 11, 30),
         "1",
         {"GC2001"}},
        {"GPX 1.1 with metadata and name",
         decl + "<gpx version=\"1.1\" creator=\"x\"><metadata><name>Meta</name><desc>d</desc>"
                "<time>2021-06-30T10:00:00Z</time><bounds/></metadata>",
         "</gpx>",
         {waypoint("W1"), waypoint("W2"), waypoint("W3"), waypoint("W4"), waypoint("W5"),
          waypoint("W6"), waypoint("W7")},
         250,
         "Meta",
         QDate(2021, 6, 30),
         "7",
         {"W1", "W2", "W3", "W4", "W5", "W6", "W7"}},
        {"GPX 1.1 with metadata without name",
         decl + "<gpx version=\"1.1\" creator=\"x\"><metadata><time>2021-07-01T00:00:00</time>"
                "<bounds/></metadata>",
         "</gpx>",
         {waypoint("W1"), waypoint("W2"), waypoint("W3"), waypoint("W4"), waypoint("W5"),
          waypoint("W6"), waypoint("W7")},
         250,
         "12345",
         QDate(2021, 7, 1),
         "7",
         {"W1", "W2", "W3", "W4", "W5", "W6", "W7"}},
        {"GPX 1.0 with only time and bounds",
         decl + "<gpx version=\"1.0\" creator=\"Another Program\">"
                "<time>2019-04-01T12:00:00Z</time><bounds/>",
         "</gpx>",
         {waypoint("N1"), waypoint("N2"), waypoint("N3"), waypoint("N4"), waypoint("N5"),
          waypoint("N6")},
         250,
         "12345",
         QDate(2019, 4, 1),
         "6",
         {"N1", "N2", "N3", "N4", "N5", "N6"}},
        {"a header with comments",
         decl + "<gpx><!-- written by hand --><name>Commented</name><!-- when: -->"
                "<time>2010-02-03T04:05:06</time><?stylesheet x?><!-- caches follow -->",
         "</gpx>",
         {queryWaypoint("C1"), queryWaypoint("C2")},
         250,
         "Commented",
         QDate(2010, 2, 3),
         "2",
         {"C1", "C2"}},
        {"comments and instructions between the caches travel with the next one",
         decl + "<gpx><name>Between</name><time>2011-01-01T00:00:00</time>",
         "</gpx>",
         {waypoint("B1", 400), "<!-- day two -->" + waypoint("B2", 400),
          "<?note x?><!-- a --><!-- b -->" + waypoint("B3", 400) + "<!-- the end -->"},
         2,
         "Between",
         QDate(2011, 1, 1),
         "3",
         {"B1", "B2", "B3"}},
        {"waypoints, then a route and a track, over several parts",
         decl + "<gpx version=\"1.1\"><metadata><name>Mixed</name>"
                "<time>2015-05-05T05:05:05Z</time></metadata>",
         "</gpx>",
         {waypoint("A", 400), waypoint("B", 400),
          "<rte><name>Route</name><rtept lat=\"1\" lon=\"2\"/><desc>" + QByteArray(300, 'r') +
              "</desc></rte>",
          "<trk><name>Track</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>",
          "<extensions><x>" + QByteArray(500, 'e') + "</x></extensions>"},
         2,
         "Mixed",
         QDate(2015, 5, 5),
         "5",
         {"A", "B", "Route", "Track", ""}},
    };

    for (const Layout& c : layouts) {
        SCOPED_TRACE(c.what);
        // Keeps the labels table in step with the caches, since a short table would otherwise
        // yield empty labels silently through value().
        ASSERT_EQ(c.labels.size(), qsizetype(c.caches.size()));
        QByteArray document = c.head;
        for (const QByteArray& cache : c.caches)
            document += cache;
        document += c.tail;
        // The folder is named 12345, and its source and .prc are named to match. A document
        // without a name therefore falls back to "12345".
        const ProjectFolder folder(QStringLiteral("12345"), document);

        // The six facts.
        auto record = std::make_shared<project>();
        const FolderItem item(folder.path());
        record->name = item.name();
        record->path = item.absolutePath();
        QStringList facts;
        // The callback collects the facts in order: folder path, GPX file, .prc file, query name,
        // long date and cache count.
        ASSERT_NO_THROW(scanProject(
            *record, [&](const ScanFact& f) { facts << f.text; }, kScanMoment));
        EXPECT_EQ(facts, (QStringList{item.absolutePath(), "12345.gpx", "12345.prc", c.queryName,
                                      longDate(c.date), c.count}));

        NoSyncCalls calls;
        RunRecorder out;
        ProcessingRun::run(*record, allOptions(c.kilobytes), out, calls);
        // A clean run reports nothing in `messages`; all its output goes to the log lines.
        EXPECT_EQ(out.messages, QStringList());

        // Every cache exactly once, in order: the parts, read in the order of their numbers,
        // take the caches one after the other, and nothing else.
        const QStringList parts = partsInOrder(folder, c.queryName);
        ASSERT_FALSE(parts.isEmpty());
        std::vector<QString> partOf;
        for (const QString& part : parts) {
            const QByteArray text = readFile(folder.file(part));
            ASSERT_TRUE(text.startsWith(kHeader)) << part.toStdString();
            ASSERT_TRUE(text.endsWith(kFooter)) << part.toStdString();
            QByteArray body =
                text.mid(kHeader.size(), text.size() - kHeader.size() - kFooter.size());
            // A part holding no cache at all fails here.
            ASSERT_FALSE(body.isEmpty()) << part.toStdString();
            // Strips the expected caches from the front of the body in table order. `partOf[k]`
            // ends up naming the part that holds cache k, and it feeds the expected log.
            while (!body.isEmpty()) {
                // Bytes left after the last expected cache fail here instead of indexing past the
                // table.
                ASSERT_LT(partOf.size(), c.caches.size()) << part.toStdString();
                const QByteArray& next = c.caches[partOf.size()];
                ASSERT_TRUE(body.startsWith(next))
                    << part.toStdString() << ": cache " << partOf.size() + 1;
                body.remove(0, next.size());
                partOf.push_back(part);
            }
        }
        EXPECT_EQ(partOf.size(), c.caches.size());
        // At 2 kB the padded caches cannot all fit in one part, so a single part would mean the
        // limit was ignored.
        if (c.kilobytes == 2) {
            EXPECT_GT(parts.size(), 1);
        }

        // The log: each cache under its label in the part that holds it; the source is
        // deleted only after every part was written.
        QStringList expected = {"Splitting file " + folder.file("12345.gpx") + ". " + c.count +
                                " Caches found to process."};
        // The log numbers caches from 1, so k+1 is used. The label comes through value(), which
        // gives the empty label of the extensions element.
        for (size_t k = 0; k < partOf.size(); ++k)
            expected << QStringLiteral("Cache #%1 (%2) written to %3")
                            .arg(k + 1)
                            .arg(c.labels.value(qsizetype(k)), partOf[k]);
        // The part count in the summary must equal the number of parts found on disk.
        expected << "Splitting complete. " + c.count + " Caches processed. " +
                        QString::number(parts.size()) +
                        " parts generated with maximum file size of " +
                        QString::number(c.kilobytes) + "kB."
                 << "The GPX Source File 12345.gpx has been deleted."
                 // A document without a name goes by the folder's, the .prc file's already.
                 << (c.queryName == "12345"
                         ? QStringLiteral("12345.prc already has the name of the Pocket Query.")
                         : "12345.prc has been renamed to " + c.queryName + ".prc.")
                 << "Log File Log " + c.queryName + ".txt has been created.";
        EXPECT_EQ(out.lines(), expected);

        // After the run the folder holds only the parts, the renamed .prc and the log; the source
        // is gone.
        QStringList files = parts;
        files << c.queryName + ".prc"
              << "Log " + c.queryName + ".txt";
        files.sort();
        EXPECT_EQ(folder.files(), files);
    }
}

// Covers documents whose header has neither a name nor a time.
TEST(LayoutRun, AHeaderWithoutNameIsReadUnderTheFoldersName) {
    // Such documents once stopped the scan; now the folder's name stands in, and a run
    // writes what follows the header and no more.
    const struct {
        const char* what;
        QByteArray document;
        QString count;
        // An empty `partText` means no part is expected at all.
        QByteArray partText; // empty: no part
    } cases[] = {
        {"a root with only comments", "<gpx><!-- a --><!-- b --></gpx>", "0", {}},
        {"a header of comments", "<gpx>" + QByteArray("<!-- h -->").repeated(7) + "<wpt/></gpx>",
         "1", kHeader + "<wpt/>" + kFooter},
        {"an empty root", "<gpx/>", "0", {}},
    };
    // In "a header of comments" the seven comments stand where seven header children would be. The
    // lone <wpt/> is the only cache, and the part gets the standard kHeader, not the source's
    // comments.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder(QStringLiteral("12345"), c.document);
        auto record = std::make_shared<project>();
        const FolderItem item(folder.path());
        record->name = item.name();
        record->path = item.absolutePath();
        QStringList facts;
        ASSERT_NO_THROW(scanProject(
            *record, [&](const ScanFact& f) { facts << f.text; }, kScanMoment));
        // With no name the folder's name is used, and with no time the date of kScanMoment.
        EXPECT_EQ(facts, (QStringList{item.absolutePath(), "12345.gpx", "12345.prc", "12345",
                                      longDate(kScanMoment.date()), c.count}));
        // A document with zero caches is still usable, so the run below goes ahead.
        EXPECT_TRUE(record->hasUsableDocument());

        NoSyncCalls calls;
        RunRecorder out;
        ProcessingRun::run(*record, allOptions(250), out, calls);
        const QStringList lines = out.lines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), "Splitting file " + folder.file("12345.gpx") + ". " + c.count +
                                     " Caches found to process.");
        EXPECT_EQ(folder.has("12345 part 1.gpx"), !c.partText.isEmpty());
        if (!c.partText.isEmpty()) {
            EXPECT_EQ(readFile(folder.file("12345 part 1.gpx")), c.partText);
        }
        EXPECT_FALSE(folder.has("12345 part 2.gpx"));
    }
}

// Without a waypoint, routes and tracks are header and no part is written.
TEST(LayoutRun, WithoutAWaypointEveryChildIsHeaderAndNoneACache) {
    // Routes and tracks count as caches only after a waypoint: without one, the document
    // holds no cache, no part is written, and the source, tracks and all, stays.
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Eight named tracks under GPX 1.1 metadata, with no waypoint anywhere.
    QByteArray tracks = "<gpx version=\"1.1\"><metadata><name>Tracks</name></metadata>";
    for (int n = 1; n <= 8; ++n)
        tracks += "<trk><name>T" + QByteArray::number(n) + "</name></trk>";
    tracks += "</gpx>";
    const struct {
        const char* what;
        QByteArray document;
        QString queryName;
    } cases[] = {
        {"routes and tracks after an early header",
         decl + "<gpx><name>Routes</name><desc/><author/><email/><time>2012-12-12T00:00:00</time>"
                "<keywords/><bounds/><rte><name>R1</name></rte><trk><name>T1</name></trk></gpx>",
         "Routes"},
        {"today's header and no cache",
         decl + "<gpx><name>Empty</name><desc/><author/><email/><url/><urlname/>"
                "<time>2026-01-01T00:00:00</time><keywords/><bounds/></gpx>",
         "Empty"},
        {"tracks alone (GPX 1.1)", tracks, "Tracks"},
        {"another document altogether", "<html><head/><body><p>x</p><p>y</p></body></html>",
         "12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder(QStringLiteral("12345"), c.document);
        auto record = std::make_shared<project>();
        const FolderItem item(folder.path());
        record->name = item.name();
        record->path = item.absolutePath();
        QStringList facts;
        ASSERT_NO_THROW(scanProject(
            *record, [&](const ScanFact& f) { facts << f.text; }, kScanMoment));
        // Index 3 is the query name and index 5 the cache count. value() yields an empty string
        // instead of failing when fewer facts arrive.
        EXPECT_EQ(facts.value(3), c.queryName);
        EXPECT_EQ(facts.value(5), "0");

        NoSyncCalls calls;
        RunRecorder out;
        // With zero caches the run is not complete, and the source is kept rather than deleted.
        const RunResult result = ProcessingRun::run(*record, allOptions(250), out, calls);
        const QStringList lines = out.lines();
        EXPECT_EQ(lines.value(0),
                  "Splitting file " + folder.file("12345.gpx") + ". 0 Caches found to process.");
        EXPECT_EQ(lines.value(1), "Splitting complete. 0 Caches processed. 0 parts generated "
                                  "with maximum file size of 250kB.");
        EXPECT_EQ(lines.value(2), "The GPX Source File 12345.gpx has been kept because it holds "
                                  "no caches.");
        EXPECT_TRUE(folder.has("12345.gpx"));
        // No part is written under the query's name, even for the html document, which falls back
        // to "12345".
        EXPECT_FALSE(folder.has(c.queryName + " part 1.gpx"));
        EXPECT_FALSE(result.complete());
    }
}
