// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/LogFile.h"

#include "files/FolderItem.h"
#include "run/WriteFailureText.h"
#include "text/MacRoman.h"

#include <algorithm>

QByteArray LogFile::contentOf(const QString& logText) {
    const QChar end = ProcessLog::lineEnd().front();
    QByteArray bytes;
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

QString LogFile::save(const project& record, const QString& queryFileName, ProcessLog& log,
                      RunOutput& out, FileWriter& writer) {
    const QString name = QStringLiteral("Log ") + queryFileName + QStringLiteral(".txt");
    // Synced at once, with the deletion and the rename before it: the line below may only
    // be logged once the file is on the disk.
    // The log's bytes are the file's already, all but the empty line it ends with.
    QByteArray content = log.bytes();
    content += '\r';
    const bool written = writer.write(name, content) && writer.syncWritten();
    const std::vector<FileWriter::NotWritten> failures = writer.takeFailures();
    if (!written) {
        QString message = QStringLiteral("The text file could not be created.");
        if (!failures.empty()) { // always: a step that fails says why
            const QString folderName = FolderItem(record.path).displayName();
            const auto mine =
                std::find_if(failures.begin(), failures.end(),
                             [&](const FileWriter::NotWritten& f) { return f.name == name; });
            message = WriteFailureText::message(mine != failures.end() ? *mine : failures.front(),
                                                folderName);
        }
        out.message(message);
        return message;
    }
    log.append(QStringLiteral("Log File ") + FolderItem(record.path + name).displayName() +
               QStringLiteral(" has been created."));
    return {};
}
