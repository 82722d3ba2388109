// SPDX-License-Identifier: GPL-3.0-or-later
// A user's whole road through the real windows: drop a folder, press "Process...", read the
// log, find the files on disk, press "Done".

#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "windows/MessageBox.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using driver::child;

namespace {

// Lists only plain files, hidden ones included, and sorts them so comparisons don't depend on
// directory order; subfolders such as a blocking "part 2" folder never appear.
QStringList filesIn(const QString& folder) {
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

// Counts only settings windows that are visible, so a settings window hidden behind a running
// process window is left out.
int settingsWindows() {
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        count += qobject_cast<windowSettings*>(top) && top->isVisible() ? 1 : 0;
    return count;
}

} // namespace

// Every test drives the one App created in main, starts with an empty message list and ends with
// all windows closed.
class EndToEndTest : public QObject {
    Q_OBJECT

    App* app() const { return App::instance(); }

    // A fresh settings window in front with the folder dropped on it.
    windowSettings* openFolder(const QString& folder) {
        // The menu action puts the new window at index 0, in front; a null result means it was
        // missing or the activation or drop failed, so callers must check it.
        app()->_menuItemNewWindow_Action();
        auto* w = qobject_cast<windowSettings*>(app()->windowAt(0));
        if (!w || !driver::activate(w) || !driver::dropFolder(w, folder))
            return nullptr;
        return w;
    }

    // The processing window in front, once its run has ended.
    windowProcess* processWindow() const { return driver::finishedRun(); }

private slots:
    // Message boxes are captured as text instead of shown, so no modal box blocks the run and
    // tests can compare exactly what was reported.
    void init() {
        m_messages.clear();
        MessageBox::setHook([this](const QString& text) { m_messages << text; });
    }
    // An empty hook removes the capture, and closing every window keeps one test's windows from
    // reaching the next.
    void cleanup() {
        MessageBox::setHook({});
        driver::closeAllWindows();
    }

    // Both rows walk the same road, checking that Return acts like a click in the settings and
    // processing windows.
    void defaultsFromDropToDone_data() {
        QTest::addColumn<bool>("byReturnKey");
        QTest::newRow("click") << false;
        QTest::newRow("Return key") << true;
    }
    void defaultsFromDropToDone() {
        QFETCH(bool, byReturnKey);
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        // Cache 2 gets a non-ASCII label so the log file's encoding is exercised.
        pq.label = [](int k) {
            return k == 2 ? QStringLiteral("Müller") : QStringLiteral("GC%1").arg(k);
        };
        const QString folder = writePocketQuery(tmp.path(), pq);
        QPointer<windowSettings> settings = openFolder(folder);
        QVERIFY(settings);
        // The number in the title comes from the fixture's file name 12345.gpx.
        QCOMPARE(settings->windowTitle(), QStringLiteral("Settings for 12345"));

        if (byReturnKey)
            QTest::keyClick(settings, Qt::Key_Return);
        else
            QTest::mouseClick(child<QPushButton>(settings, "btnProcess"), Qt::LeftButton);

        QPointer<windowProcess> run = processWindow();
        QVERIFY(run);
        QCOMPARE(run->windowTitle(), QStringLiteral("Processing 12345"));
        // During the run the settings window is only hidden, not destroyed, so the QPointer still
        // holds it.
        QVERIFY(settings && settings->isHidden());
        QVERIFY(m_messages.isEmpty());

        // The log names the source file by its absolute path.
        const QString path = QDir(folder).absolutePath();
        // Every log line ends in a carriage return; the line about the log file itself comes last
        // and is not written into that file.
        const QString expected =
            QStringLiteral("Splitting file %1/12345.gpx. 3 Caches found to process.\r"
                           "Cache #1 (GC1) written to My Query part 1.gpx\r"
                           "Cache #2 (Müller) written to My Query part 1.gpx\r"
                           "Cache #3 (GC3) written to My Query part 1.gpx\r"
                           "Splitting complete. 3 Caches processed. 1 parts generated "
                           "with maximum file size of 250kB.\r"
                           "The GPX Source File 12345.gpx has been deleted.\r"
                           "12345.prc has been renamed to My Query.prc.\r")
                .arg(path);
        QCOMPARE(run->logText(),
                 expected + QStringLiteral("Log File Log My Query.txt has been created.\r"));
        // The field shows the same lines.
        QString shown = run->logText();
        // The trailing "\r" is chopped because the field shows no empty last line; replace then
        // turns the remaining "\r" into "\n" in place.
        shown.chop(1);
        QCOMPARE(child<QPlainTextEdit>(run, "fldLog")->toPlainText(), shown.replace(u'\r', u'\n'));
        QCOMPARE(child<QProgressBar>(run, "progressBar")->value(), 100);
        auto* done = child<QPushButton>(run, "btnDone");
        QVERIFY(done->isEnabled());
        QVERIFY(done->isDefault());

        QCOMPARE(filesIn(folder), (QStringList{QStringLiteral("Log My Query.txt"),
                                               QStringLiteral("My Query part 1.gpx"),
                                               QStringLiteral("My Query.prc")}));
        // The file holds the lines before its own, in Mac Roman (ü is 0x9F), and an empty last
        // line.
        QByteArray inMacRoman = expected.toLatin1();
        // toLatin1 encodes ü as 0xFC, and all other text here is ASCII, so swapping that one byte
        // gives the Mac Roman bytes.
        inMacRoman.replace("M\xFCller", "M\x9Fller");
        QCOMPARE(readFile(folder + QStringLiteral("/Log My Query.txt")), inMacRoman + "\r");

        // Counted before Done, so exactly one new settings window can be checked.
        const int settingsBefore = settingsWindows();
        if (byReturnKey)
            QTest::keyClick(run, Qt::Key_Return);
        else
            QTest::mouseClick(done, Qt::LeftButton);
        // QTRY waits for deferred deletion: Done destroys both windows and then opens one untitled
        // window with no project.
        QTRY_VERIFY(run.isNull());
        QTRY_VERIFY(settings.isNull());
        QCOMPARE(settingsWindows(), settingsBefore + 1);
        auto* fresh = qobject_cast<windowSettings*>(app()->windowAt(0));
        QVERIFY(fresh);
        QCOMPARE(fresh->windowTitle(), QStringLiteral("Untitled Project"));
        QVERIFY(!fresh->project);
    }

