// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileWriter.h"
#include "gpx/project.h"
#include "run/GpxSplitter.h"
#include "run/ProcessLog.h"

#include <QStringList>
#include <cstdint>

// The file actions of a run: deleting the source GPX after the split, renaming the .prc file
// to the Pocket Query name and handing the files on in one zip archive. Each checks its
// outcome and logs what really happened.
class FileActions {
public:
    // Deletes the source GPX file, but only when it held caches, every part of the split was
    // written and synced, every part read back holds what was written, and the file is
    // still the one that was read (same file, size and time): otherwise its caches could
    // exist nowhere any more. The parts must be on the disk before this is called. True when
    // it was deleted.
    // `checker` has been given every part of the split as it was put in place.
    static bool deleteSource(const project& record, const GpxSplitter::Outcome& split,
                             PartChecker& checker, FileWriter& writer, ProcessLog& log);

    // Renames the .prc file to `queryFileName` + ".prc" in the same folder. Never replaces an
    // existing file, nor renames anything but a regular file. True when the file has that
    // name now.
    static bool renamePrc(const project& record, const QString& queryFileName, FileWriter& writer,
                          ProcessLog& log);

    // Writes `queryFileName` + ".zip" holding `files` (names in the folder) as they are now,
    // never over an existing file, and logs what happened. True when it was created.
    static bool createZip(const project& record, const QString& queryFileName,
                          const QStringList& files, FileWriter& writer, ProcessLog& log);
};
