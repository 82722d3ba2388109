// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/HeadlessRun.h"

#include "files/Failure.h"
#include "files/FolderItem.h"
#include "gpx/FolderScan.h"
#include "run/ConsoleOutput.h"
#include "run/OptionRules.h"
#include "run/ProcessingRun.h"
#include "run/WriteFailureText.h"

#include <QFileInfo>
#include <csignal>
#include <new>

namespace {

// The line of a run that memory ran out for before its own words (which name its source)
// could be made, written without taking any more.
constexpr char kStoppedForMemory[] = "Processing stopped because the memory ran out.\n";

void printLine(std::FILE* out, const QString& text) {
    ConsoleOutput::printLine(out, text);
}

// The size the window's field holds when the split is not asked: it does not matter then,
// but the rules look at it as the window's do.
const QString kDefaultSize = QStringLiteral("250");

} // namespace

std::optional<QString> HeadlessRun::usageError(const Request& request) {
    if (request.split && !OptionRules::sizeAccepted(request.sizeText))
        return QStringLiteral("--split %1: the maximum file size in KB must be a number of %2 "
                              "or more.")
            .arg(request.sizeText)
            .arg(OptionRules::kMinimumSizeKB);
    // The window offers these only while the split is on.
    if (request.renameGpx && !request.split)
        return QStringLiteral("--rename-gpx needs --split K.");
    if (request.deleteSource && !request.split)
        return QStringLiteral("--delete-source needs --split K.");
    if (request.removeHtml && !request.split)
        return QStringLiteral("--remove-html needs --split K.");
    if (request.removeDescriptions && !request.split)
        return QStringLiteral("--remove-descriptions needs --split K.");
    if (request.waypoints && !request.split)
        return QStringLiteral("--waypoints needs --split K.");
    // And the log file and the archive only with something to log and to hand on.
    if (request.saveLog && !request.split && !request.renamePrc)
        return QStringLiteral("--save-log needs --split K or --rename-prc.");
    if (request.zip && !request.split && !request.renamePrc)
        return QStringLiteral("--zip needs --split K or --rename-prc.");
    return std::nullopt;
}

int HeadlessRun::run(const QString& folderArg, const Request& request, std::FILE* out,
                     std::FILE* err) {
    // Memory may run out where no step catches it (a line being built): the words are then
    // written without taking any more, and the status says whether the run had begun.
    bool runBegun = false;
    std::string ranOut;
    try {
        return runFolder(folderArg, request, out, err, runBegun, ranOut);
    } catch (const std::bad_alloc&) {
        std::fflush(out);
        std::fputs(runBegun ? (ranOut.empty() ? kStoppedForMemory : ranOut.c_str())
                            : "The folder could not be read because the memory ran out.\n",
                   err);
        std::fflush(err);
        return runBegun ? kNotAllDone : kCannotServe;
    }
}

