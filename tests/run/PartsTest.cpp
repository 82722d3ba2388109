// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "RunFixtures.h"
#include "gpx/GpxLoader.h"
#include "run/GpxSplitter.h"
#include "run/ProcessingRun.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstring>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <string>

namespace {

// A pugixml writer that collects everything printed into it in one string, so a node can be
// compared as exact text.
struct StringSink : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

// Prints with format_raw and an empty indent, so no whitespace or newlines are added. Two nodes
// give the same string only if their names, attributes, attribute order and text all match. Source
// caches and part caches both go through here, so they are serialized the same way.
std::string rawText(pugi::xml_node node) {
    StringSink sink;
    node.print(sink, "", pugi::format_raw);
    return sink.text;
}


// One case of the parts test: a label for the trace, the part size in kilobytes, and the pocket
// query the fixture generates.
struct Shape {
    const char* what;
    std::int64_t kilobytes;
    PocketQuerySpec pq;
};

// Logs are always on; every other field of the query comes from the arguments.
Shape shape(const char* what, std::int64_t kilobytes, int caches, bool pretty, bool realistic,
            int descriptionChars) {
    PocketQuerySpec pq;
    pq.caches = caches;
    pq.pretty = pretty;
    pq.realistic = realistic;
    pq.logs = true;
    pq.descriptionChars = descriptionChars;
    return {what, kilobytes, pq};
}

// Waypoint names of a GPX file as gpsbabel reads it, in order.
QStringList namesThroughGpsbabel(const QString& gpsbabel, const QString& file, const QString& out) {
    QProcess p;
    p.start(gpsbabel, {"-i", "gpx", "-f", file, "-o", "gpx", "-F", out});
    // Waits up to 60 seconds. A timeout, a crash or a nonzero exit gives a single marker entry
    // holding gpsbabel's stderr instead of names. The caller's count check then fails and prints
    // that entry.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {QStringLiteral("<gpsbabel failed: %1>")
                    .arg(QString::fromLocal8Bit(p.readAllStandardError()))};
    pugi::xml_document doc;
    // The second test passes the same `out` for every file, so the names are read straight after
    // each conversion.
    if (!doc.load_file(QFile::encodeName(out).constData()))
        return {QStringLiteral("<unreadable output>")};
    QStringList names;
    // Only the root's wpt children count, in document order; a wpt without a name gives an empty
    // string.
    for (const pugi::xml_node w : doc.document_element().children("wpt"))
        names << QString::fromUtf8(w.child("name").text().get());
    return names;
}

} // namespace

