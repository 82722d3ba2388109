// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/GpxLayout.h"
#include "PocketQueryFixture.h"
#include "gpx/GpxLoader.h"
#include "gpx/NodeChildren.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A document loaded as the scan loads it.
std::unique_ptr<pugi::xml_document> load(const QByteArray& xml) {
    // Writes the bytes to a temporary file and loads it with loadGpxDocument, the loader the scan
    // uses; the directory goes away when the function returns, after loading.
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("q.gpx"));
    writeFile(path, xml);
    return loadGpxDocument(FolderItem(path));
}

// The labels of all caches, from the first one on.
QStringList labelsOf(const GpxLayout& layout) {
    // Walks from firstCache through nextCache until a null node, collecting each cache's label in
    // document order.
    QStringList labels;
    for (pugi::xml_node c = layout.firstCache(); c; c = GpxLayout::nextCache(c))
        labels << GpxLayout::labelOf(c);
    return labels;
}

} // namespace

// The header is every root child before the first wpt child, comments, instructions and text
// included; from there on each element is a cache, whatever its name. Without a wpt every child is
// header and the count is 0. A direct name child wins over metadata's, while time falls back to
// metadata's, as "N" with "MT" shows.
TEST(GpxLayout, HeaderEndsAtTheFirstWaypoint) {
    const struct {
        const char* what;
        QByteArray xml;
        qsizetype header, caches;
        QString name, time;
        QStringList labels;
    } cases[] = {
        {"earliest Pocket Query",
         "<gpx><name>N</name><desc/><author/><email/><time>T</time><keywords/><bounds/>"
         "<wpt><time>t</time><name>A</name></wpt><wpt><time>t</time><name>B</name></wpt></gpx>",
         7,
         2,
         "N",
         "T",
         {"A", "B"}},
        {"nine header children",
         "<gpx><name>N</name><desc/><author/><email/><url/><urlname/><time>T</time><keywords/>"
         "<bounds/><wpt><time>t</time><name>A</name></wpt></gpx>",
         9,
         1,
         "N",
         "T",
         {"A"}},
        {"GPX 1.1 metadata",
         "<gpx><metadata><name>N</name><time>T</time><bounds/></metadata>"
         "<wpt><name>A</name></wpt><wpt><name>B</name></wpt></gpx>",
         1,
         2,
         "N",
         "T",
         {"A", "B"}},
        {"header name before metadata name",
         "<gpx><metadata><name>M</name><time>MT</time></metadata><name>N</name>"
         "<wpt><name>A</name></wpt></gpx>",
         2,
         1,
         "N",
         "MT",
         {"A"}},
        {"no name, no time", "<gpx><bounds/><wpt><name>A</name></wpt></gpx>", 1, 1, "", "", {"A"}},
        {"first waypoint first", "<gpx><wpt><name>A</name></wpt></gpx>", 0, 1, "", "", {"A"}},
        {"prefixes are ignored",
         "<g:gpx xmlns:g=\"urn:g\"><g:name>N</g:name><g:time>T</g:time>"
         "<g:wpt><g:desc>d</g:desc><g:name>A</g:name></g:wpt></g:gpx>",
         2,
         1,
         "N",
         "T",
         {"A"}},
        {"comments and a processing instruction named wpt stay in the header",
         "<gpx><!--c--><?wpt no?><name>N</name><!--wpt--><wpt><name>A</name></wpt></gpx>",
         4,
         1,
         "N",
         "",
         {"A"}},
        {"text opening the root counts as a header child",
         "<gpx>lead<name>N</name><wpt><name>A</name></wpt></gpx>",
         2,
         1,
         "N",
         "",
         {"A"}},
        {"every element from the first waypoint on is a cache, a comment is none",
         "<gpx><time>T</time><wpt><name>A</name></wpt><!--c--><rte><name>R</name></rte>"
         "<wpt><desc>d</desc><name>B</name></wpt><trk><name>K</name></trk><extensions/></gpx>",
         1,
         5,
         "",
         "T",
         {"A", "R", "B", "K", ""}},
        {"comments, instructions and text between and after caches are no caches",
         "<gpx><wpt><name>A</name></wpt><!--a--><?pi x?><!--b--><wpt><name>B</name></wpt>"
         "stray<wpt><name>C</name></wpt><!--after--><?end?></gpx>",
         0,
         3,
         "",
         "",
         {"A", "B", "C"}},
        {"labels without name element: child 1, or empty",
         "<gpx><wpt><time>t</time><desc>D</desc></wpt><wpt/><wpt><name/><desc>D</desc></wpt>"
         "</gpx>",
         0,
         3,
         "",
         "",
         {"D", "", ""}},
        {"no waypoint, seven children",
         "<gpx><name>N</name><a/><b/><c/><time>T</time><d/><e/></gpx>",
         7,
         0,
         "N",
         "T",
         {}},
        {"no waypoint: every child is header",
         "<gpx><name>N</name><a/><b/><c/><time>T</time><d/><e/><rte><n/><name>R</name></rte>"
         "<name>late</name></gpx>",
         9,
         0,
         "N",
         "T",
         {}},
        {"no waypoint, a name past the seventh child is the header name",
         "<gpx><a/><b/><c/><d/><e/><f/><g/><name>late</name></gpx>",
         8,
         0,
         "late",
         "",
         {}},
        {"no waypoint, today's nine header children",
         "<gpx><name>N</name><desc/><author/><email/><url/><urlname/><time>T</time><keywords/>"
         "<bounds/></gpx>",
         9,
         0,
         "N",
         "T",
         {}},
        {"no waypoint, fewer than seven",
         "<gpx><metadata><time>T</time></metadata><trk/></gpx>",
         2,
         0,
         "",
         "T",
         {}},
        {"GPX 1.1 track only",
         "<gpx version=\"1.1\"><metadata><name>N</name></metadata><trk><name>K</name><trkseg>"
         "<trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>",
         2,
         0,
         "N",
         "",
         {}},
        {"an HTML page",
         "<html><head><title>T</title></head><body><p>x</p></body></html>",
         2,
         0,
         "",
         "",
         {}},
        {"a wpt deeper down is no cache",
         "<gpx><rte><wpt><name>A</name></wpt></rte><extensions><wpt/></extensions></gpx>",
         2,
         0,
         "",
         "",
         {}},
        {"empty root", "<gpx/>", 0, 0, "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = load(c.xml);
        const GpxLayout layout(doc->document_element());
        // For "earliest Pocket Query" this is 7: name, desc, author, email, time, keywords and
        // bounds precede the first wpt.
        EXPECT_EQ(layout.headerLength(), c.header);
        EXPECT_EQ(layout.cacheCount(), c.caches);
        EXPECT_EQ(layout.queryName(), c.name);
        EXPECT_EQ(layout.timeText(), c.time);
        // Without a name element the label is child 1's text, so the first wpt gives "D". An empty
        // wpt gives "", and so does an empty name element even when a desc follows.
        EXPECT_EQ(labelsOf(layout), c.labels);
        // With caches, firstCache must be exactly the root child at the header's index, e.g. child
        // 7 in the earliest layout; without caches it is null.
        if (c.caches > 0)
            EXPECT_EQ(layout.firstCache(), childAt(doc->document_element(), c.header));
        else
            EXPECT_FALSE(layout.firstCache());
    }
}

// headerHoldsData is true when a track or route stands in the header, prefixed or not. It is false
// for name, time and bounds only, and when the track follows a wpt, because it then counts as a
// cache.
TEST(GpxLayout, RoutesAndTracksWithoutWaypointsStayInTheHeader) {
    const struct {
        const char* what;
        QByteArray xml;
        bool holdsData;
    } cases[] = {
        {"track only", "<gpx><metadata/><trk><name>K</name></trk></gpx>", true},
        {"route only, prefixed", "<g:gpx xmlns:g=\"urn:g\"><g:rte/></g:gpx>", true},
        {"header only", "<gpx><name>N</name><time>T</time><bounds/></gpx>", false},
        {"track after the first waypoint", "<gpx><wpt/><trk/></gpx>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = load(c.xml);
        const GpxLayout layout(doc->document_element());
        EXPECT_EQ(layout.headerHoldsData(), c.holdsData);
    }
}

// A layout over a null root reports no caches and no name or time node, and labelOf on a null node
// gives an empty string.
TEST(GpxLayout, NullRootHasNothing) {
    const GpxLayout layout{pugi::xml_node()};
    EXPECT_EQ(layout.cacheCount(), 0);
    EXPECT_FALSE(layout.firstCache());
    EXPECT_FALSE(layout.nameNode());
    EXPECT_FALSE(layout.timeNode());
    EXPECT_EQ(GpxLayout::labelOf(pugi::xml_node()), QString());
}

// Every header style the fixture writes, in both its plain and realistic forms, must be read back
// as built: header length from headerChildrenOf, five caches, the spec's time, and no name for
// TimeAndBounds.
TEST(GpxLayout, FixtureLayoutsAreReadAsWritten) {
    using Header = PocketQuerySpec::Header;
    for (const Header header :
         {Header::Classic, Header::PocketQuery, Header::Metadata, Header::TimeAndBounds}) {
        for (const bool realistic : {false, true}) {
            SCOPED_TRACE(int(header) * 2 + int(realistic));
            PocketQuerySpec pq;
            pq.header = header;
            pq.realistic = realistic;
            pq.caches = 5;
            pq.waypointTime = header != Header::TimeAndBounds;
            const auto doc = load(pocketQueryXml(pq));
            const GpxLayout layout(doc->document_element());
            EXPECT_EQ(layout.headerLength(), headerChildrenOf(pq));
            EXPECT_EQ(layout.cacheCount(), 5);
            EXPECT_EQ(layout.queryName(),
                      header == Header::TimeAndBounds ? QString() : pq.queryName);
            EXPECT_EQ(layout.timeText(), pq.time);
            QStringList expected;
            // Labels are expected in cache order, each built by cacheLabel for positions 1 to 5.
            for (int k = 1; k <= 5; ++k)
                expected << cacheLabel(pq, k);
            EXPECT_EQ(labelsOf(layout), expected);
        }
    }
}