int HeadlessRun::runFolder(const QString& folderArg, const Request& request, std::FILE* out,
                           std::FILE* err, bool& runBegun, std::string& ranOut) {
    // A reader that goes away (`| head`) must not end the run halfway through its files: the
    // writes to it fail instead, and the run finishes without its output.
    std::signal(SIGPIPE, SIG_IGN);
    const QFileInfo item(folderArg);
    if (!item.exists()) {
        printLine(err, QStringLiteral("The folder %1 could not be found.").arg(folderArg));
        return kCannotServe;
    }
    const FolderItem folder(folderArg);
    if (!folder.isFolder()) {
        printLine(err, QStringLiteral("%1 is not a folder.").arg(folderArg));
        return kCannotServe;
    }

    project record;
    record.name = folder.name();
    record.path = folder.absolutePath();
    // Why a file that is there counts as not found (a fifo, a file that cannot be read), for
    // the refusal to say instead of "not in the folder".
    QString gpxReason;
    QString prcReason;
    try {
        scanProject(record, [out, &gpxReason, &prcReason](const ScanFact& fact) {
            printLine(out, captionOf(fact.kind) + u' ' + fact.text);
            if (fact.kind == ScanFact::Kind::GpxFile)
                gpxReason = fact.reason;
            else if (fact.kind == ScanFact::Kind::PrcFile)
                prcReason = fact.reason;
        });
    } catch (const Failure& e) {
        std::fflush(out);
        printLine(err, e.message());
        return kCannotServe;
    }
    printLine(out, QStringLiteral("---"));
    const bool factsLost = std::fflush(out) != 0 || std::ferror(out);
    if (!request.asksARun())
        return factsLost ? kOutputLost : kDone;

    // The rules as they stand in a settings window that has just opened this folder, with
    // the boxes checked as asked.
    OptionRules::Inputs in;
    in.gpxFound = !record.GPXFile.isEmpty();
    in.gpxUsable = record.hasUsableDocument();
    in.prcFound = !record.PRCFile.isEmpty();
    in.waypointsFound = !record.WaypointsFile.isEmpty();
    in.splitChecked = request.split;
    in.renamePrcChecked = request.renamePrc;
    in.sizeText = request.split ? request.sizeText : kDefaultSize;
    in.projectOpened = true;
    const OptionRules::States states = OptionRules::evaluate(in);
    const QString gpxName = record.name + QStringLiteral(".gpx");
    const QString prcName = record.name + QStringLiteral(".prc");
    const QString where = folder.displayName();
    // "NAME is not in the folder", or why the file there does not count.
    const auto missing = [&where](const QString& name, QString reason) {
        if (reason.isEmpty())
            return QStringLiteral("%1 is not in the folder %2").arg(name, where);
        if (reason.endsWith(u'.'))
            reason.chop(1);
        return reason;
    };
    if (request.split && !states.splitEnabled) {
        printLine(err,
                  missing(gpxName, gpxReason) + QStringLiteral(": there is nothing to split."));
        return kCannotServe;
    }
    if (request.renamePrc && !states.renamePrcEnabled) {
        printLine(err, in.prcFound ? missing(gpxName, gpxReason) +
                                         QStringLiteral(": without it there is no Pocket Query "
                                                        "name to rename %1 to.")
                                             .arg(prcName)
                                   : missing(prcName, prcReason) +
                                         QStringLiteral(": there is nothing to rename."));
        return kCannotServe;
    }
    if (request.waypoints && !states.includeWaypointsEnabled) {
        printLine(err, QStringLiteral("%1 is not in the folder %2 as a regular file: there are "
                                      "no additional waypoints to include.")
                           .arg(record.name + QStringLiteral("-wpts.gpx"), where));
        return kCannotServe;
    }
    OptionRules::Marks marks;
    marks.renameGpx = request.renameGpx;
    marks.deleteSource = request.deleteSource;
    marks.saveLog = request.saveLog;
    marks.removeHtml = request.removeHtml;
    marks.removeDescriptions = request.removeDescriptions;
    marks.includeWaypoints = request.waypoints;
    marks.createZip = request.zip;
    const ProcessOptions options = OptionRules::optionsFor(in, states, marks);

    runBegun = true;
    try {
        ranOut = (WriteFailureText::outOfMemory(WriteFailureText::sourceOf(record)) + u'\n')
                     .toStdString();
    } catch (const std::bad_alloc&) {
        // The words without the file's name serve then.
    }
    ConsoleOutput console(out, err);
    const RunResult result = ProcessingRun::run(record, options, console);
    if (result.refused)
        return kCannotServe;
    if (result.interrupted && result.notDone.isEmpty()) {
        // Not even the words could be made: these need no memory.
        std::fflush(out);
        std::fputs(ranOut.empty() ? kStoppedForMemory : ranOut.c_str(), err);
        std::fflush(err);
    }
    if (!result.complete()) {
        // Whoever reads only the errors (a script, cron's mail) learns every step that was
        // not done, not only those a window would have put in a message box.
        for (const QString& line : result.notDone)
            if (!console.said(line))
                printLine(err, line);
        return kNotAllDone;
    }
    return factsLost || console.outputLost() ? kOutputLost : kDone;
}
