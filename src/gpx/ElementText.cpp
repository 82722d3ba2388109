// SPDX-License-Identifier: GPL-3.0-or-later
#include "gpx/ElementText.h"

#include "text/EightBytes.h"

#include <cstdint>

namespace {

// Whether pugixml writes `c` in an element's text as something else.
bool isEscaped(unsigned char c) {
    // Tab, newline and carriage return are written as they are; other bytes below 0x20 become
    // numeric references.
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == '&' || c == '<' || c == '>';
}

// The first index from `i` on that may need escaping; checked byte by byte by the caller.
std::size_t nextCandidate(std::string_view text, std::size_t i) {
    // Tests eight bytes at a time. below() also flags tab, newline and carriage return, so the
    // caller checks the byte again.
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t x = EightBytes::load(text.data() + i);
        if (const std::uint64_t flagged = EightBytes::below(x, 0x20) | EightBytes::equal(x, '&') |
                                          EightBytes::equal(x, '<') | EightBytes::equal(x, '>'))
            return i + EightBytes::first(flagged);
    }
    // The last bytes, fewer than eight, are checked one by one.
    while (i < text.size() && !isEscaped(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

} // namespace

void ElementText::append(std::string& out, std::string_view text) {
    std::size_t done = 0;
    for (std::size_t i = nextCandidate(text, 0); i < text.size(); i = nextCandidate(text, i)) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A tab, newline or carriage return flagged by the fast scan is kept, and the scan goes on
        // after it.
        if (!isEscaped(c)) {
            ++i;
            continue;
        }
        // The unescaped run since the last escape is copied in one append.
        out.append(text, done, i - done);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        // Such a byte is below 0x20, so two digits always suffice: 27 gives "&#27;".
        default:
            out += "&#";
            out += char('0' + c / 10);
            out += char('0' + c % 10);
            out += ';';
        }
        done = ++i;
    }
    // The tail after the last escape, or the whole text when nothing needed escaping.
    out.append(text, done);
}
