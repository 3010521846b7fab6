// SPDX-License-Identifier: GPL-2.0-or-later
// The fall space: 9 columns by 20 rows of cells, and its drawing.
#pragma once

#include <array>
#include <cstdint>

#include "console/io.hpp"
#include "console/pc_names.hpp"
#include "game/program_state.hpp"
#include "platform/seam/pc_text.hpp"

namespace game {

inline constexpr int FallColumns = 9;
inline constexpr int FallRows = 20;

// Cell colours: 0 empty, FloorColour, UsedColour, or the background colour
// of a live block (2, 3, 5, 6 or 7).
inline constexpr std::uint16_t FloorColour = console::Colour::Red;
inline constexpr std::uint16_t UsedColour = console::Colour::LightBlue;
// Shown for a block of 1000 or more.
inline constexpr std::uint8_t SpecialBlockGlyph = console::Glyph(U'☼');

struct Cell {
    std::int16_t Value = 0;
    std::uint16_t Colour = 0;
    bool operator==(const Cell&) const = default;
};

constexpr bool IsEmpty(const Cell& cell) { return cell.Colour == 0; }
constexpr bool IsDead(const Cell& cell) { return cell.Colour == FloorColour || cell.Colour == UsedColour; }
constexpr bool IsLive(const Cell& cell) { return !IsEmpty(cell) && !IsDead(cell); }

// Stored column by column; column 1 is the left, row 1 the top.
class Playfield {
public:
    Cell& operator()(int column, int row) { return cells_[Index(column, row)]; }
    const Cell& operator()(int column, int row) const { return cells_[Index(column, row)]; }

private:
    static constexpr std::size_t Index(int column, int row) {
        return static_cast<std::size_t>((column - 1) * FallRows + (row - 1));
    }
    std::array<Cell, FallColumns * FallRows> cells_{};
};

// Frame strings.
using namespace platform::literals;
inline constexpr platform::PcText BorderLine = "░▒▓█▓▒░▒▓▒░▒▓▒░▒▓▒░▒▓▒░▓▒░▓▒▓▒▓█▓▒░"_pc;
inline constexpr platform::PcText SideLine = "░▒▓█                           █▓▒░"_pc;
inline constexpr platform::PcText FloorLine = "███████████████████████████"_pc;
// A frame line's width of spaces.
inline constexpr platform::PcText BlankLine = "                                   "_pc;
static_assert(BorderLine.size() == 35 && SideLine.size() == 35 && BlankLine.size() == 35);

// The fall space as the text window, three screen columns to a square.
void FallSpaceWindow(console::Io& io);
constexpr int SquareColumn(int column) { return 3 * column - 2; }
// Blanks square (column, row) of the current window, black on black.
void EraseSquare(console::Io& io, int column, int row);

// Clears the screen and draws the empty fall space with its frame.
void DrawFallSpaceFrame(console::Io& io);
// A block at (column, row) of the fall space; the window stays the fall space.
void DrawBlock(console::Io& io, std::int16_t number, std::uint16_t colour, std::int16_t column, std::int16_t row);
// A block number in three characters at the cursor, in the current colours.
void WriteBlockNumber(console::Io& io, std::int16_t number);
// Blanks square (column, row) of the current window, keeping the text
// colour (a moving block's trail).
void EraseBlock(console::Io& io, std::int16_t column, std::int16_t row);
// Moves everything up one row, on screen and in the grid, and adds floor
// row 20 - k (nothing is written outside the grid when k is 20 or more).
void RaiseFloor(console::Io& io, std::uint16_t k, Playfield& playfield);
// Rows among 1 to 19 whose nine cells are all empty.
std::int16_t CountEmptyRows(Playfield playfield);
// Starts a level: state reset, random generator seeded, frame drawn, grid
// emptied with floor row 20. Does nothing when quitRequested is 1.
void InitLevel(console::Io& io, std::uint8_t& quitRequested, std::uint8_t& gameOver, Playfield& playfield,
               std::int16_t& levelScore, std::uint16_t& sums, std::uint16_t& k);

}  // namespace game
