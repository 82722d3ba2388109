// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/ShareBatch.h"

#include "gpx/GpxLoader.h"
#include "gpx/GpxStream.h"

#include <new>

bool ShareBatch::read(GpxStream& stream, std::size_t bytes, std::size_t count) {
    // The shares point into m_doc, which was parsed in place in m_text, so all three are dropped
    // together before new text is read.
    m_shares.clear();
    m_doc.reset();
    m_text.clear();
    m_text += stream.wrapStart();
    m_count = 0;
    m_last = false;
    // This stops after `count` shares, once the text reaches `bytes`, or after the document's last
    // share. A single share can carry the text past `bytes`.
    while (m_count < count && m_text.size() < bytes && !m_last && stream.nextShare(m_text, m_last))
        ++m_count;
    m_text += stream.wrapEnd();
    return m_count > 0;
}

bool ShareBatch::parse(unsigned options) {
    const pugi::xml_parse_result result =
        m_doc.load_buffer_inplace(m_text.data(), m_text.size(), options, pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory)
        throw std::bad_alloc();
    if (!result)
        return false;
    // The element that the wrapping put first, so that text opening a share is a node of
    // its own, as in the whole document.
    pugi::xml_node n = m_doc.document_element().first_child().next_sibling();
    m_shares.reserve(m_count);
    for (std::size_t k = 0; k < m_count; ++k) {
        // `first` is the node right after the previous cache, so text or comments before this
        // cache belong to this share.
        Share share{n, {}, {}};
        while (n && n.type() != pugi::node_element)
            n = n.next_sibling();
        if (!n)
            return false;
        share.cache = n;
        n = n.next_sibling();
        const bool last = m_last && k + 1 == m_count;
        share.end = last ? pugi::xml_node() : n;
        m_shares.push_back(share);
    }
    // What follows the last share read may only be non-element nodes, and only when it is the
    // document's end. Anything else means a share held more than one cache.
    for (; n; n = n.next_sibling())
        if (n.type() == pugi::node_element || !m_last)
            return false;
    return true;
}
