// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RunInProgress.h"

namespace {
// Runs are marked on the window thread alone, so a plain counter suffices.
int g_runs = 0;

RunInProgress::Listener& listener() {
    static RunInProgress::Listener l;
    return l;
}
} // namespace

bool RunInProgress::active() {
    return g_runs > 0;
}

void RunInProgress::setListener(Listener l) {
    listener() = std::move(l);
}

RunInProgress::Scope::Scope() {
    if (++g_runs == 1 && listener())
        listener()(true);
}

RunInProgress::Scope::~Scope() {
    // The listener hears of the end while the run still counts: what it lets through before
    // it returns (input that was made during the run and is read only now) is still refused.
    if (g_runs == 1 && listener())
        listener()(false);
    --g_runs;
}
