// SPDX-License-Identifier: GPL-2.0-or-later
// The level end: 15 sums made, with the bonus for empty rows, level and speed.
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "game/play/playfield.hpp"
#include "game/program_state.hpp"

namespace game {

// True after 15 sums, once the level-end screen has run; bonus gets the
// empty-row points plus the level and speed bonus.
bool CheckLevelEnd(console::Io& io, ProgramState& state, const Playfield& playfield, std::uint16_t sums,
                   std::int16_t level, std::int16_t gameScore, std::int16_t levelScore, std::int16_t& bonus);
// The level and speed bonus of a level that took `seconds`.
std::int16_t LevelBonus(std::int16_t level, std::uint16_t seconds);

}  // namespace game
