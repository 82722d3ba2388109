// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/WriteFailureText.h"

#include "files/FolderItem.h"

// For a named file, e.g. name "Log x.txt" and reason "Disk full", this gives "The text file could
// not be created. Log x.txt: Disk full."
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
    // An empty name stands for the folder itself, whose sync failed, so the folder's shown name is
    // used in place of a file name.
    if (failure.name.isEmpty())
        return QStringLiteral("The folder ") + folderName +
               QStringLiteral(" could not be synced: ") + failure.reason + u'.';
    return failure.name + QStringLiteral(" could not be written: ") + failure.reason + u'.';
}

// runSteps builds this text before its steps begin, while there is still memory to build it.
QString WriteFailureText::outOfMemory(const QString& source) {
    return QStringLiteral("Processing of ") + source +
           QStringLiteral(" stopped because the memory ran out.");
}

QString WriteFailureText::sourceOf(const project& record) {
    // A project without a GPX file is named by its folder's shown name.
    return record.GPXFile.isEmpty() ? FolderItem(record.path).displayName()
                                    : record.GPXFile.displayName();
}
