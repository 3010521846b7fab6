// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "game/program_state.hpp"

namespace game {

// Shows the variant's rules and reads the starting level (1 to 20).
void LevelChoice(console::Io& io, ProgramState& state, std::int16_t& level);

}  // namespace game
