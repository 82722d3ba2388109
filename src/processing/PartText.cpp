// SPDX-License-Identifier: GPL-3.0-or-later
#include "processing/PartText.h"

// Counts every byte whose top bits are not 10, the marker of a continuation byte. For example, "é"
// is two bytes but counts as 1.
std::int64_t PartText::codePoints(std::string_view utf8) {
    std::int64_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

void PartText::restart() {
    m_bytes.resize(0);
    m_bytes.append(kHeader.data(), qsizetype(kHeader.size()));
    // The header is ASCII, so its byte count is its length in characters.
    m_length = std::int64_t(kHeader.size());
    m_caches = 0;
}

void PartText::append(std::string_view cacheText, std::int64_t characters) {
    m_bytes.append(cacheText.data(), qsizetype(cacheText.size()));
    m_length += characters;
    ++m_caches;
}

const QByteArray& PartText::close() {
    // The footer is added to the bytes but not to `m_length`; restart() must run before the next
    // part is filled.
    m_bytes.append(kFooter.data(), qsizetype(kFooter.size()));
    return m_bytes;
}
