// SPDX-License-Identifier: GPL-2.0-or-later
// The cells one update redrew, as a few rectangles to show. One rectangle
// around everything would make two small changes far apart cost the whole
// space between them (the title's two streaks, 40 columns apart); one per
// cell would make a full redraw cost two thousand uploads. Cells are joined
// where one larger rectangle costs less than two: each rectangle costs its
// cells plus RegionCost cells for the upload or put it takes.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace platform::raster {

// Cell rectangle, 0-based, right and bottom exclusive.
struct CellRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    int Area() const { return Width() * Height(); }
    friend bool operator==(const CellRect&, const CellRect&) = default;
};

class RegionList {
public:
    static constexpr int MaxRegions = 24;
    static constexpr int RegionCost = 8;

    void Clear();
    // The redrawn cells in screen order: row by row, left to right.
    void Add(int column, int row);
    // Ends the update; Regions() holds every cell added since Clear().
    void Finish();

    std::span<const CellRect> Regions() const { return {regions_.data(), count_}; }
    bool Empty() const { return count_ == 0; }
    // The smallest rectangle holding them all.
    CellRect Bounds() const;

private:
    void Place(const CellRect& span);

    std::array<CellRect, MaxRegions> regions_{};
    std::size_t count_ = 0;
    // The span of the row being added, not placed yet.
    CellRect span_{};
    bool spanOpen_ = false;
};

}  // namespace platform::raster
