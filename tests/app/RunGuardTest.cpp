// SPDX-License-Identifier: GPL-3.0-or-later
// What the program refuses while a run is under way on its worker thread: input to every
// other window, closing, quitting, drops, the File menu's commands and folders handed over by
// a later start. Nothing refused has any effect, during the run or after it; and the window
// thread stays free to paint while a document loads and while a run goes.

#include "HeldRun.h"
#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "control/Controller.h"
#include "windows/FolderChooser.h"
#include "windows/MessageBox.h"
#include "windows/myMenuBar.h"
#include "windows/windowAbout.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using driver::child;

namespace {

// Caches of the query whose run the tests hold at its start until they have tried everything.
constexpr int kCaches = 300;

QAction* item(const char* name) {
    return App::instance()->menus()->item(QString::fromLatin1(name));
}

// The part files of a run in `folder`, checked whole: each one a complete GPX document.
// Returns the number of caches they hold together; -1 when a part is cut short or none exist.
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

QStringList filesIn(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    return files;
}

// Lets the event loop run for a while, so that anything queued would have happened.
void settle() {
    QTest::qWait(300);
}

} // namespace

class RunGuardTest : public QObject {
    Q_OBJECT

    App* app() const { return App::instance(); }

    std::unique_ptr<QTemporaryDir> m_tmp;
    QStringList m_messages;
    int m_asked = 0;

    // A query of `caches` caches in a folder of its own.
    QString query(const QString& name, int caches) {
        PocketQuerySpec pq;
        pq.folderName = name;
        pq.caches = caches;
        pq.descriptionChars = 1500;
        return writePocketQuery(m_tmp->path(), pq);
    }

    // Starts the run of `settings` by a click; returns its window, under way and held at the
    // lock on its folder until ended() lets it go on.
    windowProcess* start(windowSettings* settings) {
        HeldRun::arm();
        QTest::mouseClick(child<QPushButton>(settings, "btnProcess"), Qt::LeftButton);
        auto* run = qobject_cast<windowProcess*>(app()->windowAt(0));
        return run && run->runUnderWay() && HeldRun::waitUntilHeld() ? run : nullptr;
    }

