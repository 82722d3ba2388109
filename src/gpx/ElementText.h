// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// An element's text as pugixml writes it, for the places that write an element themselves
// because building it in a document to print it costs more than the rest of their work.
struct ElementText {
    // Appends `text` escaped: '&', '<' and '>' as entities, control characters but tab, line
    // feed and carriage return as two-digit character references; all else as it is.
    static void append(std::string& out, std::string_view text);
};
