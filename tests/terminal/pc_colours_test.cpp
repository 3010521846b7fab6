// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/pc_colours.hpp"

#include <gtest/gtest.h>

namespace {

using platform::ColourMode;
using platform::LookOf;
using platform::PcPalette;
using platform::PcToXterm256;
using platform::Xterm256Rgb;

TEST(PcColours, BrownStaysBrownIn256Colours) {
    const platform::Rgb brown = Xterm256Rgb(PcToXterm256[6]);
    // Brown: red well above green, green well above blue; dark yellow would
    // have green close to red.
    EXPECT_GT(brown.r, brown.g + 50);
    EXPECT_GT(brown.g, brown.b + 50);
    EXPECT_EQ(PcToXterm256[6], 130);
    EXPECT_EQ(PcToXterm256[14], 227);  // yellow stays yellow
}

TEST(PcColours, Every256ColourPickIsCloseAndDistinct) {
    for (int pc = 0; pc < 16; ++pc) {
        const int index = PcToXterm256[static_cast<std::size_t>(pc)];
        EXPECT_GE(index, 16) << pc;  // never the themable first sixteen
        EXPECT_LT(platform::ColourDistance(Xterm256Rgb(index), PcPalette[static_cast<std::size_t>(pc)]), 3 * 20 * 20)
            << pc;
        for (int other = 0; other < pc; ++other) EXPECT_NE(index, PcToXterm256[static_cast<std::size_t>(other)]);
    }
    EXPECT_EQ(PcToXterm256[0], 16);
    EXPECT_EQ(PcToXterm256[15], 231);
}

TEST(PcColours, AttributeBytesPerTerminalKind) {
    struct Case {
        std::uint8_t attr;
        ColourMode mode;
        platform::CellLook look;
    };
    const Case cases[] = {
        // fg blue on red: PC 1 / 4 are ANSI 4 / 1
        {0x41, ColourMode::Ansi16, {4, 1, false, false, false}},
        {0x36, ColourMode::Ansi16, {3, 6, false, false, false}},  // brown on cyan
        {0x1E, ColourMode::Ansi16, {11, 4, false, false, false}},  // yellow on blue
        {0x8C, ColourMode::Ansi16, {9, 0, false, true, false}},    // blinking light red
        {0x1E, ColourMode::Ansi8, {3, 4, true, false, false}},     // yellow: bold brown
        {0x09, ColourMode::Ansi8, {4, 0, true, false, false}},
        {0x70, ColourMode::Xterm256, {16, 248, false, false, false}},
        {0xF4, ColourMode::Xterm256, {124, 248, false, true, false}},
        {0x0F, ColourMode::Mono, {0, 0, true, false, false}},
        {0x70, ColourMode::Mono, {0, 0, false, false, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(LookOf(c.attr, c.mode), c.look) << int(c.attr) << " mode " << int(c.mode);
}

}  // namespace
