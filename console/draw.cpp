// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/draw.hpp"

namespace console {

using namespace platform::literals;

void WholeScreen(Io& io) { io.con.Window(1, 1, 80, 25); }

void WriteAt(Io& io, int column, int row, platform::PcText text) {
    io.con.GotoXY(column, row);
    io.con.Write(text);
}

// Each line gets its own GotoXY, so its length does not affect where the next one starts; an empty
// span writes nothing.
void WriteLines(Io& io, int column, int top, std::span<const platform::PcText> lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) WriteAt(io, column, top + static_cast<int>(i), lines[i]);
}

void ParkCursor(Io& io) {
    io.con.GotoXY(1, 1);
    CoverCursor(io, Colour::Black, Colour::Black);
}

// The colours come before ClrScr, which fills the window with the current background.
void ClearForReadBack(Io& io) {
    WholeScreen(io);
    io.con.TextBackground(Colour::Black);
    io.con.TextColor(Colour::Black);
    io.con.ClrScr();
}

// Cells of `snapshot` outside the given rows keep their old values.
void ReadBack(Io& io, ScreenSnapshot& snapshot, int firstRow, int lastRow) {
    const auto& screen = io.pc.Screen();
    for (int column = 1; column <= 80; ++column)
        for (int row = firstRow; row <= lastRow; ++row)
            snapshot.At(column, row) = screen.Peek(
                TextCellOffset(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)));
}

void DrawBrickWall(Io& io) {
    WholeScreen(io);
    io.con.TextBackground(Colour::Red);
    io.con.TextColor(Colour::Black);
    io.con.ClrScr();
    // Nineteen units of 4 characters fill 76 columns and the tail the rest: 4 make 80, the 3 of
    // the last row make 79.
    const auto course = [&](int row, platform::PcText unit, platform::PcText tail) {
        io.con.GotoXY(1, row);
        for (int i = 0; i < 19; ++i) io.con.Write(unit);
        io.con.Write(tail);
    };
    // Odd rows have ┬ at columns 4, 8 and so on, where even rows have ┴, so the upright joints
    // meet and the bricks are staggered from row to row.
    for (int row = 1; row <= 24; ++row) {
        if (row % 2 == 1)
            course(row, "─┴─┬"_pc, "─┴──"_pc);
        else
            course(row, "─┬─┴"_pc, "─┬──"_pc);
    }
    // One short of the bottom-right cell, so the screen does not scroll.
    course(25, "─┴─┬"_pc, "─┴─"_pc);
}

}  // namespace console
