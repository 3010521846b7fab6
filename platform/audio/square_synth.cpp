// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/audio/square_synth.hpp"

#include <cmath>
#include <cstring>

namespace platform::audio {

namespace {

// Polynomial correction of a unit step spread over the sample before and
// after it; keeps the square's edges from folding back as harsh aliases.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

bool Audible(std::uint16_t hz) { return hz > 0 && hz < SampleRate / 2; }

}  // namespace

bool SquareSynth::Schedule(std::int64_t at, std::uint16_t hz) {
    if (count_ == Capacity) return false;
    const bool late = at < position_;
    if (at < position_) at = position_;
    if (at < lastPlanned_) at = lastPlanned_;
    plan_[(head_ + count_) % Capacity] = {at, hz};
    ++count_;
    lastPlanned_ = at;
    return late;
}

void SquareSynth::Apply(std::uint16_t hz) {
    // A tone out of silence starts on a rising edge; a change between tones
    // carries the phase on.
    if (!Audible(hz_)) phase_ = 0;
    hz_ = hz;
}

void SquareSynth::Render(std::int16_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        while (count_ > 0 && plan_[head_].At <= position_) {
            Apply(plan_[head_].Hz);
            head_ = (head_ + 1) % Capacity;
            --count_;
        }
        std::size_t run = count - done;
        if (count_ > 0) {
            const auto untilNext = static_cast<std::size_t>(plan_[head_].At - position_);
            if (untilNext < run) run = untilNext;
        }
        RenderRun(out + done, run);
        done += run;
        position_ += static_cast<std::int64_t>(run);
    }
}

void SquareSynth::RenderRun(std::int16_t* out, std::size_t count) {
    if (!Audible(hz_)) {
        std::memset(out, 0, count * sizeof *out);
        return;
    }
    constexpr std::uint32_t cycle = SampleRate;
    const double dt = static_cast<double>(hz_) / cycle;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(phase_) / cycle;
        double half = t + 0.5;
        if (half >= 1.0) half -= 1.0;
        double value = t < 0.5 ? 1.0 : -1.0;
        value += PolyBlep(t, dt);
        value -= PolyBlep(half, dt);
        out[i] = static_cast<std::int16_t>(std::lround(value * Amplitude));
        phase_ += hz_;
        if (phase_ >= cycle) phase_ -= cycle;
    }
}

}  // namespace platform::audio
