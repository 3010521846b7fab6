// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/playfield.hpp"

#include "console/draw.hpp"

namespace game {

using console::WholeScreen;

// The window is 27 columns by 20 lines, nine squares of three characters, so its line numbers
// equal the grid's rows.
void FallSpaceWindow(console::Io& io) { io.con.Window(28, 4, 54, 23); }

void EraseSquare(console::Io& io, int column, int row) {
    io.con.GotoXY(SquareColumn(column), row);
    io.con.TextBackground(Colour::Black);
    io.con.TextColor(Colour::Black);
    io.con.Write("   "_pc);
}

void DrawFallSpaceFrame(console::Io& io) {
    WholeScreen(io);
    io.con.TextColor(Colour::Blue);
    io.con.TextBackground(Colour::Black);
    io.con.ClrScr();
    io.con.GotoXY(24, 3);
    io.con.Write(BorderLine);
    for (int row = 4; row <= 22; ++row) {
        io.con.GotoXY(24, row);
        io.con.Write(SideLine);
    }
    io.con.GotoXY(24, 23);
    io.con.Write(BorderLine);
    // The fall space without its last row, which the frame's bottom line
    // shares with the screen.
    io.con.Window(28, 4, 54, 22);
    // Clears just the inner window, so the frame around it stays.
    io.con.ClrScr();
    WholeScreen(io);
    io.con.TextColor(Colour::Blue);
    io.con.TextBackground(Colour::Black);
}

// Pads to three characters so that a number fills its square: 7 becomes a space, 7 and a space, 42
// gets one space behind it, and 250 needs none.
void WriteBlockNumber(console::Io& io, std::int16_t number) {
    if (number >= 1000) {
        io.con.Write(std::uint8_t{' '});
        io.con.Write(SpecialBlockGlyph);
        io.con.Write(std::uint8_t{' '});
        return;
    }
    if (number < 10) io.con.Write(std::uint8_t{' '});
    io.con.Write(static_cast<long>(number));
    if (number < 100) io.con.Write(std::uint8_t{' '});
}

void DrawBlock(console::Io& io, std::int16_t number, std::uint16_t colour, std::int16_t column, std::int16_t row) {
    FallSpaceWindow(io);
    io.con.GotoXY(SquareColumn(column), row);
    io.con.TextBackground(colour);
    io.con.TextColor(Colour::Black);
    WriteBlockNumber(io, number);
    io.con.TextBackground(Colour::Black);
    console::ParkCursor(io);
}

// Does not set the window itself; coordinates fit the fall space after FallSpaceWindow or
// DrawBlock.
void EraseBlock(console::Io& io, std::int16_t column, std::int16_t row) {
    io.con.GotoXY(SquareColumn(column), row);
    io.con.TextBackground(Colour::Black);
    io.con.Write("   "_pc);
}

// k is the number of raised lines including this one: k = 1 puts floor in row 19, k = 2 in row 18
// as well.
void RaiseFloor(console::Io& io, std::uint16_t k, Playfield& playfield) {
    // The floor line ends in the window's bottom-right cell, which scrolls
    // the fall space up one line.
    FallSpaceWindow(io);
    io.con.GotoXY(1, 20);
    io.con.TextColor(Colour::Red);
    io.con.TextBackground(Colour::Red);
    io.con.Write(FloorLine);
    WholeScreen(io);
    io.con.TextColor(Colour::Blue);
    io.con.TextBackground(Colour::Black);
    // The scroll also moved the frame's bottom line, which shares the window's last row, so it is
    // drawn again.
    io.con.GotoXY(24, 23);
    io.con.Write(BorderLine);
    FallSpaceWindow(io);

    // Rows are copied from the top down, so each source row is read before it is overwritten. Row
    // 1 is lost, and row 19 keeps its content until the floor is written below.
    for (int column = 1; column <= FallColumns; ++column)
        for (int row = 1; row <= 18; ++row) playfield(column, row) = playfield(column, row + 1);
    // With 20 raises or more the new floor row would lie above the grid.
    if (k >= 1 && k < FallRows)
        for (int column = 1; column <= FallColumns; ++column)
            playfield(column, FallRows - k) = Cell{0, FloorColour};
}

// Row 20 is left out because it holds the floor. Emptiness goes by Colour, since a floor cell also
// has Value 0.
std::int16_t CountEmptyRows(Playfield playfield) {
    std::int16_t count = 0;
    for (int row = 1; row < FallRows; ++row) {
        bool empty = true;
        for (int column = 1; column <= FallColumns; ++column)
            if (playfield(column, row).Colour != 0) empty = false;
        if (empty) ++count;
    }
    return count;
}

// When quitting is requested, the arguments are left untouched, so a caller must not count on a
// reset score or grid then.
void InitLevel(console::Io& io, std::uint8_t& quitRequested, std::uint8_t& gameOver, Playfield& playfield,
               std::int16_t& levelScore, std::uint16_t& sums, std::uint16_t& k) {
    if (quitRequested == 1) return;
    quitRequested = 0;
    gameOver = 0;
    io.pc.Randomize();
    DrawFallSpaceFrame(io);
    for (int column = 1; column <= FallColumns; ++column) {
        for (int row = 1; row < FallRows; ++row) playfield(column, row) = Cell{};
        playfield(column, FallRows) = Cell{0, FloorColour};
    }
    levelScore = 0;
    sums = 0;
    k = 0;
}

}  // namespace game
