// SPDX-License-Identifier: GPL-2.0-or-later
// headless_wakeups: the same screens as bench/wakeups/run.sh on the headless
// double, in virtual time: how often a real machine would sleep (and so wake)
// per second, against the frames it would show (sleeps before which the
// screen had changed). Exact and the same every run.
#include <cstdio>
#include <functional>

#include "game/flow/main_menu.hpp"
#include "game/flow/title_screen.hpp"
#include "game/play/game_over.hpp"
#include "game/play/play_level.hpp"
#include "game/play/playfield.hpp"
#include "game/program_state.hpp"
#include "support/scripted_pc.hpp"

namespace {

struct Counts {
    double sleeps = 0, frames = 0;
};

// Runs `screen` on a fresh machine until its clock passes `untilMs`.
Counts RunUntil(double untilMs, const std::function<void(console::Io&, game::ProgramState&)>& screen) {
    testing_support::ScriptedPc pc;
    pc.PushKeysAt(1e9, {13});  // a key long after: the screen waits as it does for a player
    pc.SetClockLimitMs(untilMs);
    game::ProgramState state;
    state.Language = console::lang::English;
    state.SoundOn = 1;
    console::Io io{pc, state};
    platform::RunUntilScriptEnded([&] { screen(io, state); });
    return {static_cast<double>(pc.Sleeps()), static_cast<double>(pc.Frames())};
}

void Measure(const char* name, double fromMs, double seconds,
             const std::function<void(console::Io&, game::ProgramState&)>& screen) {
    const Counts a = RunUntil(fromMs, screen);
    const Counts b = RunUntil(fromMs + seconds * 1000, screen);
    const double sleeps = (b.sleeps - a.sleeps) / seconds, frames = (b.frames - a.frames) / seconds;
    std::printf("%-22s %11.1f %9.1f %7.2f\n", name, sleeps, frames, frames > 0 ? sleeps / frames : 0);
}

void Level(console::Io& io, game::ProgramState& state, std::int16_t level) {
    state.LevelsPlayed = static_cast<std::uint16_t>(level - 1);
    state.LevelStartTime = io.pc.GetTime();
    std::int16_t score = 0;
    std::uint8_t over = 0;
    game::PlayLevel(io, state, 1, level, 0, score, over);
}

}  // namespace

int main() {
    constexpr double Seconds = 6;
    std::printf("headless double, virtual time, %.0f s a screen\n", Seconds);
    std::printf("%-22s %11s %9s %7s\n", "screen", "wake-ups/s", "floor/s", "ratio");
    Measure("headless title", 3000, Seconds, [](console::Io& io, game::ProgramState& state) {
        std::uint8_t sound = 1, readBack = 0;
        game::TitleScreen(io, state, sound, readBack);
    });
    Measure("headless menu", 6000, Seconds, [](console::Io& io, game::ProgramState& state) {
        std::uint8_t key = 0;
        std::uint16_t mode = 1;
        game::MainMenu(io, state, key, mode);
    });
    Measure("headless level1", 1000, Seconds, [](console::Io& io, game::ProgramState& state) { Level(io, state, 1); });
    Measure("headless level20", 1000, Seconds, [](console::Io& io, game::ProgramState& state) { Level(io, state, 20); });
    Measure("headless press_enter", 6000, Seconds, [](console::Io& io, game::ProgramState& state) {
        game::Playfield field;
        field(9, 1) = game::Cell{4, 6};
        game::CheckGameOver(io, state, field);
    });
    return 0;
}
