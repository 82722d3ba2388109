// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/LogFile.h"

#include "platform/FileWriter.h"
#include "platform/FolderItem.h"
#include "platform/MacRoman.h"

// Splits the log at its line-end character, converts each piece to Mac Roman and ends it with
// '\r'. The piece after the last line end, even when empty, also gets a '\r'.
QByteArray LogFile::contentOf(const QString& logText) {
    const QChar end = ProcessLog::lineEnd().front();
    QByteArray bytes;
    // Reserves one byte per character plus one.
    bytes.reserve(logText.size() + 1);
    qsizetype start = 0;
    for (;;) {
        const qsizetype next = logText.indexOf(end, start);
        const qsizetype stop = next < 0 ? logText.size() : next;
        bytes += toMacRoman(logText.mid(start, stop - start));
        bytes += '\r';
        if (next < 0)
            return bytes;
        start = next + 1;
    }
}

void LogFile::save(const project& record, const QString& queryFileName, ProcessLog& log,
                   RunOutput& out) {
    const QString path =
        record.path + QStringLiteral("Log ") + queryFileName + QStringLiteral(".txt");
    // On failure only a message is shown and nothing is logged. On success the line about the file
    // is appended after writing, so the saved file does not contain it.
    if (!FileWriter::writeWhole(path, contentOf(log.text()))) {
        out.message(QStringLiteral("The text file could not be created."));
        return;
    }
    log.append(QStringLiteral("Log File ") + FolderItem(path).displayName() +
               QStringLiteral(" has been created."));
}
