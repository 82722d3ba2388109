// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/HeadlessRun.h"

#include "platform/Failure.h"
#include "platform/FolderItem.h"
#include "processing/ConsoleOutput.h"
#include "processing/ProcessingRun.h"
#include "project/FolderScan.h"

namespace {

// Writes the text as UTF-8 followed by a newline, without flushing.
void printLine(std::FILE* out, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

} // namespace

int HeadlessRun::run(const QString& folderArg, const ProcessOptions& options, std::FILE* out,
                     std::FILE* err) {
    const FolderItem folder(folderArg);
    // A missing folder ends the run before any scan.
    if (!folder.isFolder()) {
        std::fprintf(err, "The folder %s could not be found.\n",
                     folderArg.toLocal8Bit().constData());
        return kNoRun;
    }

    project record;
    record.name = folder.name();
    record.path = folder.absolutePath();
    try {
        // Each scan fact is printed as its caption, a space and its text.
        scanProject(record, [out](const ScanFact& fact) {
            printLine(out, captionOf(fact.kind) + u' ' + fact.text);
        });
    } catch (const Failure& e) {
        // Flushing `out` first lets the facts already printed come before the failure when both
        // streams share a terminal.
        std::fflush(out);
        std::fprintf(err, "%s\n", e.message().toUtf8().constData());
        return kNoRun;
    }
    printLine(out, QStringLiteral("---"));

    ConsoleOutput console(out, err);
    // The run reports its own errors in the log, so after the scan the status is always kRan.
    ProcessingRun::run(record, options, console);
    std::fflush(out);
    return kRan;
}
