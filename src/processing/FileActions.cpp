// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/FileActions.h"

#include "platform/FolderItem.h"

#include <QFile>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path nativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Whether two paths name one and the same file (as on a file system that ignores case).
bool sameFile(const QString& a, const QString& b) {
    std::error_code error;
    return std::filesystem::equivalent(nativePath(a), nativePath(b), error) && !error;
}

} // namespace

void FileActions::deleteSource(const project& record, std::int64_t caches, bool allPartsWritten,
                               FileWriter& writer, ProcessLog& log) {
    const QString shown = record.GPXFile.displayName();
    const QString lead = QStringLiteral("The GPX Source File ") + shown;
    if (caches <= 0) {
        log.append(lead + QStringLiteral(" has been kept because it holds no caches."));
        return;
    }
    if (!allPartsWritten) {
        log.append(lead +
                   QStringLiteral(" has been kept because a part file could not be written."));
        return;
    }
    if (writer.remove(record.GPXFile.name()).isEmpty())
        log.append(lead + QStringLiteral(" has been deleted."));
    else
        log.append(lead + QStringLiteral(" could not be deleted."));
}

void FileActions::renamePrc(const project& record, const QString& queryFileName, FileWriter& writer,
                            ProcessLog& log) {
    const QString oldName = record.name + QStringLiteral(".prc");
    const QString newName = queryFileName + QStringLiteral(".prc");
    const QString source =
        record.PRCFile.isEmpty() ? record.path + oldName : record.PRCFile.absolutePath();
    const QString target = record.path + newName;
    const QString done = oldName + QStringLiteral(" has been renamed to ") + newName + u'.';

    if (!FolderItem(source).exists()) {
        log.append(oldName + QStringLiteral(" could not be renamed to ") + newName +
                   QStringLiteral(": it is no longer in the folder."));
        return;
    }
    if (FolderItem(target).exists()) {
        if (!sameFile(source, target)) {
            log.append(oldName + QStringLiteral(" has kept its name because ") + newName +
                       QStringLiteral(" already exists in the folder."));
            return;
        }
        // Already named so: nothing to move.
        if (FolderItem(source).name() == FolderItem(target).name()) {
            log.append(done);
            return;
        }
    }
    bool renamed = false;
    if (FolderItem(target).exists()) {
        // The same file under a name that differs in case only (a memory card's file system).
        renamed = QFile::rename(source, target);
        if (renamed)
            writer.noteChange();
    } else {
        // Refuses to replace a file that appears meanwhile.
        renamed = writer.rename(FolderItem(source).name(), newName).isEmpty();
    }
    if (renamed)
        log.append(done);
    else
        log.append(oldName + QStringLiteral(" could not be renamed to ") + newName + u'.');
}
