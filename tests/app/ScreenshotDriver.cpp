// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the program's windows with a generated project folder and saves pictures of them, for
// scripts/screenshots: the settings window with the project (and once more with the HTML and
// archive options on), the About window, and the processing window part-way through the run
// and after it. It goes through the same calls as a folder drop, the About command, clicks on
// the boxes and a click on "Process...".
//
// Given a name suffix as well ("-dark" when run under a dark desktop theme), it takes only the
// settings window with the project and the processing window after the run, each named with
// the suffix. Given a font size in points after the suffix, it takes the About window too and,
// when the size is above 0, sets the program's font to it as a desktop does.
//
// On an X server with ImageMagick's `import` at hand, each picture is taken from the screen
// with the window manager's frame, so the title bar is the real one; elsewhere the window
// draws itself into the picture.

#include "PocketQueryFixture.h"
#include "app/App.h"
#include "files/FolderItem.h"
#include "windows/windowAbout.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

// Lets the window system map, place and draw windows for a while.
void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool save(QWidget* window, const QString& path) {
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    bool saved = false;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !import.isEmpty()) {
        // -frame takes the window manager's decoration along with the window.
        saved = QProcess::execute(import, {QStringLiteral("-frame"), QStringLiteral("-window"),
                                           QString::number(window->winId()), path}) == 0;
    } else {
        saved = window->grab().save(path);
    }
    if (!saved)
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return saved;
}

windowProcess* processWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* run = qobject_cast<windowProcess*>(top); run && run->isVisible())
            return run;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    App app(argc, argv);
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [NAME-SUFFIX [FONT-POINTS [screen]]]\n",
                     argv[0]);
        return 2;
    }
    // "screen": the settings window is taken with the whole screen around it (the taskbar
    // too), with the keyboard focus on an option as after Tab.
    const bool wholeScreen = argc > 4 && qstrcmp(argv[4], "screen") == 0;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool all = suffix.isEmpty();
    const double points = argc > 3 ? QString::fromLocal8Bit(argv[3]).toDouble() : 0.0;
    if (points > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    const auto picture = [&](const char* name) {
        return out.filePath(QLatin1String(name) + suffix + QStringLiteral(".png"));
    };
    app.openDefaultWindow();

    // Large enough that the run takes a while, and splits into several parts.
    QTemporaryDir tmp;
    PocketQuerySpec pq;
    pq.folderName = QStringLiteral("Paris North");
    pq.queryName = QStringLiteral("Paris North Caches");
    pq.caches = 20000;
    pq.realistic = true;
    pq.waypointsPerCacheMax = 3;
    const QString folder = writePocketQuery(tmp.path(), pq);

    windowSettings* settings = App::instance()->firstWindow();
    app.startNewProject(FolderItem(folder), false, settings);
    // The folder is read in the background; the picture shows what it holds.
    QElapsedTimer loading;
    loading.start();
    while (settings->isLoading() && loading.elapsed() < 60000)
        settle(50);
    settle(700);
    bool ok = true;
    if (wholeScreen) {
        settings->setAttribute(Qt::WA_KeyboardFocusChange);
        settings->findChild<QWidget*>(QStringLiteral("boxDeleteSourceGPX"))
            ->setFocus(Qt::TabFocusReason);
        settle(500);
        const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
        ok = QProcess::execute(import, {QStringLiteral("-window"), QStringLiteral("root"),
                                        picture("screen-settings")}) == 0;
    } else {
        ok = save(settings, picture("settings-project"));
    }

    // With the description options and the archive on, as a user clicks them; off again for
    // the run, whose pictures show the run as it first opens.
    if (all) {
        const QStringList boxes = {QStringLiteral("boxRemoveHTML"), QStringLiteral("boxCreateZIP")};
        for (const QString& name : boxes)
            settings->findChild<QCheckBox*>(name)->click();
        settle(300);
        ok = save(settings, picture("settings-options")) && ok;
        for (const QString& name : boxes)
            settings->findChild<QCheckBox*>(name)->click();
        settle(100);
    }

    if (all || argc > 3) {
        app._menuItemAbout_Action();
        settle(700);
        ok = save(App::instance()->aboutWindow(), picture("about")) && ok;
        App::instance()->aboutWindow()->close();
        settle(300);
    }

    // This one takes the picture once the progress bar is well on its way.
    bool grabbedRunning = false;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        windowProcess* run = processWindow();
        auto* bar = run ? run->findChild<QProgressBar*>(QStringLiteral("progressBar")) : nullptr;
        if (!all || grabbedRunning || !bar || bar->value() < 40 || !run->runUnderWay())
            return;
        grabbedRunning = true;
        // Long enough for the window manager to have framed the window, which was mapped at
        // the click, and for the window to paint; short enough that the run is still going.
        settle(60);
        ok = save(run, picture("processing-running")) && ok;
    });
    during.start();
    settings->findChild<QPushButton*>(QStringLiteral("btnProcess"))->click();
    // The run goes on in the background: the window thread keeps serving the timer above
    // until the run is over.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        windowProcess* running = processWindow();
        if (running && !running->runUnderWay())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    during.stop();
    if (all && !grabbedRunning) {
        std::fprintf(stderr, "the run ended before a picture of it could be taken\n");
        ok = false;
    }

    windowProcess* run = processWindow();
    if (!run) {
        std::fprintf(stderr, "no processing window after the run\n");
        return 1;
    }
    settle(500);
    ok = save(run, picture("processing-done")) && ok;
    return ok ? 0 : 1;
}
