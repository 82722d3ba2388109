// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Eight bytes of text tested at once, each byte flagged by its high bit. The tests may also
// flag a byte after one they rightly flag, never one before, so that the lowest flag always
// marks the first byte that matches: enough to jump over a run of bytes that do not.
struct EightBytes {
    // The eight bytes from `p`, the first in the lowest bits whatever the machine's order.
    static std::uint64_t load(const char* p) {
        std::uint64_t x;
        std::memcpy(&x, p, sizeof x);
        if constexpr (std::endian::native == std::endian::big)
            x = __builtin_bswap64(x);
        return x;
    }

    // Bytes below `n` (n at most 0x80).
    static constexpr std::uint64_t below(std::uint64_t x, unsigned char n) {
        return (x - kOnes * n) & ~x & kHighs;
    }

    // Bytes of 0x7F and above.
    static constexpr std::uint64_t fromDel(std::uint64_t x) { return ((x + kOnes) | x) & kHighs; }

    // Bytes equal to `c`.
    static constexpr std::uint64_t equal(std::uint64_t x, unsigned char c) {
        const std::uint64_t v = x ^ (kOnes * c);
        return (v - kOnes) & ~v & kHighs;
    }

    // The index of the first flagged byte; 8 when none is.
    static constexpr std::size_t first(std::uint64_t flags) {
        return std::size_t(std::countr_zero(flags)) / 8;
    }

private:
    static constexpr std::uint64_t kOnes = 0x0101010101010101u;
    static constexpr std::uint64_t kHighs = kOnes * 0x80;
};
