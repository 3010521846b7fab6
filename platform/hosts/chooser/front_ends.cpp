// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/chooser/front_ends.hpp"

#include <string>

#include "platform/audio/audio_speaker.hpp"
#include "platform/hosts/terminal/terminal_machine.hpp"
#include "platform/hosts/window/desktop.hpp"
#include "platform/hosts/window/front_end.hpp"
#include "platform/hosts/window/window_machine.hpp"

namespace platform {

// Picks a terminal or a window from the caller's wish and what is at hand, then runs the program's
// body on a machine of that kind. The choice itself is a plain function of its three arguments;
// the caller below probes the terminal and the display and tells the player when nothing fits.
FileHost& ProgramFileHost() { return window::DesktopFileHost(); }

std::optional<FrontEnd> ChooseFrontEnd(FrontEnd wish, bool hasTerminal, bool hasDisplay) {
    switch (wish) {
    case FrontEnd::Terminal:
        // An explicit wish for the terminal never falls back to a window, even where there is a
        // display.
        if (hasTerminal) return FrontEnd::Terminal;
        return std::nullopt;
    case FrontEnd::Window: return FrontEnd::Window;  // opening it tells what is missing
    case FrontEnd::Automatic: break;
    }
    if (hasTerminal) return FrontEnd::Terminal;
    if (hasDisplay) return FrontEnd::Window;
    return std::nullopt;
}

int RunOnFrontEnd(const char* program, const char* needs, FrontEnd wish, const std::function<void(Machine&)>& body) {
    const auto chosen = ChooseFrontEnd(wish, TerminalMachine::HasTerminal(), window::WindowMachine::HasDisplay());
    if (!chosen) {
        if (wish == FrontEnd::Terminal)
            window::TellPlayer(std::string(program) +
                               ": no terminal here (run it in a terminal, or with --window on a desktop)");
        else
            window::TellPlayer(std::string(program) + ": this " + needs +
                               " needs a terminal or a window (run it in a terminal, or with --window on a desktop)");
        return 1;
    }
    if (*chosen == FrontEnd::Window) return window::RunInWindow(program, body);
    // Declared before the machine that refers to it, so it is destroyed after the machine.
    auto speaker = OpenAudioSpeaker();
    TerminalMachine pc(*speaker);
    body(pc);
    return 0;
}

}  // namespace platform
