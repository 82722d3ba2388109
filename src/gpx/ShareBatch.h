// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gpx/GpxLoader.h"

#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <vector>

class GpxStream;

// A few caches' shares of a streamed GPX document, parsed together as a small document of
// their own: the root's start tag, the shares as the file holds them, the root's end tag.
// Parsed with the loader's options, each share's nodes are those the whole document has.
class ShareBatch {
public:
    // One share's nodes, valid while the batch is parsed and lives.
    struct Share {
        // Its first node: what stands before the cache, or the cache.
        pugi::xml_node first;
        pugi::xml_node cache;
        // The node after the share; null after the last share of the document, which runs
        // to the root's end.
        pugi::xml_node end;
    };

    // Reads the next shares from `stream`, about `bytes` of them, at most `count`; false
    // when the stream had none left. Throws as the stream does.
    bool read(GpxStream& stream, std::size_t bytes, std::size_t count);
    // Parses the shares read, with the loader's options unless others are given. False when
    // they are no well-formed XML or do not hold one cache each; throws std::bad_alloc when
    // memory runs out.
    bool parse(unsigned options = kGpxParseOptions);

    // The text read, to be checked before it is parsed (parsing changes it).
    const std::string& text() const { return m_text; }
    // Whether the document's last share is among them.
    bool holdsLast() const { return m_last; }
    // How many shares were read.
    std::size_t count() const { return m_count; }
    // The shares, once parsed.
    const std::vector<Share>& shares() const { return m_shares; }

private:
    std::string m_text;
    std::size_t m_count = 0;
    bool m_last = false;
    // Wraps m_text in place.
    pugi::xml_document m_doc;
    std::vector<Share> m_shares;
};
