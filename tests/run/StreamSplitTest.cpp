// SPDX-License-Identifier: GPL-3.0-or-later
// The split reads the document from its file a cache at a time: its parts, its log and its
// verdicts must be those of the document loaded whole, at every boundary the reading has
// (read buffers, batches, what stands between caches and after the root), and a document the
// piecewise reading cannot take must be read whole with the same result.

#include "NoSyncCalls.h"
#include "ProjectFolder.h"
#include "files/Failure.h"
#include "gpx/FolderScan.h"
#include "gpx/GpxLayout.h"
#include "gpx/GpxLoader.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

// What a run of one folder left: the GPX files in the folder, and the log with the folder's
// own path taken out (two folders are compared).
struct Result {
    std::map<QString, QByteArray> gpxFiles;
    QString log;
    QStringList messages;
};

// Scans a folder "Q" holding `gpx` and runs `options` on it: as the scan read it, or with the
// document loaded whole (`whole`). `streamed` receives whether the scan read it piecewise.
Result runOf(const QByteArray& gpx, const ProcessOptions& options, bool whole, bool* streamed) {
    const ProjectFolder folder(QStringLiteral("Q"), gpx);
    const ProjectPtr record = folder.scan();
    if (streamed)
        *streamed = !record->wholeDocument;
    if (whole && !record->wholeDocument) {
        record->xdoc = loadGpxDocument(record->GPXFile);
        record->xcontent = record->xdoc->document_element();
        record->wholeDocument = true;
    }
    NoSyncCalls calls;
    RunRecorder out;
    ProcessingRun::run(*record, options, out, calls);
    Result result;
    for (const QString& name : folder.files())
        if (name.endsWith(QStringLiteral(".gpx")))
            result.gpxFiles[name] = readFile(folder.file(name));
    result.log = out.log;
    result.log.replace(QDir::toNativeSeparators(folder.path()), QStringLiteral("<folder>"));
    result.messages = out.messages;
    return result;
}

ProcessOptions splitting(std::int64_t kilobytes) {
    ProcessOptions o;
    o.splitGPX = true;
    o.maxFileSizeKB = kilobytes;
    return o;
}

QByteArray realisticQuery(int caches) {
    PocketQuerySpec pq;
    pq.header = PocketQuerySpec::Header::PocketQuery;
    pq.realistic = true;
    pq.caches = caches;
    return pocketQueryXml(pq);
}

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// A cache of about `bytes` bytes, most of them in its description.
QByteArray bigCache(const QByteArray& label, int bytes) {
    return "<wpt lat=\"1\" lon=\"2\"><name>" + label + "</name><desc>&lt;b&gt;" +
           QByteArray(bytes, 'x') + "</desc></wpt>";
}

// What the scan made of a document: its error, or its cache count.
QString scanOutcome(const ProjectFolder& folder) {
    auto record = std::make_shared<project>();
    const FolderItem item(folder.path());
    record->name = item.name();
    record->path = item.absolutePath();
    try {
        scanProject(*record, [](const ScanFact&) {});
    } catch (const Failure& e) {
        return e.message();
    }
    return QStringLiteral("%1 caches").arg(record->cacheCount);
}

// What the loader, reading the file whole, makes of it.
QString loaderOutcome(const ProjectFolder& folder) {
    try {
        const auto doc = loadGpxDocument(FolderItem(folder.file(QStringLiteral("Q.gpx"))));
        return QStringLiteral("%1 caches").arg(GpxLayout(doc->document_element()).cacheCount());
    } catch (const Failure& e) {
        return e.message();
    }
}

} // namespace

