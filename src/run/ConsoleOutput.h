// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/RunOutput.h"

#include <QString>
#include <QStringList>
#include <cstdio>

// A run's output on the console: the log goes to stdout with each carriage return printed as
// a newline, modal messages go to stderr as "message: " + text. Progress, redraws and
// scrolling have nothing to show here. Control characters (a name may hold an escape) are
// printed as visible escapes, so that no name can steer the terminal. When the log cannot be
// written (a pipe whose reader went away) the run goes on to its end without it.
class ConsoleOutput : public RunOutput {
public:
    explicit ConsoleOutput(std::FILE* log = stdout, std::FILE* messages = stderr)
        : m_log(log), m_messages(messages) {}

    void startLog(const QString& line) override { print(line); }
    void appendLine(const QString& line) override { print(line); }
    void scrollToEnd(int) override {}
    void progress(int) override {}
    void redraw() override {}
    void message(const QString& text) override;
    void finished() override;

    // Whether some of the log or a message could not be written.
    bool outputLost() const { return m_lost; }
    // Whether `text` went to stderr as a message.
    bool said(const QString& text) const { return m_said.contains(text); }

    // `text` with every control character (C0, DEL, C1) as "\x" and two hex digits.
    static QString visible(const QString& text);

    // Writes `text` and a line feed to `stream` as UTF-8, control characters made visible;
    // false when the stream took it not.
    static bool printLine(std::FILE* stream, const QString& text);

private:
    void print(const QString& line);

    std::FILE* m_log;
    std::FILE* m_messages;
    bool m_lost = false;
    // The messages written, so that what is said once is not said again.
    QStringList m_said;
};
