// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class Controller;
class QActionGroup;

// The one place that decides what the program refuses while a processing run is under way:
// input to every window but the run's own and its message boxes, closing any window, quitting,
// drops, the File menu's commands and folders handed over by a later start. What it refuses
// is dropped, never kept for later: a click or a key meant for another window has no effect
// during the run or after it. Input counts by when it was made, not by when it is read: the
// guard lowers only once everything the window system had delivered by the run's end has been
// taken in and refused. Installed as an event filter on the application, so it sees
// every event before its window does.
class RunGuard : public QObject {
    Q_OBJECT
public:
    // Guards while `controller` counts a run; `commands` are disabled meanwhile.
    RunGuard(Controller& controller, QActionGroup* commands, QObject* parent = nullptr);
    ~RunGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Controller& m_controller;
};
