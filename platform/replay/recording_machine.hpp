// SPDX-License-Identifier: GPL-2.0-or-later
// A machine in front of another that notes every input the program takes
// from it on a tape, and changes nothing else: what the program draws,
// sounds and waits goes to the machine behind as it is.
#pragma once

#include "platform/seam/machine.hpp"
#include "platform/replay/input_tape.hpp"

namespace platform::replay {

class RecordingMachine final : public Machine {
public:
    // Starts `tape` afresh.
    RecordingMachine(Machine& behind, TapeWriter& tape);

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    void Sound(std::uint16_t hz) override { behind_.Sound(hz); }
    void NoSound() override { behind_.NoSound(); }
    TimeOfDay GetTime() override;
    void Delay(std::uint16_t ms) override { behind_.Delay(ms); }
    void DelayOrKey(std::uint16_t ms) override { behind_.DelayOrKey(ms); }
    void Idle(std::uint32_t ms, bool endOnKey) override { behind_.Idle(ms, endOnKey); }
    void SetEnlargeRequest(EnlargeRequestSource source, const void* context) override {
        behind_.SetEnlargeRequest(source, context);
    }
    void Showing(ScreenKind screen, std::uint8_t language) override { behind_.Showing(screen, language); }
    std::int64_t ElapsedMs() override { return behind_.ElapsedMs(); }

private:
    Machine& behind_;
    TapeWriter& tape_;
};

}  // namespace platform::replay
