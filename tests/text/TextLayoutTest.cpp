// SPDX-License-Identifier: GPL-3.0-or-later
// Flowing text is copied a word at a time, eight bytes at a look: what it gives must be what
// the same text gives a character at a time, wherever a space, a control character or a
// no-break space falls among the eight.

#include "text/TextLayout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// What flowing `pieces` one after the other lays out, before the layout's finish.
std::string flowed(const std::vector<std::string>& pieces) {
    TextLayout layout;
    for (const std::string& piece : pieces)
        layout.flowing(piece);
    return std::string(layout.since(0));
}

} // namespace

TEST(TextLayout, FlowingAWholeRunEqualsFlowingItCharacterByCharacter) {
    // Word bytes, every kind of white space, a control character, no-break spaces and other
    // characters whose lead byte is a no-break space's.
    const std::vector<std::string> characters = {
        "a",  "Z",    "7",    ".",        " ",        "\t",       "\n",           "\r",
        "\f", "\x01", "\x7F", "\xC2\xA0", "\xC2\xA9", "\xC3\xA9", "\xE5\xAF\xBA", "\xC2",
    };
    std::mt19937 random(29);
    std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
    std::uniform_int_distribution<int> length(0, 48);
    // Mostly letters, so that words run across the eight-byte looks.
    std::uniform_int_distribution<int> letter(0, 2);
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::string> pieces;
        std::string whole;
        for (int n = length(random); n > 0; --n) {
            const std::string& c = letter(random) != 0 ? characters[0] : characters[pick(random)];
            pieces.push_back(c);
            whole += c;
        }
        SCOPED_TRACE(::testing::PrintToString(whole));
        ASSERT_EQ(flowed({whole}), flowed(pieces));
    }
}

TEST(TextLayout, FlowingCollapsesWhiteSpaceAndKeepsNoBreakSpacesAsSpaces) {
    const struct {
        std::string text;
        std::string laidOut;
    } cases[] = {
        {"one  two\t\tthree\r\nfour", "one two three four"},
        {"abcdefghijklmnop qrstuvwxyz", "abcdefghijklmnop qrstuvwxyz"},
        {"abcdefg\xC2\xA0\xC2\xA0hij", "abcdefg  hij"},
        {"abcdefghijklmn\x01opq", "abcdefghijklmnopq"},
        {"caf\xC3\xA9 \xC2\xA9 2026", "caf\xC3\xA9 \xC2\xA9 2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(flowed({c.text}), c.laidOut) << c.text;
}
