// SPDX-License-Identifier: GPL-2.0-or-later
// tmbbox TEXT: the launcher's failures in the box the programs' runtime
// errors use, for a player who started the game from a menu and sees no
// stderr. Shows nothing where a terminal is at hand or no display answers.
// Status 0 when a box was shown and dismissed, 1 when none was, 64 for a bad
// command line.
#include <cstdio>
#include <cstring>

#include "platform/hosts/window/desktop.hpp"

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("Usage: tmbbox TEXT\nShows TEXT in a message box titled Tumbarok when no terminal shows stderr.");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0') {
        std::fputs("usage: tmbbox TEXT\n", stderr);
        return 64;
    }
    return platform::window::ShowMessageBox(argv[1]) ? 0 : 1;
}
