// SPDX-License-Identifier: GPL-3.0-or-later
// The quick reading of plain markup must lay out every description it reads exactly as the
// HTML parser's reading does, and must decline what it is not sure of.

#include "text/SimpleMarkup.h"
#include "text/HtmlParser.h"
#include "text/HtmlWalker.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The text of the quick reading; nothing when it declines.
std::optional<std::string> quickText(const std::string& html) {
    HtmlWalker walker(html.size());
    if (!SimpleMarkup::read(html, walker))
        return std::nullopt;
    // Unrepaired, as it is used: what it reads needs no repair.
    return walker.finish(false);
}

std::string parsedText(const std::string& html) {
    HtmlWalker walker(html.size());
    EXPECT_TRUE(HtmlParser::read(html, walker));
    return walker.finish();
}

// Every element the quick reading knows, with the attributes the layout reads.
const std::vector<std::string> kKnown = {
    "a href=\"https://example.com/x\"",
    "b",
    "i",
    "u",
    "s",
    "strike",
    "strong",
    "em",
    "span",
    "font color='red'",
    "small",
    "big",
    "sub",
    "sup",
    "tt",
    "p",
    "div",
    "center",
    "blockquote",
    "ul",
    "ol start=\"3\"",
    "li",
    "h1",
    "h2",
    "h3",
    "h4",
    "h5",
    "h6",
    "table",
    "tr",
    "td",
    "th",
    "br",
    "img src=\"x.jpg\" /",
    "hr",
};

std::string nameOf(const std::string& tag) {
    return tag.substr(0, tag.find_first_of(" /"));
}

} // namespace

// Each pair of elements, one opened inside the other, one after the other, or left open: the
// parser closes some on its own (a paragraph at a list, a cell at the next), and implies a
// paragraph around text that comes first.
TEST(SimpleMarkup, EveryPairOfElementsIsLaidOutAsTheParserLaysItOut) {
    for (const std::string& outer : kKnown)
        for (const std::string& inner : kKnown) {
            const std::string o = nameOf(outer);
            const std::string i = nameOf(inner);
            const std::string templates[] = {
                "<" + outer + ">a<" + inner + ">b",
                "x <" + outer + ">a <" + inner + ">b</" + i + "> c</" + o + "> d",
                "<" + outer + ">a</" + o + "> <" + inner + ">b</" + i + ">c",
                "first<" + outer + "><" + inner + "/>last",
            };
            for (const std::string& html : templates) {
                SCOPED_TRACE(html);
                const std::optional<std::string> quick = quickText(html);
                if (quick) {
                    EXPECT_EQ(*quick, parsedText(html));
                }
            }
            // Markup left open is always read quickly.
            EXPECT_TRUE(quickText(templates[0])) << templates[0];
        }
}

// Descriptions as owners write them, all read quickly and to the parser's text.
TEST(SimpleMarkup, CommonDescriptionsAreReadQuicklyToTheSameText) {
    const std::string cases[] = {
        "A small box under a rock. <p>Le sentier est étroit – prévoyez de bonnes "
        "chaussures.</p> <b>Achtung:</b> Im Winter nicht geräumt. <img src=\"http://img/1.jpg\" "
        "/><br /> Please rehide the cache. Ñandú, Łódź, 東京 ✓",
        "<p><strong>Welcome!</strong></p>\n<p>Parking at N 47&deg; 22.100&nbsp;E 008&deg; "
        "32.500.</p>\n<ul>\n<li>Bring a pen</li>\n<li>Mind the <em>muggles</em> &amp; "
        "dogs</li>\n</ul>\n<p><a href=\"https://example.com/geo\">Geo page</a> &lt;3</p>",
        "<div style=\"text-align:center\"><font size=\"4\" color='#008000'>Gr&uuml;&szlig;e "
        "aus K&ouml;ln</font></div><hr /><ol start=\"2\"><li>one</li><li>two</li></ol>",
        "<table border=\"1\"><tr><th>Stage</th><th>Hint</th></tr><tr><td>1</td><td>Bench "
        "&#8211; 12&#x2009;m north</td></tr></table><h2>Log</h2><p>Thanks&#33;</p>",
        "<p>One<p>Two<br>Three<li>Four",
        "Text only, with   runs\tof\nwhite space and &quot;quotes&quot;.",
        "<a href='mailto:owner@example.com'>owner@example.com</a> and <a href=\"#top\">top</a>",
        "<center><b>Bold <i>and italic</i> text",
        "   ",
    };
    for (const std::string& html : cases) {
        SCOPED_TRACE(html);
        const std::optional<std::string> quick = quickText(html);
        ASSERT_TRUE(quick);
        EXPECT_EQ(*quick, parsedText(html));
    }
}

