// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/next_number.hpp"

#include <array>
#include <cmath>
#include <cstddef>

#include "game/program_state.hpp"

namespace game {

namespace {

// Size is the random range; Factor stretches it for division's dividend search.
struct Range {
    // pc.Random yields 0 to Size - 1, so a Size of 8 becomes 1 to 8 in addition, which adds 1, and
    // 2 to 9 in multiplication, which adds 2.
    std::int16_t Size;
    // With {31, 19} SearchDividend starts between 1 and 31 * 19 = 589. Variants other than
    // division leave this at 1 and do not read it.
    std::int16_t Factor = 1;
};

// One variant's ranges in the order they are looked up: level 1, level 2 in
// the first and second level played, levels up to 8 by levels played, then
// levels above 8 by levels played.
struct RangeTable {
    Range Level1;
    Range Level2First;
    Range Level2Second;
    std::array<Range, 7> UpTo8;  // levels played 1 to 7
    Range UpTo8Later;
    const Range* Above8;         // levels played 1 to Above8Count
    std::size_t Above8Count;
    Range Above8Later;
};

// Addition and subtraction share everything up to level 8.
constexpr std::array<Range, 7> AddSubUpTo8{{{8}, {10}, {12}, {15}, {20}, {25}, {30}}};

// The entry for the p-th level played sits at index p - 1, so inserting one shifts every later
// range by a level. Sizes do not rise steadily: the 15th level played drops from 112 to 10, and
// the 16th goes on at 120.
constexpr Range AdditionAbove8[] = {
    {10},  {18},  {26},  {34},  {42},  {50},  {58},                                // 1-7
    {64},  {72},  {80},  {88},  {96},  {104}, {112},                               // 8-14
    {10},                                                                          // 15
    {120}, {128}, {136}, {144},                                                    // 16-19
    {15},                                                                          // 20
    {152}, {160}, {168}, {176},                                                    // 21-24
    {20},                                                                          // 25
    {184}, {192}, {200}, {208},                                                    // 26-29
    {30},                                                                          // 30
    {216}, {224}, {232}, {240}, {248}, {256}, {264}, {272}, {280},                 // 31-39
    {40},                                                                          // 40
    {288}, {296}, {304}, {312}, {320}, {328}, {336}, {344}, {352},                 // 41-49
    {30},                                                                          // 50
    {360}, {372}, {384}, {340}, {360}, {380}, {400}, {425}, {450},                 // 51-59
};

constexpr Range SubtractionAbove8[] = {
    {10},  {18},  {26},  {34},  {42},  {50},  {58},  {66},  {74},  {82},  {90},  {98},  {106}, {114},  // 1-14
    {10},                                                                                         // 15
    {122}, {130}, {138}, {146}, {154}, {162}, {170}, {178}, {186},                                // 16-24
    {10},                                                                                         // 25
    {194}, {202}, {210}, {218},                                                                   // 26-29
    {10},                                                                                         // 30
    {226}, {234}, {242}, {250}, {270}, {300}, {330}, {360}, {390},                                // 31-39
    {40},                                                                                         // 40
    {440}, {480}, {520}, {560}, {600}, {650}, {660}, {670}, {675},                                // 41-49
    {30},                                                                                         // 50
    {680}, {685}, {690}, {695}, {700}, {705}, {710}, {720}, {725},                                // 51-59
    {25},                                                                                         // 60
    {730}, {735}, {740},                                                                          // 61-63
};

constexpr Range MultiplicationAbove8[] = {
    {8},  {10}, {12}, {14}, {16}, {18}, {20}, {21}, {22},   // 1-9
    {6},                                                    // 10
    {23}, {24}, {25}, {26}, {27}, {28}, {29}, {29}, {30},   // 11-19
    {8},                                                    // 20
    {31}, {31}, {31}, {31}, {31}, {31}, {31}, {31}, {31},   // 21-29
    {7},                                                    // 30
    {31}, {31}, {31}, {31}, {31}, {31}, {31}, {31}, {31},   // 31-39
    {8},                                                    // 40
    {31}, {31}, {31}, {31}, {31}, {31}, {31}, {31}, {31},   // 41-49
    {9},                                                    // 50
    {31}, {31}, {31}, {31}, {31}, {31}, {31}, {31}, {31},   // 51-59
    {2},                                                    // 60
};

// The largest product of Size and Factor is 589, which keeps the start of a dividend search below
// its limit of 1000.
constexpr Range DivisionAbove8[] = {
    {8, 4},   {9, 4},   {10, 5},  {11, 5},  {12, 6},  {13, 6},  {14, 7},  {15, 7},  {16, 8},  {17, 8},  // 1-10
    {18, 9},  {19, 9},  {20, 10}, {21, 10}, {22, 11}, {23, 11}, {24, 12}, {25, 12}, {26, 13},           // 11-19
    {10, 5},                                                                                           // 20
    {28, 14}, {29, 14}, {30, 15},                                                                      // 21-23
    {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19},                                        // 24-29
    {10, 5},                                                                                           // 30
    {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19},          // 31-39
    {9, 4},                                                                                            // 40
    {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19},          // 41-49
    {8, 5},                                                                                            // 50
    {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19},          // 51-59
    {9, 6},                                                                                            // 60
    {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19},          // 61-69
    {10, 5},                                                                                           // 70
    {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19}, {31, 19},          // 71-79
    {10, 4},                                                                                           // 80
};

constexpr RangeTable AdditionRanges{
    {5}, {5}, {8}, AddSubUpTo8, {45}, AdditionAbove8, std::size(AdditionAbove8), {499}};
constexpr RangeTable SubtractionRanges{
    {5}, {5}, {8}, AddSubUpTo8, {45}, SubtractionAbove8, std::size(SubtractionAbove8), {745}};
constexpr RangeTable MultiplicationRanges{
    {4}, {4}, {5}, {{{6}, {7}, {8}, {9}, {10}, {11}, {12}}}, {13},
    MultiplicationAbove8, std::size(MultiplicationAbove8), {31}};
constexpr RangeTable DivisionRanges{
    {4, 3}, {4, 3}, {5, 3}, {{{5, 4}, {6, 4}, {7, 5}, {8, 5}, {9, 6}, {10, 6}, {11, 7}}}, {12, 7},
    DivisionAbove8, std::size(DivisionAbove8), {31, 19}};

// These catch an entry lost or added in the tables, which would shift the ranges after it. They
// check length, not values or order.
static_assert(std::size(AdditionAbove8) == 59);
static_assert(std::size(SubtractionAbove8) == 63);
static_assert(std::size(MultiplicationAbove8) == 60);
static_assert(std::size(DivisionAbove8) == 80);

// Later tests rely on the earlier ones having failed. Level 2 played third or later matches
// neither level 2 line and falls to UpTo8: for addition, p = 3 reads index 2, a size of 12. Level
// 9 as the first level played reads Above8[0], so a high start still begins with that table's
// first range.
Range LookUpRange(const RangeTable& table, std::int16_t level, std::uint16_t levelsPlayed) {
    // Levels played is at least 1 during a level; 0 reads as the first.
    const std::size_t p = levelsPlayed < 1 ? 1 : levelsPlayed;
    if (level <= 1) return table.Level1;
    if (level == 2 && p == 1) return table.Level2First;
    if (level == 2 && p == 2) return table.Level2Second;
    if (level <= 8) return p <= table.UpTo8.size() ? table.UpTo8[p - 1] : table.UpTo8Later;
    return p <= table.Above8Count ? table.Above8[p - 1] : table.Above8Later;
}

// A variant outside the four modes counts as addition, here as in Combine and RandomNumber; a new
// variant needs a case in all three.
const RangeTable& RangesOf(std::uint16_t variant) {
    switch (variant) {
        case mode::Subtraction: return SubtractionRanges;
        case mode::Multiplication: return MultiplicationRanges;
        case mode::Division: return DivisionRanges;
        default: return AdditionRanges;
    }
}

// A draw r of 1 to 9 names candidate Index (0 = the last one) when there are
// at least MinCount candidates.
struct Pick {
    std::uint8_t Index;
    std::uint8_t MinCount;
};
constexpr std::uint8_t Last = 0;
using SelectionTable = std::array<Pick, 9>;
// A draw whose MinCount is not met leads to a fresh random number instead. With three candidates,
// draws 7, 8 and 9 pick the third, second and first, while 1 to 6 miss. With eight, draws 1 and 2
// both pick the eighth and none miss. MinCount must not be below Index, or the pick would read
// past the values found.
constexpr SelectionTable CommonSelection{{
    {Last, 8}, {8, 8}, {7, 7}, {6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}}};
// Draw 1 takes the last candidate whatever the count. With three candidates, four of the nine
// draws hit: 1 and 7 give the third, 8 the second and 9 the first.
constexpr SelectionTable DivisionSelection{{
    {Last, 1}, {Last, 5}, {7, 8}, {6, 6}, {5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}}};

struct Candidates {
    std::array<std::int16_t, FallColumns> Values{};
    int Count = 0;
};

// m is the upper block and b the one directly below it, which matters for subtraction and
// division: 13 over 5 gives 8 in the first and 2.6, rounded to 3, in the second.
std::int16_t Combine(std::uint16_t variant, std::int16_t m, std::int16_t b) {
    switch (variant) {
        case mode::Subtraction: return static_cast<std::int16_t>(m - b);
        case mode::Multiplication:
            // Too large to score anyway; the marker keeps the product in range.
            if ((m > 90 && b > 90) || m > 350 || b > 350) return 11111;
            // For block numbers of 0 or more, one factor is now at most 90 and the other at most
            // 350, so the product stays within 31500 and fits 16 bits.
            return static_cast<std::int16_t>(m * b);
        case mode::Division: {
            // A bottom block of 0 cannot occur in play; such a block can never score.
            if (b == 0) return 1000;
            // Nearest whole number, halves away from zero.
            return static_cast<std::int16_t>(std::lround(static_cast<double>(m) / b));
        }
        default: return static_cast<std::int16_t>(m + b);
    }
}

// Gives the result of two live blocks lying directly on one another, scanning columns from the
// left and each from the top. Three live blocks in a stack make two pairs. The selection tables
// index this order, so another scan order would change which candidate a draw picks.
Candidates CollectCandidates(std::uint16_t variant, const Playfield& field) {
    Candidates found;
    for (int c = 1; c <= FallColumns; ++c) {
        for (int k = 1; k <= FallRows - 1; ++k) {
            const Cell& middle = field(c, k);
            const Cell& bottom = field(c, k + 1);
            // The count test drops a tenth pair, which would otherwise be written past the nine
            // slots.
            if (IsLive(middle) && IsLive(bottom) && found.Count < FallColumns) {
                found.Values[static_cast<std::size_t>(found.Count++)] =
                    Combine(variant, middle.Value, bottom.Value);
            }
        }
    }
    return found;
}

// Live blocks with an empty square above and a dead one below, rows 2 to 19.
struct LoneBlocks {
    std::array<std::int16_t, FallColumns * FallRows> Values{};
    int Count = 0;
};

// These are the blocks that one laid on top would form a pair with; subtraction and division fit
// their random numbers to them. The row limits keep r - 1 and r + 1 inside the grid.
LoneBlocks FindLoneBlocks(const Playfield& field) {
    LoneBlocks lone;
    for (int c = 1; c <= FallColumns; ++c) {
        for (int r = 2; r <= FallRows - 1; ++r) {
            if (IsLive(field(c, r)) && IsEmpty(field(c, r - 1)) && IsDead(field(c, r + 1))) {
                lone.Values[static_cast<std::size_t>(lone.Count++)] = field(c, r).Value;
            }
        }
    }
    return lone;
}

// Columns with an empty square directly on a dead one, rows 1 to 19.
int CountDeadToppedColumns(const Playfield& field) {
    int count = 0;
    for (int c = 1; c <= FallColumns; ++c) {
        for (int r = 1; r <= FallRows - 1; ++r) {
            if (IsEmpty(field(c, r)) && IsDead(field(c, r + 1))) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// With two or more dead-topped columns the draw is free. Otherwise the number must exceed the lone
// blocks, so that the difference is positive: with Size 10 and lone blocks 3 and 7, it redraws
// until 8, 9 or 10 comes.
std::int16_t RandomMinuend(platform::Machine& pc, Range range, const Playfield& field) {
    if (CountDeadToppedColumns(field) >= 2) return static_cast<std::int16_t>(pc.Random(range.Size) + 1);
    const LoneBlocks lone = FindLoneBlocks(field);
    // The last lone block (scan order) whose value reaches the range.
    int reaching = -1;
    for (int i = 0; i < lone.Count; ++i) {
        if (lone.Values[static_cast<std::size_t>(i)] >= range.Size) reaching = i;
    }
    int x = 0;
    // The first break is needed for the loop to end: with Size 10 and a lone 12, no draw could
    // exceed the block, and the result becomes 12 + 1 = 13 instead. One draw is still taken from
    // the generator in that case. If no lone block reaches Size, x = Size passes the test.
    for (;;) {
        x = pc.Random(range.Size) + 1;
        if (reaching >= 0) break;
        bool allBelow = true;
        for (int i = 0; i < lone.Count; ++i) {
            if (lone.Values[static_cast<std::size_t>(i)] >= x) allBelow = false;
        }
        if (allBelow) break;
    }
    if (reaching >= 0) return static_cast<std::int16_t>(lone.Values[static_cast<std::size_t>(reaching)] + 1);
    return static_cast<std::int16_t>(x);
}

// Counts the lone blocks that x is a multiple of (and differs from).
int CountDivisors(const LoneBlocks& lone, int x) {
    int count = 0;
    for (int i = 0; i < lone.Count; ++i) {
        const int v = lone.Values[static_cast<std::size_t>(i)];
        if (v != 0 && v != x && x % v == 0) ++count;
    }
    return count;
}

// Counts up from a random start until enough lone blocks divide the value,
// giving up at 1000 (a block that cannot score).
std::int16_t SearchDividend(platform::Machine& pc, Range range, const LoneBlocks& lone, int divisorsNeeded) {
    // x is raised before its first test, so the result is at least 2. With lone blocks 3 and 4,
    // two divisors needed and a start of 13, the search stops at 24. With fewer lone blocks than
    // divisors needed it runs to 1000.
    int x = pc.Random(range.Size * range.Factor) + 1;
    for (;;) {
        ++x;
        if (x >= 1000) break;
        if (CountDivisors(lone, x) >= divisorsNeeded) break;
    }
    return static_cast<std::int16_t>(x);
}

// The fewer columns are dead-topped, the closer the number must fit the field: one divisor at most
// for two or more such columns, one for a single column, and two, or a ready candidate, for none.
std::int16_t RandomDividend(platform::Machine& pc, Range range, const Playfield& field,
                            const Candidates& candidates) {
    const int deadTopped = CountDeadToppedColumns(field);
    const LoneBlocks lone = FindLoneBlocks(field);
    if (deadTopped >= 2) {
        // k is 3 to 6, so with fewer than three lone blocks the number is a plain draw of 2 to
        // Size, and with six or more it is searched for.
        const int k = pc.Random(4) + 3;
        if (lone.Count >= k) return SearchDividend(pc, range, lone, 1);
        return static_cast<std::int16_t>(pc.Random(range.Size - 1) + 2);
    }
    if (deadTopped == 1) return SearchDividend(pc, range, lone, 1);
    // Six or seven candidates get here when draw 3 asked for eight; one of them is then picked
    // with equal chance.
    if (candidates.Count >= 6) {
        return candidates.Values[static_cast<std::size_t>(pc.Random(candidates.Count))];
    }
    return SearchDividend(pc, range, lone, 2);
}

std::int16_t RandomNumber(platform::Machine& pc, std::uint16_t variant, Range range, const Playfield& field,
                          const Candidates& candidates) {
    switch (variant) {
        case mode::Subtraction: return RandomMinuend(pc, range, field);
        // Adding 2 leaves out the factors 0 and 1: a Size of 4 gives 2 to 5.
        case mode::Multiplication: return static_cast<std::int16_t>(pc.Random(range.Size) + 2);
        case mode::Division: return RandomDividend(pc, range, field, candidates);
        default: return static_cast<std::int16_t>(pc.Random(range.Size) + 1);
    }
}

}  // namespace

// Either reuses the result of a pair standing in the grid or draws a new number from the level's
// range. The grid is not changed, so a caller may call again for another draw. The number of
// random draws used depends on the branch taken.
std::int16_t ChooseNextNumber(platform::Machine& pc, std::uint16_t variant, std::int16_t level,
                              std::uint16_t levelsPlayed, const Playfield& playfield) {
    const Range range = LookUpRange(RangesOf(variant), level, levelsPlayed);
    const Candidates candidates = CollectCandidates(variant, playfield);
    if (candidates.Count == 0) return RandomNumber(pc, variant, range, playfield, candidates);
    const SelectionTable& selection = variant == mode::Division ? DivisionSelection : CommonSelection;
    const int r = pc.Random(9) + 1;
    const Pick pick = selection[static_cast<std::size_t>(r - 1)];
    if (candidates.Count >= pick.MinCount) {
        const int index = pick.Index == Last ? candidates.Count : pick.Index;
        return candidates.Values[static_cast<std::size_t>(index - 1)];
    }
    return RandomNumber(pc, variant, range, playfield, candidates);
}

// The first divisor that fits decides: 20 is Magenta though 4 and 2 divide it too, and 12 is Brown
// rather than Green. Zero counts as a multiple of 5. Cells are told apart by colour, so a colour
// added here must differ from 0, FloorColour and UsedColour, or the block would not count as live.
std::uint16_t BlockColour(std::int16_t number, std::uint8_t screenReadBackFailed) {
    struct Rule {
        int Divisor;
        std::uint16_t Colour;
    };
    static constexpr Rule Rules[] = {{5, Colour::Magenta}, {4, Colour::Brown}, {3, Colour::Green}, {2, Colour::Cyan}};
    for (const Rule& rule : Rules) {
        if (number % rule.Divisor == 0) return rule.Colour;
    }
    return screenReadBackFailed == 1 ? Colour::Green : Colour::LightGrey;
}

}  // namespace game
