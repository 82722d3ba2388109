// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/FolderScan.h"

#include "files/Failure.h"
#include "files/RegularFile.h"
#include "gpx/GpxDate.h"
#include "gpx/GpxLayout.h"
#include "gpx/GpxLoader.h"
#include "gpx/GpxSummary.h"

#include <QDir>
#include <new>
#include <optional>

namespace {

// Looks for NAME + extension in the folder; yields the file-name fact. Only a regular file
// counts: anything else under the name is not found, and the fact says what it is.
FolderItem findFile(const project& record, const QString& extension, ScanFact::Kind kind,
                    const FactSink& sink, FileCalls& calls) {
    const QString fileName = record.name + extension;
    QString reason;
    if (isRegularFile(record.path + fileName, fileName, reason, calls)) {
        sink({kind, fileName, false, {}});
        return FolderItem(record.path + fileName);
    }
    sink({kind, QStringLiteral("not found"), true, reason});
    return {};
}

// Drops the document of a folder that cannot serve.
void forget(project& record) {
    record.xcontent = {};
    record.xdoc.reset();
    record.gpxIdentity = {};
    record.cacheCount = 0;
    record.wholeDocument = false;
}

// Reads the Pocket Query name, date and cache count from the loaded document.
void readGpxFacts(project& record, const FactSink& sink, QDate fallback) {
    const QString queryName = record.getXMLChild(QStringLiteral("name"));
    sink({ScanFact::Kind::QueryName, queryName, false, {}});
    record.GCQueryName = queryName;

    const QDate date = readGpxDate(record.getXMLChild(QStringLiteral("time")), fallback);
    sink({ScanFact::Kind::FileDate, longDate(date), false, {}});

    sink({ScanFact::Kind::CacheCount,
          record.getXMLChild(QStringLiteral("numberOfCaches")),
          false,
          {}});
}

void scanFolder(project& record, const FactSink& sink, const QDateTime& now, FileCalls& calls) {
    const QDate fallback = now.date();
    sink({ScanFact::Kind::Location, record.path, false, {}});

    record.GPXFile = findFile(record, QStringLiteral(".gpx"), ScanFact::Kind::GpxFile, sink, calls);
    record.PRCFile = findFile(record, QStringLiteral(".prc"), ScanFact::Kind::PrcFile, sink, calls);
    // Not a fact of the window: it only offers its option.
    const QString waypointsName = record.name + QStringLiteral("-wpts.gpx");
    QString notWaypoints;
    record.WaypointsFile =
        isRegularFile(record.path + waypointsName, waypointsName, notWaypoints, calls)
            ? FolderItem(record.path + waypointsName)
            : FolderItem();
    record.gpxIdentity = {};
    record.partsSeen = PartFiles::in(record.path, calls);
    if (record.GPXFile.isEmpty())
        return;

    FileIdentity identity;
    std::optional<GpxSummary> summary = GpxSummary::read(record.GPXFile, calls);
    if (summary) {
        record.xdoc = std::move(summary->header);
        record.cacheCount = summary->caches;
        record.wholeDocument = false;
        identity = summary->identity;
    } else {
        // Loaded whole, the document says exactly what is wrong with it, when something is.
        record.xdoc = loadGpxDocument(record.GPXFile, &identity, calls);
        record.wholeDocument = true;
        record.cacheCount = GpxLayout(record.xdoc->document_element()).cacheCount();
    }
    record.xcontent = record.xdoc->document_element();
    record.gpxIdentity = identity;
    try {
        readGpxFacts(record, sink, fallback);
    } catch (...) {
        // A document that lacks what the scan reads is no usable document: drop it so that
        // nothing later offers or runs a GPX option on it.
        forget(record);
        throw;
    }
}

} // namespace

void scanProject(project& record, const FactSink& sink, const QDateTime& now, FileCalls& calls) {
    try {
        scanFolder(record, sink, now, calls);
    } catch (const std::bad_alloc&) {
        // Told like any other reason the folder cannot serve, with nothing of it kept.
        forget(record);
        throw Failure(scanOutOfMemoryText(record.path));
    }
}

QString scanOutOfMemoryText(const QString& folderPath) {
    return QStringLiteral("The folder %1 could not be read because the memory ran out.")
        .arg(QDir::toNativeSeparators(folderPath));
}
