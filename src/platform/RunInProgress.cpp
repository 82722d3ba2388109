// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RunInProgress.h"

namespace {
// Runs happen on the one user-interface thread, so a plain counter suffices.
int g_runs = 0;
} // namespace

bool RunInProgress::active() {
    return g_runs > 0;
}

RunInProgress::Scope::Scope() {
    ++g_runs;
}

RunInProgress::Scope::~Scope() {
    --g_runs;
}
