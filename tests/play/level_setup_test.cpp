// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/level_setup.hpp"

#include <gtest/gtest.h>

#include <array>

#include "support/scripted_pc.hpp"

namespace {

using game::Cell;
using game::Playfield;

TEST(LevelSetupFallDelay, ByLevel) {
    // From level 20 on the delay stays at 108 ms; level 500 checks that it does not shrink further
    // far beyond that.
    const std::pair<std::int16_t, std::int16_t> cases[] = {{1, 1000}, {2, 800}, {8, 390}, {9, 370}, {17, 120},
                                                           {18, 110}, {19, 110}, {20, 108}, {21, 108}, {500, 108}};
    for (const auto& [level, ms] : cases) EXPECT_EQ(game::FallDelay(level), ms) << "level " << level;
}

// Floor relief as games started at these levels have it.
using Relief = std::array<std::int16_t, 5>;
// An entry lowers the starting floor by that many rows for one band of levels. With 2 in the
// first, level 25 has its top at row 15 instead of 13, while level 30 keeps 13.
constexpr Relief NoRelief{};                   // start 1 to 11
constexpr Relief FirstBandOnly{2, 0, 0, 0, 0};  // start 12
constexpr Relief FullRelief{2, 2, 2, 3, 3};     // start 16 and up

// pc and state come before io, which is built from them. Row 20 is laid as floor in advance, so
// the search for the top always has a row to start from.
struct FloorBench {
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    console::Io io{pc, state};
    Playfield field;
    FloorBench() {
        for (int c = 1; c <= game::FallColumns; ++c) field(c, 20) = Cell{0, game::FloorColour};
    }
    // The highest row of starting floor, 20 when there is none; checks the
    // rows below it are floor in every column, on screen too.
    int TopFloorRow(std::uint8_t expectedColour) {
        // Climbs column 1 while the row above is floor and stops at row 1, so row 0 is never read.
        // The other columns are then held to what column 1 showed.
        int top = 20;
        while (top > 1 && field(1, top - 1).Colour == game::FloorColour) --top;
        for (int r = 1; r <= 19; ++r) {
            for (int c = 1; c <= game::FallColumns; ++c) {
                const bool floor = r >= top;
                EXPECT_EQ(field(c, r), (floor ? Cell{0, game::FloorColour} : Cell{})) << c << "," << r;
                // A square covers three characters: column 1 of the field is screen columns 28 to
                // 30, and row 19 is screen row 22.
                const int x = 3 * c + 25, y = r + 3;
                for (int i = 0; i < 3; ++i) {
                    // Works both ways: solid blocks where there is floor, and none above it.
                    EXPECT_EQ(pc.Char(x + i, y) == 219, floor) << c << "," << r;
                    if (floor) {
                        EXPECT_EQ(pc.Attr(x + i, y), expectedColour);
                    }
                }
            }
        }
        return top;
    }
};

TEST(LevelSetupStartingBlocks, TopRowByLevelAndRelief) {
    struct Case {
        Relief relief;
        int slowLevels;
        std::int16_t level;
        int top;
    };
    const Case cases[] = {
        {NoRelief, 0, 17, 20},      {NoRelief, 0, 18, 19},      {NoRelief, 0, 19, 18},
        {NoRelief, 0, 20, 17},      {NoRelief, 0, 21, 15},      {NoRelief, 0, 24, 15},
        {NoRelief, 0, 25, 13},      {NoRelief, 0, 39, 13},      {NoRelief, 0, 40, 12},
        {NoRelief, 0, 45, 12},      {NoRelief, 0, 99, 12},
        {FirstBandOnly, 0, 25, 15}, {FirstBandOnly, 0, 30, 13}, {FullRelief, 0, 25, 15},
        {FullRelief, 0, 34, 15},    {FullRelief, 0, 44, 15},    {FullRelief, 0, 45, 15},
        // One slow level withdraws the highest band only; five withdraw all.
        {FullRelief, 1, 45, 12},    {FullRelief, 1, 44, 15},    {FullRelief, 1, 25, 15},
        {FullRelief, 2, 40, 12},    {FullRelief, 2, 39, 15},    {FullRelief, 5, 25, 13},
        {FullRelief, 6, 25, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "relief " << c.relief[0] << c.relief[1] << c.relief[2] << c.relief[3]
                                        << c.relief[4] << " slow " << c.slowLevels << " level " << c.level);
        FloorBench s;
        s.state.FloorRelief = c.relief;
        // 101 seconds is the shortest time that counts as slow. Each call clears the last relief
        // entry still set, so after one call level 45 rises to row 12 while level 44 stays at 15.
        for (int i = 0; i < c.slowLevels; ++i) game::UpdateFloorRelief(s.state, 101);
        game::PlaceStartingBlocks(s.io, s.state, c.level, s.field);
        EXPECT_EQ(s.TopFloorRow(8), c.top);
    }
}

TEST(LevelSetupStartingBlocks, RedWhenTheScreenDoesNotReadBack) {
    FloorBench s;
    s.state.ScreenReadBackFailed = 1;
    game::PlaceStartingBlocks(s.io, s.state, 20, s.field);
    // The same top row as level 20 in the table above, so the failed read-back changes the colour
    // from 8 to 4 and not the height.
    EXPECT_EQ(s.TopFloorRow(4), 17);
}

TEST(LevelSetupFloorRelief, OnlyLevelsOverHundredSecondsCount) {
    game::ProgramState state;
    state.FloorRelief = FullRelief;
    game::UpdateFloorRelief(state, 100);
    EXPECT_EQ(state.SlowLevelCount, 0);
    EXPECT_EQ(state.FloorRelief, (std::array<std::int16_t, 5>{2, 2, 2, 3, 3}));
    game::UpdateFloorRelief(state, 101);
    EXPECT_EQ(state.SlowLevelCount, 1);
    EXPECT_EQ(state.FloorRelief, (std::array<std::int16_t, 5>{2, 2, 2, 3, 0}));
    // However long the level took, one call withdraws one entry.
    game::UpdateFloorRelief(state, 7000);
    EXPECT_EQ(state.FloorRelief, (std::array<std::int16_t, 5>{2, 2, 2, 0, 0}));
    // Three of these calls use up the remaining entries; the fourth finds none and still raises
    // the count, to 6.
    for (int i = 0; i < 4; ++i) game::UpdateFloorRelief(state, 200);
    EXPECT_EQ(state.SlowLevelCount, 6);
    EXPECT_EQ(state.FloorRelief, (std::array<std::int16_t, 5>{0, 0, 0, 0, 0}));
}

}  // namespace
