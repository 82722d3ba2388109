// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// What a generated Pocket Query folder holds.
struct PocketQuerySpec {
    // The children of the root before the first cache, and the root's GPX version.
    enum class Header {
        // GPX 1.0: name, desc, author, email, time, keywords, bounds (the first headerChildren
        // of them, padded with extra elements): the earliest Pocket Queries.
        Classic,
        // GPX 1.0: name, desc, author, email, url, urlname, time, keywords, bounds: Pocket
        // Queries and cache listings as they have come since 2005.
        PocketQuery,
        // GPX 1.1: one metadata element holding name, desc, author, link, time, keywords,
        // bounds; each cache's extension data inside an extensions element.
        Metadata,
        // GPX 1.0 as other programs write it: time and bounds only.
        TimeAndBounds,
    };
    Header header = Header::Classic;
    // Whether the header (or its metadata) holds a name element.
    bool withName = true;
    // Each waypoint starts with a time element, so that its name is its second child; without
    // it the name is the first child and desc the second.
    bool waypointTime = true;
    QString folderName = QStringLiteral("12345");
    // The name element's text, written escaped ("A & B" appears as "A &amp; B").
    QString queryName = QStringLiteral("My Query");
    QString time = QStringLiteral("2005-09-21T08:44:26.4576538-07:00");
    int caches = 3;
    // Children of the root before the first cache in the Classic header; 7 in a real one.
    int headerChildren = 7;
    // Indented with line breaks, or everything on one line.
    bool pretty = true;
    bool withGpx = true;
    bool withPrc = true;
    // The .gpx file's name; empty means folderName + ".gpx".
    QString gpxFileName;
    // Waypoint name of cache k (from 1); default GC1000 + k in hex style "GCxxxx".
    std::function<QString(int)> label;
    // Extra description text per cache, to make caches larger.
    int descriptionChars = 40;
    // Logs per cache are 2 + (k mod 11) when true (a realistic spread), else none.
    bool logs = false;
    // Caches shaped like a real Pocket Query's: url, type, owner, difficulty, terrain,
    // short and long descriptions of varying length in escaped HTML with non-ASCII text,
    // hints, and 2 to 12 dated logs with finders. descriptionChars and logs are then unused.
    // About 6.8 kB per cache.
    bool realistic = false;
    // Additional waypoints in folderName-wpts.gpx, as today's Pocket Query zips hold them:
    // cache k gets k % (waypointsPerCacheMax + 1) of them (parking area, stages, final,
    // trailhead, ...), named after its code. 0 and no waypointsWithoutCache: no such file.
    int waypointsPerCacheMax = 0;
    // Waypoints of caches that are not in the query, listed between the others.
    int waypointsWithoutCache = 0;
    // The caches' waypoints listed from the last cache to the first.
    bool waypointsReversed = false;
};

// The names of the additional waypoints of cache k, in the order the file lists them.
QStringList waypointLabels(const PocketQuerySpec& pq, int k);

// The names of the waypoints without their cache, in the file's order.
QStringList waypointLabelsWithoutCache(const PocketQuerySpec& pq);

// The text of folderName-wpts.gpx for such a query (UTF-8).
QByteArray waypointsXml(const PocketQuerySpec& pq);

// The number of children of the root before the first cache in such a query.
int headerChildrenOf(const PocketQuerySpec& pq);

// The GPX document text of such a query (UTF-8).
QByteArray pocketQueryXml(const PocketQuerySpec& pq);

// The waypoint name of cache k in such a query.
QString cacheLabel(const PocketQuerySpec& pq, int k);

// Creates parent/folderName with the files of such a query; returns the folder's path.
QString writePocketQuery(const QString& parent, const PocketQuerySpec& pq);

// Writes bytes to a file, creating it; fails the calling test through an exception on error.
void writeFile(const QString& path, const QByteArray& bytes);

// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);

#include <ostream>

// Lets GoogleTest show texts as text in its failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
