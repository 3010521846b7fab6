// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/next_number.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "game/program_state.hpp"
#include "support/scripted_pc.hpp"

namespace {

using game::Cell;
using game::Playfield;
namespace mode = game::mode;

// Hands out queued values (0 once they run out) and records every range asked for.
class ScriptedRandom : public platform::RandomSource {
public:
    ScriptedRandom(std::initializer_list<int> values) : values_(values) {}
    int Next(int n) override {
        asked.push_back(n);
        if (values_.empty()) return 0;
        const int v = values_.front();
        values_.pop_front();
        return v;
    }
    std::vector<int> asked;
    std::size_t Left() const { return values_.size(); }

private:
    std::deque<int> values_;
};

Playfield EmptyField() {
    Playfield field;
    for (int c = 1; c <= game::FallColumns; ++c) field(c, 20) = Cell{0, game::FloorColour};
    return field;
}

// A live block, coloured as it would be in play.
void Put(Playfield& field, int column, int row, std::int16_t value) {
    field(column, row) = Cell{value, game::BlockColour(value, 0)};
}

// A column filled with floor to the top: neither dead-topped nor holding a lone block.
void FillWithFloor(Playfield& field, int column) {
    for (int r = 1; r <= 19; ++r) field(column, r) = Cell{0, game::FloorColour};
}

struct Choice {
    std::int16_t result;
    std::vector<int> asked;
};

Choice Choose(std::uint16_t variant, std::int16_t level, std::uint16_t played, const Playfield& field,
           std::initializer_list<int> draws) {
    testing_support::ScriptedPc pc;
    ScriptedRandom random(draws);
    pc.SetRandomSource(&random);
    const std::int16_t result = game::ChooseNextNumber(pc, variant, level, played, field);
    return {result, random.asked};
}

// --- ranges --------------------------------------------------------------

struct RangeCase {
    std::uint16_t variant;
    std::int16_t level;
    std::uint16_t played;
    int range;  // R; for division R x F
};

// A case's name in the test list: its values, not its bytes (the padding
// bytes differ from build to build).
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "variant " << c.variant << " level " << c.level << " played " << c.played << " range " << c.range;
}

class NextNumberRange : public ::testing::TestWithParam<RangeCase> {};

