// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/FileActions.h"

#include "platform/FolderItem.h"
#include "project/GpxLayout.h"

// The checks run in a fixed order, and the first one that refuses logs its reason and returns
// false. A removal is attempted only when all three pass.
bool FileActions::deleteSource(const project& record, std::int64_t caches, bool allPartsWritten,
                               FileWriter& writer, ProcessLog& log) {
    const QString shown = record.GPXFile.displayName();
    const QString lead = QStringLiteral("The GPX Source File ") + shown;
    if (caches <= 0) {
        log.append(lead + QStringLiteral(" has been kept because it holds no caches."));
        return false;
    }
    // Routes or tracks in the header go into no part file, so deleting the source would lose them
    // even when every part was written.
    if (GpxLayout(record.xcontent).headerHoldsData()) {
        log.append(lead + QStringLiteral(" has been kept because it holds routes or tracks "
                                         "that are in no part file."));
        return false;
    }
    if (!allPartsWritten) {
        log.append(lead +
                   QStringLiteral(" has been kept because a part file could not be written."));
        return false;
    }
    // An empty result from remove() counts as success; any returned text counts as failure and is
    // logged as such.
    if (writer.remove(record.GPXFile.name()).isEmpty()) {
        log.append(lead + QStringLiteral(" has been deleted."));
        return true;
    }
    log.append(lead + QStringLiteral(" could not be deleted."));
    return false;
}

bool FileActions::renamePrc(const project& record, const QString& queryFileName, FileWriter& writer,
                            ProcessLog& log) {
    const QString oldName = record.name + QStringLiteral(".prc");
    const QString newName = queryFileName + QStringLiteral(".prc");
    // The source is the known .prc file's absolute path when one is recorded; otherwise it is
    // rebuilt from the folder and the project name.
    const QString source =
        record.PRCFile.isEmpty() ? record.path + oldName : record.PRCFile.absolutePath();
    const QString target = record.path + newName;
    const QString done = oldName + QStringLiteral(" has been renamed to ") + newName + u'.';
    FileCalls& calls = writer.calls();

    if (!calls.exists(source)) {
        log.append(oldName + QStringLiteral(" could not be renamed to ") + newName +
                   QStringLiteral(": it is no longer in the folder."));
        return false;
    }
    // When the target exists, it is either a different file, which is refused, or the same file
    // under the same name or a case variant of it.
    if (calls.exists(target)) {
        if (!calls.sameFile(source, target)) {
            log.append(oldName + QStringLiteral(" has kept its name because ") + newName +
                       QStringLiteral(" already exists in the folder."));
            return false;
        }
        // Already named so: nothing to move, so the log must not claim a rename.
        if (FolderItem(source).name() == FolderItem(target).name()) {
            log.append(oldName + QStringLiteral(" already has the name of the Pocket Query."));
            return true;
        }
    }
    // The target is checked again here: it still exists only in the case-variant situation, since
    // the same-name case has already returned.
    bool renamed = false;
    if (calls.exists(target)) {
        // The same file under a name that differs in case only (a memory card's file system).
        renamed = calls.renameChangingCase(source, target);
        // The case-only rename goes through `calls` directly rather than through the writer, so
        // the writer is told of the change here.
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
    return renamed;
}
