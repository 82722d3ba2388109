// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ProcessLog.h"

#include "text/MacRoman.h"

QString ProcessLog::oneLine(const QString& line) {
    QString flat = line;
    for (QChar& c : flat)
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return flat;
}

QString ProcessLog::withoutControls(const QString& text) {
    QString clean = text;
    for (QChar& c : clean) {
        const char16_t u = c.unicode();
        // Tab (0x09) and escape (0x1B) become U+FFFD, as do DEL and 0x80 to 0x9F; 0xA0 and above
        // stay as they are, and so does the carriage return.
        if ((u < 0x20 && u != u'\r') || (u >= 0x7F && u <= 0x9F))
            c = QChar::ReplacementCharacter;
    }
    return clean;
}

void ProcessLog::keep(const QString& line) {
    // Only the kept copy loses its controls; start and append still pass the flat line with them
    // to the output.
    m_lastLine = withoutControls(line);
    m_bytes += toMacRoman(m_lastLine);
    m_bytes += '\r';
}

void ProcessLog::start(const QString& line) {
    const QString flat = oneLine(line);
    // Clearing first leaves the bytes holding only this line, even if the log was started before.
    m_bytes.clear();
    keep(flat);
    m_out.startLog(flat + lineEnd());
}

void ProcessLog::append(const QString& line) {
    const QString flat = oneLine(line);
    keep(flat);
    m_out.appendLine(flat + lineEnd());
}

QString ProcessLog::text() const {
    return fromMacRoman(m_bytes);
}
