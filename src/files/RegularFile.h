// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"

#include <QString>
#include <sys/types.h>

// Only regular files are read as a query's files: reading a FIFO or a device could block or
// never end, and a folder or a socket holds no bytes to read.

// A file-system entry that is no regular file, as a message names it ("a folder", "a FIFO").
QString kindOfEntry(mode_t mode);

// Whether `path` names a regular file (a symbolic link is followed). When it does not,
// `reason` says why, naming the entry `shownName`; it is left empty when nothing is there.
bool isRegularFile(const QString& path, const QString& shownName, QString& reason,
                   FileCalls& calls = FileCalls::system());
