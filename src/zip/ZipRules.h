// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"
#include "zip/ZipSource.h"

#include <QString>
#include <memory>
#include <zip.h>

// What opening a Pocket Query zip and writing the run's archive share: how an archive is
// opened, which entries may become files of a folder, and how a message names them.
namespace ZipRules {

// Discards an archive opened to read.
struct ZipClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipClose>;

// Closes an entry opened to read.
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryFile = std::unique_ptr<zip_file_t, ZipFileClose>;

// A name as every message about a zip shows it: in double quotes.
QString quoted(const QString& name);

// The archive's refusal to be extracted, for the user: names the zip and says why.
QString refusal(const QString& zipPath, const QString& reason);

// Opens the archive at `path` to read, its consistency checked, through the file seam; null
// with `reason` set when it cannot be: why the archive is refused, as the words after "The zip
// file X cannot be extracted:" ("it cannot be read (...)" with the system's or libzip's words). A
// later failure of the system's calls while reading it goes to `failure`, which must outlive the
// archive.
Archive open(const QString& path, FileCalls& calls, QString& reason,
             ZipSource::Failure* failure = nullptr);

// Why `name` cannot be a file of its own at the top of a folder; empty when it can.
// `folderEntry` is set when the name is that of a folder ("x/").
QString nameProblem(QString name, bool& folderEntry);

// Why the entry `index` (with `stat`) cannot be extracted to the top of a folder, as words
// that follow the entry's name ("is a symbolic link"); empty when it can. `folderEntry` is set
// for a folder's entry, which is passed over.
QString entryProblem(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, bool& folderEntry);

} // namespace ZipRules
