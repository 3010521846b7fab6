// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host with what tests script and watch: keys pushed as codes
// or at given clock times, holds, the time of day set anywhere at any moment,
// a clock that moves on a little at each reading (as a real one does between
// two), the tones the speaker was given, the screen as text, and counts of
// the program's delays, readings and idle hints.
//
// Every call still runs through the shared PC core, as on the players'
// hosts; only a fast delay (SetDelayScale below 1) stands for a machine the
// core never is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/headless/headless_machine.hpp"
#include "screen_text.hpp"

namespace testing_support {

struct ToneEvent {
    double AtMs;       // virtual time of the change
    std::uint16_t Hz;  // 0 = speaker off
    bool operator==(const ToneEvent&) const = default;
};

// The headless host with holds, a settable time of day and a speaker that records.
class ScriptedHost final : public platform::HeadlessMachine {
public:
    ScriptedHost() { tones_.reserve(4096); }

    void SetTimeOfDay(int hour, int minute, int second, int hundredths) {
        startOfDayMs_ = WithinDay(OfDayMs(hour, minute, second, hundredths) - NowMs());
    }
    void SetTimeOfDayAt(double atMs, int hour, int minute, int second, int hundredths) {
        settings_.push_back({atMs, OfDayMs(hour, minute, second, hundredths), false});
    }
    void AdvanceMs(double ms) { PassNs(Ns(ms)); }
    // Held (the hold key) at atMs and let go durationMs later; keys that
    // come meanwhile wait for the end, as if typed after it.
    void HoldAt(double atMs, double durationMs) {
        holds_.push_back({Ns(atMs), Ns(atMs + durationMs), false, false});
        std::sort(holds_.begin(), holds_.end(), [](const Hold& a, const Hold& b) { return a.FromNs < b.FromNs; });
    }

    const std::vector<ToneEvent>& Tones() const { return tones_; }
    void ClearTones() { tones_.clear(); }
    std::uint16_t SoundingHz() const { return soundingHz_; }

protected:
    void HostWait(std::int64_t deadlineNs, bool wakeOnKey) override {
        for (Hold& hold : holds_) {
            if (hold.Released) continue;
            if (hold.Started) {
                PassNs(std::max<std::int64_t>(hold.ToNs - HostNowNs(), 0));
                hold.Released = true;
                if (Held()) PutKey({platform::KeyEvent::Hold, 0});
                return;
            }
            // A hold comes before whatever is due at its moment, keys too.
            const std::int64_t now = HostNowNs();
            const std::int64_t key = NextKeyNs();
            if (hold.FromNs <= now || ((deadlineNs < 0 || hold.FromNs <= deadlineNs) && (key < 0 || hold.FromNs <= key))) {
                PassNs(std::max<std::int64_t>(hold.FromNs - now, 0));
                hold.Started = true;
                PutKey({platform::KeyEvent::Hold, 0});
                return;
            }
            break;
        }
        HeadlessMachine::HostWait(deadlineNs, wakeOnKey);
    }
    std::int64_t HostDayNs() override {
        for (Setting& s : settings_) {
            // A setting counts from its own moment, as if made right then.
            if (!s.Done && NowMs() >= s.AtMs) {
                s.Done = true;
                startOfDayMs_ = WithinDay(s.OfDayMs - s.AtMs);
            }
        }
        return static_cast<std::int64_t>(std::llround(WithinDay(startOfDayMs_ + NowMs()) * 1e6));
    }
    void HostSound(std::uint16_t hz, std::int64_t atNs) override {
        soundingHz_ = hz;
        tones_.push_back({static_cast<double>(atNs) / platform::pc_core::NsPerMs, hz});
        HeadlessMachine::HostSound(hz, atNs);
    }

private:
    struct Hold {
        std::int64_t FromNs, ToNs;
        bool Started, Released;
    };
    static std::int64_t Ns(double ms) { return static_cast<std::int64_t>(std::llround(ms * platform::pc_core::NsPerMs)); }
    struct Setting {
        double AtMs;
        double OfDayMs;
        bool Done;
    };
    static constexpr double DayMs = 24.0 * 3600 * 1000;
    static double OfDayMs(int hour, int minute, int second, int hundredths) {
        return (((hour * 60.0 + minute) * 60.0 + second) * 100.0 + hundredths) * 10.0;
    }
    // Kept within one day, so that an earlier time never makes the time of day negative.
    static double WithinDay(double ms) {
        const double d = std::fmod(ms, DayMs);
        return d < 0 ? d + DayMs : d;
    }

    double startOfDayMs_ = 12.0 * 3600 * 1000;
    std::vector<Setting> settings_;
    std::vector<Hold> holds_;
    std::vector<ToneEvent> tones_;
    std::uint16_t soundingHz_ = 0;
};

namespace detail {
struct HostMember {
    ScriptedHost host;
};
}  // namespace detail

// The machine a test hands to the program: in front of its ScriptedHost,
// sharing its screen, console and generator.
class ScriptedPc final : private detail::HostMember, public platform::Machine {
public:
    ScriptedPc() : Machine(&host) {}

