// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/playfield.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/scripted_pc.hpp"
#include "support/expect_screen.hpp"

namespace {

using testing_support::ExpectScreen;

using game::Cell;
using game::FloorColour;
using game::Playfield;

// Drives the playfield routines against a scripted PC and compares the grid in memory with the
// characters and attributes on its screen. The tests draw through io and read the result back from
// pc; io is built from pc and state, so it must stay declared after them. Grid square (column,
// row) takes three screen cells from column 3 * column + 25 on screen row row + 3. Columns 1-9
// therefore fill 28-54 and rows 1-19 fill 4-22, while grid row 20 falls on the frame's bottom
// border at 23.
struct PlayfieldDraw : ::testing::Test {
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    console::Io io{pc, state};

    // Screen text of square (column, row) of the fall space.
    std::string Square(int column, int row) const { return pc.Text(3 * column + 25, row + 3, 3); }
    std::uint8_t SquareAttr(int column, int row) const { return pc.Attr(3 * column + 25, row + 3); }

    // Gives a test a grid set up by InitLevel, with the frame already drawn on pc. quit has to be
    // 0 here: with quit set, InitLevel leaves grid and screen as they were.
    Playfield FreshLevel() {
        Playfield p;
        std::int16_t score = 5;
        std::uint16_t sums = 3, k = 2;
        std::uint8_t quit = 0, over = 1;
        game::InitLevel(io, quit, over, p, score, sums, k);
        return p;
    }
};

TEST_F(PlayfieldDraw, PlayfieldFrameAndEmptyShaft) {
    game::DrawFallSpaceFrame(io);
    ExpectScreen(pc, R"(
░▒▓█▓▒░▒▓▒░▒▓▒░▒▓▒░▒▓▒░▓▒░▓▒▓▒▓█▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█                           █▓▒░
░▒▓█▓▒░▒▓▒░▒▓▒░▒▓▒░▒▓▒░▓▒░▓▒▓▒▓█▓▒░
)", 3, 24);
    // One attribute from the frame's corner and one from inside the shaft: the blank squares carry
    // the frame's 0x01 too.
    EXPECT_EQ(pc.Attr(24, 3), 0x01);
    EXPECT_EQ(pc.Attr(40, 10), 0x01);
    EXPECT_EQ(pc.Text(1, 1, 23), std::string(23, ' '));
}

TEST_F(PlayfieldDraw, PlayfieldBlockForms) {
    // A square is three characters wide: one digit is centred, two start at the left, three fill
    // it. 999 is the last number shown in digits; from 1000 on a single glyph stands in the
    // middle.
    const struct {
        std::int16_t number;
        const char* shown;
    } cases[] = {{7, " 7 "}, {42, "42 "}, {421, "421"}, {999, "999"}, {1000, " ☼ "}, {11111, " ☼ "}};
    game::DrawFallSpaceFrame(io);
    for (const auto& c : cases) {
        game::DrawBlock(io, c.number, 3, 9, 19);
        EXPECT_EQ(Square(9, 19), c.shown) << c.number;
    }
    // The last case, 11111, is still on the square, whose middle cell is 3 * 9 + 25 + 1 = 53.
    EXPECT_EQ(pc.Char(53, 22), game::SpecialBlockGlyph);
    // Column 9 ends at screen column 54; the frame beside it stays.
    EXPECT_EQ(pc.Attr(54, 22), 0x30);
    EXPECT_EQ(pc.Text(55, 22, 4), "█▓▒░");
    EXPECT_EQ(pc.Text(24, 23, 35), "░▒▓█▓▒░▒▓▒░▒▓▒░▒▓▒░▒▓▒░▓▒░▓▒▓▒▓█▓▒░");
    // The cursor hides under a black block at the top-left of the shaft.
    EXPECT_EQ(pc.Char(28, 4), 219);
    EXPECT_EQ(pc.Attr(28, 4), 0x00);
    EXPECT_EQ(io.con.WindowLeft(), 28);
    EXPECT_EQ(io.con.WindowBottom(), 23);
    EXPECT_EQ(io.con.CursorColumn(), 28);
    EXPECT_EQ(io.con.CursorRow(), 4);

    game::EraseBlock(io, 9, 19);
    EXPECT_EQ(Square(9, 19), "   ");
    // The background alone is checked, so the erased square's foreground colour is left open.
    EXPECT_EQ(SquareAttr(9, 19) >> 4, 0);
}

// The three raises build on one another, so their counts must run 1, 2, 3: raise k adds floor at
// grid row 20 - k and lifts what lay above by one row.
TEST_F(PlayfieldDraw, PlayfieldRaiseMovesGridAndScreenTogether) {
    Playfield p = FreshLevel();
    p(4, 19) = Cell{12, 5};
    game::DrawBlock(io, 12, 5, 4, 19);
    // This block is on the top row, so the first raise pushes it out of the grid and off the
    // screen.
    p(2, 1) = Cell{8, 2};
    game::DrawBlock(io, 8, 2, 2, 1);
    // A used cell has number 0 and is told from an empty one by its colour; it must move up like a
    // block.
    p(7, 10) = Cell{0, game::UsedColour};

    game::RaiseFloor(io, 1, p);
    EXPECT_EQ(p(4, 18), (Cell{12, 5}));
    EXPECT_EQ(Square(4, 18), "12 ");
    EXPECT_EQ(SquareAttr(4, 18), 0x50);
    EXPECT_EQ(p(7, 9), (Cell{0, game::UsedColour}));
    EXPECT_EQ(p(2, 1), Cell{});
    EXPECT_EQ(Square(2, 1), "   ");
    for (int c = 1; c <= 9; ++c) {
        EXPECT_EQ(p(c, 19), (Cell{0, FloorColour})) << c;
        EXPECT_EQ(p(c, 20), (Cell{0, FloorColour})) << c;
    }
    // Grid row 19 is screen row 22, and nine squares of three cells make the 27 full blocks.
    EXPECT_EQ(pc.Text(28, 22, 27), "███████████████████████████");
    EXPECT_EQ(pc.Attr(28, 22), 0x44);
    // Grid row 20 is floor as well, but its screen row keeps showing the border.
    EXPECT_EQ(pc.Text(24, 23, 35), "░▒▓█▓▒░▒▓▒░▒▓▒░▒▓▒░▒▓▒░▓▒░▓▒▓▒▓█▓▒░");
    EXPECT_EQ(pc.Attr(40, 23), 0x01);
    // Row 20 is not counted, which leaves 19 - 3 = 16.
    EXPECT_EQ(game::CountEmptyRows(p), 16);  // rows 9, 18 and 19 hold something

    game::RaiseFloor(io, 2, p);
    game::RaiseFloor(io, 3, p);
    for (int r = 17; r <= 20; ++r)
        for (int c = 1; c <= 9; ++c) EXPECT_EQ(p(c, r).Colour, FloorColour) << c << "," << r;
    EXPECT_EQ(p(4, 16), (Cell{12, 5}));
    for (int row = 20; row <= 22; ++row) EXPECT_EQ(pc.Attr(40, row), 0x44) << row;
    EXPECT_EQ(Square(4, 16), "12 ");
    // The side frame does not move with the shaft.
    for (int row = 4; row <= 22; ++row) EXPECT_EQ(pc.Text(24, row, 4), "░▒▓█") << row;
}

// From k = 20 on, the new floor row 20 - k would be row 0 or less. The grid must still move up,
// with no floor cell written ahead of it.
TEST_F(PlayfieldDraw, PlayfieldRaiseBeyondTheTopWritesNothingOutsideTheGrid) {
    struct Guarded {
        Cell before[4];
        Playfield p;
        Cell after[4];
    } g{};
    const Cell mark{77, 7};
    for (auto& c : g.before) c = mark;
    for (auto& c : g.after) c = mark;
    g.p(1, 1) = Cell{0, FloorColour};
    // Each row is filled with its own number, so a row that moved wrongly shows up as a wrong
    // number.
    for (int r = 2; r <= 20; ++r)
        for (int c = 1; c <= 9; ++c) g.p(c, r) = Cell{static_cast<std::int16_t>(r), 2};
    for (int c = 1; c <= 9; ++c) g.p(c, 20) = Cell{0, FloorColour};

    for (std::uint16_t k : {std::uint16_t{20}, std::uint16_t{21}, std::uint16_t{25}, std::uint16_t{400}}) {
        // Taken anew on each pass because g.p keeps the earlier raises. Rows 1-18 take the row
        // below and rows 19 and 20 stay: in the first pass row 1 becomes 2, and rows 18 and 19
        // both hold 19.
        Playfield expected = g.p;
        for (int c = 1; c <= 9; ++c)
            for (int r = 1; r <= 18; ++r) expected(c, r) = g.p(c, r + 1);
        game::RaiseFloor(io, k, g.p);
        for (int c = 1; c <= 9; ++c)
            for (int r = 1; r <= 20; ++r) EXPECT_EQ(g.p(c, r), expected(c, r)) << k << ": " << c << "," << r;
    }
    for (const auto& c : g.before) EXPECT_EQ(c, mark);
    for (const auto& c : g.after) EXPECT_EQ(c, mark);
    // Only the shaft and its bottom border changed on screen.
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(pc.Text(1, row, 23), std::string(23, ' ')) << row;
        EXPECT_EQ(pc.Text(59, row, 22), std::string(22, ' ')) << row;
    }
}