// With an empty fall space the first random range asked for is R (addition,
// subtraction: 1 to R; multiplication: 2 to R + 1).
TEST_P(NextNumberRange, EmptyFallSpaceDrawsFromTheLevelsRange) {
    const RangeCase c = GetParam();
    const Choice run = Choose(c.variant, c.level, c.played, EmptyField(), {0});
    ASSERT_EQ(run.asked.size(), 1u);
    EXPECT_EQ(run.asked[0], c.range);
    EXPECT_EQ(run.result, c.variant == mode::Multiplication ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, NextNumberRange,
    ::testing::Values(
        // Addition: the first levels, levels up to 8, and the odd entries above 8.
        RangeCase{mode::Addition, 1, 1, 5}, RangeCase{mode::Addition, 1, 9, 5}, RangeCase{mode::Addition, 2, 1, 5},
        RangeCase{mode::Addition, 2, 2, 8}, RangeCase{mode::Addition, 2, 3, 12}, RangeCase{mode::Addition, 3, 1, 8},
        RangeCase{mode::Addition, 8, 7, 30}, RangeCase{mode::Addition, 8, 8, 45}, RangeCase{mode::Addition, 8, 40, 45},
        RangeCase{mode::Addition, 9, 1, 10}, RangeCase{mode::Addition, 9, 7, 58}, RangeCase{mode::Addition, 14, 8, 64},
        RangeCase{mode::Addition, 22, 15, 10}, RangeCase{mode::Addition, 23, 16, 120},
        RangeCase{mode::Addition, 60, 54, 340}, RangeCase{mode::Addition, 60, 59, 450},
        RangeCase{mode::Addition, 60, 60, 499}, RangeCase{mode::Addition, 99, 200, 499},
        // Subtraction shares the first tables and has its own above 8.
        RangeCase{mode::Subtraction, 2, 2, 8}, RangeCase{mode::Subtraction, 5, 4, 15},
        RangeCase{mode::Subtraction, 9, 8, 66}, RangeCase{mode::Subtraction, 20, 14, 114},
        RangeCase{mode::Subtraction, 20, 15, 10}, RangeCase{mode::Subtraction, 40, 35, 270},
        RangeCase{mode::Subtraction, 60, 59, 725}, RangeCase{mode::Subtraction, 60, 60, 25},
        RangeCase{mode::Subtraction, 60, 63, 740}, RangeCase{mode::Subtraction, 70, 64, 745},
        // Multiplication.
        RangeCase{mode::Multiplication, 1, 3, 4}, RangeCase{mode::Multiplication, 2, 2, 5},
        RangeCase{mode::Multiplication, 4, 7, 12}, RangeCase{mode::Multiplication, 8, 8, 13},
        RangeCase{mode::Multiplication, 9, 9, 22}, RangeCase{mode::Multiplication, 10, 10, 6},
        RangeCase{mode::Multiplication, 19, 18, 29}, RangeCase{mode::Multiplication, 20, 19, 30},
        RangeCase{mode::Multiplication, 20, 20, 8}, RangeCase{mode::Multiplication, 30, 25, 31},
        RangeCase{mode::Multiplication, 30, 26, 31}, RangeCase{mode::Multiplication, 30, 30, 7},
        RangeCase{mode::Multiplication, 60, 60, 2}, RangeCase{mode::Multiplication, 61, 61, 31}));

// Division: an empty fall space asks for R - 1 (the result is 2 to R); with
// one free column and no lone block the dividend search asks for R x F.
TEST(NextNumberDivisionRange, RandomRangeAndFactorByLevelAndLevelsPlayed) {
    struct Case {
        std::int16_t level;
        std::uint16_t played;
        int r, f;
    };
    const Case cases[] = {{1, 1, 4, 3},   {2, 1, 4, 3},   {2, 2, 5, 3},   {5, 3, 7, 5},   {5, 7, 11, 7},
                          {8, 8, 12, 7},  {9, 1, 8, 4},   {25, 19, 26, 13}, {30, 20, 10, 5}, {30, 23, 30, 15},
                          {30, 24, 31, 19}, {40, 40, 9, 4}, {80, 80, 10, 4}, {90, 81, 31, 19}};
    Playfield oneFree = EmptyField();
    for (int c = 1; c <= 8; ++c) FillWithFloor(oneFree, c);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " played " << c.played);
        const Choice empty = Choose(mode::Division, c.level, c.played, EmptyField(), {0, 0});
        ASSERT_EQ(empty.asked.size(), 2u);
        EXPECT_EQ(empty.asked[0], 4);  // k = 3 to 6 lone blocks wanted
        EXPECT_EQ(empty.asked[1], c.r - 1);
        EXPECT_EQ(empty.result, 2);
        // No lone block divides anything: the search runs to 1000.
        const Choice search = Choose(mode::Division, c.level, c.played, oneFree, {0});
        ASSERT_EQ(search.asked.size(), 1u);
        EXPECT_EQ(search.asked[0], c.r * c.f);
        EXPECT_EQ(search.result, 1000);
    }
}

// --- candidates and selection ---------------------------------------------

TEST(NextNumberCandidates, FormulaPerVariantOnOnePair) {
    struct Case {
        std::uint16_t variant;
        std::int16_t middle, bottom, expected;
    };
    const Case cases[] = {
        {mode::Addition, 3, 4, 7},          {mode::Subtraction, 9, 4, 5},
        {mode::Multiplication, 6, 7, 42},   {mode::Multiplication, 25, 50, 1250},
        {mode::Multiplication, 95, 96, 11111}, {mode::Multiplication, 4, 400, 11111},
        {mode::Multiplication, 90, 350, 31500}, {mode::Multiplication, 91, 90, 8190},
        {mode::Division, 12, 3, 4},         {mode::Division, 7, 2, 4},  // rounded to nearest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << ": " << c.middle << " over " << c.bottom);
        Playfield field = EmptyField();
        Put(field, 4, 18, c.middle);
        Put(field, 4, 19, c.bottom);
        // Draw 9 names c1 whenever there is a candidate.
        EXPECT_EQ(Choose(c.variant, 1, 1, field, {8}).result, c.expected);
    }
}

