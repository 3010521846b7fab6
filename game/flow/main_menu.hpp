// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "game/program_state.hpp"

namespace game {

// The hub: returns the key that ended the menu and the chosen variant.
void MainMenu(console::Io& io, ProgramState& state, std::uint8_t& key, std::uint16_t& mode);

}  // namespace game
