// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/timing.hpp"

#include <cmath>

namespace console {

namespace {

// a + round(a * calibration / 10), halves away from zero.
std::int32_t Calibrated(std::int16_t ms, std::int16_t calibration) {
    return ms + static_cast<std::int32_t>(std::lround(ms * calibration / 10.0));
}

// One platform delay of n ms; the platform takes at most 65535 at a time.
void DelayFor(platform::Machine& pc, std::int32_t n) {
    for (; n > 0xFFFF; n -= 0xFFFF) pc.Delay(0xFFFF);
    if (n > 0) pc.Delay(static_cast<std::uint16_t>(n));
}

// A reading as hundredths within the wait, an hour crossing counted as 60
// more minutes.
struct WaitClock {
    explicit WaitClock(platform::Machine& pc) : pc_(pc) {
        const platform::TimeOfDay t = pc_.GetTime();
        startHour_ = t.Hour;
        start_ = Count(t);
    }
    std::int32_t Elapsed() {
        const platform::TimeOfDay t = pc_.GetTime();
        return Count(t) - start_;
    }

private:
    std::int32_t Count(const platform::TimeOfDay& t) const {
        const std::int32_t minute = t.Minute + (t.Hour != startHour_ ? 60 : 0);
        return (minute * 60 + t.Second) * 100 + t.Hundredths;
    }
    platform::Machine& pc_;
    std::uint16_t startHour_ = 0;
    std::int32_t start_ = 0;
};

void LongWait(Io& io, std::int16_t ms, bool endOnKey) {
    WaitClock clock(io.pc);
    // The first count of hundredths that ends the wait: 10 x E >= a - 24, or
    // > a - 24 for the strict test. Nothing but a key can end it before the
    // clock shows that count, so the machine may sleep until then.
    const std::int32_t bound = ms - 24;
    const std::int32_t endCount = endOnKey ? bound / 10 + 1 : (bound + 9) / 10;
    std::int32_t elapsed = 0;
    for (;;) {
        if (elapsed < endCount) io.pc.Idle(static_cast<std::uint32_t>(10 * (endCount - elapsed)), endOnKey);
        elapsed = clock.Elapsed();
        if (elapsed < 0) return;  // the clock went back
        if (endOnKey && io.pc.KeyPressed()) break;
        if (endOnKey ? 10 * elapsed > bound : 10 * elapsed >= bound) break;
    }
    if (10 * elapsed > ms + 76) io.state.PauseDetected = 1;
}

}  // namespace

void TimedWait(Io& io, std::int16_t ms) {
    if (ms < LongWaitThreshold) {
        DelayFor(io.pc, Calibrated(ms, io.state.DelayCalibration));
        return;
    }
    LongWait(io, ms, false);
}

void TimedWaitOrKey(Io& io, std::int16_t ms) {
    if (ms < LongWaitThreshold) {
        // Delays of 1 ms, each followed by a look at the keyboard, until one
        // more than the calibrated length: slept by the machine in one go.
        std::int32_t n = Calibrated(ms, io.state.DelayCalibration);
        n = (n > 0 ? n : 0) + 1;
        for (; n > 0xFFFF; n -= 0xFFFF) {
            io.pc.DelayOrKey(0xFFFF);
            if (io.pc.KeyPressed()) return;
        }
        io.pc.DelayOrKey(static_cast<std::uint16_t>(n));
        return;
    }
    LongWait(io, ms, true);
}

void Tone(Io& io, std::uint16_t hz) {
    if (io.state.SoundOn == 1) io.pc.Sound(hz);
}

void CalibrateDelay(Io& io, std::int16_t& calibration) {
    calibration = -1;
    std::int32_t d = 0;
    do {
        ++calibration;
        const platform::TimeOfDay t1 = io.pc.GetTime();
        const std::int32_t count1 = (t1.Minute * 60 + t1.Second) * 100 + t1.Hundredths;
        // The short waits stretched by the value under test, which need not
        // be the one TimedWait reads.
        for (int i = 0; i < 5; ++i) DelayFor(io.pc, Calibrated(50, calibration));
        const platform::TimeOfDay t2 = io.pc.GetTime();
        const std::int32_t minute2 = t2.Minute + (t2.Hour != t1.Hour ? 60 : 0);
        const std::int32_t count2 = (minute2 * 60 + t2.Second) * 100 + t2.Hundredths;
        d = count2 - count1;
    } while (!(d < 0 || d * 20 > 315));
}

}  // namespace console
