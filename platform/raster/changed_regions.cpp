// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/raster/changed_regions.hpp"

#include <algorithm>

namespace platform::raster {

namespace {

CellRect Union(const CellRect& a, const CellRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

}  // namespace

void RegionList::Clear() {
    count_ = 0;
    spanOpen_ = false;
}

void RegionList::Add(int column, int row) {
    if (spanOpen_ && span_.Top == row && column - span_.Right <= RegionCost) {
        span_.Right = column + 1;  // the gap costs less than another rectangle
        return;
    }
    if (spanOpen_) Place(span_);
    span_ = {column, row, column + 1, row + 1};
    spanOpen_ = true;
}

void RegionList::Finish() {
    if (spanOpen_) Place(span_);
    spanOpen_ = false;
}

// Into the rectangle it joins most cheaply, where that costs no more than a
// rectangle of its own; with all rectangles taken, into the cheapest anyway.
void RegionList::Place(const CellRect& span) {
    std::size_t best = count_;
    int bestExtra = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const int extra = Union(regions_[i], span).Area() - regions_[i].Area() - span.Area();
        if (best == count_ || extra < bestExtra) {
            best = i;
            bestExtra = extra;
        }
    }
    if (best < count_ && (bestExtra <= RegionCost || count_ == regions_.size())) {
        regions_[best] = Union(regions_[best], span);
        return;
    }
    regions_[count_++] = span;
}

CellRect RegionList::Bounds() const {
    if (count_ == 0) return {};
    CellRect all = regions_[0];
    for (std::size_t i = 1; i < count_; ++i) all = Union(all, regions_[i]);
    return all;
}

}  // namespace platform::raster
