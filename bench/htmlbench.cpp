// SPDX-License-Identifier: GPL-3.0-or-later
// Remove HTML-Tags against hostile descriptions: for each kind of markup, a description of
// about SIZE bytes (default 1,000,000) converted to text, with the time per byte of input,
// the text's size against the input's, and the time per byte against a flat description of
// the same length, read as the program reads it ("x flat": plain markup without the HTML
// parser) and read by the parser alone ("x parsed"):
//   htmlbench [SIZE]
// A line per kind; the goals are a text of at most twice the input plus 1 KiB and at most
// 3 times the flat description's time per byte.
#include "text/HtmlParser.h"
#include "text/HtmlText.h"
#include "text/HtmlWalker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// `open` repeated until the description has about `size` bytes with `close` after it, then
// as many `close` as there were `open`: the deepest nesting of that size.
std::string nested(const std::string& open, const std::string& text, const std::string& close,
                   std::size_t size) {
    const std::size_t depth = std::max<std::size_t>(1, size / (open.size() + close.size()));
    std::string html;
    html.reserve(depth * (open.size() + close.size()) + text.size());
    for (std::size_t i = 0; i < depth; ++i)
        html += open;
    html += text;
    for (std::size_t i = 0; i < depth; ++i)
        html += close;
    return html;
}

// `piece` repeated to about `size` bytes.
std::string repeated(const std::string& piece, std::size_t size) {
    std::string html;
    html.reserve(size + piece.size());
    while (html.size() < size)
        html += piece;
    return html;
}

// The text of `html` read by the HTML parser alone.
std::string parsedText(const std::string& html) {
    HtmlWalker walker(html.size());
    HtmlParser::read(html, walker);
    return walker.finish();
}

// Seconds per byte of converting `html` with `convert`, the best of five after one run to warm
// up, and the text's size.
double secondsPerByte(
    const std::string& html, std::size_t& textSize,
    const std::function<std::string(const std::string&)>& convert = [](const std::string& h) {
        return HtmlText::toPlainText(h);
    }) {
    textSize = convert(html).size();
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto started = std::chrono::steady_clock::now();
        textSize = convert(html).size();
        best = std::min(
            best,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    return best / double(html.size());
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t size = argc > 1 ? std::size_t(std::atol(argv[1])) : 1000000;
    struct Kind {
        const char* what;
        std::string html;
    };
    const std::vector<Kind> kinds = {
        {"flat paragraphs",
         repeated("<p>Walk north to the old mill and count the steps.</p>", size)},
        {"deep <ul><li>", nested("<ul><li>x", "", "</li></ul>", size)},
        {"deep <ol><li>", nested("<ol><li>x", "", "</li></ol>", size)},
        {"deep <dl><dd>", nested("<dl><dt>t<dd>x", "", "</dd></dl>", size)},
        {"deep tables", nested("<table><tr><td>x", "", "</td></tr></table>", size)},
        {"deep <div><b>", nested("<div><b>x", "", "</b></div>", size)},
        {"entities", repeated("&eacute;&amp;&#8364;&nbsp;", size)},
        {"one run without a tag", repeated("abcdefghij", size)},
        {"list items without end", repeated("<li>x", size)},
    };
    // Every kind first, the flat one among them, so that all are measured alike.
    std::vector<double> perByte;
    std::vector<std::size_t> texts;
    for (const Kind& k : kinds) {
        std::size_t text = 0;
        perByte.push_back(secondsPerByte(k.html, text));
        texts.push_back(text);
    }
    std::size_t parsedSize = 0;
    const double parsedFlat = secondsPerByte(kinds.front().html, parsedSize, parsedText);
    std::printf("%-24s %12s %12s %10s %10s %10s\n", "", "input (B)", "text (B)", "ns/byte",
                "x flat", "x parsed");
    for (std::size_t i = 0; i < kinds.size(); ++i)
        std::printf(
            "%-24s %12zu %12zu %10.1f %10.2f %10.2f%s\n", kinds[i].what, kinds[i].html.size(),
            texts[i], perByte[i] * 1e9, perByte[i] / perByte.front(), perByte[i] / parsedFlat,
            texts[i] > 2 * kinds[i].html.size() + 1024 ? "   text over 2 x input + 1 KiB" : "");
    std::printf("%-24s %12zu %12zu %10.1f\n", "flat, by the parser alone",
                kinds.front().html.size(), parsedSize, parsedFlat * 1e9);
    return 0;
}
