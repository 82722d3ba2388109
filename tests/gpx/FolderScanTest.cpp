// SPDX-License-Identifier: GPL-3.0-or-later
#include "PocketQueryFixture.h"
#include "ScanHelper.h"
#include "gpx/GpxDate.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Kind = ScanFact::Kind;

namespace {

// Each test gets its own temporary directory, removed when the test ends; make writes one pocket
// query folder from the spec into it and returns that folder's path, so cases sharing a test need
// distinct folder names.
class FolderScan : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString make(const PocketQuerySpec& pq) { return writePocketQuery(tmp.path(), pq); }
};

// The long form of the day the default fixture writes into its time element; tests compare
// FileDate facts against it rather than a literal, so they hold whatever form longDate gives.
const QString kSeptember21 = longDate(QDate(2005, 9, 21));

} // namespace

// With the default spec both files are present, and the scan gives the location, the two file
// labels, then the name, date and count read from the GPX. The default writes three caches into
// folder "12345", so the facts end in "My Query", September 21 and "3".
TEST_F(FolderScan, BothFilesGiveAllSixFactsInOrder) {
    const QString folder = make({});
    const ScanOutcome out = scanFolder(folder);
    ASSERT_EQ(out.error, QString());
    ASSERT_EQ(out.facts.size(), 6u);
    const Kind order[] = {Kind::Location,  Kind::GpxFile,  Kind::PrcFile,
                          Kind::QueryName, Kind::FileDate, Kind::CacheCount};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(out.facts[i].kind, order[i]);
    // The location fact is the folder's absolute path with a trailing slash.
    EXPECT_EQ(out.facts[0].text, QDir(folder).absolutePath() + u'/');
    EXPECT_EQ(out.facts[1].text, QStringLiteral("12345.gpx"));
    EXPECT_FALSE(out.facts[1].red);
    EXPECT_EQ(out.facts[2].text, QStringLiteral("12345.prc"));
    EXPECT_FALSE(out.facts[2].red);
    EXPECT_EQ(out.facts[3].text, QStringLiteral("My Query"));
    EXPECT_EQ(out.facts[4].text, kSeptember21);
    EXPECT_EQ(out.facts[5].text, QStringLiteral("3"));
    EXPECT_EQ(out.record->GCQueryName, QStringLiteral("My Query"));
    EXPECT_TRUE(out.record->hasUsableDocument());
    EXPECT_EQ(out.record->PRCFile.name(), QStringLiteral("12345.prc"));
}

