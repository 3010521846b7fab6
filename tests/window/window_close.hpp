// SPDX-License-Identifier: GPL-2.0-or-later
// Closing a window as a window manager's close button does, for tests on a
// bare X server (Xvfb has no window manager, and xdotool can only destroy).
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to `window` (its id, as xdotool prints it) on
// `display`; false when that could not be done.
bool AskWindowToClose(const std::string& display, const std::string& window);
