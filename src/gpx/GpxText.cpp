// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/GpxText.h"

#include "text/Utf8.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace GpxText {

namespace {

using Byte = unsigned char;

bool startsWith(const Byte* b, std::size_t size, std::initializer_list<int> bytes) {
    if (size < bytes.size())
        return false;
    std::size_t i = 0;
    for (const int expected : bytes)
        if (b[i++] != Byte(expected))
            return false;
    return true;
}

bool isXmlSpace(std::uint32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t unitWidth(Units units) {
    switch (units) {
    case Units::Bytes:
        return 1;
    case Units::Utf16LE:
    case Units::Utf16BE:
        return 2;
    case Units::Utf32LE:
    case Units::Utf32BE:
        return 4;
    }
    return 1;
}

std::uint32_t unitAt(const Byte* b, Units units) {
    switch (units) {
    case Units::Bytes:
        return b[0];
    case Units::Utf16LE:
        return b[0] | std::uint32_t(b[1]) << 8;
    case Units::Utf16BE:
        return b[1] | std::uint32_t(b[0]) << 8;
    case Units::Utf32LE:
        return b[0] | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
               std::uint32_t(b[3]) << 24;
    case Units::Utf32BE:
        return b[3] | std::uint32_t(b[2]) << 8 | std::uint32_t(b[1]) << 16 |
               std::uint32_t(b[0]) << 24;
    }
    return 0;
}

// The encoding attribute of an XML declaration at `p`; empty when there is no declaration or
// it names no encoding. Only the pseudo-attributes are read, as far as the bytes go.
QByteArray declaredEncoding(const char* p, const char* end) {
    constexpr std::string_view kOpen = "<?xml";
    if (std::size_t(end - p) <= kOpen.size() || std::memcmp(p, kOpen.data(), kOpen.size()) != 0 ||
        !isXmlSpace(Byte(p[kOpen.size()])))
        return {};
    p += kOpen.size();
    for (;;) {
        while (p < end && isXmlSpace(Byte(*p)))
            ++p;
        const char* name = p;
        while (p < end && ((*p | 0x20) >= 'a' && (*p | 0x20) <= 'z'))
            ++p;
        if (p == name)
            return {};
        const std::string_view attribute(name, std::size_t(p - name));
        while (p < end && isXmlSpace(Byte(*p)))
            ++p;
        if (p == end || *p != '=')
            return {};
        ++p;
        while (p < end && isXmlSpace(Byte(*p)))
            ++p;
        if (p == end || (*p != '"' && *p != '\''))
            return {};
        const char quote = *p++;
        const char* value = p;
        while (p < end && *p != quote)
            ++p;
        if (p == end)
            return {};
        if (attribute == "encoding")
            return QByteArray(value, qsizetype(p - value));
        ++p;
    }
}

// XML's EncName: a letter, then letters, digits, '.', '_' and '-'. iconv takes more (suffixes
// such as "//IGNORE" change what it does with bad bytes), so nothing else reaches it.
bool isEncodingName(const QByteArray& name) {
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        const bool other = (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!letter && (i == 0 || !other))
            return false;
    }
    return true;
}

bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isContinuation(Byte b) {
    return (b & 0xC0) == 0x80;
}

// 16 bytes at once; the compilers' vector extension becomes SSE2 or NEON as the target has.
using Block = Byte __attribute__((vector_size(16)));

// Where, within the 16 bytes at `p`, the first one stands that plain ASCII text cannot pass
// unlooked at: a control character other than tab, line feed and carriage return, a byte of
// 0x80 and above, or the '&' of "&#"; 16 when there is none. Line ends, frequent in an
// indented query, and the "&amp;" of escaped HTML do not stop the scan. Reads one byte past
// the 16.
std::size_t firstToLookAt(const Byte* p) {
    Block v;
    Block next;
    std::memcpy(&v, p, sizeof v);
    std::memcpy(&next, p + 1, sizeof next);
    const auto control = (v < 0x20) & (v != '\t') & (v != '\n') & (v != '\r');
    const auto flagged = control | (v >= 0x80) | ((v == '&') & (next == '#'));
    std::uint64_t half[2];
    static_assert(sizeof flagged == sizeof half);
    std::memcpy(half, &flagged, sizeof half);
    if ((half[0] | half[1]) == 0)
        return 16;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return half[0] ? std::size_t(__builtin_ctzll(half[0])) / 8
                   : 8 + std::size_t(__builtin_ctzll(half[1])) / 8;
#else
    return 0;
#endif
}

// Comments, CDATA sections and processing instructions, where "&#27;" is only text. Asked
// about increasing offsets, it walks the text once however often it is asked.
class LiteralSections {
public:
    LiteralSections(const char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool contain(std::size_t offset) {
        for (;;) {
            if (offset < m_start)
                return false;
            if (offset < m_end)
                return true;
            if (!findNext()) {
                m_start = m_end = SIZE_MAX;
                return false;
            }
        }
    }

private:
    bool findNext() {
        while (m_cursor < m_size) {
            const void* lt = std::memchr(m_data + m_cursor, '<', m_size - m_cursor);
            if (!lt)
                return false;
            const std::size_t at = std::size_t(static_cast<const char*>(lt) - m_data);
            const std::string_view rest(m_data + at, m_size - at);
            std::string_view close;
            if (rest.starts_with("<!--"))
                close = "-->";
            else if (rest.starts_with("<![CDATA["))
                close = "]]>";
            else if (rest.starts_with("<?"))
                close = "?>";
            if (close.empty()) {
                m_cursor = at + 1;
                continue;
            }
            const std::size_t found = rest.find(close, 2);
            m_start = at;
            m_end = found == std::string_view::npos ? m_size : at + found + close.size();
            m_cursor = m_end;
            return true;
        }
        return false;
    }

    const char* m_data;
    std::size_t m_size;
    std::size_t m_cursor = 0;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
};

// The value of the character reference at `at` ("&#...;"), computed as the parser computes
// it, in 32 bits that wrap; nothing when the parser would leave the text as it is.
std::optional<std::uint32_t> referenceAt(const Byte* p, std::size_t size, std::size_t at) {
    std::size_t j = at + 2;
    const bool hex = j < size && p[j] == 'x';
    if (hex)
        ++j;
    if (j >= size || p[j] == ';')
        return std::nullopt;
    std::uint32_t value = 0;
    for (; j < size; ++j) {
        const Byte c = p[j];
        if (c >= '0' && c <= '9')
            value = value * (hex ? 16 : 10) + (c - '0');
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            value = value * 16 + ((c | 0x20) - 'a' + 10);
        else if (c == ';')
            return value;
        else
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

Head examineHead(const char* data, std::size_t size) {
    const auto* b = reinterpret_cast<const Byte*>(data);
    Head head;
    // The byte-order marks first, UTF-32 before the UTF-16 mark it starts with; without a mark,
    // the pattern of a first '<' in each width.
    if (startsWith(b, size, {0xFF, 0xFE, 0, 0}))
        head = {Units::Utf32LE, 4, {}, {}};
    else if (startsWith(b, size, {0, 0, 0xFE, 0xFF}))
        head = {Units::Utf32BE, 4, {}, {}};
    else if (startsWith(b, size, {0xFE, 0xFF}))
        head = {Units::Utf16BE, 2, {}, {}};
    else if (startsWith(b, size, {0xFF, 0xFE}))
        head = {Units::Utf16LE, 2, {}, {}};
    else if (startsWith(b, size, {0xEF, 0xBB, 0xBF}))
        head = {Units::Bytes, 3, {}, {}};
    else if (startsWith(b, size, {0, 0, 0, '<'}))
        head.units = Units::Utf32BE;
    else if (startsWith(b, size, {'<', 0, 0, 0}))
        head.units = Units::Utf32LE;
    else if (startsWith(b, size, {0, '<'}))
        head.units = Units::Utf16BE;
    else if (startsWith(b, size, {'<', 0}))
        head.units = Units::Utf16LE;

    const std::size_t width = unitWidth(head.units);
    std::size_t at = head.bomLength;
    for (; at + width <= size; at += width) {
        const std::uint32_t c = unitAt(b + at, head.units);
        if (!isXmlSpace(c)) {
            head.opensMarkup = c == '<';
            break;
        }
    }
    if (head.units == Units::Bytes && head.bomLength == 0 && head.opensMarkup.value_or(false))
        head.declaredEncoding = declaredEncoding(data + at, data + size);
    return head;
}

std::optional<Reading> readingFor(const Head& head) {
    switch (head.units) {
    case Units::Utf16LE:
        return Reading{false, "UTF-16LE", QStringLiteral("UTF-16")};
    case Units::Utf16BE:
        return Reading{false, "UTF-16BE", QStringLiteral("UTF-16")};
    case Units::Utf32LE:
        return Reading{false, "UTF-32LE", QStringLiteral("UTF-32")};
    case Units::Utf32BE:
        return Reading{false, "UTF-32BE", QStringLiteral("UTF-32")};
    case Units::Bytes:
        break;
    }
    const Reading utf8{true, {}, QStringLiteral("UTF-8")};
    const QByteArray& name = head.declaredEncoding;
    if (head.bomLength > 0 || name.isEmpty())
        return utf8;
    if (!isEncodingName(name))
        return std::nullopt;
    const QByteArray upper = name.toUpper();
    if (upper == "UTF-8" || upper == "UTF8")
        return utf8;
    for (const char* wide :
         {"UTF-16", "UTF16", "UTF-32", "UTF32", "UCS-2", "UCS2", "UCS-4", "UCS4", "ISO-10646-UCS"})
        if (upper.startsWith(wide))
            return utf8;
    return Reading{false, name, QString::fromLatin1(name)};
}

std::optional<Fault> findFault(const char* data, std::size_t size) {
    const auto* p = reinterpret_cast<const Byte*>(data);
    std::optional<LiteralSections> literal;
    std::size_t i = 0;
    // Looks at the character at i, moves past it; a fault when there is one there.
    const auto step = [&]() -> std::optional<Fault> {
        const Byte b0 = p[i];
        if (b0 < 0x80) {
            if (b0 < 0x20 && !isXmlSpace(b0))
                return Fault{Fault::Kind::ForbiddenCharacter, i, b0};
            if (b0 == '&' && i + 1 < size && p[i + 1] == '#') {
                const std::optional<std::uint32_t> value = referenceAt(p, size, i);
                if (value && !isXmlChar(*value)) {
                    if (!literal)
                        literal.emplace(data, size);
                    if (!literal->contain(i))
                        return Fault{Fault::Kind::ForbiddenReference, i, *value};
                }
            }
            ++i;
            return std::nullopt;
        }
        const Utf8::Character c = Utf8::at(p, size, i);
        if (c.length == 0)
            return Fault{Fault::Kind::InvalidUtf8, i, 0};
        if (c.code == 0xFFFE || c.code == 0xFFFF)
            return Fault{Fault::Kind::ForbiddenCharacter, i, c.code};
        i += c.length;
        return std::nullopt;
    };

    while (i + 17 <= size) {
        const std::size_t skip = firstToLookAt(p + i);
        i += skip;
        if (skip == 16)
            continue;
        // Text in other scripts runs on in bytes of 0x80 and above: step along it directly.
        do {
            if (auto fault = step())
                return fault;
        } while (i < size && p[i] >= 0x80);
    }
    while (i < size)
        if (auto fault = step())
            return fault;
    return std::nullopt;
}

Position positionOf(const char* data, std::size_t offset) {
    Position position;
    std::size_t i =
        startsWith(reinterpret_cast<const Byte*>(data), offset, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
    for (; i < offset; ++i) {
        const Byte c = Byte(data[i]);
        if (c == '\n') {
            ++position.line;
            position.column = 1;
        } else if (!isContinuation(c)) {
            ++position.column;
        }
    }
    return position;
}

QString describe(const Fault& fault, const QString& encoding) {
    const QString code =
        QStringLiteral("U+%1").arg(qulonglong(fault.character), 4, 16, QLatin1Char('0')).toUpper();
    switch (fault.kind) {
    case Fault::Kind::InvalidUtf8:
        return QStringLiteral("bytes that are not valid %1 text").arg(encoding);
    case Fault::Kind::ForbiddenCharacter:
        return fault.character < 0x20
                   ? QStringLiteral("the control character %1, which XML does not allow").arg(code)
                   : QStringLiteral("the character %1, which XML does not allow").arg(code);
    case Fault::Kind::ForbiddenReference:
        return QStringLiteral("a character reference to %1, which XML does not allow").arg(code);
    }
    return {};
}

} // namespace GpxText
