// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"
#include "files/FileWriter.h"

#include <QString>
#include <memory>

typedef struct zip_source zip_source_t;

// Files as libzip reads and writes them, through the file seam rather than the library's own
// calls, in pieces: every read and write of a zip can fail or be held like any other of the
// program, and no archive or member is ever held whole.
namespace ZipSource {

// The first of a source's calls that failed, in the system's words, for a message of our own
// where libzip would only say "Read error"; the path is that of the file read, empty for the
// archive written.
struct Failure {
    QString path;
    QString reason;
};

// A readable, seekable source over the regular file at `path`, opened when libzip opens the
// source and closed when it closes it, so that an archive's many members are never all open
// at once. The archive opened on it frees it; whoever could not open an archive on it, or add
// it to one, frees it. Null, with `reason` set in the system's words, when the file cannot be
// examined or is no regular file. A later failure to open or read it goes to `failure`.
zip_source_t* open(const QString& path, FileCalls& calls, QString& reason,
                   Failure* failure = nullptr);

// A writable source into which libzip writes a new archive: the new file `name` of `writer`,
// begun in `file` when libzip begins to write and taken away again when it rolls back. Once the
// archive is closed, `file` holds the whole archive under its temporary name, for the caller
// to finish. A failure to make or write it goes to `failure`. Both must outlive the source.
zip_source_t* create(FileWriter& writer, const QString& name,
                     std::unique_ptr<FileWriter::NewFile>& file, Failure& failure);

} // namespace ZipSource
