// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/WriteFailureText.h"

QString WriteFailureText::message(const FileWriter::NotWritten& failure,
                                  const QString& folderName) {
    // A failure that carries no file name concerns the folder as a whole, so the folder name
    // stands in; e.g. an empty name, folder "Trip" and reason "disk full" give "The text file
    // could not be created. Trip: disk full."
    const QString& name = failure.name.isEmpty() ? folderName : failure.name;
    return QStringLiteral("The text file could not be created. ") + name + QStringLiteral(": ") +
           failure.reason + u'.';
}

QString WriteFailureText::logLine(const FileWriter::NotWritten& failure,
                                  const QString& folderName) {
    // With no file name the log line speaks of syncing the folder instead of writing a file.
    if (failure.name.isEmpty())
        return QStringLiteral("The folder ") + folderName +
               QStringLiteral(" could not be synced: ") + failure.reason + u'.';
    return failure.name + QStringLiteral(" could not be written: ") + failure.reason + u'.';
}
