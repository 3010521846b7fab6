// SPDX-License-Identifier: GPL-2.0-or-later
// Screen assertions that read like the screen: a picture of rows of text, or
// of colours, compared with the headless machine's screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_pc.hpp"

namespace testing_support {

namespace detail {

// The picture's lines; a raw literal's first and last line breaks are only
// layout.
inline std::vector<std::string> PictureLines(std::string_view picture) {
    if (!picture.empty() && picture.front() == '\n') picture.remove_prefix(1);
    if (!picture.empty() && picture.back() == '\n') picture.remove_suffix(1);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = picture.find('\n', start);
        lines.emplace_back(picture.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

inline std::string WithoutTrailingSpaces(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace detail

// Rows from `top` on show the picture's lines, each from column `left` to
// the end of the row (trailing spaces on either side do not count).
inline void ExpectScreen(const testing_support::ScriptedPc& pc, std::string_view picture, int top = 1,
                         int left = 1) {
    const std::vector<std::string> lines = detail::PictureLines(picture);
    std::string expected, actual;
    bool same = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = top + static_cast<int>(i);
        const std::string want = detail::WithoutTrailingSpaces(lines[i]);
        const std::string got = detail::WithoutTrailingSpaces(pc.Text(left, row, 80 - left + 1));
        same = same && want == got;
        expected += want + "\n";
        actual += got + "\n";
    }
    EXPECT_TRUE(same) << "rows " << top << " to " << top + static_cast<int>(lines.size()) - 1 << " from column "
                      << left << "\nexpected:\n" << expected << "actual:\n" << actual;
}

// Only the picture's rectangle from (left, top): each line is as wide as the
// widest, blanks included, and nothing right of it counts.
inline void ExpectArea(const testing_support::ScriptedPc& pc, std::string_view picture, int top = 1, int left = 1) {
    const std::vector<std::string> lines = detail::PictureLines(picture);
    std::vector<int> widths;
    int width = 0;
    for (const std::string& line : lines) {
        int glyphs = 0;
        for (const char ch : line) glyphs += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        widths.push_back(glyphs);
        width = std::max(width, glyphs);
    }
    std::string expected, actual;
    bool same = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string want = lines[i] + std::string(static_cast<std::size_t>(width - widths[i]), ' ');
        const std::string got = pc.Text(left, top + static_cast<int>(i), width);
        same = same && want == got;
        expected += want + "|\n";
        actual += got + "|\n";
    }
    EXPECT_TRUE(same) << "rows " << top << " to " << top + static_cast<int>(lines.size()) - 1 << ", columns " << left
                      << " to " << left + width - 1 << "\nexpected:\n" << expected << "actual:\n" << actual;
}

// One letter of a colour picture: a cell's text colour and background.
struct Ink {
    char Letter;
    std::uint8_t Fg;
    std::uint8_t Bg = 0;
};

// The same for colours: each character of the picture is the letter of an
// ink, the cell's whole attribute (so not blinking either), or '.' for a cell
// that does not matter.
inline void ExpectColours(const testing_support::ScriptedPc& pc, std::string_view picture,
                          std::initializer_list<Ink> inks, int top = 1, int left = 1) {
    const std::vector<std::string> lines = detail::PictureLines(picture);
    const auto letterOf = [&](std::uint8_t attr) {
        for (const Ink& ink : inks)
            if (attr == (ink.Fg | ink.Bg << 4)) return ink.Letter;
        return '?';
    };
    std::string expected, actual;
    bool same = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = top + static_cast<int>(i);
        std::string got;
        for (std::size_t k = 0; k < lines[i].size(); ++k) {
            const char want = lines[i][k];
            const char seen = letterOf(pc.Attr(left + static_cast<int>(k), row));
            got += want == '.' ? '.' : seen;
            same = same && (want == '.' || want == seen);
        }
        expected += lines[i] + "\n";
        actual += got + "\n";
    }
    EXPECT_TRUE(same) << "colours of rows " << top << " to " << top + static_cast<int>(lines.size()) - 1
                      << " from column " << left << " ('?': no ink given)\nexpected:\n" << expected << "actual:\n"
                      << actual;
}

}  // namespace testing_support
