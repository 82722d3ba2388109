// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

class HtmlWalker;

// A description's markup read by libxml2's HTML parser, which reads any markup as a browser
// would (unclosed elements, entities, stray brackets) and in time linear in its size.
namespace HtmlParser {

// Reads `html` (UTF-8; the markup's own encoding hints are ignored) into `walker`; false
// when the parser could not be set up or the markup is past its size.
bool read(std::string_view html, HtmlWalker& walker);

} // namespace HtmlParser
