// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/SimpleMarkup.h"

#include "text/EightBytes.h"
#include "text/HtmlWalker.h"
#include "text/Utf8.h"

#include <libxml/HTMLparser.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// An element this reading knows: its name, whether it never has content (it ends as it
// starts), and the elements its start closes when one of them is the innermost open, as the
// parser closes them (a <p> ends a paragraph left open, a <td> the cell before it).
struct Element {
    // Null-terminated, for the walker.
    std::string_view name;
    bool empty;
    const char* closes;
};

// The common elements of descriptions. Any other one, and the elements the parser treats
// apart (html, head, body, scripts, styles, <pre>, forms), are declined.
constexpr std::array kElements = {
    Element{"a", false, "a"},
    Element{"b", false, ""},
    Element{"i", false, ""},
    Element{"u", false, ""},
    Element{"s", false, ""},
    Element{"strike", false, ""},
    Element{"strong", false, ""},
    Element{"em", false, ""},
    Element{"span", false, ""},
    Element{"font", false, ""},
    Element{"small", false, ""},
    Element{"big", false, ""},
    Element{"sub", false, ""},
    Element{"sup", false, ""},
    Element{"tt", false, ""},
    Element{"p", false, "b i u s strike small big tt p h1 h2 h3 h4 h5 h6"},
    Element{"div", false, "p"},
    Element{"center", false, "b i font p"},
    Element{"blockquote", false, "p"},
    Element{"ul", false, "p ol"},
    Element{"ol", false, "p ul"},
    Element{"li", false, "p li h1 h2 h3 h4 h5 h6"},
    Element{"h1", false, "p"},
    Element{"h2", false, "p"},
    Element{"h3", false, "p"},
    Element{"h4", false, "p"},
    Element{"h5", false, "p"},
    Element{"h6", false, "p"},
    Element{"table", false, "a p h1 h2 h3 h4 h5 h6"},
    Element{"tr", false, "p tr td th"},
    Element{"td", false, "a b i u span font p td th"},
    Element{"th", false, "a b i u span font p td th"},
    Element{"br", true, ""},
    Element{"img", true, ""},
    Element{"hr", true, "p"},
};
static_assert(kElements.size() <= 64, "the elements a start closes are one bit each");

// The index of element `name` (lower case), or -1.
int indexOf(std::string_view name) {
    for (std::size_t i = 0; i < kElements.size(); ++i)
        if (name == kElements[i].name)
            return int(i);
    return -1;
}

// Per element, one bit for each element its start closes.
const std::array<std::uint64_t, kElements.size()>& closings() {
    static const auto masks = [] {
        std::array<std::uint64_t, kElements.size()> result{};
        for (std::size_t i = 0; i < kElements.size(); ++i) {
            std::string_view names = kElements[i].closes;
            while (!names.empty()) {
                const std::size_t end = std::min(names.find(' '), names.size());
                result[i] |= std::uint64_t(1) << indexOf(names.substr(0, end));
                names.remove_prefix(std::min(end + 1, names.size()));
            }
        }
        return result;
    }();
    return masks;
}

// The elements the parser implies around the first markup: html and body, then a paragraph
// when that markup is text.
constexpr int kHtml = -2;
constexpr int kBody = -3;
constexpr int kParagraph = 15;
static_assert(kElements[kParagraph].name == "p");

// Nesting this reading follows; deeper markup is declined.
constexpr std::size_t kDeepest = 64;
// Attributes of one element this reading passes on; more are declined.
constexpr std::size_t kMostAttributes = 16;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A character the parser passes on as it stands: no control character but tab and line
// feed (a carriage return it may rewrite), and none that XML cannot carry.
bool isPlainCharacter(char32_t c) {
    return c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0xD800) ||
           (c >= 0xE000 && c < 0xFFFE) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The bytes that are text as they stand, one look-up a byte: printable ASCII but the two
// that begin markup.
constexpr auto kPlainText = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c)
        plain[std::size_t(c)] = c != '<' && c != '&';
    return plain;
}();

