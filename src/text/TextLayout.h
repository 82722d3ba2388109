// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/EightBytes.h"
#include "text/Utf8.h"

#include <cstdint>
#include <string>
#include <string_view>

// The text being laid out. Line ends and collapsed spaces are owed until visible text follows,
// so that nothing trails a line and blocks never stack empty lines.
class TextLayout {
public:
    // White space that collapses outside <pre>.
    static bool isCollapsible(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    }

    // A byte that flowing text copies as it is: no white space, no control character and no lead
    // byte of a no-break space.
    static bool isWordByte(unsigned char c) { return c > 0x20 && c != 0xC2; }

    // The index of the first byte from `i` on that is no word byte; eight bytes at a time,
    // since most of a description is words.
    static std::size_t wordEnd(std::string_view text, std::size_t i) {
        for (; i + 8 <= text.size(); i += 8) {
            const std::uint64_t x = EightBytes::load(text.data() + i);
            if (const std::uint64_t flagged =
                    EightBytes::below(x, 0x21) | EightBytes::equal(x, 0xC2))
                return i + EightBytes::first(flagged);
        }
        while (i < text.size() && isWordByte(static_cast<unsigned char>(text[i])))
            ++i;
        return i;
    }

    // Text outside <pre>: runs of white space become one space, no-break spaces stay spaces.
    void flowing(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (isCollapsible(char(c))) {
                m_space = true;
                ++i;
            } else if (c == 0xC2 && i + 1 < text.size() &&
                       static_cast<unsigned char>(text[i + 1]) == 0xA0) {
                settle();
                m_out += ' ';
                i += 2;
            } else if (c >= 0x20) {
                // Words at once: what is owed is settled once, before the first character, and
                // a single space between two words is what collapsing would write anyway.
                std::size_t end = i + 1;
                for (;;) {
                    end = wordEnd(text, end);
                    if (end + 1 < text.size() && text[end] == ' ' &&
                        isWordByte(static_cast<unsigned char>(text[end + 1])))
                        end += 2;
                    else
                        break;
                }
                settle();
                m_out.append(text.substr(i, end - i));
                i = end;
            } else {
                ++i;
            }
        }
    }

    // Text inside <pre>, as it stands.
    void preformatted(std::string_view text) {
        for (const char c : text) {
            if (c == '\n') {
                settle();
                m_out += '\n';
            } else if (c == '\t' || static_cast<unsigned char>(c) >= 0x20) {
                settle();
                m_out += c;
            }
        }
    }

    // Room for `bytes` of text, about what the markup's text takes.
    void reserve(std::size_t bytes) { m_out.reserve(bytes); }

    // Text of the layout itself (separators, addresses), never collapsed.
    void marker(std::string_view text) {
        settle();
        m_out += text;
    }

    // The marker of a list item, written before the item's first text so that blocks inside
    // the item (a paragraph, a nested list) start on the marker's line. An item that shows
    // nothing shows no marker either.
    void item(std::string marker) {
        if (!m_item.empty()) {
            settle();
            m_breaks = 1;
        }
        m_item = std::move(marker);
    }
    void endItem() {
        m_item.clear();
        breakLines(1);
    }

    // At least `lines` line ends before the next text: 1 starts a line, 2 leaves a blank one.
    void breakLines(int lines) {
        if (!m_item.empty())
            return;
        m_breaks = std::max(m_breaks, lines);
        m_space = false;
    }

    // One more line end, as <br> makes; two in a row leave a blank line.
    void lineBreak() {
        if (!m_item.empty())
            return;
        m_breaks = std::min(m_breaks + 1, 2);
        m_space = false;
    }

    // A space between words unless the line has just started.
    void space() { m_space = true; }

    std::size_t size() const { return m_out.size(); }
    std::string_view since(std::size_t start) const {
        return std::string_view(m_out).substr(start);
    }

    // The text with trailing blanks of lines, blank lines at both ends and runs of blank
    // lines dropped.
    // `repair` makes sure of the UTF-8, for text whose characters were not checked as read.
    std::string finish(bool repair = true) {
        std::string result;
        result.reserve(m_out.size());
        std::size_t blank = 0;
        std::size_t start = 0;
        while (start <= m_out.size()) {
            std::size_t end = m_out.find('\n', start);
            if (end == std::string::npos)
                end = m_out.size();
            std::string_view line = std::string_view(m_out).substr(start, end - start);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            if (line.empty()) {
                ++blank;
            } else {
                if (!result.empty())
                    result.append(blank > 0 ? "\n\n" : "\n");
                else
                    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                        line.remove_prefix(1);
                result += line;
                blank = 0;
            }
            start = end + 1;
        }
        return repair ? Utf8::repaired(std::move(result)) : result;
    }

private:
    // Writes what is owed before visible text.
    void settle() {
        if (m_out.empty()) {
        } else if (m_breaks > 0) {
            m_out.append(std::size_t(m_breaks), '\n');
        } else if (m_space && m_out.back() != ' ' && m_out.back() != '\n') {
            m_out += ' ';
        }
        m_out += m_item;
        m_item.clear();
        m_breaks = 0;
        m_space = false;
    }

    std::string m_out;
    int m_breaks = 0;
    bool m_space = false;
    // The marker of the list item whose text has not started yet.
    std::string m_item;
};
