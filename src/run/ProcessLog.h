// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/RunOutput.h"

#include <QByteArray>
#include <QString>

// The running log of one processing run. It keeps the log file's bytes (Mac Roman, each line
// ended by a carriage return) and passes every line on to the run's output as it is written.
// Kept as those bytes, a line takes a byte a character: the log of a query of hundreds of
// thousands of caches, a line each, stays a small part of the run's memory. A control
// character in a line (a file or waypoint name may hold an escape) is passed on as it is, for
// each output to show in its own way, and kept in the log as U+FFFD (which Mac Roman writes as
// '?').
class ProcessLog {
public:
    explicit ProcessLog(RunOutput& out) : m_out(out) {}

    // The log's line end: one carriage return, never a line feed, on every platform.
    static QString lineEnd() { return QStringLiteral("\r"); }

    // The log becomes this line, followed by the line end.
    void start(const QString& line);
    // The line, followed by the line end, is added to the log.
    void append(const QString& line);

    // The line as the log holds it: a line break inside it (a waypoint name or a folder name
    // may hold one) becomes a space, so that every line of the log is one line of its file.
    static QString oneLine(const QString& line);

    // `text` with every control character but the carriage return (C0, DEL, C1) as U+FFFD,
    // as a log meant for reading holds it.
    static QString withoutControls(const QString& text);

    // The whole log as written so far, as the log file holds it.
    const QByteArray& bytes() const { return m_bytes; }
    // The whole log as written so far, read back from those bytes (a character that Mac Roman
    // lacks is '?'), with its carriage returns.
    QString text() const;
    // The last line written, without its line end, as the log keeps it but in full Unicode:
    // after a step that was not done, the words in which it said so.
    const QString& lastLine() const { return m_lastLine; }

private:
    // Adds `line` (on one line) to the bytes, with the line end.
    void keep(const QString& line);

    RunOutput& m_out;
    QByteArray m_bytes;
    QString m_lastLine;
};
