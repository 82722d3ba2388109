// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/CacheTexts.h"

#include "gpx/GpxLayout.h"
#include "gpx/GpxLoader.h"
#include "gpx/GpxStream.h"

namespace {

// Caches written ahead at once, the bytes of file read for a streamed batch, and batches
// under way at a time.
constexpr std::size_t kBatch = 256;
// Each streamed batch reads 1 MiB (1 << 20 bytes) of the file.
constexpr std::size_t kBatchBytes = std::size_t(1) << 20;
constexpr std::size_t kInFlight = 2;

// Writes the share from `share.first` to the end of `share.cache` (or of the root, when
// `share.end` is null) after what `text` holds. `node` is scratch.
CacheSerializer::Changes writeShare(const CacheSerializer& serializer,
                                    const ShareBatch::Share& share, std::string& text,
                                    std::string& node) {
    // Most shares are the cache alone: written in place, not copied.
    if (text.empty() && share.first == share.cache && share.cache.next_sibling() == share.end)
        return serializer.serialize(share.cache, text);
    // Otherwise each node of the share is serialized into the scratch string and appended, and the
    // changes are summed. The in-place path above requires `text` to be empty because a batch
    // buffer may already hold earlier caches.
    CacheSerializer::Changes changes;
    for (pugi::xml_node n = share.first; n != share.end; n = n.next_sibling()) {
        changes += serializer.serialize(n, node);
        text += node;
    }
    return changes;
}

// The share of a loaded document's cache `cache` that starts at `first`.
ShareBatch::Share shareOf(pugi::xml_node first, pugi::xml_node cache) {
    // The share ends right after its cache when another cache follows. For the last cache the end
    // is null, so the share runs on to the root's end.
    return {first, cache, GpxLayout::nextCache(cache) ? cache.next_sibling() : pugi::xml_node()};
}

} // namespace

CacheTexts::CacheTexts(const CacheSerializer& serializer, pugi::xml_node first, bool ahead)
    : m_serializer(serializer), m_ahead(ahead), m_walkShare(first), m_walkCache(first) {}

CacheTexts::CacheTexts(const CacheSerializer& serializer, GpxStream& stream, const QString& shown)
    : m_serializer(serializer), m_ahead(true), m_stream(&stream), m_shown(shown) {}

CacheTexts::Text CacheTexts::next() {
    // When writing on request, m_text is cleared and reused, which is why the returned view lasts
    // only until the next call.
    if (!m_ahead) {
        if (!m_walkCache)
            return {};
        const ShareBatch::Share share = shareOf(m_walkShare, m_walkCache);
        m_text.clear();
        const CacheSerializer::Changes changes = writeShare(m_serializer, share, m_text, m_node);
        // The next share begins at the node right after this cache, so whatever stands between two
        // caches goes with the later one.
        m_walkShare = m_walkCache.next_sibling();
        m_walkCache = GpxLayout::nextCache(m_walkCache);
        return {m_text, changes, share.cache};
    }
    // Once every cache of the current batch has been handed out, the next batch is awaited. If
    // that batch is empty too, the walk or the stream is done.
    if (m_taken == m_current.caches.size()) {
        nextBatch();
        if (m_current.caches.empty())
            return {};
    }
    // Each cache's text is a slice of its batch's single buffer, from begin to end. The buffer is
    // kept until nextBatch moves it to the spares.
    const Ahead& a = m_current.caches[m_taken++];
    return {std::string_view(m_current.text).substr(a.begin, a.end - a.begin), a.changes,
            a.share.cache};
}

bool CacheTexts::moreToLaunch() const {
    return m_stream ? !m_streamEnded : bool(m_walkCache);
}

std::unique_ptr<ShareBatch> CacheTexts::readShares() {
    std::unique_ptr<ShareBatch> batch;
    // A ShareBatch from a used-up batch is reused before a new one is allocated.
    if (!m_spareSources.empty()) {
        batch = std::move(m_spareSources.back());
        m_spareSources.pop_back();
    } else {
        batch = std::make_unique<ShareBatch>();
    }
    try {
        // false means the stream had no share left to read. Marking it ended stops moreToLaunch
        // from calling for another read.
        if (!batch->read(*m_stream, kBatchBytes, kBatch)) {
            m_streamEnded = true;
            return nullptr;
        }
        // When this batch holds the last share, the stream is finished at once and no further read
        // is launched.
        if (batch->holdsLast()) {
            m_streamEnded = true;
            m_stream->finish();
        }
    } catch (const GpxStream::NotStreamable&) {
        // The scan read this file through to its end.
        m_streamEnded = true;
        // The flag is set before the throw so that nothing launches another read of the stream.
        throw gpxChangedFailure(m_shown);
    }
    return batch;
}

void CacheTexts::launch() {
    Batch batch;
    if (m_stream) {
        batch.source = readShares();
        if (!batch.source)
            return;
    } else {
        // For a loaded document, at most kBatch caches are collected on the calling thread, and
        // the walk stops at the node after the last one collected. Serializing them is left to the
        // worker.
        while (m_walkCache && batch.caches.size() < kBatch) {
            batch.caches.push_back({shareOf(m_walkShare, m_walkCache), 0, 0, {}});
            m_walkShare = m_walkCache.next_sibling();
            m_walkCache = GpxLayout::nextCache(m_walkCache);
        }
        if (batch.caches.empty())
            return;
    }
    // A buffer from a used-up batch is cleared but keeps its capacity.
    if (!m_spare.empty()) {
        batch.text = std::move(m_spare.back());
        m_spare.pop_back();
        batch.text.clear();
    }
    m_coming.push_back(m_queue.submit(
        [&serializer = m_serializer, shown = m_shown, b = std::move(batch)]() mutable {
            if (b.source) {
                // Streamed batches are parsed on the worker; a failed parse means the file no
                // longer matches what the scan read.
                if (!b.source->parse())
                    throw gpxChangedFailure(shown);
                for (const ShareBatch::Share& share : b.source->shares())
                    b.caches.push_back({share, 0, 0, {}});
            }
            std::string node;
            for (Ahead& a : b.caches) {
                a.begin = b.text.size();
                a.changes = writeShare(serializer, a.share, b.text, node);
                a.end = b.text.size();
            }
            return std::move(b);
        }));
}

void CacheTexts::nextBatch() {
    // The used-up batch's buffer and ShareBatch go to the spare pools before m_current is reset.
    m_spare.push_back(std::move(m_current.text));
    if (m_current.source)
        m_spareSources.push_back(std::move(m_current.source));
    m_current = Batch();
    m_taken = 0;
    // Submissions are topped up to kInFlight both before and after taking the oldest batch. With
    // two in flight, one is being written while the split consumes the current one.
    while (m_coming.size() < kInFlight && moreToLaunch())
        launch();
    if (m_coming.empty())
        return;
    std::future<Batch> coming = std::move(m_coming.front());
    m_coming.pop_front();
    // get waits for the oldest batch. m_coming is kept oldest first, so caches come back in
    // document order.
    m_current = coming.get();
    while (m_coming.size() < kInFlight && moreToLaunch())
        launch();
}

void CacheTexts::release() {
    // Assigning empty objects instead of clearing them gives up their capacity as well.
    m_text = std::string();
    m_node = std::string();
    m_current = Batch();
    m_spare = std::vector<std::string>();
    m_spareSources.clear();
}
