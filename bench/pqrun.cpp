// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the folder scan and a processing run as the program does, without windows:
//   pqrun FOLDER [--split K] [--rename-gpx] [--delete-source] [--rename-prc] [--save-log]
// Prints the scan facts, "---" and the log. Exit 0 after a run, 1 when the scan fails,
// 2 on wrong arguments.
#include "RunArguments.h"
#include "processing/HeadlessRun.h"

#include <QString>
#include <cstdio>

namespace {

int usage(const QString& problem) {
    std::fprintf(stderr,
                 "pqrun: %s\nusage: pqrun FOLDER [--split K] [--rename-gpx] [--delete-source] "
                 "[--rename-prc] [--save-log]\n",
                 problem.toLocal8Bit().constData());
    return 2;
}

} // namespace

// The program's own run without windows (morvane-assistant --process) behind the drivers'
// command line.
int main(int argc, char** argv) {
    const RunArguments args = RunArguments::parse(argc, argv);
    if (!args.problem.isEmpty())
        return usage(args.problem);
    return HeadlessRun::run(args.folder, args.options);
}
