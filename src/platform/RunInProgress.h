// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Whether a processing run is under way somewhere in the program. Kept on the window thread:
// a run's window marks its run from start to end, and the program's guard learns of it here.
class RunInProgress {
public:
    // True while at least one Scope exists.
    static bool active();

    // Told with true when the first run starts and with false when the last one ends; while
    // it is told of the end, the run is still under way.
    using Listener = std::function<void(bool underWay)>;
    static void setListener(Listener listener);

    // Marks a run as under way for as long as it lives.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};
