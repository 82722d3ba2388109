// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/GpxStream.h"

#include "gpx/GpxLoader.h"
#include "gpx/GpxText.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes read at a time, and how much read and used up the buffer may hold before it is
// moved down: a cache is a few kilobytes, so a move is rare and short.
constexpr std::size_t kPiece = std::size_t(1) << 20;
// Enough of the file's start to judge its encoding, as the loader judges it.
constexpr std::size_t kHeadBytes = 4096;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Ends a name in a tag.
bool endsName(char c) {
    return isSpace(c) || c == '/' || c == '>';
}

} // namespace

GpxStream::GpxStream(const FolderItem& file, FileCalls& calls)
    : m_calls(calls), m_shown(file.displayName()) {
    struct stat status;
    m_fd = openGpxFile(file, calls, status);
    m_identity = FileIdentity::of(status);
}

GpxStream::GpxStream(int fd, const struct stat& status, const QString& shown, FileCalls& calls)
    : m_calls(calls), m_shown(shown), m_fd(fd), m_ownsFd(false),
      m_identity(FileIdentity::of(status)) {}

GpxStream::~GpxStream() {
    if (m_fd >= 0 && m_ownsFd)
        m_calls.close(m_fd);
}

char* GpxStream::Bytes::room(std::size_t n) {
    if (m_store.size() < m_size + n)
        m_store.resize(m_size + n);
    return m_store.data() + m_size;
}

void GpxStream::Bytes::dropFront(std::size_t n) {
    std::memmove(m_store.data(), m_store.data() + n, m_size - n);
    m_size -= n;
}

bool GpxStream::fill() {
    if (m_atEnd)
        return false;
    const std::size_t old = m_buffer.size();
    const qint64 n =
        m_calls.readAt(m_fd, m_buffer.room(kPiece), qint64(kPiece), m_readOffset, m_shown);
    if (n < 0)
        throw gpxReadFailure(m_shown, int(-n));
    m_buffer.grow(std::size_t(n));
    m_readOffset += n;
    if (m_observe && n > 0)
        m_observe(m_buffer.view().substr(old));
    if (n == 0)
        m_atEnd = true;
    return n > 0;
}

bool GpxStream::haveAfterReading(std::size_t i) {
    while (i >= m_buffer.size())
        if (!fill())
            return false;
    return true;
}

std::size_t GpxStream::find(std::size_t from, std::string_view token) {
    for (;;) {
        const std::size_t at = token.size() == 1 ? m_buffer.view().find(token[0], from)
                                                 : m_buffer.view().find(token, from);
        if (at != std::string_view::npos)
            return at;
        // A token may start in the bytes read so far and end in the next piece.
        from = std::max(from, m_buffer.size() >= token.size() ? m_buffer.size() - token.size() + 1
                                                              : std::size_t(0));
        if (!fill())
            throw NotStreamable{};
    }
}

std::size_t GpxStream::tagEnd(std::size_t from, bool& empty) {
    // Every tag of the document passes here: the bytes are scanned as they lie in the buffer,
    // a quoted value at a time.
    char quote = 0;
    std::size_t i = from;
    for (;;) {
        const char* data = m_buffer.data();
        const std::size_t size = m_buffer.size();
        while (i < size) {
            if (quote) {
                const void* end = std::memchr(data + i, quote, size - i);
                if (!end) {
                    i = size;
                    break;
                }
                i = std::size_t(static_cast<const char*>(end) - data) + 1;
                quote = 0;
                continue;
            }
            const char c = data[i];
            if (c == '>') {
                empty = i > from && data[i - 1] == '/';
                return i + 1;
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '<')
                throw NotStreamable{};
            ++i;
        }
        if (!fill())
            throw NotStreamable{};
    }
}

std::size_t GpxStream::skipMarkup(std::size_t at) {
    if (!have(at + 1))
        throw NotStreamable{};
    if (m_buffer[at + 1] == '?')
        return find(at + 2, "?>") + 2;
    if (m_buffer[at + 1] != '!')
        return std::string::npos;
    if (!have(at + 3))
        throw NotStreamable{};
    if (m_buffer.view().compare(at, 4, "<!--") == 0)
        return find(at + 4, "-->") + 3;
    if (have(at + 8) && m_buffer.view().compare(at, 9, "<![CDATA[") == 0)
        return find(at + 9, "]]>") + 3;
    // A declaration inside the document: the loader says what it makes of it.
    throw NotStreamable{};
}

