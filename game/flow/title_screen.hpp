// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "game/program_state.hpp"

namespace game {

// The opening screen: read-back test, delay calibration, the sound question.
void TitleScreen(console::Io& io, ProgramState& state, std::uint8_t& sound, std::uint8_t& readBackFailed);

}  // namespace game
