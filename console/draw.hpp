// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing steps that many screens share.
#pragma once

#include <cstdint>
#include <span>

#include "console/io.hpp"
#include "console/pc_names.hpp"
#include "console/screen.hpp"

namespace console {

// The text window over the whole 80 x 25 screen.
void WholeScreen(Io& io);
// `text` at (column, row) of the current window.
void WriteAt(Io& io, int column, int row, platform::PcText text);
// Lines written one under the other from (column, top).
void WriteLines(Io& io, int column, int top, std::span<const platform::PcText> lines);
// Cursor to the top-left corner of the window, hidden under a black block.
void ParkCursor(Io& io);

// Whole screen, black on black, cleared: for text that is written only to be
// read back from the screen buffer.
void ClearForReadBack(Io& io);
// Reads rows firstRow to lastRow, all 80 columns, from the screen buffer.
void ReadBack(Io& io, ScreenSnapshot& snapshot, int firstRow, int lastRow);

// Draws the block glyphs of the snapshot's rows firstRow to lastRow again at
// their places, column by column from the left. `beforeCell(column, row)` and
// `afterCell(column, row)` run at every cell, block or not, for the colour,
// the tones and the waits of each screen's build-up.
template <class BeforeCell, class AfterCell>
void BuildUpBlocks(Io& io, const ScreenSnapshot& snapshot, int firstRow, int lastRow, BeforeCell beforeCell,
                   AfterCell afterCell) {
    for (int column = 1; column <= 80; ++column)
        for (int row = firstRow; row <= lastRow; ++row) {
            beforeCell(column, row);
            const std::uint16_t code = snapshot.At(column, row);
            if (IsBlockGlyph(code)) {
                io.con.GotoXY(column, row);
                io.con.Write(static_cast<std::uint8_t>(code));
            }
            afterCell(column, row);
        }
}

// The red brick wall behind the main menu and the score list: the whole
// screen cleared to red, then black mortar lines.
void DrawBrickWall(Io& io);

}  // namespace console
