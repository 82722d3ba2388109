// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "async/WorkQueue.h"
#include "gpx/CacheSerializer.h"

#include <cstddef>
#include <deque>
#include <future>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

// The text of each cache as the split places it, in document order. Caches as they stand
// are written when asked for; changed descriptions cost far more, so then the caches are
// written ahead in batches on two threads of their own while the split fills its parts.
class CacheTexts {
public:
    // A cache's text and what writing it changed.
    struct Text {
        // Valid until the next call of next().
        std::string_view bytes;
        CacheSerializer::Changes changes;
    };

    // Starting at the document's first cache `first`; `ahead` when descriptions change.
    CacheTexts(const CacheSerializer& serializer, pugi::xml_node first, bool ahead);

    // The text of the share from `share` (a comment or instruction before the cache travels
    // with it) to the end of `cache`, or to the root's end after the last cache (`next` empty).
    // Asked for every cache once, in document order.
    Text next(pugi::xml_node share, pugi::xml_node cache, pugi::xml_node next);

    // Gives back the memory of the texts, once memory has run out.
    void release();

private:
    // A cache written ahead: where its text lies in its batch's text.
    struct Ahead {
        pugi::xml_node share, cache, next;
        std::size_t begin, end;
        CacheSerializer::Changes changes;
    };
    // A batch's caches, their texts one after the other in one buffer.
    struct Batch {
        std::vector<Ahead> caches;
        std::string text;
    };

    // Hands the next batch of the walk to a thread of the queue.
    void launch();
    // Makes the oldest batch written ahead the current one.
    void nextBatch();

    const CacheSerializer& m_serializer;
    const bool m_ahead;
    // Written when asked for.
    std::string m_text;
    std::string m_node;
    // Written ahead: the batch the split takes from, how many of its caches it took, and the
    // walk of the caches not yet handed to a thread, which mirrors the split's own.
    Batch m_current;
    std::size_t m_taken = 0;
    pugi::xml_node m_walkShare;
    pugi::xml_node m_walkCache;
    // The text buffers of batches used up, for the batches to come: fresh memory for every
    // batch would cost the system more than writing into it.
    std::vector<std::string> m_spare;
    // The batches being written, oldest first.
    std::deque<std::future<Batch>> m_coming;
    // Two threads keep two cores busy while the split waits for the next batch; they last
    // the whole split, so that their parser and its memory serve every batch.
    WorkQueue m_queue{2};
};
