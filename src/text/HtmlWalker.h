// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/TextLayout.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Lays out a description's markup as plain text, element by element as a reader of the markup
// meets them (no tree is built: most of a tree's cost is its allocations). Elements shown not
// at all are counted, not laid out. See HtmlText for the layout.
class HtmlWalker {
public:
    // Room for the text of `markupBytes` of markup.
    explicit HtmlWalker(std::size_t markupBytes);

    // The text laid out, with elements the markup left open closed; see TextLayout::finish.
    std::string finish(bool repair = true);
    // Element `name` (lower case) starts; `attributes` are (name, value, ..., null), or null.
    void start(const char* name, const char* const* attributes);
    // Element `name` ends.
    void end(const char* name);
    // Character data, in pieces of any size that do not split a character.
    void text(std::string_view text);

private:
    struct List {
        bool ordered;
        long number;
    };
    struct Link {
        // The depth of its element, to know its end by.
        int depth;
        std::size_t start;
        std::string address;
    };

    // Shows a link's address after its text, unless the text shows it already or the
    // address leads nowhere outside the page.
    void closeLink(const Link& link);

    TextLayout m_layout;
    std::vector<List> m_lists;
    // Per table row being laid out: the length of the text before it.
    std::vector<std::size_t> m_rows;
    std::vector<Link> m_links;
    int m_preformatted = 0;
    // Elements open, not counting those inside a skipped one.
    int m_depth = 0;
    // Elements open from the outermost skipped one in; 0 outside of any.
    int m_skipped = 0;
};
