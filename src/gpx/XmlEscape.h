// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Text and attribute values escaped for the places that write XML themselves, because building
// the nodes in a document to print them costs more than the rest of their work.
struct XmlEscape {
    // Appends `text` as pugixml writes an element's text: '&', '<' and '>' as entities,
    // control characters but tab, line feed and carriage return as two-digit character
    // references; all else as it is.
    static void appendText(std::string& out, std::string_view text);
    // `value` as it may stand between double quotes, its white space kept as references.
    static std::string attributeValue(std::string_view value);
};
