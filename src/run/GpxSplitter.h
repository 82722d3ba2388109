// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileWriter.h"
#include "gpx/PartReadBack.h"
#include "gpx/project.h"
#include "run/PartChecker.h"
#include "run/ProcessLog.h"
#include "run/ProcessOptions.h"
#include "run/RunOutput.h"

#include <cstdint>
#include <vector>

// The split phase of a run: divides the caches of the loaded Pocket Query into complete GPX
// part files, each below the size the user set, in document order, one write per part. A
// part that cannot be written stops the split; when the phase ends, the parts written are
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
    const project& m_record;
    const ProcessOptions& m_options;
    QString m_partBase;
    ProcessLog& m_log;
    RunOutput& m_out;
    FileWriter& m_writer;
    PartChecker* m_checker;
};
