// SPDX-License-Identifier: GPL-2.0-or-later
// The seam: the PC as the programs see it, the one interface between the game
// and the hosts.
//
// Text console on the text screen, with the PC's semantics: a text window,
// a window-relative cursor, a current attribute, and writes that wrap at the
// window's right edge and scroll it when they pass its bottom-right cell.
#pragma once

#include <cstdint>

#include "platform/seam/pc_text.hpp"
#include "platform/seam/text_screen.hpp"

namespace platform {

class TextConsole {
public:
    explicit TextConsole(TextScreen& screen) : screen_(screen) {}

    // Sets the window (absolute, inclusive) and homes the cursor. A window
    // that does not fit the screen is ignored.
    void Window(int left, int top, int right, int bottom);
    // Window-relative; a position outside the window is ignored.
    void GotoXY(int x, int y);
    int WhereX() const { return x_; }
    int WhereY() const { return y_; }

    // 0-15, plus 128 for blink.
    void TextColor(int colour);
    // 0-7.
    void TextBackground(int colour);
    std::uint8_t TextAttr() const { return attr_; }

    // Clears the window with the current attribute and homes the cursor.
    void ClrScr();

    void Write(std::uint8_t ch);
    void Write(PcText text);
    void Write(long number);
    void Write(int number) { Write(static_cast<long>(number)); }
    void Write(unsigned number) { Write(static_cast<long>(number)); }
    void Write(char ch) = delete;  // say Write(PcText) or Write(uint8_t)

    int WindowLeft() const { return left_; }
    int WindowTop() const { return top_; }
    int WindowRight() const { return right_; }
    int WindowBottom() const { return bottom_; }
    // The cursor in absolute screen coordinates.
    int CursorColumn() const { return left_ + x_ - 1; }
    int CursorRow() const { return top_ + y_ - 1; }

    TextScreen& Screen() { return screen_; }

private:
    void ScrollUp();

    TextScreen& screen_;
    int left_ = 1, top_ = 1, right_ = TextScreen::Columns, bottom_ = TextScreen::Rows;
    int x_ = 1, y_ = 1;
    std::uint8_t attr_ = 7;
};

}  // namespace platform
