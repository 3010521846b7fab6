// SPDX-License-Identifier: GPL-2.0-or-later
// Names for the PC's things the screens use: key codes, the 16 text colours
// and single glyphs. The key codes are the platform's; the rest is defined
// here once.
#pragma once

#include <cstdint>

#include "platform/seam/pc_keys.hpp"
#include "platform/seam/pc_text.hpp"

namespace console {

// Key codes as ReadKey gives them: the PC's scan codes and control codes
// (platform/seam/pc_keys.hpp), and the space bar.
namespace Key {
using namespace platform::ScanCode;
using namespace platform::ControlCode;
inline constexpr std::uint8_t Space = 32;
}  // namespace Key

// The 16 PC text colours; backgrounds take the first eight.
namespace Colour {
inline constexpr std::uint8_t Black = 0;
inline constexpr std::uint8_t Blue = 1;
inline constexpr std::uint8_t Green = 2;
inline constexpr std::uint8_t Cyan = 3;
inline constexpr std::uint8_t Red = 4;
inline constexpr std::uint8_t Magenta = 5;
inline constexpr std::uint8_t Brown = 6;
inline constexpr std::uint8_t LightGrey = 7;
inline constexpr std::uint8_t DarkGrey = 8;
inline constexpr std::uint8_t LightBlue = 9;
inline constexpr std::uint8_t LightGreen = 10;
inline constexpr std::uint8_t LightCyan = 11;
inline constexpr std::uint8_t LightRed = 12;
inline constexpr std::uint8_t LightMagenta = 13;
inline constexpr std::uint8_t Yellow = 14;
inline constexpr std::uint8_t White = 15;
// Added to a text colour: the same colour blinking.
inline constexpr std::uint8_t Blink = 128;
}  // namespace Colour

// The PC code of one glyph, checked at compile time.
consteval std::uint8_t Glyph(char32_t ch) {
    const int code = platform::PcCodeOf(ch);
    if (code < 0) throw "character outside the PC character set";
    return static_cast<std::uint8_t>(code);
}

inline constexpr std::uint8_t FullBlock = Glyph(U'█');
inline constexpr std::uint8_t UpperHalfBlock = Glyph(U'▀');
inline constexpr std::uint8_t LowerHalfBlock = Glyph(U'▄');

// The glyphs of the block-letter banners.
constexpr bool IsBlockGlyph(unsigned code) {
    return code == FullBlock || code == UpperHalfBlock || code == LowerHalfBlock;
}

}  // namespace console
