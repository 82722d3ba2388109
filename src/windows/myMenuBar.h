// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenuBar;

// The application's menus, File and Edit. One instance holds every item as a QAction; each
// window that shows menus gets a QMenuBar filled with these same actions, so an item's
// enabled state and shortcut are the same in every window.
class myMenuBar : public QObject {
    Q_OBJECT
public:
    // Made once by the application object, which owns it.
    explicit myMenuBar(QObject* parent);

    // The item of that name ("menuItemNewWindow", "EditCopy", ...); null for an unknown name.
    QAction* item(const QString& name) const;
    // Every item, separators included, in the order of the menus.
    QList<QAction*> items() const { return m_items; }

    // The File menu's commands, which act on the program rather than on a text field:
    // disabling the group disables them all, whatever their own states.
    QActionGroup* programCommands() const { return m_programCommands; }

    // Fills `bar` with the File and Edit menus of the shared items.
    void installInto(QMenuBar* bar) const;

signals:
    // A menu is about to open: the items' enabled states are wanted now.
    void menuAboutToShow();

private:
    void runEditCommand(const QString& name) const;
    // Enables the Edit items that would do something on the focused text field now.
    void updateEditItems() const;

    QList<QAction*> m_items;
    QActionGroup* m_programCommands;
};
