// SPDX-License-Identifier: GPL-2.0-or-later
// CPU time of whole levels played by the automatic player, and the heap
// allocations of the landing and the next-number choice.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "tools/auto_player/auto_player.hpp"
#include "game/play/landing.hpp"
#include "game/play/next_number.hpp"
#include "game/play/play_level.hpp"
#include "support/scripted_pc.hpp"

namespace {
// Plays whole levels headlessly and checks their cost, then counts the heap use of two pieces of
// play on hand-built fall spaces. Every call of the replaced operator new raises this one counter,
// and the allocation checks read it before and after the code under test, so set-up stays out of
// the figures. RunLevel joins a headless machine to a Player, which serves as its random source
// and can end the level early. The main function turns the worst CPU time and both counts into the
// exit status.
std::size_t allocations = 0;
}

void* operator new(std::size_t size) {
    ++allocations;
    // malloc(0) may return null, which would look like exhausted memory here, so a request for
    // zero bytes asks for one.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Stops the level with Esc once the player has planned `stopAfter` blocks.
struct Player : playtest::AutoPlayer {
    Player(testing_support::ScriptedPc& m, std::uint16_t variant, std::int16_t level, int stop)
        : AutoPlayer(m.Host(), variant, level), machine(m), stopAfter(stop) {}
    // The base player makes its choice first, so Plans() already includes the block just planned.
    // From plan `stopAfter` on, each call replaces the queued keys with an Esc 2500 ms ahead on
    // the machine's own clock.
    int Next(int n) override {
        const int v = AutoPlayer::Next(n);
        if (stopAfter > 0 && Plans() >= stopAfter) {
            machine.ClearKeys();
            machine.PushKeysAt(machine.NowMs() + 2500, {27});
        }
        return v;
    }
    testing_support::ScriptedPc& machine;
    // Zero means no early stop.
    int stopAfter;
};

struct LevelRun {
    double cpu;
    double virtualSeconds;
    std::int16_t score;
    std::uint8_t over;
    int blocks;
};

LevelRun RunLevel(std::uint16_t variant, std::int16_t level, int stopAfter, bool show) {
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    state.Language = console::lang::English;
    state.SoundOn = 1;
    // Level 10, for example, starts with 9 levels already played.
    state.LevelsPlayed = static_cast<std::uint16_t>(level - 1);
    console::Io io{pc, state};
    Player player(pc, variant, level, stopAfter);
    // Must come before PlayLevel, so that the level's random draws reach the player.
    pc.SetRandomSource(&player);
    state.LevelStartTime = pc.GetTime();
    std::int16_t score = 0;
    std::uint8_t over = 0;
    const double start = CpuSeconds();
    try {
        // A script that runs out ends the run but not the benchmark: the figures reached so far
        // are still returned.
        game::PlayLevel(io, state, variant, level, 0, score, over);
    } catch (const platform::ScriptEnded& e) {
        std::printf("  script ended: %s\n", e.what());
    }
    // Braced values are evaluated left to right, so the CPU clock is read first and the printing
    // below is not timed. A level stopped at its tenth plan reports 9 blocks.
    const LevelRun run{CpuSeconds() - start, pc.NowMs() / 1000, score, over, player.Plans() - 1};
    if (show) std::printf("%s\n", pc.ScreenText().c_str());
    return run;
}

std::size_t LandingAllocations() {
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    state.SoundOn = 1;
    console::Io io{pc, state};
    game::DrawFallSpaceFrame(io);
    struct Case {
        std::uint16_t variant;
        // In four cases the top number is the result of the two below it: 7 = 4 + 3, 5 = 9 - 4, 12
        // = 3 * 4, 3 = 12 / 4. The tops 6 and 1000 do not equal 4 + 3.
        std::int16_t top, middle, bottom;
    } cases[] = {{1, 7, 4, 3}, {1, 6, 4, 3}, {2, 5, 9, 4}, {3, 12, 3, 4}, {4, 3, 12, 4}, {1, 1000, 4, 3}};
    std::size_t total = 0;
    for (const Case& c : cases) {
        game::LevelState level;
        for (int col = 1; col <= 9; ++col) level.playfield(col, 20) = game::Cell{0, game::FloorColour};
        level.playfield(4, 18) = game::Cell{c.middle, 3};
        level.playfield(4, 19) = game::Cell{c.bottom, 3};
        level.column = 4;
        level.row = 17;
        level.current = c.top;
        level.currentColour = 2;
        std::int16_t score = 0;
        // Emptied before the counter is read, so tones of earlier landings do not pile up in the
        // record.
        pc.ClearTones();
        const std::size_t before = allocations;
        game::LandBlock(io, state, c.variant, level, score);
        total += allocations - before;
    }
    // A lone-middle break.
    game::LevelState level;
    for (int col = 1; col <= 9; ++col) level.playfield(col, 20) = game::Cell{0, game::FloorColour};
    // Only one block lies on the floor, and the falling 9 comes to rest on an equal 9.
    level.playfield(4, 19) = game::Cell{9, 3};
    level.column = 4;
    level.row = 18;
    level.current = 9;
    level.currentColour = 2;
    std::int16_t score = 0;
    pc.ClearTones();
    const std::size_t before = allocations;
    game::LandBlock(io, state, 2, level, score);
    return total + allocations - before;
}

std::size_t NextNumberAllocations() {
    testing_support::ScriptedPc pc;
    game::Playfield p;
    for (int col = 1; col <= 9; ++col) p(col, 20) = game::Cell{0, game::FloorColour};
    p(2, 18) = game::Cell{6, 3};
    p(2, 19) = game::Cell{3, 3};
    p(7, 19) = game::Cell{5, 5};
    const std::size_t before = allocations;
    // Summing the colours puts each chosen number to use over the 4 * 30 * 100 = 12000 calls.
    long sum = 0;
    for (std::uint16_t variant = 1; variant <= 4; ++variant)
        for (std::int16_t level = 1; level <= 30; ++level)
            for (int i = 0; i < 100; ++i) {
                const std::int16_t n = game::ChooseNextNumber(pc, variant, level, 3, p);
                sum += game::BlockColour(n, 0);
            }
    const std::size_t used = allocations - before;
    if (sum == 0) std::printf("(no colours)\n");
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    // With --show, one level is drawn and nothing is checked, so the exit status is 0.
    const bool show = argc > 1 && std::strcmp(argv[1], "--show") == 0;
    if (show) {
        std::printf("A level of subtraction in progress (level 4, after 9 blocks):\n");
        RunLevel(2, 4, 10, true);
        return 0;
    }
    std::printf("whole levels of automatic play (CPU s, virtual s, blocks, score, game over):\n");
    double worst = 0;
    for (std::uint16_t variant = 1; variant <= 4; ++variant)
        for (std::int16_t level : {std::int16_t{1}, std::int16_t{10}, std::int16_t{19}}) {
            const LevelRun r = RunLevel(variant, level, 0, false);
            if (r.cpu > worst) worst = r.cpu;
            std::printf("  variant %u level %2d: %.4f s CPU, %7.1f s virtual, %3d blocks, score %d, over %d\n",
                        variant, level, r.cpu, r.virtualSeconds, r.blocks, r.score, r.over);
        }
    std::printf("slowest level: %.4f s CPU (%s one second)\n", worst, worst < 1.0 ? "under" : "NOT under");
    const std::size_t landing = LandingAllocations();
    const std::size_t next = NextNumberAllocations();
    std::printf("allocations: landing %zu, next-number choice %zu\n", landing, next);
    // Succeeds only if the slowest level stays under one second and neither count rose above zero.
    return worst < 1.0 && landing == 0 && next == 0 ? 0 : 1;
}
