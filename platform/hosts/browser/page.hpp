// SPDX-License-Identifier: GPL-2.0-or-later
// What the page gives the browser machine (library.js): the clocks, sleeping
// in the browser's event loop, the key events, the canvas, the speaker and
// the browser's storage.
#pragma once

#include <cstdint>

extern "C" {
// Milliseconds, monotonic.
double tmb_page_now();
// Milliseconds since local midnight.
double tmb_page_local_ms();
// Returns to the event loop; back after `ms` (never, if negative), when a
// key arrives and `wakeOnKey` is set, or when the tab is hidden or shown.
void tmb_page_sleep(double ms, int wakeOnKey);
// The next key event (see KeyEvent below), or -1.
int tmb_page_take_key();
// The tab is hidden.
int tmb_page_hidden();
// The picture: width x height pixels, four bytes each (R, G, B, A), of which
// the rectangle at (left, top) changed; called once for each changed region.
void tmb_page_present(const std::uint8_t* rgba, int width, int height, int left, int top, int changedWidth,
                      int changedHeight);
// The speaker: a square wave of `hz`, or silence for 0, from `atMs` on the
// page clock (at most now).
void tmb_page_speaker(int hz, double atMs);
// Writes the file `name` of the working folder to the browser's storage; 0
// when it was taken.
int tmb_page_store_file(const char* name);
// Removes the file `name` from the browser's storage; 0 when it is gone.
int tmb_page_remove_file(const char* name);
// Locks `name` against the other tabs for up to timeoutMs and brings in its
// stored contents; 1 holding the lock, 0 without it.
int tmb_page_lock_file(const char* name, int timeoutMs);
void tmb_page_unlock_file(const char* name);
// The screen on show reads the keys of this ScreenKind; the game speaks
// `language` (1 nl, 2 es, 3 en, 4 de, 5 fy).
void tmb_page_showing(int screen, int language);
}

namespace platform::browser {

// A key event from the page: a typed character as its Unicode code point,
// a key without a character as ExtendedKey + its PC scan code, and the hold
// keys (Pause, Ctrl+S) as HoldKey.
inline constexpr int ExtendedKey = 0x200000;
inline constexpr int HoldKey = 0x300000;

}  // namespace platform::browser
