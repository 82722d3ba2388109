// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"

#include <QString>

// One run per folder: a run holds this lock on its folder from before its first change there
// to after its last, so that two runs, in this program or another start of it, never replace
// each other's parts or delete a source the other still needs. The lock is the folder's own
// (flock on a descriptor of it), so it leaves nothing behind in the folder and ends with the
// process that held it.
class FolderLock {
public:
    // Takes the lock without waiting.
    FolderLock(const QString& folderPath, FileCalls& calls = FileCalls::system());
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether another run holds the folder, so that this one must not change anything there.
    // A folder whose file system has no locks, or that cannot be opened, is not held by
    // another: the run then goes on and meets that fault where it writes.
    bool heldByAnother() const { return m_heldByAnother; }

private:
    FileCalls& m_calls;
    int m_folder = -1;
    bool m_heldByAnother = false;
};
