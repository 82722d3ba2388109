// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary markup to both readings of a description: whatever the quick reading of
// plain markup reads must come out as the HTML parser's text, byte for byte.

#include "text/HtmlParser.h"
#include "text/HtmlWalker.h"
#include "text/SimpleMarkup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    HtmlWalker quick(size);
    if (!SimpleMarkup::read(html, quick))
        return 0;
    HtmlWalker parsed(size);
    if (!HtmlParser::read(html, parsed))
        return 0;
    const std::string quickText = quick.finish(false);
    const std::string parsedText = parsed.finish();
    if (quickText != parsedText) {
        std::fprintf(stderr, "quick:  \"%s\"\nparser: \"%s\"\n", quickText.c_str(),
                     parsedText.c_str());
        std::abort();
    }
    return 0;
}
