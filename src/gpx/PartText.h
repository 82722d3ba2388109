// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <string_view>

// The text of one part file as it is filled: the 43-byte header, the caches placed so far
// and, once closed, "</gpx>". Its length is counted in bytes of UTF-8, as the part's file
// will have them, since the size the user sets is that of the file. A part larger than what
// is worth holding goes to its file in pieces: the bytes taken from it count on.
class PartText {
public:
    // An XML declaration for UTF-8 directly followed by the bare root start tag.
    static constexpr std::string_view kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?><gpx>";
    static constexpr std::string_view kFooter = "</gpx>";

    PartText() { restart(); }

    // Back to the header alone, for the next part.
    void restart();
    // Adds a cache's text (UTF-8).
    void append(std::string_view cacheText);

    // Length in bytes of the header and the caches (the footer not counted).
    std::int64_t length() const { return m_taken + std::int64_t(m_bytes.size()); }
    // The bytes not taken yet.
    const QByteArray& held() const { return m_bytes; }
    // Drops the bytes held, which the caller has written to the part's file.
    void take();
    // The number of caches placed since the last restart.
    std::int64_t caches() const { return m_caches; }
    // Adds the footer and returns the part's bytes not taken yet: the complete part when
    // none were.
    const QByteArray& close();

private:
    QByteArray m_bytes;
    std::int64_t m_taken = 0;
    std::int64_t m_caches = 0;
};
