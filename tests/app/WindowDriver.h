// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives the program's real windows in tests: drags and drops as a file manager sends
// them, activation, and a clean slate between test functions.

#include "app/App.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>

namespace driver {

// What a drag from outside the program carries.
struct Payload {
    QList<QUrl> urls;
    QString text;
};

inline void fill(QMimeData& data, const Payload& payload) {
    if (!payload.urls.isEmpty())
        data.setUrls(payload.urls);
    if (!payload.text.isNull())
        data.setText(payload.text);
}

// A point inside the content of a settings window, below the facts.
inline QPoint dropPoint(QWidget* window) {
    return QPoint(window->width() / 2, 300);
}

// Sends a drag entering `window`; true when the window accepts it. The event starts out
// accepted so that a handler which forgets to refuse is caught.
inline bool dragEnter(QWidget* window, const Payload& payload) {
    QMimeData data;
    fill(data, payload);
    QDragEnterEvent event(dropPoint(window), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(true);
    QApplication::sendEvent(window, &event);
    return event.isAccepted();
}

// Waits until every settings window has read its document and applied its rules; false when
// one is still reading after a generous time.
inline bool waitForLoads() {
    return QTest::qWaitFor(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* settings = qobject_cast<windowSettings*>(w);
                    settings && settings->isLoading())
                    return false;
            return true;
        },
        30000);
}

// Sends the drop itself, as after an accepted drag, lets the window act on it as the event
// loop would once the drop is over, and waits until the folder has been read.
inline bool drop(QWidget* window, const Payload& payload) {
    QMimeData data;
    fill(data, payload);
    QDropEvent event(dropPoint(window), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(window, &event);
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    return waitForLoads() && event.isAccepted();
}

// A drag of one local folder, entered and dropped.
inline bool dropFolder(QWidget* window, const QString& folder) {
    const Payload payload{{QUrl::fromLocalFile(folder)}, {}};
    return dragEnter(window, payload) && drop(window, payload);
}

// Brings `window` to the front and waits until it is the active window.
inline bool activate(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// A new empty settings window, opened by the New Window command and brought to the front;
// null when it does not come to the front.
inline windowSettings* newSettingsWindow() {
    App::instance()->_menuItemNewWindow_Action();
    auto* w = qobject_cast<windowSettings*>(App::instance()->windowAt(0));
    return w && activate(w) ? w : nullptr;
}

// Closes every window of the program and destroys those that delete themselves on close.
inline void closeAllWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isWindow())
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The processing window `run` (by default the window in front), once its run has ended; null
// when there is none or its run does not end in a generous time.
inline windowProcess* finishedRun(windowProcess* run = nullptr) {
    if (!run)
        run = qobject_cast<windowProcess*>(App::instance()->windowAt(0));
    if (!run)
        return nullptr;
    const QPointer<windowProcess> alive = run;
    const bool ended = QTest::qWaitFor([&] { return !alive || !alive->runUnderWay(); }, 120000);
    return ended && alive ? run : nullptr;
}

template <class T> T* child(const QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
}

// A new settings window in front with `folder` open, its size set to the smallest (50 KB), so
// that a run of a small query still writes several parts; null when the folder did not open.
inline windowSettings* openedAtSmallestSize(const QString& folder) {
    windowSettings* w = newSettingsWindow();
    if (!w || !dropFolder(w, folder))
        return nullptr;
    child<QLineEdit>(w, "fldMaxFileSIzeKB")->setText(QStringLiteral("50"));
    return w;
}

} // namespace driver
