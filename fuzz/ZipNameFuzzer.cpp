// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary entry names to the opening of a Pocket Query zip: the input is split at
// each zero byte into up to four names, each a small file (a name ending in '/' a folder) of
// a zip written beside nothing else, which is then opened as a drop opens it.
//
// Whatever the names, the opening either gives a folder beside the zip that holds regular
// files only, each an entry's bytes under its name or the folder's, or it refuses with a
// message that names the zip and leaves the parent folder as it was. Never anything outside
// the parent, never a hidden folder of the program's own left behind, never a file that the
// program would later take for one of its temporary files.

#include "files/FileWriter.h"
#include "zip/PocketQueryZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <zip.h>

namespace {

constexpr int kMostNames = 4;

// Writes the zip of `names` (file i holding "file i"); false when libzip takes none of them.
bool writeZip(const QString& path, const QList<QByteArray>& names) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    static const char* const kBodies[] = {"file 0", "file 1", "file 2", "file 3"};
    int added = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray& name = names[i];
        if (name.endsWith('/')) {
            added += zip_dir_add(archive, name.constData(), ZIP_FL_ENC_GUESS) >= 0;
            continue;
        }
        zip_source_t* body = zip_source_buffer(archive, kBodies[i], 6, 0);
        if (!body)
            continue;
        if (zip_file_add(archive, name.constData(), body, ZIP_FL_ENC_GUESS) < 0)
            zip_source_free(body);
        else
            ++added;
    }
    if (added == 0) {
        zip_discard(archive);
        return false;
    }
    return zip_close(archive) == 0;
}

// Every entry under `root`, relative to it, folders marked with a trailing '/'.
QStringList everything(const QString& root) {
    QStringList all;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        all << QDir(root).relativeFilePath(info.filePath()) + (info.isDir() ? "/" : "");
    }
    all.sort();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> names = input.split('\0');
    if (names.size() > kMostNames)
        names.resize(kMostNames);
    QTemporaryDir outer;
    if (!outer.isValid())
        return 0;
    // The parent of the zip lies in a folder of its own, so that anything written beside it
    // shows.
    const QString parent = outer.filePath(QStringLiteral("p"));
    QDir().mkpath(parent);
    const QString zip = parent + QStringLiteral("/Q.zip");
    if (!writeZip(zip, names))
        return 0;
    const QStringList before = everything(outer.path());

    const PocketQueryZip::Result result = PocketQueryZip::open(zip);
    const QStringList after = everything(outer.path());
    if (!result.ok()) {
        if (!result.message.startsWith(
                QStringLiteral("The zip file \"Q.zip\" cannot be extracted: ")))
            std::abort();
        if (after != before)
            std::abort();
        return 0;
    }
    // The folder opened lies beside the zip; everything new is in it.
    const QFileInfo folder(result.folder);
    if (QDir::cleanPath(folder.absolutePath()) != QDir::cleanPath(parent) || !folder.isDir())
        std::abort();
    const QString inside = QStringLiteral("p/") + folder.fileName() + u'/';
    for (const QString& entry : after) {
        if (before.contains(entry))
            continue;
        if (entry == inside)
            continue;
        if (!entry.startsWith(inside))
            std::abort();
        const QString name = entry.mid(inside.size());
        // Files at the top of the folder only, none named like our temporary files.
        if (name.contains(u'/') || FileWriter::isTemporaryName(name))
            std::abort();
        const QFileInfo file(parent + u'/' + folder.fileName() + u'/' + name);
        if (!file.isFile() || file.isSymLink())
            std::abort();
    }
    return 0;
}
