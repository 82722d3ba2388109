// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/FileActions.h"

#include "files/FolderItem.h"
#include "gpx/GpxLayout.h"
#include "zip/ZipArchive.h"

#include <cerrno>
#include <map>
#include <new>
#include <sys/stat.h>

// Runs its checks in a fixed order and stops at the first that fails, logging one line that starts
// with the source's shown name and says why. Only when every check passes is the source removed,
// and the additional waypoints file after it. The split's own results come first, then the
// read-back verdicts, then the state of the files on disk, which is checked as near the removal as
// it can be.
bool FileActions::deleteSource(const project& record, const GpxSplitter::Outcome& split,
                               PartChecker& checker, FileWriter& writer, ProcessLog& log) {
    const QString shown = record.GPXFile.displayName();
    const QString lead = QStringLiteral("The GPX Source File ") + shown;
    // A source with no caches produced no part that could stand in for it.
    if (split.caches <= 0) {
        log.append(lead + QStringLiteral(" has been kept because it holds no caches."));
        return false;
    }
    // Routes or tracks in the document's header are not copied into any part, so deleting the
    // source would lose them.
    if (GpxLayout(record.xcontent).headerHoldsData()) {
        log.append(lead + QStringLiteral(" has been kept because it holds routes or tracks "
                                         "that are in no part file."));
        return false;
    }
    if (split.failedParts > 0) {
        log.append(lead +
                   QStringLiteral(" has been kept because a part file could not be written."));
        return false;
    }
    if (!split.folderSynced) {
        log.append(lead + QStringLiteral(" has been kept because the folder could not be "
                                         "synced, so the part files may not be on the disk."));
        return false;
    }
    if (!split.notDone.isEmpty()) {
        log.append(lead + QStringLiteral(" has been kept because the split did not finish."));
        return false;
    }

    bool allRead = true;
    try {
        // The verdicts are keyed by part name. A written part that has no verdict counts as not
        // read back. Running out of memory here or in the loop is caught below and keeps the
        // source.
        const std::map<QString, PartChecker::Verdict> verdicts = checker.finish();
        for (const PartReadBack::Written& part : split.written) {
            const auto verdict = verdicts.find(part.name);
            QString fault = verdict == verdicts.end() ? QStringLiteral("it was not read back")
                                                      : verdict->second.fault;
            // Read back while the split went on: the file must still be the one read.
            struct stat now {};
            // The stat runs only when the fault is still empty. That only happens when find
            // succeeded, so verdict->second is never read through the end iterator. A failed stat,
            // or any difference from the identity seen at read-back, marks the part as changed.
            if (fault.isEmpty() && (writer.statOf(part.name, now) != 0 ||
                                    FileIdentity::of(now) != verdict->second.seen))
                fault = QStringLiteral("it has changed since it was read back");
            if (!fault.isEmpty()) {
                log.append(part.name + QStringLiteral(" does not hold what was written: ") + fault +
                           u'.');
                // The loop goes on after a fault, so each faulty part gets its own line before the
                // single line saying the source was kept.
                allRead = false;
            }
        }
    } catch (const std::bad_alloc&) {
        log.append(lead + QStringLiteral(" has been kept because the memory ran out while the "
                                         "part files were read back."));
        return false;
    }
    if (!allRead) {
        log.append(lead + QStringLiteral(" has been kept because a part file does not hold what "
                                         "was written to it."));
        return false;
    }

    // Checked last, nearest the deletion: a query copied over the source since it was read
    // is in no part.
    const QString name = record.GPXFile.name();
    struct stat now {};
    // ENOENT gets its own wording; any other error is put into words by reasonOf.
    if (const int error = writer.statOf(name, now); error != 0) {
        log.append(lead + QStringLiteral(" could not be deleted: ") +
                   (error == ENOENT ? QStringLiteral("it is no longer in the folder")
                                    : FileCalls::reasonOf(error)) +
                   u'.');
        return false;
    }
    // An identity that was never recorded keeps the file, and so does anything other than a
    // regular file now under that name, such as a folder.
    if (!record.gpxIdentity.known || !S_ISREG(now.st_mode) ||
        FileIdentity::of(now) != record.gpxIdentity) {
        log.append(lead + QStringLiteral(" has been kept because it has changed since it was "
                                         "read: the part files hold the caches it held then."));
        return false;
    }
    // The additional waypoints placed into the parts go with the query they came with, under
    // the same checks: every part read back holds them, and the file is the one read.
    const QString waypoints = split.waypointsFile;
    // An empty name means the split used no additional waypoints, so only the source is checked
    // and removed.
    if (!waypoints.isEmpty()) {
        struct stat seen {};
        const bool same = writer.statOf(waypoints, seen) == 0 && S_ISREG(seen.st_mode) &&
                          split.waypointsIdentity.known &&
                          FileIdentity::of(seen) == split.waypointsIdentity;
        // The per-part counts are summed and compared with the count read from the file. For
        // example, three parts holding 4, 0 and 2 waypoints make 6, and the file must have held
        // exactly 6.
        std::int64_t placed = 0;
        for (const PartReadBack::Written& part : split.written)
            placed += part.waypoints;
        QString why;
        // Only the first reason that applies is logged: the file not being whole in the parts,
        // then a changed file, then a count that does not match.
        if (!split.waypointsWholeInParts)
            why = waypoints + QStringLiteral(" holds routes or tracks, or is no GPX document, so "
                                             "not all of it is in the part files.");
        else if (!same)
            why = waypoints + QStringLiteral(" has changed since it was read: the part files "
                                             "hold the waypoints it held then.");
        else if (placed != split.waypoints)
            why = QStringLiteral("not every additional waypoint is in the part files.");
        if (!why.isEmpty()) {
            log.append(lead + QStringLiteral(" has been kept, and so has ") + waypoints +
                       QStringLiteral(", because ") + why);
            return false;
        }
    }
    // If removing the source fails, the waypoints file is not touched either.
    if (const QString failure = writer.remove(name); !failure.isEmpty()) {
        log.append(lead + QStringLiteral(" could not be deleted: ") + failure + u'.');
        return false;
    }
    log.append(lead + QStringLiteral(" has been deleted."));
    // The waypoints file is removed only after the source is gone. A failure here is only logged,
    // and the result stays true, since the source is already deleted.
    if (!waypoints.isEmpty()) {
        const QString wayLead = QStringLiteral("The Additional Waypoints File ") + waypoints;
        if (const QString failure = writer.remove(waypoints); !failure.isEmpty())
            log.append(wayLead + QStringLiteral(" could not be deleted: ") + failure + u'.');
        else
            log.append(wayLead + QStringLiteral(" has been deleted."));
    }
    return true;
}

