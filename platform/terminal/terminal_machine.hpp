// The machine on a real terminal (ncursesw): the 80 x 25 screen centred in
// the terminal, keys decoded to PC codes, the hold and suspend keys, and the
// terminal restored on every way out.
#pragma once

#include "platform/machine.hpp"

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

private:
    Speaker& speaker_;
};

}  // namespace platform
