// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a project folder through the program's real windows, as a user would:
//   windowrun --process FOLDER [--split K] [--rename-gpx] [--delete-source] [--rename-prc]
//             [--save-log]
// takes the program's own command line, opens FOLDER in a settings window as a drop does,
// sets the options as asked (every box not named is cleared), presses "Process..." and waits
// for the run in the processing window to end. Prints the log as the program's --process does
// after its "---" line, and the milliseconds from the press to the end of the run on stderr.
// Meant for QT_QPA_PLATFORM=offscreen. Exit statuses as --process's.
#include "app/App.h"
#include "app/CommandLine.h"
#include "files/FolderItem.h"
#include "run/HeadlessRun.h"
#include "windows/MessageBox.h"
#include "windows/windowProcess.h"
#include "windows/windowSettings.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The interval of the timer that probes the window thread.
constexpr int kProbeMs = 5;

template <class T> T* control(const QWidget* window, const char* name) {
    return window->findChild<T*>(QLatin1String(name));
}

// Brings a box to the wanted state the way a user does, by clicking it, so that the window's
// option rules run as they would.
void setBox(windowSettings* window, const char* name, bool on) {
    auto* box = control<QCheckBox>(window, name);
    if (box && box->isEnabled() && box->isChecked() != on)
        box->click();
}

// Runs the event loop until `sender` sends `signal`.
template <class Signal, class Sender> void waitFor(Sender* sender, Signal signal) {
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments);
    if (line.action != CommandLine::Action::Process) {
        std::fprintf(stderr,
                     "windowrun: %s\nusage: windowrun --process FOLDER [--split K] "
                     "[--rename-gpx] [--delete-source] [--rename-prc] [--save-log]\n",
                     line.error.toLocal8Bit().constData());
        return HeadlessRun::kUsage;
    }
    const HeadlessRun::Request& wanted = line.request;
    App app(argc, argv);

    // A message box would wait for a click nobody gives; report it as --process does.
    MessageBox::setHook([](const QString& text) {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    });

    app.openDefaultWindow();
    windowSettings* settings = App::instance()->firstWindow();
    app.startNewProject(FolderItem(line.processFolder), false, settings);
    if (settings->isLoading())
        waitFor(settings, &windowSettings::loadFinished);
    if (!settings->project || !settings->project->hasUsableDocument()) {
        std::fprintf(stderr, "windowrun: %s could not be opened\n", qPrintable(line.processFolder));
        return HeadlessRun::kCannotServe;
    }

    // The split first: the boxes below it depend on it.
    setBox(settings, "boxSplitGPX", wanted.split);
    if (wanted.split)
        control<QLineEdit>(settings, "fldMaxFileSIzeKB")->setText(wanted.sizeText);
    setBox(settings, "boxRenameGPX", wanted.renameGpx);
    setBox(settings, "boxDeleteSourceGPX", wanted.deleteSource);
    setBox(settings, "boxRenamePRC", wanted.renamePrc);
    setBox(settings, "boxSaveLog", wanted.saveLog);
    auto* process = control<QPushButton>(settings, "btnProcess");
    if (!process->isEnabled()) {
        std::fprintf(stderr, "windowrun: \"Process...\" is disabled for this folder\n");
        return HeadlessRun::kCannotServe;
    }

    // How long the window thread keeps input waiting: a timer that should fire every few
    // milliseconds, and the gaps between its firings while the run goes.
    QElapsedTimer clock;
    std::vector<qint64> gaps;
    qint64 lastTick = 0;
    QTimer probe;
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        gaps.push_back(now - lastTick);
        lastTick = now;
    });
    clock.start();
    probe.start();
    process->click();
    auto* run = qobject_cast<windowProcess*>(app.windowAt(0));
    if (!run) {
        std::fprintf(stderr, "windowrun: no processing window\n");
        return HeadlessRun::kCannotServe;
    }
    if (run->runUnderWay())
        waitFor(run, &windowProcess::runUnderWayChanged);
    const qint64 elapsed = clock.elapsed();
    // The log may still be reaching its field: "Done" is enabled once it is all there.
    auto* done = control<QPushButton>(run, "btnDone");
    if (done && !done->isEnabled()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done->isEnabled())
                loop.quit();
        });
        poll.start(kProbeMs);
        loop.exec();
    }
    const qint64 shown = clock.elapsed();
    probe.stop();
    if (!done || !done->isEnabled()) {
        std::fprintf(stderr, "windowrun: the run did not finish\n");
        return HeadlessRun::kCannotServe;
    }

    QByteArray log = run->logText().toUtf8();
    log.replace('\r', '\n');
    std::fwrite(log.constData(), 1, size_t(log.size()), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "run in the window: %lld ms\n", static_cast<long long>(elapsed));
    std::fprintf(stderr, "log shown whole: %lld ms\n", static_cast<long long>(shown));
    if (!gaps.empty()) {
        std::sort(gaps.begin(), gaps.end());
        std::fprintf(stderr, "window thread timer gaps: longest %lld ms, median %lld ms\n",
                     static_cast<long long>(gaps.back()),
                     static_cast<long long>(gaps[gaps.size() / 2]));
    }
    return run->result().complete() ? HeadlessRun::kDone : HeadlessRun::kNotAllDone;
}
