// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NoSyncCalls.h"

// The calls of a test that fills the disk at one write: the n-th write from when the fault was
// set (counting from 1) writes the first half of its data and then fails with ENOSPC, as a
// full disk would, after its temporary file was created. The fault is one for the whole test
// program, like the fault state of a test runner, so that the runner can switch it off
// before every test (FaultReset); nothing is synced (NoSyncCalls).
class FailingWriteCalls : public NoSyncCalls {
public:
    // From now on the n-th write through calls of this kind fails; 0 switches the fault off.
    static void failNthWrite(int n);

    // Writes, or fails as a full disk would when the fault's turn has come.
    int write(int fd, const QByteArray& data, const QString& name) override;
    // The same for a write at an offset (a file written in pieces).
    int writeAt(int fd, const char* data, qint64 size, qint64 offset, const QString& name) override;

private:
    // Writes left until the failing one, that one included; 0 when no fault is set.
    static inline int s_writesLeft = 0;
};
