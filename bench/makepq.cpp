// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a realistic Pocket Query folder for benchmarks and end-to-end tests:
//   makepq [--layout LAYOUT] [--no-name] [--no-prc] [--waypoints MAX] [--alone N]
//          PARENT NAME CACHES
// creates PARENT/NAME with NAME.gpx (descriptions, 2 to 12 logs per cache, non-ASCII text,
// indentation) and NAME.prc, and prints the folder's path. LAYOUT is the document's header:
//   today   nine header children, as Pocket Queries have come since 2005 (the default)
//   2004    seven header children, as the earliest Pocket Queries
//   gpx11   GPX 1.1: one metadata element holding the name and time
//   gpx10   GPX 1.0 of another program: time and bounds only, no name, and waypoints that
//           start with their name
// --no-name leaves the name element out of the header; --no-prc writes no NAME.prc, as
// today's Pocket Query zips hold none.
// --waypoints MAX writes NAME-wpts.gpx as today's zips hold it: cache k gets k % (MAX + 1)
// additional waypoints (parking area, stages, final location, trailhead, reference point,
// question, then numbered stages), named after the cache's code; --alone N adds N waypoints
// whose cache is not in the query.
#include "PocketQueryFixture.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

int usage(const char* problem) {
    std::fprintf(stderr,
                 "makepq: %s\nusage: makepq [--layout today|2004|gpx11|gpx10] [--no-name] "
                 "[--no-prc] [--waypoints MAX] [--alone N] PARENT NAME CACHES\n",
                 problem);
    return 2;
}

// Sets the header of `pq` after a layout's name; false for an unknown name.
bool setLayout(PocketQuerySpec& pq, const char* layout) {
    using Header = PocketQuerySpec::Header;
    if (std::strcmp(layout, "today") == 0)
        pq.header = Header::PocketQuery;
    else if (std::strcmp(layout, "2004") == 0)
        pq.header = Header::Classic;
    else if (std::strcmp(layout, "gpx11") == 0)
        pq.header = Header::Metadata;
    else if (std::strcmp(layout, "gpx10") == 0) {
        pq.header = Header::TimeAndBounds;
        pq.waypointTime = false;
    } else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    PocketQuerySpec pq;
    pq.header = PocketQuerySpec::Header::PocketQuery;
    const char* positional[3] = {};
    int count = 0;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--layout") == 0) {
            if (++a >= argc || !setLayout(pq, argv[a]))
                return usage("--layout needs one of today, 2004, gpx11, gpx10");
        } else if (std::strcmp(argv[a], "--no-name") == 0) {
            pq.withName = false;
        } else if (std::strcmp(argv[a], "--no-prc") == 0) {
            pq.withPrc = false;
        } else if (std::strcmp(argv[a], "--waypoints") == 0 ||
                   std::strcmp(argv[a], "--alone") == 0) {
            const bool perCache = std::strcmp(argv[a], "--waypoints") == 0;
            char* end = nullptr;
            const long n = ++a < argc ? std::strtol(argv[a], &end, 10) : -1;
            if (n < 0 || n > 100000 || !end || *end != '\0')
                return usage("--waypoints and --alone need a number from 0 to 100000");
            (perCache ? pq.waypointsPerCacheMax : pq.waypointsWithoutCache) = int(n);
        } else if (count < 3) {
            positional[count++] = argv[a];
        } else {
            return usage("too many arguments");
        }
    }
    if (count != 3)
        return usage("PARENT, NAME and CACHES are needed");
    char* end = nullptr;
    const long caches = std::strtol(positional[2], &end, 10);
    if (*end != '\0' || caches < 0 || caches > 10'000'000)
        return usage("CACHES must be a whole number from 0 to 10000000");
    pq.folderName = QString::fromLocal8Bit(positional[1]);
    pq.queryName = QStringLiteral("Bench Query ") + pq.folderName;
    pq.caches = int(caches);
    pq.realistic = true;
    try {
        std::printf(
            "%s\n",
            writePocketQuery(QString::fromLocal8Bit(positional[0]), pq).toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "makepq: %s\n", e.what());
        return 1;
    }
    return 0;
}
