// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// A cache description's HTML as plain text, for GPS devices that show descriptions as they
// come and would show their markup. The markup is read as libxml2's HTML parser reads it, as
// a browser would (unclosed elements, entities, stray brackets); plain markup is read to the
// same events without the parser, which is most of the cost. It is laid out as it is read:
// blocks and <br> break lines, paragraphs and headings stand apart by one blank line, list
// items start lines of their own ("- ", or "1. " in an ordered list, indented by nesting),
// table cells are joined by " | ", a link's address follows its text in parentheses when the
// text does not already show it, images, scripts and styles are left out. Text outside <pre>
// has its white space collapsed to single spaces; inside <pre> it is kept. Runs of blank lines
// become one, trailing blanks of lines and blank lines at both ends are dropped.
namespace HtmlText {

// The text of `html` (UTF-8; the document's own encoding hints are ignored) as UTF-8 with "\n"
// line ends, without the control characters that XML cannot carry. Never fails: markup that
// cannot be parsed at all gives an empty text.
std::string toPlainText(std::string_view html);

} // namespace HtmlText
