// SPDX-License-Identifier: GPL-2.0-or-later
// The core: shared by every host, behind a few host calls.
//
// The PC's behaviour, written once for every host: the key ring and the hold,
// the clock and its pacing, Delay and Idle by machine.hpp's contract, the
// card's blink frames and the speaker's change stamps.
//
// A host implements only the narrow side below: its monotonic clock and the
// time of day, one wait until a deadline or an input event (handing the keys
// it got to PutKey as PC codes), showing the screen, and the speaker. Every
// deadline is on the monotonic clock; the time of day is only read, so a
// clock set back or forward changes nothing but the readings.
#pragma once

#include <cstdint>

#include "platform/pc_core/key_event.hpp"
#include "platform/seam/machine.hpp"
#include "platform/pc_core/key_ring.hpp"

namespace platform::pc_core {

inline constexpr std::int64_t NsPerMs = 1'000'000;
inline constexpr std::int64_t NsPerHundredth = 10'000'000;
inline constexpr std::int64_t NsPerDay = 86'400'000'000'000;

// A VGA card's frames: 70 a second, the clock of character and cursor blink.
inline constexpr std::uint64_t CardHz = 70;

// The time of day of a count of nanoseconds since midnight.
TimeOfDay TimeOfDayAt(std::int64_t dayNs);

class PcCore : public Machine {
public:
    struct Pace {
        // Back-to-back delays are timed from where the last one should have
        // ended when it ended less than this ago, so a host whose timers
        // wake late does not add the lateness up (0: never).
        std::int64_t delayChainNs = 0;
        // A key check looks at the input again only this long after the last
        // look: right after a wait has looked, looking finds nothing new.
        std::int64_t lookEveryNs = NsPerMs / 2;
    };
    bool KeyPressed() final;
    std::uint8_t ReadKey() final;
    void Sound(std::uint16_t hz) final;
    void NoSound() final;
    TimeOfDay GetTime() final;
    void Delay(std::uint16_t ms) final;
    void DelayOrKey(std::uint16_t ms) final;
    void Idle(std::uint32_t ms, bool endOnKey) final;
    std::int64_t ElapsedMs() final { return HostNowNs() / NsPerMs; }

    bool Held() const { return keys_.Held(); }
    std::size_t KeysWaiting() const { return keys_.KeysWaiting(); }

protected:
    PcCore() = default;
    explicit PcCore(Pace pace) : pace_(pace) {}
    // Call at the end of the host's construction (it reads the host's clock).
    void StartClock();

    // --- the host side ----------------------------------------------------
    // The monotonic clock, in ns.
    virtual std::int64_t HostNowNs() = 0;
    // The time of day: ns since local midnight, from the real-time clock.
    virtual std::int64_t HostDayNs() = 0;
    // Sleeps until the monotonic `deadlineNs` (negative: no deadline) or
    // until input comes (a key only, when `wakeOnKey`; other input may wake
    // it too), handing what came to PutKey. May return early; a deadline
    // already past means: look at the input without sleeping.
    virtual void HostWait(std::int64_t deadlineNs, bool wakeOnKey) = 0;
    // Shows the screen, cursor and blink phase of card frame `frame` where
    // they changed; returns the next frame at which the picture changes on
    // its own (a blink edge), or 0 for never.
    virtual std::uint64_t HostPresent(std::uint64_t frame) = 0;
    // The speaker: `hz` (0 = off) from `atNs` on the monotonic clock (at most now).
    virtual void HostSound(std::uint16_t hz, std::int64_t atNs) = 0;
    // Input may be waiting that the last wait could not take in.
    virtual bool HostInputLeft() { return false; }
    // Beside the hold, the host keeps the machine stopped (a hidden page).
    virtual bool HostStopped() { return false; }

    // For the host's waits: a key (or the hold key) came.
    void PutKey(const KeyEvent& key) { keys_.Put(key); }
    KeyRing& Keys() { return keys_; }
    // Looks at the input and shows the screen now.
    void Refresh();
    // Shows the screen now; the monotonic time of the next blink edge, or -1.
    std::int64_t Present();

private:
    // One sleep until `deadlineNs` (or a blink edge, or input), then on
    // through a hold.
    void SleepOnce(std::int64_t deadlineNs, bool endOnKey);
    // Sleeps until `deadlineNs`, or until a key is waiting when `endOnKey`.
    void SleepUntil(std::int64_t deadlineNs, bool endOnKey);
    std::uint64_t FrameAt(std::int64_t nowNs) const;
    std::int64_t StampNow();

    KeyRing keys_;
    std::int64_t startNs_ = 0;
    std::int64_t lastLookNs_ = 0;
    // The last reading's hundredth of the day, and where it began on the
    // monotonic clock.
    std::int64_t lastTick_ = -1;
    std::int64_t tickStartNs_ = 0;
    int sameTickReadings_ = 0;
    const Pace pace_{};
    std::int64_t delayEndNs_ = -1;
    bool afterDelay_ = false;  // nothing but delays (or key checks) since the last one
};

}  // namespace platform::pc_core
