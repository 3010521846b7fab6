// SPDX-License-Identifier: GPL-2.0-or-later
// The host without a screen to show or a keyboard to read: the shared PC core
// on a virtual clock that moves only when the core sleeps, so a whole game
// replays in milliseconds and identically every time (`--check`, tmbautorec).
//
// Its keyboard is a list of keys that arrive at given clock times; a wait
// with nothing left to wake it, or a clock past its limit, ends the run with
// ScriptEnded.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>

#include "platform/pc_core/pc_core.hpp"

namespace platform {

struct ScriptEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessMachine : public pc_core::PcCore {
public:
    HeadlessMachine();

    // A key that arrives when the clock reaches atMs (ms since the start);
    // keys of one moment arrive in the order given.
    void KeyAt(double atMs, const KeyEvent& key);
    // Forgets the keys still to come and those waiting to be read.
    void ClearKeys();
    // Keys still to come or waiting (an extended key is one; holds are not keys).
    std::size_t KeysLeft() const;

    double NowMs() const { return static_cast<double>(nowNs_) / pc_core::NsPerMs; }
    // The run ends with ScriptEnded when the clock passes this (default 4 h).
    void SetClockLimitMs(double ms) { limitNs_ = static_cast<std::int64_t>(ms * pc_core::NsPerMs); }

    // Times a real host would have slept, and of those the ones before which
    // the screen or the speaker had changed: the least a host must wake to
    // show and sound each change at its time.
    std::uint64_t Sleeps() const { return sleeps_; }
    std::uint64_t Frames() const { return frames_; }

protected:
    // Moves the clock on by `ns` without a wait (the keys due arrive at the
    // next one).
    void PassNs(std::int64_t ns);
    // When the next key comes, or -1 for none.
    std::int64_t NextKeyNs() const { return keys_.empty() ? -1 : keys_.front().AtNs; }

    std::int64_t HostNowNs() override { return nowNs_; }
    // Noon at the start.
    std::int64_t HostDayNs() override { return pc_core::NsPerDay / 2 + nowNs_; }
    void HostWait(std::int64_t deadlineNs, bool wakeOnKey) override;
    std::uint64_t HostPresent(std::uint64_t) override { return 0; }
    void HostSound(std::uint16_t, std::int64_t) override { ++soundChanges_; }

private:
    struct TimedKey {
        std::int64_t AtNs;
        KeyEvent Key;
    };

    std::deque<TimedKey> keys_;
    std::int64_t nowNs_ = 0;
    std::int64_t limitNs_ = 4 * 3600 * 1000 * pc_core::NsPerMs;
    std::uint64_t sleeps_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t soundChanges_ = 0;
    std::uint64_t shownGeneration_ = 0;
    std::uint64_t soundChangesShown_ = 0;
};

// Runs `run` until the run ends (ScriptEnded); false when it returned on its
// own first.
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
