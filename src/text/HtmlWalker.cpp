// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/HtmlWalker.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

// The deepest list level whose items are indented further than the level above.
constexpr std::size_t kDeepestIndent = 5;

// How an element shapes the text around it.
enum class Kind {
    Inline,    // flows with the text (b, span, unknown elements)
    Skipped,   // not shown at all, nor anything inside it
    Line,      // starts and ends on a line of its own
    Paragraph, // stands apart by a blank line
    Break,     // <br>
    Rule,      // <hr>
    List,
    Item,
    Row,
    Cell,
    Definition, // <dd>, indented under its term
    Link,
    Preformatted,
};

// The elements that are not laid out inline.
struct KnownKind {
    const char* name;
    Kind kind;
};
constexpr KnownKind kKinds[] = {
    {"script", Kind::Skipped},
    {"style", Kind::Skipped},
    {"head", Kind::Skipped},
    {"title", Kind::Skipped},
    {"img", Kind::Skipped},
    {"object", Kind::Skipped},
    {"embed", Kind::Skipped},
    {"iframe", Kind::Skipped},
    {"svg", Kind::Skipped},
    {"template", Kind::Skipped},
    {"map", Kind::Skipped},
    {"audio", Kind::Skipped},
    {"video", Kind::Skipped},
    {"canvas", Kind::Skipped},
    {"select", Kind::Skipped},
    {"button", Kind::Skipped},
    {"input", Kind::Skipped},
    {"div", Kind::Line},
    {"section", Kind::Line},
    {"article", Kind::Line},
    {"header", Kind::Line},
    {"footer", Kind::Line},
    {"nav", Kind::Line},
    {"aside", Kind::Line},
    {"main", Kind::Line},
    {"center", Kind::Line},
    {"form", Kind::Line},
    {"table", Kind::Line},
    {"caption", Kind::Line},
    {"dt", Kind::Line},
    {"details", Kind::Line},
    {"summary", Kind::Line},
    {"figcaption", Kind::Line},
    {"address", Kind::Line},
    {"p", Kind::Paragraph},
    {"h1", Kind::Paragraph},
    {"h2", Kind::Paragraph},
    {"h3", Kind::Paragraph},
    {"h4", Kind::Paragraph},
    {"h5", Kind::Paragraph},
    {"h6", Kind::Paragraph},
    {"blockquote", Kind::Paragraph},
    {"dl", Kind::Paragraph},
    {"figure", Kind::Paragraph},
    {"fieldset", Kind::Paragraph},
    {"br", Kind::Break},
    {"hr", Kind::Rule},
    {"ul", Kind::List},
    {"ol", Kind::List},
    {"menu", Kind::List},
    {"dir", Kind::List},
    {"li", Kind::Item},
    {"tr", Kind::Row},
    {"td", Kind::Cell},
    {"th", Kind::Cell},
    {"dd", Kind::Definition},
    {"a", Kind::Link},
    {"pre", Kind::Preformatted},
    {"listing", Kind::Preformatted},
    {"xmp", Kind::Preformatted},
    {"plaintext", Kind::Preformatted},
    {"textarea", Kind::Preformatted},
};

// Whether two short names are the same, compared here rather than by a call for each.
bool sameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Asked for every tag of every description: looked up by the first letter (the parser's names
// are lower case), then among the few names that start with it.
Kind kindOf(const char* name) {
    static const auto byLetter = [] {
        std::array<std::vector<KnownKind>, 26> table;
        for (const KnownKind& k : kKinds)
            table[std::size_t(k.name[0] - 'a')].push_back(k);
        return table;
    }();
    if (name[0] < 'a' || name[0] > 'z')
        return Kind::Inline;
    for (const KnownKind& k : byLetter[std::size_t(name[0] - 'a')])
        if (sameName(k.name, name))
            return k.kind;
    return Kind::Inline;
}

// The value of attribute `name` among a start tag's (name, value, ..., null); empty when
// it is missing or has no value.
std::string_view attributeOf(const char* const* attributes, const char* name) {
    for (; attributes && attributes[0]; attributes += 2)
        if (sameName(attributes[0], name))
            return attributes[1] ? attributes[1] : "";
    return {};
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && TextLayout::isCollapsible(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && TextLayout::isCollapsible(s.back()))
        s.remove_suffix(1);
    return s;
}

// An address as a reader compares it with a link's text: "https://example.com/" shows as
// "example.com", "mailto:a@b.c" as "a@b.c".
std::string_view shownAddress(std::string_view address) {
    for (const std::string_view scheme : {"mailto:", "http://", "https://"})
        if (address.size() >= scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), address.begin(),
                       [](char a, char b) { return std::tolower(a) == b; })) {
            address.remove_prefix(scheme.size());
            break;
        }
    if (address.size() > 4 && address.substr(0, 4) == "www.")
        address.remove_prefix(4);
    while (!address.empty() && address.back() == '/')
        address.remove_suffix(1);
    return address;
}

} // namespace

HtmlWalker::HtmlWalker(std::size_t markupBytes) {
    m_layout.reserve(markupBytes);
}

