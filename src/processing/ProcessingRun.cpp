// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ProcessingRun.h"

#include "platform/Failure.h"
#include "platform/FolderItem.h"
#include "processing/FileActions.h"
#include "processing/GpxSplitter.h"
#include "processing/LogFile.h"
#include "processing/ProcessLog.h"
#include "processing/RunFileNames.h"
#include "processing/WriteFailureText.h"

namespace {

constexpr int kScrollAtEnd = 9999999;

void reportUnexpected(ProcessLog& log, const QString& what) {
    try {
        log.append(QStringLiteral("Processing stopped because of an unexpected error: ") + what);
    } catch (...) {
        // Not even the log line could be written (memory exhausted): the run still ends.
    }
}

} // namespace

void ProcessingRun::run(const project& record, const ProcessOptions& options, RunOutput& out,
                        FileCalls& calls) {
    ProcessLog log(out);
    FileWriter writer(record.path, calls);
    try {
        const RunFileNames names = RunFileNames::of(record, options);
        // Temporary files that a run cut short (a power cut) left behind.
        if (options.splitGPX || options.renamePRC || options.saveLog)
            writer.removeLeftovers();
        if (options.splitGPX) {
            GpxSplitter splitter(record, options, names.partBase, log, out, writer);
            const GpxSplitter::Outcome outcome = splitter.run();
            if (options.deleteSourceGPX)
                FileActions::deleteSource(record, outcome.caches, outcome.failedParts == 0, writer,
                                          log);
        }
        if (options.renamePRC)
            FileActions::renamePrc(record, names.prcBase, writer, log);
        if (options.saveLog)
            LogFile::save(record, names.logBase, log, out, writer);
    } catch (const Failure& e) {
        reportUnexpected(log, e.message());
    } catch (const std::exception& e) {
        reportUnexpected(log, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportUnexpected(log, QStringLiteral("unknown error"));
    }
    // The deletion and the rename reach the disk before the run says it has ended (the log
    // file, when there is one, has synced them already).
    try {
        writer.syncWritten();
        const QString folderName = FolderItem(record.path).displayName();
        for (const FileWriter::NotWritten& failure : writer.takeFailures())
            log.append(WriteFailureText::logLine(failure, folderName));
    } catch (...) {
        reportUnexpected(log, QStringLiteral("unknown error"));
    }
    out.scrollToEnd(kScrollAtEnd);
    out.finished();
}
