// SPDX-License-Identifier: GPL-3.0-or-later
// Input is refused by when it was made, not by when it is read. A click or keys made for
// another window while a run goes, but read by the window thread only after the run's end
// (the thread was busy, the input waited in the window system's queue behind the end), have
// no effect; the same input made after the run acts as usual. The run is held at a latch, not
// made long, so nothing here depends on the machine's speed.

#include "HeldRun.h"
#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "windows/FolderChooser.h"
#include "windows/MessageBox.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

using driver::child;

namespace {

enum class Input { ClickProcess, TabTabSpaceReturn, Return };

using Async = QWindowSystemInterface::AsynchronousDelivery;

// Puts the input into the window system's queue for `window`, as the window system hands it
// over: it is read whenever the window thread next takes its queue.
void queue(QWidget* window, Input input) {
    QWindow* handle = window->windowHandle();
    if (input == Input::ClickProcess) {
        auto* button = child<QPushButton>(window, "btnProcess");
        const QPointF local = button->mapTo(window, button->rect().center());
        const QPointF global = window->mapToGlobal(local);
        QWindowSystemInterface::handleMouseEvent<Async>(handle, local, global, Qt::LeftButton,
                                                        Qt::LeftButton, QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<Async>(handle, local, global, Qt::NoButton,
                                                        Qt::LeftButton, QEvent::MouseButtonRelease);
        return;
    }
    QList<std::pair<int, QString>> keys = {{Qt::Key_Return, QStringLiteral("\r")}};
    if (input == Input::TabTabSpaceReturn)
        keys = {{Qt::Key_Tab, QStringLiteral("\t")},
                {Qt::Key_Tab, QStringLiteral("\t")},
                {Qt::Key_Space, QStringLiteral(" ")},
                {Qt::Key_Return, QStringLiteral("\r")}};
    for (const auto& [key, text] : keys) {
        QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyPress, key, Qt::NoModifier,
                                                      text);
        QWindowSystemInterface::handleKeyEvent<Async>(handle, QEvent::KeyRelease, key,
                                                      Qt::NoModifier, text);
    }
}

// The processing windows on screen.
QList<windowProcess*> runWindows() {
    QList<windowProcess*> runs;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* run = qobject_cast<windowProcess*>(window); run && run->isVisible())
            runs << run;
    return runs;
}

QStringList filesIn(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    return files;
}

} // namespace

class LateInputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;

    QString query(const QString& name, int caches) {
        PocketQuerySpec pq;
        pq.folderName = name;
        pq.caches = caches;
        return writePocketQuery(m_tmp->path(), pq);
    }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        MessageBox::setHook([](const QString& text) { qWarning("message: %s", qPrintable(text)); });
        FolderChooser::setHook([this] { return m_tmp->path(); });
    }
    void cleanup() {
        HeldRun::release();
        MessageBox::setHook({});
        FolderChooser::setHook({});
        driver::closeAllWindows();
    }

    void inputMadeDuringARunIsRefusedWhenReadAfterIt_data() {
        QTest::addColumn<Input>("input");
        QTest::addColumn<bool>("madeAfterTheRun");
        QTest::newRow("click on Process..., made during the run") << Input::ClickProcess << false;
        QTest::newRow("Tab Tab Space Return, made during the run")
            << Input::TabTabSpaceReturn << false;
        QTest::newRow("Return, made during the run") << Input::Return << false;
        QTest::newRow("click on Process..., made after the run") << Input::ClickProcess << true;
        QTest::newRow("Tab Tab Space Return, made after the run")
            << Input::TabTabSpaceReturn << true;
        QTest::newRow("Return, made after the run") << Input::Return << true;
    }

    void inputMadeDuringARunIsRefusedWhenReadAfterIt() {
        QFETCH(Input, input);
        QFETCH(bool, madeAfterTheRun);
        const QString first = query(QStringLiteral("First"), 20);
        const QString second = query(QStringLiteral("Second"), 20);
        QPointer<windowSettings> other = driver::openedAtSmallestSize(second);
        QVERIFY(other);
        QPointer<windowSettings> settings = driver::openedAtSmallestSize(first);
        QVERIFY(settings);
        const QStringList secondBefore = filesIn(second);

        HeldRun::arm();
        QTest::mouseClick(child<QPushButton>(settings, "btnProcess"), Qt::LeftButton);
        QPointer<windowProcess> run = qobject_cast<windowProcess*>(App::instance()->windowAt(0));
        QVERIFY(run && run->runUnderWay());
        QVERIFY(HeldRun::waitUntilHeld());
        QVERIFY(driver::activate(other));

        if (!madeAfterTheRun)
            queue(other, input);
        // The window thread is busy until the run has ended: its end is queued behind the input.
        HeldRun::release();
        QVERIFY(HeldRun::waitUntilHeldThreadEnded());
        if (madeAfterTheRun) {
            QVERIFY(driver::finishedRun(run) == run);
            queue(other, input);
        }
        QVERIFY(driver::finishedRun(run) == run);
        QTest::qWait(100);

        QVERIFY(other);
        if (madeAfterTheRun) {
            // As today: the input starts the second window's run.
            const QList<windowProcess*> runs = runWindows();
            QCOMPARE(runs.size(), 2);
            windowProcess* secondRun = runs.front() == run ? runs.back() : runs.front();
            QVERIFY(driver::finishedRun(secondRun) == secondRun);
            QVERIFY(filesIn(second) != secondBefore);
        } else {
            QCOMPARE(runWindows(), QList<windowProcess*>{run});
            QVERIFY(other->isVisible());
            QCOMPARE(filesIn(second), secondBefore);
        }
    }
};

int main(int argc, char** argv) {
    App app(argc, argv);
    LateInputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LateInputTest.moc"
