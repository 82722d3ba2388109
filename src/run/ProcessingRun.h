// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"
#include "gpx/project.h"
#include "run/ProcessOptions.h"
#include "run/RunOutput.h"
#include "run/RunResult.h"

// One processing run over a scanned project: split (with the deletion of the source), rename
// of the .prc file, saving of the log, the zip archive, in that order, reported through `out`.
// Never throws: an unexpected error ends the run with a line in the log, and out.finished() is
// always called, once everything the run changed in the folder is on the disk. The files are
// written and synced through `calls`. Returns what was done and what was not.
class ProcessingRun {
public:
    static RunResult run(const project& record, const ProcessOptions& options, RunOutput& out,
                         FileCalls& calls = FileCalls::system());
};
