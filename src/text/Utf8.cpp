// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Utf8.h"

#include <cstdint>
#include <cstring>

namespace Utf8 {

// Copies into `out` only once a bad byte or U+FFFE/U+FFFF turns up; `copied` marks where the
// untouched run that `out` still lacks begins, and each fault appends that run first.
std::string repaired(std::string text) {
    std::string out;
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Most text is ASCII: eight bytes at a time while it is.
        if (i + 8 <= text.size()) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, text.data() + i, 8);
            if ((eight & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        const Utf8::Character c =
            Utf8::at(reinterpret_cast<const unsigned char*>(text.data()), text.size(), i);
        const bool valid = c.length > 0;
        // U+FFFE and U+FFFF decode fine, so they are dropped with no replacement, unlike invalid
        // bytes.
        if (valid && c.code != 0xFFFE && c.code != 0xFFFF) {
            i += c.length;
            continue;
        }
        out.append(text, copied, i - copied);
        if (!valid)
            out += "\xEF\xBF\xBD";
        // A fault skips one byte only, so "\xE2A" gives U+FFFD then "A": the bytes after a broken
        // lead are read again.
        i += valid ? c.length : 1;
        copied = i;
    }
    // `copied` grows past 0 at the first fault, so 0 means nothing changed.
    if (copied == 0)
        return text;
    out.append(text, copied, std::string::npos);
    return out;
}

} // namespace Utf8
