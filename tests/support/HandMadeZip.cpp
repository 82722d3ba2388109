// SPDX-License-Identifier: GPL-3.0-or-later
#include "HandMadeZip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <zip.h>

bool writeZip(const QString& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    // ZIP_EXCL makes an existing file at path a failure, so an archive is never written over.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        return false;
    for (const ZipEntry& e : entries) {
        const bool folder = !e.name.empty() && e.name.back() == '/';
        zip_int64_t index = -1;
        if (folder) {
            // A name ending in '/' becomes a folder entry with no data.
            index = zip_dir_add(archive, e.name.c_str(), 0);
        } else if (zip_source_t* source = zip_source_buffer(archive, e.data.constData(),
                                                            zip_uint64_t(e.data.size()), 0)) {
            index = zip_file_add(archive, e.name.c_str(), source, 0);
            // The archive did not take a source it failed to add, so it is freed here.
            if (index < 0)
                zip_source_free(source);
        }
        // A nonzero mode becomes Unix permissions in the high 16 bits, e.g. 0755 is stored as 0755
        // << 16; any failure discards the whole archive.
        if (index < 0 || (e.mode != 0 && zip_file_set_external_attributes(
                                             archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(e.mode) << 16) != 0)) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// Maps the entries 1234567.gpx, 1234567.prc and 1234567-wpts.gpx to folder plus that ending, e.g.
// folder "q" gives "q-wpts.gpx"; other names come back unchanged.
QString nameInFolder(const QString& folder, const std::string& entry) {
    const QString name = QString::fromStdString(entry);
    for (const QString& tail :
         {QStringLiteral(".gpx"), QStringLiteral(".prc"), QStringLiteral("-wpts.gpx")})
        if (name == QStringLiteral("1234567") + tail)
            return folder + tail;
    return name;
}

std::vector<ZipEntry> queryZipEntries(PocketQuerySpec pq, bool today) {
    QTemporaryDir source;
    // pq is a copy, so the caller's withPrc is untouched; today means no .prc, and a waypoints'
    // entry holding a default query's XML is added.
    pq.withPrc = !today;
    const QString folder = writePocketQuery(source.path(), pq);
    std::vector<ZipEntry> entries;
    for (const QString& file : QDir(folder).entryList(QDir::Files, QDir::Name))
        entries.push_back({file.toStdString(), readFile(folder + u'/' + file)});
    if (today)
        entries.push_back({(pq.folderName + QStringLiteral("-wpts.gpx")).toStdString(),
                           pocketQueryXml(PocketQuerySpec())});
    return entries;
}
