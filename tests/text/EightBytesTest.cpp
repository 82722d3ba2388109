// SPDX-License-Identifier: GPL-3.0-or-later
// The eight-byte tests may flag a byte after a rightly flagged one, where a borrow runs on, but
// the first flag must always be the first byte that matches, and no flag where none does.

#include "text/EightBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <random>
#include <string>

namespace {

// The index of the first byte of `eight` that `matches`; 8 when none does.
std::size_t firstMatching(const std::string& eight,
                          const std::function<bool(unsigned char)>& matches) {
    for (std::size_t i = 0; i < 8; ++i)
        if (matches(static_cast<unsigned char>(eight[i])))
            return i;
    return 8;
}

} // namespace

TEST(EightBytes, TheFirstFlagIsTheFirstMatchingByte) {
    struct Case {
        const char* name;
        std::function<std::uint64_t(std::uint64_t)> flags;
        std::function<bool(unsigned char)> matches;
    };
    const std::array cases = {
        Case{"below 0x20", [](std::uint64_t x) { return EightBytes::below(x, 0x20); },
             [](unsigned char c) { return c < 0x20; }},
        Case{"below 0x21", [](std::uint64_t x) { return EightBytes::below(x, 0x21); },
             [](unsigned char c) { return c < 0x21; }},
        Case{"below 0x80", [](std::uint64_t x) { return EightBytes::below(x, 0x80); },
             [](unsigned char c) { return c < 0x80; }},
        Case{"from 0x7F", [](std::uint64_t x) { return EightBytes::fromDel(x); },
             [](unsigned char c) { return c >= 0x7F; }},
        Case{"equal '<'", [](std::uint64_t x) { return EightBytes::equal(x, '<'); },
             [](unsigned char c) { return c == '<'; }},
        Case{"equal 0xC2", [](std::uint64_t x) { return EightBytes::equal(x, 0xC2); },
             [](unsigned char c) { return c == 0xC2; }},
        Case{"equal 0", [](std::uint64_t x) { return EightBytes::equal(x, 0); },
             [](unsigned char c) { return c == 0; }},
    };
    // Bytes at and around each test's edge, where borrows and carries start, and others.
    const std::string around =
        std::string("\x00\x01\x1F\x20\x21\x3B\x3C\x3D\x7E\x7F\x80\xC1\xC2\xC3\xFF", 15) + "ab";
    std::mt19937 random(8);
    std::uniform_int_distribution<std::size_t> pick(0, around.size() - 1);
    std::uniform_int_distribution<int> any(0, 255);
    for (int round = 0; round < 200000; ++round) {
        std::string eight(8, ' ');
        for (char& c : eight)
            c = round % 2 ? around[pick(random)] : char(any(random));
        const std::uint64_t x = EightBytes::load(eight.data());
        for (const Case& c : cases)
            ASSERT_EQ(EightBytes::first(c.flags(x)), firstMatching(eight, c.matches))
                << c.name << " in " << testing::PrintToString(eight);
    }
}
