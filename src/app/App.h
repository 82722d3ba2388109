// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "control/Controller.h"
#include "files/FolderItem.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QStringList>
#include <vector>

// The application object: opens project folders in settings windows, runs the File menu's
// commands and keeps its windows in the order they were last brought to the front, so that
// "the frontmost window" means the same on every platform, offscreen included.
class myMenuBar;
class RunGuard;
class windowAbout;
class windowSettings;

class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // The application object; null before it exists.
    static App* instance();

    // What the windows share: the helper for long work, the runs under way, the menus.
    Controller& controller() { return m_controller; }
    // The program's menus, whose items every window shows.
    myMenuBar* menus() const { return m_menus; }
    // The first settings window: the existing one, or a new one, shown.
    windowSettings* firstWindow();
    // The one About window: the existing one, or a new one.
    windowAbout* aboutWindow();
    // Whether a run is under way, so that requests from outside are refused.
    bool refusing() const { return m_controller.runUnderWay(); }

    // Opens the first, empty settings window.
    void openDefaultWindow();
    // Start-up with folders from the command line: the first opens in the first window, each
    // further one in a window of its own, as if dropped there. `refused`, why items of the
    // command line could not be opened, is told in one message box over the first window once
    // the event loop runs.
    void openStartUpWindows(const QStringList& folders, const QStringList& refused = {});
    // Folders handed over by a later start of the program, each in a new settings window
    // (none: a new, empty one), in front. Refused (false) while a run is under way, which a
    // message then tells the user.
    bool openHandedOver(const QStringList& folders);

    // Opens `folder` in a new settings window or in `target`. An empty item or one that is no
    // folder only provides the window; a Pocket Query zip opens as its folder.
    void startNewProject(const FolderItem& folder, bool newWindow, QWidget* target);

    // Brings the states of the program's own menu items up to date.
    void EnableMenuItems();
    // Close Window is enabled exactly when a window is open.
    void updateMenu();
    // Requests from the system to open an item are accepted and ignored.
    void OpenDocument(const FolderItem& item);

    // Asks for a folder and opens it like a folder dropped on the frontmost settings window,
    // or in a new one when another kind of window is in front.
    void _menuItemOpenFolder_Action();
    // Asks for a Pocket Query zip and opens it where Open Folder... would open a folder.
    void _menuItemOpenZip_Action();
    void _menuItemAbout_Action();
    void _menuItemNewWindow_Action();
    void _menuItemCloseWindow_Action();

    // The visible windows of the program.
    int windowCount() const;
    // The visible window at `index` from the front (0: the frontmost); null past the end.
    QWidget* windowAt(int index) const;

    // Whether closing the last window ends the program: on desktops without a menu bar of
    // their own, a program without windows could not be reached any more.
    static bool quitsWithLastWindow();

signals:
    // The open windows, their order or their titles may have changed.
    void windowsChanged();
    // A run has started or ended.
    void runUnderWayChanged(bool underWay);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installMenuHandlers();
    // Tells the user that `items` handed over by a later start were refused during a run.
    void tellRefusedDuringRun(const QStringList& items);
    // A new settings window of the program, shown.
    windowSettings* newSettingsWindow();
    // startNewProject, with `asZip` saying whether the item is opened as a Pocket Query zip.
    void openItem(const FolderItem& item, bool asZip, bool newWindow, QWidget* target);
    // Opens `folder` in `window`, which takes it; anything but a folder is passed over.
    void showFolder(windowSettings* window, const FolderItem& folder);
    void track(QWidget* window);
    void bringToFront(QWidget* window);
    std::vector<QWidget*> visibleWindows() const;
    void runChanged(bool underWay);
    void quitWithoutWindows();

    // Made first and gone last: the windows hold it, and its helper joins its threads.
    Controller m_controller;
    myMenuBar* m_menus = nullptr;
    QPointer<windowSettings> m_firstWindow;
    QPointer<windowAbout> m_about;
    // Where the choosers open: where the user last found a folder, a zip; at first home.
    QString m_folderStart = QDir::homePath();
    QString m_zipStart = QDir::homePath();
    // Front first; hidden windows stay in the list and keep their place.
    std::vector<QPointer<QWidget>> m_windows;
};