// A missing file is not an error: its label fact turns red and reads "not found". The facts column
// shows the rule: three facts when no usable GPX is found, six only when one is, as in "only gpx",
// even though the PRC is missing there.
TEST_F(FolderScan, MissingFilesAreRedAndNotErrors) {
    const struct {
        const char* what;
        bool gpx, prc;
        QString gpxName;
        size_t facts;
    } cases[] = {
        {"only prc", false, true, {}, 3},
        {"only gpx", true, false, {}, 6},
        {"neither", false, false, {}, 3},
        {"gpx named after the query", true, true, QStringLiteral("My Query.gpx"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PocketQuerySpec pq;
        // The folder name comes from the case text, e.g. "only prc" becomes "only_prc", so every
        // case writes its own folder, and a found file is expected as "only_prc.gpx" or
        // "only_prc.prc".
        pq.folderName = QString::fromLatin1(c.what).replace(u' ', u'_');
        pq.withGpx = c.gpx;
        pq.withPrc = c.prc;
        pq.gpxFileName = c.gpxName;
        const ScanOutcome out = scanFolder(make(pq));
        EXPECT_EQ(out.error, QString());
        ASSERT_EQ(out.facts.size(), c.facts);
        // The GPX is looked for under the folder's name, so "My Query.gpx" in the last case is not
        // taken: that case shows "not found" and stops at three facts although a GPX exists.
        const bool gpxFound = c.gpx && c.gpxName.isEmpty();
        EXPECT_EQ(out.facts[1].red, !gpxFound);
        EXPECT_EQ(out.facts[1].text,
                  gpxFound ? pq.folderName + QStringLiteral(".gpx") : QStringLiteral("not found"));
        EXPECT_EQ(out.facts[2].red, !c.prc);
        EXPECT_EQ(out.facts[2].text,
                  c.prc ? pq.folderName + QStringLiteral(".prc") : QStringLiteral("not found"));
        // The record mirrors the facts: GPXFile and PRCFile stay empty exactly when their label is
        // red, and a document is kept only when the GPX was found.
        EXPECT_EQ(out.record->GPXFile.isEmpty(), !gpxFound);
        EXPECT_EQ(out.record->PRCFile.isEmpty(), !c.prc);
        EXPECT_EQ(out.record->hasUsableDocument(), gpxFound);
        // Without a GPX no query name is set and no document pointer is held.
        if (!gpxFound) {
            EXPECT_EQ(out.record->GCQueryName, QString());
            EXPECT_EQ(out.record->xdoc, nullptr);
        }
    }
}

TEST_F(FolderScan, CacheCountFollowsTheRootsChildren) {
    // Without a waypoint every child is header: no count below zero, however short it is.
    const struct {
        int header, caches;
        const char* expected;
    } cases[] = {{7, 500, "500"}, {7, 0, "0"}, {6, 0, "0"}, {5, 0, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        PocketQuerySpec pq;
        // The folder name carries both numbers, e.g. "count7_500", so the four cases do not
        // overwrite each other.
        pq.folderName = QStringLiteral("count%1_%2").arg(c.header).arg(c.caches);
        pq.headerChildren = c.header;
        pq.caches = c.caches;
        const ScanOutcome out = scanFolder(make(pq));
        EXPECT_EQ(out.error, QString());
        // Even with only five header children the name and time are still found, so only the count
        // changes between cases.
        EXPECT_EQ(out.text(Kind::QueryName), QStringLiteral("My Query"));
        EXPECT_EQ(out.text(Kind::FileDate), kSeptember21);
        EXPECT_EQ(out.text(Kind::CacheCount), QString::fromLatin1(c.expected));
    }
}

TEST_F(FolderScan, FewerThanFiveChildrenReadTheNameAndShowTheDayOfTheScan) {
    // No waypoint and no time: every child is header, the date takes its fallback.
    PocketQuerySpec pq;
    pq.headerChildren = 4;
    pq.caches = 0;
    const ScanOutcome out = scanFolder(make(pq));
    EXPECT_EQ(out.error, QString());
    ASSERT_EQ(out.facts.size(), 6u);
    EXPECT_EQ(out.facts[3].text, QStringLiteral("My Query"));
    // The date fallback is compared with longDate of scanMoment()'s date, the same formatting as
    // kSeptember21.
    EXPECT_EQ(out.facts[4].text, longDate(scanMoment().date()));
    EXPECT_EQ(out.facts[5].text, QStringLiteral("0"));
    EXPECT_TRUE(out.record->hasUsableDocument());
}

TEST_F(FolderScan, TheFirstWaypointEndsTheHeader) {
    // An extra first header element: the header grows by one, the name and time elements
    // are found wherever they stand, and the count stays that of the waypoints.
    QByteArray xml = pocketQueryXml({});
    // One extra element ahead of name makes the header eight children long, yet name, date and
    // count stay as in the default.
    xml.replace("<name>My Query</name>", "<extra>first</extra><name>My Query</name>");
    const QString folder = folderWithGpx(tmp.path(), xml);
    ScanOutcome out = scanFolder(folder);
    EXPECT_EQ(out.error, QString());
    EXPECT_EQ(out.text(Kind::QueryName), QStringLiteral("My Query"));
    EXPECT_EQ(out.text(Kind::FileDate), kSeptember21);
    EXPECT_EQ(out.text(Kind::CacheCount), QStringLiteral("3"));

    // A root with another name and the same layout reads the same.
    xml = pocketQueryXml({});
    // Renaming the root's start and end tags leaves the layout unchanged, so name and count still
    // come out as before.
    xml.replace("<gpx ", "<root ").replace("</gpx>", "</root>");
    writeFile(folder + QStringLiteral("/12345.gpx"), xml);
    out = scanFolder(folder);
    EXPECT_EQ(out.text(Kind::QueryName), QStringLiteral("My Query"));
    EXPECT_EQ(out.text(Kind::CacheCount), QStringLiteral("3"));

    // A comment before the first waypoint belongs to the header; one between waypoints goes
    // with the cache after it and is no cache of its own.
    xml = pocketQueryXml({});
    // QByteArray::replace changes every occurrence, so the comment lands before each of the three
    // waypoints: the first one in the header, the other two between caches, and the count must
    // stay 3.
    xml.replace("<wpt ", "<!-- a comment --><wpt ");
    writeFile(folder + QStringLiteral("/12345.gpx"), xml);
    out = scanFolder(folder);
    EXPECT_EQ(out.text(Kind::CacheCount), QStringLiteral("3"));
}

// Each header layout must give its name, date and count. A missing or empty name element falls
// back to the folder name "the_folder", and an unreadable time such as "soon" gives the scan's day
// instead of September 21.
TEST_F(FolderScan, EveryLayoutGivesItsNameDateAndCount) {
    using Header = PocketQuerySpec::Header;
    const QString scanDay = longDate(scanMoment().date());
    const struct {
        const char* what;
        Header header;
        bool withName;
        QString queryName;
        QString time;
        QString name, date;
    } cases[] = {
        {"earliest Pocket Query", Header::Classic, true, "My Query", {}, "My Query", kSeptember21},
        {"nine header children",
         Header::PocketQuery,
         true,
         "My Query",
         {},
         "My Query",
         kSeptember21},
        {"GPX 1.1 metadata", Header::Metadata, true, "My Query", {}, "My Query", kSeptember21},
        {"GPX 1.1 metadata without name",
         Header::Metadata,
         false,
         {},
         {},
         "the_folder",
         kSeptember21},
        {"GPX 1.0 time and bounds",
         Header::TimeAndBounds,
         false,
         {},
         {},
         "the_folder",
         kSeptember21},
        {"empty name element", Header::Classic, true, "", {}, "the_folder", kSeptember21},
        {"nine children, empty name",
         Header::PocketQuery,
         true,
         "",
         {},
         "the_folder",
         kSeptember21},
        {"metadata, unreadable time", Header::Metadata, true, "Q", "soon", "Q", scanDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the folder name "the_folder", so each gets a fresh temporary directory
        // instead of the fixture's shared one.
        QTemporaryDir dir;
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("the_folder");
        pq.header = c.header;
        pq.withName = c.withName;
        pq.queryName = c.queryName;
        // An empty time in the table keeps the spec's default time, the one that reads as
        // September 21.
        if (!c.time.isEmpty())
            pq.time = c.time;
        // 300 caches in every layout, so the expected count is "300" whatever the header looks
        // like.
        pq.caches = 300;
        const ScanOutcome out = scanFolder(writePocketQuery(dir.path(), pq));
        EXPECT_EQ(out.error, QString());
        ASSERT_EQ(out.facts.size(), 6u);
        EXPECT_EQ(out.text(Kind::QueryName), c.name);
        EXPECT_EQ(out.record->GCQueryName, c.name);
        EXPECT_EQ(out.text(Kind::FileDate), c.date);
        EXPECT_EQ(out.text(Kind::CacheCount), QStringLiteral("300"));
        EXPECT_TRUE(out.record->hasUsableDocument());
    }
}

// A name element that is empty, self-closed, holds only markup or only blanks, or is absent, gives
// the folder's name "12345", in the fact and in GCQueryName alike; date and count are unaffected.
TEST_F(FolderScan, ANameThatSaysNothingGivesTheFoldersName) {
    const struct {
        const char* what;
        QByteArray from, to;
    } cases[] = {
        {"empty", "<name>My Query</name>", "<name></name>"},
        {"self-closed", "<name>My Query</name>", "<name/>"},
        {"only markup inside", "<name>My Query</name>", "<name><b>x</b></name>"},
        {"only blanks", "<name>My Query</name>", "<name>  \n </name>"},
        {"none", "<name>My Query</name>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const ScanOutcome out =
            scanFolder(folderWithGpx(dir.path(), pocketQueryXml({}).replace(c.from, c.to)));
        EXPECT_EQ(out.error, QString());
        EXPECT_EQ(out.text(Kind::QueryName), QStringLiteral("12345"));
        EXPECT_EQ(out.record->GCQueryName, QStringLiteral("12345"));
        EXPECT_EQ(out.text(Kind::FileDate), kSeptember21);
        EXPECT_EQ(out.text(Kind::CacheCount), QStringLiteral("3"));
    }
}

TEST_F(FolderScan, IndentedAndCompactFormsGiveTheSameFacts) {
    PocketQuerySpec pretty;
    pretty.folderName = QStringLiteral("pretty");
    pretty.caches = 25;
    PocketQuerySpec compact = pretty;
    compact.folderName = QStringLiteral("compact");
    compact.pretty = false;
    const ScanOutcome a = scanFolder(make(pretty));
    const ScanOutcome b = scanFolder(make(compact));
    // Only facts 3 to 5 are compared, because the first three name the folders "pretty" and
    // "compact", which differ by design.
    ASSERT_EQ(a.facts.size(), 6u);
    ASSERT_EQ(b.facts.size(), 6u);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ(a.facts[i].text, b.facts[i].text);
    EXPECT_EQ(a.text(Kind::CacheCount), QStringLiteral("25"));
}

// Names with XML special and non-ASCII characters come back unchanged. A time with a fraction and
// a "-07:00" offset, or one at 23:30 UTC, still gives September 21, the date as written. Text that
// is no date gives the scan's day.
TEST_F(FolderScan, NameAndDateTexts) {
    const struct {
        QString name, time, expectedName, expectedDate;
    } cases[] = {
        {QStringLiteral("A & B"), QStringLiteral("2005-09-21T08:44:26.4576538-07:00"),
         QStringLiteral("A & B"), kSeptember21},
        {QStringLiteral("Müller – Café"), QStringLiteral("2005-09-21T23:30:00Z"),
         QStringLiteral("Müller – Café"), kSeptember21},
        {QStringLiteral("Q"), QStringLiteral("not a date"), QStringLiteral("Q"),
         longDate(scanMoment().date())},
    };
    int n = 0;
    for (const auto& c : cases) {
        PocketQuerySpec pq;
        // The counter gives folders names1, names2 and names3, so the three cases do not share a
        // folder.
        pq.folderName = QStringLiteral("names%1").arg(++n);
        pq.queryName = c.name;
        pq.time = c.time;
        const ScanOutcome out = scanFolder(make(pq));
        EXPECT_EQ(out.text(Kind::QueryName), c.expectedName);
        EXPECT_EQ(out.record->GCQueryName, c.expectedName);
        EXPECT_EQ(out.text(Kind::FileDate), c.expectedDate);
    }
}

// A document that cannot be parsed stops the scan with an error naming the file plus a case
// detail: the line of the mismatched tag (4), "no root element" for zero bytes, or "not a
// well-formed" for an unterminated file.
TEST_F(FolderScan, BrokenDocumentsStopTheScanWithAClearMessage) {
    const struct {
        const char* what;
        QByteArray content;
        QString mustMention;
    } cases[] = {
        {"not well-formed",
         "<?xml version=\"1.0\"?>\n<gpx>\n  <name>Q</name>\n  <desc>x</dsc>\n</gpx>",
         QStringLiteral("line 4")},
        {"zero bytes", QByteArray(), QStringLiteral("no root element")},
        {"unterminated", "<gpx><name>Q</name><desc>", QStringLiteral("not a well-formed")},
        {"binary", QByteArray("\x00\xff\x13\x37garbage\x01", 12), QStringLiteral("12345.gpx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const ScanOutcome out = scanFolder(folderWithGpx(dir.path(), c.content));
        EXPECT_TRUE(out.error.contains(QStringLiteral("12345.gpx"))) << out.error.toStdString();
        EXPECT_TRUE(out.error.contains(c.mustMention)) << out.error.toStdString();
        // Location and both file labels were shown before the failure; no GPX fact was.
        ASSERT_EQ(out.facts.size(), 3u);
        EXPECT_EQ(out.facts[1].text, QStringLiteral("12345.gpx"));
        EXPECT_EQ(out.facts[2].text, QStringLiteral("12345.prc"));
        // The record still names the GPX file, but holds no usable document.
        EXPECT_FALSE(out.record->GPXFile.isEmpty());
        EXPECT_FALSE(out.record->hasUsableDocument());
    }
}

TEST_F(FolderScan, AFolderNamedLikeTheGpxFileIsNotADocument) {
    // Not found, as any name that is no regular file, and the fact says what stands there.
    PocketQuerySpec pq;
    pq.withGpx = false;
    const QString folder = make(pq);
    // A directory takes the place where 12345.gpx would stand, since the spec wrote no GPX.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("12345.gpx")));
    const ScanOutcome out = scanFolder(folder);
    EXPECT_EQ(out.error, QString());
    ASSERT_EQ(out.facts.size(), 3u);
    EXPECT_EQ(out.facts[1].text, QStringLiteral("not found"));
    EXPECT_TRUE(out.facts[1].red);
    // The reason names the file and says what stands there, here a folder.
    EXPECT_EQ(out.facts[1].reason, QStringLiteral("12345.gpx is not a regular file (a folder)."));
    EXPECT_TRUE(out.record->GPXFile.isEmpty());
    EXPECT_FALSE(out.record->hasUsableDocument());
}
