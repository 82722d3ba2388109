// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/ProcessOptions.h"

#include <QStringList>
#include <cstdint>

// What one run was asked, what it did and what it could not do: the value from which every
// front end takes its verdict (the window its lines, the command line its exit status).
struct RunResult {
    // The options the run was given.
    ProcessOptions asked;
    // Caches in the document, and parts on the disk.
    std::int64_t caches = 0;
    std::int64_t parts = 0;
    // Every cache is in a part on the disk.
    bool split = false;
    bool sourceDeleted = false;
    // The .prc file has the Pocket Query's name now, renamed or already so.
    bool prcNamed = false;
    bool logSaved = false;
    // The zip archive of the run's files is in the folder.
    bool zipCreated = false;
    // Another run held the folder, so this one changed nothing there.
    bool refused = false;
    // The run stopped on an error it could not say more of (memory ran out even for the line
    // that would have said so).
    bool interrupted = false;
    // What was asked and not done, each in the words of the log or the message that told the
    // user, in the order it happened.
    QStringList notDone;

    // Everything asked was done.
    bool complete() const { return notDone.isEmpty() && !refused && !interrupted; }
};
