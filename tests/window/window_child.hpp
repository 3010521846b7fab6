// SPDX-License-Identifier: GPL-2.0-or-later
// The environment a test's window program runs in, set in the forked child.
#pragma once

#include <cstdlib>
#include <string>

namespace window_test {

// The X display `display` (left as it is when empty), no Wayland, no real
// sound; in sanitizer builds, libdbus's own buffer is no leak of ours.
inline void SetWindowChildEnvironment(const std::string& display) {
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string lsan = "suppressions=" TUMBAROK_SOURCE_DIR "/tests/window/lsan.supp";
    if (const char* old = std::getenv("LSAN_OPTIONS"); old != nullptr && *old != '\0')
        lsan = std::string(old) + ":" + lsan;
    setenv("LSAN_OPTIONS", lsan.c_str(), 1);
}

}  // namespace window_test