std::size_t GpxStream::plainElementEnd(std::size_t at) {
    // Tags hold no '<', nor does text: when every '<' up to the first end tag of this name opens
    // a tag and none opens another element of the name, that end tag is this element's, in a
    // well-formed document. Whether the document is well-formed its parsing tells; until then
    // the tags between need no reading. (A '<' in an attribute value, which the XML library
    // takes, ends a share too early: its batch does not parse, and the document is read whole.)
    std::size_t nameEnd = at + 1;
    while (have(nameEnd) && !endsName(m_buffer[nameEnd]))
        ++nameEnd;
    const std::size_t nameSize = nameEnd - at - 1;
    if (nameSize == 0 || !have(nameEnd))
        return std::string::npos;
    bool empty = false;
    std::size_t i = tagEnd(nameEnd, empty);
    if (empty)
        return i;
    for (;;) {
        // The next '<' is mostly a few bytes on, in the bytes read: looked for there directly.
        const void* open = std::memchr(m_buffer.data() + i, '<', m_buffer.size() - i);
        i = open ? std::size_t(static_cast<const char*>(open) - m_buffer.data()) : find(i, "<");
        if (!have(i + nameSize + 2))
            return std::string::npos;
        const char c = m_buffer[i + 1];
        if (c == '!' || c == '?')
            return std::string::npos;
        const bool closing = c == '/';
        const std::size_t name = i + (closing ? 2 : 1);
        // Most names differ in their first byte: told without a call.
        if (m_buffer[name] == m_buffer[at + 1] &&
            m_buffer.view().compare(name, nameSize, m_buffer.view().substr(at + 1, nameSize)) ==
                0 &&
            endsName(m_buffer[name + nameSize])) {
            if (!closing)
                return std::string::npos;
            const std::size_t close = skipSpace(name + nameSize);
            if (!have(close) || m_buffer[close] != '>')
                return std::string::npos;
            return close + 1;
        }
        ++i;
    }
}

std::size_t GpxStream::elementEnd(std::size_t at) {
    if (const std::size_t end = plainElementEnd(at); end != std::string::npos)
        return end;
    std::size_t depth = 0;
    std::size_t i = at;
    for (;;) {
        // `i` stands on a '<'.
        if (!have(i + 1))
            throw NotStreamable{};
        const char c = m_buffer[i + 1];
        if (c == '/') {
            i = find(i + 2, ">") + 1;
            if (--depth == 0)
                return i;
        } else if (c == '?' || c == '!') {
            i = skipMarkup(i);
        } else {
            bool empty = false;
            i = tagEnd(i + 1, empty);
            if (!empty)
                ++depth;
            else if (depth == 0)
                return i;
        }
        i = find(i, "<");
    }
}

std::size_t GpxStream::skipSpace(std::size_t from) {
    while (have(from) && isSpace(m_buffer[from]))
        ++from;
    return std::min(from, m_buffer.size());
}

GpxStream::Node GpxStream::nodeAt(std::size_t at) {
    if (!have(at))
        throw NotStreamable{}; // the root is not closed
    if (m_buffer[at] != '<')
        return Node::Text;
    if (!have(at + 1))
        throw NotStreamable{};
    switch (m_buffer[at + 1]) {
    case '/':
        return Node::RootEnd;
    case '?':
    case '!':
        return Node::Other;
    default:
        return Node::Element;
    }
}

std::size_t GpxStream::nodeEnd(std::size_t at, Node kind) {
    switch (kind) {
    case Node::Text:
        return find(at, "<");
    case Node::Other:
        return skipMarkup(at);
    case Node::Element:
        return elementEnd(at);
    case Node::RootEnd:
        break;
    }
    throw NotStreamable{};
}

