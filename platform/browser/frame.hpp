// SPDX-License-Identifier: GPL-2.0-or-later
// The canvas picture of the text screen.
#pragma once

#include "platform/text_screen.hpp"

namespace platform::browser {

// Draws the screen on the page when it, the cursor or the blink phase at
// `nowMs` changed since the last call. Returns when the picture changes on
// its own next (a blink edge, page clock ms), or a negative value if never.
double PresentFrame(const TextScreen& screen, int cursorColumn, int cursorRow, double nowMs);

}  // namespace platform::browser
