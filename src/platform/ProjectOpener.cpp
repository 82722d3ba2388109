// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProjectOpener.h"

namespace {
// Holds the opener last given to setInstance, without owning it; null until then.
ProjectOpener* g_opener = nullptr;
}

ProjectOpener* ProjectOpener::instance() { return g_opener; }

void ProjectOpener::setInstance(ProjectOpener* opener) { g_opener = opener; }
