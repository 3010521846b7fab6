// SPDX-License-Identifier: GPL-2.0-or-later
// A host for the shared PC core on a virtual clock: keys arrive at given
// monotonic times, the time of day can be set anywhere at any moment, and
// every wait the core asks of the host is recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/pc_core/pc_core.hpp"

namespace testing_pc {

using platform::KeyEvent;
using platform::pc_core::NsPerMs;

class CoreDouble final : public platform::pc_core::PcCore {
public:
    explicit CoreDouble(std::int64_t delayChainMs = 0) : PcCore(Pace{delayChainMs * NsPerMs, NsPerMs / 2}) { StartClock(); }

    struct Wait {
        double FromMs;
        double DeadlineMs;  // negative: none
        bool WakeOnKey;
        double EndMs;
    };
    struct SoundChange {
        std::uint16_t Hz;
        double AtMs;
    };

    void KeyAt(double atMs, KeyEvent key) { keys_.push_back({atMs, key}); }
    void KeyAt(double atMs, std::uint8_t code) { KeyAt(atMs, KeyEvent{KeyEvent::Code, code}); }
    // The time of day is `dayMs` (since midnight) when the clock reaches `atMs`.
    void DayAt(double atMs, double dayMs) {
        days_.push_back({atMs, dayMs});
        Advance(nowMs_);
    }
    // How late the host's timer wakes past a deadline.
    void SetLateMs(double ms) { lateMs_ = ms; }
    // The picture blinks every `frames` card frames (0: never).
    void SetBlinkEvery(std::uint64_t frames) { blinkEvery_ = frames; }
    void PassMs(double ms) { Advance(nowMs_ + ms); }

    double NowMs() const { return nowMs_; }
    const std::vector<Wait>& Waits() const { return waits_; }
    const std::vector<SoundChange>& Sounds() const { return sounds_; }
    int Presents() const { return presents_; }
    void ClearWaits() { waits_.clear(); }

protected:
    std::int64_t HostNowNs() override { return static_cast<std::int64_t>(nowMs_ * NsPerMs); }
    std::int64_t HostDayNs() override { return static_cast<std::int64_t>((nowMs_ - dayFromMs_ + dayMs_) * NsPerMs); }
    void HostWait(std::int64_t deadlineNs, bool wakeOnKey) override {
        const double deadline = deadlineNs < 0 ? -1 : static_cast<double>(deadlineNs) / NsPerMs;
        double end = deadline < 0 ? -1 : (deadline > nowMs_ ? deadline + lateMs_ : nowMs_);
        // Any input wakes the host, as a terminal's poll does.
        if (!keys_.empty() && (end < 0 || keys_.front().AtMs < end)) end = std::max(keys_.front().AtMs, nowMs_);
        if (end < 0) throw std::runtime_error("the core sleeps with nothing to wake it");
        waits_.push_back({nowMs_, deadline, wakeOnKey, end});
        Advance(end);
        while (!keys_.empty() && keys_.front().AtMs <= nowMs_) {
            PutKey(keys_.front().Key);
            keys_.pop_front();
        }
    }
    std::uint64_t HostPresent(std::uint64_t frame) override {
        ++presents_;
        return blinkEvery_ == 0 ? 0 : (frame / blinkEvery_ + 1) * blinkEvery_;
    }
    void HostSound(std::uint16_t hz, std::int64_t atNs) override {
        sounds_.push_back({hz, static_cast<double>(atNs) / NsPerMs});
    }

private:
    struct ScriptedKey {
        double AtMs;
        KeyEvent Key;
    };
    struct DaySetting {
        double AtMs;
        double DayMs;
    };
    void Advance(double toMs) {
        nowMs_ = toMs;
        while (!days_.empty() && days_.front().AtMs <= nowMs_) {
            dayMs_ = days_.front().DayMs;
            dayFromMs_ = days_.front().AtMs;
            days_.pop_front();
        }
    }

    std::deque<ScriptedKey> keys_;
    std::deque<DaySetting> days_;
    double nowMs_ = 0;
    double dayMs_ = 12.0 * 3600 * 1000;  // noon
    double dayFromMs_ = 0;
    double lateMs_ = 0;
    std::uint64_t blinkEvery_ = 0;
    std::vector<Wait> waits_;
    std::vector<SoundChange> sounds_;
    int presents_ = 0;
};

}  // namespace testing_pc
