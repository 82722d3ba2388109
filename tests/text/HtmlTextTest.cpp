// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/HtmlText.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// `what` names the case in failures, `html` is the input, and `text` must equal the output
// exactly.
struct Case {
    const char* what;
    const char* html;
    const char* text;
};

// Markup as cache owners write it, and the text a reader without a browser should see.
const Case kCases[] = {
    {"paragraphs stand apart by one blank line",
     "<p>Park at the church.</p>\n<p>The cache is   a\n  small box.</p>",
     "Park at the church.\n\nThe cache is a small box."},
    {"divs and line breaks start lines; blank lines never stack",
     "<div>N 48&deg; 51.000</div><div>E 002&deg; 21.000</div>Stage 1<br>Stage 2<br><br><br>"
     "<br>Final<br/>",
     "N 48\xC2\xB0 51.000\nE 002\xC2\xB0 21.000\nStage 1\nStage 2\n\nFinal"},
    {"headings and inline elements",
     "<h2>The <b>history</b></h2><span>Built in <i>1870</i>,</span> <em>rebuilt</em> later.",
     "The history\n\nBuilt in 1870, rebuilt later."},
    {"nested lists are indented, ordered ones numbered",
     "<p>Bring:</p><ul><li>a pen</li><li>a torch<ul><li>with batteries</li></ul></li></ul>"
     "<ol start=\"3\"><li>walk</li><li><p>search</p></li><li></li></ol>Good luck",
     "Bring:\n\n- a pen\n- a torch\n  - with batteries\n\n3. walk\n4. search\n\nGood luck"},
    {"table rows are lines, cells are joined",
     "<table border=1><tr><th>Stage</th><th>Answer</th></tr>\n<tr><td>1</td><td>A = "
     "year</td></tr><tr><td></td><td>empty first cell</td></tr><tr><td>a</td><td> </td><td>c"
     "</td></tr></table>After",
     "Stage | Answer\n1 | A = year\nempty first cell\na | c\nAfter"},
    // A row whose text comes before its first cell, one character long: the separator's
    // look-back must not reach before the text.
    {"text in a row before its first cell", "<table><tr>x<td>y</td></tr></table>", "x | y"},
    {"a stray bracket before the first element and a link broken off at the end",
     "< 5 km<p>See <a href=\"https://coord.info/GC1\">here",

     // The parser reads the "<" as text before any element and starts a paragraph after it:
     // kept on a line of its own rather than lost.
     "<\n\n5 km\n\nSee here (https://coord.info/GC1)"},
    {"a link's address follows its text when the text differs",
     "See <a href=\"https://coord.info/GC12345\">the listing</a> or "
     "<a href=\"http://www.example.org/\">www.example.org</a> or "
     "<a href=\"mailto:owner@example.org\">owner@example.org</a>.",
     "See the listing (https://coord.info/GC12345) or www.example.org or owner@example.org."},
    {"a link without text shows its address; anchors and scripts do not",
     "<a href=\"https://geocheck.org/x?a=1&amp;b=2\"><img src=\"check.png\"></a><br>"
     "<a href=\"#top\">Top</a> <a href=\"javascript:void(0)\">Decrypt</a>",
     "https://geocheck.org/x?a=1&b=2\nTop Decrypt"},
    {"images, scripts, styles and the head are left out",
     "<head><title>T</title><style>p { color: red }</style></head>"
     "<p>Before<img src=\"a.jpg\" alt=\"photo\">after</p><script>var x = '<p>no</p>';</script>"
     "<p>End</p>",
     "Beforeafter\n\nEnd"},
    {"entities are decoded, no-break spaces kept as spaces",
     "Fish &amp; chips, caf&eacute;, 5&#8364;, 3&nbsp;&nbsp;m, &lt;tag&gt; &quot;q&quot; &#x41;",
     "Fish & chips, caf\xC3\xA9, 5\xE2\x82\xAC, 3  m, <tag> \"q\" A"},
    {"preformatted text keeps its spaces and lines",
     "<p>Code:</p><pre>A  =  1\n  B = 2\n\n\n\nC</pre>after",
     "Code:\n\nA  =  1\n  B = 2\n\nC\n\nafter"},
    {"unclosed and stray markup still gives the text",
     "<p>One<p>Two <b>bold <i>both</b> after</i><div>Three</span></td></table>< not a tag"
     "<p>Four &unknown; & lone",
     "One\n\nTwo bold both after\n\nThree< not a tag\n\nFour &unknown; & lone"},
    {"CJK and accented text pass through as UTF-8",
     "<p>\xE5\xAF\xBA\xE3\x81\xAE\xE8\xA3\x8F</p><p>\xC3\x89glise Saint-\xC3\x89tienne, "
     "\xC3\xA0 c\xC3\xB4t\xC3\xA9</p>",
     "\xE5\xAF\xBA\xE3\x81\xAE\xE8\xA3\x8F\n\n\xC3\x89glise Saint-\xC3\x89tienne, \xC3\xA0 "
     "c\xC3\xB4t\xC3\xA9"},
    {"an encoding named in the markup does not change the reading",
     "<meta charset=\"iso-8859-1\"><p>\xC3\xA9t\xC3\xA9</p>", "\xC3\xA9t\xC3\xA9"},
    {"blank space at both ends and blank markup give nothing",
     "  <p> </p><div>&#32;</div>\n<br><br>  ", ""},
    {"control characters that XML cannot carry are dropped",
     "a&#1;b\x01"
     "c&#0;d",
     "abcd"},
    {"definition lists indent the definition", "<dl><dt>Difficulty</dt><dd>2.5</dd></dl>",
     "Difficulty\n  2.5"},
    {"a rule separates like a paragraph", "above<hr>below", "above\n\nbelow"},
};

