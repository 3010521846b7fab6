// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the core in a window of its own (SDL2).
//
// The window's frames on X11 without a round trip. SDL's own path to the X
// server waits for the server's reply after every update (XSync, so that it
// may draw into its shared-memory image again); the game has nothing to wait
// for. Here the changed part goes into one of two shared-memory images in
// turn and is put from there, flushed, not waited for: by the time an image
// is drawn into again, the server has long taken the put before. Where the
// server shares no memory, plain images go over the connection instead.
// Elsewhere (Wayland, no libX11 at build time) it does nothing.
#pragma once

#include <span>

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
    // Shows those parts of the surface; false when SDL must do it.
    bool Show(std::span<const SDL_Rect> rects);

private:
    void DropImage();
    bool MakeSharedImages(void* visual, int depth, int width, int height);

    void* display_ = nullptr;
    unsigned long window_ = 0;
    void* gc_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    void* image_ = nullptr;  // over the connection: the surface's own pixels
    struct Shared {
        void* image = nullptr;
        void* info = nullptr;
    };
    Shared shared_[2];
    int nextShared_ = 0;
};

}  // namespace platform::window
