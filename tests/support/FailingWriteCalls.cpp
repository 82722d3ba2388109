// SPDX-License-Identifier: GPL-3.0-or-later
#include "FailingWriteCalls.h"

#include <cerrno>

void FailingWriteCalls::failNthWrite(int n) {
    s_writesLeft = n;
}

int FailingWriteCalls::write(int fd, const QByteArray& data, const QString& name) {
    if (s_writesLeft == 0 || --s_writesLeft > 0)
        return NoSyncCalls::write(fd, data, name);
    // A full disk takes what still fits before it refuses the rest: the writer must not put
    // such a truncated file in place.
    NoSyncCalls::write(fd, data.left(data.size() / 2), name);
    return ENOSPC;
}

int FailingWriteCalls::writeAt(int fd, const char* data, qint64 size, qint64 offset,
                               const QString& name) {
    if (s_writesLeft == 0 || --s_writesLeft > 0)
        return NoSyncCalls::writeAt(fd, data, size, offset, name);
    NoSyncCalls::writeAt(fd, data, size / 2, offset, name);
    return ENOSPC;
}
