// SPDX-License-Identifier: GPL-3.0-or-later
// Text written without pugixml must be what pugixml writes, byte for byte: the parts are
// compared with what a run wrote before.

#include "gpx/XmlEscape.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <random>
#include <sstream>
#include <string>

namespace {

// `text` as pugixml writes it as an element's only content.
std::string byPugixml(const std::string& text) {
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("e");
    element.append_child(pugi::node_pcdata).set_value(text.c_str());
    std::ostringstream out;
    element.print(out, "", pugi::format_raw);
    const std::string printed = out.str();
    return printed.substr(3, printed.size() - 3 - 4);
}

std::string appended(const std::string& text) {
    std::string out = "kept";
    XmlEscape::appendText(out, text);
    return out;
}

} // namespace

TEST(XmlEscape, WritesTextAsPugixmlDoes) {
    for (const std::string text :
         {"", "plain", "Fish & chips", "a < b > c", "&&&", "tab\tline\ncr\r", "\x01\x1F\x7F",
          "caf\xC3\xA9 \xE5\xAF\xBA \xFF", "\"quoted\" 'and' ]]>", "0123456&", "01234567<",
          "012345678>", "\x1F"})
        EXPECT_EQ(appended(text), "kept" + byPugixml(text)) << testing::PrintToString(text);

    // Random texts with the bytes that matter falling anywhere among eight.
    const std::string bytes = "ab \t\n\r\x01\x08\x0B\x1F&<>\"'\x7F\xC3\xA9\xFF";
    std::mt19937 random(17);
    std::uniform_int_distribution<std::size_t> pick(0, bytes.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 20000; ++round) {
        std::string text(std::size_t(length(random)), ' ');
        for (char& c : text)
            c = bytes[pick(random)];
        ASSERT_EQ(appended(text), "kept" + byPugixml(text)) << testing::PrintToString(text);
    }
}

TEST(XmlEscape, AttributeValuesKeepTheirWhiteSpaceAsReferences) {
    EXPECT_EQ(XmlEscape::attributeValue("http://www.groundspeak.com/cache/1/0/1"),
              "http://www.groundspeak.com/cache/1/0/1");
    EXPECT_EQ(XmlEscape::attributeValue("a&b<c>\"d'\te\nf\rg caf\xC3\xA9"),
              "a&amp;b&lt;c&gt;&quot;d'&#9;e&#10;f&#13;g caf\xC3\xA9");
}