// What the quick reading is not sure of is left to the parser.
TEST(SimpleMarkup, DeclinesMarkupItIsNotSureOf) {
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "<span>";
    const std::string cases[] = {
        "a<!-- comment -->b",
        "<pre>  kept  </pre>",
        "<script>x()</script>y",
        "<b><i>x</b>y</i>",
        "a</b>",
        "<br>a</br>",
        "a\r\nb",
        "a &foo; b",
        "a & b",
        "a <3 b",
        "&#0;",
        "&#x110000;",
        "&#128;",
        "<a href=x>t</a>",
        "<a href=\"a&amp;b\">t</a>",
        "<p class = 'x'>t</p>",
        "<unknown>t</unknown>",
        "<html><body>t</body></html>",
        "caf\xE9",
        "a\xEF\xBF\xBF",
        std::string("a\0b", 3),
        deep,
        // The same inside runs of text long enough to be looked at eight bytes at a time.
        "a longer line of text\r\nwith a carriage return",
        "a longer text with caf\xE9 in it",
        "a longer text with a \x7F in the middle",
        "a longer text with a \x01 in the middle",
    };
    for (const std::string& html : cases)
        EXPECT_FALSE(quickText(html)) << html;
}

// Random markup from the pieces descriptions are made of, mostly nested as written (an
// element closed is the innermost open), sometimes not: whatever the quick reading reads comes
// out as the parser's text.
TEST(SimpleMarkup, RandomMarkupItReadsGivesTheParsersText) {
    const std::vector<std::string> texts = {"word",
                                            " ",
                                            "  ",
                                            "\n",
                                            "\t",
                                            "é",
                                            "東",
                                            "&amp;",
                                            "&nbsp;",
                                            "&#39;",
                                            "&#x263A;",
                                            "&lt;",
                                            "\xC2\xA0",
                                            ".",
                                            "https://example.com/x",
                                            "example.com/x",
                                            "\r",
                                            "\x1F",
                                            "\x7F"};
    std::mt19937 random(20261214);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    int read = 0;
    const int inputs = 50000;
    for (int n = 0; n < inputs; ++n) {
        std::string html;
        std::vector<std::string> open;
        for (std::size_t k = 1 + below(24); k > 0; --k) {
            const std::size_t choice = below(10);
            if (choice < 4) {
                html += texts[below(texts.size())];
            } else if (choice < 7 || open.empty()) {
                const std::string& tag = kKnown[below(kKnown.size())];
                html += "<" + tag + ">";
                if (tag.back() != '/' && tag != "br" && tag != "hr")
                    open.push_back(nameOf(tag));
            } else if (choice < 9) {
                html += "</" + open.back() + ">";
                open.pop_back();
            } else {
                html += "</" + nameOf(kKnown[below(kKnown.size())]) + ">";
            }
        }
        const std::optional<std::string> quick = quickText(html);
        if (!quick)
            continue;
        ++read;
        ASSERT_EQ(*quick, parsedText(html)) << html;
    }
    // Much of this markup is read quickly, or the comparison above proves little.
    EXPECT_GT(read, inputs / 4);
}
