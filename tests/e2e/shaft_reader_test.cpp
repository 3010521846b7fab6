// SPDX-License-Identifier: GPL-2.0-or-later
// The fall-space reader on a pane capture: a square it misreads sends every
// player that uses it the wrong way without a failure of its own.
#include <gtest/gtest.h>

#include <string>

#include "platform/hosts/terminal/pc_colours.hpp"
#include "support/screen_grid.hpp"
#include "support/shaft.hpp"

namespace {

using testing_support::Square;

std::string Pen(int fg, int bg) {
    return "\033[38;5;" + std::to_string(platform::PcToXterm256[static_cast<std::size_t>(fg)]) + ";48;5;" +
           std::to_string(platform::PcToXterm256[static_cast<std::size_t>(bg)]) + "m";
}

TEST(ShaftReader, TellsEachKindOfSquareFromTheCapture) {
    const struct {
        const char* shown;
        int fg, bg;
        Square want;
    } squares[] = {
        {" 7 ", 0, 3, {Square::Live, 7}},    {"42 ", 0, 2, {Square::Live, 42}},
        {" ☼ ", 0, 5, {Square::Live, 1000}}, {"███", 9, 0, {Square::Dead, 0}},   // a used square
        {"███", 4, 4, {Square::Dead, 0}},    {"   ", 7, 0, {Square::Empty, 0}},
        {"█  ", 0, 0, {Square::Empty, 0}},   // the black block that hides the cursor
        {" 7 ", 15, 3, {Square::Dead, 0}},   // not a block's black number
        {"421", 0, 4, {Square::Dead, 0}},    // red is the floor's colour, never a block's
    };
    // Shaft row 1 (screen row 4) holds the nine squares from column 28 on.
    std::string capture = "\n\n\n" + Pen(0, 0) + std::string(27, ' ');
    for (const auto& s : squares) capture += Pen(s.fg, s.bg) + s.shown;
    const testing_support::ScreenGrid g = testing_support::ScreenGrid::Parse(capture);
    for (int c = 1; c <= 9; ++c) {
        const auto& s = squares[c - 1];
        const Square seen = testing_support::SquareAt(g, c, 1);
        EXPECT_EQ(seen.kind, s.want.kind) << "square " << c << " \"" << s.shown << "\"";
        EXPECT_EQ(seen.value, s.want.value) << "square " << c << " \"" << s.shown << "\"";
    }
    EXPECT_EQ(testing_support::SquareAt(g, 1, 20).kind, Square::Dead) << "row 20 is the floor";
    EXPECT_EQ(testing_support::NumberAt(g, 28, 4), 7);
    EXPECT_EQ(testing_support::NumberAt(g, 1, 1), std::nullopt);
}

}  // namespace
