// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "async/WorkQueue.h"
#include "gpx/CacheSerializer.h"
#include "gpx/ShareBatch.h"

#include <QString>
#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

class GpxStream;

// The text of each cache as the split places it, in document order, from a loaded document
// or streamed from the file. Caches of a loaded document as they stand are written when asked
// for; changed descriptions cost far more, so then the caches are written ahead in batches
// on two threads of their own while the split fills its parts. Streamed caches are always
// written ahead: each batch is parsed first, and the threads do that too.
class CacheTexts {
public:
    // A cache's text, what writing it changed, and the cache.
    struct Text {
        // Valid until the next call of next().
        std::string_view bytes;
        CacheSerializer::Changes changes;
        // The cache element, as valid as `bytes`; null once every cache was given.
        pugi::xml_node cache;
    };

    // The caches of a loaded document from its first cache `first`; `ahead` when
    // descriptions change.
    CacheTexts(const CacheSerializer& serializer, pugi::xml_node first, bool ahead);
    // The caches of `stream`, whose header has been read; `shown` names its file in messages.
    CacheTexts(const CacheSerializer& serializer, GpxStream& stream, const QString& shown);

    // The text of the next cache's share: what stands between the previous cache and it (a
    // comment or instruction travels with the cache after it), the cache, and after the last
    // cache what follows it up to the root's end. Throws Failure when a streamed file is no
    // longer what was read.
    Text next();

    // Gives back the memory of the texts, once memory has run out.
    void release();

private:
    // A cache written ahead: its share's nodes, and where its text lies in its batch's text.
    struct Ahead {
        ShareBatch::Share share;
        std::size_t begin, end;
        CacheSerializer::Changes changes;
    };
    // A batch's caches, their texts one after the other in one buffer; streamed, the parsed
    // shares they come from.
    struct Batch {
        std::vector<Ahead> caches;
        std::string text;
        std::unique_ptr<ShareBatch> source;
    };

    // Whether caches are left that no thread has been given.
    bool moreToLaunch() const;
    // Hands the next batch of the walk to a thread of the queue.
    void launch();
    // Reads the next batch of shares from the stream; null after the last.
    std::unique_ptr<ShareBatch> readShares();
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
    // Streamed: the stream, its file's name, and whether its last share has been read.
    GpxStream* m_stream = nullptr;
    QString m_shown;
    bool m_streamEnded = false;
    // The text buffers and parsed shares of batches used up, for the batches to come: fresh
    // memory for every batch would cost the system more than writing into it.
    std::vector<std::string> m_spare;
    std::vector<std::unique_ptr<ShareBatch>> m_spareSources;
    // The batches being written, oldest first.
    std::deque<std::future<Batch>> m_coming;
    // Two threads keep two cores busy while the split waits for the next batch; they last
    // the whole split, so that their parser and its memory serve every batch.
    WorkQueue m_queue{2};
};
