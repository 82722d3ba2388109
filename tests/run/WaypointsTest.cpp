// SPDX-License-Identifier: GPL-3.0-or-later
// The additional waypoints of NAME-wpts.gpx travel beside their caches: each right after its
// cache in the part that holds it, a cache and its waypoints never parted, those without a
// cache after the last one; off, nothing changes; the waypoints' file goes with the source
// only when every waypoint is on the disk.

#include "FailingWriteCalls.h"
#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "gpx/AdditionalWaypoints.h"
#include "gpx/GpxLayout.h"
#include "run/GpxSplitter.h"
#include "run/ProcessingRun.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>
#include <sstream>

namespace {

ProcessOptions withWaypoints(std::int64_t kilobytes) {
    ProcessOptions o;
    o.splitGPX = true;
    o.maxFileSizeKB = kilobytes;
    o.includeWaypoints = true;
    return o;
}

// The labels of a part's elements, in order; a part that does not parse gives one entry
// saying so.
QStringList labelsOf(const QByteArray& bytes) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), std::size_t(bytes.size())))
        return {QStringLiteral("<not well-formed>")};
    QStringList labels;
    for (pugi::xml_node e = doc.document_element().first_child(); e; e = e.next_sibling())
        if (e.type() == pugi::node_element)
            labels << GpxLayout::labelOf(e);
    return labels;
}

struct Shape {
    const char* what;
    std::int64_t kilobytes;
    PocketQuerySpec pq;
};

Shape shape(const char* what, std::int64_t kilobytes, int caches, int perCacheMax, int alone,
            bool reversed) {
    PocketQuerySpec pq;
    pq.header = PocketQuerySpec::Header::PocketQuery;
    pq.realistic = true;
    pq.caches = caches;
    pq.waypointsPerCacheMax = perCacheMax;
    pq.waypointsWithoutCache = alone;
    pq.waypointsReversed = reversed;
    return {what, kilobytes, pq};
}

} // namespace

