// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/level_setup.hpp"

#include <array>
#include <cstddef>

namespace game {

namespace {

using namespace platform::literals;

// Levels 1 to 20; every later level falls as fast as level 20.
constexpr std::array<std::int16_t, 20> FallDelays{1000, 800, 600, 550, 500, 450, 400, 390, 370, 360,
                                                  320,  300, 260, 220, 180, 140, 120, 110, 110, 108};

// The lowest starting-floor row from a level on: Base, plus the band's
// floor relief when Band is set. A row below 19 means no starting floor.
struct StartingFloor {
    std::int16_t FromLevel;
    std::int16_t Base;
    int Band;  // index into FloorRelief, or -1
};
constexpr int NoBand = -1;
constexpr std::int16_t NoStartingFloor = 20;
constexpr std::array<StartingFloor, 10> StartingFloors{{
    {1, NoStartingFloor, NoBand},
    {18, 19, NoBand},
    {19, 18, NoBand},
    {20, 17, NoBand},
    {21, 15, NoBand},
    {25, 13, 0},
    {30, 13, 1},
    {35, 13, 2},
    {40, 12, 3},
    {45, 12, 4},
}};

constexpr platform::PcText StartingBlock = "███"_pc;

std::int16_t LowestStartingRow(const ProgramState& state, std::int16_t level) {
    const StartingFloor* found = &StartingFloors[0];
    for (const StartingFloor& entry : StartingFloors) {
        if (level >= entry.FromLevel) found = &entry;
    }
    if (found->Band == NoBand) return found->Base;
    return static_cast<std::int16_t>(found->Base + state.FloorRelief[static_cast<std::size_t>(found->Band)]);
}

}  // namespace

std::int16_t FallDelay(std::int16_t level) {
    if (level < 1) return FallDelays.front();
    if (level > static_cast<std::int16_t>(FallDelays.size())) return FallDelays.back();
    return FallDelays[static_cast<std::size_t>(level - 1)];
}

void PlaceStartingBlocks(console::Io& io, const ProgramState& state, std::int16_t level, Playfield& playfield) {
    const std::int16_t lowest = LowestStartingRow(state, level);
    if (lowest > 19) return;
    FallSpaceWindow(io);
    io.con.TextBackground(Colour::Black);
    io.con.TextColor(state.ScreenReadBackFailed == 1 ? Colour::Red : Colour::DarkGrey);
    // A relief can never lift the floor above the top row.
    for (int row = 19; row >= lowest && row >= 1; --row) {
        for (int column = 1; column <= FallColumns; ++column) {
            playfield(column, row) = Cell{0, FloorColour};
            io.con.GotoXY(SquareColumn(column), row);
            io.con.Write(StartingBlock);
        }
    }
}

void StartFloorRelief(ProgramState& state) { state.FloorRelief = {2, 2, 2, 3, 3}; }

void TrimFloorRelief(ProgramState& state, std::int16_t startLevel) {
    // Each band keeps its relief only for a start high enough; tested one by one.
    constexpr std::int16_t KeepFrom[5] = {12, 13, 14, 15, 16};
    for (int band = 0; band < 5; ++band)
        if (startLevel < KeepFrom[band]) state.FloorRelief[static_cast<std::size_t>(band)] = 0;
}

void UpdateFloorRelief(ProgramState& state, std::uint16_t seconds) {
    if (seconds > 100) ++state.SlowLevelCount;
    // The first slow level withdraws the highest band, the fifth the lowest.
    const std::uint16_t count = state.SlowLevelCount;
    if (count >= 1 && count <= state.FloorRelief.size()) {
        state.FloorRelief[state.FloorRelief.size() - count] = 0;
    }
}

}  // namespace game
