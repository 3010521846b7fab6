// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <bit>

#include "platform/raster/built_in_font.hpp"

namespace {

using platform::raster::BuiltInFont;
using platform::raster::PcFont;

// The font the programs carry is console-data's, whole: the same glyphs as
// the file, where the file is still installed, and a full block and a blank
// where the PC has them in any case.
TEST(BuiltInFont, IsThePcFontWithoutAnyFile) {
    const PcFont& font = BuiltInFont();
    for (int row = 0; row < PcFont::Height; ++row) {
        EXPECT_EQ(font.Row(219, row), 0xFF) << row;  // █
        EXPECT_EQ(font.Row(' ', row), 0x00) << row;
    }
    int inkOfA = 0;
    for (int row = 0; row < PcFont::Height; ++row) inkOfA += std::popcount(font.Row('A', row));
    EXPECT_GT(inkOfA, 20);
    if (const auto file = platform::raster::LoadPsfFile(platform::raster::DefaultFontPath, nullptr)) {
        EXPECT_EQ(file->rows, font.rows);
    }
}

}  // namespace
