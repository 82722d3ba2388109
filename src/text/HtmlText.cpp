// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/HtmlText.h"

#include "text/Utf8.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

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

Kind kindOf(const char* name) {
    static const std::unordered_map<std::string_view, Kind> kinds = {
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
    const auto found = kinds.find(name);
    return found == kinds.end() ? Kind::Inline : found->second;
}

bool isCollapsible(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A byte that flowing text copies as it is: no white space, no control character and no lead
// byte of a no-break space.
bool isWordByte(unsigned char c) {
    return c > 0x20 && c != 0xC2;
}

// The value of attribute `name` among a start tag's (name, value, ..., null); empty when
// it is missing or has no value.
std::string_view attributeOf(const xmlChar** attributes, const char* name) {
    for (; attributes && attributes[0]; attributes += 2)
        if (std::strcmp(reinterpret_cast<const char*>(attributes[0]), name) == 0)
            return attributes[1] ? reinterpret_cast<const char*>(attributes[1]) : "";
    return {};
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isCollapsible(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isCollapsible(s.back()))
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

// `text` with every byte that does not belong to a UTF-8 character replaced by U+FFFD, and
// without U+FFFE and U+FFFF, which XML cannot carry. The parser passes bytes of a document
// that is not UTF-8 through as they are.
std::string validUtf8(std::string text) {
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
        if (valid && c.code != 0xFFFE && c.code != 0xFFFF) {
            i += c.length;
            continue;
        }
        out.append(text, copied, i - copied);
        if (!valid)
            out += "\xEF\xBF\xBD";
        i += valid ? c.length : 1;
        copied = i;
    }
    if (copied == 0)
        return text;
    out.append(text, copied, std::string::npos);
    return out;
}

// The text being laid out. Line ends and collapsed spaces are owed until visible text follows,
// so that nothing trails a line and blocks never stack empty lines.
class Layout {
public:
    // Text outside <pre>: runs of white space become one space, no-break spaces stay spaces.
    void flowing(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (isCollapsible(char(c))) {
                m_space = true;
                ++i;
            } else if (c == 0xC2 && i + 1 < text.size() &&
                       static_cast<unsigned char>(text[i + 1]) == 0xA0) {
                settle();
                m_out += ' ';
                i += 2;
            } else if (c >= 0x20) {
                // Words at once: what is owed is settled once, before the first character, and
                // a single space between two words is what collapsing would write anyway.
                std::size_t end = i + 1;
                for (;;) {
                    while (end < text.size() && isWordByte(static_cast<unsigned char>(text[end])))
                        ++end;
                    if (end + 1 < text.size() && text[end] == ' ' &&
                        isWordByte(static_cast<unsigned char>(text[end + 1])))
                        end += 2;
                    else
                        break;
                }
                settle();
                m_out.append(text.substr(i, end - i));
                i = end;
            } else {
                ++i;
            }
        }
    }

    // Text inside <pre>, as it stands.
    void preformatted(std::string_view text) {
        for (const char c : text) {
            if (c == '\n') {
                settle();
                m_out += '\n';
            } else if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
                settle();
                m_out += c;
            }
        }
    }

    // Room for `bytes` of text, about what the markup's text takes.
    void reserve(std::size_t bytes) { m_out.reserve(bytes); }

    // Text of the layout itself (separators, addresses), never collapsed.
    void marker(std::string_view text) {
        settle();
        m_out += text;
    }

    // The marker of a list item, written before the item's first text so that blocks inside
    // the item (a paragraph, a nested list) start on the marker's line. An item that shows
    // nothing shows no marker either.
    void item(std::string marker) {
        if (!m_item.empty()) {
            settle();
            m_breaks = 1;
        }
        m_item = std::move(marker);
    }
    void endItem() {
        m_item.clear();
        breakLines(1);
    }

    // At least `lines` line ends before the next text: 1 starts a line, 2 leaves a blank one.
    void breakLines(int lines) {
        if (!m_item.empty())
            return;
        m_breaks = std::max(m_breaks, lines);
        m_space = false;
    }

    // One more line end, as <br> makes; two in a row leave a blank line.
    void lineBreak() {
        if (!m_item.empty())
            return;
        m_breaks = std::min(m_breaks + 1, 2);
        m_space = false;
    }

    // A space between words unless the line has just started.
    void space() { m_space = true; }

    std::size_t size() const { return m_out.size(); }
    std::string_view since(std::size_t start) const {
        return std::string_view(m_out).substr(start);
    }

    // The text with trailing blanks of lines, blank lines at both ends and runs of blank
    // lines dropped.
    std::string finish() {
        std::string result;
        result.reserve(m_out.size());
        std::size_t blank = 0;
        std::size_t start = 0;
        while (start <= m_out.size()) {
            std::size_t end = m_out.find('\n', start);
            if (end == std::string::npos)
                end = m_out.size();
            std::string_view line = std::string_view(m_out).substr(start, end - start);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            if (line.empty()) {
                ++blank;
            } else {
                if (!result.empty())
                    result.append(blank > 0 ? "\n\n" : "\n");
                else
                    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                        line.remove_prefix(1);
                result += line;
                blank = 0;
            }
            start = end + 1;
        }
        return validUtf8(std::move(result));
    }

private:
    // Writes what is owed before visible text.
    void settle() {
        if (m_out.empty()) {
        } else if (m_breaks > 0) {
            m_out.append(std::size_t(m_breaks), '\n');
        } else if (m_space && m_out.back() != ' ' && m_out.back() != '\n') {
            m_out += ' ';
        }
        m_out += m_item;
        m_item.clear();
        m_breaks = 0;
        m_space = false;
    }

    std::string m_out;
    int m_breaks = 0;
    bool m_space = false;
    // The marker of the list item whose text has not started yet.
    std::string m_item;
};

