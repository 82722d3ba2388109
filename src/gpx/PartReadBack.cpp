// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/PartReadBack.h"

#include "files/Failure.h"
#include "gpx/GpxLayout.h"
#include "gpx/GpxLoader.h"
#include "gpx/GpxStream.h"
#include "gpx/ShareBatch.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <new>
#include <zlib.h>

std::uint32_t PartReadBack::checksum(std::uint32_t running, std::string_view bytes) {
    // zlib takes at most 4 GiB at a time.
    constexpr std::size_t kMost = std::numeric_limits<uInt>::max();
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kMost);
        running = std::uint32_t(
            crc32(uLong(running), reinterpret_cast<const Bytef*>(bytes.data()), uInt(n)));
        bytes.remove_prefix(n);
    }
    return running;
}

void PartReadBack::Expectation::addBytes(std::string_view bytes) {
    if (m_summing)
        m_checksum = checksum(m_checksum, bytes);
}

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
                                                       std::string_view bytes) {
    addBytes(bytes);
    Written part;
    part.name = name;
    part.caches = m_caches;
    part.waypoints = m_waypoints;
    part.waypointsAlone = m_waypointsAlone;
    part.checksum = m_checksum;
    part.labelsHash = m_labelsHash;
    *this = Expectation(m_summing);
    return part;
}

QString PartReadBack::checkBytes(const Written& part, QByteArray& bytes) {
    if (checksum(0, std::string_view(bytes.constData(), std::size_t(bytes.size()))) !=
        part.checksum)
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

std::optional<QString> PartReadBack::checkStreamed(const Written& part, int fd,
                                                   const struct stat& status, FileCalls& calls) {
    std::uint32_t sum = 0;
    std::int64_t caches = 0;
    std::size_t labels = 0;
    const auto count = [&](pugi::xml_node from, pugi::xml_node end) {
        for (pugi::xml_node c = from; c != end; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            ++caches;
            labels = foldLabel(labels, c);
        }
    };
    try {
        GpxStream stream(fd, status, part.name, calls);
        stream.observeReads([&sum](std::string_view bytes) { sum = checksum(sum, bytes); });
        // A part's header holds no cache, but what it holds is counted as the whole part's
        // reading would count it.
        std::string header = stream.header();
        pugi::xml_document head;
        const pugi::xml_parse_result parsed = head.load_buffer_inplace(
            header.data(), header.size(), kGpxParseOptions, pugi::encoding_utf8);
        if (parsed.status == pugi::status_out_of_memory)
            throw std::bad_alloc();
        if (!parsed)
            return std::nullopt;
        count(head.document_element().first_child(), {});
        ShareBatch batch;
        bool last = false;
        while (!last && batch.read(stream, std::size_t(1) << 20, 256)) {
            last = batch.holdsLast();
            if (!batch.parse())
                return std::nullopt;
            for (const ShareBatch::Share& share : batch.shares())
                count(share.first, share.end);
        }
        // Reads the rest, so that every byte is summed, and sees the file unchanged.
        stream.finish();
    } catch (const GpxStream::NotStreamable&) {
        return std::nullopt;
    } catch (const Failure&) {
        return std::nullopt;
    }
    if (sum != part.checksum)
        return QStringLiteral("its bytes on the disk differ from those written");
    if (caches != part.caches)
        return QStringLiteral("it holds %1 caches instead of %2").arg(caches).arg(part.caches);
    if (labels != part.labelsHash)
        return QStringLiteral("its caches differ from those written");
    return QString();
}
