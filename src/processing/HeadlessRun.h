// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processing/ProcessOptions.h"

#include <QString>
#include <cstdio>

// The folder scan and a processing run without windows, for scripts: the facts, "---" and
// the log go to `out`, messages and failures to `err`.
class HeadlessRun {
public:
    // Exit status of a run that took place.
    static constexpr int kRan = 0;
    // Exit status when the folder is missing or its scan fails.
    static constexpr int kNoRun = 1;

    // Scans `folder` and runs `options` on it; returns kRan or kNoRun.
    static int run(const QString& folder, const ProcessOptions& options, std::FILE* out = stdout,
                   std::FILE* err = stderr);
};
