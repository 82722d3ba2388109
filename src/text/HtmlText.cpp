// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/HtmlText.h"

#include "text/HtmlParser.h"
#include "text/HtmlWalker.h"
#include "text/SimpleMarkup.h"

std::string HtmlText::toPlainText(std::string_view html) {
    if (html.empty())
        return {};
    // Most descriptions are markup of the plainest kind, which is read here at a fraction of
    // the parser's cost, to the same events; the parser reads the rest. Text read so needs no
    // repair: only whole characters of sound UTF-8 are read.
    if (HtmlWalker walker(html.size()); SimpleMarkup::read(html, walker))
        return walker.finish(false);
    HtmlWalker walker(html.size());
    return HtmlParser::read(html, walker) ? walker.finish() : std::string();
}
