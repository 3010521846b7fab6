// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window/front_end.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/audio_speaker.hpp"
#include "platform/raster/built_in_font.hpp"
#include "platform/terminal/terminal_machine.hpp"
#include "platform/window/desktop.hpp"
#include "platform/window/window_machine.hpp"

namespace platform::window {

std::optional<FrontEnd> ChooseFrontEnd(FrontEnd wish, bool hasTerminal, bool hasDisplay) {
    switch (wish) {
    case FrontEnd::Terminal:
        if (hasTerminal) return FrontEnd::Terminal;
        return std::nullopt;
    case FrontEnd::Window: return FrontEnd::Window;  // opening it tells what is missing
    case FrontEnd::Automatic: break;
    }
    if (hasTerminal) return FrontEnd::Terminal;
    if (hasDisplay) return FrontEnd::Window;
    return std::nullopt;
}

namespace {

// Reachable to the end, so a leak checker sees it kept, not lost.
WindowMachine* volatile windowLeftOpen = nullptr;

bool SquarePixelsWanted() {
    const char* value = std::getenv("TUMBAROK_SQUARE_PIXELS");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

}  // namespace

int RunOnFrontEnd(const char* program, const char* needs, FrontEnd wish, const std::function<void(Machine&)>& body) {
    const auto chosen = ChooseFrontEnd(wish, TerminalMachine::HasTerminal(), WindowMachine::HasDisplay());
    if (!chosen) {
        if (wish == FrontEnd::Terminal)
            TellPlayer(std::string(program) +
                       ": no terminal here (run it in a terminal, or with --window on a desktop)");
        else
            TellPlayer(std::string(program) + ": this " + needs +
                       " needs a terminal or a window (run it in a terminal, or with --window on a desktop)");
        return 1;
    }
    if (*chosen == FrontEnd::Terminal) {
        auto speaker = OpenAudioSpeaker();
        TerminalMachine pc(*speaker);
        body(pc);
        return 0;
    }

    std::string error;
    if (!PrepareVideo(program, &error)) {
        TellPlayer(std::string(program) + ": cannot open a window (" + error + ")");
        return 1;
    }
    auto speaker = OpenAudioSpeaker();
    WindowOptions options;
    options.squarePixels = SquarePixelsWanted();
    auto pc = WindowMachine::Open(*speaker, raster::BuiltInFont(), options, &error);
    if (!pc) {
        TellPlayer(std::string(program) + ": cannot open a window (" + error + ")");
        return 1;
    }
    body(*pc);
    // The window goes with the process. Taken down here, it would race the
    // wake-ups SDL sends it on an X connection of their own: one arriving
    // after the window is an X error that ends the program with status 1.
    windowLeftOpen = pc.release();
    return 0;
}

}  // namespace platform::window