// QString::fromUtf8 turns each invalid sequence into U+FFFD, so encoding back gives different
// bytes whenever the input was not UTF-8. For example, a lone "\xE9" comes back as "\xEF\xBF\xBD".
bool isValidUtf8(const std::string& s) {
    const QString decoded = QString::fromUtf8(s);
    return decoded.toUtf8() == QByteArray::fromStdString(s);
}

} // namespace

TEST(HtmlText, GivesTheTextAReaderSees) {
    for (const Case& c : kCases) {
        // Each failure names its case, and the loop runs on through all cases.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HtmlText::toPlainText(c.html), c.text);
    }
}

TEST(HtmlText, BrokenInputNeverFailsAndGivesUtf8) {
    // Nesting as deep as markup goes, and far beyond what the parser reads (it stops there).
    std::string deep;
    // Text stands before the nesting, so what comes out of it can be checked exactly below.
    std::string deeper = "before";
    for (int i = 0; i < 100; ++i)
        deep += "<div><b>";
    deep += "deep";
    // 50000 pairs of "<div><b>" make 100000 open elements, 400000 bytes of markup after "before".
    for (int i = 0; i < 50000; ++i)
        deeper += "<div><b>";
    // The lengths are given explicitly so that the NUL byte and the cut character stay part of the
    // input.
    const std::string inputs[] = {
        std::string("caf\xE9 <p>na\xEFve"),        // Latin-1 bytes, not UTF-8
        std::string("<p>cut \xE2\x82", 9),         // a character cut in half
        std::string("<a href=\"x", 10),            // an attribute never closed
        std::string("<!-- never closed <p>x", 22), // a comment never closed
        std::string("\0<p>zero</p>", 12),          // a NUL byte
        deep,
        deeper,
    };
    // Every input must give valid UTF-8 with no markup left in it, whatever its damage.
    for (const std::string& input : inputs) {
        const std::string text = HtmlText::toPlainText(input);
        // Only the first 40 bytes are printed, so the deep inputs keep failure messages short.
        EXPECT_TRUE(isValidUtf8(text)) << input.substr(0, 40);
        // None of these inputs holds a "<" as text, so any "<" in the output is markup leaking
        // through.
        EXPECT_EQ(text.find('<'), std::string::npos) << input.substr(0, 40);
    }
    // At 100 levels the whole text comes through. Past what the parser reads, only the text before
    // the nesting is kept.
    EXPECT_EQ(HtmlText::toPlainText(deep), "deep");
    EXPECT_EQ(HtmlText::toPlainText(deeper), "before");
    // The Latin-1 byte becomes U+FFFD. U+FFFF, encoded "\xEF\xBF\xBF", is dropped, and the
    // paragraph gives the blank line.
    EXPECT_EQ(HtmlText::toPlainText("caf\xE9 <p>\xEF\xBF\xBF!"), "caf\xEF\xBF\xBD\n\n!");
}

