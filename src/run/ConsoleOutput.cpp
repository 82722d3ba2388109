// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/ConsoleOutput.h"

#include "run/ProcessLog.h"

#include <algorithm>

namespace {

// This counts C0 controls below 0x20 (tab and carriage return among them), DEL 0x7F, and C1 from
// 0x80 to 0x9F.
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Success needs the full byte count and no error flag on the stream. A buffered failure may only
// show when the stream is flushed.
bool writeAll(std::FILE* stream, const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) ==
               size_t(bytes.size()) &&
           !std::ferror(stream);
}

} // namespace

QString ConsoleOutput::visible(const QString& text) {
    // A line without control characters, nearly every one, is shown as it is, not copied.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c.unicode()))
            shown += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

bool ConsoleOutput::printLine(std::FILE* stream, const QString& text) {
    return writeAll(stream, visible(text).toUtf8() + '\n');
}

void ConsoleOutput::print(const QString& line) {
    // After the first failed write, later log lines are dropped and the run goes on.
    if (m_lost)
        return;
    QString text = line;
    // The log's own line end is removed because printLine adds a line feed.
    if (text.endsWith(ProcessLog::lineEnd()))
        text.chop(ProcessLog::lineEnd().size());
    m_lost = !printLine(m_log, text);
}

void ConsoleOutput::message(const QString& text) {
    // The message is recorded even if writing it fails. Messages are still tried after m_lost is
    // set, and stderr is flushed each time.
    m_said << text;
    if (!printLine(m_messages, QStringLiteral("message: ") + text) || std::fflush(m_messages) != 0)
        m_lost = true;
}

void ConsoleOutput::finished() {
    // stdout is flushed here, so a failure of buffered log writes is caught at the end.
    if (std::fflush(m_log) != 0 || std::ferror(m_log))
        m_lost = true;
}
