// SPDX-License-Identifier: GPL-2.0-or-later
// The window's frames on X11 without a round trip. SDL's own path to the X
// server waits for the server's reply after every update (XSync, for its
// shared-memory image); the game has nothing to wait for, so its frames go
// out as plain images, flushed, and the server draws them when it gets to
// them. Elsewhere (Wayland, no libX11 at build time) it does nothing.
#pragma once

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

namespace platform::window {

class X11Present {
public:
    X11Present() = default;
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;
    ~X11Present() { Stop(); }

    // Takes the X display and window of `window`, when it is on X11.
    void Start(SDL_Window* window);
    void Stop();
    // The window's surface, after every layout (its pixels move with it).
    void Wrap(SDL_Surface* surface);
    // Shows that part of the surface; false when SDL must do it.
    bool Show(const SDL_Rect& rect);

private:
    void DropImage();

    void* display_ = nullptr;
    unsigned long window_ = 0;
    void* gc_ = nullptr;
    void* image_ = nullptr;
};

}  // namespace platform::window
