// The spine of the game program: start-up, the main loop, a game, the end.
#pragma once

#include "console/io.hpp"
#include "game/program_state.hpp"

namespace game {

// Everything after the language file has been read: title screen, main loop
// until X, and the final clear screen. Returns when the program is to exit 0.
void RunProgram(platform::Machine& pc, ProgramState& state);

// One game of state.GameMode: level choice, level after level, score list.
void PlayGame(console::Io& io, ProgramState& state);

// Floor relief for a game started at level `startLevel`.
void TrimFloorRelief(ProgramState& state, std::int16_t startLevel);

}  // namespace game
