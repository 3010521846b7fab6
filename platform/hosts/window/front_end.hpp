// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the core in a window of its own (SDL2).
//
// Running a program in the window: its font, then the window itself.
#pragma once

#include <functional>

#include "platform/seam/machine.hpp"

namespace platform::window {

// Runs `body` on a window machine and returns 0; when the font or the window
// cannot be had, prints one line naming `program` and returns 1.
int RunInWindow(const char* program, const std::function<void(Machine&)>& body);

}  // namespace platform::window
