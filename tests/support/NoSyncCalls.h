// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"

// The calls of a test that is not about durability: real, except that nothing is synced, so
// that such a test does not wait for the writeback of every file and folder that every run
// ends with. What a sync adds, and what a failing one does, is the durability tests' part.
class NoSyncCalls : public FileCalls {
public:
    // Returns 0 at once, as if the file's data had been written out.
    int sync(int fd, const QString& name) override;
    // Returns 0 at once, as if the folder's file system had been written out.
    int syncFolder(int folder) override;
};
