// SPDX-License-Identifier: GPL-2.0-or-later
// The browser host's imports (library.js passes each call on to the page's
// side, run.js and storage.js in this folder) and the one export the page
// calls: the clocks, sleeping in the browser's event loop, the key events,
// the canvas, the speaker and the browser's storage.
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
// The tab is hidden.
int tmb_page_hidden();
// A machine takes the page's keys (1), or no longer (0).
void tmb_page_machine(int live);
// The picture: width x height pixels, four bytes each (R, G, B, A), of which
// the rectangle at (left, top) changed; called once for each changed region.
// The page draws them at its next display frame, or at once after
// tmb_page_draw_now.
void tmb_page_present(const std::uint8_t* rgba, int width, int height, int left, int top, int changedWidth,
                      int changedHeight);
void tmb_page_draw_now();
// The speaker: a square wave of `hz`, or silence for 0, from `atMs` on the
// page clock (at most now).
void tmb_page_speaker(int hz, double atMs);
// The screen on show: its name, the PC keys it reads (names, as in
// page_keys.hpp, between spaces), the key a tap on the picture gives (""
// for none), whether swipes steer and whether it takes typed text; the game
// speaks `language` (1 nl, 2 es, 3 en, 4 de, 5 fy).
void tmb_page_showing(const char* screen, const char* keys, const char* tap, int swipes, int typing, int language);
// A watched replay is paused, or goes at speedEighths / 8 of its speed.
void tmb_page_replay(int paused, int speedEighths);
// Writes the file `name` of the working folder to the browser's storage; 0
// when it was taken.
int tmb_page_store_file(const char* name);
// Removes the file `name` from the browser's storage; 0 when it is gone.
int tmb_page_remove_file(const char* name);
// Locks `name` against the other tabs for up to timeoutMs and brings in its
// stored contents; 1 holding the lock, 0 without it.
int tmb_page_lock_file(const char* name, int timeoutMs);
void tmb_page_unlock_file(const char* name);
// The text screen's cells (character, attribute; 80 x 25) after a change,
// for the page's text of the screen.
void tmb_page_text(const std::uint8_t* cells, int bytes);

// Exported: one key event (see below) for the machine's key ring, called by
// the page while the program sleeps.
void tmb_page_key(int event);
}

namespace platform::browser {

// A key event from the page: a typed character as its Unicode code point,
// a key without a character as ExtendedKey + its PC scan code, and the hold
// keys (Pause, Ctrl+S) as HoldKey.
inline constexpr int ExtendedKey = 0x200000;
inline constexpr int HoldKey = 0x300000;

}  // namespace platform::browser