// The source is PRCFile when the record has one; otherwise it is the folder path plus the record's
// name and ".prc". The target is always in record.path.
bool FileActions::renamePrc(const project& record, const QString& queryFileName, FileWriter& writer,
                            ProcessLog& log) {
    const QString oldName = record.name + QStringLiteral(".prc");
    const QString newName = queryFileName + QStringLiteral(".prc");
    const QString source =
        record.PRCFile.isEmpty() ? record.path + oldName : record.PRCFile.absolutePath();
    const QString target = record.path + newName;
    const QString done = oldName + QStringLiteral(" has been renamed to ") + newName + u'.';
    FileCalls& calls = writer.calls();

    const QString failed = oldName + QStringLiteral(" could not be renamed to ") + newName;
    struct stat status {};
    // The stat goes through the writer by the item's name. A missing file and any other error give
    // different log wording.
    if (const int error = writer.statOf(FolderItem(source).name(), status); error != 0) {
        log.append(failed + (error == ENOENT
                                 ? QStringLiteral(": it is no longer in the folder.")
                                 : QStringLiteral(": ") + FileCalls::reasonOf(error) + u'.'));
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        log.append(failed + QStringLiteral(": it is not a regular file."));
        return false;
    }
    // An existing target that is a different file is never replaced. The same file under an
    // identical name needs no move and counts as success.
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
    QString failure;
    // Reaching this with the target present means sameFile held and the names differ, for example
    // "abc.prc" becoming "ABC.prc". That rename goes through calls rather than writer, so the
    // writer is told of the change explicitly.
    if (calls.exists(target)) {
        // The same file under a name that differs in case only (a memory card's file system).
        if (const int error = calls.renameChangingCase(source, target); error != 0)
            failure = FileCalls::reasonOf(error);
        else
            writer.noteChange();
    } else {
        // Refuses to replace a file that appears meanwhile.
        failure = writer.rename(FolderItem(source).name(), newName);
    }
    const bool renamed = failure.isEmpty();
    if (renamed)
        log.append(done);
    else
        log.append(failed + QStringLiteral(": ") + failure + u'.');
    return renamed;
}

// Refuses to overwrite. Each member is stored under its name as given and read from the record's
// folder, and the log line reports the outcome.
bool FileActions::createZip(const project& record, const QString& queryFileName,
                            const QStringList& files, FileWriter& writer, ProcessLog& log) {
    const QString name = queryFileName + QStringLiteral(".zip");
    const QString lead = QStringLiteral("Zip archive ") + name;
    FileCalls& calls = writer.calls();
    // An existing archive is left as it is; nothing is written over it.
    if (calls.exists(record.path + name)) {
        log.append(lead + QStringLiteral(" could not be created: it already exists in the "
                                         "folder."));
        return false;
    }
    std::vector<ZipArchive::Member> members;
    for (const QString& file : files)
        members.push_back({file, record.path + file});
    const ZipArchive::Result zipped = ZipArchive::create(record.path + name, members, calls);
    if (!zipped.ok) {
        // The archive's message names the file; the log line names it once, with the reason.
        static const QString kReasonAfter = QStringLiteral(" cannot be written: ");
        // Keeps only the text after the marker. For example, "x.zip cannot be written: disk full."
        // becomes "disk full", which is logged as "Zip archive x.zip could not be created: disk
        // full." Without the marker, the whole message is used.
        const qsizetype at = zipped.message.indexOf(kReasonAfter);
        QString reason = at < 0 ? zipped.message : zipped.message.mid(at + kReasonAfter.size());
        if (reason.endsWith(u'.'))
            reason.chop(1);
        log.append(lead + QStringLiteral(" could not be created: ") + reason + u'.');
        return false;
    }
    // The count comes from the files the archive reports holding, not from the list that was
    // passed in.
    log.append(lead + QStringLiteral(" with ") + QString::number(zipped.files.size()) +
               QStringLiteral(" files has been created."));
    return true;
}