// The bytes of eight that are not plain text (see kPlainText), tested at once: most of a
// description is plain.
std::uint64_t notPlainText(std::uint64_t x) {
    return EightBytes::fromDel(x) | EightBytes::below(x, 0x20) | EightBytes::equal(x, '<') |
           EightBytes::equal(x, '&');
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

class Reader {
public:
    Reader(std::string_view html, HtmlWalker& walker) : m_html(html), m_walker(walker) {}

    bool read() {
        // The parser passes over blanks before the first markup.
        while (m_at < m_html.size() && isBlank(m_html[m_at]))
            ++m_at;
        while (m_at < m_html.size()) {
            const char c = m_html[m_at];
            if (!(c == '<' ? tag() : c == '&' ? reference() : text()))
                return false;
        }
        // Elements left open end with the markup, the implied ones too.
        while (m_depth > 0)
            m_walker.end(nameOf(m_open[--m_depth]));
        return true;
    }

private:
    static const char* nameOf(int element) {
        return element == kHtml   ? "html"
               : element == kBody ? "body"
                                  : kElements[std::size_t(element)].name.data();
    }

    bool open(int element) {
        if (m_depth == kDeepest)
            return false;
        m_open[m_depth++] = element;
        return true;
    }

    // The html and body elements the parser implies before the first markup.
    bool begin() {
        if (m_depth > 0)
            return true;
        m_walker.start("html", nullptr);
        m_walker.start("body", nullptr);
        return open(kHtml) && open(kBody);
    }

    // Before character data: text that comes before any element is set in a paragraph.
    bool beforeText() {
        if (m_depth > 0)
            return true;
        if (!begin())
            return false;
        m_walker.start("p", nullptr);
        return open(kParagraph);
    }

    bool text() {
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_html.data());
        const std::size_t from = m_at;
        std::size_t i = m_at;
        while (i < m_html.size()) {
            for (; i + 8 <= m_html.size(); i += 8) {
                if (const std::uint64_t flagged =
                        notPlainText(EightBytes::load(m_html.data() + i))) {
                    i += EightBytes::first(flagged);
                    break;
                }
            }
            if (i == m_html.size())
                break;
            if (kPlainText[bytes[i]]) {
                ++i;
                continue;
            }
            if (m_html[i] == '<' || m_html[i] == '&')
                break;
            const Utf8::Character c = Utf8::at(bytes, m_html.size(), i);
            if (c.length == 0 || !isPlainCharacter(c.code))
                return false;
            i += c.length;
        }
        m_at = i;
        if (!beforeText())
            return false;
        m_walker.text(m_html.substr(from, i - from));
        return true;
    }

    // "&name;" of an entity the parser knows, or "&#digits;", "&#xhex;" of a plain character.
    bool reference() {
        std::size_t i = m_at + 1;
        char32_t code = 0;
        if (i < m_html.size() && m_html[i] == '#') {
            ++i;
            const bool hex = i < m_html.size() && m_html[i] == 'x';
            if (hex)
                ++i;
            const std::size_t digits = i;
            for (; i < m_html.size() && i - digits < 7; ++i) {
                const char c = lower(m_html[i]);
                if (isDigit(c))
                    code = code * (hex ? 16 : 10) + char32_t(c - '0');
                else if (hex && c >= 'a' && c <= 'f')
                    code = code * 16 + char32_t(c - 'a' + 10);
                else
                    break;
            }
            if (i == digits || !isPlainCharacter(code))
                return false;
        } else {
            const std::size_t name = i;
            while (i < m_html.size() && i - name < 10 &&
                   (isLetter(m_html[i]) || isDigit(m_html[i])))
                ++i;
            if (i == name || !isLetter(m_html[name]))
                return false;
            const std::string entity(m_html.substr(name, i - name));
            const htmlEntityDesc* known =
                htmlEntityLookup(reinterpret_cast<const xmlChar*>(entity.c_str()));
            if (!known || !isPlainCharacter(known->value))
                return false;
            code = known->value;
        }
        if (i >= m_html.size() || m_html[i] != ';')
            return false;
        m_at = i + 1;
        m_character.clear();
        appendUtf8(m_character, code);
        if (!beforeText())
            return false;
        m_walker.text(m_character);
        return true;
    }

    // The element whose lower-case name starts at `i`, and where the name ends; -1 when
    // there is no name there or the element is not one this reading knows.
    int elementAt(std::size_t& i) {
        if (i >= m_html.size() || !isLetter(m_html[i]))
            return -1;
        m_name.clear();
        while (i < m_html.size() && (isLetter(m_html[i]) || isDigit(m_html[i])) &&
               m_name.size() < 16)
            m_name += lower(m_html[i++]);
        return indexOf(m_name);
    }

    bool tag() {
        std::size_t i = m_at + 1;
        if (i < m_html.size() && m_html[i] == '/')
            return endTag(i + 1);
        const int element = elementAt(i);
        if (element < 0)
            return false;
        std::size_t count = 0;
        bool closed = false;
        for (;;) {
            const std::size_t blanks = i;
            while (i < m_html.size() && isBlank(m_html[i]))
                ++i;
            if (i >= m_html.size())
                return false;
            if (m_html[i] == '>') {
                ++i;
                break;
            }
            if (m_html.substr(i, 2) == "/>") {
                i += 2;
                closed = true;
                break;
            }
            if (i == blanks || count == kMostAttributes || !attribute(i, count))
                return false;
            ++count;
        }
        m_at = i;

        const auto& closes = closings()[std::size_t(element)];
        while (m_depth > 0 && m_open[m_depth - 1] >= 0 && (closes >> m_open[m_depth - 1] & 1) != 0)
            m_walker.end(nameOf(m_open[--m_depth]));
        if (!begin())
            return false;
        for (std::size_t k = 0; k < 2 * count; ++k)
            m_attributes[k] = m_values[k].c_str();
        m_attributes[2 * count] = nullptr;
        m_walker.start(nameOf(element), count > 0 ? m_attributes.data() : nullptr);
        if (closed || kElements[std::size_t(element)].empty) {
            m_walker.end(nameOf(element));
            return true;
        }
        return open(element);
    }

    // name="value" or name='value' at `i`, without references in the value, as attribute
    // number `count`.
    bool attribute(std::size_t& i, std::size_t count) {
        std::string& name = m_values[2 * count];
        std::string& value = m_values[2 * count + 1];
        name.clear();
        if (i >= m_html.size() || !isLetter(m_html[i]))
            return false;
        while (i < m_html.size() && (isLetter(m_html[i]) || isDigit(m_html[i]) || m_html[i] == '-'))
            name += lower(m_html[i++]);
        if (m_html.substr(i, 1) != "=" || i + 1 >= m_html.size() ||
            (m_html[i + 1] != '"' && m_html[i + 1] != '\''))
            return false;
        const std::size_t start = i + 2;
        const std::size_t end = m_html.find(m_html[i + 1], start);
        if (end == std::string_view::npos)
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_html.data());
        for (std::size_t k = start; k < end;) {
            const Utf8::Character c = Utf8::at(bytes, end, k);
            if (c.length == 0 || !isPlainCharacter(c.code) || c.code == '&')
                return false;
            k += c.length;
        }
        value.assign(m_html.substr(start, end - start));
        i = end + 1;
        return true;
    }

    // "</name>" of the innermost element open.
    bool endTag(std::size_t i) {
        const int element = elementAt(i);
        if (element < 0 || i >= m_html.size() || m_html[i] != '>' || m_depth == 0 ||
            m_open[m_depth - 1] != element)
            return false;
        m_at = i + 1;
        --m_depth;
        m_walker.end(nameOf(element));
        return true;
    }

    std::string_view m_html;
    HtmlWalker& m_walker;
    std::size_t m_at = 0;
    // The elements open, outermost first, the implied ones included.
    std::array<int, kDeepest> m_open{};
    std::size_t m_depth = 0;
    // The attributes of the start tag being read: names and values in turn.
    std::array<std::string, 2 * kMostAttributes> m_values;
    std::array<const char*, 2 * kMostAttributes + 1> m_attributes{};
    std::string m_name;
    std::string m_character;
};

} // namespace

bool SimpleMarkup::read(std::string_view html, HtmlWalker& walker) {
    return Reader(html, walker).read();
}
