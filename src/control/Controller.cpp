// SPDX-License-Identifier: GPL-3.0-or-later
#include "control/Controller.h"

Controller::Controller(QObject* parent) : QObject(parent) {}

// The helper goes with its members: whatever still runs is abandoned and joined.
Controller::~Controller() = default;

void Controller::installMenus(QMenuBar* bar) const {
    if (m_menus)
        m_menus(bar);
}

Controller::RunMark::RunMark(Controller& controller) : m_controller(&controller) {
    if (++controller.m_runs == 1)
        emit controller.runUnderWayChanged(true);
}

Controller::RunMark::~RunMark() {
    if (!m_controller)
        return;
    if (m_controller->m_runs == 1)
        emit m_controller->runUnderWayChanged(false);
    --m_controller->m_runs;
}
