// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class App;
class QSocketNotifier;

// A way for tests to watch and drive the program from another process; only in the test build
// of the program (morvane-assistant-console), never in the installed one. It prints every change of
// the open windows to stderr as "windows: N: TITLE | TITLE ..." (front first) and "run: started" /
// "run: over", and reads commands from stdin, one a line: "close" (Close Window; during a run it
// prints "close: refused" first), "list" (prints the windows again), "process" ("Process..." in the
// settings window in front), "done" ("Done" in the processing window in front), "dismiss"
// (closes the message box in front). A message box that opens is printed as "message: TEXT", its
// lines joined by " / ".
class TestConsole : public QObject {
    Q_OBJECT
public:
    explicit TestConsole(App* app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void printWindows();
    void readCommands();
    // "Process..." in the settings window in front, once it has read its folder.
    void pressProcess();
    void print(const QString& line);

    App* m_app;
    QSocketNotifier* m_input;
    QString m_lastWindows;
};
