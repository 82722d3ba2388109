// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/CacheTexts.h"

#include "gpx/GpxLayout.h"

namespace {

// Caches written ahead at once, and batches under way at a time.
constexpr std::size_t kBatch = 256;
constexpr std::size_t kInFlight = 2;

// Writes the share from `share` to the end of `cache` (or of the root, `next` empty) after
// what `text` holds. `node` is scratch.
CacheSerializer::Changes writeShare(const CacheSerializer& serializer, pugi::xml_node share,
                                    pugi::xml_node cache, pugi::xml_node next, std::string& text,
                                    std::string& node) {
    const pugi::xml_node end = next ? cache.next_sibling() : pugi::xml_node();
    // Most shares are the cache alone: written in place, not copied.
    if (text.empty() && share == cache && cache.next_sibling() == end)
        return serializer.serialize(cache, text);
    CacheSerializer::Changes changes;
    for (pugi::xml_node n = share; n != end; n = n.next_sibling()) {
        changes += serializer.serialize(n, node);
        text += node;
    }
    return changes;
}

} // namespace

CacheTexts::CacheTexts(const CacheSerializer& serializer, pugi::xml_node first, bool ahead)
    : m_serializer(serializer), m_ahead(ahead), m_walkShare(first), m_walkCache(first) {}

CacheTexts::Text CacheTexts::next(pugi::xml_node share, pugi::xml_node cache, pugi::xml_node next) {
    if (!m_ahead) {
        m_text.clear();
        const CacheSerializer::Changes changes =
            writeShare(m_serializer, share, cache, next, m_text, m_node);
        return {m_text, changes};
    }
    if (m_taken == m_current.caches.size())
        nextBatch();
    const Ahead& a = m_current.caches[m_taken++];
    return {std::string_view(m_current.text).substr(a.begin, a.end - a.begin), a.changes};
}

void CacheTexts::launch() {
    Batch batch;
    while (m_walkCache && batch.caches.size() < kBatch) {
        const pugi::xml_node next = GpxLayout::nextCache(m_walkCache);
        batch.caches.push_back({m_walkShare, m_walkCache, next, 0, 0, {}});
        m_walkShare = m_walkCache.next_sibling();
        m_walkCache = next;
    }
    if (batch.caches.empty())
        return;
    if (!m_spare.empty()) {
        batch.text = std::move(m_spare.back());
        m_spare.pop_back();
        batch.text.clear();
    }
    m_coming.push_back(m_queue.submit([&serializer = m_serializer, b = std::move(batch)]() mutable {
        std::string node;
        for (Ahead& a : b.caches) {
            a.begin = b.text.size();
            a.changes = writeShare(serializer, a.share, a.cache, a.next, b.text, node);
            a.end = b.text.size();
        }
        return std::move(b);
    }));
}

void CacheTexts::nextBatch() {
    m_spare.push_back(std::move(m_current.text));
    while (m_coming.size() < kInFlight && m_walkCache)
        launch();
    m_current = m_coming.front().get();
    m_taken = 0;
    m_coming.pop_front();
    while (m_coming.size() < kInFlight && m_walkCache)
        launch();
}

void CacheTexts::release() {
    m_text = std::string();
    m_node = std::string();
    m_current = Batch();
    m_spare = std::vector<std::string>();
}
