// SPDX-License-Identifier: GPL-2.0-or-later
// What every screen of both programs works through: the machine, and the
// toolkit's own state fields (each program holds its own copy).
#pragma once

#include <cstdint>

#include "platform/seam/machine.hpp"

namespace console {

struct ToolkitState {
    std::uint8_t QuitRequested = 0;   // Esc pressed where Esc stops what is going on
    std::uint8_t SoundOn = 0;         // 1 = Tone sounds
    std::uint8_t PauseDetected = 0;   // a long wait overran: the machine was held
    std::int16_t DelayCalibration = 0;  // stretch of short waits, in tenths
};

struct Io {
    Io(platform::Machine& machine, ToolkitState& toolkitState)
        : pc(machine), con(machine.Console()), state(toolkitState) {}
    platform::Machine& pc;
    platform::TextConsole& con;
    ToolkitState& state;
};

// Interface languages; texts are chosen by comparing with these codes.
namespace lang {
inline constexpr std::uint8_t Dutch = 1;
inline constexpr std::uint8_t Spanish = 2;
inline constexpr std::uint8_t English = 3;
inline constexpr std::uint8_t German = 4;
inline constexpr std::uint8_t Frisian = 5;
}  // namespace lang

// One text in each language; an empty text means the language has none.
struct Texts {
    platform::PcText Dutch, Spanish, English, German, Frisian;

    platform::PcText For(std::uint8_t language) const {
        if (language == lang::Dutch) return Dutch;
        if (language == lang::Spanish) return Spanish;
        if (language == lang::English) return English;
        if (language == lang::German) return German;
        if (language == lang::Frisian) return Frisian;
        return {};
    }
};

}  // namespace console