// A hostile description nests lists, definitions or tables thousands deep: the text stays
// within twice the description plus a little, since indentation stops growing after a few
// levels.
TEST(HtmlText, DeepNestingGivesTextOfTheDescriptionsOrder) {
    // All opens come first, then all closes. Depth 2 of "<ul><li>x" gives
    // "<ul><li>x<ul><li>x</li></ul></li></ul>".
    const auto nested = [](const std::string& open, const std::string& close, int depth) {
        std::string html;
        for (int i = 0; i < depth; ++i)
            html += open;
        for (int i = 0; i < depth; ++i)
            html += close;
        return html;
    };
    const struct {
        const char* what;
        std::string html;
    } cases[] = {
        {"lists", nested("<ul><li>x", "</li></ul>", 20000)},
        {"ordered lists", nested("<ol><li>x", "</li></ol>", 20000)},
        {"definitions", nested("<dl><dt>t<dd>x", "</dd></dl>", 20000)},
        {"tables", nested("<table><tr><td>x", "</td></tr></table>", 20000)},
    };
    for (const auto& c : cases) {
        const std::string text = HtmlText::toPlainText(c.html);
        // For lists the markup is 20000 × 19 = 380000 bytes, so the text may reach 761024 bytes.
        EXPECT_LE(text.size(), 2 * c.html.size() + 1024) << c.what;
        // Finding an "x" shows the content was not dropped as a whole.
        EXPECT_NE(text.find('x'), std::string::npos) << c.what;
    }
    // Five levels are indented, deeper ones stand at the fifth.
    EXPECT_EQ(HtmlText::toPlainText(nested("<ul><li>x", "</li></ul>", 7)),
              "- x\n  - x\n    - x\n      - x\n        - x\n        - x\n        - x");
}

TEST(HtmlText, ALongDescription) {
    // 70,000 characters of the markup a long multi-stage listing holds.
    std::string html;
    int paragraphs = 0;
    // Whole stages are added until the markup holds at least 70000 bytes, and `paragraphs` counts
    // them.
    while (html.size() < 70000) {
        ++paragraphs;
        html += "<p>Stage " + std::to_string(paragraphs) +
                ": go <b>north</b>&nbsp;&amp; count the <a href=\"https://example.org/s" +
                std::to_string(paragraphs) +
                "\">steps</a>.</p><ul><li>caf&eacute;</li></ul><table><tr><td>A</td><td>" +
                std::to_string(paragraphs) + "</td></tr></table>";
    }
    // The time is printed, never asserted on.
    const auto started = std::chrono::steady_clock::now();
    const std::string text = HtmlText::toPlainText(html);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    std::printf("%zu characters of HTML to %zu of text in %.2f ms\n", html.size(), text.size(), ms);

    EXPECT_EQ(text.find('<'), std::string::npos);
    // A leftover "&amp;" would mean entities went undecoded, and three newlines in a row would
    // mean blank lines stacked.
    EXPECT_EQ(text.find("&amp;"), std::string::npos);
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
    EXPECT_TRUE(isValidUtf8(text));
    const std::string last = std::to_string(paragraphs);
    // The first stage is laid out in full: the no-break space becomes a space, the address follows
    // the link, then come the list item and the table row.
    EXPECT_NE(text.find("Stage 1: go north & count the steps (https://example.org/s1).\n\n"
                        "- caf\xC3\xA9\n\nA | 1\n\nStage 2:"),
              std::string::npos);
    // The tail is "A | " plus the last stage number, with nothing after it. If there were 412
    // stages, the last 7 characters would be "A | 412".
    EXPECT_EQ(text.substr(text.size() - 4 - last.size()), "A | " + last);
    std::size_t stages = 0;
    // The search starts one past each hit, so every stage counts once. An equal count shows no
    // stage was lost or doubled.
    for (std::size_t at = text.find("Stage "); at != std::string::npos;
         at = text.find("Stage ", at + 1))
        ++stages;
    EXPECT_EQ(stages, std::size_t(paragraphs));
}
