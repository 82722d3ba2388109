// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"
#include "files/FileIdentity.h"

#include <QString>
#include <map>

// The part files that lie in a project folder ("... part N.gpx", whatever their base), each
// with its identity. Taken when the folder is read and again when a run holds the folder's
// lock: a run that finds them changed was read before another run split the folder, and
// writes nothing.
class PartFiles {
public:
    // Part file names in the folder, each with what tells its state from another.
    using Seen = std::map<QString, FileIdentity>;

    // The part files in the folder at `folderPath` now; a part that cannot be looked at
    // counts with an unknown identity, so that it still differs from a readable one.
    static Seen in(const QString& folderPath, FileCalls& calls);

    // Whether `fileName` has the form of a part file's name.
    static bool isPartName(const QString& fileName);
};
