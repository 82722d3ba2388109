// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <pugixml.hpp>

// Children of the root before the first waypoint in the earliest Pocket Queries.
inline constexpr int kHeaderChildren = 7;

// Where the header, the caches and the facts of a GPX document lie under its root, for every
// layout a Pocket Query or another GPX 1.0 or 1.1 program writes. The header is every child
// before the first child element named wpt (any prefix), or every child when there is none.
// From that wpt on, every element is a cache (routes and tracks too); a comment, a processing
// instruction or stray text is none: it belongs to the cache after it, and what follows the
// last cache belongs to the last. Names are compared without their namespace prefix. Made
// anew for each lookup: it costs a walk over the header, and one over the caches only when
// they are counted.
class GpxLayout {
public:
    // Walks the root's children up to the first wpt element (all of them when there is none),
    // then the header once more for its name and time. A null root has no header or cache.
    explicit GpxLayout(pugi::xml_node root);

    // The number of children before the first cache, counted as childCount counts them.
    qsizetype headerLength() const { return m_headerLength; }
    // The first cache, the first wpt element; null when there is none.
    pugi::xml_node firstCache() const { return m_firstCache; }
    // The cache after `cache`: its next sibling element; null after the last. The nodes
    // between the two belong to the one returned.
    static pugi::xml_node nextCache(pugi::xml_node cache);
    // The elements from the first cache on; 0 without a wpt element. Walks the caches once
    // per call.
    qsizetype cacheCount() const;

    // Whether the header holds a route or a track: data that no part is given, so the
    // document is not whole without it (in a root without waypoints every child is header).
    bool headerHoldsData() const { return m_headerHoldsData; }

    // The header's name element, else the name element inside its metadata; null without.
    pugi::xml_node nameNode() const { return m_nameNode; }
    // The header's time element, else the time element inside its metadata; null without.
    pugi::xml_node timeNode() const { return m_timeNode; }
    // The text inside nameNode; empty without one.
    QString queryName() const;
    // The text inside timeNode; empty without one.
    QString timeText() const;

    // The label of a cache in the log: the text inside its own name child element, else the
    // text inside its child at position 1 (empty when it has none).
    static QString labelOf(pugi::xml_node cache);

    // An element's name without its namespace prefix.
    static const char* localName(pugi::xml_node node);

private:
    // See headerLength().
    qsizetype m_headerLength = 0;
    // See firstCache().
    pugi::xml_node m_firstCache;
    // See nameNode().
    pugi::xml_node m_nameNode;
    // See timeNode().
    pugi::xml_node m_timeNode;
    // See headerHoldsData().
    bool m_headerHoldsData = false;
};
