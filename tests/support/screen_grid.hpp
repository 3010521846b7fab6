// SPDX-License-Identifier: GPL-2.0-or-later
// What a tmux pane shows, read back from `capture-pane -p -e`: an 80 x 25
// grid of glyphs with their colours turned back into PC colour numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

inline constexpr int Columns = 80;
inline constexpr int Rows = 25;

// A colour the PC palette does not hold (a terminal default, or an index the
// front end never uses).
inline constexpr int NotPc = -1;

struct Cell {
    char32_t glyph = U' ';
    int fg = NotPc;  // PC colour 0-15
    int bg = NotPc;
    bool blink = false;
};

// The PC colour that the front end draws as xterm-256 colour `index`.
int PcColourOfXterm(int index);

class ScreenGrid {
public:
    // Positions are 1-based (column, row), as on the PC screen.
    const Cell& At(int column, int row) const;
    // `length` glyphs from (column, row) as UTF-8.
    std::string Text(int column, int row, int length) const;
    std::string RowText(int row) const { return Text(1, row, Columns); }
    // The whole screen, one UTF-8 line a row, for failure messages.
    std::string Dump() const;
    // True when `text` stands at (column, row).
    bool Shows(int column, int row, std::string_view text) const;

    // Fills the grid from capture-pane output; cells not written stay blank
    // with no colour. Unknown escape sequences are skipped.
    static ScreenGrid Parse(std::string_view capture);

private:
    std::array<Cell, Columns * Rows> cells_{};
};

std::u32string Utf32(std::string_view utf8);
std::string Utf8(std::u32string_view text);

}  // namespace testing_support
