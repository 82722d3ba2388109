// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/windowProcess.h"
#include "PocketQueryFixture.h"
#include "control/Controller.h"
#include "files/FolderItem.h"
#include "gpx/FolderScan.h"
#include "windows/MessageBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class WindowProcessTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_messages.clear();
        MessageBox::setHook([this](const QString& text) { m_messages << text; });
    }
    void cleanup() { MessageBox::setHook({}); }

    void layoutAtCreation() {
        QPointer<windowProcess> w = new windowProcess(m_controller);
        QCOMPARE(w->windowTitle(), QStringLiteral("Untitled"));
        QCOMPARE(w->minimumSize(), QSize(585, 256));
        QCOMPARE(w->maximumSize(), QSize(585, 256));
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);

        const struct {
            const char* name;
            QRect geometry;
        } controls[] = {{"StaticText1", {20, 14, 165, 20}},
                        {"fldLog", {20, 47, 545, 157}},
                        {"progressBar", {20, 216, 141, 20}},
                        {"btnDone", {485, 216, 80, 20}}};
        for (const auto& c : controls) {
            auto* control = w->findChild<QWidget*>(QLatin1String(c.name));
            QVERIFY2(control, c.name);
            QCOMPARE(control->geometry(), c.geometry);
        }
        auto* caption = w->findChild<QLabel*>(QStringLiteral("StaticText1"));
        QCOMPARE(caption->text(), QStringLiteral("Process Information:"));
        QVERIFY(caption->font().bold());
        auto* log = w->findChild<QPlainTextEdit*>(QStringLiteral("fldLog"));
        QVERIFY(log->isReadOnly());
        QVERIFY(log->toPlainText().isEmpty());
        auto* bar = w->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->maximum(), 100);
        auto* done = w->findChild<QPushButton*>(QStringLiteral("btnDone"));
        QCOMPARE(done->text(), QStringLiteral("Done"));
        QVERIFY(!done->isEnabled());
        QVERIFY(done->isDefault());
        QCOMPARE(windowProcess::platformReturn(), QString(QChar(13)));
        w->close();
        QTRY_VERIFY(w.isNull());
    }

    void outputsReachTheControls() {
        QPointer<windowProcess> w = new windowProcess(m_controller);
        w->show();
        const QString cr = windowProcess::platformReturn();
        w->startLog(QStringLiteral("first") + cr);
        w->appendLine(QStringLiteral("second") + cr);
        w->progress(50);
        w->redraw();
        w->message(QStringLiteral("The text file could not be created."));
        w->appendLine(QStringLiteral("third") + cr);
        w->scrollToEnd(9999999);
        w->finished();

        QCOMPARE(m_messages, QStringList{QStringLiteral("The text file could not be created.")});
        QCOMPARE(w->logText(), QStringLiteral("first\rsecond\rthird\r"));
        auto* log = w->findChild<QPlainTextEdit*>(QStringLiteral("fldLog"));
        QCOMPARE(log->toPlainText(), QStringLiteral("first\nsecond\nthird"));
        // Once the run has ended the bar is full, whatever it last showed.
        QCOMPARE(w->findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 100);
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("btnDone"))->isEnabled());

        // A new first line replaces what the log held.
        w->startLog(QStringLiteral("again") + cr);
        w->finished();
        QCOMPARE(log->toPlainText(), QStringLiteral("again"));
        QCOMPARE(w->logText(), QStringLiteral("again\r"));
        w->close();
    }

    void closingClosesTheSettingsWindowToo() {
        // "Done" by click, by Return or by Escape also asks for a new empty window; closing the
        // window otherwise (the Close Window command) does not.
        enum class How { Click, Return, Escape, Close };
        for (const How how : {How::Click, How::Return, How::Escape, How::Close}) {
            auto* settings = new QWidget;
            settings->setAttribute(Qt::WA_DeleteOnClose);
            QPointer<QWidget> settingsGuard = settings;
            QPointer<windowProcess> w = new windowProcess(m_controller, {}, {}, settings);
            QSignalSpy newProjects(w.data(), &windowProcess::newProjectWanted);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            // Before the end of the run, Return and Escape do nothing.
            QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY(!w.isNull());
            QCOMPARE(newProjects.size(), 0);
            w->finished();
            if (how == How::Click)
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnDone")),
                                  Qt::LeftButton);
            else if (how == How::Return)
                QTest::keyClick(w, Qt::Key_Return);
            else if (how == How::Escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
            // Counted before the window goes: the spy goes with it.
            QTRY_COMPARE(newProjects.size(), how == How::Close ? 0 : 1);
            QTRY_VERIFY(w.isNull());
            QTRY_VERIFY(settingsGuard.isNull());
        }
    }

    // The run goes on a worker thread and shares nothing with its window but a guarded
    // pointer: while it goes, the window stays painted; should the window be destroyed under
    // it (the program's guard refuses every close, but a window may still go), the run ends
    // all the same, with complete parts, and nothing reaches the window that is gone.
    void aRunOutlivesItsWindow_data() {
        QTest::addColumn<bool>("destroyed");
        // The run's every thread at work: the descriptions' HTML converted, the archive made.
        QTest::addColumn<bool>("textAndArchive");
        QTest::newRow("window kept") << false << false;
        QTest::newRow("window kept, HTML removed, archive made") << false << true;
        QTest::newRow("window destroyed during the run") << true << false;
    }
    void aRunOutlivesItsWindow() {
        QFETCH(bool, destroyed);
        QFETCH(bool, textAndArchive);
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.caches = 3000;
        pq.descriptionChars = 3000;
        const FolderItem folder(writePocketQuery(tmp.path(), pq));
        auto record = std::make_shared<::project>();
        record->name = folder.name();
        record->path = folder.absolutePath();
        scanProject(*record, [](const ScanFact&) {});

        auto* settings = new QWidget;
        settings->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QWidget> settingsGuard = settings;
        ProcessOptions options = {true, 50, true, true, true, true};
        options.removeHTML = textAndArchive;
        options.createZIP = textAndArchive;
        QPointer<windowProcess> w = new windowProcess(m_controller, record, options, settings);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));

        QSignalSpy changes(w.data(), &windowProcess::runUnderWayChanged);
        w->processProject();
        // The call returns at once: the run is under way on its worker.
        QVERIFY(w->runUnderWay());
        QVERIFY(m_controller.runUnderWay());
        QCOMPARE(changes.size(), 1);
        if (destroyed) {
            delete w.data();
            QVERIFY(!m_controller.runUnderWay());
        }
        // The parts are complete once the last one is in place and the folder synced; no
        // temporary file is left.
        const QDir dir(folder.absolutePath());
        const auto complete = [&] {
            return dir.entryList({QStringLiteral("*.tmp"), QStringLiteral(".morvane-*")},
                                 QDir::Files | QDir::Hidden)
                       .isEmpty() &&
                   dir.exists(QStringLiteral("My Query.prc")) &&
                   dir.exists(QStringLiteral("Log My Query.txt"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(destroyed || !w->runUnderWay(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(complete(), 60000);
        int caches = 0;
        for (const QString& part : dir.entryList({QStringLiteral("My Query part *.gpx")})) {
            const QByteArray text = readFile(dir.filePath(part)).trimmed();
            QVERIFY(text.endsWith("</gpx>"));
            caches += int(text.count("<wpt "));
        }
        QCOMPARE(caches, pq.caches);
        QVERIFY(!dir.exists(QStringLiteral("12345.gpx")));
        if (destroyed) {
            QVERIFY(w.isNull());
            delete settingsGuard.data();
            return;
        }
        QVERIFY(!m_controller.runUnderWay());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[1][0].toBool(), false);
        QVERIFY(
            w->logText().contains(QStringLiteral("Splitting complete. 3000 Caches processed.")));
        QCOMPARE(dir.exists(QStringLiteral("My Query.zip")), textAndArchive);
        QVERIFY(w->findChild<QPushButton*>(QStringLiteral("btnDone"))->isEnabled());
        QCOMPARE(w->findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 100);
        QString shown = w->logText();
        shown.chop(1);
        QCOMPARE(w->findChild<QPlainTextEdit*>(QStringLiteral("fldLog"))->toPlainText(),
                 shown.replace(u'\r', u'\n'));
        w->close();
        QTRY_VERIFY(w.isNull());
        QTRY_VERIFY(settingsGuard.isNull());
    }

private:
    Controller m_controller;
    QStringList m_messages;
};

QTEST_MAIN(WindowProcessTest)
#include "WindowProcessTest.moc"
