// SPDX-License-Identifier: GPL-3.0-or-later
// A Pocket Query zip named on the command line of the built program, as a separate process:
// for --process it is extracted before the run, for the windows it opens as its folder; a
// zip that cannot be opened is named with its reason and leaves nothing behind.

#include "../run/FolderSnapshot.h"
#include "HandMadeZip.h"
#include "PocketQueryFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sys/stat.h>

namespace {

// Generous: the sanitizer build starts and runs several times slower.
constexpr int kWaitMs = 60000;

QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct Result {
    int exitCode = -1;
    QString out, err;
};

Result runToEnd(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(QStringLiteral(MORVANE_PROGRAM), arguments);
    Result result;
    if (!process.waitForFinished(kWaitMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The files of a generated query folder `name` as zip entries; today's additional waypoints
// file in place of the .prc when `today`.
std::vector<ZipEntry> queryEntries(const QString& name, bool today) {
    PocketQuerySpec pq;
    pq.folderName = name;
    pq.caches = 40;
    pq.descriptionChars = 3000;
    return queryZipEntries(pq, today);
}

// Writes "1234567.zip" for the case `setup` into `parent`, with what lies beside it.
bool prepare(const QString& parent, const QString& setup) {
    const QString zip = parent + QStringLiteral("/1234567.zip");
    if (setup == u"page") {
        writeFile(zip, "<html>Sign in to download</html>");
        return true;
    }
    std::vector<ZipEntry> entries = queryEntries(QStringLiteral("1234567"), setup != u"prc");
    if (setup == u"link")
        entries.push_back({"1234567.prc", "/etc/passwd", S_IFLNK | 0777});
    if (setup == u"bomb")
        entries.push_back({"1234567.prc", QByteArray(8 << 20, '\0')});
    if (setup == u"absolute")
        entries.push_back({"/tmp/1234567.prc", "evil"});
    if (!writeZip(zip, entries))
        return false;
    if (setup == u"truncated") {
        const QByteArray bytes = readFile(zip);
        writeFile(zip, bytes.left(bytes.size() * 2 / 3));
    }
    if (setup == u"other") {
        const QString folder = parent + QStringLiteral("/1234567");
        QDir().mkdir(folder);
        writeFile(folder + QStringLiteral("/other.txt"), "mine");
    }
    if (setup == u"same") {
        const QString folder = parent + QStringLiteral("/1234567");
        QDir().mkdir(folder);
        for (const ZipEntry& e : entries)
            writeFile(folder + u'/' + QString::fromStdString(e.name), e.data);
    }
    return true;
}

} // namespace

class ZipProgramTest : public QObject {
    Q_OBJECT

private slots:
    void processTakesAZipForItsFolder_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        // A text of the output when the run took place, of the one error line otherwise.
        QTest::addColumn<QString>("says");
        const QStringList split{QStringLiteral("--split"), QStringLiteral("50")};
        QTest::newRow("today's Pocket Query") << "today" << split << 0 << "Splitting complete.";
        QTest::newRow("the two files NAME.gpx and NAME.prc")
            << "prc" << split << 0 << "Splitting complete.";
        QTest::newRow("the folder exists with the same files")
            << "same" << split << 0 << "Splitting complete.";
        // The run takes place in "1234567 (2)", whose GPX file is named like it.
        QTest::newRow("the folder exists with other files")
            << "other" << split << 0 << "Splitting complete.";
        QTest::newRow("facts only") << "today" << QStringList{} << 0 << "---";
        // 1: nothing written, the zip named with its reason.
        QTest::newRow("a link") << "link" << split << 1 << "\"1234567.prc\" is a symbolic link";
        QTest::newRow("an absolute entry")
            << "absolute" << split << 1 << "\"/tmp/1234567.prc\" has an absolute path";
        QTest::newRow("a zip bomb") << "bomb" << split << 1 << "times its compressed size";
        QTest::newRow("a truncated zip") << "truncated" << split << 1 << "it cannot be read (";
        // A file merely named so is a file as any other that is no folder.
        QTest::newRow("a page saved as a zip")
            << "page" << split << 1 << "1234567.zip is not a folder.";
        // 2: wrong arguments are found before anything is extracted.
        QTest::newRow("a size below 50")
            << "today" << QStringList{"--split", "49"} << 2 << "must be a number of 50 or more";
    }

    void processTakesAZipForItsFolder() {
        QFETCH(QString, setup);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QTemporaryDir tmp;
        QVERIFY(prepare(tmp.path(), setup));
        const QString zip = tmp.filePath(QStringLiteral("1234567.zip"));
        const FolderSnapshot before = snapshotOf(tmp.path());

        const Result r = runToEnd(QStringList{QStringLiteral("--process"), zip} + options);
        QCOMPARE(r.exitCode, exitCode);
        const FolderSnapshot after = snapshotOf(tmp.path());
        if (exitCode != 0) {
            QVERIFY2(r.err.contains(says), qPrintable(r.err));
            QCOMPARE(r.err.count(u'\n'), 1);
            QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
            QCOMPARE(namesOf(after), namesOf(before));
            QVERIFY(after == before);
            if (exitCode == 1 && setup != u"page")
                QVERIFY2(r.err.startsWith(
                             QStringLiteral("The zip file \"1234567.zip\" cannot be extracted: ")),
                         qPrintable(r.err));
            return;
        }
        QVERIFY2(r.out.contains(says), qPrintable(r.out));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // The run went on in the folder beside the zip, which holds the zip's files as they
        // were (the source is kept without --delete-source) and the parts when split.
        const QString folder =
            setup == u"other" ? QStringLiteral("1234567 (2)") : QStringLiteral("1234567");
        QVERIFY2(r.out.contains(QStringLiteral("Location: ") + tmp.filePath(folder) + u'/'),
                 qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("GPX File: ") + folder + QStringLiteral(".gpx\n")),
                 qPrintable(r.out));
        for (const QString& other : {QStringLiteral("1234567 (2)"), QStringLiteral("1234567 (3)")})
            if (other != folder)
                QVERIFY(after.count(other) == 0);
        QCOMPARE(after.at(QStringLiteral("1234567.zip")), before.at(QStringLiteral("1234567.zip")));
        QCOMPARE(after.count(folder + u'/' + folder + QStringLiteral(".gpx")), size_t(1));
        QCOMPARE(after.count(folder + u'/' + folder + QStringLiteral(" part 1.gpx")),
                 size_t(options.isEmpty() ? 0 : 1));
        for (const auto& [path, bytes] : before)
            if (path.startsWith(folder + u'/'))
                QVERIFY2(after.at(path) == bytes, qPrintable(path));
    }

    // Named for the windows, a zip opens as its folder in a window of its own; one that cannot
    // be opened is named on stderr and in a message box over the window, and leaves nothing.
    void zipsOnTheCommandLineOpenAsTheirFolders() {
        QTemporaryDir tmp;
        QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/mr-XXXXXX"));
        QVERIFY(prepare(tmp.path(), QStringLiteral("today")));
        const QString bad = tmp.filePath(QStringLiteral("bad"));
        QVERIFY(QDir().mkdir(bad));
        QVERIFY(prepare(bad, QStringLiteral("bomb")));
        const FolderSnapshot badBefore = snapshotOf(bad);

        QProcessEnvironment env = withoutDisplay();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess program;
        program.setProcessEnvironment(env);
        program.setReadChannel(QProcess::StandardError);
        const QString badZip = bad + QStringLiteral("/1234567.zip");
        program.start(QStringLiteral(MORVANE_CONSOLE_PROGRAM),
                      {tmp.filePath(QStringLiteral("1234567.zip")), badZip});
        QString err;
        const auto printed = [&](const QString& line) {
            QElapsedTimer timer;
            timer.start();
            while (!err.split(u'\n').contains(line) && timer.elapsed() < kWaitMs &&
                   program.state() != QProcess::NotRunning) {
                program.waitForReadyRead(100);
                err += QString::fromUtf8(program.readAllStandardError());
            }
            return err.split(u'\n').contains(line);
        };
        QVERIFY2(printed(QStringLiteral("windows: 1: Settings for 1234567")), qPrintable(err));
        const QStringList lines = err.split(u'\n');
        const auto refusal = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(QStringLiteral("morvane-assistant: The zip file "));
        });
        QVERIFY2(refusal != lines.end(), qPrintable(err));
        const QString message = refusal->mid(QStringLiteral("morvane-assistant: ").size());
        QVERIFY2(message.contains(QStringLiteral("times its compressed size")),
                 qPrintable(message));
        QVERIFY2(printed(QStringLiteral("message: ") + message), qPrintable(err));
        QVERIFY(QFileInfo(tmp.filePath(QStringLiteral("1234567/1234567.gpx"))).isFile());
        QVERIFY(snapshotOf(bad) == badBefore);
        program.kill();
        program.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(ZipProgramTest)

#include "ZipProgramTest.moc"
