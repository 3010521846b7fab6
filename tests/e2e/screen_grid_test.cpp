// SPDX-License-Identifier: GPL-2.0-or-later
// The capture parser: a wrong colour here would make every screen check lie.
#include <gtest/gtest.h>

#include <set>

#include "support/screen_grid.hpp"
#include "platform/hosts/terminal/pc_colours.hpp"

namespace {

using testing_support::ScreenGrid;

TEST(ScreenGrid, EveryPcColourComesBackFromItsXtermIndex) {
    std::set<int> seen;
    for (int pc = 0; pc < 16; ++pc) {
        EXPECT_EQ(testing_support::PcColourOfXterm(platform::PcToXterm256[static_cast<std::size_t>(pc)]), pc);
        seen.insert(platform::PcToXterm256[static_cast<std::size_t>(pc)]);
    }
    EXPECT_EQ(seen.size(), 16u);
    // Index 1 is not in the game's table, so it must be reported as NotPc and not taken for a
    // similar PC colour.
    EXPECT_EQ(testing_support::PcColourOfXterm(1), testing_support::NotPc);
}

TEST(ScreenGrid, PenCarriesAcrossLinesAndResets) {
    const int black = platform::PcToXterm256[0], cyan = platform::PcToXterm256[3],
              red = platform::PcToXterm256[4], white = platform::PcToXterm256[15];
    // Row 1 is "█A" in white on red. In row 2, B keeps that pen, "─" is cyan and blinking, C has
    // the blink switched off and D follows a full reset. Row 3 has a blank on black, then E and x
    // in the default colours, with a cursor escape and a character-set escape between them.
    const std::string capture = "\033[38;5;" + std::to_string(white) + "m\033[48;5;" + std::to_string(red) +
                                "m█A\n" + "B\033[5;38;5;" + std::to_string(cyan) + "m─\033[25mC\033[0mD\n" +
                                "\033[48;5;" + std::to_string(black) + "m \033[39;49m\033[?25lE\033(Bx";
    const ScreenGrid g = ScreenGrid::Parse(capture);
    EXPECT_EQ(g.Text(1, 1, 2), "█A");
    EXPECT_EQ(g.At(2, 1).fg, 15);
    EXPECT_EQ(g.At(2, 1).bg, 4);
    EXPECT_EQ(g.At(1, 2).fg, 15) << "the pen goes on into the next line";
    EXPECT_EQ(g.At(1, 2).bg, 4);
    EXPECT_EQ(g.At(2, 2).glyph, U'─');
    EXPECT_EQ(g.At(2, 2).fg, 3);
    EXPECT_TRUE(g.At(2, 2).blink);
    EXPECT_FALSE(g.At(3, 2).blink);
    EXPECT_EQ(g.At(4, 2).fg, testing_support::NotPc);
    EXPECT_EQ(g.At(4, 2).bg, testing_support::NotPc);
    // Black set by the pen is colour 0, while the terminal's default background, one cell further
    // on, is NotPc. A check for black therefore fails on a cell that was merely left at the
    // default.
    EXPECT_EQ(g.At(1, 3).bg, 0);
    EXPECT_EQ(g.Text(2, 3, 2), "Ex") << "other escapes take no cell";
    EXPECT_EQ(g.At(2, 3).bg, testing_support::NotPc);
    EXPECT_EQ(g.Text(1, 4, 3), "   ") << "cells never written are blank";
}

}  // namespace
