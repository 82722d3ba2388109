// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/PartReadBack.h"

#include "gpx/GpxLayout.h"

#include <QHash>
#include <new>

std::size_t PartReadBack::foldLabel(std::size_t hash, pugi::xml_node cache) {
    if (cache.type() != pugi::node_element)
        return hash;
    // Order matters: the same caches in another order are not the part that was written.
    return qHash(GpxLayout::labelOf(cache), hash * 31 + 1);
}

void PartReadBack::Expectation::add(pugi::xml_node cache) {
    if (cache.type() != pugi::node_element)
        return;
    ++m_caches;
    m_labelsHash = foldLabel(m_labelsHash, cache);
}

void PartReadBack::Expectation::addWaypoint(pugi::xml_node waypoint, bool alone) {
    // Read back like a cache: a part's every element is checked by its label.
    add(waypoint);
    if (waypoint.type() != pugi::node_element)
        return;
    ++m_waypoints;
    if (alone)
        ++m_waypointsAlone;
}

PartReadBack::Written PartReadBack::Expectation::close(const QString& name,
                                                       const QByteArray& bytes) {
    Written part;
    part.name = name;
    part.caches = m_caches;
    part.waypoints = m_waypoints;
    part.waypointsAlone = m_waypointsAlone;
    part.bytesHash = qHashBits(bytes.constData(), std::size_t(bytes.size()));
    part.labelsHash = m_labelsHash;
    *this = {};
    return part;
}

QString PartReadBack::checkBytes(const Written& part, QByteArray& bytes) {
    if (qHashBits(bytes.constData(), std::size_t(bytes.size())) != part.bytesHash)
        return QStringLiteral("its bytes on the disk differ from those written");

    // Parsed as the source was, so that labels compare as they were read there.
    pugi::xml_document doc;
    const unsigned options = pugi::parse_default | pugi::parse_embed_pcdata;
    const pugi::xml_parse_result parsed = doc.load_buffer_inplace(
        bytes.data(), std::size_t(bytes.size()), options, pugi::encoding_utf8);
    // Not the part's fault: the caller decides what a run short of memory does.
    if (parsed.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    if (!parsed)
        return QStringLiteral("it is not a well-formed XML document (") +
               QString::fromUtf8(parsed.description()) + u')';

    std::int64_t caches = 0;
    std::size_t labels = 0;
    // A part has no header: every element under its root is one of the caches.
    for (pugi::xml_node c = doc.document_element().first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        ++caches;
        labels = foldLabel(labels, c);
    }
    if (caches != part.caches)
        return QStringLiteral("it holds %1 caches instead of %2").arg(caches).arg(part.caches);
    if (labels != part.labelsHash)
        return QStringLiteral("its caches differ from those written");
    return {};
}
