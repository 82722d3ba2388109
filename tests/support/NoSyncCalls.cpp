// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoSyncCalls.h"

// Both arguments are ignored, so no sync error can arise.
int NoSyncCalls::sync(int, const QString&) {
    return 0;
}

int NoSyncCalls::syncFolder(int) {
    return 0;
}