bool GpxStream::isWaypoint(std::size_t at) {
    std::size_t end = at + 1;
    while (have(end) && !endsName(m_buffer[end]))
        ++end;
    const std::string_view name = m_buffer.view().substr(at + 1, end - at - 1);
    const std::size_t colon = name.rfind(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "wpt";
}

std::size_t GpxStream::dropBefore(std::size_t at) {
    m_buffer.dropFront(at);
    return 0;
}

std::string GpxStream::header() {
    while (m_buffer.size() < kHeadBytes && fill()) {
    }
    const std::size_t headSize = std::min(m_buffer.size(), kHeadBytes);
    const GpxText::Head head = GpxText::examineHead(m_buffer.data(), headSize);
    const std::optional<GpxText::Reading> reading = GpxText::readingFor(head);
    if (head.units != GpxText::Units::Bytes || !head.opensMarkup.value_or(false) || !reading ||
        !reading->isUtf8)
        throw NotStreamable{};

    // Before the root: the declaration, comments, instructions.
    std::size_t at = head.bomLength;
    for (;;) {
        at = skipSpace(at);
        if (!have(at + 1) || m_buffer[at] != '<')
            throw NotStreamable{};
        const std::size_t after = skipMarkup(at);
        if (after == std::string::npos)
            break;
        at = after;
    }
    std::size_t nameEnd = at + 1;
    while (have(nameEnd) && !endsName(m_buffer[nameEnd]))
        ++nameEnd;
    if (nameEnd == at + 1)
        throw NotStreamable{};
    m_rootName = m_buffer.view().substr(at + 1, nameEnd - at - 1);
    bool empty = false;
    const std::size_t tagAfter = tagEnd(nameEnd, empty);
    if (empty)
        throw NotStreamable{};
    m_rootTag = m_buffer.view().substr(at, tagAfter - at);

    // The root's children up to the first cache, or to the root's end.
    std::size_t i = tagAfter;
    for (;;) {
        const Node kind = nodeAt(i);
        if (kind == Node::RootEnd) {
            m_done = true;
            break;
        }
        if (kind == Node::Element && isWaypoint(i))
            break;
        i = nodeEnd(i, kind);
    }
    m_next = i;
    return std::string(m_buffer.view().substr(0, i)) + wrapEnd();
}

bool GpxStream::nextShare(std::string& into, bool& last) {
    if (m_done)
        return false;
    // Moved down when little is left to move, or when much lies unused before it.
    if ((m_next > kPiece / 2 && m_buffer.size() - m_next < kPiece / 16) || m_next > 4 * kPiece)
        m_next = dropBefore(m_next);
    std::size_t i = m_next;
    Node kind;
    while ((kind = nodeAt(i)) != Node::Element) {
        if (kind == Node::RootEnd)
            throw NotStreamable{}; // a share with no cache cannot be: see below
        i = nodeEnd(i, kind);
    }
    const std::size_t end = elementEnd(i);
    // What follows a cache belongs to the next one, or to this one when it is the last.
    std::size_t j = end;
    while ((kind = nodeAt(j)) != Node::Element && kind != Node::RootEnd)
        j = nodeEnd(j, kind);
    last = kind == Node::RootEnd;
    const std::size_t shareEnd = last ? j : end;
    into.append(m_buffer.view().substr(m_next, shareEnd - m_next));
    m_next = shareEnd;
    m_done = last;
    return true;
}

void GpxStream::finish(std::string* rest) {
    if (!m_done)
        throw NotStreamable{};
    // The root's end tag, named as its start tag.
    std::size_t i = m_next + 2;
    if (!have(i + m_rootName.size()) ||
        m_buffer.view().compare(i, m_rootName.size(), m_rootName) != 0)
        throw NotStreamable{};
    i = skipSpace(i + m_rootName.size());
    if (!have(i) || m_buffer[i] != '>')
        throw NotStreamable{};
    const std::size_t restStart = ++i;
    for (;;) {
        i = skipSpace(i);
        if (!have(i))
            break;
        if (m_buffer[i] != '<')
            throw NotStreamable{};
        const std::size_t after = skipMarkup(i);
        // Only comments and instructions may follow the root.
        if (after == std::string::npos || m_buffer.view().compare(i, 3, "<![") == 0)
            throw NotStreamable{};
        i = after;
    }
    if (rest)
        rest->assign(m_buffer.view().substr(restStart));

    struct stat now;
    if (const int error = m_calls.statOpen(m_fd, m_shown, now); error != 0)
        throw gpxReadFailure(m_shown, error);
    if (!(FileIdentity::of(now) == m_identity) || m_readOffset != m_identity.size)
        throw gpxChangedFailure(m_shown);
}

std::string GpxStream::wrapStart() const {
    return m_rootTag + "<_/>";
}

std::string GpxStream::wrapEnd() const {
    return "</" + m_rootName + '>';
}
