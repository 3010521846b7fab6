// SPDX-License-Identifier: GPL-2.0-or-later
// The machine in a web page (Emscripten): the text screen drawn on a canvas by
// the text-mode rasteriser, keys from the page's key events, the speaker on
// Web Audio, and the working folder kept in the browser's storage.
//
// The game's blocking reads and waits stay as they are: every wait returns
// to the browser's event loop (Asyncify) until its time, a key or a blink edge
// comes. A hold (Pause, Ctrl+S) or a hidden tab keeps the game there, and the
// clock goes on, as on a held PC.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.hpp"

namespace platform {

class BrowserMachine final : public Machine {
public:
    BrowserMachine();
    ~BrowserMachine() override;

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    void Sound(std::uint16_t hz) override;
    void NoSound() override;
    TimeOfDay GetTime() override;
    void Delay(std::uint16_t ms) override;
    void Idle(std::uint32_t ms, bool endOnKey) override;
    void Showing(ScreenKind screen, std::uint8_t language) override;

    // Turns one key event of the page into codes (public for tests of the
    // key table and the hold).
    void HandleKeyEvent(int event);
    bool Held() const { return held_; }
    std::size_t KeysWaiting() const { return keyCount_; }

private:
    // Draws the picture when it changed; tells when it changes on its own
    // (the next blink edge, ms on the page clock), or a negative value.
    double Present();
    // Sleeps until `untilMs` on the page clock (negative: until woken), or
    // a key when `endOnKey`; then takes the page's keys and stays while held.
    void Pump(double untilMs, bool endOnKey);
    void SleepOnce(double untilMs, bool endOnKey);
    void TakeKeys();
    void Enqueue(std::uint8_t code);
    // Where a speaker change made now belongs on the page clock.
    double SoundTimeMs() const;

    bool held_ = false;
    std::array<std::uint8_t, 256> keys_{};
    std::size_t keyHead_ = 0;
    std::size_t keyCount_ = 0;

    double lastYieldMs_ = 0;
    double delayEndMs_ = -1e9;  // where the last delay ended, for back-to-back delays
    bool afterDelay_ = false;   // no wait but a delay (or a key check) since then
    std::int64_t lastTick_ = -1;
    int sameTickReadings_ = 0;
};

}  // namespace platform
