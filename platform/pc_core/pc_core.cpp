// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pc_core/pc_core.hpp"

namespace platform::pc_core {

namespace {

// A loop that keeps reading the clock within one hundredth is polling it:
// after this many readings it sleeps to the next hundredth.
constexpr int ReadingsBeforeSleep = 3;
// Idle sleeps a little past its end, so the reading after it is the one the
// wait looks for, not one a few microseconds short of it.
constexpr std::int64_t IdleMarginNs = 200'000;
// A speaker change this soon after a delay belongs where the delay ended.
constexpr std::int64_t StampAfterDelayNs = 20 * NsPerMs;

}  // namespace

TimeOfDay TimeOfDayAt(std::int64_t dayNs) {
    dayNs %= NsPerDay;
    if (dayNs < 0) dayNs += NsPerDay;
    std::int64_t hundredths = dayNs / NsPerHundredth;
    TimeOfDay t;
    t.Hundredths = static_cast<std::uint16_t>(hundredths % 100);
    hundredths /= 100;
    t.Second = static_cast<std::uint16_t>(hundredths % 60);
    hundredths /= 60;
    t.Minute = static_cast<std::uint16_t>(hundredths % 60);
    t.Hour = static_cast<std::uint16_t>(hundredths / 60);
    return t;
}

void PcCore::StartClock() {
    startNs_ = HostNowNs();
    lastLookNs_ = startNs_;
}

std::uint64_t PcCore::FrameAt(std::int64_t nowNs) const {
    const std::int64_t elapsed = nowNs > startNs_ ? nowNs - startNs_ : 0;
    return static_cast<std::uint64_t>(elapsed) / NsPerMs * CardHz / 1000;
}

std::int64_t PcCore::Present() {
    const std::uint64_t next = HostPresent(FrameAt(HostNowNs()));
    if (next == 0) return -1;
    // The first millisecond of that frame.
    const std::int64_t ms = static_cast<std::int64_t>((next * 1000 + CardHz - 1) / CardHz);
    return startNs_ + ms * NsPerMs;
}

void PcCore::SleepOnce(std::int64_t deadlineNs, bool endOnKey) {
    std::int64_t until = deadlineNs;
    const std::int64_t edge = Present();
    if (edge >= 0 && (until < 0 || edge < until)) until = edge;
    HostWait(until, endOnKey);
    lastLookNs_ = HostNowNs();
    // Held: nothing goes on until the key that ends the hold; the clock does.
    while (keys_.Held() || HostStopped()) {
        HostWait(Present(), true);
        lastLookNs_ = HostNowNs();
    }
}

void PcCore::SleepUntil(std::int64_t deadlineNs, bool endOnKey) {
    for (;;) {
        if (endOnKey && keys_.HasKey()) return;
        if (HostNowNs() >= deadlineNs) return;
        SleepOnce(deadlineNs, endOnKey);
    }
}

void PcCore::Refresh() {
    SleepOnce(HostNowNs(), false);
    Present();
}

bool PcCore::KeyPressed() {
    if (!keys_.HasKey() && (HostInputLeft() || HostNowNs() - lastLookNs_ >= pace_.lookEveryNs))
        SleepOnce(HostNowNs(), true);
    else
        Present();
    return keys_.HasKey();
}

std::uint8_t PcCore::ReadKey() {
    if (!keys_.HasKey()) afterDelay_ = false;
    while (!keys_.HasKey()) SleepOnce(-1, true);
    return keys_.Take();
}

std::int64_t PcCore::StampNow() {
    const std::int64_t now = HostNowNs();
    if (afterDelay_ && now - delayEndNs_ < StampAfterDelayNs) return now < delayEndNs_ ? now : delayEndNs_;
    return now;
}

void PcCore::Sound(std::uint16_t hz) { HostSound(hz, StampNow()); }
void PcCore::NoSound() { HostSound(0, StampNow()); }

TimeOfDay PcCore::GetTime() {
    std::int64_t now = HostNowNs();
    std::int64_t day = HostDayNs();
    // Polling within one hundredth: sleep to the next one, on the monotonic
    // clock, so a time of day set back or forward never stretches the sleep.
    // Never while a key waits: the wait that reads is about to end on it.
    if (day / NsPerHundredth == lastTick_ && ++sameTickReadings_ >= ReadingsBeforeSleep && !keys_.HasKey()) {
        const std::int64_t boundary = now + (lastTick_ + 1) * NsPerHundredth - day;
        afterDelay_ = false;
        SleepUntil(boundary, true);
        now = HostNowNs();
        day = HostDayNs();
    }
    const std::int64_t tick = day / NsPerHundredth;
    if (tick != lastTick_) sameTickReadings_ = 0;
    lastTick_ = tick;
    tickStartNs_ = now - day % NsPerHundredth;
    return TimeOfDayAt(day);
}

void PcCore::Idle(std::uint32_t ms, bool endOnKey) {
    const std::int64_t now = HostNowNs();
    const std::int64_t from = lastTick_ >= 0 ? tickStartNs_ : now;
    afterDelay_ = false;
    SleepUntil(from + static_cast<std::int64_t>(ms) * NsPerMs + IdleMarginNs, endOnKey);
}

void PcCore::Delay(std::uint16_t ms) {
    const std::int64_t now = HostNowNs();
    const bool chained = pace_.delayChainNs > 0 && delayEndNs_ >= 0 && now - delayEndNs_ < pace_.delayChainNs;
    delayEndNs_ = (chained ? delayEndNs_ : now) + static_cast<std::int64_t>(ms) * NsPerMs;
    SleepUntil(delayEndNs_, false);
    afterDelay_ = true;
}

void PcCore::DelayOrKey(std::uint16_t ms) {
    const std::int64_t now = HostNowNs();
    afterDelay_ = false;
    if (!keys_.HasKey()) SleepUntil(now + static_cast<std::int64_t>(ms) * NsPerMs, true);
    // A key waiting, or one that came at once, still costs the first millisecond.
    SleepUntil(now + (ms > 0 ? NsPerMs : 0), false);
}

}  // namespace platform::pc_core
