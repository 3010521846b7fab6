// SPDX-License-Identifier: GPL-2.0-or-later
// One falling block: the keys that steer it, its fall and its landing.
#pragma once

#include <array>
#include <cstdint>

#include "console/io.hpp"
#include "game/play/playfield.hpp"
#include "game/program_state.hpp"
#include "platform/seam/pc_text.hpp"

namespace game {

// The key of a block just put at the top.
inline constexpr std::uint8_t NoKey = 219;

// What sets the four variants apart.
struct VariantRules {
    platform::PcText Operator;
    // top, middle, bottom; whole numbers, no overflow.
    bool (*SumCorrect)(std::int32_t, std::int32_t, std::int32_t);
    std::array<std::uint16_t, 10> RisingTones;
    std::uint16_t FinalTone;
    bool PausedLandingOnBottom;  // a held landing also raises on a dead bottom
    // top, middle; nullptr where a block on a lone block always stays.
    bool (*LoneMiddleBroken)(std::int32_t, std::int32_t);
    bool RedrawEqualNext;
};

// Rules of a GameMode (1 to 4); anything else plays as addition.
const VariantRules& RulesOf(std::uint16_t variant);

// Everything one level keeps between blocks.
struct LevelState {
    Playfield playfield;
    std::uint16_t sums = 0;
    std::uint16_t raisedLines = 0;
    std::int16_t current = 0;
    std::uint16_t currentColour = 0;
    std::int16_t next = 0;
    std::uint16_t nextColour = 0;
    std::int16_t delay = 0;
    std::int16_t column = 5;
    std::int16_t row = 1;
    std::uint8_t key = NoKey;
    std::uint8_t landed = 0;
    // Far enough down that a block never counts as dropped before the
    // first drop of the level.
    std::int16_t dropRow = FallRows;
    std::int16_t bonus = 0;
};

// One key; an extended key gives its second code.
std::uint8_t ReadGameKey(console::Io& io);
// Reads the waiting keys (the last counts, Esc stops at once) and moves or
// drops the falling block of `level`: its column, row, dropRow and key.
void HandleFallKey(console::Io& io, std::uint8_t& quitRequested, LevelState& level);
// Takes away a landed block of 1000 or more, with its sound.
void RemoveSpecialBlock(console::Io& io, std::int16_t column, std::int16_t row, Playfield& playfield);

// Fall of the block at (level.column, level.row) until it rests. False when
// Esc ended the level (QuitRequested is then 1).
bool FallBlock(console::Io& io, ProgramState& state, LevelState& level);
// Stores the block that came to rest and runs the landing tests.
void LandBlock(console::Io& io, ProgramState& state, std::uint16_t variant, LevelState& level,
               std::int16_t& levelScore);

}  // namespace game
