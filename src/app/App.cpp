// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"

#include "Version.h"
#include "app/FileTypes.h"
#include "app/RunGuard.h"
#include "windows/FocusRingStyle.h"
#include "windows/FolderChooser.h"
#include "windows/MessageBox.h"
#include "windows/myMenuBar.h"
#include "windows/windowAbout.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"
#include "zip/PocketQueryZip.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QIcon>
#include <QPointer>
#include <algorithm>

namespace {
// The program's own windows; menus, tooltips and message boxes are of other window types.
bool isDocumentWindow(const QObject* object) {
    if (!object->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(object);
    return widget->isWindow() && widget->windowType() == Qt::Window;
}

// Qt's own dialog, as Open Folder... has, so that it looks and answers the same everywhere.
// It opens in `startFolder`, which becomes the folder of the zip chosen.
QString chooseZip(QWidget* parent, QString& startFolder) {
    QFileDialog dialog(parent, QStringLiteral("Open Pocket Query Zip"), startFolder,
                       QStringLiteral("Pocket Query zip files (*.zip)"));
    dialog.setObjectName(QStringLiteral("zipChooser"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return {};
    startFolder = QFileInfo(chosen).absolutePath();
    return QFileInfo(chosen).absoluteFilePath();
}

} // namespace

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Morvane Assistant"));
    setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    // Every window shows the icon of the desktop entry. Drawing the SVG needs Qt's SVG plugins;
    // without them the rendering in PNG stands in.
    QIcon icon(QStringLiteral(":/icons/morvane-assistant.svg"));
    icon.addFile(QStringLiteral(":/icons/morvane-assistant-64.png"));
    setWindowIcon(icon);
    // The desktop's style, with a focus that can be seen on every control.
    setStyle(new FocusRingStyle);
    // Where menus stay on screen without windows, the program keeps running and New Window
    // opens the next one; elsewhere closing the last window ends it, as a run ends first.
    setQuitOnLastWindowClosed(quitsWithLastWindow());

    m_menus = new myMenuBar(this);
    m_controller.setMenuInstaller([menus = m_menus](QMenuBar* bar) { menus->installInto(bar); });
    installMenuHandlers();

    installEventFilter(this);
    // Installed last, so that it sees every event first.
    installEventFilter(new RunGuard(m_controller, m_menus->programCommands(), this));
}

App::~App() {
    // A document still loading or a zip still extracting when the program ends is abandoned:
    // told to stop, its result dropped, its thread joined before any object it could reach
    // goes. A run is never under way here: quitting is refused during one.
    m_controller.async().abandonAll();
    m_controller.async().joinAll();
    // The windows left go before the controller they hold.
    // Held by QPointer: a window deleted takes the windows it parents (a run's window) with
    // it, and those are in the list too.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : topLevelWidgets())
        windows << window;
    for (const QPointer<QWidget>& window : windows)
        if (window && window->windowType() == Qt::Window)
            delete window.data();
}

App* App::instance() {
    return qobject_cast<App*>(QCoreApplication::instance());
}

windowSettings* App::newSettingsWindow() {
    auto* window = new windowSettings(m_controller);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

windowSettings* App::firstWindow() {
    if (!m_firstWindow)
        m_firstWindow = newSettingsWindow();
    return m_firstWindow;
}

windowAbout* App::aboutWindow() {
    if (!m_about)
        m_about = new windowAbout();
    return m_about;
}

void App::installMenuHandlers() {
    myMenuBar* menus = m_menus;
    connect(menus->item(QStringLiteral("menuItemOpenFolder")), &QAction::triggered, this,
            &App::_menuItemOpenFolder_Action);
    connect(menus->item(QStringLiteral("menuItemOpenZip")), &QAction::triggered, this,
            &App::_menuItemOpenZip_Action);
    connect(menus->item(QStringLiteral("menuItemAbout")), &QAction::triggered, this,
            &App::_menuItemAbout_Action);
    connect(menus->item(QStringLiteral("menuItemNewWindow")), &QAction::triggered, this,
            &App::_menuItemNewWindow_Action);
    connect(menus->item(QStringLiteral("menuItemCloseWindow")), &QAction::triggered, this,
            &App::_menuItemCloseWindow_Action);
    connect(menus, &myMenuBar::menuAboutToShow, this, &App::EnableMenuItems);
}

void App::openDefaultWindow() {
    windowSettings* window = firstWindow();
    bringToFront(window);
    updateMenu();
}

bool App::quitsWithLastWindow() {
#ifdef Q_OS_MACOS
    return false;
#else
    return true;
#endif
}

void App::quitWithoutWindows() {
    // Looked at again: a window hidden on the way to another one (a settings window when its
    // run starts) is no reason to end.
    if (windowCount() == 0)
        quit();
}

void App::openStartUpWindows(const QStringList& folders, const QStringList& refused) {
    openDefaultWindow();
    for (qsizetype i = 0; i < folders.size(); ++i)
        startNewProject(FolderItem(folders[i]), i > 0, firstWindow());
    // A user who started the program from a file manager or a menu never sees its stderr:
    // the window that opened says why the item is not in it. Queued, so that the window is
    // on screen under the message.
    // One message for them all, so that no box waits under another.
    if (refused.isEmpty())
        return;
    QPointer<QWidget> first = firstWindow();
    const QString text = refused.join(u'\n');
    QMetaObject::invokeMethod(
        this,
        [first, text] {
            if (first)
                MessageBox::show(first, text);
        },
        Qt::QueuedConnection);
}

bool App::openHandedOver(const QStringList& folders) {
    if (refusing()) {
        // The later start says so on its error output, which a file manager's Open With
        // shows nobody: the user is told here too, over the run's window, once the answer
        // has gone back.
        QMetaObject::invokeMethod(
            this, [this, folders] { tellRefusedDuringRun(folders); }, Qt::QueuedConnection);
        return false;
    }
    if (folders.isEmpty())
        startNewProject(FolderItem(), true, nullptr);
    for (const QString& folder : folders)
        startNewProject(FolderItem(folder), true, nullptr);
    if (QWidget* front = windowAt(0)) {
        front->raise();
        front->activateWindow();
    }
    return true;
}

void App::tellRefusedDuringRun(const QStringList& items) {
    QStringList shown;
    for (const QString& item : items)
        shown << QDir::toNativeSeparators(item);
    const QString what =
        shown.isEmpty() ? QStringLiteral("A new window") : shown.join(QStringLiteral(", "));
    MessageBox::show(windowAt(0), what + QStringLiteral(" could not be opened: a Pocket Query is "
                                                        "being processed. Open it again when "
                                                        "the run is done."));
}

void App::startNewProject(const FolderItem& folder, bool newWindow, QWidget* target) {
    openItem(folder, PocketQueryZip::isZip(folder.absolutePath()), newWindow, target);
}

void App::openItem(const FolderItem& item, bool asZip, bool newWindow, QWidget* target) {
    windowSettings* window = nullptr;
    if (newWindow) {
        window = newSettingsWindow();
        window->activateWindow();
        bringToFront(window);
    } else {
        window = qobject_cast<windowSettings*>(target);
        if (!window)
            window = qobject_cast<windowSettings*>(windowAt(0));
        // A window that is still reading a document keeps it: its project cannot change
        // under the load.
        if (window && window->isLoading())
            window = nullptr;
    }

    // Extracted only for a window that takes it, so that a refused open writes nothing. A
    // large zip takes a while: it is extracted off the window thread, the window busy
    // meanwhile, and its folder opens there once it is whole.
    if (window && asZip) {
        window->setBusy(true);
        const QString path = item.absolutePath();
        m_controller.async().start<PocketQueryZip::Result>(
            window,
            [path](Async::Task& task) {
                return PocketQueryZip::open(path, FileCalls::system(), ZipLimits(),
                                            [&task] { return task.stopRequested(); });
            },
            [this, window](PocketQueryZip::Result opened) {
                window->setBusy(false);
                if (!opened.ok()) {
                    MessageBox::show(window, opened.message);
                    updateMenu();
                    return;
                }
                showFolder(window, FolderItem(opened.folder));
                updateMenu();
            });
        updateMenu();
        return;
    }
    if (window)
        showFolder(window, item);
    updateMenu();
}

void App::showFolder(windowSettings* window, const FolderItem& folder) {
    if (FileTypes::instance().accepts(QStringLiteral("Folder"), folder)) {
        auto record = std::make_shared<project>();
        record->name = folder.name();
        record->path = folder.absolutePath();
        window->project = record;
        window->setWindowTitle(QStringLiteral("Settings for ") + record->name);
        window->initProject();
        window->show();
        window->raise();
        window->activateWindow();
        bringToFront(window);
    }
}

void App::EnableMenuItems() {
    myMenuBar* menus = m_menus;
    menus->item(QStringLiteral("menuItemNewWindow"))->setEnabled(true);
    menus->item(QStringLiteral("menuItemAbout"))->setEnabled(true);
    menus->item(QStringLiteral("menuItemOpenFolder"))->setEnabled(true);
    menus->item(QStringLiteral("menuItemOpenZip"))->setEnabled(true);
    updateMenu();
}

void App::updateMenu() {
    m_menus->item(QStringLiteral("menuItemCloseWindow"))->setEnabled(windowCount() != 0);
    emit windowsChanged();
}

void App::OpenDocument(const FolderItem& item) {
    Q_UNUSED(item);
}

void App::_menuItemOpenFolder_Action() {
    // The window in front when the user asked decides, not the one in front once the dialog
    // is answered: the About window hides when the dialog takes the front.
    QPointer<windowSettings> target = qobject_cast<windowSettings*>(windowAt(0));
    const QString chosen = FolderChooser::choose(windowAt(0), m_folderStart);
    if (chosen.isEmpty())
        return;
    startNewProject(FolderItem(chosen), target.isNull(), target);
}

void App::_menuItemOpenZip_Action() {
    QPointer<windowSettings> target = qobject_cast<windowSettings*>(windowAt(0));
    const QString chosen = chooseZip(windowAt(0), m_zipStart);
    if (chosen.isEmpty())
        return;
    // Chosen as a zip: one that is none is told so rather than passed over.
    openItem(FolderItem(chosen), true, target.isNull(), target);
}

void App::_menuItemAbout_Action() {
    windowAbout* about = aboutWindow();
    about->show();
    about->raise();
    about->activateWindow();
    bringToFront(about);
    updateMenu();
}

void App::_menuItemNewWindow_Action() {
    startNewProject(FolderItem(), true, nullptr);
}

void App::_menuItemCloseWindow_Action() {
    if (QWidget* front = windowAt(0))
        front->close();
    updateMenu();
}

std::vector<QWidget*> App::visibleWindows() const {
    std::vector<QWidget*> visible;
    for (const QPointer<QWidget>& window : m_windows)
        if (window && window->isVisible())
            visible.push_back(window);
    return visible;
}

int App::windowCount() const {
    return int(visibleWindows().size());
}

QWidget* App::windowAt(int index) const {
    const std::vector<QWidget*> visible = visibleWindows();
    return index >= 0 && index < int(visible.size()) ? visible[size_t(index)] : nullptr;
}

void App::track(QWidget* window) {
    const auto known = std::find(m_windows.begin(), m_windows.end(), window);
    if (known != m_windows.end())
        return;
    m_windows.emplace_back(window);
    // The menu shortcuts work in every window of the program, also in those without a menu
    // bar of their own.
    window->addActions(m_menus->items());
    connect(window, &QObject::destroyed, this, [this] {
        std::erase_if(m_windows, [](const QPointer<QWidget>& w) { return w.isNull(); });
        updateMenu();
    });
    if (auto* run = qobject_cast<windowProcess*>(window)) {
        connect(run, &windowProcess::runUnderWayChanged, this, &App::runChanged);
        connect(run, &windowProcess::newProjectWanted, this,
                [this] { startNewProject(FolderItem(), true, nullptr); });
    }
    if (auto* settings = qobject_cast<windowSettings*>(window))
        connect(settings, &windowSettings::folderDropped, this,
                [this, settings](const QString& path) {
                    startNewProject(FolderItem(path), false, settings);
                });
}

void App::runChanged(bool underWay) {
    updateMenu();
    emit runUnderWayChanged(underWay);
}

void App::bringToFront(QWidget* window) {
    track(window);
    const auto at = std::find(m_windows.begin(), m_windows.end(), window);
    std::rotate(m_windows.begin(), at, at + 1);
}

bool App::event(QEvent* event) {
    if (event->type() == QEvent::FileOpen) {
        OpenDocument(FolderItem(static_cast<QFileOpenEvent*>(event)->file()));
        event->accept();
        return true;
    }
    return QApplication::event(event);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
        if (isDocumentWindow(watched)) {
            bringToFront(static_cast<QWidget*>(watched));
            updateMenu();
        }
        break;
    case QEvent::Hide:
        if (isDocumentWindow(watched)) {
            updateMenu();
            // A window that hides itself (the About window) can be the last one on screen;
            // the framework ends the program only when the last one closes.
            if (quitOnLastWindowClosed() && windowCount() == 0)
                QMetaObject::invokeMethod(this, &App::quitWithoutWindows, Qt::QueuedConnection);
        }
        break;
    case QEvent::WindowTitleChange:
        if (isDocumentWindow(watched))
            updateMenu();
        break;
    default:
        break;
    }
    return QApplication::eventFilter(watched, event);
}
