// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/window/front_end.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/audio_speaker.hpp"
#include "platform/raster/built_in_font.hpp"
#include "platform/hosts/window/desktop.hpp"
#include "platform/hosts/window/window_machine.hpp"

namespace platform::window {

namespace {

// Reachable to the end, so a leak checker sees it kept, not lost.
WindowMachine* volatile windowLeftOpen = nullptr;

bool SquarePixelsWanted() {
    const char* value = std::getenv("TUMBAROK_SQUARE_PIXELS");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

}  // namespace

int RunInWindow(const char* program, const std::function<void(Machine&)>& body) {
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