// Lays out the markup as the parser reads it, element by element (no tree is built: most of
// a tree's cost is its allocations). Elements shown not at all are counted, not laid out.
class Walker {
public:
    explicit Walker(std::size_t markupBytes) { m_layout.reserve(markupBytes); }

    std::string finish() {
        // Markup broken off at its end leaves elements open; of those only a link shows
        // something when it ends.
        while (!m_links.empty()) {
            closeLink(m_links.back());
            m_links.pop_back();
        }
        return m_layout.finish();
    }

    void start(const char* name, const xmlChar** attributes) {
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
            const bool ordered = std::strcmp(name, "ol") == 0;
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
            const std::size_t depth = std::max<std::size_t>(m_lists.size(), 1);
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

    void end(const char* name) {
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

    void text(std::string_view text) {
        // Text outside of every element (a "<" before the first, which the parser reads as
        // text) is kept: it is the owner's.
        if (m_skipped > 0)
            return;
        if (m_preformatted > 0)
            m_layout.preformatted(text);
        else
            m_layout.flowing(text);
    }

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
    void closeLink(const Link& link) {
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

    Layout m_layout;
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

// The walker of the text being parsed on this thread; the parser's callbacks reach it here.
thread_local Walker* t_walker = nullptr;

void onStart(void*, const xmlChar* name, const xmlChar** attributes) {
    t_walker->start(reinterpret_cast<const char*>(name), attributes);
}
void onEnd(void*, const xmlChar* name) {
    t_walker->end(reinterpret_cast<const char*>(name));
}
void onText(void*, const xmlChar* text, int length) {
    t_walker->text(std::string_view(reinterpret_cast<const char*>(text), std::size_t(length)));
}

struct ContextFree {
    void operator()(htmlParserCtxtPtr context) const { htmlFreeParserCtxt(context); }
};

// A parser that calls the walker and builds nothing: comments, the document type, blanks the
// parser finds ignorable (as a tree would leave them out) and errors go nowhere.
htmlParserCtxtPtr newContext() {
    htmlParserCtxtPtr context = htmlNewParserCtxt();
    if (!context)
        return nullptr;
    xmlSAXHandler* sax = context->sax;
    std::memset(sax, 0, sizeof *sax);
    sax->startElement = onStart;
    sax->endElement = onEnd;
    sax->characters = onText;
    sax->cdataBlock = onText;
    sax->initialized = 1;
    return context;
}

struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

} // namespace

std::string HtmlText::toPlainText(std::string_view html) {
    // libxml2 sets up its tables once; parsing on several threads is safe after that.
    static const bool initialized = (xmlInitParser(), true);
    (void)initialized;
    if (html.empty() || html.size() > std::size_t(INT_MAX))
        return {};
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT;
    // One parser per thread, reset for every text: setting one up costs more than most
    // descriptions take to parse.
    thread_local const std::unique_ptr<htmlParserCtxt, ContextFree> context(newContext());
    if (!context)
        return {};
    Walker walker(html.size());
    t_walker = &walker;
    // Nothing is built; a document, should the parser make one all the same, is freed.
    const std::unique_ptr<xmlDoc, DocumentFree> document(htmlCtxtReadMemory(
        context.get(), html.data(), int(html.size()), nullptr, "UTF-8", options));
    t_walker = nullptr;
    return walker.finish();
}
