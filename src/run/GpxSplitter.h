// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileIdentity.h"
#include "files/FileWriter.h"
#include "gpx/PartReadBack.h"
#include "gpx/project.h"
#include "run/PartChecker.h"
#include "run/ProcessLog.h"
#include "run/ProcessOptions.h"
#include "run/RunOutput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class AdditionalWaypoints;
class CacheTexts;
class PartName;
class PartText;

// The split phase of a run: divides the caches of the loaded Pocket Query into complete GPX
// part files, each below the size the user set, in document order, one write per part (a
// part too large to hold is written a piece at a time as it fills). A part that cannot be
// written stops the split; when the phase ends, the parts written are
// on the disk. Memory running out stops the split as a failed part does, with a line saying
// so; the parts written until then stay.
class GpxSplitter {
public:
    struct Outcome {
        // Parts written (and synced).
        std::int64_t parts = 0;
        // Parts whose file could not be written or synced.
        std::int64_t failedParts = 0;
        // Caches in the document.
        std::int64_t caches = 0;
        // The parts on the disk, in order, with what each was given.
        std::vector<PartReadBack::Written> written;
        // The folder's names reached the disk: false when its sync failed, so that the parts,
        // though under their names, may not be there after a power cut.
        bool folderSynced = true;
        // The line that said what of the split was not done; empty when it was all done.
        QString notDone;
        // With the additional waypoints: their file's name in the folder (empty without),
        // the identity of the file they were read from, and how many it holds.
        QString waypointsFile;
        FileIdentity waypointsIdentity;
        std::int64_t waypoints = 0;
        // The parts hold all the waypoints' file holds, once they hold its waypoints.
        bool waypointsWholeInParts = false;
    };

    // `partBase` is the name the parts are named after, as it may stand in a file name. Each
    // part put in place is handed to `checker`, when there is one.
    GpxSplitter(const project& record, const ProcessOptions& options, const QString& partBase,
                ProcessLog& log, RunOutput& out, FileWriter& writer,
                PartChecker* checker = nullptr);

    // Writes the parts and logs the phase. Throws Failure when there is no document to split.
    Outcome run();

    // The limit in bytes for a size of K kilobytes: 1024 * K - 1024, computed so that
    // it cannot overflow (a negative K counts as 0).
    static std::int64_t limitFor(std::int64_t kilobytes);

private:
    struct Walk;
    // What the steps of a split share.
    struct Tally {
        Outcome outcome;
        // The folder as the messages name it; made before memory can run out.
        QString folderName;
        // The line that says memory ran out, made while there is memory to make it.
        QString outOfMemory;
        // The parts put in place; a part whose sync fails later leaves outcome.written again.
        std::set<QString> placed;
        // The user has been shown the message of a failed part.
        bool told = false;
        bool stopped = false;
        std::int64_t htmlRemoved = 0;
        std::int64_t cachesEmptied = 0;
    };
    // The line that says where the additional waypoints went.
    static QString waypointsLine(const Outcome& outcome);

    // Writes a part after the other until the caches are all in parts or one part fails.
    void writeParts(const PartName& names, Tally& tally);
    // Stops the split with `line`, logged and shown.
    void stop(Tally& tally, const QString& line);
    // Fills `part` with the caches from where `walk` stands, as many as the limit allows.
    void fillPart(PartText& part, PartReadBack::Expectation& expected, Walk& walk,
                  CacheTexts& texts, const QString& partName, std::int64_t cacheTotal);
    // Writes the bytes `part` holds to its file ahead of its end; false when that failed.
    bool writeAhead(PartText& part, PartReadBack::Expectation& expected, const QString& partName);
    // Makes the next cache, with its waypoints, the walk's unit, unless it has one already;
    // after the last cache, each waypoint without its cache in turn. False when none is left.
    bool nextUnit(Walk& walk, CacheTexts& texts);
    // Logs the files found not written and tells the user of the first; true when a part
    // was among them.
    bool reportFailures(Tally& tally);
    // The split's last lines: how far it came, what the descriptions' options changed.
    void logSummary(Tally& tally);
    // Parts of an earlier run that this one did not replace, moved to the trash.
    void clearEarlierParts(const std::map<std::int64_t, QString>& earlierParts,
                           const std::set<QString>& placed);

    const project& m_record;
    const ProcessOptions& m_options;
    QString m_partBase;
    ProcessLog& m_log;
    RunOutput& m_out;
    FileWriter& m_writer;
    PartChecker* m_checker;
    // The additional waypoints, while the split places them.
    AdditionalWaypoints* m_waypoints = nullptr;
    // The file of the part being filled, once some of it was written ahead.
    std::unique_ptr<FileWriter::Appending> m_partFile;
};
