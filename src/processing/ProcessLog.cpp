// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/ProcessLog.h"

// Turns CR, LF and the Unicode line and paragraph separators into spaces, so each entry becomes
// exactly one log line.
QString ProcessLog::oneLine(const QString& line) {
    QString flat = line;
    for (QChar& c : flat)
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return flat;
}

void ProcessLog::start(const QString& line) {
    m_text = oneLine(line) + lineEnd();
    // start() replaces the whole text, while append() adds to it and forwards only the new line.
    m_out.startLog(m_text);
}

void ProcessLog::append(const QString& line) {
    const QString ended = oneLine(line) + lineEnd();
    m_text += ended;
    m_out.appendLine(ended);
}
