// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdio>
#include <optional>
#include <string>

// The folder scan and a processing run without windows, for scripts: the facts, "---" and
// the log go to `out`, messages and failures to `err`. Which options may run on a folder is
// decided by the settings window's own rules, so that a script gets no run the window would
// refuse.
class HeadlessRun {
public:
    // Exit statuses: everything asked was done (or nothing was asked: the facts only).
    static constexpr int kDone = 0;
    // Nothing done, nothing written: the folder cannot serve what was asked, or another run
    // is processing it.
    static constexpr int kCannotServe = 1;
    // A usage error: nothing touched.
    static constexpr int kUsage = 2;
    // The run took place, but something asked was not done; the log and messages say what.
    static constexpr int kNotAllDone = 3;
    // Everything asked was done, but some of the output could not be written (its reader
    // went away).
    static constexpr int kOutputLost = 4;

    // What a script asks, as the settings window's check boxes and size field would.
    struct Request {
        bool split = false;
        // The size in KB as given, read as the size field's text is.
        QString sizeText;
        bool renameGpx = false;
        bool deleteSource = false;
        bool renamePrc = false;
        bool saveLog = false;
        bool removeHtml = false;
        bool removeDescriptions = false;
        bool waypoints = false;
        bool zip = false;

        // Whether any run option was given.
        bool asksARun() const {
            return split || renameGpx || deleteSource || renamePrc || saveLog || removeHtml ||
                   removeDescriptions || waypoints || zip;
        }
    };

    // Why the request cannot be obeyed on any folder: one line for a usage error, or none.
    static std::optional<QString> usageError(const Request& request);

    // Scans `folder` and runs what `request` asks on it; returns one of the statuses above. The
    // request has passed usageError (the command line's parser asks it first).
    static int run(const QString& folder, const Request& request, std::FILE* out = stdout,
                   std::FILE* err = stderr);

private:
    // run() without its last resort against memory running out; sets `runBegun` once the
    // run on the folder starts, and `ranOut` to the line that names its source when memory
    // runs out, made while there is memory for it.
    static int runFolder(const QString& folder, const Request& request, std::FILE* out,
                         std::FILE* err, bool& runBegun, std::string& ranOut);
};