std::string HtmlWalker::finish(bool repair) {
    // Markup broken off at its end leaves elements open; of those only a link shows
    // something when it ends.
    while (!m_links.empty()) {
        closeLink(m_links.back());
        m_links.pop_back();
    }
    return m_layout.finish(repair);
}

void HtmlWalker::start(const char* name, const char* const* attributes) {
    if (m_skipped > 0) {
        ++m_skipped;
        return;
    }
    ++m_depth;
    const Kind kind = kindOf(name);
    switch (kind) {
    case Kind::Skipped:
        --m_depth;
        m_skipped = 1;
        return;
    case Kind::Inline:
        break;
    case Kind::Line:
        m_layout.breakLines(1);
        break;
    case Kind::Paragraph:
        m_layout.breakLines(2);
        break;
    case Kind::Break:
        m_layout.lineBreak();
        break;
    case Kind::Rule:
        m_layout.breakLines(2);
        break;
    case Kind::List: {
        m_layout.breakLines(m_lists.empty() ? 2 : 1);
        const bool ordered = sameName(name, "ol");
        long first = 1;
        if (ordered) {
            const std::string_view start = trimmed(attributeOf(attributes, "start"));
            long parsed = 0;
            const auto [end, error] =
                std::from_chars(start.data(), start.data() + start.size(), parsed);
            if (error == std::errc() && end == start.data() + start.size() && !start.empty() &&
                parsed > -1000000 && parsed < 1000000)
                first = parsed;
        }
        m_lists.push_back({ordered, first});
        break;
    }
    case Kind::Item: {
        m_layout.breakLines(1);
        // Indented by two spaces a level down to a few levels, and no further: a hostile
        // nesting thousands deep would otherwise write each item's indent, and the text
        // would grow with the square of the description.
        const std::size_t depth = std::clamp<std::size_t>(m_lists.size(), 1, kDeepestIndent);
        std::string marker(2 * (depth - 1), ' ');
        if (!m_lists.empty() && m_lists.back().ordered)
            marker += std::to_string(m_lists.back().number++) + ". ";
        else
            marker += "- ";
        m_layout.item(std::move(marker));
        break;
    }
    case Kind::Row:
        m_layout.breakLines(1);
        m_rows.push_back(m_layout.size());
        break;
    case Kind::Cell:
        // Cells are joined only after one that showed text on this row, and an empty
        // cell adds no second separator.
        m_layout.space();
        if (!m_rows.empty() && m_layout.size() > m_rows.back() &&
            !m_layout.since(m_layout.size() - std::min<std::size_t>(m_layout.size(), 2))
                 .starts_with("| "))
            m_layout.marker("| ");
        break;
    case Kind::Definition:
        m_layout.breakLines(1);
        m_layout.item("  ");
        break;
    case Kind::Link:
        m_links.push_back(
            {m_depth, m_layout.size(), std::string(trimmed(attributeOf(attributes, "href")))});
        break;
    case Kind::Preformatted:
        m_layout.breakLines(2);
        ++m_preformatted;
        break;
    }
}

void HtmlWalker::end(const char* name) {
    if (m_skipped > 0) {
        --m_skipped;
        return;
    }
    const Kind kind = kindOf(name);
    switch (kind) {
    case Kind::Inline:
    case Kind::Skipped:
    case Kind::Break:
        break;
    case Kind::Line:
        m_layout.breakLines(1);
        break;
    case Kind::Item:
    case Kind::Definition:
        m_layout.endItem();
        break;
    case Kind::Paragraph:
    case Kind::Rule:
        m_layout.breakLines(2);
        break;
    case Kind::List:
        if (!m_lists.empty())
            m_lists.pop_back();
        m_layout.breakLines(m_lists.empty() ? 2 : 1);
        break;
    case Kind::Row:
        if (!m_rows.empty())
            m_rows.pop_back();
        m_layout.breakLines(1);
        break;
    case Kind::Cell:
        m_layout.space();
        break;
    case Kind::Link:
        if (!m_links.empty() && m_links.back().depth == m_depth) {
            closeLink(m_links.back());
            m_links.pop_back();
        }
        break;
    case Kind::Preformatted:
        if (m_preformatted > 0)
            --m_preformatted;
        m_layout.breakLines(2);
        break;
    }
    if (m_depth > 0)
        --m_depth;
}

void HtmlWalker::text(std::string_view text) {
    // Text outside of every element (a "<" before the first, which the parser reads as
    // text) is kept: it is the owner's.
    if (m_skipped > 0)
        return;
    if (m_preformatted > 0)
        m_layout.preformatted(text);
    else
        m_layout.flowing(text);
}

// Shows a link's address after its text, unless the text shows it already or the
// address leads nowhere outside the page.
void HtmlWalker::closeLink(const Link& link) {
    const std::string_view address = link.address;
    if (address.empty() || address.front() == '#' || address.rfind("javascript:", 0) == 0)
        return;
    const std::string_view text = trimmed(m_layout.since(link.start));
    if (shownAddress(text) == shownAddress(address))
        return;
    m_layout.space();
    if (text.empty()) {
        m_layout.marker(address);
    } else {
        m_layout.marker("(");
        m_layout.marker(address);
        m_layout.marker(")");
    }
}
