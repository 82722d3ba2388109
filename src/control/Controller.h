// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "async/Async.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QMenuBar;

// What is program-wide: made once at the start, handed to every window through its
// constructor and gone after the last of them. Lives on the window thread.
class Controller : public QObject {
    Q_OBJECT
public:
    explicit Controller(QObject* parent = nullptr);
    ~Controller() override;

    // The helper that runs the program's long work off the window thread.
    Async& async() { return m_async; }

    // Fills a window's menu bar with the program's menus; without an installer a window
    // shows no menu bar.
    using MenuInstaller = std::function<void(QMenuBar*)>;
    void setMenuInstaller(MenuInstaller installer) { m_menus = std::move(installer); }
    bool hasMenus() const { return bool(m_menus); }
    void installMenus(QMenuBar* bar) const;

    // Whether a processing run is under way somewhere in the program.
    bool runUnderWay() const { return m_runs > 0; }

    // Marks a run as under way for as long as it lives.
    class RunMark {
    public:
        explicit RunMark(Controller& controller);
        ~RunMark();
        RunMark(const RunMark&) = delete;
        RunMark& operator=(const RunMark&) = delete;

    private:
        QPointer<Controller> m_controller;
    };

signals:
    // True when the first run starts, false when the last one ends. While the end is told,
    // the run still counts: what the receivers let through then (input made during the run
    // and read only now) is still refused.
    void runUnderWayChanged(bool underWay);

private:
    Async m_async;
    MenuInstaller m_menus;
    int m_runs = 0;
};
