// SPDX-License-Identifier: GPL-3.0-or-later
// The built program as separate processes: its command line without a display, the run for
// scripts, and starts that hand over to the program already running. The running program is
// watched and driven through its test console, which only the test build of the program has.

#include "HandMadeZip.h"
#include "PocketQueryFixture.h"
#include "Tmpfs.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Generous: the sanitizer build starts and runs several times slower.
constexpr int kWaitMs = 60000;

// Every file below `folder` with its content, for comparing two runs on the same folder.
QMap<QString, QByteArray> filesBelow(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

// An environment without any display: what a script on a server has.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The environment of a program with windows on its own offscreen platform, whose hand-over
// socket lives in `runtimeDir`.
QProcessEnvironment offscreen(const QString& runtimeDir) {
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return env;
}

struct Result {
    int exitCode = -1;
    QByteArray out, err;
};

Result runToEnd(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Result result;
    if (!process.waitForFinished(kWaitMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The inode number of the file or folder at `path`, as text.
QString inodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
               ? QString::number(status.st_ino)
               : QStringLiteral("missing");
}

// LD_PRELOAD for the program under test with `module`, after the sanitizer's runtime when
// the program has one.
QString preloading(const char* module) {
#ifdef MORVANE_PRELOAD_FIRST
    return QStringLiteral(MORVANE_PRELOAD_FIRST ":") + QString::fromUtf8(module);
#else
    return QString::fromUtf8(module);
#endif
}

// One start of the program with windows, on the offscreen platform, watched through its
// test console.
class Program {
public:
    Program(const QString& runtimeDir, const QStringList& arguments,
            const QProcessEnvironment& extra = {}) {
        QProcessEnvironment env = offscreen(runtimeDir);
        for (const QString& name : extra.keys())
            env.insert(name, extra.value(name));
        m_process.setProcessEnvironment(env);
        // The console speaks on stderr: wait on that channel.
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(QStringLiteral(MORVANE_CONSOLE_PROGRAM), arguments);
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits until the program has printed `line` as a whole line; true when it did.
    bool waitForLine(const QString& line, int ms = kWaitMs) {
        QElapsedTimer timer;
        timer.start();
        while (!lines().contains(line)) {
            if (timer.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return lines().contains(line);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    // Waits until the program has printed a line that starts with `prefix`.
    bool waitForLineStarting(const QString& prefix, int ms = kWaitMs) {
        QElapsedTimer timer;
        timer.start();
        const auto printed = [&] {
            const QStringList all = lines();
            return std::any_of(all.begin(), all.end(),
                               [&](const QString& l) { return l.startsWith(prefix); });
        };
        while (!printed()) {
            if (timer.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return printed();
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    // Every line printed on stderr so far.
    QStringList lines() {
        m_err += m_process.readAllStandardError();
        return QString::fromUtf8(m_err).split(u'\n');
    }
    // The last list of windows printed: "windows: N: TITLE | ...".
    QString windows() {
        const QStringList all = lines();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->startsWith(u"windows: "))
                return *it;
        return {};
    }
    void send(const char* command) {
        m_process.write(QByteArray(command) + '\n');
        m_process.waitForBytesWritten();
    }
    // The exit status once the program has ended by itself; -1 while it runs on.
    int waitForExit(int ms = kWaitMs) {
        if (running() && !m_process.waitForFinished(ms))
            return -1;
        if (m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        lines();
        return m_process.exitCode();
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    void crash() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
    QByteArray m_err;
};

// The socket of the programs started with `runtimeDir`, as the program names it.
QString socketPath(const QString& runtimeDir) {
    return runtimeDir + QStringLiteral("/morvane-assistant-%1-none").arg(uint(::getuid()));
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

    // A runtime folder of its own for each test, so that suites run side by side never meet.
    std::unique_ptr<QTemporaryDir> m_runtime;
    QString runtime() const { return m_runtime->path(); }

private slots:
    void init() {
        m_runtime =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mr-XXXXXX"));
        QVERIFY(m_runtime->isValid());
    }
    void cleanup() { m_runtime.reset(); }

    void commandLineWithoutDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("inOutput");
        QTest::addColumn<QString>("error");
        const QString help = QStringLiteral(
            "morvane-assistant --process FOLDER [--split K] [--rename-gpx] [--delete-source] "
            "[--rename-prc] [--save-log]");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << help << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0 << help << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("Morvane Assistant 1.0\n") << QString();
        // Qt's own options are left to Qt, with their values, in both spellings.
        QTest::newRow("Qt's options")
            << QStringList{QStringLiteral("--version"), QStringLiteral("-style"),
                           QStringLiteral("fusion"), QStringLiteral("-platform=offscreen"),
                           QStringLiteral("-reverse")}
            << 0 << QStringLiteral("Morvane Assistant 1.0\n") << QString();
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--frobnicate")} << 2 << QString()
            << QStringLiteral("morvane-assistant: Unknown option 'frobnicate'.\n");
        QTest::newRow("run option without --process")
            << QStringList{QStringLiteral("--split"), QStringLiteral("50"), QStringLiteral("x")}
            << 2 << QString()
            << QStringLiteral("morvane-assistant: --split needs --process FOLDER.\n");
        QTest::newRow("--process without a folder")
            << QStringList{QStringLiteral("--process")} << 2 << QString()
            << QStringLiteral("morvane-assistant: Missing value after '--process'.\n");
        // The windows need a display: without one, one line and exit 2, not Qt's abort.
        QTest::newRow("a folder to open without a display")
            << QStringList{QStringLiteral("/tmp")} << 2 << QString()
            << QStringLiteral("morvane-assistant: no display: the windows need an X or Wayland "
                              "display; use --process FOLDER to run without windows.\n");
        QTest::newRow("--process with two folders")
            << QStringList{QStringLiteral("--process"), QStringLiteral("a"), QStringLiteral("b")}
            << 2 << QString()
            << QStringLiteral("morvane-assistant: --process takes exactly one folder.\n");
    }
    void commandLineWithoutDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, inOutput);
        QFETCH(QString, error);
        const Result r = runToEnd(QStringLiteral(MORVANE_PROGRAM), arguments, withoutDisplay());
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(r.out).contains(inOutput), r.out.constData());
        QCOMPARE(QString::fromUtf8(r.err), error);
        if (arguments.first() == u"--help") {
            // Every option of the run for scripts is explained.
            for (const char* option :
                 {"--process <FOLDER>", "--split <K>", "--rename-gpx", "--delete-source",
                  "--rename-prc", "--save-log", "--remove-html", "--remove-descriptions", "--zip",
                  "--version"})
                QVERIFY2(r.out.contains(option), option);
        }
    }

    void processExitStatuses_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        // Texts the output and the error output hold; "-" for an error output that must be
        // empty.
        QTest::addColumn<QString>("inOut");
        QTest::addColumn<QString>("inErr");
        // Files the folder holds after the run, and files it no longer holds; "=" for a folder
        // that is exactly as before.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList all{QStringLiteral("--split"),      QStringLiteral("50"),
                              QStringLiteral("--rename-gpx"), QStringLiteral("--delete-source"),
                              QStringLiteral("--rename-prc"), QStringLiteral("--save-log")};
        const QStringList same{QStringLiteral("=")};
        const auto split = [](const char* k) { return QStringList{"--split", k}; };

        QTest::newRow("every option")
            << "good" << all << 0 << "Log File Log My Query.txt has been created."
            << "-" << QStringList{"My Query part 1.gpx", "Log My Query.txt", "My Query.prc"}
            << QStringList{"12345.gpx", "12345.prc"};
        QTest::newRow("the smallest size")
            << "good" << split("50") << 0 << "Splitting complete."
            << "-" << QStringList{"12345 part 1.gpx", "12345.gpx"} << QStringList{};
        QTest::newRow("facts only") << "good" << QStringList{} << 0 << "Number of Caches: 40\n---"
                                    << "-" << same << QStringList{};
        QTest::newRow("plain-text descriptions and the archive")
            << "good" << QStringList{"--split", "50", "--remove-html", "--rename-prc", "--zip"} << 0
            << "HTML tags removed from 40 cache descriptions."
            << "-" << QStringList{"12345 part 1.gpx", "12345.gpx", "My Query.prc", "My Query.zip"}
            << QStringList{"12345.prc"};
        QTest::newRow("no descriptions")
            << "good" << QStringList{"--split", "50", "--remove-descriptions"} << 0
            << "Descriptions removed from 40 caches."
            << "-" << QStringList{"12345 part 1.gpx", "12345.gpx"} << QStringList{"My Query.zip"};
        QTest::newRow("the archive of the source and the .prc file")
            << "good" << QStringList{"--rename-prc", "--zip"} << 0
            << "Zip archive My Query.zip with 2 files has been created."
            << "-" << QStringList{"12345.gpx", "My Query.prc", "My Query.zip"}
            << QStringList{"12345.prc"};
        QTest::newRow("additional waypoints, both sources deleted")
            << "waypoints" << QStringList{"--split", "50", "--waypoints", "--delete-source"} << 0
            << "20 additional waypoints placed beside their caches; 7 without their caches in "
               "the query placed after the last cache."
            << "-" << QStringList{"12345 part 1.gpx"} << QStringList{"12345.gpx", "12345-wpts.gpx"};
        QTest::newRow("waypoints not asked for stay")
            << "waypoints" << QStringList{"--split", "50", "--delete-source"} << 0
            << "The GPX Source File 12345.gpx has been deleted."
            << "-" << QStringList{"12345 part 1.gpx", "12345-wpts.gpx"} << QStringList{"12345.gpx"};
        // 1: the folder cannot serve what was asked; nothing written.
        QTest::newRow("missing folder") << "missing" << all << 1 << ""
                                        << "could not be found." << QStringList{} << QStringList{};
        QTest::newRow("a file, not a folder")
            << "file" << all << 1 << ""
            << "x.zip is not a folder." << QStringList{} << QStringList{};
        QTest::newRow("GPX that is no XML") << "notXml" << all << 1 << ""
                                            << "12345.gpx" << same << QStringList{};
        QTest::newRow("--split without the GPX file")
            << "prcOnly" << split("50") << 1 << ""
            << "12345.gpx is not in the folder" << same << QStringList{};
        QTest::newRow("an uppercase .GPX is not the GPX file")
            << "upperGpx" << split("50") << 1 << ""
            << "12345.gpx is not in the folder" << same << QStringList{};
        QTest::newRow("--rename-prc without the .prc")
            << "gpxOnly" << QStringList{"--rename-prc"} << 1 << ""
            << "12345.prc is not in the folder" << same << QStringList{};
        QTest::newRow("--waypoints without the waypoints' file")
            << "good" << QStringList{"--split", "50", "--waypoints"} << 1 << ""
            << "12345-wpts.gpx is not in the folder" << same << QStringList{};
        QTest::newRow("--rename-prc without the GPX file")
            << "prcOnly" << QStringList{"--rename-prc"} << 1 << ""
            << "no Pocket Query name to rename 12345.prc to" << same << QStringList{};
        // 2: the arguments are wrong; nothing touched.
        for (const char* size : {"abc", "0", "-5", "49", "49.9"})
            QTest::addRow("--split %s", size)
                << "good" << split(size) << 2 << ""
                << "must be a number of 50 or more" << same << QStringList{};
        QTest::newRow("--delete-source without --split")
            << "good" << QStringList{"--delete-source", "--rename-prc"} << 2 << ""
            << "--delete-source needs --split K." << same << QStringList{};
        QTest::newRow("--rename-gpx without --split")
            << "good" << QStringList{"--rename-gpx"} << 2 << ""
            << "--rename-gpx needs --split K." << same << QStringList{};
        QTest::newRow("--save-log alone") << "good" << QStringList{"--save-log"} << 2 << ""
                                          << "--save-log needs" << same << QStringList{};
        for (const char* option : {"--remove-html", "--remove-descriptions", "--waypoints"})
            QTest::addRow("%s without --split", option)
                << "good" << QStringList{option, "--rename-prc"} << 2 << ""
                << QString::fromLatin1(option) + QStringLiteral(" needs --split K.") << same
                << QStringList{};
        QTest::newRow("--zip alone")
            << "good" << QStringList{"--zip"} << 2 << ""
            << "--zip needs --split K or --rename-prc." << same << QStringList{};
        // 3: the run took place, something asked was not done; the error output says what.
        QTest::newRow("a part cannot be written")
            << "partIsFolder" << all << 3 << "Splitting stopped."
            << "My Query part 2.gpx: Is a directory."
            << QStringList{"12345.gpx", "My Query part 1.gpx", "My Query.prc"}
            << QStringList{"My Query part 3.gpx"};
        QTest::newRow("the log file cannot be written")
            << "logIsFolder" << QStringList{"--split", "50", "--save-log"} << 3
            << "Splitting complete."
            << "message: " << QStringList{"12345 part 1.gpx"} << QStringList{};
        QTest::newRow("the .prc name is taken")
            << "prcTaken" << QStringList{"--rename-prc"} << 3
            << "12345.prc has kept its name because My Query.prc already exists"
            << "12345.prc has kept its name because My Query.prc already exists"
            << QStringList{"12345.prc", "My Query.prc"} << QStringList{};
        QTest::newRow("the archive's name is taken")
            << "zipTaken" << QStringList{"--rename-prc", "--zip"} << 3
            << "Zip archive My Query.zip could not be created: it already exists in the folder."
            << "Zip archive My Query.zip could not be created: it already exists in the folder."
            << QStringList{"My Query.prc", "My Query.zip"} << QStringList{"12345.prc"};
        QTest::newRow("a read-only folder") << "readOnly" << all << 3 << "Splitting stopped."
                                            << "Read-only file system" << same << QStringList{};
        QTest::newRow("a full disk")
            << "full" << all << 3 << "Splitting stopped."
            << "No space left on device" << QStringList{"12345.gpx"} << QStringList{};
    }
    // The run for scripts, as a real process on real files: its exit status says whether
    // everything asked was done, the lines say what, and the folder holds what they say.
    void processExitStatuses() {
        QFETCH(QString, setup);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, inOut);
        QFETCH(QString, inErr);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        QTemporaryDir tmp;
        QString parent = tmp.path();
        std::unique_ptr<Tmpfs> mount;
        if (setup == u"readOnly" || setup == u"full") {
            mount = std::make_unique<Tmpfs>(setup == u"full" ? 256 * 1024 : 4 * 1024 * 1024);
            if (!mount->mounted())
                QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs (%1): the row needs root "
                                                "and a system that lets it mount")
                                     .arg(mount->error())));
            parent = mount->path();
        }
        PocketQuerySpec pq;
        pq.caches = 40;
        pq.descriptionChars = 3000;
        pq.withGpx = setup != u"prcOnly" && setup != u"upperGpx";
        pq.withPrc = setup != u"gpxOnly";
        // Cache k has k % 2 waypoints: 20 of the 40 have one.
        pq.waypointsPerCacheMax = setup == u"waypoints" ? 1 : 0;
        pq.waypointsWithoutCache = setup == u"waypoints" ? 7 : 0;
        QString folder = parent + QStringLiteral("/12345");
        if (setup == u"file") {
            folder = parent + QStringLiteral("/x.zip");
            writeFile(folder, "PK");
        } else if (setup != u"missing") {
            writePocketQuery(parent, pq);
        }
        if (setup == u"notXml")
            writeFile(folder + QStringLiteral("/12345.gpx"), "<gpx><wpt>");
        if (setup == u"upperGpx")
            writeFile(folder + QStringLiteral("/12345.GPX"), pocketQueryXml(pq));
        if (setup == u"partIsFolder")
            QVERIFY(QDir(folder).mkdir(QStringLiteral("My Query part 2.gpx")));
        if (setup == u"logIsFolder")
            QVERIFY(QDir(folder).mkdir(QStringLiteral("Log My Query.txt")));
        if (setup == u"zipTaken")
            writeFile(folder + QStringLiteral("/My Query.zip"), "taken");
        if (setup == u"prcTaken")
            writeFile(folder + QStringLiteral("/My Query.prc"), "taken");
        if (setup == u"readOnly")
            QVERIFY2(mount->makeReadOnly(), qPrintable(mount->error()));
        const QMap<QString, QByteArray> before = filesBelow(folder);

        const Result r =
            runToEnd(QStringLiteral(MORVANE_PROGRAM),
                     QStringList{QStringLiteral("--process"), folder} + options, withoutDisplay());
        const QString out = QString::fromUtf8(r.out);
        const QString err = QString::fromUtf8(r.err);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(out.contains(inOut), qPrintable(out));
        if (inErr == u"-")
            QVERIFY2(err.isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(inErr), qPrintable(err));
        if (exitCode == 2)
            QVERIFY(err.startsWith(QStringLiteral("morvane-assistant: ")));
        const QMap<QString, QByteArray> after = filesBelow(folder);
        if (present == QStringList{QStringLiteral("=")}) {
            QCOMPARE(after.keys(), before.keys());
            QVERIFY(after == before);
        } else {
            for (const QString& name : present)
                QVERIFY2(after.contains(name), qPrintable(name));
        }
        for (const QString& name : absent)
            QVERIFY2(!after.contains(name), qPrintable(name));
        // No temporary file is ever left behind.
        for (const QString& name : after.keys())
            QVERIFY2(!name.startsWith(QLatin1String(".morvane-")), qPrintable(name));
    }

    // A second start hands over to the first and ends; the first opens one new window in front.
    void secondStartOpensOneWindowInTheFirst() {
        Program first(runtime(), {});
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Untitled Project")));
        const Result second = runToEnd(QStringLiteral(MORVANE_PROGRAM), {}, offscreen(runtime()));
        QCOMPARE(second.exitCode, 0);
        const QString two = QStringLiteral("windows: 2: Untitled Project | Untitled Project");
        QVERIFY(first.waitForLine(two));
        first.send("list");
        QVERIFY(
            first.waitForLine(QStringLiteral("windows: 2: Untitled Project | Untitled Project")));
        QCOMPARE(first.windows(), two);
        QVERIFY(!first.lines().join(u'\n').contains(QStringLiteral("windows: 3")));
        QVERIFY(first.running());
    }

    // Folders named on the command line open each in a window of its own, in the program that
    // runs already; an item that is no folder opens nothing and is named on stderr.
    void foldersOnTheCommandLineOpenInTheRunningProgram() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("Alpha");
        const QString alpha = writePocketQuery(tmp.path(), pq);
        pq.folderName = QStringLiteral("Beta");
        const QString beta = writePocketQuery(tmp.path(), pq);
        pq.folderName = QStringLiteral("Gamma");
        writePocketQuery(tmp.path(), pq);
        const QString file = tmp.path() + QStringLiteral("/Beta/Beta.gpx");

        Program first(runtime(), {alpha});
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Settings for Alpha")));

        const QProcessEnvironment env = offscreen(runtime());
        QProcess second;
        second.setProcessEnvironment(env);
        // A folder given relative to the second start's working folder.
        second.setWorkingDirectory(tmp.path());
        second.start(QStringLiteral(MORVANE_PROGRAM), {beta, file, QStringLiteral("Gamma")});
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(second.readAllStandardError()),
                 QStringLiteral("morvane-assistant: %1 is not a folder.\n").arg(file));

        // The two new windows in front of Alpha's; which of them ends in front is the
        // platform's to say, as their activations arrive one after the other.
        const QStringList three = {
            QStringLiteral(
                "windows: 3: Settings for Gamma | Settings for Beta | Settings for Alpha"),
            QStringLiteral(
                "windows: 3: Settings for Beta | Settings for Gamma | Settings for Alpha")};
        QTRY_VERIFY2_WITH_TIMEOUT(three.contains(first.windows()), qPrintable(first.windows()),
                                  kWaitMs);
        // Asked again once all has settled, the program still lists them so.
        const auto listed = [&first] { return first.lines().filter(u"windows: ").size(); };
        const qsizetype before = listed();
        first.send("list");
        QTRY_VERIFY_WITH_TIMEOUT(listed() > before, kWaitMs);
        QVERIFY2(three.contains(first.windows()), qPrintable(first.windows()));
    }

    // A zip given to a second start (a file manager's Open With) is handed over as it is: the
    // running program opens it as a drop would, and says there why one cannot be opened.
    void zipsOnTheCommandLineOpenInTheRunningProgram() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("1234567");
        const QString good = tmp.filePath(QStringLiteral("weekend.zip"));
        QVERIFY(writeZip(good, queryZipEntries(pq, true)));
        const QString bad = tmp.filePath(QStringLiteral("broken.zip"));
        const QByteArray bytes = readFile(good);
        writeFile(bad, bytes.left(bytes.size() / 2));

        Program first(runtime(), {});
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Untitled Project")));
        for (const QString& zip : {good, bad}) {
            const Result second =
                runToEnd(QStringLiteral(MORVANE_PROGRAM), {zip}, offscreen(runtime()));
            QCOMPARE(second.exitCode, 0);
            QCOMPARE(second.err, QByteArray());
        }
        // The broken zip's window may come before the good one's extraction ends: how many
        // windows the list names then is the machine's to say.
        const auto opened = [&first] {
            const QStringList lines = first.lines();
            return std::any_of(lines.begin(), lines.end(), [](const QString& l) {
                return l.startsWith(u"windows: ") && l.contains(u"Settings for 1234567");
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(opened(), kWaitMs);
        QVERIFY(first.waitForLineStarting(
            QStringLiteral("message: The zip file \"broken.zip\" cannot be extracted: it cannot "
                           "be read (")));
        QVERIFY(QFileInfo(tmp.filePath(QStringLiteral("1234567/1234567.gpx"))).isFile());
        first.send("dismiss");
        QVERIFY(first.running());
    }

    // An item of the command line that cannot be opened is named on stderr and, for a user
    // who started the program without a terminal, in a message box over the empty window.
    void itemsThatAreNoFolderAreToldInTheWindow() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("Delta");
        const QString file = writePocketQuery(tmp.path(), pq) + QStringLiteral("/Delta.gpx");
        const QString missing = tmp.path() + QStringLiteral("/nothing here");
        const QString reasons[] = {QStringLiteral("%1 is not a folder.").arg(file),
                                   QStringLiteral("%1 could not be found.").arg(missing)};

        Program first(runtime(), {file, missing});
        QVERIFY(first.waitForLine(QStringLiteral("message: ") + reasons[0] + QStringLiteral(" / ") +
                                  reasons[1]));
        for (const QString& reason : reasons)
            QVERIFY(first.waitForLine(QStringLiteral("morvane-assistant: ") + reason));
        QCOMPARE(first.windows(), QStringLiteral("windows: 1: Untitled Project"));
        first.send("dismiss");
        first.send("close");
        QCOMPARE(first.waitForExit(), 0);
    }

    // Closing the last window ends the program with 0; the program started with a folder
    // shows it in its first window.
    void closingTheLastWindowEndsTheProgram() {
        Program first(runtime(), {});
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Untitled Project")));
        first.send("close");
        QCOMPARE(first.waitForExit(), 0);
        QVERIFY(!QFile::exists(socketPath(runtime())));
    }

    // Quit while a document is read or a zip extracted (held at the opening of its file):
    // the work is abandoned, the program waits for its thread and ends with 0, without a word
    // about a thread destroyed while it ran. An abandoned zip leaves no folder behind, not
    // even one of the program's own.
    void quittingAbandonsALoadOrAnExtraction_data() {
        QTest::addColumn<bool>("zip");
        QTest::newRow("a document being read") << false;
        QTest::newRow("a zip being extracted") << true;
    }
    void quittingAbandonsALoadOrAnExtraction() {
        QFETCH(bool, zip);
        QTemporaryDir tmp;
        QTemporaryDir marks;
        const QString downloads = tmp.filePath(QStringLiteral("downloads"));
        QVERIFY(QDir().mkpath(downloads));
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("1234567");
        pq.caches = 50;
        QString held;
        QStringList arguments;
        if (zip) {
            held = downloads + QStringLiteral("/1234567.zip");
            QVERIFY(writeZip(held, queryZipEntries(pq, false)));
        } else {
            const QString folder = writePocketQuery(downloads, pq);
            held = folder + QStringLiteral("/1234567.gpx");
            arguments << folder;
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("LD_PRELOAD"), preloading(MORVANE_HOLD_AT_OPEN_MODULE));
        env.insert(QStringLiteral("MORVANE_HOLD_AT_OPEN"), held);
        const QString hold = marks.filePath(QStringLiteral("load"));
        env.insert(QStringLiteral("MORVANE_HOLD_SIGNALS"), hold);
        const QStringList before =
            QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        Program program(runtime(), arguments, env);
        QVERIFY(program.waitForLine(
            QStringLiteral("windows: 1: ") +
            (zip ? QStringLiteral("Untitled Project") : QStringLiteral("Settings for 1234567"))));
        if (zip)
            program.send(("open " + held.toUtf8()).constData());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hold + QStringLiteral(".held")), kWaitMs);
        program.send("quit");
        QVERIFY(program.waitForLine(QStringLiteral("quitting")));
        // The program waits for the held thread: it has not ended yet.
        QTest::qWait(200);
        QVERIFY(program.running());
        QFile go(hold + QStringLiteral(".go"));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QCOMPARE(program.waitForExit(), 0);
        const QString said = program.lines().join(u'\n');
        QVERIFY2(!said.contains(QStringLiteral("QThread")), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("Sanitizer")), qPrintable(said));
        if (zip)
            QCOMPARE(
                QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                before);
    }

    // A run syncs what it wrote by its own descriptors, never the whole file system, and every
    // part and then the folder are on the disk before the source is removed.
    void theRunSyncsItsOwnFilesBeforeTheSourceGoes() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.folderName = QStringLiteral("1234567");
        pq.caches = 300;
        const QString folder = writePocketQuery(tmp.path(), pq);
        const QString log = tmp.filePath(QStringLiteral("syncs.log"));
        QProcessEnvironment env = withoutDisplay();
        env.insert(QStringLiteral("LD_PRELOAD"), preloading(MORVANE_SYNC_LOG_MODULE));
        env.insert(QStringLiteral("MORVANE_SYNC_LOG"), log);
        const Result run = runToEnd(QStringLiteral(MORVANE_PROGRAM),
                                    {QStringLiteral("--process"), folder, QStringLiteral("--split"),
                                     QStringLiteral("50"), QStringLiteral("--delete-source")},
                                    env);
        QCOMPARE(run.exitCode, 0);

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList calls =
            QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!calls.contains(QStringLiteral("sync")), qPrintable(calls.join(u'|')));
        QVERIFY2(!calls.contains(QStringLiteral("syncfs")), qPrintable(calls.join(u'|')));
        const qsizetype unlinked = calls.indexOf(QStringLiteral("unlink 1234567.gpx"));
        QVERIFY2(unlinked > 0, qPrintable(calls.join(u'|')));
        const QStringList parts =
            QDir(folder).entryList({QStringLiteral("* part *.gpx")}, QDir::Files, QDir::Name);
        QVERIFY(parts.size() > 1);
        qsizetype lastPart = -1;
        for (const QString& part : parts) {
            const qsizetype synced =
                calls.indexOf(QStringLiteral("fdatasync ") + inodeOf(folder + u'/' + part));
            QVERIFY2(synced >= 0 && synced < unlinked, qPrintable(part));
            lastPart = std::max(lastPart, synced);
        }
        const qsizetype folderSynced =
            calls.indexOf(QStringLiteral("fsync ") + inodeOf(folder), lastPart);
        QVERIFY2(folderSynced > lastPart && folderSynced < unlinked, qPrintable(calls.join(u'|')));
    }

    // Close Window during a run is refused; the program ends once the run is over and its
    // window has been closed, with complete parts.
    void closingDuringARunWaitsForItsEnd() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        pq.caches = 3000;
        pq.descriptionChars = 1500;
        const QString folder = writePocketQuery(tmp.path(), pq);
        Program first(runtime(), {folder});
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Settings for 12345")));
        first.send("process");
        QVERIFY(first.waitForLine(QStringLiteral("run: started")));
        QElapsedTimer timer;
        timer.start();
        while (!first.lines().contains(QStringLiteral("run: over")) && timer.elapsed() < kWaitMs) {
            first.send("close");
            QTest::qWait(20);
        }
        QVERIFY(first.waitForLine(QStringLiteral("run: over")));
        // A close that came after the run may have ended the program already; else this one.
        if (first.running())
            first.send("close");
        QCOMPARE(first.waitForExit(), 0);
        const QStringList lines = first.lines();
        QVERIFY(lines.contains(QStringLiteral("close: refused")));
        QVERIFY(lines.lastIndexOf(QStringLiteral("close: refused")) <
                lines.indexOf(QStringLiteral("run: over")));
        // The processing window stayed throughout the run, and the program ended after it.
        const qsizetype started = lines.indexOf(QStringLiteral("run: started"));
        const qsizetype over = lines.indexOf(QStringLiteral("run: over"));
        for (qsizetype i = started; i < over; ++i)
            if (lines[i].startsWith(u"windows: "))
                QCOMPARE(lines[i], QStringLiteral("windows: 1: Processing 12345"));
        QVERIFY(lines.lastIndexOf(QStringLiteral("windows: 0: ")) > over);
        int caches = 0;
        for (const QString& part :
             QDir(folder).entryList({QStringLiteral("My Query part *.gpx")})) {
            const QByteArray text = readFile(folder + u'/' + part).trimmed();
            QVERIFY(text.endsWith("</gpx>"));
            caches += int(text.count("<wpt "));
        }
        QCOMPARE(caches, pq.caches);
    }

    // A start while the running program is in the middle of a run is refused, says so on its
    // error output and in the running program, and ends with 1; nothing of it opens after the
    // run either. The run is held in its middle by
    // the message about a part that cannot be written, until the test dismisses it.
    void aStartDuringARunIsRefused() {
        QTemporaryDir tmp;
        PocketQuerySpec pq;
        const QString folder = writePocketQuery(tmp.path(), pq);
        QVERIFY(QDir(folder).mkdir(QStringLiteral("My Query part 1.gpx")));
        pq.folderName = QStringLiteral("Later");
        pq.caches = 3;
        const QString later = writePocketQuery(tmp.path(), pq);
        Program first(runtime(), {folder});
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Settings for 12345")));
        first.send("process");
        QVERIFY(first.waitForLine(QStringLiteral("run: started")));
        const QProcessEnvironment env = offscreen(runtime());
        const Result second = runToEnd(QStringLiteral(MORVANE_PROGRAM), {later}, env);
        QCOMPARE(second.exitCode, 1);
        QCOMPARE(QString::fromUtf8(second.err),
                 QStringLiteral("morvane-assistant: the running program is processing a Pocket "
                                "Query; try again when it is done.\n"));
        // Told in the running program too, over the run's own message.
        QVERIFY(first.waitForLine(QStringLiteral("message: ") + later +
                                  QStringLiteral(" could not be opened: a Pocket Query is being "
                                                 "processed. Open it again when the run is "
                                                 "done.")));
        QVERIFY(!first.lines().contains(QStringLiteral("run: over")));
        first.send("dismiss");
        first.send("dismiss");
        QVERIFY(first.waitForLine(QStringLiteral("run: over")));
        first.send("list");
        QTest::qWait(300);
        first.send("list");
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Processing 12345")));
        QCOMPARE(first.windows(), QStringLiteral("windows: 1: Processing 12345"));
    }

    // "Done" closes the last windows on the way to a new one: the program goes on.
    void doneKeepsTheProgramRunning() {
        QTemporaryDir tmp;
        const QString folder = writePocketQuery(tmp.path(), {});
        Program first(runtime(), {folder});
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Settings for 12345")));
        first.send("process");
        QVERIFY(first.waitForLine(QStringLiteral("run: over")));
        first.send("done");
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Untitled Project")));
        // A round trip through the console: whatever the closing queued has been handled.
        first.send("list");
        first.send("list");
        QVERIFY(first.waitForLine(QStringLiteral("windows: 1: Untitled Project")));
        QTest::qWait(200);
        QVERIFY(first.running());
        QCOMPARE(first.windows(), QStringLiteral("windows: 1: Untitled Project"));
        first.send("close");
        QCOMPARE(first.waitForExit(), 0);
    }

    // What a crashed program leaves behind does not keep the next start from running.
    void leftoversOfACrashDoNotBlockStartUp_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("socket file without a program") << false;
        QTest::newRow("program killed") << true;
    }
    void leftoversOfACrashDoNotBlockStartUp() {
        QFETCH(bool, killed);
        const QString path = socketPath(runtime());
        if (killed) {
            Program crashed(runtime(), {});
            QVERIFY(crashed.waitForLine(QStringLiteral("windows: 1: Untitled Project")));
            crashed.crash();
        } else {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::copy(name.begin(), name.end(), address.sun_path);
            QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        QVERIFY(QFile::exists(path));

        Program next(runtime(), {});
        QVERIFY(next.waitForLine(QStringLiteral("windows: 1: Untitled Project")));
        QVERIFY(next.running());
        // And it is the program that later starts hand over to.
        const Result later = runToEnd(QStringLiteral(MORVANE_PROGRAM), {}, offscreen(runtime()));
        QCOMPARE(later.exitCode, 0);
        QVERIFY(
            next.waitForLine(QStringLiteral("windows: 2: Untitled Project | Untitled Project")));
    }

    // Starts at the same moment end with one program, which shows a window for each.
    void simultaneousStartsEndWithOneProgram() {
        constexpr int kStarts = 4;
        std::vector<std::unique_ptr<Program>> starts;
        for (int i = 0; i < kStarts; ++i)
            starts.push_back(std::make_unique<Program>(runtime(), QStringList{}));
        const auto stillRunning = [&] {
            std::vector<Program*> running;
            for (auto& start : starts)
                if (start->running())
                    running.push_back(start.get());
            return running;
        };
        QTRY_VERIFY_WITH_TIMEOUT(stillRunning().size() <= 1, kWaitMs);
        QCOMPARE(stillRunning().size(), size_t(1));
        Program* survivor = stillRunning().front();
        for (auto& start : starts)
            if (start.get() != survivor)
                QCOMPARE(start->waitForExit(), 0);
        QVERIFY(survivor->waitForLine(
            QStringLiteral("windows: %1: ").arg(kStarts) +
            QStringList(kStarts, QStringLiteral("Untitled Project")).join(QStringLiteral(" | "))));
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
