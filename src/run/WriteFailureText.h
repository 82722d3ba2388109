// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileWriter.h"
#include "gpx/project.h"

#include <QString>

// What a run says about a file that could not be written or synced: the message shown to
// the user and the line in the log, both naming the file and the system's reason.
class WriteFailureText {
public:
    // "The text file could not be created. " + file name + ": " + reason + ".". A failure of
    // the folder itself (its sync) is told as its log line is.
    static QString message(const FileWriter::NotWritten& failure, const QString& folderName);

    // file name + " could not be written: " + reason + "."; for the folder itself,
    // "The folder " + folder name + " could not be synced: " + reason + ".".
    static QString logLine(const FileWriter::NotWritten& failure, const QString& folderName);

    // The line and message of a run on `source` (the GPX file as shown, else the folder) that
    // memory ran out under.
    static QString outOfMemory(const QString& source);
    // What outOfMemory names for a run on `record`.
    static QString sourceOf(const project& record);
};