TEST(StreamSplit, PartsAndLogAreThoseOfTheWholeDocument) {
    const QByteArray pretty = realisticQuery(12);
    QByteArray crlf = pretty;
    crlf.replace("\n", "\r\n");
    PocketQuerySpec metadata;
    metadata.header = PocketQuerySpec::Header::Metadata;
    metadata.caches = 30;

    const struct {
        const char* what;
        QByteArray gpx;
        std::int64_t kilobytes;
        bool streamed;
    } cases[] = {
        // More caches than one batch holds, and more bytes than one read.
        {"a realistic query over several batches and reads", realisticQuery(700), 60, true},
        {"GPX 1.1 with metadata and extensions", pocketQueryXml(metadata), 3, true},
        {"CR LF line ends", crlf, 20, true},
        {"a byte-order mark", "\xEF\xBB\xBF" + pretty, 20, true},
        {"comments, instructions and text between caches, after the last and after the root",
         kDeclaration + "<!-- before --><?xml-stylesheet href=\"s\"?>\n"
                        "<gpx xmlns=\"http://www.topografix.com/GPX/1/0\" a='x>y'>lead"
                        "<name>N</name><!-- h --><wpt lat=\"1\" lon=\"2\"><name>C1</name>"
                        "<desc><![CDATA[</wpt> <b>x</b>]]></desc></wpt><!-- c --><?pi x?>"
                        "stray &amp; text<wpt lat='1' lon=\"2\"/><wpt a=\"/>\"><name>C3</name>"
                        "<!-- <wpt> --></wpt>tail<!-- end -->\n</gpx>\n<!-- after --><?after?>\n",
         1, true},
        {"a prefixed root and caches",
         kDeclaration + "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/0\" "
                        "xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0\">"
                        "<g:name>N</g:name><g:wpt lat=\"1\" lon=\"2\"><g:name>C1</g:name>"
                        "<groundspeak:cache><groundspeak:long_description html=\"True\">"
                        "&lt;p&gt;Hi &amp;amp; bye&lt;/p&gt;</groundspeak:long_description>"
                        "</groundspeak:cache></g:wpt><g:wpt><g:name>C2</g:name></g:wpt></g:gpx>",
         1, true},
        {"a waypoint inside a cache, end tags with space, a prefix that is not the cache's",
         kDeclaration + "<gpx><name>N</name><wpt lat=\"1\"><name>A</name><wpt><name>In</name>"
                        "</wpt ><x:wpt xmlns:x=\"u\"></x:wpt></wpt\n><wptx/><wpt><wpt/><name>B"
                        "</name></wpt>\n</gpx>",
         1, true},
        {"routes and tracks after the first waypoint",
         kDeclaration + "<gpx><name>N</name><wpt><name>A</name></wpt><rte><name>R</name></rte>"
                        "<trk><name>T</name></trk><wpt><name>B</name></wpt></gpx>",
         1, true},
        {"no waypoint, a route in the header",
         kDeclaration + "<gpx><name>N</name><rte><name>R</name></rte></gpx>", 1, true},
        {"caches larger than the limit and than a read",
         kDeclaration + "<gpx><name>N</name>" + bigCache("A", 1500000) + bigCache("B", 100) +
             bigCache("C", 2200000) + "</gpx>",
         4, true},
        {"references of every kind",
         kDeclaration + "<gpx><name>N &#233;</name><wpt><name>&lt;&#x1F600;&gt;</name>"
                        "<desc a=\"&quot;&#9;\">&amp;&apos;</desc></wpt></gpx>",
         1, true},
        // Beyond the piecewise reading: loaded whole, with the same result.
        {"a '<' in an attribute value, which the XML library takes",
         kDeclaration + "<gpx><name>N</name><wpt><name a=\"</wpt>\">A</name></wpt><wpt><name>B"
                        "</name></wpt></gpx>",
         1, false},
        {"windows-1252",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><gpx><name>Caf\xE9"
         "</name><wpt><name>\xE9t\xE9</name></wpt><wpt><name>B</name></wpt></gpx>",
         1, false},
        {"a document type declaration",
         kDeclaration + "<!DOCTYPE gpx><gpx><name>N</name><wpt><name>A</name></wpt></gpx>", 1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessOptions plain = splitting(c.kilobytes);
        plain.deleteSourceGPX = true;
        ProcessOptions html = splitting(c.kilobytes);
        html.removeHTML = true;
        ProcessOptions emptied = splitting(c.kilobytes);
        emptied.removeDescriptions = true;
        for (const ProcessOptions& options : {plain, html, emptied}) {
            bool streamed = false;
            const Result piecewise = runOf(c.gpx, options, false, &streamed);
            const Result whole = runOf(c.gpx, options, true, nullptr);
            EXPECT_EQ(streamed, c.streamed);
            EXPECT_EQ(piecewise.messages, QStringList());
            EXPECT_EQ(piecewise.log, whole.log);
            EXPECT_EQ(piecewise.gpxFiles.size(), whole.gpxFiles.size());
            EXPECT_TRUE(piecewise.gpxFiles == whole.gpxFiles);
        }
    }
}

TEST(StreamSplit, TheScanSaysWhatTheLoaderSays) {
    const QByteArray query = realisticQuery(400); // several reads and batches
    const qsizetype late = query.lastIndexOf("</wpt>", query.size() - 100000);
    QByteArray unclosed = query;
    unclosed.chop(unclosed.size() - unclosed.lastIndexOf("</gpx>"));
    QByteArray mismatched = query;
    mismatched.replace(late, 6, "</wpx>");
    QByteArray badUtf8 = query;
    badUtf8.insert(late, "\xC3\x28");
    QByteArray badReference = query;
    badReference.insert(late, "&#1;");
    QByteArray misnamedEnd = query;
    misnamedEnd.replace(misnamedEnd.lastIndexOf("</gpx>"), 6, "</gpy>");
    const QByteArray small = kDeclaration + "<gpx><name>N</name><wpt><name>A</name></wpt></gpx>";

    const QByteArray cases[] = {
        unclosed,
        mismatched,
        badUtf8,
        badReference,
        misnamedEnd,
        query + "junk",
        small + "<gpx/>",
        small + "<!-- open",
        small + "<![CDATA[x]]>",
        kDeclaration + "<gpx><name>N</name><wpt><name>A</name></wpt><!-- open </gpx>",
        kDeclaration + "<gpx><name>N</name><wpt><name>A</name></wpt></gpx junk>",
        kDeclaration + "<gpx><name>N</name><wpt><name a=\"x>A</name></wpt></gpx>",
        kDeclaration + "<gpx><name>N</name><wpt><name>A</wpt></name><wpt/></gpx>",
        kDeclaration + "<gpx><name>N</name><wpt><name>A</name></wpt x><wpt/></gpx>",
        kDeclaration + "<gpx><name>N</name><wpt><wpt><name>A</name></wpt></gpx>",
        // The scan checks batches without decoding references or normalizing line ends:
        // none of that may change its verdict.
        kDeclaration + "<gpx><name>N</name><wpt><name>&nosuch; &#xZZ; &#; &lt &amp</name>"
                       "</wpt><wpt a=\"x&#10;\r\n\ty&\"/></gpx>",
        kDeclaration + "<gpx><name>N</name><wpt><name>A\r\nB\rC &#0; &#xD800;</name></wpt></gpx>",
        kDeclaration + "<gpx/>",
        kDeclaration + "<!-- only -->",
        "\xEF\xBB\xBF",
        query,
    };
    for (const QByteArray& gpx : cases) {
        SCOPED_TRACE(gpx.right(60).toStdString());
        const ProjectFolder folder(QStringLiteral("Q"), gpx);
        const QString expected = loaderOutcome(folder);
        EXPECT_EQ(scanOutcome(folder), expected);
        // Refused, the folder holds what it held.
        EXPECT_EQ(folder.files(), QStringList({QStringLiteral("Q.gpx"), QStringLiteral("Q.prc")}));
    }
}

TEST(StreamSplit, ASourceChangedUnderTheSameIdentityStopsTheSplitAndIsKept) {
    const QByteArray query = realisticQuery(700);
    const ProjectFolder folder(QStringLiteral("Q"), query);
    const ProjectPtr record = folder.scan();
    ASSERT_FALSE(record->wholeDocument);

    // Rewritten in place, same size, its time put back: nothing the run can see before it
    // reads the bytes again.
    const QString path = folder.file(QStringLiteral("Q.gpx"));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QByteArray changed = query;
    changed.replace(changed.lastIndexOf("</wpt>"), 6, "</wpx>");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(changed), changed.size());
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    ProcessOptions options = splitting(60);
    options.deleteSourceGPX = true;
    NoSyncCalls calls;
    RunRecorder out;
    ProcessingRun::run(*record, options, out, calls);
    EXPECT_EQ(out.messages, QStringList(QStringLiteral(
                                "The GPX file Q.gpx changed while it was being read; open the "
                                "folder again.")));
    EXPECT_TRUE(out.log.contains(QStringLiteral("Splitting stopped.")));
    EXPECT_TRUE(folder.has(QStringLiteral("Q.gpx")));
    EXPECT_EQ(readFile(path), changed);
}
