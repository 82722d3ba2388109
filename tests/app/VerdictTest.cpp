// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window and the command line's --process follow one rule for which runs are
// possible: on the same folder with the same options, both run or both refuse, and where they
// run, they leave the same files.

#include "PocketQueryFixture.h"
#include "WindowDriver.h"
#include "app/App.h"
#include "run/HeadlessRun.h"
#include "windows/MessageBox.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using driver::child;

namespace {

// What a row asks, as the command line's request, and its flags.
using Asked = HeadlessRun::Request;

// Turns a request into the command line's flags in a fixed order; the size follows --split as its
// own argument, so split("60") gives "--split", "60".
QStringList flagsOf(const Asked& asked) {
    QStringList f;
    if (asked.split)
        f << QStringLiteral("--split") << asked.sizeText;
    if (asked.renameGpx)
        f << QStringLiteral("--rename-gpx");
    if (asked.deleteSource)
        f << QStringLiteral("--delete-source");
    if (asked.renamePrc)
        f << QStringLiteral("--rename-prc");
    if (asked.saveLog)
        f << QStringLiteral("--save-log");
    if (asked.removeHtml)
        f << QStringLiteral("--remove-html");
    if (asked.removeDescriptions)
        f << QStringLiteral("--remove-descriptions");
    if (asked.zip)
        f << QStringLiteral("--zip");
    return f;
}

// Every file of a folder with its bytes, the folder's own path taken out of the texts (the
// log names it), so that runs in two folders compare. A zip archive holds the times of its
// files, which differ between two runs: only that it is there compares.
QMap<QString, QByteArray> contentsOf(const QString& folder) {
    QMap<QString, QByteArray> files;
    // Each file's bytes have the folder's absolute path replaced by FOLDER, so the logs written in
    // ".../w" and ".../s" compare equal.
    const QByteArray path = QDir(folder).absolutePath().toUtf8();
    // Hidden files count too, so a file that one run leaves and the other does not fails the
    // comparison.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, name.endsWith(QStringLiteral(".zip"))
                               ? QByteArray("a zip archive")
                               : readFile(folder + u'/' + name).replace(path, "FOLDER"));
    return files;
}

// Clicks a box into the wanted state where the window lets the user, as a user would.
void setBox(QWidget* window, const char* name, bool on) {
    auto* box = child<QCheckBox>(window, name);
    // A disabled box keeps the state the window gave it, which is how the window can end up not
    // doing what was asked.
    if (box->isEnabled() && box->isChecked() != on)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

} // namespace

// Lets the QTest columns and QFETCH hold a request.
Q_DECLARE_METATYPE(Asked)

class VerdictTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Each row starts with a hook that receives a message text and does nothing with it.
        MessageBox::setHook([](const QString&) {});
    }
    void cleanup() {
        // The hook is cleared and every window closed, so the next row starts with none open.
        MessageBox::setHook({});
        driver::closeAllWindows();
    }

    void sameVerdict_data() {
        QTest::addColumn<bool>("gpx");
        QTest::addColumn<bool>("prc");
        QTest::addColumn<Asked>("asked");
        QTest::addColumn<bool>("runs");
        // A request with only the split on and the given size text, passed through unchanged even
        // when it is no number.
        const auto split = [](const char* size) {
            Asked a;
            a.split = true;
            a.sizeText = QString::fromLatin1(size);
            return a;
        };
        Asked every = split("60");
        every.renameGpx = every.deleteSource = every.renamePrc = every.saveLog = true;
        Asked prcOnly;
        prcOnly.renamePrc = true;
        Asked prcAndLog = prcOnly;
        prcAndLog.saveLog = true;
        Asked logOnly;
        logOnly.saveLog = true;
        Asked deleteWithoutSplit = prcOnly;
        deleteWithoutSplit.deleteSource = true;
        Asked namesWithoutSplit = prcOnly;
        namesWithoutSplit.renameGpx = true;
        // Every option for the .gpx without the .prc rename, used for a folder that has no .prc.
        Asked gpxOptions = every;
        gpxOptions.renamePrc = false;
        Asked everyNew = every;
        everyNew.removeHtml = everyNew.zip = true;
        Asked noDescriptions = split("60");
        noDescriptions.removeDescriptions = true;
        Asked plainWithoutSplit = prcOnly;
        plainWithoutSplit.removeHtml = true;
        Asked emptyWithoutSplit = prcOnly;
        emptyWithoutSplit.removeDescriptions = true;
        Asked zipOnly;
        zipOnly.zip = true;
        Asked prcAndZip = prcOnly;
        prcAndZip.zip = true;

        QTest::newRow("both files, every option") << true << true << every << true;
        QTest::newRow("size 50") << true << true << split("50") << true;
        // Sizes below 50, a fraction below it, text, zero and a negative are each expected to be
        // refused, while 50 itself runs.
        for (const char* size : {"49", "49.9", "abc", "0", "-5"})
            QTest::addRow("size %s", size) << true << true << split(size) << false;
        QTest::newRow("the .prc rename alone") << true << true << prcOnly << true;
        QTest::newRow("the .prc rename and the log") << true << true << prcAndLog << true;
        // The log alone is refused; deletion and part names are refused without the split even
        // beside the .prc rename.
        QTest::newRow("the log alone") << true << true << logOnly << false;
        QTest::newRow("deletion without the split") << true << true << deleteWithoutSplit << false;
        QTest::newRow("part names without the split") << true << true << namesWithoutSplit << false;
        QTest::newRow("only the .gpx, its options") << true << false << gpxOptions << true;
        QTest::newRow("only the .gpx, the .prc rename") << true << false << prcOnly << false;
        QTest::newRow("only the .prc, the split") << false << true << split("50") << false;
        QTest::newRow("only the .prc, its rename") << false << true << prcOnly << false;
        QTest::newRow("neither file") << false << false << every << false;
        QTest::newRow("plain-text descriptions and the archive")
            << true << true << everyNew << true;
        QTest::newRow("no descriptions") << true << true << noDescriptions << true;
        QTest::newRow("plain text without the split") << true << true << plainWithoutSplit << false;
        QTest::newRow("no descriptions without the split")
            << true << true << emptyWithoutSplit << false;
        // The archive alone is refused, but beside the .prc rename it runs, as long as the .prc is
        // there.
        QTest::newRow("the archive alone") << true << true << zipOnly << false;
        QTest::newRow("the .prc rename and the archive") << true << true << prcAndZip << true;
        QTest::newRow("only the .prc, its rename and the archive")
            << false << true << prcAndZip << false;
    }

    void sameVerdict() {
        QFETCH(bool, gpx);
        QFETCH(bool, prc);
        QFETCH(Asked, asked);
        QFETCH(bool, runs);
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.caches = 30;
        pq.descriptionChars = 3000;
        pq.withGpx = gpx;
        pq.withPrc = prc;
        // Two copies of one query, w for the window and s for the command line, so each run writes
        // in a folder of its own and the two results can be compared.
        const QString forWindow = writePocketQuery(tmp.path() + QStringLiteral("/w"), pq);
        const QString forScript = writePocketQuery(tmp.path() + QStringLiteral("/s"), pq);

        // The window: the boxes as asked where it lets the user set them, then "Process...".
        windowSettings* w = driver::newSettingsWindow();
        QVERIFY(w);
        QVERIFY(driver::dropFolder(w, forWindow));
        // The split box is set before the size, because the size field is written only while it is
        // enabled.
        setBox(w, "boxSplitGPX", asked.split);
        if (asked.split) {
            auto* size = child<QLineEdit>(w, "fldMaxFileSIzeKB");
            if (size->isEnabled())
                size->setText(asked.sizeText);
        }
        setBox(w, "boxRenameGPX", asked.renameGpx);
        setBox(w, "boxDeleteSourceGPX", asked.deleteSource);
        setBox(w, "boxRenamePRC", asked.renamePrc);
        setBox(w, "boxSaveLog", asked.saveLog);
        setBox(w, "boxRemoveHTML", asked.removeHtml);
        setBox(w, "boxRemoveCacheDescriptions", asked.removeDescriptions);
        setBox(w, "boxCreateZIP", asked.zip);
        // The options are read back after the clicks: the window counts as doing what was asked
        // only when Process is enabled and every option matches the request.
        const ProcessOptions o = w->runOptions();
        const bool windowDoesAllAsked =
            child<QPushButton>(w, "btnProcess")->isEnabled() && o.splitGPX == asked.split &&
            o.renameGPX == asked.renameGpx && o.deleteSourceGPX == asked.deleteSource &&
            o.renamePRC == asked.renamePrc && o.saveLog == asked.saveLog &&
            o.removeHTML == asked.removeHtml && o.removeDescriptions == asked.removeDescriptions &&
            o.createZIP == asked.zip;

        // The command line with the same options.
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        script.setProcessEnvironment(env);
        script.start(QStringLiteral(MORVANE_PROGRAM),
                     QStringList{QStringLiteral("--process"), forScript} + flagsOf(asked));
        // Up to 60 seconds for the command line to finish; a hang fails the row.
        QVERIFY(script.waitForFinished(60000));
        const int status = script.exitCode();
        // An exit code outside 0 to 3 fails the row with the code as its message.
        QVERIFY2(status >= 0 && status <= 3, qPrintable(QString::number(status)));
        // 0 and 3 count as a run, 1 and 2 as a refusal.
        const bool scriptRan = status == 0 || status == 3;

        // Both sides are held to the row, so they also agree with each other.
        QCOMPARE(windowDoesAllAsked, runs);
        QCOMPARE(scriptRan, runs);
        if (!runs) {
            // A refusal that writes nothing to stderr fails.
            QVERIFY2(script.readAllStandardError().size() > 0, "a refusal says why");
            return;
        }
        // Where the row runs, only 0 is accepted, so 3 passes the verdict but fails here.
        QCOMPARE(status, 0);
        // The window is processed only after the command line has finished, and finishedRun waits
        // for the processing window in front.
        QTest::mouseClick(child<QPushButton>(w, "btnProcess"), Qt::LeftButton);
        QVERIFY(driver::finishedRun());
        // The two folders must hold the same names with the same bytes, zip archives compared only
        // by being there.
        QCOMPARE(contentsOf(forWindow), contentsOf(forScript));
    }
};

int main(int argc, char** argv) {
    // The App is built before the tests run, since the driver reaches the windows through
    // App::instance().
    App app(argc, argv);
    VerdictTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "VerdictTest.moc"
