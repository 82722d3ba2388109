// SPDX-License-Identifier: GPL-3.0-or-later
// While a run is under way no folder opens: drags show that they are not accepted, drops open
// nothing, Open Folder is disabled and asks nothing, and nothing refused is carried out after
// the run. After the run both work again.

#include "HeldRun.h"
#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "control/Controller.h"
#include "windows/FolderChooser.h"
#include "windows/MessageBox.h"
#include "windows/myMenuBar.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using driver::child;

namespace {

// A drag moving over `window`, started out accepted so that a handler that forgets to refuse
// is caught; true when the window accepts it. Qt hands moves only to the widget that accepted
// the drag's entry.
bool dragMove(QWidget* window, const QString& folder) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QDragMoveEvent event(driver::dropPoint(window), Qt::CopyAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
    event.setAccepted(true);
    QApplication::sendEvent(window, &event);
    return event.isAccepted();
}

QAction* openFolderItem() {
    return App::instance()->menus()->item(QStringLiteral("menuItemOpenFolder"));
}

// What a drag and Open Folder achieve at one moment.
struct Attempt {
    bool entered = false;
    bool dropped = false;
    bool itemEnabled = false;
    int asked = 0;
};

} // namespace

class DropsDuringRunTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_answer;
    int m_asked = 0;

    App* app() const { return App::instance(); }

    QString folder(const QString& name, int caches = 3) {
        PocketQuerySpec pq;
        pq.folderName = name;
        pq.caches = caches;
        return writePocketQuery(m_tmp->path(), pq);
    }

    windowSettings* newWindow() { return driver::newSettingsWindow(); }

    // Drags `path` onto `target` and drops it, then tries Open Folder on `path` too, through
    // the menu's enabling and through the shortcut, as the user would.
    Attempt tryToOpen(windowSettings* target, const QString& path) {
        Attempt a;
        const driver::Payload payload{{QUrl::fromLocalFile(path)}, {}};
        a.entered = driver::dragEnter(target, payload);
        a.dropped = driver::drop(target, payload);
        app()->EnableMenuItems();
        a.itemEnabled = openFolderItem()->isEnabled();
        const int before = m_asked;
        m_answer = path;
        openFolderItem()->trigger();
        QTest::keyClick(target, Qt::Key_O, Qt::ControlModifier);
        a.asked = m_asked - before;
        return a;
    }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_asked = 0;
        FolderChooser::setHook([this] {
            ++m_asked;
            return m_answer;
        });
        MessageBox::setHook([](const QString&) {});
    }

    void cleanup() {
        HeldRun::release();
        driver::closeAllWindows();
        FolderChooser::setHook({});
        MessageBox::setHook({});
    }

    void refusedWhileARunIsUnderWay() {
        windowSettings* empty = newWindow();
        windowSettings* loaded = newWindow();
        QVERIFY(driver::dropFolder(loaded, folder(QStringLiteral("Loaded"))));
        const QString late = folder(QStringLiteral("Late"));
        const driver::Payload payload{{QUrl::fromLocalFile(late)}, {}};
        // A drag that was over a window when the run began.
        QVERIFY(driver::dragEnter(loaded, payload));
        {
            const Controller::RunMark run(App::instance()->controller());
            QVERIFY(!dragMove(loaded, late));
            QVERIFY(!driver::drop(loaded, payload));
            // Drags that begin during the run.
            for (windowSettings* w : {empty, loaded}) {
                const QString title = w->windowTitle();
                const Attempt a = tryToOpen(w, late);
                QVERIFY(!a.entered);
                QVERIFY(!a.dropped);
                QVERIFY(!a.itemEnabled);
                QCOMPARE(a.asked, 0);
                QCoreApplication::processEvents();
                QCOMPARE(w->windowTitle(), title);
            }
            QVERIFY(!empty->project);
            QCOMPARE(loaded->project->name, QStringLiteral("Loaded"));
        }
        // Over: the drop opens the folder, and so does Open Folder.
        QVERIFY(driver::dragEnter(loaded, payload));
        QVERIFY(dragMove(loaded, late));
        const Attempt after = tryToOpen(empty, late);
        QVERIFY(after.entered && after.dropped && after.itemEnabled);
        QCOMPARE(after.asked, 2);
        QCOMPARE(empty->windowTitle(), QStringLiteral("Settings for Late"));
        QCOMPARE(empty->project->name, QStringLiteral("Late"));
    }

    void aDropTakenBeforeARunOpensInItsWindow() {
        // The folder of a drop opens once the drop is over. A drop is the user's input from
        // before the run: it is neither lost nor held back, and opens in the window it was
        // dropped on, which the run does not use.
        windowSettings* w = newWindow();
        const QString between = folder(QStringLiteral("Between"));
        QVERIFY(driver::dragEnter(w, {{QUrl::fromLocalFile(between)}, {}}));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(between)});
        QDropEvent drop(driver::dropPoint(w), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        QVERIFY(drop.isAccepted());
        {
            const Controller::RunMark run(App::instance()->controller());
            QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
            QVERIFY(driver::waitForLoads());
            QCOMPARE(w->windowTitle(), QStringLiteral("Settings for Between"));
        }
        QCOMPARE(w->project->name, QStringLiteral("Between"));
    }

    void refusedDuringARealRunAndAcceptedAfterIt() {
        // The run goes on a worker thread: the attempt is made while it is under way, and
        // nothing of it happens once the run is over either.
        windowSettings* other = newWindow();
        windowSettings* started = newWindow();
        QVERIFY(driver::dropFolder(started, folder(QStringLiteral("Held"), 30)));
        const QString dropped = folder(QStringLiteral("Dropped"));
        // The run waits at the lock on its folder until the attempt has been made.
        HeldRun::arm();
        QTest::mouseClick(child<QPushButton>(started, "btnProcess"), Qt::LeftButton);
        QPointer<windowProcess> run = qobject_cast<windowProcess*>(app()->windowAt(0));
        QVERIFY(run);
        QVERIFY(run->runUnderWay());
        QVERIFY(HeldRun::waitUntilHeld());
        const Attempt during = tryToOpen(other, dropped);
        QVERIFY(run->runUnderWay());
        HeldRun::release();
        QVERIFY(driver::finishedRun() == run);
        QVERIFY(child<QPushButton>(run, "btnDone")->isEnabled());
        QCoreApplication::processEvents();

        QVERIFY(!during.entered);
        QVERIFY(!during.dropped);
        QVERIFY(!during.itemEnabled);
        QCOMPARE(during.asked, 0);
        QCOMPARE(other->windowTitle(), QStringLiteral("Untitled Project"));

        QVERIFY(driver::activate(other));
        QVERIFY(driver::dropFolder(other, dropped));
        QCOMPARE(other->windowTitle(), QStringLiteral("Settings for Dropped"));
        // The shortcut works again without a menu having been opened since the run.
        m_answer = folder(QStringLiteral("ByKey"));
        QTest::keyClick(other, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(driver::waitForLoads());
        QCOMPARE(m_asked, 1);
        QCOMPARE(other->windowTitle(), QStringLiteral("Settings for ByKey"));
    }
};

int main(int argc, char** argv) {
    App app(argc, argv);
    DropsDuringRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DropsDuringRunTest.moc"