    ScriptedHost& Host() { return host; }
    const ScriptedHost& Host() const { return host; }

    // --- script -----------------------------------------------------------
    // Keys that are waiting at once (after those already pushed); a 0 and the
    // code after it are one key without a character.
    void PushKeys(std::initializer_list<std::uint8_t> codes) { PushAt(lastAtMs_, codes.begin(), codes.end()); }
    void PushText(std::string_view ascii) {
        for (char ch : ascii) host.KeyAt(lastAtMs_, {platform::KeyEvent::Code, static_cast<std::uint8_t>(ch)});
    }
    void PushExtended(std::uint8_t scanCode) { PushKeys({0, scanCode}); }
    // Keys that arrive when the clock reaches atMs (ms since the start).
    void PushKeysAt(double atMs, std::initializer_list<std::uint8_t> codes) {
        PushAt(atMs, codes.begin(), codes.end());
        lastAtMs_ = std::max(lastAtMs_, atMs);
    }
    void HoldAt(double atMs, double durationMs) { host.HoldAt(atMs, durationMs); }
    void ClearKeys() {
        host.ClearKeys();
        lastAtMs_ = 0;
    }
    std::size_t KeysLeft() const { return host.KeysLeft(); }

    // --- clock ------------------------------------------------------------
    void SetTimeOfDay(int hour, int minute, int second, int hundredths) {
        host.SetTimeOfDay(hour, minute, second, hundredths);
    }
    void SetTimeOfDayAt(double atMs, int hour, int minute, int second, int hundredths) {
        host.SetTimeOfDayAt(atMs, hour, minute, second, hundredths);
    }
    // Delay(n) lasts n * scale ms: below 1, a machine whose delays run fast.
    void SetDelayScale(double scale) { delayScale_ = scale; }
    void SetClockLimitMs(double ms) { host.SetClockLimitMs(ms); }
    double NowMs() const { return host.NowMs(); }
    void AdvanceMs(double ms) { host.AdvanceMs(ms); }
    std::uint64_t DelayCalls() const { return delayCalls_; }
    struct IdleHint {
        std::uint32_t Ms;
        bool EndOnKey;
    };
    const std::vector<IdleHint>& Idles() const { return idles_; }
    // How many times the program has read the time of day.
    std::uint64_t Readings() const { return readings_; }
    std::uint64_t Sleeps() const { return host.Sleeps(); }
    std::uint64_t Frames() const { return host.Frames(); }

    // --- what the program did ---------------------------------------------
    const std::vector<ToneEvent>& Tones() const { return host.Tones(); }
    void ClearTones() { host.ClearTones(); }
    std::uint16_t SoundingHz() const { return host.SoundingHz(); }
    std::string Text(int column, int row, int length) const { return testing_support::ScreenText(Screen(), column, row, length); }
    std::string RowText(int row) const { return testing_support::RowText(Screen(), row); }
    std::string ScreenText() const { return testing_support::ScreenText(Screen()); }
    std::uint8_t Attr(int column, int row) const { return Screen().AttrAt(column, row); }
    std::uint8_t Char(int column, int row) const { return Screen().CharAt(column, row); }
    void SetScreenReadsBack(bool readsBack) { Screen().SetReadsBack(readsBack); }

    // --- Machine ----------------------------------------------------------
    bool KeyPressed() override { return host.KeyPressed(); }
    std::uint8_t ReadKey() override { return host.ReadKey(); }
    void Sound(std::uint16_t hz) override { host.Sound(hz); }
    void NoSound() override { host.NoSound(); }
    platform::TimeOfDay GetTime() override {
        ++readings_;
        host.AdvanceMs(ReadingStepMs);
        return host.GetTime();
    }
    void Delay(std::uint16_t ms) override {
        ++delayCalls_;
        if (delayScale_ == 1.0)
            host.Delay(ms);
        else
            host.AdvanceMs(ms * delayScale_);
    }
    void DelayOrKey(std::uint16_t ms) override {
        ++delayCalls_;
        host.DelayOrKey(ms);
    }
    void Idle(std::uint32_t ms, bool endOnKey) override {
        if (idles_.size() < 256) idles_.push_back({ms, endOnKey});
        host.Idle(ms, endOnKey);
    }
    std::int64_t ElapsedMs() override { return host.ElapsedMs(); }

private:
    static constexpr double ReadingStepMs = 0.5;

    template <class It>
    void PushAt(double atMs, It code, It end) {
        for (; code != end; ++code) {
            if (*code == 0 && code + 1 != end) {
                ++code;
                host.KeyAt(atMs, {platform::KeyEvent::Extended, *code});
            } else {
                host.KeyAt(atMs, {platform::KeyEvent::Code, *code});
            }
        }
    }

    double lastAtMs_ = 0;
    double delayScale_ = 1.0;
    std::uint64_t delayCalls_ = 0;
    std::uint64_t readings_ = 0;
    std::vector<IdleHint> idles_;
};

}  // namespace testing_support
