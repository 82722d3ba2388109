// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes as a Pocket Query GPX document through the whole path a user's file
// takes: loading, the folder scan, and a run with every option on (the descriptions' options
// taken in turns), in a fresh folder.
//
// An input whose first byte is below kEncodings picks an encoding for the rest: a declaration
// put before it, or the bytes widened to UTF-16 or UTF-32. Any other input is the file as it
// is, so that plain documents (the corpus) keep their meaning.

#include "files/Failure.h"
#include "gpx/FolderScan.h"
#include "gpx/GpxLoader.h"
#include "gpx/GpxText.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

class NullOutput : public RunOutput {
public:
    void startLog(const QString& line) override { log = line; }
    void appendLine(const QString& line) override { log += line; }
    void scrollToEnd(int) override {}
    void progress(int percent) override {
        if (percent < 0 || percent > 100)
            std::abort();
    }
    void redraw() override {}
    void message(const QString&) override {}
    void finished() override { ++finishedCount; }
    QString log;
    int finishedCount = 0;
};

// Declarations of encodings the loader converts, aliases, one it cannot read, and names that
// a single-byte file declares wrongly.
const char* const kDeclared[] = {
    "windows-1252", "ISO-8859-15", "windows-1250", "KOI8-R",  "ISO_8859-1", "latin1",
    "UTF-8",        "UTF-16",      "Shift_JIS",    "GB18030", "TSCII",      "X-NOPE",
};
constexpr uint8_t kWidened = std::size(kDeclared); // UTF-16LE with a byte-order mark
constexpr uint8_t kEncodings = kWidened + 2;       // and UTF-32BE without one

// The file's bytes for an input.
QByteArray fileBytes(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size == 0 || data[0] >= kEncodings)
        return input;
    const QByteArray rest = input.mid(1);
    if (data[0] < kWidened)
        return QByteArray("<?xml version=\"1.0\" encoding=\"") + kDeclared[data[0]] + "\"?>" + rest;
    QByteArray wide = data[0] == kWidened ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (const char c : rest) {
        if (data[0] == kWidened)
            wide.append(c).append('\0');
        else
            wide.append(3, '\0').append(c);
    }
    return wide;
}

// Whether the element is named wpt, whatever its prefix.
bool isWaypoint(pugi::xml_node node) {
    return node.type() == pugi::node_element && std::strcmp(GpxLayout::localName(node), "wpt") == 0;
}

// The caches as counted without GpxLayout: the elements from the first wpt child on.
qsizetype elementsFromFirstWaypoint(pugi::xml_node root) {
    qsizetype count = 0;
    bool started = false;
    for (const pugi::xml_node c : root.children()) {
        started = started || isWaypoint(c);
        if (started && c.type() == pugi::node_element)
            ++count;
    }
    return count;
}

// Every part a run wrote must be a document another program reads: checked UTF-8 that XML
// allows, and well-formed. Returns the number of elements the parts hold under their roots.
qsizetype checkParts(const QString& folder) {
    qsizetype elements = 0;
    const QStringList parts = QDir(folder).entryList({QStringLiteral("*.gpx")}, QDir::Files);
    for (const QString& name : parts) {
        if (name == QStringLiteral("Q.gpx") || name == QStringLiteral("Q-wpts.gpx"))
            continue;
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray bytes = file.readAll();
        if (GpxText::findFault(bytes.constData(), size_t(bytes.size())))
            std::abort();
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                             pugi::encoding_utf8))
            std::abort();
        for (const pugi::xml_node c : doc.document_element().children())
            elements += c.type() == pugi::node_element ? 1 : 0;
    }
    return elements;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir parent;
    if (!parent.isValid())
        return 0;
    const QString folder = parent.filePath(QStringLiteral("Q"));
    QDir().mkpath(folder);
    {
        QFile gpx(folder + QStringLiteral("/Q.gpx"));
        if (!gpx.open(QIODevice::WriteOnly))
            return 0;
        gpx.write(fileBytes(data, size));
    }
    // Half the inputs come with themselves as the additional waypoints, placed beside the
    // caches whose names they share.
    const bool withWaypoints = size % 2 == 1;
    if (withWaypoints &&
        !QFile::copy(folder + QStringLiteral("/Q.gpx"), folder + QStringLiteral("/Q-wpts.gpx")))
        return 0;
    {
        QFile prc(folder + QStringLiteral("/Q.prc"));
        if (!prc.open(QIODevice::WriteOnly))
            return 0;
        prc.write("prc");
    }

    auto record = std::make_shared<project>();
    const FolderItem item(folder);
    record->name = item.name();
    record->path = item.absolutePath();
    // The scan reads the file a piece at a time; loaded whole, it must give the same verdict.
    QString loaded;
    try {
        loadGpxDocument(FolderItem(folder + QStringLiteral("/Q.gpx")));
    } catch (const Failure& e) {
        loaded = e.message();
    }
    try {
        scanProject(*record, [](const ScanFact&) {});
    } catch (const Failure& e) {
        if (record->hasUsableDocument())
            std::abort(); // a failed scan must never leave a document to run on
        if (e.message().startsWith(QStringLiteral("The GPX file")) && e.message() != loaded)
            std::abort();
        return 0;
    }
    if (!loaded.isEmpty())
        std::abort();
    if (!record->hasUsableDocument())
        return 0;

    // Only elements from the first waypoint on are caches: never a negative count, none
    // without a waypoint, and comments or instructions between waypoints count for nothing.
    // Read whole, independently of the scan's reading a piece at a time.
    const auto whole = loadGpxDocument(record->GPXFile);
    const qsizetype caches = GpxLayout(whole->document_element()).cacheCount();
    if (caches < 0 || caches != elementsFromFirstWaypoint(whole->document_element()))
        std::abort();
    if (record->getXMLChild(QStringLiteral("numberOfCaches")) != QString::number(caches))
        std::abort();

    ProcessOptions options;
    options.splitGPX = options.renameGPX = options.deleteSourceGPX = true;
    options.renamePRC = options.saveLog = true;
    options.maxFileSizeKB = 1 + (size % 64);
    // Descriptions as they are, as plain text, or emptied: a third of the inputs each.
    options.removeHTML = size % 3 == 1;
    options.removeDescriptions = size % 3 == 2;
    options.includeWaypoints = withWaypoints;
    // Waypoints are caches wherever the header ends: each one gets a cache line.
    qsizetype waypoints = 0;
    for (const pugi::xml_node c : whole->document_element().children())
        if (c.type() == pugi::node_element && std::strcmp(GpxLayout::localName(c), "wpt") == 0)
            ++waypoints;

    NullOutput out;
    ProcessingRun::run(*record, options, out);
    if (out.finishedCount != 1)
        std::abort();
    // A source deleted with a waypoint in no part would be a waypoint lost for good.
    if (!QFile::exists(folder + QStringLiteral("/Q.gpx")) &&
        out.log.count(QStringLiteral("Cache #")) < waypoints)
        std::abort();

    const qsizetype inParts = checkParts(folder);
    // The waypoints' file goes only with its query, and only when the parts hold every one
    // of its elements beside the query's own.
    const bool waypointsGone =
        withWaypoints && !QFile::exists(folder + QStringLiteral("/Q-wpts.gpx"));
    if (waypointsGone && (QFile::exists(folder + QStringLiteral("/Q.gpx")) || inParts < 2 * caches))
        std::abort();

    // Nothing may appear beside the project folder.
    if (QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) !=
        QStringList{QStringLiteral("Q")})
        std::abort();
    return 0;
}
