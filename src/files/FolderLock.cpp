// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FolderLock.h"

#include <cerrno>

FolderLock::FolderLock(const QString& folderPath, FileCalls& calls) : m_calls(calls) {
    const int fd = m_calls.openFolder(folderPath);
    // A folder that cannot be opened keeps m_folder at -1, so it counts as not held and the
    // destructor closes nothing.
    if (fd < 0)
        return;
    m_folder = fd;
    // Only EWOULDBLOCK marks the folder as held by another; any other result of tryLock lets the
    // run go on.
    m_heldByAnother = m_calls.tryLock(m_folder, QString()) == EWOULDBLOCK;
}

FolderLock::~FolderLock() {
    if (m_folder >= 0)
        m_calls.close(m_folder);
}
