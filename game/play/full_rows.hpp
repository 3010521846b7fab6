// SPDX-License-Identifier: GPL-2.0-or-later
// Full rows of used squares, taken away for points before each block.
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "game/play/playfield.hpp"

namespace game {

// Removes full rows of used squares (and of starting floor from level 18
// on) for 8 points a row; raisedLines is the floor rows raised this level.
void ClearFullRows(console::Io& io, std::int16_t level, std::uint16_t raisedLines, std::int16_t gameScore,
                   std::int16_t& levelScore, Playfield& playfield);

// The score in the status line, in white (the whole screen is the window).
void WriteScore(console::Io& io, long score);
// Whether every cell of the row has this colour.
bool RowIs(const Playfield& playfield, int row, std::uint16_t colour);

}  // namespace game
