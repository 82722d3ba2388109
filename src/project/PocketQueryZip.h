// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileCalls.h"
#include "platform/ZipArchive.h"

#include <QString>

// A Pocket Query as it is downloaded, a zip of its files, opened as the folder it unpacks to:
// a new folder beside the zip, named after it. Nothing is ever written over: a folder that
// already holds the zip's files is opened as it is, any other name that is taken is passed.
class PocketQueryZip {
public:
    // The folder to open, or why there is none.
    struct Result {
        // Absolute path of the folder; empty when the zip cannot be opened.
        QString folder;
        // One message for the user naming the zip and the reason; empty on success.
        QString message;
        // True when the folder was made and filled now, false when it was found as it is.
        bool extracted = false;

        bool ok() const { return !folder.isEmpty(); }
    };

    // Whether `path` is opened as a zip: a file named *.zip that begins as a zip archive does,
    // so that a file merely named so is told apart as any other file that is no folder.
    static bool isZip(const QString& path);

    // The folder beside `zipPath` named after its base name ("1234567.zip": "1234567"), else
    // "1234567 (2)", "1234567 (3)", ...: the first that either holds files of the same names
    // and bytes as the zip's files (opened as it is, nothing written) or does not exist (made
    // and filled by ZipArchive::extract). On a refusal nothing is left behind.
    static Result open(const QString& zipPath, FileCalls& calls = FileCalls::system(),
                       const ZipLimits& limits = ZipLimits());
};
