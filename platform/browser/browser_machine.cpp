// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/browser/browser_machine.hpp"

#include <sys/stat.h>

#include <cmath>

#include "platform/browser/frame.hpp"
#include "platform/browser/page.hpp"
#include "platform/pc_text.hpp"

namespace platform {

namespace {

using browser::ExtendedKey;
using browser::HoldKey;

// A loop that polls the clock or the keyboard without waiting gives the page
// its turn (keys, drawing) at least this often.
constexpr double YieldEveryMs = 8;
// Back-to-back delays are timed from where the last one should have ended,
// so the browser's late timers do not add up in a loop of short delays.
constexpr double DelayChainMs = 20;

}  // namespace

BrowserMachine::BrowserMachine() {
    // Emscripten's C library starts with a umask of 0777, which would give
    // every new file no permissions at all.
    ::umask(022);
    lastYieldMs_ = tmb_page_now();
}

BrowserMachine::~BrowserMachine() {
    tmb_page_speaker(0, tmb_page_now());
}

void BrowserMachine::Enqueue(std::uint8_t code) {
    if (keyCount_ == keys_.size()) return;
    keys_[(keyHead_ + keyCount_) % keys_.size()] = code;
    ++keyCount_;
}

void BrowserMachine::HandleKeyEvent(int event) {
    if (event == HoldKey) {
        held_ = !held_;  // a second Pause is the key that ends the hold
        return;
    }
    std::uint8_t codes[2];
    int count = 0;
    if (event >= ExtendedKey && event < ExtendedKey + 256) {
        codes[count++] = 0;
        codes[count++] = static_cast<std::uint8_t>(event - ExtendedKey);
    } else if (event == 8 || event == 9 || event == 13 || event == 27 || (event >= 32 && event < 127)) {
        codes[count++] = static_cast<std::uint8_t>(event);
    } else if (event >= 128 && event <= 0x10FFFF) {
        // Only the upper half: a glyph of the control range would arrive as
        // a control code.
        const int code = PcCodeOf(static_cast<char32_t>(event));
        if (code >= 128) codes[count++] = static_cast<std::uint8_t>(code);
    }
    if (count == 0) return;  // no PC key
    if (held_) {
        held_ = false;  // the key that ends a hold is swallowed
        return;
    }
    if (keyCount_ + static_cast<std::size_t>(count) > keys_.size()) return;
    for (int i = 0; i < count; ++i) Enqueue(codes[i]);
}

void BrowserMachine::TakeKeys() {
    for (int event = tmb_page_take_key(); event >= 0; event = tmb_page_take_key()) HandleKeyEvent(event);
}

double BrowserMachine::Present() {
    const double now = tmb_page_now();
    const double nextEdge = browser::PresentFrame(Screen(), Console().CursorColumn(), Console().CursorRow(), now);
    return nextEdge;
}

void BrowserMachine::SleepOnce(double untilMs, bool endOnKey) {
    const double edge = Present();
    double until = untilMs;
    if (edge >= 0 && (until < 0 || edge < until)) until = edge;
    const double now = tmb_page_now();
    tmb_page_sleep(until < 0 ? -1 : std::fmax(0, until - now), endOnKey ? 1 : 0);
    lastYieldMs_ = tmb_page_now();
    TakeKeys();
}

void BrowserMachine::Pump(double untilMs, bool endOnKey) {
    for (;;) {
        const std::size_t keysBefore = keyCount_;
        SleepOnce(untilMs, endOnKey);
        // Held or hidden: nothing happens until the hold ends and the tab is
        // seen again; the clock goes on.
        while (held_ || tmb_page_hidden()) SleepOnce(-1, true);
        if (endOnKey && keyCount_ > keysBefore) return;
        if (untilMs >= 0 && tmb_page_now() >= untilMs) return;
        if (untilMs < 0 && keyCount_ > keysBefore) return;
    }
}

bool BrowserMachine::KeyPressed() {
    if (keyCount_ == 0 && tmb_page_now() - lastYieldMs_ >= YieldEveryMs) Pump(0, true);
    return keyCount_ > 0;
}

std::uint8_t BrowserMachine::ReadKey() {
    if (keyCount_ == 0) afterDelay_ = false;
    while (keyCount_ == 0) Pump(-1, true);
    const std::uint8_t code = keys_[keyHead_];
    keyHead_ = (keyHead_ + 1) % keys_.size();
    --keyCount_;
    return code;
}

// A change that follows a delay belongs where the delay ended, not where the
// browser's late timer woke the game: Sound, Delay(2), NoSound is a 2 ms blip.
double BrowserMachine::SoundTimeMs() const {
    const double now = tmb_page_now();
    if (afterDelay_ && now - delayEndMs_ < DelayChainMs) return std::fmin(now, delayEndMs_);
    return now;
}

void BrowserMachine::Sound(std::uint16_t hz) { tmb_page_speaker(hz, SoundTimeMs()); }
void BrowserMachine::NoSound() { tmb_page_speaker(0, SoundTimeMs()); }

TimeOfDay BrowserMachine::GetTime() {
    double local = tmb_page_local_ms();
    // A loop that keeps asking within one hundredth is polling the clock:
    // from the third reading on, sleep to the next hundredth (or a key).
    auto tick = static_cast<std::int64_t>(local / 10);
    if (tick == lastTick_ && ++sameTickReadings_ >= 3) {
        const double wait = static_cast<double>(tick + 1) * 10 - local;
        afterDelay_ = false;
        Pump(tmb_page_now() + wait, true);
        local = tmb_page_local_ms();
        tick = static_cast<std::int64_t>(local / 10);
    } else if (tmb_page_now() - lastYieldMs_ >= YieldEveryMs) {
        Pump(0, true);
    }
    if (tick != lastTick_) sameTickReadings_ = 0;
    lastTick_ = tick;
    auto ms = static_cast<std::int64_t>(local);
    if (ms < 0) ms = 0;
    TimeOfDay t;
    t.Hundredths = static_cast<std::uint16_t>(ms % 1000 / 10);
    t.Second = static_cast<std::uint16_t>(ms / 1000 % 60);
    t.Minute = static_cast<std::uint16_t>(ms / 60000 % 60);
    t.Hour = static_cast<std::uint16_t>(ms / 3600000 % 24);
    return t;
}

void BrowserMachine::Idle(std::uint32_t ms, bool endOnKey) {
    if (endOnKey && keyCount_ > 0) return;
    afterDelay_ = false;
    Pump(tmb_page_now() + ms, endOnKey);
}

void BrowserMachine::Delay(std::uint16_t ms) {
    const double now = tmb_page_now();
    const double start = now - delayEndMs_ < DelayChainMs ? delayEndMs_ : now;
    delayEndMs_ = start + ms;
    if (delayEndMs_ > now) Pump(delayEndMs_, false);
    afterDelay_ = true;
}

void BrowserMachine::Showing(ScreenKind screen, std::uint8_t language) {
    tmb_page_showing(static_cast<int>(screen), language);
}

}  // namespace platform
