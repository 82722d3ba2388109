// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileWriter.h"
#include "gpx/project.h"
#include "run/ProcessLog.h"
#include "run/RunOutput.h"

#include <QByteArray>

// The log saved as a text file in the project folder: "Log " + Pocket Query name + ".txt",
// in Mac Roman, with a carriage return after every line.
class LogFile {
public:
    // The file's content for a log text: each field of the text split at its carriage returns
    // (the empty one after the last included), in Mac Roman, followed by a carriage return.
    static QByteArray contentOf(const QString& logText);

    // Writes the log as it stands and syncs it and the folder; when that worked, logs a line
    // naming the file, otherwise shows the message that the text file could not be created,
    // with the file's name and the reason, and returns that message (empty when saved).
    static QString save(const project& record, const QString& queryFileName, ProcessLog& log,
                        RunOutput& out, FileWriter& writer);
};
