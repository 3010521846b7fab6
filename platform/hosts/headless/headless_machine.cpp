// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/headless/headless_machine.hpp"

#include <algorithm>
#include <cmath>

#include "platform/pc_core/pc_core.hpp"
#include "platform/seam/pc_text.hpp"

namespace platform {

HeadlessMachine::HeadlessMachine() { tones_.reserve(4096); }

void HeadlessMachine::PushKeys(std::initializer_list<std::uint8_t> codes) {
    const double at = keys_.empty() ? 0 : keys_.back().AtMs;
    for (std::uint8_t code : codes) keys_.push_back({at, code});
}

void HeadlessMachine::PushText(std::string_view ascii) {
    const double at = keys_.empty() ? 0 : keys_.back().AtMs;
    for (char ch : ascii) keys_.push_back({at, static_cast<std::uint8_t>(ch)});
}

void HeadlessMachine::PushExtended(std::uint8_t scanCode) { PushKeys({0, scanCode}); }

void HeadlessMachine::PushKeysAt(double atMs, std::initializer_list<std::uint8_t> codes) {
    for (std::uint8_t code : codes) keys_.push_back({atMs, code});
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.AtMs < b.AtMs; });
}

void HeadlessMachine::HoldAt(double atMs, double durationMs) { holds_.push_back({atMs, durationMs, false}); }

namespace {

constexpr double DayMs = 24.0 * 3600 * 1000;

double OfDayMs(int hour, int minute, int second, int hundredths) {
    return (((hour * 60.0 + minute) * 60.0 + second) * 100.0 + hundredths) * 10.0;
}

}  // namespace

void HeadlessMachine::SetTimeOfDay(int hour, int minute, int second, int hundredths) {
    // Kept within one day, so that setting an earlier time never makes the
    // time of day negative.
    startOfDayMs_ = std::fmod(OfDayMs(hour, minute, second, hundredths) - nowMs_, DayMs);
    if (startOfDayMs_ < 0) startOfDayMs_ += DayMs;
}

void HeadlessMachine::SetTimeOfDayAt(double atMs, int hour, int minute, int second, int hundredths) {
    clockSettings_.push_back({atMs, OfDayMs(hour, minute, second, hundredths), false});
}

void HeadlessMachine::ApplyHolds() {
    for (Hold& hold : holds_) {
        if (!hold.Done && nowMs_ >= hold.AtMs) {
            hold.Done = true;
            nowMs_ += hold.DurationMs;
        }
    }
    for (ClockSetting& setting : clockSettings_) {
        if (!setting.Done && nowMs_ >= setting.AtMs) {
            setting.Done = true;
            // The setting counts from its own moment, as if made right then.
            startOfDayMs_ = std::fmod(setting.OfDayMs - setting.AtMs, DayMs);
            if (startOfDayMs_ < 0) startOfDayMs_ += DayMs;
        }
    }
}

void HeadlessMachine::AdvanceMs(double ms) {
    nowMs_ += ms;
    ApplyHolds();
    if (nowMs_ > clockLimitMs_) throw ScriptEnded("virtual clock ran past its limit");
}

void HeadlessMachine::Slept() {
    ++sleeps_;
    if (Screen().Generation() != shownGeneration_ || tones_.size() != tonesSeen_) {
        shownGeneration_ = Screen().Generation();
        tonesSeen_ = tones_.size();
        ++frames_;
    }
}

bool HeadlessMachine::KeyPressed() { return !keys_.empty() && keys_.front().AtMs <= nowMs_; }

std::uint8_t HeadlessMachine::ReadKey() {
    if (keys_.empty()) throw ScriptEnded("the program waits for a key and the script has none left");
    if (keys_.front().AtMs > nowMs_) {
        Slept();
        AdvanceMs(keys_.front().AtMs - nowMs_);
    }
    const std::uint8_t code = keys_.front().Code;
    keys_.pop_front();
    return code;
}

void HeadlessMachine::Sound(std::uint16_t hz) {
    soundingHz_ = hz;
    tones_.push_back({nowMs_, hz});
}

void HeadlessMachine::NoSound() {
    soundingHz_ = 0;
    tones_.push_back({nowMs_, 0});
}

TimeOfDay HeadlessMachine::GetTime() {
    ++readings_;
    AdvanceMs(readingStepMs_);
    const double ofDay = std::fmod(startOfDayMs_ + nowMs_, DayMs);
    lastTickStartMs_ = nowMs_ - std::fmod(ofDay, 10.0);
    return pc_core::TimeOfDayAt(static_cast<std::int64_t>(ofDay * 1e6));
}

void HeadlessMachine::Idle(std::uint32_t ms, bool endOnKey) {
    if (idles_.size() < 256) idles_.push_back({ms, endOnKey});
    if (!idleSleeps_) return;
    double until = lastTickStartMs_ + ms;
    if (endOnKey && !keys_.empty()) until = std::min(until, keys_.front().AtMs);
    if (until > nowMs_) {
        Slept();
        AdvanceMs(until - nowMs_);
    }
}

void HeadlessMachine::Delay(std::uint16_t ms) {
    ++delayCalls_;
    Slept();
    AdvanceMs(ms * delayScale_);
}

void HeadlessMachine::DelayOrKey(std::uint16_t ms) {
    ++delayCalls_;
    Slept();
    std::uint16_t steps = ms;
    if (!keys_.empty() && ms > 0) {
        // Delays of 1 ms with a look at the keys after each.
        const double ahead = (keys_.front().AtMs - nowMs_) / delayScale_;
        const double first = ahead <= 1 ? 1 : std::ceil(ahead);
        if (first < ms) steps = static_cast<std::uint16_t>(first);
    }
    AdvanceMs(steps * delayScale_);
}

std::string HeadlessMachine::Text(int column, int row, int length) const {
    std::string out;
    for (int c = column; c < column + length && c <= TextScreen::Columns; ++c) AppendUtf8(out, Char(c, row));
    return out;
}

std::string HeadlessMachine::ScreenText() const {
    std::string out;
    for (int row = 1; row <= TextScreen::Rows; ++row) {
        out += RowText(row);
        if (row < TextScreen::Rows) out += '\n';
    }
    return out;
}

}  // namespace platform
