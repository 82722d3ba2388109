// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/FileTypes.h"
#include "app/SingleInstance.h"
#include "run/ConsoleOutput.h"
#include "run/HeadlessRun.h"
#include "zip/PocketQueryZip.h"

#include <QFileInfo>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace {

void printLine(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

// The items of the command line as absolute paths: folders, and Pocket Query zips as they
// are, so that a running program handed them opens a zip as if it had been dropped there.
// An item that is neither is refused as a drop of it would be, with a line saying so; the
// reasons also go to `refused`, for the window that opens.
QStringList itemsToOpen(const QStringList& arguments, QStringList& refused) {
    QStringList items;
    for (const QString& argument : arguments) {
        const QFileInfo item(argument);
        if (item.isDir() || PocketQueryZip::isZip(argument)) {
            items << item.absoluteFilePath();
            continue;
        }
        const QString reason = item.exists()
                                   ? QStringLiteral("%1 is not a folder.").arg(argument)
                                   : QStringLiteral("%1 could not be found.").arg(argument);
        printLine(stderr, QStringLiteral("morvane-assistant: ") + reason);
        refused << reason;
    }
    return items;
}

// The folders this start opens itself: each zip among `items` extracted to its folder, or
// refused with its reason.
QStringList foldersOf(const QStringList& items, QStringList& refused) {
    QStringList folders;
    for (const QString& item : items) {
        if (!PocketQueryZip::isZip(item)) {
            folders << item;
            continue;
        }
        const PocketQueryZip::Result opened = PocketQueryZip::open(item);
        if (opened.ok()) {
            folders << opened.folder;
            continue;
        }
        ConsoleOutput::printLine(stderr, QStringLiteral("morvane-assistant: ") + opened.message);
        refused << opened.message;
    }
    return folders;
}

// A zip given for --process is extracted before the run, which then sees only its folder.
int runWithoutWindows(const CommandLine& line) {
    if (!PocketQueryZip::isZip(line.processFolder))
        return HeadlessRun::run(line.processFolder, line.request);
    // Printing the refusal takes memory too: the words for none left are made first.
    const std::string ranOut =
        (PocketQueryZip::outOfMemoryText(line.processFolder) + u'\n').toUtf8().toStdString();
    const PocketQueryZip::Result opened = PocketQueryZip::open(line.processFolder);
    if (!opened.ok()) {
        try {
            ConsoleOutput::printLine(stderr, opened.message);
        } catch (const std::bad_alloc&) {
            std::fputs(ranOut.c_str(), stderr);
        }
        return HeadlessRun::kCannotServe;
    }
    return HeadlessRun::run(opened.folder, line.request);
}

} // namespace

int Program::run(int argc, char** argv, const StartUp& startUp) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // Everything that needs no window is answered before the window system is reached.
    const CommandLine line = CommandLine::parse(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(CommandLine::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        printLine(stdout, CommandLine::versionText());
        return 0;
    case CommandLine::Action::Error:
        printLine(stderr, QStringLiteral("morvane-assistant: ") + line.error);
        return CommandLine::kWrongArguments;
    case CommandLine::Action::Process:
        return runWithoutWindows(line);
    case CommandLine::Action::Windows:
        break;
    }
    if (!CommandLine::hasDisplay(arguments)) {
        printLine(stderr, QStringLiteral("morvane-assistant: no display: the windows need an X "
                                         "or Wayland display; use --process FOLDER to run "
                                         "without windows."));
        return CommandLine::kWrongArguments;
    }

    try {
        FileTypes::instance();
        QStringList refused;
        const QStringList items = itemsToOpen(line.folders, refused);
        App app(argc, argv);
        SingleInstance instance;
        switch (instance.claim(items)) {
        case SingleInstance::Outcome::HandedOver:
            return 0;
        case SingleInstance::Outcome::Busy:
            printLine(stderr, QStringLiteral("morvane-assistant: the running program is "
                                             "processing a Pocket Query; try again when it is "
                                             "done."));
            return 1;
        case SingleInstance::Outcome::NoAnswer:
            printLine(stderr,
                      QStringLiteral("morvane-assistant: the running program does not answer."));
            return 1;
        case SingleInstance::Outcome::Primary:
            break;
        }
        instance.setHandler(
            [&app](const QStringList& handed) { return app.openHandedOver(handed); });
        if (startUp)
            startUp(app);
        const QStringList folders = foldersOf(items, refused);
        app.openStartUpWindows(folders, refused);
        return app.exec();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Morvane Assistant: %s\n", failure.what());
        return 1;
    }
}
