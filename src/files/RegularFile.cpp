// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/RegularFile.h"

#include "files/FileCalls.h"

#include <cerrno>
#include <sys/stat.h>

QString kindOfEntry(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("a special file");
}

bool isRegularFile(const QString& path, const QString& shownName, QString& reason,
                   FileCalls& calls) {
    // Cleared first so that a true result or a missing entry leaves no reason from an earlier
    // call.
    reason.clear();
    struct stat st;
    if (const int error = calls.statPath(path, true, st); error != 0) {
        // ENOENT and ENOTDIR both mean nothing is there, for example a path that runs through a
        // plain file, so no reason is given; any other error is reported.
        if (error != ENOENT && error != ENOTDIR)
            reason = QStringLiteral("%1 could not be examined: %2.")
                         .arg(shownName, FileCalls::reasonOf(error));
        return false;
    }
    if (S_ISREG(st.st_mode))
        return true;
    // A named pipe called x gives "x is not a regular file (a FIFO).".
    reason =
        QStringLiteral("%1 is not a regular file (%2).").arg(shownName, kindOfEntry(st.st_mode));
    return false;
}
