// SPDX-License-Identifier: GPL-2.0-or-later
// The number of the next block, and the colour of a block.
#pragma once

#include <cstdint>

#include "game/play/playfield.hpp"
#include "platform/seam/machine.hpp"

namespace game {

// The next block's number for a variant, level, levels played in this game
// and the blocks now standing; random draws come from pc.Random.
std::int16_t ChooseNextNumber(platform::Machine& pc, std::uint16_t variant, std::int16_t level,
                              std::uint16_t levelsPlayed, const Playfield& playfield);
// 2, 3, 5, 6 or 7, from which of 5, 4, 3 and 2 divide the number.
std::uint16_t BlockColour(std::int16_t number, std::uint8_t screenReadBackFailed);

}  // namespace game
