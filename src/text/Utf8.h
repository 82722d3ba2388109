// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

// UTF-8 as XML and the rest of the program read it: one decoder for the check of a document
// before it is parsed and for the repair of the HTML parser's output, so that both agree on
// what is a character.
namespace Utf8 {

// A character read from UTF-8 bytes.
struct Character {
    // Its code point; 0 when `length` is 0.
    char32_t code = 0;
    // Its bytes; 0 when the bytes there are no UTF-8 character: a stray continuation byte, a
    // lead byte without its continuations, an overlong form, a surrogate or a value past
    // U+10FFFF.
    std::size_t length = 0;
};

// The character that starts at `i` of the `size` bytes at `text` (i < size).
inline Character at(const unsigned char* text, std::size_t size, std::size_t i) {
    const unsigned char b0 = text[i];
    if (b0 < 0x80)
        return {b0, 1};
    const auto continues = [&](std::size_t k) { return (text[i + k] & 0xC0) == 0x80; };
    if (b0 < 0xC2 || b0 > 0xF4)
        return {};
    if (b0 < 0xE0) {
        if (i + 1 >= size || !continues(1))
            return {};
        return {char32_t(b0 & 0x1F) << 6 | char32_t(text[i + 1] & 0x3F), 2};
    }
    const unsigned char b1 = text[i + 1 < size ? i + 1 : i];
    if (b0 < 0xF0) {
        // No overlong forms below U+0800, no surrogates.
        const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = b0 == 0xED ? 0x9F : 0xBF;
        if (i + 2 >= size || b1 < low || b1 > high || !continues(2))
            return {};
        return {char32_t(b0 & 0x0F) << 12 | char32_t(b1 & 0x3F) << 6 | char32_t(text[i + 2] & 0x3F),
                3};
    }
    // No overlong forms below U+10000, nothing past U+10FFFF.
    const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = b0 == 0xF4 ? 0x8F : 0xBF;
    if (i + 3 >= size || b1 < low || b1 > high || !continues(2) || !continues(3))
        return {};
    return {char32_t(b0 & 0x07) << 18 | char32_t(b1 & 0x3F) << 12 |
                char32_t(text[i + 2] & 0x3F) << 6 | char32_t(text[i + 3] & 0x3F),
            4};
}

// `text` with every byte that does not belong to a UTF-8 character replaced by U+FFFD, and
// without U+FFFE and U+FFFF, which XML cannot carry: what a parser that passes such bytes
// through gives is made fit for a part.
std::string repaired(std::string text);

} // namespace Utf8