    // Lets the held run go on; its window (the one in front by default) once the run has ended.
    windowProcess* ended(windowProcess* run = nullptr) {
        HeldRun::release();
        return driver::finishedRun(run);
    }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_messages.clear();
        m_asked = 0;
        MessageBox::setHook([this](const QString& text) { m_messages << text; });
        FolderChooser::setHook([this] {
            ++m_asked;
            return m_tmp->path();
        });
    }
    void cleanup() {
        HeldRun::release();
        MessageBox::setHook({});
        FolderChooser::setHook({});
        driver::closeAllWindows();
    }

    // A second window with a project gets a click on "Process...", keys, the File menu's
    // shortcuts and a drop while another window's run goes: none of it has an effect, then
    // or after the run. The second source stays, no second run starts.
    void inputToAnotherWindowDuringARunHasNoEffect() {
        const QString big = query(QStringLiteral("Big"), kCaches);
        const QString small = query(QStringLiteral("pq50"), 50);
        const QString dropped = query(QStringLiteral("Dropped"), 3);
        QPointer<windowSettings> second = driver::openedAtSmallestSize(small);
        QVERIFY(second);
        QPointer<windowSettings> first = driver::openedAtSmallestSize(big);
        QVERIFY(first);
        const QStringList smallBefore = filesIn(small);
        const int windowsBefore = app()->windowCount();

        QPointer<windowProcess> run = start(first);
        QVERIFY(run);
        second->show();
        second->raise();
        QApplication::setActiveWindow(second);

        QTest::mouseClick(child<QPushButton>(second, "btnProcess"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(second, "boxDeleteSourceGPX"), Qt::LeftButton);
        for (const Qt::Key k : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return})
            QTest::keyClick(second, k);
        for (const Qt::Key k : {Qt::Key_O, Qt::Key_N, Qt::Key_W, Qt::Key_Q}) {
            QTest::keyClick(second, k, Qt::ControlModifier);
            QTest::keyClick(run, k, Qt::ControlModifier);
        }
        const driver::Payload payload{{QUrl::fromLocalFile(dropped)}, {}};
        const bool entered = driver::dragEnter(second, payload);
        QMimeData data;
        data.setUrls(payload.urls);
        QDropEvent drop(driver::dropPoint(second), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(second, &drop);
        // Everything above came while the run was under way.
        QVERIFY2(run->runUnderWay(), "the run ended before the test had tried everything");
        QVERIFY(!entered);
        QVERIFY(!drop.isAccepted());

        QVERIFY(ended(run) == run);
        settle();

        QCOMPARE(app()->windowCount(), windowsBefore);
        QVERIFY(second && second->isVisible());
        QCOMPARE(second->windowTitle(), QStringLiteral("Settings for pq50"));
        QVERIFY(child<QCheckBox>(second, "boxDeleteSourceGPX")->isChecked());
        QCOMPARE(filesIn(small), smallBefore);
        QCOMPARE(m_asked, 0);
        QCOMPARE(cachesInCompleteParts(big), kCaches);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(run && first);
    }

    void closingDuringARunIsRefused_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Ctrl+W on the run's window") << 0;
        QTest::newRow("Close Window command") << 1;
        QTest::newRow("window manager's close of the run's window") << 2;
        QTest::newRow("window manager's close of its settings window") << 3;
        QTest::newRow("Cancel in another window") << 4;
        QTest::newRow("window manager's close of another window") << 5;
    }

    // Every way of closing a window during a run is refused, and not carried out after it;
    // once the run is over, Close Window closes the finished window and its settings window.
    void closingDuringARunIsRefused() {
        QFETCH(int, how);
        QPointer<windowSettings> other =
            driver::openedAtSmallestSize(query(QStringLiteral("Other"), 3));
        QVERIFY(other);
        const QString folder = query(QStringLiteral("Big"), kCaches);
        QPointer<windowSettings> settings = driver::openedAtSmallestSize(folder);
        QVERIFY(settings);
        QPointer<windowProcess> run = start(settings);
        QVERIFY(run);
        QApplication::setActiveWindow(run);
        switch (how) {
        case 0:
            QTest::keyClick(run, Qt::Key_W, Qt::ControlModifier);
            break;
        case 1:
            item("menuItemCloseWindow")->trigger();
            break;
        case 2:
            QCoreApplication::postEvent(run, new QCloseEvent);
            break;
        case 3:
            QCoreApplication::postEvent(settings, new QCloseEvent);
            break;
        case 4:
            QTest::mouseClick(child<QPushButton>(other, "btnCancel"), Qt::LeftButton);
            break;
        default:
            QCoreApplication::postEvent(other, new QCloseEvent);
            break;
        }
        QCoreApplication::sendPostedEvents();
        QVERIFY2(run->runUnderWay(), "the run ended before the test had tried");
        QVERIFY(run && run->isVisible() && settings && other && other->isVisible());

        QVERIFY(ended(run) == run);
        settle();
        QVERIFY(run && run->isVisible() && settings && other && other->isVisible());
        QCOMPARE(cachesInCompleteParts(folder), kCaches);

        QVERIFY(driver::activate(run));
        QVERIFY(item("menuItemCloseWindow")->isEnabled());
        item("menuItemCloseWindow")->trigger();
        QTRY_VERIFY(run.isNull());
        QTRY_VERIFY(settings.isNull());
        QVERIFY(other);
    }

    // Folders handed over by another start during a run are refused, so that start can say
    // so; nothing opens after the run either.
    void foldersHandedOverDuringARunAreRefused() {
        const QString later = query(QStringLiteral("Later"), 3);
        QPointer<windowSettings> settings =
            driver::openedAtSmallestSize(query(QStringLiteral("Big"), kCaches));
        QVERIFY(settings);
        QPointer<windowProcess> run = start(settings);
        QVERIFY(run);
        QVERIFY(!app()->openHandedOver({later}));
        QVERIFY(!app()->openHandedOver({}));
        // Told in the program, where a user who opened a zip from a file manager looks.
        const QString tail = QStringLiteral(" could not be opened: a Pocket Query is being "
                                            "processed. Open it again when the run is done.");
        QTRY_COMPARE(m_messages, QStringList({QDir::toNativeSeparators(later) + tail,
                                              QStringLiteral("A new window") + tail}));
        QCOMPARE(app()->windowCount(), 1);
        QVERIFY(ended(run) == run);
        settle();
        QCOMPARE(app()->windowCount(), 1);
        QVERIFY(app()->openHandedOver({later}));
        QVERIFY(driver::waitForLoads());
        QCOMPARE(app()->windowAt(0)->windowTitle(), QStringLiteral("Settings for Later"));
    }

    // A timer on the window thread keeps firing while a large document loads and while a
    // run goes: the window stays painted and answers.
    void theWindowThreadStaysFree() {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizers make the window thread's own work several times slower; the gaps "
              "are measured in the normal build");
