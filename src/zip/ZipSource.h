// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"

#include <QString>

typedef struct zip_source zip_source_t;

// An archive's file as libzip reads it, through the file seam rather than the library's own
// calls, so that every read of a zip can fail or be held like any other of the program.
namespace ZipSource {

// A readable, seekable source over the regular file at `path`; the archive opened on it frees
// it, with its descriptor, and whoever could not open an archive on it frees it. Null, with
// `reason` set in the system's words, when the file cannot be opened.
zip_source_t* open(const QString& path, FileCalls& calls, QString& reason);

} // namespace ZipSource
