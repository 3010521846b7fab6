// SPDX-License-Identifier: GPL-2.0-or-later
// Counts calls of the global operator new while the next-number choice, the
// block colour, the fall delay and the full-row check run thousands of times
// over varied fall spaces, and while the automatic player plays a level with
// and without a RecordingMachine in front (there the automatic player's key
// script allocates in the headless double, so what counts is that
// recording adds none). Prints the counts; exits 1 when one fails.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "game/play/full_rows.hpp"
#include "game/play/level_end.hpp"
#include "game/play/level_setup.hpp"
#include "game/play/next_number.hpp"
#include "game/play/play_level.hpp"
#include "support/scripted_pc.hpp"
#include "platform/replay/recording_machine.hpp"
#include "tools/auto_player/auto_player.hpp"

namespace {
unsigned long allocations = 0;
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Esc once the player has planned `stopAfter` blocks.
struct StoppingPlayer : playtest::AutoPlayer {
    StoppingPlayer(testing_support::ScriptedPc& m, std::int16_t level, int stop)
        : AutoPlayer(m.Host(), 1, level), machine(m), stopAfter(stop) {}
    int Next(int n) override {
        const int v = AutoPlayer::Next(n);
        if (Plans() == stopAfter) {
            machine.ClearKeys();
            machine.PushKeysAt(machine.NowMs() + 2500, {27});
        }
        return v;
    }
    testing_support::ScriptedPc& machine;
    int stopAfter;
};

struct LevelCount {
    unsigned long allocations;
    std::uint32_t inputs;
};

// The allocations of the second of two runs of one level (the first sizes
// the headless double's own records), played on the machine or through a
// RecordingMachine in front of it.
LevelCount LevelAllocations(std::int16_t level, bool recording) {
    testing_support::ScriptedPc pc;
    platform::replay::TapeWriter tape(1 << 20);
    platform::replay::RecordingMachine recorder(pc, tape);
    platform::Machine& machine = recording ? static_cast<platform::Machine&>(recorder) : pc;
    LevelCount count{0, 0};
    for (int pass = 0; pass < 2; ++pass) {
        game::ProgramState state;
        state.Language = 3;
        state.SoundOn = 1;
        console::Io io{machine, state};
        StoppingPlayer player(pc, level, 40);
        pc.SetRandomSource(&player);
        pc.ClearTones();
        tape.Start(pc.ElapsedMs());
        state.LevelStartTime = machine.GetTime();
        std::int16_t score = 0;
        std::uint8_t over = 0;
        const unsigned long before = allocations;
        game::PlayLevel(io, state, 1, level, 0, score, over);
        count = {allocations - before, tape.Overflowed() ? 0 : tape.Count()};
    }
    return count;
}

}  // namespace

int main() {
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    console::Io io{pc, state};
    pc.Randomize();

    // Fall spaces with pairs, lone blocks and floor, built before counting.
    constexpr int Fields = 64;
    static game::Playfield fields[Fields];
    for (int f = 0; f < Fields; ++f) {
        for (int c = 1; c <= game::FallColumns; ++c) {
            fields[f](c, 20) = game::Cell{0, game::FloorColour};
            const int height = pc.Random(6);
            for (int r = 19; r > 19 - height; --r) {
                const auto v = static_cast<std::int16_t>(pc.Random(60) + 1);
                fields[f](c, r) = pc.Random(5) == 0 ? game::Cell{0, game::FloorColour}
                                                    : game::Cell{v, game::BlockColour(v, 0)};
            }
        }
    }

    const unsigned long before = allocations;
    long checksum = 0;
    constexpr int Calls = 20000;
    for (int i = 0; i < Calls; ++i) {
        const auto variant = static_cast<std::uint16_t>(i % 4 + 1);
        const auto level = static_cast<std::int16_t>(i % 60 + 1);
        const auto played = static_cast<std::uint16_t>(i % 90 + 1);
        const std::int16_t n = game::ChooseNextNumber(pc, variant, level, played, fields[i % Fields]);
        checksum += n + game::BlockColour(n, 0) + game::FallDelay(level) + game::LevelBonus(level, 90);
    }
    const unsigned long choice = allocations - before;

    // The first pass lets the headless double size its own records (its
    // speaker log); only the second is counted.
    unsigned long rows = 0;
    for (int pass = 0; pass < 2; ++pass) {
        pc.ClearTones();
        const unsigned long beforeRows = allocations;
        for (int i = 0; i < 1000; ++i) {
            game::Playfield field = fields[i % Fields];
            for (int c = 1; c <= game::FallColumns; ++c) {
                field(c, 18) = field(c, 19) = game::Cell{0, game::UsedColour};
            }
            std::int16_t score = 0;
            game::ClearFullRows(io, static_cast<std::int16_t>(i % 30 + 1), 0, 0, score, field);
            checksum += score;
        }
        rows = allocations - beforeRows;
    }

    std::printf("ChooseNextNumber etc.: %d calls, %lu allocations\n", Calls, choice);
    std::printf("ClearFullRows: 1000 calls, %lu allocations\n", rows);
    bool levelsOk = true;
    for (const std::int16_t level : {std::int16_t{1}, std::int16_t{20}}) {
        const LevelCount plain = LevelAllocations(level, false), recorded = LevelAllocations(level, true);
        std::printf("PlayLevel %d (40 blocks): %lu allocations; recorded: %lu allocations, %u inputs\n", level,
                    plain.allocations, recorded.allocations, recorded.inputs);
        levelsOk &= recorded.allocations == plain.allocations && recorded.inputs > 0;
    }
    std::printf("(checksum %ld)\n", checksum);
    return choice == 0 && rows == 0 && levelsOk ? 0 : 1;
}
