// SPDX-License-Identifier: GPL-3.0-or-later
// Commands that would close a window, given while a run holds the event loop: the run paints
// its window between caches and lets timers and posted events through, so a Close Window
// queued by the user arrives in the middle of it.

#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "app/myMenuBar.h"
#include "app/windowAbout.h"
#include "platform/MessageBox.h"
#include "platform/RunInProgress.h"
#include "processing/windowProcess.h"
#include "settings/windowSettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using driver::child;

namespace {

constexpr int kCaches = 3000;

QAction* item(const char* name) {
    return myMenuBar::instance()->item(QString::fromLatin1(name));
}

// The part files of a run in `folder`, checked whole: each one a complete GPX document.
// Returns the number of caches they hold together; -1 when a part is cut short.
int cachesInCompleteParts(const QString& folder) {
    int caches = 0;
    const QStringList parts =
        QDir(folder).entryList({QStringLiteral("* part *.gpx")}, QDir::Files, QDir::Name);
    for (const QString& name : parts) {
        const QByteArray text = readFile(folder + u'/' + name).trimmed();
        if (!text.startsWith("<?xml") || !text.endsWith("</gpx>"))
            return -1;
        caches += int(text.count("<wpt "));
    }
    return parts.isEmpty() ? -1 : caches;
}

} // namespace

class RunGuardTest : public QObject {
    Q_OBJECT

    App* app() const { return App::instance(); }

    windowSettings* newWindow() { return driver::newSettingsWindow(); }

    // The ways a user closes the window in front: the shortcut, the menu item, and what a
    // window manager or the window's own button would send.
    static void pressClose(QWidget* front, int press) {
        switch (press % 4) {
        case 0:
            QTest::keyClick(front, Qt::Key_W, Qt::ControlModifier);
            break;
        case 1:
            item("menuItemCloseWindow")->trigger();
            break;
        case 2:
            QCoreApplication::postEvent(front, new QCloseEvent);
            break;
        default:
            if (auto* cancel = child<QPushButton>(front, "btnCancel"))
                QTest::mouseClick(cancel, Qt::LeftButton);
            else
                front->close();
            break;
        }
    }

private slots:
    void init() {
        m_messages.clear();
        MessageBox::setHook([this](const QString& text) { m_messages << text; });
    }
    void cleanup() {
        MessageBox::setHook({});
        driver::closeAllWindows();
    }

    void closeWindowDuringARun_data() {
        QTest::addColumn<bool>("onOtherWindow");
        QTest::newRow("on the processing window") << false;
        QTest::newRow("on another settings window") << true;
    }

