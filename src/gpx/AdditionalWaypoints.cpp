// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/AdditionalWaypoints.h"

#include "gpx/GpxLayout.h"
#include "gpx/GpxLoader.h"

#include <cstring>

AdditionalWaypoints::AdditionalWaypoints(const FolderItem& file, FileCalls& calls) {
    // In the body: the identity is a member initialized after the document.
    m_doc = loadGpxDocument(file, &m_identity, calls);
    const pugi::xml_node root = m_doc->document_element();
    // Laid out as a query is: whatever element follows the header is one of the waypoints,
    // so that nothing of the file is left out of the parts.
    for (pugi::xml_node w = GpxLayout(root).firstCache(); w; w = GpxLayout::nextCache(w)) {
        const QString key = keyOf(GpxLayout::labelOf(w));
        if (!key.isEmpty())
            m_byKey[key].push_back(qsizetype(m_waypoints.size()));
        m_waypoints.push_back(w);
    }
    m_taken.assign(m_waypoints.size(), false);
    // Anything but a GPX document, or one with routes or tracks in its header, holds data no
    // part is given: such a file must never go with the query.
    m_wholeInParts =
        std::strcmp(GpxLayout::localName(root), "gpx") == 0 && !GpxLayout(root).headerHoldsData();
    m_serializer = std::make_unique<CacheSerializer>(root);
}

QString AdditionalWaypoints::keyOf(const QString& label) {
    const QString trimmed = label.trimmed();
    return trimmed.size() > 2 ? trimmed.mid(2) : QString();
}

std::vector<pugi::xml_node> AdditionalWaypoints::takeFor(const QString& cacheLabel) {
    std::vector<pugi::xml_node> found;
    const QString key = keyOf(cacheLabel);
    if (key.isEmpty())
        return found;
    const auto at = m_byKey.constFind(key);
    if (at == m_byKey.constEnd())
        return found;
    for (const qsizetype i : *at) {
        if (m_taken[std::size_t(i)])
            continue;
        m_taken[std::size_t(i)] = true;
        found.push_back(m_waypoints[std::size_t(i)]);
    }
    return found;
}

std::vector<pugi::xml_node> AdditionalWaypoints::takeRest() {
    std::vector<pugi::xml_node> rest;
    for (std::size_t i = 0; i < m_waypoints.size(); ++i) {
        if (m_taken[i])
            continue;
        m_taken[i] = true;
        rest.push_back(m_waypoints[i]);
    }
    return rest;
}

void AdditionalWaypoints::appendText(pugi::xml_node waypoint, std::string& out) {
    m_serializer->serialize(waypoint, m_scratch);
    out += m_scratch;
}
