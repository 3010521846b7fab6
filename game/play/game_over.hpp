// SPDX-License-Identifier: GPL-2.0-or-later
// The game over: the fall space has a block in its top row.
#pragma once

#include "console/io.hpp"
#include "game/play/playfield.hpp"
#include "game/program_state.hpp"

namespace game {

// True when row 1 holds a block, after the game-over screen and Enter or Esc.
bool CheckGameOver(console::Io& io, const ProgramState& state, const Playfield& playfield);

}  // namespace game