    // Close Window pressed again and again during runs of a few thousand caches: every run
    // ends with complete parts and its windows, and no window of the program closes while a
    // run is under way.
    void closeWindowDuringARun() {
        QFETCH(bool, onOtherWindow);
        QTemporaryDir tmp;
        QPointer<windowSettings> other = newWindow();
        QVERIFY(other);

        // The run lets events through once a frame, so how often Close Window gets pressed
        // during one run depends on the machine's speed: runs follow one another until it
        // has been pressed many times in all.
        constexpr int kPressesWanted = 24;
        constexpr int kMostRuns = 24;
        int pressesInAll = 0;
        for (int loop = 0; loop < kMostRuns && pressesInAll < kPressesWanted; ++loop) {
            PocketQuerySpec pq;
            pq.caches = kCaches;
            pq.descriptionChars = 1500;
            const QString folder =
                writePocketQuery(tmp.path() + QStringLiteral("/%1").arg(loop), pq);
            QPointer<windowSettings> settings = newWindow();
            QVERIFY(settings);
            QVERIFY(driver::dropFolder(settings, folder));
            child<QLineEdit>(settings, "fldMaxFileSIzeKB")->setText(QStringLiteral("50"));
            auto* process = child<QPushButton>(settings, "btnProcess");
            QVERIFY(process->isEnabled());

            QPointer<windowProcess> run;
            int presses = 0;
            bool closeWindowOffered = false;
            QTimer presser;
            presser.setInterval(0);
            connect(&presser, &QTimer::timeout, this, [&] {
                if (!RunInProgress::active())
                    return;
                if (!run)
                    run = qobject_cast<windowProcess*>(app()->windowAt(0));
                QWidget* front = onOtherWindow ? static_cast<QWidget*>(other) : run.data();
                if (!front)
                    return;
                if (onOtherWindow) {
                    front->raise();
                    front->activateWindow();
                }
                QApplication::setActiveWindow(front);
                app()->EnableMenuItems();
                closeWindowOffered = closeWindowOffered || item("menuItemCloseWindow")->isEnabled();
                pressClose(front, presses++);
            });
            presser.start();
            QTest::mouseClick(process, Qt::LeftButton);
            presser.stop();

            qInfo("Close Window pressed %d times during the run", presses);
            QVERIFY(presses >= 1);
            pressesInAll += presses;
            QVERIFY(!RunInProgress::active());
            // Nothing closed during the run, and Close Window was never offered.
            QVERIFY(!closeWindowOffered);
            QVERIFY(run);
            QVERIFY(other);
            QVERIFY(settings);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(run);
            QVERIFY(other);
            QVERIFY(settings);
            QVERIFY(run->isVisible());
            QVERIFY(child<QPushButton>(run, "btnDone")->isEnabled());
            QVERIFY(run->logText().contains(
                QStringLiteral("Splitting complete. %1 Caches processed.").arg(kCaches)));
            QCOMPARE(cachesInCompleteParts(folder), kCaches);
            QVERIFY(m_messages.isEmpty());

            // Once the run is over, Close Window closes the finished window and its settings
            // window, as it always did.
            QVERIFY(driver::activate(run));
            app()->EnableMenuItems();
            QVERIFY(item("menuItemCloseWindow")->isEnabled());
            item("menuItemCloseWindow")->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(run.isNull());
            QVERIFY(settings.isNull());
            QVERIFY(other);
        }
        QVERIFY2(pressesInAll >= kPressesWanted, qPrintable(QString::number(pressesInAll)));
    }

