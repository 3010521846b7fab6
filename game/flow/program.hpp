// SPDX-License-Identifier: GPL-2.0-or-later
// The spine of the game program: start-up, the main loop, a game, the end.
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "console/screen.hpp"
#include "game/flow/info_pages.hpp"
#include "game/flow/level_choice.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/title_screen.hpp"
#include "game/play/play_level.hpp"
#include "game/program_state.hpp"
#include "scores/score_screen.hpp"

namespace game {

// The screens the spine calls, so that it can run with stand-ins (tests
// script them); by default the real ones.
struct ProgramScreens {
    void (*TitleScreen)(console::Io&, ProgramState&, std::uint8_t& sound, std::uint8_t& readBackFailed) =
        &game::TitleScreen;
    void (*MainMenu)(console::Io&, ProgramState&, std::uint8_t& key, std::uint16_t& mode) = &game::MainMenu;
    void (*InfoPages)(console::Io&, const ProgramState&) = &game::InfoPages;
    void (*LevelChoice)(console::Io&, ProgramState&, std::int16_t& level) = &game::LevelChoice;
    void (*PlayLevel)(console::Io&, ProgramState&, std::uint16_t variant, std::int16_t level,
                      std::int16_t gameScore, std::int16_t& levelScore, std::uint8_t& gameOver) = &game::PlayLevel;
    void (*ShowScoreList)(console::Io&, std::uint8_t language, console::ScreenSnapshot& snapshot,
                          std::uint16_t mode, std::uint8_t readBackFailed, std::int16_t level, std::int16_t total,
                          scores::ListAccess& lists) = &scores::ShowScoreList;
};

// Stands around every game the program plays (the recorder of game/replay):
// the game runs on the machine and the lists it is given.
class GameRecorder {
public:
    virtual ~GameRecorder() = default;
    virtual platform::Machine& Begin(platform::Machine& pc, const ProgramState& state) = 0;
    virtual scores::ListAccess& Lists() = 0;
    // The game is over; state holds its result.
    virtual void End(const ProgramState& state) = 0;
};

// Everything after the language file has been read: title screen, main loop
// until X, and the final clear screen. Returns when the program is to exit 0.
void RunProgram(platform::Machine& pc, ProgramState& state);
void RunProgram(platform::Machine& pc, ProgramState& state, const ProgramScreens& screens);

// One game of state.GameMode: level choice, level after level, score list;
// recorded when state.Recorder is set.
void PlayGame(console::Io& io, ProgramState& state);
void PlayGame(console::Io& io, ProgramState& state, const ProgramScreens& screens);
// The same on the given lists, never recorded (a replay runs it).
void PlayGame(console::Io& io, ProgramState& state, const ProgramScreens& screens, scores::ListAccess& lists);

}  // namespace game
