// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/HeadlessRun.h"

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line. Read before any window system is
// reached, so that --help, --version and --process work without a display.
struct CommandLine {
    enum class Action {
        Windows, // open the windows, with the folders named, if any
        Help,    // print the help text
        Version, // print the name and version
        Process, // run on processFolder without windows
        Error,   // print `error` and end with kWrongArguments
    };
    // Exit status for a command line that cannot be obeyed.
    static constexpr int kWrongArguments = 2;

    Action action = Action::Windows;
    // The folders to open, each in a settings window of its own, as given.
    QStringList folders;
    // The folder of a run without windows, and what is asked of it.
    QString processFolder;
    HeadlessRun::Request request;
    // One line saying what is wrong.
    QString error;

    // `arguments` include the program's name first.
    static CommandLine parse(const QStringList& arguments);
    // Whether the windows have somewhere to appear: a display, or a platform named in the
    // environment or by Qt's -platform option.
    static bool hasDisplay(const QStringList& arguments);
    // The text printed by --help.
    static QString helpText();
    // The line printed by --version.
    static QString versionText();
};