TEST_F(PlayfieldDraw, PlayfieldLevelStart) {
    Playfield p;
    p(3, 3) = Cell{9, 2};
    std::int16_t score = 5;
    std::uint16_t sums = 3, k = 2;
    std::uint8_t quit = 1, over = 1;
    pc.PushKeys({'x'});
    game::InitLevel(io, quit, over, p, score, sums, k);
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(score, 5);
    EXPECT_EQ(p(3, 3), (Cell{9, 2}));
    EXPECT_EQ(pc.Text(24, 3, 4), "    ");

    // With quit cleared, the same call resets the grid, the counters and over, and draws the
    // frame.
    quit = 0;
    game::InitLevel(io, quit, over, p, score, sums, k);
    EXPECT_EQ(quit, 0);
    EXPECT_EQ(over, 0);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(sums, 0);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(p(3, 3), Cell{});
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(p(c, 20), (Cell{0, FloorColour}));
    EXPECT_EQ(game::CountEmptyRows(p), 19);
    EXPECT_EQ(pc.Text(24, 3, 4), "░▒▓█");

    p(9, 19) = Cell{1, 3};
    EXPECT_EQ(game::CountEmptyRows(p), 18);
    // Row 19 already holds a cell, so this one changes nothing; the used cell on row 1 takes the
    // count from 18 to 17.
    p(1, 19) = Cell{2, 3};
    p(5, 1) = Cell{0, game::UsedColour};
    EXPECT_EQ(game::CountEmptyRows(p), 17);
}

}  // namespace
