// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/FolderScan.h"

#include "files/Failure.h"
#include "files/RegularFile.h"
#include "gpx/GpxDate.h"
#include "gpx/GpxLoader.h"

#include <QDir>
#include <new>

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
    record.gpxIdentity = {};
    record.partsSeen = PartFiles::in(record.path, calls);
    if (record.GPXFile.isEmpty())
        return;

    FileIdentity identity;
    auto doc = loadGpxDocument(record.GPXFile, &identity, calls);
    record.xcontent = doc->document_element();
    record.xdoc = std::move(doc);
    record.gpxIdentity = identity;
    try {
        readGpxFacts(record, sink, fallback);
    } catch (...) {
        // A document that lacks what the scan reads is no usable document: drop it so that
        // nothing later offers or runs a GPX option on it.
        record.xcontent = {};
        record.xdoc.reset();
        record.gpxIdentity = {};
        throw;
    }
}

} // namespace

void scanProject(project& record, const FactSink& sink, const QDateTime& now, FileCalls& calls) {
    try {
        scanFolder(record, sink, now, calls);
    } catch (const std::bad_alloc&) {
        // Told like any other reason the folder cannot serve, with nothing of it kept.
        record.xcontent = {};
        record.xdoc.reset();
        record.gpxIdentity = {};
        throw Failure(scanOutOfMemoryText(record.path));
    }
}

QString scanOutOfMemoryText(const QString& folderPath) {
    return QStringLiteral("The folder %1 could not be read because the memory ran out.")
        .arg(QDir::toNativeSeparators(folderPath));
}
