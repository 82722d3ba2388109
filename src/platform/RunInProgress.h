// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a processing run is under way somewhere in the program. A run holds the event loop
// in its own hands; windows and commands ask this before doing anything that would close a
// window of the run or open a project in the middle of it.
class RunInProgress {
public:
    // True while at least one Scope exists.
    static bool active();

    // Marks a run as under way for as long as it lives.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};
