// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gpx/project.h"
#include "run/ProcessOptions.h"

#include <QString>

// The names under which a run writes its files into the project folder. They come from the
// Pocket Query and folder names, made safe for every common file system and short enough
// that the longest suffix still fits. Where a part's name would take the place of a file the
// run reads (the source), it gets a "_" after its base.
struct RunFileNames {
    // The parts: partBase + " part N.gpx".
    QString partBase;
    // The renamed .prc file: prcBase + ".prc".
    QString prcBase;
    // The log file: "Log " + logBase + ".txt".
    QString logBase;

    static RunFileNames of(const project& record, const ProcessOptions& options);
};
