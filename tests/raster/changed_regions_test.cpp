// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/raster/changed_regions.hpp"

namespace {

using platform::raster::CellRect;
using platform::raster::RegionList;

using Cells = std::vector<std::pair<int, int>>;  // (column, row), 0-based

// Checks how a RegionList turns changed screen cells into a few rectangles that cover them.
// Regions sorts a test's cells by row and then column, feeds them between Clear and Finish, and
// returns the finished list. Covered and Area then measure that list: whether a cell was left out,
// and how many cells the rectangles take in. Small shapes are compared exactly, larger ones by
// coverage, cost and bounds.
RegionList Regions(Cells cells) {
    std::sort(cells.begin(), cells.end(), [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    RegionList list;
    list.Clear();
    for (auto [column, row] : cells) list.Add(column, row);
    list.Finish();
    return list;
}

bool Covered(const RegionList& list, int column, int row) {
    // Right and Bottom are exclusive: the single cell (5, 7) is the rectangle {5, 7, 6, 8}.
    for (const CellRect& r : list.Regions())
        if (column >= r.Left && column < r.Right && row >= r.Top && row < r.Bottom) return true;
    return false;
}

int Area(const RegionList& list) {
    int area = 0;
    for (const CellRect& r : list.Regions()) area += r.Area();
    return area;
}

// The title's light: on rows 0-21 the cells at b + row - 1 and b + row,
// and the same 40 columns on, wrapping at 80.
Cells Sweep(int b) {
    Cells cells;
    // Four different cells a row, 88 in all. With b = 40, row 21 gives 60, 61, 100 and 101, and
    // the last two wrap to 20 and 21.
    for (int row = 0; row < 22; ++row)
        for (int c : {b + row - 1, b + row, b + row + 39, b + row + 40}) cells.push_back({(c % 80 + 80) % 80, row});
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    return cells;
}

TEST(ChangedRegions, SmallShapesGetTheRectanglesTheyNeed) {
    // Joining two cells on a row adds the gap's cells but saves a rectangle. The pair of gap cases
    // pins the turning point: 8 empty cells between them are taken in, 9 are not.
    const struct {
        const char* what;
        Cells cells;
        std::vector<CellRect> regions;
    } cases[] = {
        {"nothing", {}, {}},
        {"one cell", {{5, 7}}, {{5, 7, 6, 8}}},
        {"a gap cheaper than a second rectangle", {{0, 0}, {9, 0}}, {{0, 0, 10, 1}}},
        {"a gap dearer than a second rectangle", {{0, 0}, {10, 0}}, {{0, 0, 1, 1}, {10, 0, 11, 1}}},
        {"a block", {{3, 3}, {4, 3}, {3, 4}, {4, 4}}, {{3, 3, 5, 5}}},
        {"the menu's two boxes, rows apart", {{18, 13}, {22, 13}, {18, 19}, {22, 19}},
         {{18, 13, 23, 14}, {18, 19, 23, 20}}},
        {"the whole screen", [] {
             Cells all;
             for (int row = 0; row < 25; ++row)
                 for (int column = 0; column < 80; ++column) all.push_back({column, row});
             return all;
         }(),
         {{0, 0, 80, 25}}},
    };
    for (const auto& c : cases) {
        const RegionList list = Regions(c.cells);
        EXPECT_EQ(std::vector<CellRect>(list.Regions().begin(), list.Regions().end()), c.regions) << c.what;
    }
}

// Each step of the sweep costs a small part of what one rectangle around
// both streaks did (rows 0-21 whole), and leaves no lit cell out.
TEST(ChangedRegions, TheTitlesSweepCostsLittleMoreThanItsCells) {
    for (int b = 1; b <= 40; ++b) {
        const Cells cells = Sweep(b);
        const RegionList list = Regions(cells);
        for (auto [column, row] : cells) ASSERT_TRUE(Covered(list, column, row)) << b << ": " << column << "," << row;
        // A rectangle costs its cells plus a fixed RegionCost, so many tiny rectangles are not
        // free either.
        const int cost = Area(list) + RegionList::RegionCost * static_cast<int>(list.Regions().size());
        // With 88 cells the cost may reach 352; the area below must stay under 1760 / 6 = 293.
        EXPECT_LE(cost, 4 * static_cast<int>(cells.size())) << b;
        EXPECT_LT(Area(list), 80 * 22 / 6) << b;
    }
}

TEST(ChangedRegions, ScatteredCellsStayWithinTheLimitAndCovered) {
    Cells cells;
    // Rows 0, 4, 8 and so on start at column 0 and hold 7 cells, the rows between start at column
    // 2 and hold 6: 7 * 7 + 6 * 6 = 85 cells, each 13 columns from the next on its row.
    for (int row = 0; row < 25; row += 2)
        for (int column = row % 4; column < 80; column += 13) cells.push_back({column, row});
    const RegionList list = Regions(cells);
    EXPECT_LE(list.Regions().size(), static_cast<std::size_t>(RegionList::MaxRegions));
    for (auto [column, row] : cells) EXPECT_TRUE(Covered(list, column, row)) << column << "," << row;
    EXPECT_EQ(list.Bounds(), (CellRect{0, 0, 79, 25}));  // columns 0-78, rows 0-24
}

}  // namespace
