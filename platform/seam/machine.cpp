// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/seam/machine.hpp"

#include <chrono>

namespace platform {

// Supplies the built-in random generator and the Machine defaults that a host may override.
// Randomize seeds the generator from GetTime, so the same clock reading gives the same sequence.
void RandomSource::Seed(std::uint64_t seed) {
    // splitmix64 of the seed, so nearby seeds give unrelated sequences
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    // The set low bit keeps the state from being 0, where xorshift would stay forever.
    state_ = (z ^ (z >> 31)) | 1;
}

int RandomSource::Next(int n) {
    if (n <= 0) return 0;
    // xorshift64*, then a multiply-high to map onto 0 .. n - 1
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t r = (state_ * 0x2545F4914F6CDD1DULL) >> 32;
    // r is below 2^32, so the result stays below n: r = 2^31 with n = 6 gives 3.
    return static_cast<int>((r * static_cast<std::uint64_t>(n)) >> 32);
}

void Machine::DelayOrKey(std::uint16_t ms) {
    for (std::uint16_t i = 0; i < ms; ++i) {
        Delay(1);
        if (KeyPressed()) return;
    }
}

void Machine::Randomize() {
    const TimeOfDay t = GetTime();
    owner_->random_->Seed(static_cast<std::uint64_t>(HundredthsOfDay(t)));
}

std::int64_t Machine::ElapsedMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
