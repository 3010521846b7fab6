// SPDX-License-Identifier: GPL-2.0-or-later
// Counts calls of the global operator new while the next-number choice, the
// block colour, the fall delay and the full-row check run thousands of times
// over varied fall spaces. Prints the counts; exits 1 when any is not 0.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "game/play/full_rows.hpp"
#include "game/play/level_end.hpp"
#include "game/play/level_setup.hpp"
#include "game/play/next_number.hpp"
#include "platform/headless/headless_machine.hpp"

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

int main() {
    platform::HeadlessMachine pc;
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
    std::printf("(checksum %ld)\n", checksum);
    return choice == 0 && rows == 0 ? 0 : 1;
}