// Whatever the size and shape of the query: every part is a complete GPX document below the
// size, each part is as full as the limit allows, and the parts hold every cache once, in
// document order, with the text it has in the source.
TEST(Parts, HoldEveryCacheOnceInOrderAndStayBelowTheSize) {
    // The shapes cover indented and one-line text, generated and realistic content, and a 250 kB
    // limit with 5 caches that should fit in a single part.
    const Shape shapes[] = {
        shape("indented, K = 50", 50, 60, true, false, 3000),
        shape("one line, K = 60", 60, 45, false, false, 1500),
        shape("realistic, K = 50", 50, 80, true, true, 0),
        shape("realistic, K = 250", 250, 150, true, true, 0),
        shape("all in one part", 250, 5, true, true, 0),
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        const ProjectFolder folder(s.pq);
        const ProjectPtr source = folder.scan();
        ProcessOptions options;
        options.splitGPX = true;
        options.maxFileSizeKB = s.kilobytes;
        NoSyncCalls calls;
        RunRecorder out;
        ProcessingRun::run(*source, options, out, calls);
        // Any message from the run fails the case before the parts are looked at.
        ASSERT_EQ(out.messages, QStringList());

        // The source's caches and namespace declarations, read independently of the run.
        const auto whole = loadGpxDocument(source->GPXFile);
        const pugi::xml_node sourceRoot = whole->document_element();
        std::vector<std::string> cachesInSource;
        int index = 0;
        // The first kHeaderChildren children of the source root are not caches; each later child
        // is kept as raw text, in order.
        for (const pugi::xml_node c : sourceRoot.children())
            if (index++ >= kHeaderChildren)
                cachesInSource.push_back(rawText(c));
        ASSERT_EQ(cachesInSource.size(), size_t(s.pq.caches));

        // The threshold the splitter fills to; below, it checks that each part was closed only
        // when the next cache would have reached it.
        const std::int64_t limit = GpxSplitter::limitFor(s.kilobytes);
        const QStringList parts = folder.parts();
        ASSERT_FALSE(parts.isEmpty());
        size_t next = 0; // the source cache expected next
        // -1 marks that no part has been read yet, so the first part skips the fullness check.
        qsizetype previousLength = -1;
        for (const QString& partPath : parts) {
            SCOPED_TRACE(QFileInfo(partPath).fileName().toStdString());
            const QByteArray bytes = readFile(partPath);
            EXPECT_TRUE(bytes.startsWith(kHeader));
            EXPECT_TRUE(bytes.endsWith(kFooter));
            // The size is that of the file, in bytes.
            const qsizetype length = bytes.size();
            // Strictly below kilobytes × 1024 bytes, e.g. under 51200 bytes for K = 50.
            EXPECT_LT(length, s.kilobytes * 1024);

            pugi::xml_document part;
            // Comments are parsed as nodes, so a comment in a part would become a child and be
            // compared as if it were a cache.
            ASSERT_TRUE(part.load_buffer(bytes.constData(), size_t(bytes.size()),
                                         pugi::parse_default | pugi::parse_comments));
            const pugi::xml_node root = part.document_element();
            EXPECT_STREQ(root.name(), "gpx");
            // The part root has no attributes; namespace declarations travel on each cache instead
            // and are stripped below.
            EXPECT_FALSE(root.first_attribute());
            ASSERT_TRUE(root.first_child());

            // The previous part was closed only because this part's first cache did not fit.
            if (previousLength >= 0) {
                const pugi::xml_node second = root.first_child().next_sibling();
                // offset_debug gives the position of the second child's name, one byte after its
                // '<'. Subtracting one gives where the first cache ends. With a single cache, it
                // ends where the footer begins.
                const qsizetype firstEnd =
                    second ? second.offset_debug() - 1 : bytes.size() - kFooter.size();
                const QByteArray firstCache = bytes.mid(kHeader.size(), firstEnd - kHeader.size());
                // Example: the previous part is 50000 bytes with a 6-byte footer, and this part's
                // first cache is 1300 bytes. Then 49994 + 1300 = 51294 must be at least the limit,
                // or that cache should have gone into the previous part.
                EXPECT_GE(previousLength - kFooter.size() + firstCache.size(), limit);
            }
            previousLength = length;

            for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
                ASSERT_LT(next, cachesInSource.size());
                // Declarations repeated from the source root are the only addition.
                for (const pugi::xml_attribute a : sourceRoot.attributes()) {
                    // Only xmlns attributes whose value equals the source root's are removed, and
                    // only from this parsed copy. Any other extra or changed attribute is left, so
                    // the comparison below fails.
                    const bool declaration = std::strncmp(a.name(), "xmlns", 5) == 0;
                    const pugi::xml_attribute copy = c.attribute(a.name());
                    if (declaration && copy && std::strcmp(copy.value(), a.value()) == 0)
                        c.remove_attribute(copy);
                }
                EXPECT_EQ(rawText(c), cachesInSource[next]) << "cache " << next + 1;
                ++next;
            }
        }
        // Every source cache was met in some part; none were dropped after the last part.
        EXPECT_EQ(next, cachesInSource.size());
    }
}

TEST(Parts, GpsbabelReadsEveryPartWithAllWaypointsInOrder) {
    // Found on PATH; the test is skipped when it is absent.
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed (scripts/install-deps installs it)";

    PocketQuerySpec pq;
    pq.caches = 120;
    pq.realistic = true;
    const ProjectFolder folder(pq);
    // The conversion output is written in the temporary directory beside the project folder, not
    // inside it.
    const QString converted = folder.parent() + QStringLiteral("/converted.gpx");
    const QStringList sourceNames =
        namesThroughGpsbabel(gpsbabel, folder.file("12345.gpx"), converted);
    // The source's names as gpsbabel reads them, taken before the run touches the folder.
    ASSERT_EQ(sourceNames.size(), 120) << sourceNames.value(0).toStdString();

    ProcessOptions options;
    options.splitGPX = true;
    options.maxFileSizeKB = 50;
    const RunRecorder out = folder.run(options);
    const QStringList parts = folder.parts();
    // 120 realistic caches at 50 kB must give at least four parts, so several part boundaries are
    // crossed.
    ASSERT_GT(parts.size(), 3);
    QStringList partNames;
    for (const QString& part : parts) {
        const QStringList names = namesThroughGpsbabel(gpsbabel, part, converted);
        EXPECT_FALSE(names.isEmpty()) << part.toStdString();
        partNames += names;
    }
    // The parts' names, concatenated in part order, must equal the source's names: nothing lost,
    // duplicated or reordered.
    EXPECT_EQ(partNames, sourceNames);
}
