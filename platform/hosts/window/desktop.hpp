// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the core in a window of its own (SDL2).
//
// What a desktop needs of the window beyond the picture: its class and
// icon, a word to a player who has no terminal, an end of our own when the
// display goes away, and video set up so it costs no more than it must.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_host.hpp"

struct SDL_Window;

namespace platform::window {

// The desktop entry's and the software centre's id (the build's
// TUMBAROK_APP_ID); also the window's class (X11) and app id (Wayland), so a
// desktop puts the window under its entry.
inline constexpr const char* AppId = TUMBAROK_APP_ID;

// Exit status when the display is lost while the program runs: apart from
// the runtime errors (2-5, 100, 101), 1 (cannot start) and 64 (bad command line).
inline constexpr int DisplayLostStatus = 69;

// Before SDL's video (and audio) start. Names the window's class, and on
// Wayland, where SDL 2 can show a picture only through OpenGL, keeps a
// software OpenGL from running threads of its own for it. Where SDL itself
// would crash on the Wayland display (SDL 2.26 on a compositor without input
// devices), false and the reason in *error.
bool PrepareVideo(const char* program, std::string* error);

// After the window exists: its icon, and a watch on the display connection.
void WindowOpened(SDL_Window* window);
void WindowClosed();

// After SDL reported the end of its event stream: when the reason is a lost
// display rather than a player's close, ends the program with one line and
// DisplayLostStatus.
void EndIfDisplayLost();

// The files' host of a program that may run in a window: a fatal line is
// shown in a box too (TellPlayer's rule). Handed over by the program from
// its start, so an error before any front end is chosen reaches a desktop
// player too.
FileHost& DesktopFileHost();

// One line for a player (it names the program): on stderr always, and in a message box titled
// "Tumbarok" where the window is open or no terminal shows stderr. Returns
// after the box is dismissed. Where no box could be shown on Wayland alone
// (SDL needs zenity there), stderr says why. A
// runtime error's box adds the game folder, and for a missing or cut-short
// score list the reset tool that makes it new.
void TellPlayer(const std::string& line);

// A runtime error's line as its box says it, with the game folder.
std::string RuntimeErrorBoxText(std::string_view line, std::string_view folder);

// The box alone, with `text` as it is, where TellPlayer would show one:
// for the launcher, which has said it on stderr already. False where none
// was shown.
bool ShowMessageBox(const std::string& text);

}  // namespace platform::window