TEST(NextNumberCandidates, AdditionOnePairTakenOnlyOnNine) {
    Playfield field = EmptyField();
    Put(field, 2, 18, 3);
    Put(field, 2, 19, 4);
    for (int r = 1; r <= 9; ++r) {
        SCOPED_TRACE(r);
        const Choice run = Choose(mode::Addition, 1, 1, field, {r - 1, 4});
        EXPECT_EQ(run.result, r == 9 ? 7 : 5);
        EXPECT_EQ(run.asked, (r == 9 ? std::vector<int>{9} : std::vector<int>{9, 5}));
    }
}

// n pairs in columns 1 to n whose candidates are 100 + column.
Playfield FieldWithCandidates(std::uint16_t variant, int n) {
    Playfield field = EmptyField();
    for (int c = 1; c <= n; ++c) {
        const auto q = static_cast<std::int16_t>(100 + c);
        if (variant == mode::Division) {
            Put(field, c, 18, static_cast<std::int16_t>(2 * q));
            Put(field, c, 19, 2);
        } else if (variant == mode::Multiplication) {
            Put(field, c, 18, q);
            Put(field, c, 19, 1);
        } else {
            Put(field, c, 18, static_cast<std::int16_t>(q - 1));
            Put(field, c, 19, 1);
        }
    }
    return field;
}

TEST(NextNumberSelection, TableByCandidateCountAndDraw) {
    struct Case {
        std::uint16_t variant;
        int n;
        int r;
        int picked;  // candidate number, or 0 for the random number
    };
    const Case cases[] = {
        {mode::Addition, 1, 9, 1}, {mode::Addition, 1, 8, 0}, {mode::Addition, 2, 8, 2},
        {mode::Addition, 3, 7, 3}, {mode::Addition, 3, 6, 0}, {mode::Addition, 7, 3, 7},
        {mode::Addition, 7, 1, 0}, {mode::Addition, 7, 2, 0}, {mode::Addition, 8, 1, 8},
        {mode::Addition, 8, 2, 8}, {mode::Addition, 9, 1, 9}, {mode::Addition, 9, 2, 8},
        {mode::Addition, 9, 9, 1}, {mode::Multiplication, 5, 5, 5}, {mode::Multiplication, 4, 5, 0},
        {mode::Division, 1, 1, 1}, {mode::Division, 1, 9, 1}, {mode::Division, 1, 2, 0},
        {mode::Division, 4, 2, 0}, {mode::Division, 5, 2, 5}, {mode::Division, 6, 4, 6},
        {mode::Division, 7, 3, 0}, {mode::Division, 8, 3, 7}, {mode::Division, 8, 2, 8},
        {mode::Division, 9, 1, 9}, {mode::Division, 9, 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << " n " << c.n << " r " << c.r);
        const Choice run = Choose(c.variant, 1, 1, FieldWithCandidates(c.variant, c.n), {c.r - 1});
        if (c.picked > 0) {
            EXPECT_EQ(run.result, 100 + c.picked);
            EXPECT_EQ(run.asked.size(), 1u);
        } else {
            EXPECT_LT(run.result, 100);
            EXPECT_GT(run.asked.size(), 1u);
        }
    }
}

// --- subtraction's minuend -------------------------------------------------

// Columns 1 and 2 hold lone blocks, 3 to 8 floor to the top, 9 is free: one
// dead-topped column.
Playfield LoneBlocksOneFreeColumn(std::int16_t first, std::int16_t second) {
    Playfield field = EmptyField();
    Put(field, 1, 19, first);
    Put(field, 2, 19, second);
    for (int c = 3; c <= 8; ++c) FillWithFloor(field, c);
    return field;
}

TEST(NextNumberMinuend, LoneBlockReachingTheRangeGivesOneMore) {
    const Choice run = Choose(mode::Subtraction, 1, 1, LoneBlocksOneFreeColumn(3, 7), {1, 1, 1});
    EXPECT_EQ(run.result, 8);
    EXPECT_EQ(run.asked, std::vector<int>{5});  // the first draw is accepted
}

TEST(NextNumberMinuend, DrawsRepeatUntilLargerThanEveryLoneBlock) {
    // x = 1, 4, 3 are refused (4 is not larger than 4); 5 is taken.
    const Choice run = Choose(mode::Subtraction, 1, 1, LoneBlocksOneFreeColumn(3, 4), {0, 3, 2, 4, 0});
    EXPECT_EQ(run.result, 5);
    EXPECT_EQ(run.asked, (std::vector<int>{5, 5, 5, 5}));
}

