// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaultReset.h"

#include "FailingWriteCalls.h"

// A count of 0 sends each later write straight through to NoSyncCalls.
void FaultReset::OnTestStart(const testing::TestInfo&) {
    FailingWriteCalls::failNthWrite(0);
}
