// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "game/program_state.hpp"

namespace game {

// Plays one level of a variant. levelScore gets the level's points (bonus
// included), gameOver 1 when the fall space filled up; QuitRequested is 1 on
// return when Esc ended the level. Returns at once when it already is.
void PlayLevel(console::Io& io, ProgramState& state, std::uint16_t variant, std::int16_t level,
               std::int16_t gameScore, std::int16_t& levelScore, std::uint8_t& gameOver);

}  // namespace game