    // With splitting off, the source is kept and only the rename and the log file remain.
    void splitClearedRunsOnlyTheRename() {
        QTemporaryDir tmp;
        const QString folder = writePocketQuery(tmp.path(), {});
        QPointer<windowSettings> settings = openFolder(folder);
        QVERIFY(settings);
        QTest::mouseClick(child<QCheckBox>(settings, "boxSplitGPX"), Qt::LeftButton);
        auto* del = child<QCheckBox>(settings, "boxDeleteSourceGPX");
        QVERIFY(del->isChecked() && !del->isEnabled()); // checked but disabled counts as off
        QTest::mouseClick(child<QPushButton>(settings, "btnProcess"), Qt::LeftButton);

        windowProcess* run = processWindow();
        QVERIFY(run);
        QCOMPARE(run->logText(), QStringLiteral("12345.prc has been renamed to My Query.prc.\r"
                                                "Log File Log My Query.txt has been created.\r"));
        // Nothing was split, and the bar is full all the same: the run is over.
        QCOMPARE(child<QProgressBar>(run, "progressBar")->value(), 100);
        // The source 12345.gpx stays on disk because deleting was disabled.
        QCOMPARE(filesIn(folder),
                 (QStringList{QStringLiteral("12345.gpx"), QStringLiteral("Log My Query.txt"),
                              QStringLiteral("My Query.prc")}));
    }

    // Thirty caches with 4000-character descriptions at a 50 kB limit need several parts, and the
    // folder makes creating part 2 fail.
    void aPartThatCannotBeCreatedIsReportedOnceAndTheRunGoesOn() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.caches = 30;
        pq.descriptionChars = 4000; // several parts at the smallest size
        const QString folder = writePocketQuery(tmp.path(), pq);
        // A folder holds the name of the second part.
        QVERIFY(QDir(folder).mkdir(QStringLiteral("My Query part 2.gpx")));
        QPointer<windowSettings> settings = openFolder(folder);
        QVERIFY(settings);
        // Selecting all before typing replaces the old value with 50 instead of appending to it.
        auto* size = child<QLineEdit>(settings, "fldMaxFileSIzeKB");
        size->selectAll();
        QTest::keyClicks(size, QStringLiteral("50"));
        QTest::mouseClick(child<QPushButton>(settings, "btnProcess"), Qt::LeftButton);

        windowProcess* run = processWindow();
        QVERIFY(run);
        // The whole list is compared, so a second report of the same failure would fail the test.
        QCOMPARE(m_messages, QStringList{QStringLiteral("The text file could not be created. My "
                                                        "Query part 2.gpx: Is a directory.")});
        QVERIFY(child<QPushButton>(run, "btnDone")->isEnabled());
        // Nothing is lost: the source stays because a part is missing; the split stopped there.
        const QStringList files = filesIn(folder);
        QVERIFY(files.contains(QStringLiteral("12345.gpx")));
        QVERIFY(files.contains(QStringLiteral("My Query part 1.gpx")));
        // No part 3 exists: the split stopped at the part that could not be created.
        QVERIFY(!files.contains(QStringLiteral("My Query part 3.gpx")));
        QVERIFY(files.contains(QStringLiteral("Log My Query.txt")));
        // The log reports no deletion, matching the source still on disk.
        QVERIFY(!run->logText().contains(QStringLiteral("has been deleted.")));
    }

    // Unlike Done, the menu's close command destroys both windows without opening a new settings
    // window.
    void closeWindowOnAFinishedRunClosesBothAndOpensNothing() {
        QTemporaryDir tmp;
        const QString folder = writePocketQuery(tmp.path(), {});
        QPointer<windowSettings> settings = openFolder(folder);
        QVERIFY(settings);
        QTest::mouseClick(child<QPushButton>(settings, "btnProcess"), Qt::LeftButton);
        QPointer<windowProcess> run = processWindow();
        QVERIFY(run);
        // The process window is brought to front so the close command acts on it.
        QVERIFY(driver::activate(run));
        const int before = settingsWindows();
        app()->_menuItemCloseWindow_Action();
        QTRY_VERIFY(run.isNull());
        QTRY_VERIFY(settings.isNull());
        // An unchanged count shows that no settings window was opened.
        QCOMPARE(settingsWindows(), before);
    }

private:
    QStringList m_messages;
};

// The App must exist before the tests run, since every test reaches it through App::instance().
int main(int argc, char** argv) {
    App app(argc, argv);
    EndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "EndToEndTest.moc"
