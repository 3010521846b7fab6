// SPDX-License-Identifier: GPL-2.0-or-later
// The machine on a real terminal (terminfo): the 80 x 25 screen centred in
// the terminal, keys decoded to PC codes, the hold and suspend keys, and the
// terminal restored on every way out.
#pragma once

#include <array>
#include <cstdint>

#include "platform/local_clock.hpp"
#include "platform/machine.hpp"
#include "platform/terminal/key_reader.hpp"
#include "platform/terminal/renderer.hpp"

namespace platform {

class TerminalMachine final : public Machine {
public:
    // Takes over the terminal; tones go to `speaker`.
    explicit TerminalMachine(Speaker& speaker);
    // Gives the terminal back as it was.
    ~TerminalMachine() override;

    // Both standard input and output are terminals.
    static bool HasTerminal();

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    void Sound(std::uint16_t hz) override;
    void NoSound() override;
    TimeOfDay GetTime() override;
    void Delay(std::uint16_t ms) override;
    void Idle(std::uint32_t ms, bool endOnKey) override;
    void SetEnlargeRequest(EnlargeRequestSource source, const void* context) override {
        renderer_.SetEnlargeRequest(source, context);
    }

private:
    // Draws what changed since the last flush.
    void Flush();
    // Waits up to timeoutNs (-1: until something happens) for input or a
    // signal, reads and decodes what came; blocks on while the machine is held.
    void Pump(std::int64_t timeoutNs);
    void PumpOnce(std::int64_t timeoutNs);
    void FeedKeys(const std::uint8_t* bytes, std::size_t count);
    void HandleSignals();
    void Suspend();
    void Resume();
    void Resize();
    void ReadSize();

    Speaker& speaker_;
    KeyReader keys_;
    std::int64_t lastByteNs_ = 0;
    std::int64_t lastPumpNs_ = 0;
    bool inputLeft_ = false;  // the last read took all it might: more may wait

    TerminalCaps caps_;
    Renderer renderer_;
    int rows_ = 0, columns_ = 0;

    std::int64_t lastTick_ = -1;
    int sameTickReadings_ = 0;
    LocalClock localClock_;
};

}  // namespace platform
