// SPDX-License-Identifier: GPL-2.0-or-later
// The machine without a terminal, for tests: scripted keys, a virtual clock,
// holds, a recording speaker and a screen that can be read as text.
//
// The clock advances only when the program delays or reads it (a little at
// every reading, so polling loops finish); a whole level runs in milliseconds
// and identically every time.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/seam/machine.hpp"

namespace platform {

// Thrown when the program waits for a key and the script has none left, or
// when the virtual clock runs past its limit: it ends a scripted run.
struct ScriptEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ToneEvent {
    double AtMs;       // virtual time of the change
    std::uint16_t Hz;  // 0 = speaker off
    bool operator==(const ToneEvent&) const = default;
};

class HeadlessMachine final : public Machine {
public:
    HeadlessMachine();

    // --- script -----------------------------------------------------------
    // Keys that are waiting at once (after those already queued).
    void PushKeys(std::initializer_list<std::uint8_t> codes);
    void PushText(std::string_view ascii);
    // A key without a character: 0 then its scan code.
    void PushExtended(std::uint8_t scanCode);
    // Keys that arrive when the virtual clock reaches atMs (ms since start).
    void PushKeysAt(double atMs, std::initializer_list<std::uint8_t> codes);
    // The machine is held for durationMs when the clock reaches atMs.
    void HoldAt(double atMs, double durationMs);
    void ClearKeys() { keys_.clear(); }
    std::size_t KeysLeft() const { return keys_.size(); }

    // --- clock ------------------------------------------------------------
    void SetTimeOfDay(int hour, int minute, int second, int hundredths);
    // The time of day is set to the given value when the clock reaches atMs
    // (the virtual clock itself goes on; keys and holds keep their times), so
    // a test can set the clock back, or across an hour, in the middle of a wait.
    void SetTimeOfDayAt(double atMs, int hour, int minute, int second, int hundredths);
    // Delay(n) advances the clock by n * scale ms (below 1: a fast delay).
    void SetDelayScale(double scale) { delayScale_ = scale; }
    // The run ends with ScriptEnded when the clock passes this (default 4 h).
    void SetClockLimitMs(double ms) { clockLimitMs_ = ms; }
    double NowMs() const { return nowMs_; }
    void AdvanceMs(double ms);
    std::uint64_t DelayCalls() const { return delayCalls_; }
    struct IdleHint {
        std::uint32_t Ms;
        bool EndOnKey;
    };
    const std::vector<IdleHint>& Idles() const { return idles_; }
    // How many times the program has read the time of day.
    std::uint64_t Readings() const { return readings_; }
    // Times a real machine would have slept (delays, idles that sleep, key
    // reads that wait), and of those the ones before which the screen or the
    // speaker had changed: the least a machine must wake to show and sound
    // each change at its time.
    std::uint64_t Sleeps() const { return sleeps_; }
    std::uint64_t Frames() const { return frames_; }

    // --- what the program did ---------------------------------------------
    const std::vector<ToneEvent>& Tones() const { return tones_; }
    void ClearTones() { tones_.clear(); }
    std::uint16_t SoundingHz() const { return soundingHz_; }
    // Screen contents as UTF-8; column and row 1-based, absolute.
    std::string Text(int column, int row, int length) const;
    std::string RowText(int row) const { return Text(1, row, TextScreen::Columns); }
    std::string ScreenText() const;  // 25 lines joined by '\n'
    std::uint8_t Attr(int column, int row) const { return Screen().AttrAt(column, row); }
    std::uint8_t Char(int column, int row) const { return Screen().CharAt(column, row); }
    void SetScreenReadsBack(bool readsBack) { Screen().SetReadsBack(readsBack); }

    // --- Machine ----------------------------------------------------------
    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    void Sound(std::uint16_t hz) override;
    void NoSound() override;
    TimeOfDay GetTime() override;
    void Delay(std::uint16_t ms) override;
    // One sleep (one DelayCalls): to the first whole millisecond (at least
    // the first) at which a key is waiting, or to its end.
    void DelayOrKey(std::uint16_t ms) override;
    // The first hints are recorded; unless SetIdleSleeps, never slept, and
    // the virtual clock moves only by readings and delays.
    void Idle(std::uint32_t ms, bool endOnKey) override;
    // The virtual clock.
    std::int64_t ElapsedMs() override { return static_cast<std::int64_t>(nowMs_); }
    // Idle sleeps as a real machine does: to `ms` after the start of the
    // hundredth the last reading showed, or to the next key with endOnKey.
    void SetIdleSleeps(bool sleeps) { idleSleeps_ = sleeps; }

private:
    struct ScriptedKey {
        double AtMs;
        std::uint8_t Code;
    };
    struct Hold {
        double AtMs;
        double DurationMs;
        bool Done;
    };
    struct ClockSetting {
        double AtMs;
        double OfDayMs;
        bool Done;
    };
    void ApplyHolds();
    void Slept();

    std::deque<ScriptedKey> keys_;
    std::vector<Hold> holds_;
    std::vector<ClockSetting> clockSettings_;
    std::vector<ToneEvent> tones_;
    std::uint16_t soundingHz_ = 0;
    double nowMs_ = 0;
    double startOfDayMs_ = 12.0 * 3600 * 1000;
    double readingStepMs_ = 0.5;  // how far each clock reading moves the clock on
    double delayScale_ = 1.0;
    double clockLimitMs_ = 4.0 * 3600 * 1000;
    std::uint64_t delayCalls_ = 0;
    std::vector<IdleHint> idles_;
    bool idleSleeps_ = false;
    double lastTickStartMs_ = 0;  // virtual time the last reading's hundredth began
    std::uint64_t readings_ = 0;
    std::uint64_t sleeps_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t shownGeneration_ = 0;
    std::size_t tonesSeen_ = 0;
};

// Runs `run` until the script ends (ScriptEnded); false when it returned on
// its own first.
template <class Run>
bool RunUntilScriptEnded(Run&& run) {
    try {
        run();
    } catch (const ScriptEnded&) {
        return true;
    }
    return false;
}

}  // namespace platform
