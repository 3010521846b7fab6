// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the core in a window of its own (SDL2).
//
// The window's icon: the desktop icon's picture, drawn by the icon generator
// at build time and built into the programs.
#pragma once

#include <cstdint>
#include <span>

namespace platform::window {

inline constexpr int WindowIconSize = 64;

// WindowIconSize x WindowIconSize pixels, 4 bytes each (R, G, B, A), row after row.
std::span<const std::uint8_t> WindowIconRgba();

}  // namespace platform::window
