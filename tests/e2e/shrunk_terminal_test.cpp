// SPDX-License-Identifier: GPL-2.0-or-later
// A terminal shrunk below 80 x 25 in the middle of a level: the level stands
// still while the request to enlarge shows, and when the picture comes back
// the game takes the time as a held machine's.
#include <chrono>
#include <optional>
#include <thread>

#include "e2e/fixture.hpp"
#include "support/shaft.hpp"

namespace {

using ShrunkTerminal = e2e::E2e;
using testing_support::Square;
using namespace std::chrono_literals;

// The row of the one live square in the shaft (the falling block, in an
// empty shaft at level 1), if there is one.
std::optional<int> FallingRow(const e2e::ScreenGrid& g) {
    for (int r = 1; r <= 20; ++r)
        for (int c = 1; c <= 9; ++c)
            if (testing_support::SquareAt(g, c, r).kind == Square::Live) return r;
    return std::nullopt;
}

// A level starts on one row of floor; the hold raises it by one.
bool FloorRaised(const e2e::ScreenGrid& g) { return testing_support::SquareAt(g, 1, 19).kind == Square::Dead; }

TEST_F(ShrunkTerminal, TheLevelStandsStillWhileTheRequestShowsAndCountsAsAHold) {
    e2e::GameFolder folder;
    ASSERT_TRUE(StartToMenu(folder));
    pane_.Keys({"Enter"});
    ASSERT_TRUE(pane_.WaitForText(22, 12, "Choose the level (1-20): "));
    pane_.Type("1");
    pane_.Keys({"Enter"});
    // Level 1 falls a row a second.
    ASSERT_TRUE(pane_.WaitFor("the first block two rows down", [](const e2e::ScreenGrid& g) {
        return FallingRow(g) == 2;
    }));
    ASSERT_FALSE(FloorRaised(pane_.Last()));
    pane_.Resize(60, 20);
    ASSERT_TRUE(pane_.WaitFor("the request to enlarge", [](const e2e::ScreenGrid& g) {
        for (int row = 1; row <= 20; ++row)
            if (g.RowText(row).find("enlarge") != std::string::npos) return true;
        return false;
    }));
    std::this_thread::sleep_for(3500ms);
    pane_.Resize(80, 25);
    ASSERT_TRUE(pane_.WaitFor("the level again", [](const e2e::ScreenGrid& g) { return FallingRow(g).has_value(); }));
    // Three and a half seconds would have been three rows more.
    EXPECT_LE(*FallingRow(pane_.Last()), 3) << "the block fell while the picture was away";
    EXPECT_TRUE(pane_.WaitFor("the floor raised for the hold", FloorRaised, 5s));
}

}  // namespace
