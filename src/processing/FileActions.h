// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileWriter.h"
#include "processing/ProcessLog.h"
#include "project/project.h"

#include <cstdint>

// The two file actions of a run: deleting the source GPX after the split and renaming the
// .prc file to the Pocket Query name. Each checks its outcome and logs what really happened.
class FileActions {
public:
    // Deletes the source GPX file, but only when it held caches and every part of the split
    // was written: otherwise its caches would exist nowhere any more. The parts must be on
    // the disk before this is called. True when it was deleted.
    static bool deleteSource(const project& record, std::int64_t caches, bool allPartsWritten,
                             FileWriter& writer, ProcessLog& log);

    // Renames the .prc file to `queryFileName` + ".prc" in the same folder. Never replaces an
    // existing file. True when the file has that name now.
    static bool renamePrc(const project& record, const QString& queryFileName, FileWriter& writer,
                          ProcessLog& log);
};