#endif
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("Large");
        pq.caches = 20000;
        pq.descriptionChars = 3000;
        const QString folder = writePocketQuery(m_tmp->path(), pq);
        windowSettings* w = driver::newSettingsWindow();
        QVERIFY(w);

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longestGap = 0;
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
            ++ticks;
        });
        const auto measure = [&] {
            clock.start();
            last = 0;
            longestGap = 0;
            ticks = 0;
            ticker.start();
        };

        measure();
        app()->startNewProject(FolderItem(folder), false, w);
        QVERIFY(w->isLoading());
        QVERIFY(QTest::qWaitFor([&] { return !w->isLoading(); }, 60000));
        ticker.stop();
        const qint64 loadMs = clock.elapsed();
        qInfo("load: %lld ms, %d ticks, longest gap %lld ms", loadMs, ticks, longestGap);
        QVERIFY(ticks >= 2);
        QVERIFY2(longestGap < 100, qPrintable(QString::number(longestGap)));
        QCOMPARE(child<QLabel>(w, "txtCacheNumber")->text(), QStringLiteral("20000"));

        child<QLineEdit>(w, "fldMaxFileSIzeKB")->setText(QStringLiteral("50"));
        measure();
        QPointer<windowProcess> run = start(w);
        QVERIFY(run);
        QVERIFY(ended(run) == run);
        ticker.stop();
        qInfo("run: %lld ms, %d ticks, longest gap %lld ms", clock.elapsed(), ticks, longestGap);
        QVERIFY(ticks >= 2);
        QVERIFY2(longestGap < 100, qPrintable(QString::number(longestGap)));
        QCOMPARE(cachesInCompleteParts(folder), 20000);
    }

    // The About window hides itself when clicked; when it was the last window on screen, the
    // program ends as if it had been closed. Leaves the event loop.
    void lastWindowHidingItselfEndsTheProgram() {
        driver::closeAllWindows();
        app()->_menuItemAbout_Action();
        QPointer<windowAbout> about = App::instance()->aboutWindow();
        QVERIFY(about && about->isVisible());
        QCOMPARE(app()->windowCount(), 1);
        QTimer::singleShot(0, this, [about] { QTest::mouseClick(about, Qt::LeftButton); });
        QTimer::singleShot(20000, app(), [] { QCoreApplication::exit(3); });
        QCOMPARE(app()->exec(), 0);
        QCOMPARE(app()->windowCount(), 0);
    }

    // Quit during a run, from the menu, its shortcut or the application itself, is refused
    // and not kept for later: the program goes on after the run, until it is asked again.
    // Runs last: it leaves the event loop.
    void quitDuringARunIsRefused() {
        const QString folder = query(QStringLiteral("Big"), kCaches);
        QPointer<windowSettings> settings = driver::openedAtSmallestSize(folder);
        QVERIFY(settings);
        bool refused = false;
        bool stillOpenAfterTheRun = false;
        QTimer::singleShot(0, this, [&] {
            QPointer<windowProcess> run = start(settings);
            if (!run)
                return;
            item("FileQuit")->trigger();
            QApplication::setActiveWindow(run);
            QTest::keyClick(run, Qt::Key_Q, Qt::ControlModifier);
            QCoreApplication::quit();
            QCoreApplication::sendPostedEvents();
            refused = run && run->runUnderWay() && settings;
            if (ended() != run)
                return;
            settle();
            stillOpenAfterTheRun = run && run->isVisible();
            // Asked again once the run is over: the program ends.
            item("FileQuit")->trigger();
        });
        // Should the program not end, the test fails instead of hanging.
        QTimer::singleShot(120000, app(), [] { QCoreApplication::exit(3); });
        QCOMPARE(app()->exec(), 0);
        QVERIFY(refused);
        QVERIFY(stillOpenAfterTheRun);
        QCOMPARE(cachesInCompleteParts(folder), kCaches);
    }
};

int main(int argc, char** argv) {
    App app(argc, argv);
    RunGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RunGuardTest.moc"