TEST(NextNumberMinuend, NoLoneBlockTakesTheFirstDraw) {
    Playfield field = EmptyField();
    for (int c = 1; c <= 8; ++c) FillWithFloor(field, c);
    EXPECT_EQ(Choose(mode::Subtraction, 1, 1, field, {2, 4}).result, 3);
}

TEST(NextNumberMinuend, TwoFreeColumnsIgnoreLoneBlocks) {
    Playfield field = LoneBlocksOneFreeColumn(3, 7);
    for (int r = 1; r <= 19; ++r) field(8, r) = Cell{};  // a second free column
    const Choice run = Choose(mode::Subtraction, 1, 1, field, {1});
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.asked, std::vector<int>{5});
}

// --- division's dividend ---------------------------------------------------

// Lone blocks on the bottom floor in the given columns; the rest left empty.
Playfield LoneBlocks(std::initializer_list<std::int16_t> values) {
    Playfield field = EmptyField();
    int c = 1;
    for (std::int16_t v : values) Put(field, c++, 19, v);
    return field;
}

TEST(NextNumberDividend, NoFreeColumnTwoDivisorSearch) {
    // Nine different primes: no number below 1000 has two of them as divisors.
    EXPECT_EQ(Choose(mode::Division, 1, 1, LoneBlocks({37, 41, 43, 47, 53, 59, 61, 67, 71}), {0}).result, 1000);
    // Equal blocks count twice, and a block does not divide its own value.
    const Choice twice = Choose(mode::Division, 1, 1, LoneBlocks({7, 37, 7, 41, 43, 47, 53, 59, 61}), {0});
    EXPECT_EQ(twice.result, 14);
    EXPECT_EQ(twice.asked, std::vector<int>{12});
}

TEST(NextNumberDividend, OneFreeColumnOneDivisorSearch) {
    // First tested value is Random(12) + 2 = 5; 6 is refused as its own value.
    const Choice run = Choose(mode::Division, 1, 1, LoneBlocks({37, 6, 41, 43, 47, 53, 59, 61}), {3});
    EXPECT_EQ(run.result, 12);
}

TEST(NextNumberDividend, TwoFreeColumnsSearchOnlyWithEnoughLoneBlocks) {
    const Playfield field = LoneBlocks({5, 37, 41});
    const Choice enough = Choose(mode::Division, 1, 1, field, {0, 3});  // k = 3: search from 5
    EXPECT_EQ(enough.result, 10);
    EXPECT_EQ(enough.asked, (std::vector<int>{4, 12}));
    const Choice tooFew = Choose(mode::Division, 1, 1, field, {1, 2});  // k = 4: 2 to R
    EXPECT_EQ(tooFew.result, 4);
    EXPECT_EQ(tooFew.asked, (std::vector<int>{4, 3}));
}

TEST(NextNumberDividend, NoFreeColumnAndSixCandidatesPicksOneAtRandom) {
    Playfield field = FieldWithCandidates(mode::Division, 6);
    for (int c = 7; c <= 9; ++c) Put(field, c, 19, 37);
    // Draw 3 needs eight candidates; then candidate Random(6) + 1 = 5.
    const Choice run = Choose(mode::Division, 1, 1, field, {2, 4});
    EXPECT_EQ(run.result, 105);
    EXPECT_EQ(run.asked, (std::vector<int>{9, 6}));
}

// --- colour ----------------------------------------------------------------

TEST(NextNumberColour, ByDivisorsInOrder) {
    struct Case {
        std::int16_t number;
        std::uint16_t colour, colourNoReadBack;
    };
    const Case cases[] = {{20, 5, 5}, {16, 6, 6}, {9, 2, 2},     {14, 3, 3},    {7, 7, 2},
                          {0, 5, 5},  {60, 5, 5}, {12, 6, 6},    {11111, 7, 2}, {1000, 5, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(game::BlockColour(c.number, 0), c.colour) << c.number;
        EXPECT_EQ(game::BlockColour(c.number, 1), c.colourNoReadBack) << c.number;
    }
}

}  // namespace
