// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ConsoleOutput.h"

// Converts the line to UTF-8 and turns every carriage return into a newline, so log lines that end
// in '\r' show as separate lines on a terminal. It does not flush; finished() flushes the log
// stream once at the end.
void ConsoleOutput::print(const QString& line) {
    QByteArray bytes = line.toUtf8();
    bytes.replace('\r', '\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_log);
}

void ConsoleOutput::message(const QString& text) {
    const QByteArray bytes = "message: " + text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_messages);
    // Flushed at once, so each message shows up right away and is not held back behind the log on
    // stdout.
    std::fflush(m_messages);
}
