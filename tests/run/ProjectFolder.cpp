// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProjectFolder.h"

#include "NoSyncCalls.h"
#include "files/Failure.h"
#include "gpx/FolderScan.h"
#include "run/ProcessingRun.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

// m_tmp is declared before m_folder, so it is constructed first and its path is valid when
// writePocketQuery uses it.
ProjectFolder::ProjectFolder(const PocketQuerySpec& pq)
    : m_folder(writePocketQuery(m_tmp.path(), pq)) {}

ProjectFolder::ProjectFolder(const QString& name, const QByteArray& gpxText) {
    m_folder = QDir(m_tmp.path()).filePath(name);
    // The folder is created inside the temporary directory; if that fails, construction throws and
    // the test fails.
    if (!QDir().mkpath(m_folder))
        throw std::runtime_error("cannot create the project folder");
    writeFile(file(name + QStringLiteral(".gpx")), gpxText);
    // The .prc holds just the bytes "PRC", unlike the .prc the fixture generator writes.
    writeFile(file(name + QStringLiteral(".prc")), "PRC");
}

QString ProjectFolder::file(const QString& name) const {
    return QDir(m_folder).filePath(name);
}

bool ProjectFolder::has(const QString& name) const {
    return QFileInfo::exists(file(name));
}

QStringList ProjectFolder::files() const {
    QStringList list = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
    list.sort();
    return list;
}

QStringList ProjectFolder::parts(const QString& base) const {
    QStringList paths;
    // Counts up from 1 and stops at the first missing number. With parts 1, 2 and 4 present, only
    // the first two paths are returned.
    for (int n = 1; has(QStringLiteral("%1 part %2.gpx").arg(base).arg(n)); ++n)
        paths << file(QStringLiteral("%1 part %2.gpx").arg(base).arg(n));
    return paths;
}

ProjectPtr ProjectFolder::scan() const {
    auto record = std::make_shared<project>();
    const FolderItem item(m_folder);
    record->name = item.name();
    record->path = item.absolutePath();
    try {
        // Scan facts are ignored. A Failure becomes a std::runtime_error carrying its message, so
        // the calling test fails with the reason.
        scanProject(*record, [](const ScanFact&) {});
    } catch (const Failure& e) {
        throw std::runtime_error("scan failed: " + e.message().toStdString());
    }
    return record;
}

RunRecorder ProjectFolder::run(const ProcessOptions& options) const {
    NoSyncCalls calls;
    return run(options, calls);
}

RunRecorder ProjectFolder::run(const ProcessOptions& options, FileCalls& calls) const {
    // Every run scans the folder anew, so files added or removed after construction are seen.
    const ProjectPtr record = scan();
    RunRecorder out;
    ProcessingRun::run(*record, options, out, calls);
    return out;
}
