// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/seam/text_console.hpp"

namespace platform {

// All four edges are checked before any is stored, so a rejected call leaves the old window and
// cursor untouched.
void TextConsole::Window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > TextScreen::Columns || bottom > TextScreen::Rows ||
        left > right || top > bottom)
        return;
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    x_ = 1;
    y_ = 1;
}

void TextConsole::GotoXY(int x, int y) {
    // The limits are the window's own size: a window from column 10 to 20 takes x from 1 to 11.
    if (x < 1 || y < 1 || x > right_ - left_ + 1 || y > bottom_ - top_ + 1) return;
    x_ = x;
    y_ = y;
}

void TextConsole::TextColor(int colour) {
    // Keeps only the background bits, so a colour without 128 also ends blinking: attribute 0x17
    // with colour 14 becomes 0x1E.
    attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (colour & 0x8F));
}

void TextConsole::TextBackground(int colour) {
    attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 7) << 4));
}

void TextConsole::ClrScr() {
    for (int row = top_; row <= bottom_; ++row)
        for (int column = left_; column <= right_; ++column) screen_.SetCell(column, row, ' ', attr_);
    x_ = 1;
    y_ = 1;
}

void TextConsole::ScrollUp() {
    // Goes from the top down, so each row is read before it is overwritten.
    for (int row = top_; row < bottom_; ++row)
        for (int column = left_; column <= right_; ++column)
            screen_.SetCell(column, row, screen_.CharAt(column, row + 1), screen_.AttrAt(column, row + 1));
    for (int column = left_; column <= right_; ++column) screen_.SetCell(column, bottom_, ' ', attr_);
}

// Every code is drawn as a cell, 10 and 13 included; none moves the cursor specially.
void TextConsole::Write(std::uint8_t ch) {
    screen_.SetCell(CursorColumn(), CursorRow(), ch, attr_);
    // The wrap comes right after the write, not before the next one, so filling the bottom-right
    // cell scrolls at once.
    if (++x_ > right_ - left_ + 1) {
        x_ = 1;
        if (++y_ > bottom_ - top_ + 1) {
            y_ = bottom_ - top_ + 1;
            ScrollUp();
        }
    }
}

void TextConsole::Write(PcText text) {
    for (char ch : text) Write(static_cast<std::uint8_t>(ch));
}

void TextConsole::Write(long number) {
    char digits[24];
    int n = 0;
    // Negated as unsigned, because the lowest long has no positive counterpart.
    unsigned long magnitude = number < 0 ? 0UL - static_cast<unsigned long>(number)
                                         : static_cast<unsigned long>(number);
    // Digits come out lowest first and are written backwards; testing at the end lets 0 give one
    // digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) Write(static_cast<std::uint8_t>('-'));
    while (n > 0) Write(static_cast<std::uint8_t>(digits[--n]));
}

}  // namespace platform
