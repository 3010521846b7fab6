// SPDX-License-Identifier: GPL-2.0-or-later
// The canvas picture of the text screen.
#pragma once

#include <cstdint>

#include "platform/seam/text_screen.hpp"

namespace platform::browser {

// Draws the screen on the page when it, the cursor or the blink phase of
// card frame `frame` changed since the last call. Returns the next frame at
// which the picture changes on its own (a blink edge), or 0 if never.
std::uint64_t PresentFrame(const TextScreen& screen, int cursorColumn, int cursorRow, std::uint64_t frame);

}  // namespace platform::browser
