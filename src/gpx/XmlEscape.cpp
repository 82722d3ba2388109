// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/XmlEscape.h"

#include "text/EightBytes.h"

#include <cstdint>

namespace {

// The entity that stands for `c`, in an attribute value or not; null for a character that
// needs none.
const char* entityOf(char c, bool attribute) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return attribute ? "&quot;" : nullptr;
    default:
        return nullptr;
    }
}

// Whether pugixml writes `c` in an element's text as something else.
bool isEscaped(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == '&' || c == '<' || c == '>';
}

// The first index from `i` on that may need escaping; checked byte by byte by the caller.
std::size_t nextCandidate(std::string_view text, std::size_t i) {
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t x = EightBytes::load(text.data() + i);
        if (const std::uint64_t flagged = EightBytes::below(x, 0x20) | EightBytes::equal(x, '&') |
                                          EightBytes::equal(x, '<') | EightBytes::equal(x, '>'))
            return i + EightBytes::first(flagged);
    }
    while (i < text.size() && !isEscaped(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

} // namespace

void XmlEscape::appendText(std::string& out, std::string_view text) {
    std::size_t done = 0;
    for (std::size_t i = nextCandidate(text, 0); i < text.size(); i = nextCandidate(text, i)) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isEscaped(c)) {
            ++i;
            continue;
        }
        out.append(text, done, i - done);
        if (const char* entity = entityOf(char(c), false)) {
            out += entity;
        } else {
            out += "&#";
            out += char('0' + c / 10);
            out += char('0' + c % 10);
            out += ';';
        }
        done = ++i;
    }
    out.append(text, done);
}

std::string XmlEscape::attributeValue(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (const char* entity = entityOf(c, true)) {
            out += entity;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            out += "&#";
            out += std::to_string(int(c));
            out += ';';
        } else {
            out += c;
        }
    }
    return out;
}
