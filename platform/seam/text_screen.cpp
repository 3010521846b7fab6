// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/seam/text_screen.hpp"

namespace platform {

TextScreen::TextScreen() {
    for (int i = 0; i < Bytes; i += 2) {
        cells_[static_cast<std::size_t>(i)] = ' ';
        cells_[static_cast<std::size_t>(i + 1)] = 7;
    }
}

std::uint8_t TextScreen::Peek(int offset) const {
    if (offset < 0 || offset >= Bytes) return 0;
    // A buffer that does not read back gives zeros, like an adapter whose
    // memory is not where the program looks.
    return readsBack_ ? cells_[static_cast<std::size_t>(offset)] : std::uint8_t{0};
}

void TextScreen::Poke(int offset, std::uint8_t value) {
    if (offset < 0 || offset >= Bytes) return;
    auto& cell = cells_[static_cast<std::size_t>(offset)];
    // Only a changed byte raises the generation, so redrawing the same content does not cost a new
    // frame.
    if (cell != value) {
        cell = value;
        ++generation_;
    }
}

// Reads the cells directly, whatever the read-back setting, so the console's scrolling still works
// when Peek gives zeros.
std::uint8_t TextScreen::CharAt(int column, int row) const {
    if (column < 1 || column > Columns || row < 1 || row > Rows) return 0;
    // Two bytes per cell, row by row: column 3 of row 2 is (80 + 2) * 2 = 164.
    return cells_[static_cast<std::size_t>(((row - 1) * Columns + column - 1) * 2)];
}

std::uint8_t TextScreen::AttrAt(int column, int row) const {
    if (column < 1 || column > Columns || row < 1 || row > Rows) return 0;
    return cells_[static_cast<std::size_t>(((row - 1) * Columns + column - 1) * 2 + 1)];
}

void TextScreen::SetCell(int column, int row, std::uint8_t ch, std::uint8_t attr) {
    // Checked here because Poke knows only offsets: column 81 would otherwise land in the first
    // cell of the next row.
    if (column < 1 || column > Columns || row < 1 || row > Rows) return;
    const int offset = ((row - 1) * Columns + column - 1) * 2;
    // Through Poke, so that changes are counted; a cell whose character and attribute both change
    // counts twice.
    Poke(offset, ch);
    Poke(offset + 1, attr);
}

}  // namespace platform
