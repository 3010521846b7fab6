// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/flow/program.hpp"

#include "console/draw.hpp"
#include "game/play/level_setup.hpp"

namespace game {

// Runs the program from the title screen through the menu loop to the final cleared screen, and
// plays one game whenever the menu asks for it. The PlayGame overloads form a chain: the first
// fills in the default screens, the next decides whether a recorder stands around the game, and
// the last plays it. They share ProgramState, so scores, level and flags are reset before the
// level choice and still hold the result when the score list is shown.
void PlayGame(console::Io& io, ProgramState& state) { PlayGame(io, state, ProgramScreens{}); }

void PlayGame(console::Io& io, ProgramState& state, const ProgramScreens& screens) {
    if (state.Recorder == nullptr) {
        scores::ListAccess files;
        PlayGame(io, state, screens, files);
        return;
    }
    // Begin comes first because the game must run on the machine it returns; End comes last, when
    // state holds the finished game's level and score.
    console::Io recorded(state.Recorder->Begin(io.pc, state), state);
    PlayGame(recorded, state, screens, state.Recorder->Lists());
    state.Recorder->End(state);
}

void PlayGame(console::Io& io, ProgramState& state, const ProgramScreens& screens, scores::ListAccess& lists) {
    state.SlowLevelCount = 0;
    StartFloorRelief(state);
    state.GameScore = 0;
    state.GameOver = 0;
    state.LevelScore = 0;
    state.Level = 1;
    state.QuitRequested = 0;
    state.LevelsPlayed = 0;
    state.PauseDetected = 0;

    screens.LevelChoice(io, state, state.Level);
    TrimFloorRelief(state, state.Level);

    do {
        state.LevelStartTime = io.pc.GetTime();
        ++state.LevelsPlayed;
        state.PauseDetected = 0;
        io.pc.Showing(platform::ScreenKind::Play, state.Language);
        screens.PlayLevel(io, state, state.GameMode, state.Level, state.GameScore, state.LevelScore, state.GameOver);
        // A lost level is not counted up, so the score list is given the level on which the game
        // ended, not the next one.
        if (state.GameOver != 1) ++state.Level;
        state.GameScore = static_cast<std::int16_t>(state.GameScore + state.LevelScore);
    } while (state.GameOver != 1 && state.QuitRequested != 1);

    screens.ShowScoreList(io, state.Language, state.ScreenSnapshot, state.GameMode, state.ScreenReadBackFailed,
                          state.Level, state.GameScore, lists);
}

void RunProgram(platform::Machine& pc, ProgramState& state) { RunProgram(pc, state, ProgramScreens{}); }

void RunProgram(platform::Machine& pc, ProgramState& state, const ProgramScreens& screens) {
    console::Io io(pc, state);
    state.ScreenReadBackFailed = 0;
    state.SoundOn = 1;
    screens.TitleScreen(io, state, state.SoundOn, state.ScreenReadBackFailed);

    for (;;) {
        state.QuitRequested = 0;
        screens.MainMenu(io, state, state.MenuKey, state.GameMode);
        if (state.MenuKey == Key::F1) screens.InfoPages(io, state);
        if (state.MenuKey == Key::Enter || (state.MenuKey >= '1' && state.MenuKey <= '4')) PlayGame(io, state, screens);
        pc.NoSound();
        if (state.MenuKey == 'x' || state.MenuKey == 'X') break;
    }

    console::WholeScreen(io);
    io.con.TextColor(Colour::LightGrey);
    io.con.TextBackground(Colour::Black);
    io.con.ClrScr();
}

}  // namespace game
