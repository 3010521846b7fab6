// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "game/program_state.hpp"

namespace game {

// The two help pages, until Esc.
void InfoPages(console::Io& io, const ProgramState& state);
// Draws one page and returns the allowed key that ended it.
std::uint8_t ShowInfoPage(console::Io& io, const ProgramState& state, int page);

}  // namespace game
