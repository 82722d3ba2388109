// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"
#include "zip/ZipArchive.h"

#include <QString>

// A Pocket Query as downloaded, a zip of its files, opened as the folder beside it named after
// it ("1234567.zip": "1234567"), so that the user need not unzip it first. Nothing is ever
// written over: a folder that holds the zip's files already opens as it is, any other taken
// name is passed for "1234567 (2)", "1234567 (3)", ..., where the zip's "1234567.gpx" and
// "1234567.prc" are named like that folder; a refused zip leaves nothing behind.
class PocketQueryZip {
public:
    // The folder to open, or why there is none.
    struct Result {
        // Absolute path of the folder; empty when the zip cannot be opened.
        QString folder;
        // For the user: names the zip and the reason; empty on success.
        QString message;
        // Made and filled now, rather than found holding the files (nothing written then).
        bool extracted = false;

        bool ok() const { return !folder.isEmpty(); }
    };

    // A file named *.zip that begins as a zip archive: one merely named so is any other file.
    static bool isZip(const QString& path, FileCalls& calls = FileCalls::system());

    // The first candidate folder that holds the zip's files, else the first free one, filled:
    // the files go into a hidden folder of the program's own beside it, which takes the
    // folder's name once it holds them all, so that no folder under that name ever holds
    // some of them. When `stopRequested` says so before then, nothing is left behind and no
    // folder is given.
    static Result open(const QString& zipPath, FileCalls& calls = FileCalls::system(),
                       const ZipLimits& limits = ZipLimits(),
                       const std::function<bool()>& stopRequested = {});

    // The refusal of the zip `zipPath` that memory ran out for, for a caller that must be
    // able to say it when there is none left (open() itself gives it as its message).
    static QString outOfMemoryText(const QString& zipPath);

private:
    // open() but for memory running out outside the extraction.
    static Result openZip(const QString& zipPath, FileCalls& calls, const ZipLimits& limits,
                          const std::function<bool()>& stopRequested);
};
