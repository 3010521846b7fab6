// SPDX-License-Identifier: GPL-2.0-or-later
// The chooser: which host a program runs on, above the hosts.
//
// Which front end a program runs on, and running it there: the terminal
// inside a terminal, else the window where there is a display.
#pragma once

#include <functional>
#include <optional>

#include "platform/files/file_host.hpp"
#include "platform/process/command_line.hpp"
#include "platform/seam/machine.hpp"

namespace platform {

// The files' host for a program that runs on a front end chosen here, to
// hand over at its start (a fatal line reaches a player without a terminal).
FileHost& ProgramFileHost();

// Terminal or Window; nullopt when neither can be used (no terminal for the
// terminal, and no display either when automatic).
std::optional<FrontEnd> ChooseFrontEnd(FrontEnd wish, bool hasTerminal, bool hasDisplay);

// Runs `body` on the front end chosen for `wish` and returns 0; when there is
// none, or the window or its font cannot be had, prints one line naming
// `program` and returns 1. `needs` says what the program is ("game", "tool").
int RunOnFrontEnd(const char* program, const char* needs, FrontEnd wish, const std::function<void(Machine&)>& body);

}  // namespace platform
