// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class App;

// The program from its command line to its end: --help, --version and --process without
// windows, otherwise the windows, handed over to a program already running when there is one.
class Program {
public:
    // Called once the application and its first windows' hand-over are set up, before the
    // first window opens: a test build adds what it needs to watch the program there.
    using StartUp = std::function<void(App& app)>;

    // Runs the program; returns its exit status.
    static int run(int argc, char** argv, const StartUp& startUp = {});
};
