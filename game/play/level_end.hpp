// The checks before each block: full rows, game over, level end.
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "game/play/playfield.hpp"
#include "game/program_state.hpp"

namespace game {

// Removes full rows of used squares (and of starting floor from level 18
// on) for 8 points a row; raisedLines is the floor rows raised this level.
void ClearFullRows(console::Io& io, std::int16_t level, std::uint16_t raisedLines, std::int16_t gameScore,
                   std::int16_t& levelScore, Playfield& playfield);
// True when row 1 holds a block, after the game-over screen and Enter or Esc.
bool CheckGameOver(console::Io& io, const ProgramState& state, const Playfield& playfield);
// True after 15 sums, once the level-end screen has run; bonus gets the
// empty-row points plus the level and speed bonus.
bool CheckLevelEnd(console::Io& io, ProgramState& state, const Playfield& playfield, std::uint16_t sums,
                   std::int16_t level, std::int16_t gameScore, std::int16_t levelScore, std::int16_t& bonus);
// The level and speed bonus of a level that took `seconds`.
std::int16_t LevelBonus(std::int16_t level, std::uint16_t seconds);

}  // namespace game
