// SPDX-License-Identifier: GPL-2.0-or-later
// Fall speed and starting floor of a level; the per-game floor relief.
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "game/play/playfield.hpp"
#include "game/program_state.hpp"

namespace game {

// Milliseconds between two steps of a falling block.
std::int16_t FallDelay(std::int16_t level);
// Marks and draws the starting floor of a level (from level 18 on).
void PlaceStartingBlocks(console::Io& io, const ProgramState& state, std::int16_t level, Playfield& playfield);
// The relief of every band at the start of a game.
void StartFloorRelief(ProgramState& state);
// Floor relief for a game started at level `startLevel`.
void TrimFloorRelief(ProgramState& state, std::int16_t startLevel);
// Counts a slow level (over 100 s) and withdraws relief, highest band first.
void UpdateFloorRelief(ProgramState& state, std::uint16_t seconds);

}  // namespace game
