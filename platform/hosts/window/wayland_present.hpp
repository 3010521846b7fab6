// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the core in a window of its own (SDL2).
//
// The window's frames on Wayland, only where they changed. SDL 2.26 shows a
// window surface there only through OpenGL, and without a GPU Mesa's
// software EGL damages the whole window at every swap, so each change cost
// a whole picture in the program and in the compositor. Here SDL keeps the
// window (shell, decorations, keys, focus, sizes) and the picture goes out
// through libwayland-client: drawn into a surface in memory, copied where it
// changed into one of two shared-memory pictures, and committed with just
// that damage. It goes on sub-surfaces of our own over the window: SDL
// damages its own surface whole at each of its frame callbacks, and that
// would ride along with every commit there. Where changes come faster than
// the screen, a commit waits for the compositor's frame callback, so such a
// sweep costs one picture a frame. All of it runs on a queue of our own but
// that callback, which SDL's wait dispatches so that it wakes the window;
// nothing here blocks the play loop. Elsewhere (X11, no libwayland-client at build
// time) it does nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <SDL_rect.h>

struct SDL_Window;
struct SDL_Surface;

namespace platform::window {

class WaylandPresent {
public:
    WaylandPresent() = default;
    WaylandPresent(const WaylandPresent&) = delete;
    WaylandPresent& operator=(const WaylandPresent&) = delete;
    ~WaylandPresent() { Stop(); }

    // Takes the Wayland display and surface of `window`, when it is on Wayland.
    void Start(SDL_Window* window);
    void Stop();
    bool Active() const { return display_ != nullptr; }
    // The surface to draw the window's picture into, of the window's size in
    // pixels, after every layout; nullptr when not active (and when no
    // shared memory can be had: then it stops, and SDL shows the window).
    SDL_Surface* Layout();
    // Takes those parts of the surface into the next frame; false when SDL
    // must show them.
    bool Show(std::span<const SDL_Rect> rects);
    // What a frame not sent yet waits for.
    enum class Wait {
        Sent,    // nothing: all of it went out
        Buffer,  // a buffer back from the compositor: look again at the next card frame
        Frame,   // the compositor's frame callback, which ends the window's wait
                 // with an SDL event; or at most FrameWaitNs, for a hidden window
    };
    static constexpr std::int64_t FrameWaitNs = 100'000'000;
    // Sends the next frame, unless the compositor is not ready for it yet.
    Wait Flush();
    // SDL says the window wants drawing: its decorations changed.
    void Exposed();

private:
    friend struct WaylandEvents;
    static constexpr int MaxRects = 16;
    static constexpr std::size_t Slots = 2;
    // A compositor may take a sub-surface's damage as the box around it
    // (weston does), which for changes far apart is most of the picture:
    // tiles keep each box small.
    static constexpr int TileColumns = 3, TileRows = 3;
    struct Rects {
        std::array<SDL_Rect, MaxRects> list{};
        int count = 0;
        // Adds `rect`; past the list's end, it joins the nearest.
        void Add(const SDL_Rect& rect);
    };
    struct Tile {
        void* surface = nullptr;     // wl_surface
        void* subsurface = nullptr;  // wl_subsurface, over SDL's
        SDL_Rect area{};             // in the picture's pixels
        std::array<void*, Slots> buffer{};  // wl_buffer, in each slot's memory
        std::array<bool, Slots> busy{};     // the compositor has it
        std::array<Rects, Slots> stale{};   // changed since that one was drawn
        Rects damage;                       // to commit with the next frame
    };

    void DropBuffers();
    void Dispatch();
    void Global(std::uint32_t name, const char* interface, std::uint32_t version);
    void Released(void* buffer);
    void FrameDone(void* callback);

    SDL_Window* window_ = nullptr;
    void* display_ = nullptr;     // wl_display
    void* sdlSurface_ = nullptr;  // SDL's wl_surface
    void* queue_ = nullptr;       // wl_event_queue, ours
    void* displayOnQueue_ = nullptr;
    void* registry_ = nullptr;
    void* shm_ = nullptr;
    void* compositor_ = nullptr;
    void* subcompositor_ = nullptr;
    bool damageBuffer_ = false;  // damage in buffer pixels (wl_surface 4)

    SDL_Surface* canvas_ = nullptr;
    void* memory_ = nullptr;
    std::size_t memorySize_ = 0;
    std::array<std::uint8_t*, Slots> slot_{};  // each a whole picture
    // SDL's surface keeps one all black, under the tiles: the window's size
    // and its input.
    void* under_ = nullptr;
    std::array<Tile, TileColumns * TileRows> tiles_{};
    void* frame_ = nullptr;  // wl_callback of the last frame, on SDL's queue
    std::uint32_t wakeEvent_ = 0;  // SDL event type that ends a wait for it
    std::int64_t frameAskedNs_ = 0;
    std::int64_t lastCommitNs_ = 0;
    bool exposed_ = false;
};

}  // namespace platform::window
