// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/WriteFailureText.h"

QString WriteFailureText::message(const FileWriter::NotWritten& failure,
                                  const QString& folderName) {
    // No file failed: saying one could not be created would send the user looking for it.
    if (failure.name.isEmpty())
        return logLine(failure, folderName);
    return QStringLiteral("The text file could not be created. ") + failure.name +
           QStringLiteral(": ") + failure.reason + u'.';
}

QString WriteFailureText::logLine(const FileWriter::NotWritten& failure,
                                  const QString& folderName) {
    if (failure.name.isEmpty())
        return QStringLiteral("The folder ") + folderName +
               QStringLiteral(" could not be synced: ") + failure.reason + u'.';
    return failure.name + QStringLiteral(" could not be written: ") + failure.reason + u'.';
}

QString WriteFailureText::outOfMemory() {
    return QStringLiteral("Processing stopped because the memory ran out.");
}
