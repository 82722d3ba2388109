// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/FileCalls.h"
#include "files/FileIdentity.h"
#include "files/FolderItem.h"
#include "gpx/CacheSerializer.h"

#include <QHash>
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

// The additional waypoints of a Pocket Query (parking areas, stages, trailheads), as the
// query's NAME-wpts.gpx holds them, handed out beside the caches they belong to. A waypoint
// belongs to the cache whose code, without its two-letter prefix, is the waypoint's name
// without its own two-character prefix: GC1AB2C has PK1AB2C and S11AB2C. The file is small
// beside the query, so it is loaded whole.
class AdditionalWaypoints {
public:
    // Loads `file` as the query's document is loaded; throws Failure in the loader's words.
    AdditionalWaypoints(const FolderItem& file, FileCalls& calls);

    // What a cache code or a waypoint name is matched by; empty (matching nothing) when the
    // label is no longer than its prefix.
    static QString keyOf(const QString& label);

    // The waypoints of the cache labelled `cacheLabel` that no cache took before, in the
    // file's order; they count as taken from now on.
    std::vector<pugi::xml_node> takeFor(const QString& cacheLabel);
    // The waypoints no cache took, in the file's order; they count as taken from now on.
    std::vector<pugi::xml_node> takeRest();

    // Appends the text of `waypoint` as a part holds it (as a cache is written) to `out`.
    void appendText(pugi::xml_node waypoint, std::string& out);

    // The number of waypoints in the file.
    qsizetype count() const { return qsizetype(m_waypoints.size()); }
    // The identity of the file the waypoints were read from.
    const FileIdentity& identity() const { return m_identity; }
    // Whether the parts hold all the file holds once they hold its waypoints: a GPX document
    // without routes or tracks before its first waypoint (a header carries none into a part).
    bool wholeInParts() const { return m_wholeInParts; }

private:
    std::unique_ptr<pugi::xml_document> m_doc;
    FileIdentity m_identity;
    bool m_wholeInParts = false;
    // Every waypoint in the file's order, and whether a cache took it.
    std::vector<pugi::xml_node> m_waypoints;
    std::vector<bool> m_taken;
    // The positions in m_waypoints by key, in the file's order.
    QHash<QString, std::vector<qsizetype>> m_byKey;
    std::unique_ptr<CacheSerializer> m_serializer;
    std::string m_scratch;
};
