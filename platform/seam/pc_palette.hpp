// SPDX-License-Identifier: GPL-2.0-or-later
// The seam: the PC as the programs see it, the one interface between the game
// and the hosts.
//
// The PC's sixteen text colours as the VGA card showed them, in PC order.
// The terminal's colour choice and the text-mode rasteriser both start here.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Brown is 0xAA5500, not dark yellow.
inline constexpr std::array<Rgb, 16> PcPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// A colour as 0xRRGGBB.
constexpr std::uint32_t PackedRgb(Rgb c) {
    return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 |
           static_cast<std::uint32_t>(c.b);
}

}  // namespace platform
