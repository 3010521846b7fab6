// SPDX-License-Identifier: GPL-2.0-or-later
// The game program's program-wide state: one value, owned by main and passed
// by reference to every screen and to the play engine.
#pragma once

#include <array>
#include <cstdint>

#include "console/io.hpp"
#include "console/pc_names.hpp"
#include "console/screen.hpp"
#include "platform/seam/machine.hpp"

namespace game {

class GameRecorder;

// The PC's keys and colours, as every screen of the game says them.
namespace Key = console::Key;
namespace Colour = console::Colour;

// The variants, as GameMode values.
namespace mode {
inline constexpr std::uint16_t Addition = 1;
inline constexpr std::uint16_t Subtraction = 2;
inline constexpr std::uint16_t Multiplication = 3;
inline constexpr std::uint16_t Division = 4;
}  // namespace mode

// QuitRequested, SoundOn, PauseDetected and DelayCalibration come from the
// toolkit's state.
struct ProgramState : console::ToolkitState {
    std::uint8_t Language = 0;
    std::uint8_t MenuEntryLanguage = 0;
    std::uint8_t MenuKey = 0;
    std::uint16_t GameMode = 0;
    std::int16_t Level = 0;
    std::int16_t LevelScore = 0;
    std::int16_t GameScore = 0;
    std::uint8_t GameOver = 0;
    std::uint16_t LevelsPlayed = 0;
    platform::TimeOfDay LevelStartTime{};
    platform::TimeOfDay LevelEndTime{};
    std::uint16_t LevelSeconds = 0;
    // Bands 25-29, 30-34, 35-39, 40-44, 45 and up; FloorRelief[0] is band 1.
    std::array<std::int16_t, 5> FloorRelief{};
    std::uint16_t SlowLevelCount = 0;
    std::uint8_t ScreenReadBackFailed = 0;
    console::ScreenSnapshot ScreenSnapshot;
    // Keeps each game's inputs (none in tests that do not set it).
    GameRecorder* Recorder = nullptr;
};

}  // namespace game
