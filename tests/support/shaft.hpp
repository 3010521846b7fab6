// SPDX-License-Identifier: GPL-2.0-or-later
// The fall space read off a screen as a player sees it: which squares are
// empty, which hold a live block and its number, which are dead (floor, used
// squares, anything else). The one reader of the players and tests that look
// at the shaft, on the headless machine's screen or on a tmux pane's capture.
#pragma once

#include <optional>
#include <string>

#include "platform/seam/text_screen.hpp"
#include "screen_text.hpp"

namespace testing_support {

struct Square {
    enum Kind { Empty, Dead, Live } kind = Empty;
    int value = 0;  // a live block's number, 1000 for ☼; 0 when it shows none
};

// Square (c, r) of the fall space is three characters from this screen cell.
constexpr int SquareColumn(int c) { return 3 * c + 25; }
constexpr int SquareRow(int r) { return r + 3; }

// A cell as the player sees it: glyph and PC colours.
struct ShownCell {
    char32_t glyph = U' ';
    int fg = -1;
    int bg = -1;
};

// A machine's screen, read cell by cell like a pane's capture.
class HeadlessScreen {
public:
    explicit HeadlessScreen(const platform::TextScreen& screen) : screen_(screen) {}
    ShownCell At(int column, int row) const {
        const std::string utf8 = ScreenText(screen_, column, row, 1);
        char32_t glyph = 0;
        for (const char ch : utf8) {
            const auto b = static_cast<unsigned char>(ch);
            if ((b & 0xC0) == 0x80) glyph = (glyph << 6) | (b & 0x3F);
            else glyph = b < 0x80 ? b : b < 0xE0 ? b & 0x1F : b < 0xF0 ? b & 0x0F : b & 0x07;
        }
        const int attr = screen_.AttrAt(column, row);
        return {glyph, attr & 15, (attr >> 4) & 7};
    }

private:
    const platform::TextScreen& screen_;
};

// The number written in the three cells from (column, row): a block's, or
// the "Now" and "Next" displays'. 1000 for the special block's ☼.
template <class Screen>  // At(column, row) gives a cell with glyph, fg and bg
std::optional<int> NumberAt(const Screen& screen, int column, int row) {
    int value = 0;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const char32_t glyph = screen.At(column + i, row).glyph;
        if (glyph == U'☼') return 1000;
        if (glyph >= U'0' && glyph <= U'9') {
            value = value * 10 + static_cast<int>(glyph - U'0');
            any = true;
        }
    }
    return any ? std::optional<int>(value) : std::nullopt;
}

constexpr bool IsLiveColour(int bg) { return bg == 2 || bg == 3 || bg == 5 || bg == 6 || bg == 7; }

// Rows 20 and below read as dead: the floor.
template <class Screen>
Square SquareAt(const Screen& screen, int c, int r) {
    if (r >= 20) return {Square::Dead, 0};
    const int x = SquareColumn(c), y = SquareRow(r);
    bool blank = true, live = true;
    for (int i = 0; i < 3; ++i) {
        const auto& cell = screen.At(x + i, y);
        // Black on black is blank too: the block that hides the cursor.
        blank = blank && cell.bg == 0 && (cell.glyph == U' ' || cell.fg == 0);
        live = live && IsLiveColour(cell.bg) && cell.fg == 0;
    }
    if (blank) return {};
    if (live) return {Square::Live, NumberAt(screen, x, y).value_or(0)};
    return {Square::Dead, 0};
}

}  // namespace testing_support
