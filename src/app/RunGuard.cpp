// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunGuard.h"

#include "control/Controller.h"
#include "windows/windowProcess.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Events by which a user acts on a window.
bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Whether input to this window reaches it during a run: the window of the run itself, and
// the message boxes and other dialogs the run shows.
bool takesInputDuringRun(const QWidget* widget) {
    const QWidget* window = widget->window();
    if (const auto* run = qobject_cast<const windowProcess*>(window))
        return run->runUnderWay();
    return window->windowType() != Qt::Window;
}

} // namespace

RunGuard::RunGuard(Controller& controller, QActionGroup* commands, QObject* parent)
    : QObject(parent), m_controller(controller) {
    // The commands are disabled as a group, so that their own states, which the application
    // keeps up to date meanwhile, come back when the run is over. A disabled command ignores
    // its shortcut and even a direct trigger. Told directly, on this thread, while the run
    // still counts.
    connect(
        &controller, &Controller::runUnderWayChanged, this,
        [commands](bool underWay) {
            // A click or a key made during the run may still wait unread: in the window system's
            // queue, or in ours behind the run's end while the window thread was busy with the
            // log. Taking in everything that arrived up to now while the run still counts refuses
            // it, whenever it is read; only input made after this acts.
            if (!underWay)
                QGuiApplication::sync();
            commands->setEnabled(!underWay);
        },
        Qt::DirectConnection);
}

RunGuard::~RunGuard() = default;

bool RunGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!m_controller.runUnderWay())
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Quit) {
        event->ignore();
        return true;
    }
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::Close && widget->isWindow() && widget->windowType() == Qt::Window) {
        event->ignore();
        return true;
    }
    if (takesInputDuringRun(widget))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed for the refused window, so that no shortcut of it fires either.
        event->accept();
        return true;
    }
    if (isInput(type)) {
        event->ignore();
        return true;
    }
    return false;
}