TEST(Waypoints, KeyDropsTheTwoCharacterPrefix) {
    const struct {
        const char* label;
        const char* key;
    } cases[] = {
        {"GC1AB2C", "1AB2C"},
        {"PK1AB2C", "1AB2C"},
        {"S11AB2C", "1AB2C"},
        {"GCX", "X"},
        {"GC", ""},
        {"P", ""},
        {"", ""},
        {" FN12 ", "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdditionalWaypoints::keyOf(QString::fromLatin1(c.label)),
                  QString::fromLatin1(c.key))
            << c.label;
}

// Whatever the shape: every cache and every waypoint once, each waypoint right after its own
// cache (in its file's order), those without a cache after the last cache in their file's
// order, a cache and its waypoints in one part, every part well-formed and below the limit
// unless it holds one unit alone.
TEST(Waypoints, EachWaypointFollowsItsCacheInItsPart) {
    const Shape shapes[] = {
        shape("0 to 3 waypoints a cache, K = 50", 50, 150, 3, 0, false),
        shape("listed from the last cache to the first, some without a cache", 60, 90, 4, 5, true),
        shape("many waypoints with digit prefixes", 50, 40, 14, 2, false),
        // Units of up to 40 waypoints (about 14 kB) beside a limit of 15 kB: some go alone.
        shape("a cache with many waypoints near the limit", 16, 45, 40, 0, false),
        shape("no cache has waypoints, all are without", 50, 30, 0, 12, false),
        shape("no caches at all", 50, 0, 0, 4, false),
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        const ProjectFolder folder(s.pq);
        const RunRecorder out = folder.run(withWaypoints(s.kilobytes));
        const std::int64_t limit = GpxSplitter::limitFor(s.kilobytes);

        // The order the parts must hold, and where each unit starts.
        QStringList expected;
        std::map<QString, int> unitOf;
        int units = 0;
        int beside = 0;
        for (int k = 1; k <= s.pq.caches; ++k) {
            expected << cacheLabel(s.pq, k);
            unitOf[expected.last()] = ++units;
            for (const QString& w : waypointLabels(s.pq, k)) {
                expected << w;
                unitOf[w] = units;
                ++beside;
            }
        }
        const QStringList alone = waypointLabelsWithoutCache(s.pq);
        for (const QString& w : alone) {
            expected << w;
            unitOf[w] = ++units;
        }

        QStringList got;
        for (const QString& part : folder.parts()) {
            const QByteArray bytes = readFile(part);
            const QStringList labels = labelsOf(bytes);
            ASSERT_FALSE(labels.isEmpty()) << part.toStdString();
            ASSERT_NE(labels.front(), QStringLiteral("<not well-formed>")) << part.toStdString();
            // A part starts a unit: no waypoint is parted from its cache.
            EXPECT_TRUE(got.isEmpty() || unitOf[got.last()] != unitOf[labels.front()])
                << part.toStdString();
            const bool oneUnit = unitOf[labels.front()] == unitOf[labels.last()];
            EXPECT_TRUE(bytes.size() < limit + 6 || oneUnit)
                << part.toStdString() << " " << bytes.size();
            // A cache that goes alone because of its waypoints is said to.
            if (bytes.size() >= limit + 6 && labels.size() > 1 &&
                unitOf[labels.front()] <= s.pq.caches) {
                EXPECT_TRUE(out.log.contains(u'(' + labels.front() +
                                             QStringLiteral(") with its additional waypoints does "
                                                            "not fit into a part of")))
                    << labels.front().toStdString();
            }
            got += labels;
        }
        EXPECT_EQ(got, expected);

        QString line = QString::number(beside) +
                       QStringLiteral(" additional waypoints placed beside their caches");
        if (!alone.isEmpty())
            line += QStringLiteral("; %1 without their caches in the query placed after the "
                                   "last cache")
                        .arg(alone.size());
        EXPECT_TRUE(out.lines().contains(line + u'.')) << out.log.toStdString();
    }
}

// Off, or without a waypoints' file, the parts are exactly those of today; on, the caches'
// bytes are those of today with the waypoints' bytes between them, each waypoint declaring
// the namespaces of its own file.
TEST(Waypoints, OffChangesNothingAndOnOnlyAddsTheWaypoints) {
    PocketQuerySpec plain = shape("", 0, 60, 0, 0, false).pq;
    PocketQuerySpec with = shape("", 0, 60, 3, 2, false).pq;
    const ProjectFolder without(plain);
    const ProjectFolder beside(with);
    ProcessOptions off = withWaypoints(50);
    off.includeWaypoints = false;
    without.run(off);
    beside.run(off);
    const QStringList before = without.parts();
    ASSERT_GT(before.size(), 2);
    ASSERT_EQ(beside.parts().size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(readFile(before[i]), readFile(beside.parts()[i])) << i;

    // On, a part without the waypoints' elements is the same text as the caches alone.
    const ProjectFolder again(with);
    again.run(withWaypoints(1000));
    const QStringList on = again.parts();
    ASSERT_EQ(on.size(), 1);
    pugi::xml_document doc;
    const QByteArray bytes = readFile(on.front());
    ASSERT_TRUE(doc.load_buffer(bytes.constData(), std::size_t(bytes.size())));
    int waypoints = 0;
    for (pugi::xml_node e = doc.document_element().first_child(); e;) {
        const pugi::xml_node next = e.next_sibling();
        if (!GpxLayout::labelOf(e).startsWith(QStringLiteral("GC"))) {
            EXPECT_STREQ(e.attribute("xmlns").value(), "http://www.topografix.com/GPX/1/0");
            EXPECT_TRUE(e.child("type"));
            ++waypoints;
            doc.document_element().remove_child(e);
        }
        e = next;
    }
    int expectedWaypoints = int(waypointLabelsWithoutCache(with).size());
    for (int k = 1; k <= with.caches; ++k)
        expectedWaypoints += int(waypointLabels(with, k).size());
    EXPECT_EQ(waypoints, expectedWaypoints);
    // The caches alone, as a folder without the waypoints' file has them with the option on.
    const ProjectFolder whole(plain);
    whole.run(withWaypoints(1000));
    std::ostringstream text;
    doc.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    std::ostringstream reference;
    pugi::xml_document ref;
    const QByteArray refBytes = readFile(whole.parts().front());
    ASSERT_TRUE(ref.load_buffer(refBytes.constData(), std::size_t(refBytes.size())));
    ref.save(reference, "", pugi::format_raw | pugi::format_no_declaration);
    EXPECT_EQ(text.str(), reference.str());
}

// Deleting the source: with the waypoints placed and read back, both files go; a part that
// holds waypoints and cannot be written keeps both; not asked for, the waypoints' file stays.
TEST(Waypoints, TheWaypointsFileGoesWithTheSourceOnlyWhenEveryWaypointIsOnTheDisk) {
    const PocketQuerySpec pq = shape("", 0, 80, 3, 3, false).pq;
    const struct {
        const char* what;
        bool include;
        int failNthWrite;
        // The waypoints' file holds a route before its first waypoint, or is no GPX document.
        const char* header;
        bool sourceGone;
        bool waypointsGone;
        const char* line;
    } cases[] = {
        {"every waypoint written", true, 0, nullptr, true, true,
         "The Additional Waypoints File 12345-wpts.gpx has been deleted."},
        {"a route in the waypoints' header", true, 0, "<rte><name>Loop</name></rte>", false, false,
         "The GPX Source File 12345.gpx has been kept, and so has 12345-wpts.gpx, because "
         "12345-wpts.gpx holds routes or tracks, or is no GPX document, so not all of it is in "
         "the part files."},
        {"a part with waypoints fails", true, 2, nullptr, false, false,
         "The GPX Source File 12345.gpx has been kept because a part file could not be "
         "written."},
        {"the last part, with those without a cache, fails", true, -1, nullptr, false, false,
         "The GPX Source File 12345.gpx has been kept because a part file could not be "
         "written."},
        {"waypoints not asked for", false, 0, nullptr, true, false,
         "The GPX Source File 12345.gpx has been deleted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProjectFolder folder(pq);
        if (c.header) {
            QByteArray text = waypointsXml(pq);
            text.insert(text.indexOf("<wpt"), c.header);
            writeFile(folder.file(QStringLiteral("12345-wpts.gpx")), text);
        }
        ProcessOptions options = withWaypoints(50);
        options.includeWaypoints = c.include;
        options.deleteSourceGPX = true;
        int fail = c.failNthWrite;
        if (fail < 0) {
            // The number of parts of a run that writes them all.
            const ProjectFolder probe(pq);
            probe.run(options);
            fail = int(probe.parts().size());
            ASSERT_GT(fail, 2);
        }
        FailingWriteCalls calls;
        FailingWriteCalls::failNthWrite(fail);
        const RunRecorder out = folder.run(options, calls);
        FailingWriteCalls::failNthWrite(0);
        EXPECT_EQ(!folder.has(QStringLiteral("12345.gpx")), c.sourceGone);
        EXPECT_EQ(!folder.has(QStringLiteral("12345-wpts.gpx")), c.waypointsGone);
        EXPECT_TRUE(out.lines().contains(QString::fromUtf8(c.line))) << out.log.toStdString();
    }
}

namespace {

// Calls through which the waypoints' file is replaced by a larger one just before the run
// looks at it for the deletion, as a new download unzipped over it would.
class WaypointsReplacedCalls : public NoSyncCalls {
public:
    explicit WaypointsReplacedCalls(QString path) : m_path(std::move(path)) {}
    int statAt(int folder, const QString& name, struct stat& status) override {
        if (name == QStringLiteral("12345-wpts.gpx") && !m_done) {
            m_done = true;
            QFile file(m_path);
            if (file.open(QIODevice::Append))
                file.write("<!-- a later download -->\n");
        }
        return NoSyncCalls::statAt(folder, name, status);
    }

private:
    QString m_path;
    bool m_done = false;
};

} // namespace

TEST(Waypoints, AWaypointsFileChangedSinceItWasReadKeepsBothSources) {
    const ProjectFolder folder(shape("", 0, 30, 2, 1, false).pq);
    ProcessOptions options = withWaypoints(50);
    options.deleteSourceGPX = true;
    WaypointsReplacedCalls calls(folder.file(QStringLiteral("12345-wpts.gpx")));
    const RunRecorder out = folder.run(options, calls);
    EXPECT_TRUE(folder.has(QStringLiteral("12345.gpx")));
    EXPECT_TRUE(folder.has(QStringLiteral("12345-wpts.gpx")));
    EXPECT_TRUE(out.lines().contains(
        QStringLiteral("The GPX Source File 12345.gpx has been kept, and so has 12345-wpts.gpx, "
                       "because 12345-wpts.gpx has changed since it was read: the part files "
                       "hold the waypoints it held then.")))
        << out.log.toStdString();
}

// A waypoints' file that is no GPX document stops the split before any part is written.
TEST(Waypoints, AnUnreadableWaypointsFileWritesNothing) {
    PocketQuerySpec pq = shape("", 0, 20, 2, 0, false).pq;
    const ProjectFolder folder(pq);
    writeFile(folder.file(QStringLiteral("12345-wpts.gpx")), "<gpx><wpt>");
    ProcessOptions options = withWaypoints(50);
    options.deleteSourceGPX = true;
    const RunRecorder out = folder.run(options);
    EXPECT_TRUE(folder.parts().isEmpty());
    EXPECT_TRUE(folder.has(QStringLiteral("12345.gpx")));
    EXPECT_TRUE(folder.has(QStringLiteral("12345-wpts.gpx")));
    ASSERT_FALSE(out.messages.isEmpty());
    EXPECT_TRUE(out.messages.front().startsWith(
        QStringLiteral("Nothing has been split because the additional waypoints could not be "
                       "read: ")))
        << out.messages.front().toStdString();
}

// Another GPX reader sees every cache and every waypoint of the parts, once and in order.
TEST(Waypoints, GpsbabelReadsEveryCacheAndWaypointOfTheParts) {
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed (scripts/install-deps installs it)";
    const PocketQuerySpec pq = shape("", 0, 100, 3, 4, false).pq;
    const ProjectFolder folder(pq);
    folder.run(withWaypoints(50));
    const QStringList parts = folder.parts();
    ASSERT_GT(parts.size(), 3);
    const QString converted = folder.parent() + QStringLiteral("/converted.gpx");
    QStringList names;
    for (const QString& part : parts) {
        QProcess p;
        p.start(gpsbabel, {"-i", "gpx", "-f", part, "-o", "gpx", "-F", converted});
        ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0)
            << p.readAllStandardError().toStdString();
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(QFile::encodeName(converted).constData()));
        for (const pugi::xml_node w : doc.document_element().children("wpt"))
            names << QString::fromUtf8(w.child("name").text().get());
    }
    QStringList expected;
    for (int k = 1; k <= pq.caches; ++k)
        expected << cacheLabel(pq, k) << waypointLabels(pq, k);
    expected << waypointLabelsWithoutCache(pq);
    EXPECT_EQ(names.size(), 100 + 100 / 4 * 6 + 4);
    EXPECT_EQ(names, expected);
}
