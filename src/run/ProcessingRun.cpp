// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ProcessingRun.h"

#include "files/Failure.h"
#include "files/FolderItem.h"
#include "files/FolderLock.h"
#include "run/FileActions.h"
#include "run/GpxSplitter.h"
#include "run/LogFile.h"
#include "run/ProcessLog.h"
#include "run/RunFileNames.h"
#include "run/WriteFailureText.h"

#include <QDir>
#include <new>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr int kScrollAtEnd = 9999999;

void reportUnexpected(ProcessLog& log, RunResult& result, const QString& what) {
    result.interrupted = true;
    try {
        const QString line =
            QStringLiteral("Processing stopped because of an unexpected error: ") + what;
        result.notDone << line;
        log.append(line);
    } catch (...) {
        // Not even the log line could be written (memory exhausted): the run still ends, and
        // its result says it was cut short.
    }
}

void reportOutOfMemory(ProcessLog& log, RunOutput& out, RunResult& result, const QString& line) {
    result.interrupted = true;
    try {
        result.notDone << line;
        log.append(line);
        out.message(line);
    } catch (...) {
        // As above: the result says so without words.
    }
}

// Whether the folder is no longer as it was read: the source is not the file whose document
// was loaded, or the part files are not those that lay there. Another run has split the
// folder since (and perhaps deleted the source), so parts from what was read would replace
// its checked ones. Asked once the run holds the folder, before anything is written.
bool changedSinceRead(const project& record, FileWriter& writer) {
    if (!record.GPXFile.isEmpty() && record.gpxIdentity.known) {
        struct stat now {};
        if (writer.statOf(record.GPXFile.name(), now) != 0 || !S_ISREG(now.st_mode) ||
            FileIdentity::of(now) != record.gpxIdentity)
            return true;
    }
    return PartFiles::in(record.path, writer.calls()) != record.partsSeen;
}

// The run's steps, filling `result` as they go; throws only where memory ran out outside
// every step (its log, its last lines).
void runSteps(const project& record, const ProcessOptions& options, RunOutput& out,
              FileCalls& calls, RunResult& result) {
    ProcessLog log(out);
    // Made while there is memory to make it.
    const QString ranOut = WriteFailureText::outOfMemory(WriteFailureText::sourceOf(record));
    // Held from before the first change in the folder to after the last sync there.
    std::optional<FolderLock> lock;
    FileWriter writer(record.path, calls);
    try {
        const RunFileNames names = RunFileNames::of(record, options);
        const bool writes =
            options.splitGPX || options.renamePRC || options.saveLog || options.createZIP;
        if (writes)
            lock.emplace(record.path, calls);
        QString refusal;
        if (lock && lock->heldByAnother())
            refusal = QStringLiteral("The folder %1 is being processed by another run; nothing "
                                     "has been changed in it. Try again when that run is done.");
        else if (writes && changedSinceRead(record, writer))
            refusal = QStringLiteral("The folder %1 has changed since it was read; nothing has "
                                     "been changed in it. Open it again.");
        if (!refusal.isEmpty()) {
            const QString line = refusal.arg(QDir::toNativeSeparators(record.path));
            result.refused = true;
            result.notDone << line;
            log.start(line);
            out.message(line);
            out.scrollToEnd(kScrollAtEnd);
            out.finished();
            return;
        }
        // Temporary files that a run cut short (a power cut) left behind.
        if (writes)
            writer.removeLeftovers();
        // The files the archive is to hold, under their names at the end of the run.
        QStringList zipped;
        if (options.splitGPX) {
            // The parts are read back as the split goes on, when the source is to go.
            std::optional<PartChecker> checker;
            if (options.deleteSourceGPX)
                checker.emplace(record.path, calls);
            GpxSplitter splitter(record, options, names.partBase, log, out, writer,
                                 checker ? &*checker : nullptr);
            const GpxSplitter::Outcome outcome = splitter.run();
            result.caches = outcome.caches;
            result.parts = outcome.parts;
            result.split = outcome.notDone.isEmpty();
            for (const PartReadBack::Written& part : outcome.written)
                zipped << part.name;
            if (!result.split)
                result.notDone << outcome.notDone;
            if (options.deleteSourceGPX) {
                result.sourceDeleted =
                    FileActions::deleteSource(record, outcome, *checker, writer, log);
                if (!result.sourceDeleted)
                    result.notDone << log.lastLine();
                // The source went, but its waypoints' file could not follow it.
                else if (!outcome.waypointsFile.isEmpty() &&
                         calls.exists(record.path + outcome.waypointsFile))
                    result.notDone << log.lastLine();
            }
        }
        if (options.renamePRC) {
            result.prcNamed = FileActions::renamePrc(record, names.prcBase, writer, log);
            if (!result.prcNamed)
                result.notDone << log.lastLine();
        }
        if (options.saveLog) {
            const QString failure = LogFile::save(record, names.logBase, log, out, writer);
            result.logSaved = failure.isEmpty();
            if (!result.logSaved)
                result.notDone << failure;
        }
        if (options.createZIP) {
            // Without a split the source goes as it is.
            if (!options.splitGPX && !record.GPXFile.isEmpty() &&
                calls.exists(record.GPXFile.absolutePath()))
                zipped << record.GPXFile.name();
            const QString prcName =
                result.prcNamed ? names.prcBase + QStringLiteral(".prc") : record.PRCFile.name();
            if (!record.PRCFile.isEmpty() && calls.exists(record.path + prcName))
                zipped << prcName;
            result.zipCreated = FileActions::createZip(record, names.prcBase, zipped, writer, log);
            if (!result.zipCreated)
                result.notDone << log.lastLine();
        }
    } catch (const Failure& e) {
        reportUnexpected(log, result, e.message());
    } catch (const std::bad_alloc&) {
        reportOutOfMemory(log, out, result, ranOut);
    } catch (const std::exception& e) {
        reportUnexpected(log, result, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportUnexpected(log, result, QStringLiteral("unknown error"));
    }
    // The deletion and the rename reach the disk before the run says it has ended (the log
    // file, when there is one, has synced them already).
    try {
        writer.syncWritten();
        const QString folderName = FolderItem(record.path).displayName();
        for (const FileWriter::NotWritten& failure : writer.takeFailures()) {
            const QString line = WriteFailureText::logLine(failure, folderName);
            result.notDone << line;
            log.append(line);
        }
    } catch (...) {
        reportUnexpected(log, result, QStringLiteral("unknown error"));
    }
    out.scrollToEnd(kScrollAtEnd);
    out.finished();
}

} // namespace

RunResult ProcessingRun::run(const project& record, const ProcessOptions& options, RunOutput& out,
                             FileCalls& calls) {
    RunResult result;
    result.asked = options;
    try {
        runSteps(record, options, out, calls, result);
    } catch (...) {
        // What the steps did stays in the result; that the run was cut short is all it can
        // add without memory.
        result.interrupted = true;
        try {
            out.finished();
        } catch (...) {
            // The front end learns of the end from the result alone.
        }
    }
    return result;
}
