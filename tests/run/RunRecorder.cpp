// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunRecorder.h"

QStringList RunRecorder::lines() const {
    // A trailing carriage return leaves an empty last piece, which is dropped; "a\rb\r" gives two
    // lines, and "a\r\rb\r" keeps its empty middle line.
    QStringList out = log.split(u'\r');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

void RunRecorder::startLog(const QString& line) {
    events += u'S';
    // Starting a log replaces any earlier text rather than adding to it.
    log = line;
}

void RunRecorder::appendLine(const QString& line) {
    events += u'A';
    log += line;
}

void RunRecorder::scrollToEnd(int line) {
    events += u'C';
    scrollLines.push_back(line);
}

void RunRecorder::progress(int percent) {
    events += u'P';
    progressValues.push_back(percent);
}

void RunRecorder::message(const QString& text) {
    events += u'M';
    messages << text;
    // Taken after the message is stored, so a test can tell how many log lines came before each
    // message.
    linesAtMessage.push_back(lines().size());
}
