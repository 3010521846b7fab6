// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host: the core on a real terminal.
//
// The machine on a real terminal (terminfo): the 80 x 25 screen centred in
// the terminal, keys decoded to PC codes, the hold and suspend keys, and the
// terminal restored on every way out.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc_core/local_clock.hpp"
#include "platform/seam/machine.hpp"
#include "platform/pc_core/pc_core.hpp"
#include "platform/hosts/terminal/key_reader.hpp"
#include "platform/hosts/terminal/renderer.hpp"

namespace platform {

class TerminalMachine final : public pc_core::PcCore {
public:
    // Takes over the terminal; tones go to `speaker`.
    explicit TerminalMachine(Speaker& speaker);
    // Gives the terminal back as it was.
    ~TerminalMachine() override;

    // Both standard input and output are terminals.
    static bool HasTerminal();

    void SetEnlargeRequest(EnlargeRequestSource source, const void* context) override {
        renderer_.SetEnlargeRequest(source, context);
    }

private:
    // The host side: ppoll on the terminal and the signals' wake-up pipe.
    std::int64_t HostNowNs() override { return MonotonicNs(); }
    std::int64_t HostDayNs() override;
    void HostWait(std::int64_t deadlineNs, bool wakeOnKey) override;
    std::uint64_t HostPresent(std::uint64_t frame) override;
    void HostSound(std::uint16_t hz, std::int64_t atNs) override;
    bool HostInputLeft() override { return inputLeft_; }
    // While the terminal is too small for the picture the machine stands
    // still, as held: the player cannot see the game go on, and the game
    // sees the time gone when the picture comes back.
    bool HostStopped() override { return !renderer_.Fits(); }

    // Draws what changed since the last flush.
    void Flush();
    void FeedKeys(const std::uint8_t* bytes, std::size_t count);
    void HandleSignals();
    void Suspend();
    void Resume();
    void Resize();
    void ReadSize();

    Speaker& speaker_;
    KeyReader keys_;
    std::int64_t lastByteNs_ = 0;
    bool inputLeft_ = false;  // the last read took all it might: more may wait

    TerminalCaps caps_;
    Renderer renderer_;
    int rows_ = 0, columns_ = 0;

    LocalClock localClock_;
};

}  // namespace platform
