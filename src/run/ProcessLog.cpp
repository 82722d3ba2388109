// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ProcessLog.h"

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
        if ((u < 0x20 && u != u'\r') || (u >= 0x7F && u <= 0x9F))
            c = QChar::ReplacementCharacter;
    }
    return clean;
}

void ProcessLog::start(const QString& line) {
    const QString ended = oneLine(line) + lineEnd();
    m_text = withoutControls(ended);
    m_out.startLog(ended);
}

void ProcessLog::append(const QString& line) {
    const QString ended = oneLine(line) + lineEnd();
    m_text += withoutControls(ended);
    m_out.appendLine(ended);
}
