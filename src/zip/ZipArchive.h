// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// What an archive may unpack to before it counts as a zip bomb.
struct ZipLimits {
    // All its files together, uncompressed.
    std::int64_t totalBytes = std::int64_t(4) << 30;
    // Uncompressed bytes per compressed byte, of each file and of the whole archive.
    std::int64_t ratio = 200;
    // Below this many uncompressed bytes the ratio is not held against a file: a short run
    // of blanks compresses beyond it and does no harm.
    std::int64_t ratioFrom = std::int64_t(1) << 20;
};

// Zip archives read and written through libzip, for Pocket Queries as they are downloaded
// (a zip of NAME.gpx and NAME.prc, or of NNN.gpx and NNN-wpts.gpx) and for parts handed on
// as one archive. An archive comes from the web: it is taken whole or not at all, so that a
// refused one never leaves some of its files behind.
class ZipArchive {
public:
    // What was done: on success the files written, in the archive's order; otherwise one
    // message for the user that names the archive and says why, and nothing written.
    struct Result {
        bool ok = false;
        QString message;
        QStringList files;
    };

    // A file to put into an archive.
    struct Member {
        // Its name in the archive: a file name without a folder.
        QString name;
        // Where it is read from.
        QString path;
    };

    // Extracts the files of `zipPath` into `targetFolder`, flat: the archive may hold only
    // files at its top level (folder entries alone are passed over; a file inside a folder
    // refuses the archive, since the folder would be dropped or made). Refused whole: an entry
    // with an absolute path or a ".." component, a link, device or anything else that is no
    // regular file or folder, an encrypted entry, two entries of one name, a file that exists
    // in the folder already, more than the limits allow (by the sizes the archive declares
    // and by the bytes actually unpacked), and an archive libzip cannot read (its reason is
    // given). Each file is unpacked in pieces through FileWriter under a temporary name, put under
    // its name in the folder without replacing anything, and synced with the folder. That name is
    // `nameInFolder` of its name in the archive (by default the same); the messages use the
    // archive's names, and Result::files the folder's.
    using NameMap = std::function<QString(const QString&)>;
    static Result extract(const QString& zipPath, const QString& targetFolder,
                          FileCalls& calls = FileCalls::system(),
                          const ZipLimits& limits = ZipLimits(), const NameMap& nameInFolder = {});

    // Writes one archive `zipPath` holding `files` under their names, deflated, with UTF-8
    // names and each file's modification time, each read from the disk in pieces while the
    // archive is written. Never over an existing file: the archive is written under a temporary
    // name in its folder, renamed without replacing anything and synced with the folder. On success
    // files lists the names put into it.
    static Result create(const QString& zipPath, const std::vector<Member>& files,
                         FileCalls& calls = FileCalls::system());
};
