// SPDX-License-Identifier: GPL-2.0-or-later
// The audio: the speaker on the computer's sound output.
//
// The speaker's sound as a pure function of time: timestamped tone changes in,
// samples out. The audio callback drives it; tests drive it directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::audio {

inline constexpr int SampleRate = 48000;
// About a quarter of full scale: loud enough, never near clipping.
inline constexpr double Amplitude = 8192.0;

class SquareSynth {
public:
    // Plans a change to `hz` (0 = off) at sample `at`. Changes keep their
    // order; one planned before the next unrendered sample, or before an
    // earlier change, moves up to that point rather than being lost.
    // Returns true when the change came too late for its own sample.
    // A full plan (Capacity changes waiting) refuses it: false, and Full().
    bool Schedule(std::int64_t at, std::uint16_t hz);

    // Renders the next `count` samples.
    void Render(std::int16_t* out, std::size_t count);

    // The index of the next sample Render produces.
    std::int64_t Position() const { return position_; }
    // Sample of the most recently planned change (or -1).
    std::int64_t LastPlanned() const { return lastPlanned_; }
    std::size_t Pending() const { return count_; }
    bool Full() const { return count_ == Capacity; }
    std::uint16_t CurrentHz() const { return hz_; }

    static constexpr std::size_t Capacity = 512;

private:
    struct Change {
        std::int64_t At;
        std::uint16_t Hz;
    };
    void Apply(std::uint16_t hz);
    void RenderRun(std::int16_t* out, std::size_t count);

    std::array<Change, Capacity> plan_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::int64_t position_ = 0;
    std::int64_t lastPlanned_ = -1;
    std::uint16_t hz_ = 0;
    // Phase in 1/SampleRate of a cycle: exact for every whole frequency, and
    // independent of it, so a change of pitch keeps the phase.
    std::uint32_t phase_ = 0;
};

}  // namespace platform::audio
