// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/audio/square_synth.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using platform::audio::SquareSynth;

namespace {

std::vector<std::int16_t> Render(SquareSynth& synth, std::size_t count) {
    std::vector<std::int16_t> out(count, 12345);
    synth.Render(out.data(), count);
    return out;
}

// Indices of the first and one past the last sample that is not silent.
std::pair<std::size_t, std::size_t> SoundingSpan(const std::vector<std::int16_t>& s) {
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0) {
            if (first == s.size()) first = i;
            last = i + 1;
        }
    return {first, last};
}

int RisingCrossings(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (s[i - 1] <= 0 && s[i] > 0) ++n;
    return n;
}

}  // namespace

TEST(SquareSynth, ToneLastsExactlyItsSamples) {
    struct Case {
        std::uint16_t hz;
        std::int64_t length;  // samples
    } cases[] = {{440, 9600}, {1000, 9600}, {440, 96}, {98, 960}, {4000, 96}};
    for (const auto& c : cases) {
        SquareSynth synth;
        synth.Schedule(100, c.hz);
        synth.Schedule(100 + c.length, 0);
        const auto out = Render(synth, 12000);
        const auto [first, last] = SoundingSpan(out);
        // The first sample of a tone sits on its smoothed rising edge (0).
        EXPECT_LE(first, 101u) << c.hz;
        EXPECT_EQ(last, static_cast<std::size_t>(100 + c.length)) << c.hz << " Hz, " << c.length;
    }
}

TEST(SquareSynth, WholeDivisorOfTheRateRepeatsExactly) {
    SquareSynth synth;
    synth.Schedule(0, 1000);
    const auto out = Render(synth, 48000);
    for (std::size_t i = 0; i + 48 < out.size(); ++i) ASSERT_EQ(out[i], out[i + 48]) << i;
    EXPECT_EQ(RisingCrossings(out, 0, out.size()), 1000);
    int peak = 0;
    for (auto v : out) peak = std::max(peak, std::abs(int{v}));
    EXPECT_GE(peak, 32767 / 5);
    EXPECT_LE(peak, 32767 / 3);
}

TEST(SquareSynth, EdgesAreSmoothed) {
    SquareSynth synth;
    synth.Schedule(0, 1000);
    const auto out = Render(synth, 480);
    // A bare square jumps straight between the two levels; the band-limited
    // one passes through values in between at every edge.
    int between = 0;
    for (auto v : out)
        if (std::abs(int{v}) < 8000) ++between;
    EXPECT_GE(between, 10);
}

TEST(SquareSynth, AtOrAboveHalfTheRateIsSilent) {
    for (std::uint16_t hz : {std::uint16_t{24000}, std::uint16_t{30000}, std::uint16_t{65535}}) {
        SquareSynth synth;
        synth.Schedule(0, hz);
        const auto out = Render(synth, 1000);
        EXPECT_EQ(SoundingSpan(out).second, 0u) << hz;
    }
    SquareSynth synth;
    synth.Schedule(0, 23999);
    EXPECT_NE(SoundingSpan(Render(synth, 100)).second, 0u);
}

TEST(SquareSynth, LateChangePlaysAtFirstFreeSample) {
    SquareSynth synth;
    Render(synth, 1000);
    EXPECT_TRUE(synth.Schedule(500, 440));
    EXPECT_FALSE(synth.Schedule(1500, 0));
    const auto out = Render(synth, 1000);
    const auto [first, last] = SoundingSpan(out);
    EXPECT_LE(first, 1u);
    EXPECT_EQ(last, 500u);
}

TEST(SquareSynth, ChangesKeepTheirOrder) {
    // A change stamped before an earlier-planned one waits for it, so the
    // last state asked for is the one that stays.
    SquareSynth synth;
    synth.Schedule(200, 440);
    synth.Schedule(100, 0);
    synth.Schedule(100, 880);
    const auto out = Render(synth, 1000);
    EXPECT_EQ(synth.CurrentHz(), 880);
    EXPECT_EQ(SoundingSpan(out).first, 200u + 1);
}

TEST(SquareSynth, PitchChangeKeepsThePhase) {
    SquareSynth synth;
    synth.Schedule(0, 500);
    synth.Schedule(1000, 750);
    const auto out = Render(synth, 2000);
    // At sample 1000 the 500 Hz wave is 0.4167 into its cycle; at 750 Hz the
    // falling edge at 0.5 comes 5.33 samples later (a restart would put the
    // wave back at its rising edge instead).
    EXPECT_GT(out[1000], 4000);
    EXPECT_GT(out[1004], 4000);
    EXPECT_LT(out[1007], -4000);
    int steadyJump = 0, changeJump = 0;
    // No click: the change steps no further than either steady tone does.
    for (std::size_t i = 1; i < 2000; ++i)
        if (i < 990 || i > 1020) steadyJump = std::max(steadyJump, std::abs(out[i] - out[i - 1]));
    for (std::size_t i = 995; i < 1010; ++i) changeJump = std::max(changeJump, std::abs(out[i] - out[i - 1]));
    EXPECT_LE(changeJump, steadyJump);
}

TEST(SquareSynth, FullPlanRefusesWithoutLosingWhatItHas) {
    SquareSynth synth;
    for (std::size_t i = 0; i < SquareSynth::Capacity; ++i)
        synth.Schedule(static_cast<std::int64_t>(i), static_cast<std::uint16_t>(100u + i));
    EXPECT_TRUE(synth.Full());
    EXPECT_FALSE(synth.Schedule(10000, 0));
    Render(synth, SquareSynth::Capacity);
    EXPECT_EQ(synth.CurrentHz(), 100 + SquareSynth::Capacity - 1);
    EXPECT_EQ(synth.Pending(), 0u);
}
