// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

class HtmlWalker;

// The markup most descriptions are written in (text, entities and well-nested tags of the
// common elements with quoted attributes) read without libxml2's HTML parser, whose reading of
// every character costs more than the rest of a run. The walker is given the very events the
// parser would give it, the elements the parser implies and closes on its own included; any
// markup this reading is not sure of is declined, for the parser to read.
namespace SimpleMarkup {

// Reads `html` (UTF-8) into `walker`; false, with the walker spoilt, when it declines.
bool read(std::string_view html, HtmlWalker& walker);

} // namespace SimpleMarkup
