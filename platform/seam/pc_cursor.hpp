// SPDX-License-Identifier: GPL-2.0-or-later
// The seam: the PC as the programs see it, the one interface between the game
// and the hosts.
//
// Where the PC's cursor can be seen. The card draws it in the cell's
// foreground colour, so on a cell whose foreground is its background it is
// there but invisible: painting a cell in one colour hides it.
#pragma once

#include <cstdint>

namespace platform {

constexpr bool CursorShowsOn(std::uint8_t attr) { return (attr & 0x0F) != ((attr >> 4) & 0x07); }

}  // namespace platform
