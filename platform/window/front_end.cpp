// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window/front_end.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio/audio_speaker.hpp"
#include "platform/raster/psf_font.hpp"
#include "platform/window/window_machine.hpp"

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
    // The font before the window: without it there is nothing to show.
    std::string error;
    const auto font = raster::LoadPsfFile(raster::DefaultFontPath, &error);
    if (!font) {
        std::fprintf(stderr, "%s: %s\n", program, raster::FontErrorLine(raster::DefaultFontPath, error).c_str());
        return 1;
    }
    auto speaker = OpenAudioSpeaker();
    WindowOptions options;
    options.squarePixels = SquarePixelsWanted();
    auto pc = WindowMachine::Open(*speaker, *font, options, &error);
    if (!pc) {
        std::fprintf(stderr, "%s: cannot open a window (%s)\n", program, error.c_str());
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