    // A window asked to go away by a deferred deletion during the run stays until the run
    // is over, and goes then.
    void deletionDuringARunWaitsForItsEnd() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.caches = kCaches;
        // Long enough for the run to let events through more than once: the deletion is
        // asked at the first chance and the windows are looked at in the later ones.
        pq.descriptionChars = 8000;
        const QString folder = writePocketQuery(tmp.path(), pq);
        QPointer<windowSettings> settings = newWindow();
        QVERIFY(settings);
        QVERIFY(driver::dropFolder(settings, folder));
        QPointer<windowProcess> run;
        bool askedAndAlive = false;
        QTimer asker;
        asker.setInterval(0);
        connect(&asker, &QTimer::timeout, this, [&] {
            if (!RunInProgress::active())
                return;
            if (!run) {
                run = qobject_cast<windowProcess*>(app()->windowAt(0));
                if (!run)
                    return;
                run->deleteLater();
                settings->deleteLater();
                return;
            }
            askedAndAlive = settings && run;
        });
        asker.start();
        QTest::mouseClick(child<QPushButton>(settings, "btnProcess"), Qt::LeftButton);
        asker.stop();
        QVERIFY(askedAndAlive);
        QVERIFY(run);
        QVERIFY(
            run->logText().contains(QStringLiteral("Splitting complete. %1 Caches").arg(kCaches)));
        QTRY_VERIFY(run.isNull());
        QTRY_VERIFY(settings.isNull());
    }

    // Folders handed over by another start during a run open once the run is over, each in a
    // window of its own.
    void foldersHandedOverDuringARunWaitForItsEnd() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.caches = kCaches;
        pq.descriptionChars = 1500;
        const QString folder = writePocketQuery(tmp.path(), pq);
        pq.folderName = QStringLiteral("Later");
        const QString later = writePocketQuery(tmp.path(), pq);
        QPointer<windowSettings> settings = newWindow();
        QVERIFY(driver::dropFolder(settings, folder));

        int windowsAtStart = -1;
        bool unchanged = true;
        QTimer hander;
        hander.setInterval(0);
        connect(&hander, &QTimer::timeout, this, [&] {
            if (!RunInProgress::active())
                return;
            if (windowsAtStart < 0) {
                windowsAtStart = app()->windowCount();
                app()->openHandedOver({later});
                app()->openHandedOver({});
            }
            unchanged = unchanged && app()->windowCount() == windowsAtStart;
        });
        hander.start();
        QTest::mouseClick(child<QPushButton>(settings, "btnProcess"), Qt::LeftButton);
        hander.stop();
        QCOMPARE(windowsAtStart, 1);
        QVERIFY(unchanged);

        QTRY_COMPARE(app()->windowCount(), 3);
        QCOMPARE(app()->windowAt(0)->windowTitle(), QStringLiteral("Untitled Project"));
        QCOMPARE(app()->windowAt(1)->windowTitle(), QStringLiteral("Settings for Later"));
        QVERIFY(qobject_cast<windowProcess*>(app()->windowAt(2)));
    }

    // The About window hides itself when clicked; when it was the last window on screen, the
    // program ends as if it had been closed. Leaves the event loop.
    void lastWindowHidingItselfEndsTheProgram() {
        driver::closeAllWindows();
        app()->_menuItemAbout_Action();
        QPointer<windowAbout> about = windowAbout::defaultInstance();
        QVERIFY(about && about->isVisible());
        QCOMPARE(app()->windowCount(), 1);
        QTimer::singleShot(0, this, [about] { QTest::mouseClick(about, Qt::LeftButton); });
        QTimer::singleShot(20000, app(), [] { QCoreApplication::exit(3); });
        QCOMPARE(app()->exec(), 0);
        QCOMPARE(app()->windowCount(), 0);
    }

    // Quit during a run, from the menu or its shortcut, waits for the run to end; then the
    // program ends with every window closed. Runs last: it leaves the event loop.
    void quitDuringARunWaitsForItsEnd() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.caches = kCaches;
        pq.descriptionChars = 1500;
        const QString folder = writePocketQuery(tmp.path(), pq);
        QPointer<windowSettings> settings = newWindow();
        QVERIFY(driver::dropFolder(settings, folder));
        child<QLineEdit>(settings, "fldMaxFileSIzeKB")->setText(QStringLiteral("50"));

        QPointer<windowProcess> run;
        int quits = 0;
        bool windowsStayed = true;
        QTimer quitter;
        quitter.setInterval(0);
        connect(&quitter, &QTimer::timeout, this, [&] {
            if (!RunInProgress::active())
                return;
            if (!run)
                run = qobject_cast<windowProcess*>(app()->windowAt(0));
            windowsStayed = windowsStayed && run && settings && run->isVisible();
            if (!run)
                return;
            // Both ways at each chance: a fast run gives few.
            ++quits;
            item("FileQuit")->trigger();
            QApplication::setActiveWindow(run);
            QTest::keyClick(run, Qt::Key_Q, Qt::ControlModifier);
        });
        QTimer::singleShot(0, this, [&] {
            quitter.start();
            QTest::mouseClick(child<QPushButton>(settings, "btnProcess"), Qt::LeftButton);
            quitter.stop();
        });
        // Should the program not end, the test fails instead of hanging.
        QTimer::singleShot(120000, app(), [] { QCoreApplication::exit(3); });
        QCOMPARE(app()->exec(), 0);

        QVERIFY(quits >= 1);
        QVERIFY(windowsStayed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(run.isNull());
        QVERIFY(settings.isNull());
        QCOMPARE(app()->windowCount(), 0);
        QCOMPARE(cachesInCompleteParts(folder), kCaches);
    }

private:
    QStringList m_messages;
};

int main(int argc, char** argv) {
    App app(argc, argv);
    RunGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RunGuardTest.moc"
