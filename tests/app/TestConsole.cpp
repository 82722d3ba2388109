// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestConsole.h"

#include "app/App.h"
#include "control/Controller.h"
#include "windows/myMenuBar.h"
#include "windows/windowSettings.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

TestConsole::TestConsole(App* app)
    : QObject(app), m_app(app),
      m_input(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this)) {
    // Each change of the windows calls printWindows, which prints only when the line differs from
    // the last one it printed.
    connect(app, &App::windowsChanged, this, &TestConsole::printWindows);
    connect(app, &App::runUnderWayChanged, this, [this](bool underWay) {
        print(underWay ? QStringLiteral("run: started") : QStringLiteral("run: over"));
    });
    connect(app, &QCoreApplication::aboutToQuit, this,
            [this] { print(QStringLiteral("quitting")); });
    connect(m_input, &QSocketNotifier::activated, this, &TestConsole::readCommands);
    // Filtering on the application object lets eventFilter see the Show event of any message box
    // in the program without knowing the boxes beforehand.
    app->installEventFilter(this);
}

// Only watches: the base result is returned, so no event is stopped. A box whose text is "A" and
// "B" on two lines prints "message: A / B".
bool TestConsole::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show)
        if (auto* box = qobject_cast<QMessageBox*>(watched))
            print(QStringLiteral("message: ") + box->text().replace(u'\n', QStringLiteral(" / ")));
    return QObject::eventFilter(watched, event);
}

void TestConsole::print(const QString& line) {
    // One line per call, flushed at once so a process reading the pipe gets each line as soon as
    // it is printed.
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void TestConsole::printWindows() {
    QStringList titles;
    for (int i = 0; i < m_app->windowCount(); ++i)
        titles << m_app->windowAt(i)->windowTitle();
    const QString line = QStringLiteral("windows: %1: %2")
                             .arg(titles.size())
                             .arg(titles.join(QStringLiteral(" | ")));
    // The count is part of the line, so closing one of two windows with the same title still
    // prints.
    if (line == m_lastWindows)
        return;
    m_lastWindows = line;
    print(line);
}

void TestConsole::readCommands() {
    char buffer[256];
    // Each activation reads at most 256 bytes; every line in them is one command, with empty lines
    // skipped and unknown commands ignored.
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero is end of input and a negative count an error; disabling the notifier keeps it from
    // firing again on the same state.
    if (got <= 0) {
        // The test has gone: nothing more will come.
        m_input->setEnabled(false);
        return;
    }
    // The length is passed because the buffer is not terminated.
    const QStringList commands = QString::fromUtf8(buffer, got).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& command : commands) {
        if (command == u"close") {
            if (App::instance()->controller().runUnderWay())
                print(QStringLiteral("close: refused"));
            m_app->_menuItemCloseWindow_Action();
        } else if (command == u"list") {
            // Forgetting the last line makes printWindows print even an unchanged list.
            m_lastWindows.clear();
            printWindows();
        } else if (command == u"done") {
            // Index 0 is the window in front; when it is null, or it has no enabled Done button,
            // the command does nothing.
            QWidget* front = m_app->windowAt(0);
            auto* button =
                front ? front->findChild<QPushButton*>(QStringLiteral("btnDone")) : nullptr;
            if (button && button->isEnabled())
                button->click();
        } else if (command == u"dismiss") {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        } else if (command == u"process") {
            pressProcess();
        } else if (command == u"quit") {
            // As Ctrl+Q gives it.
            m_app->menus()->item(QStringLiteral("FileQuit"))->trigger();
        } else if (command.startsWith(u"open ")) {
            // As a drop on the window in front gives it.
            m_app->startNewProject(FolderItem(command.mid(5)), false, m_app->windowAt(0));
        }
    }
}

void TestConsole::pressProcess() {
    // When the front window is not a settings window, the command does nothing.
    auto* front = qobject_cast<windowSettings*>(m_app->windowAt(0));
    if (!front)
        return;
    // A folder opened a moment ago may still be read: "Process..." is pressed once it can be.
    if (front->isLoading()) {
        // The connection fires once and calls this method from the top, so the checks are made
        // again after the load, and a load still under way waits again.
        connect(front, &windowSettings::loadFinished, this, &TestConsole::pressProcess,
                Qt::SingleShotConnection);
        return;
    }
    auto* button = front->findChild<QPushButton*>(QStringLiteral("btnProcess"));
    if (button && button->isEnabled())
        button->click();
}
