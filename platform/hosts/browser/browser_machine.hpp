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

#include <cstdint>

#include "platform/seam/machine.hpp"
#include "platform/pc_core/pc_core.hpp"

namespace platform {

class BrowserMachine final : public pc_core::PcCore {
public:
    BrowserMachine();
    ~BrowserMachine() override;

    // The screen on show and the game's language, for the page's keys.
    void Showing(ScreenKind screen, std::uint8_t language) override;
    void ReplayView(bool paused, int speedEighths) override;

    // Turns one key event of the page into a PC key (public for tests of the
    // key table and the hold).
    void HandleKeyEvent(int event);

private:
    // The host side: the page's clocks, its event loop, canvas and speaker.
    std::int64_t HostNowNs() override;
    std::int64_t HostDayNs() override;
    void HostWait(std::int64_t deadlineNs, bool wakeOnKey) override;
    std::uint64_t HostPresent(std::uint64_t frame) override;
    void HostSound(std::uint16_t hz, std::int64_t atNs) override;
    bool HostStopped() override;
};

}  // namespace platform
