// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host: the core on a real terminal.
//
// The PC's sixteen text colours on a terminal: the exact colour where the
// terminal takes any RGB value, else the nearest xterm-256 colour, else the
// ANSI colour of the same name, and what an attribute byte becomes under each
// kind of terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/seam/pc_palette.hpp"

namespace platform {

// The colour of an xterm-256 index from 16 on (the 6x6x6 cube, then the grey
// ramp). Indexes 0-15 are left out: terminals theme them freely.
constexpr Rgb Xterm256Rgb(int index) {
    if (index >= 232) {
        const int v = 8 + 10 * (index - 232);
        return {v, v, v};
    }
    constexpr std::array<int, 6> levels = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    return {levels[static_cast<std::size_t>(i / 36)], levels[static_cast<std::size_t>(i / 6 % 6)],
            levels[static_cast<std::size_t>(i % 6)]};
}

constexpr int ColourDistance(Rgb a, Rgb b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

constexpr int NearestXterm256(Rgb colour) {
    int best = 16;
    for (int index = 17; index < 256; ++index)
        if (ColourDistance(Xterm256Rgb(index), colour) < ColourDistance(Xterm256Rgb(best), colour)) best = index;
    return best;
}

// PC colour to xterm-256 index.
inline constexpr std::array<int, 16> PcToXterm256 = [] {
    std::array<int, 16> out{};
    for (std::size_t pc = 0; pc < 16; ++pc) out[pc] = NearestXterm256(PcPalette[pc]);
    return out;
}();

// PC colour to ANSI colour: the PC counts blue-green-red, ANSI red-green-blue.
inline constexpr std::array<int, 16> PcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

enum class ColourMode : std::uint8_t {
    Direct,    // any RGB value: the PC palette exactly
    Xterm256,  // 256 colours: nearest to the PC palette
    Ansi16,    // 16 colours: the same names
    Ansi8,     // 8 colours: bright foregrounds in bold
    Mono,      // no colour: bold for bright, reverse for a coloured background
};

// What one attribute byte is drawn as.
struct CellLook {
    int foreground = 0;  // terminal colour numbers (unused in Mono)
    int background = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;

    friend bool operator==(const CellLook&, const CellLook&) = default;
};

constexpr CellLook LookOf(std::uint8_t attr, ColourMode mode) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    CellLook look;
    look.blink = (attr & 0x80) != 0;
    switch (mode) {
    case ColourMode::Direct:
        look.foreground = static_cast<int>(PackedRgb(PcPalette[static_cast<std::size_t>(fg)]));
        look.background = static_cast<int>(PackedRgb(PcPalette[static_cast<std::size_t>(bg)]));
        break;
    case ColourMode::Xterm256:
        look.foreground = PcToXterm256[static_cast<std::size_t>(fg)];
        look.background = PcToXterm256[static_cast<std::size_t>(bg)];
        break;
    case ColourMode::Ansi16:
        look.foreground = PcToAnsi[static_cast<std::size_t>(fg)];
        look.background = PcToAnsi[static_cast<std::size_t>(bg)];
        break;
    case ColourMode::Ansi8:
        look.foreground = PcToAnsi[static_cast<std::size_t>(fg & 7)];
        look.background = PcToAnsi[static_cast<std::size_t>(bg)];
        look.bold = fg >= 8;
        break;
    case ColourMode::Mono:
        look.bold = fg >= 8;
        look.reverse = bg != 0;
        break;
    }
    return look;
}

}  // namespace platform
