// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/window/wayland_present.hpp"

#include <SDL.h>

#ifdef TUMBAROK_WAYLAND
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/pc_core/local_clock.hpp"
#endif

#include <SDL_syswm.h>

namespace platform::window {

// Keeps up to MaxRects rectangles apart; after that the count stays at 16 and one entry is
// widened. With `rect` 10x10 at (10,0), a 10x10 entry at (0,0) would become 20x10 and grow by 100,
// while one at (100,0) would become 100x10 and grow by 900, so the first takes it. Entries may
// cover pixels nobody changed, and may overlap; both cost only extra copying, never a missed
// change.
void WaylandPresent::Rects::Add(const SDL_Rect& rect) {
    if (count < MaxRects) {
        list[static_cast<std::size_t>(count++)] = rect;
        return;
    }
    // Full: into the one it grows least, so a sweep's far streaks stay apart.
    auto area = [](const SDL_Rect& r) { return static_cast<std::int64_t>(r.w) * r.h; };
    SDL_Rect* best = nullptr;
    std::int64_t bestGrowth = 0;
    for (SDL_Rect& into : list) {
        SDL_Rect both;
        SDL_UnionRect(&into, &rect, &both);
        const std::int64_t growth = area(both) - area(into);
        if (best == nullptr || growth < bestGrowth) {
            best = &into;
            bestGrowth = growth;
        }
    }
    SDL_UnionRect(best, &rect, best);
}

#ifdef TUMBAROK_WAYLAND

namespace {

// Frames further apart than this go out as they come: waiting for the
// compositor only pays where changes come faster than it draws, and its
// answer would wake the program once more for each.
constexpr std::int64_t PaceNs = 20'000'000;

// The header holds the Wayland objects as void*, so it needs none of libwayland's types. Nothing
// checks the cast: T must be the type that was stored in that member.
template <typename T>
T* As(void* proxy) {
    return static_cast<T*>(proxy);
}

}  // namespace

// libwayland calls plain functions with a data pointer; these hand the call on to the
// WaylandPresent that was given as `this`. That object must therefore stay where it is while it is
// active. GlobalRemove has nothing to do but has to exist, since libwayland aborts on an event
// whose listener entry is null.
struct WaylandEvents {
    static void Global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        static_cast<WaylandPresent*>(data)->Global(name, interface, version);
    }
    static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static void Release(void* data, wl_buffer* buffer) { static_cast<WaylandPresent*>(data)->Released(buffer); }
    static void Done(void* data, wl_callback* callback, std::uint32_t) {
        static_cast<WaylandPresent*>(data)->FrameDone(callback);
    }
    static constexpr wl_registry_listener registry{Global, GlobalRemove};
    static constexpr wl_buffer_listener buffer{Release};
    static constexpr wl_callback_listener frame{Done};
};

// A set display_ is what marks the object active. On any other video system, or without a queue,
// it stays null and the other methods fall through to SDL's way. This makes the tiles' surfaces
// only; their places and buffers come with Layout().
void WaylandPresent::Start(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL refuses to fill the struct unless it carries the version the program was built with.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) return;
    wl_display* display = info.info.wl.display;
    wl_event_queue* queue = wl_display_create_queue(display);
    if (queue == nullptr) return;
    window_ = window;
    display_ = display;
    // Without an event of its own a frame held for the compositor is looked
    // at again each card frame.
    const Uint32 wake = SDL_RegisterEvents(1);
    // SDL returns -1 when it has no event numbers left. It is kept as 0, which makes Flush()
    // answer Wait::Buffer instead of Wait::Frame.
    wakeEvent_ = wake == static_cast<Uint32>(-1) ? 0 : wake;
    sdlSurface_ = info.info.wl.surface;
    queue_ = queue;
    // Our objects and their events live on our queue; SDL's is never dispatched here.
    auto* displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    // Whatever is made through the wrapper inherits its queue from birth. Moving the registry over
    // after making it would leave a gap in which its events could land on SDL's queue.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayOnQueue), queue);
    displayOnQueue_ = displayOnQueue;
    wl_registry* registry = wl_display_get_registry(displayOnQueue);
    registry_ = registry;
    // registry_ is set and the listener added before the roundtrip, because Global() runs inside
    // it and binds through registry_.
    wl_registry_add_listener(registry, &WaylandEvents::registry, this);
    // Once, before the first frame: the globals.
    if (wl_display_roundtrip_queue(display, queue) < 0 || shm_ == nullptr || compositor_ == nullptr ||
        subcompositor_ == nullptr) {
        Stop();
        return;
    }
    auto* compositor = As<wl_compositor>(compositor_);
    // Pointer and keys go to SDL's surface beneath.
    wl_region* none = wl_compositor_create_region(compositor);
    for (Tile& tile : tiles_) {
        wl_surface* surface = wl_compositor_create_surface(compositor);
        tile.surface = surface;
        wl_subsurface* subsurface =
            wl_subcompositor_get_subsurface(As<wl_subcompositor>(subcompositor_), surface, As<wl_surface>(sdlSurface_));
        tile.subsurface = subsurface;
        // A sub-surface starts out synchronized, its commits held until the parent's next one.
        // Desynchronized, a tile's commit shows without a commit of SDL's surface.
        wl_subsurface_set_desync(subsurface);
        wl_surface_set_input_region(surface, none);
        damageBuffer_ =
            wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    }
    wl_region_destroy(none);
}

// Runs once for each global the compositor announces, and binds the first of each kind needed.
// Binding above the announced version is a protocol error, hence the smaller of the two: a
// compositor offering 6 is bound at 4, one offering 3 at 3, and the surfaces made from it then
// lack damage_buffer.
void WaylandPresent::Global(std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* registry = As<wl_registry>(registry_);
    if (shm_ == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0)
        shm_ = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (compositor_ == nullptr && std::strcmp(interface, wl_compositor_interface.name) == 0)
        compositor_ = wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u));
    else if (subcompositor_ == nullptr && std::strcmp(interface, wl_subcompositor_interface.name) == 0)
        subcompositor_ = wl_registry_bind(registry, name, &wl_subcompositor_interface, 1);
}

// May be called again, and from a Start() or Layout() that failed halfway, so each object is
// checked first. Objects go before the queue they live on. The display belongs to SDL and is not
// closed here, but its connection must still be open, since the destroy calls send requests over
// it.
void WaylandPresent::Stop() {
    if (display_ == nullptr) return;
    DropBuffers();
    if (frame_ != nullptr) wl_callback_destroy(As<wl_callback>(frame_));
    for (Tile& tile : tiles_) {
        if (tile.subsurface != nullptr) wl_subsurface_destroy(As<wl_subsurface>(tile.subsurface));
        if (tile.surface != nullptr) wl_surface_destroy(As<wl_surface>(tile.surface));
        tile = {};
    }
    if (subcompositor_ != nullptr) wl_subcompositor_destroy(As<wl_subcompositor>(subcompositor_));
    if (compositor_ != nullptr) wl_compositor_destroy(As<wl_compositor>(compositor_));
    if (shm_ != nullptr) wl_shm_destroy(As<wl_shm>(shm_));
    if (registry_ != nullptr) wl_registry_destroy(As<wl_registry>(registry_));
    wl_proxy_wrapper_destroy(displayOnQueue_);
    wl_event_queue_destroy(As<wl_event_queue>(queue_));
    frame_ = subcompositor_ = compositor_ = shm_ = registry_ = nullptr;
    displayOnQueue_ = queue_ = sdlSurface_ = display_ = nullptr;
    window_ = nullptr;
}

// Frees what depends on the window's size and keeps the tiles' surfaces for the next Layout(). The
// canvas handed out before is gone after this.
void WaylandPresent::DropBuffers() {
    for (Tile& tile : tiles_) {
        for (void*& buffer : tile.buffer) {
            if (buffer != nullptr) wl_buffer_destroy(As<wl_buffer>(buffer));
            buffer = nullptr;
        }
        // A destroyed buffer gets no release event any more, so a busy flag left set would block
        // its slot for good.
        tile.busy = {};
        tile.stale = {};
        tile.damage = {};
    }
    if (under_ != nullptr) wl_buffer_destroy(As<wl_buffer>(under_));
    under_ = nullptr;
    if (memory_ != nullptr) munmap(memory_, memorySize_);
    memory_ = nullptr;
    memorySize_ = 0;
    slot_ = {};
    SDL_FreeSurface(canvas_);
    canvas_ = nullptr;
}

// Builds everything anew for the present window size. The returned canvas stays owned here and is
// valid until the next Layout() or Stop().
SDL_Surface* WaylandPresent::Layout() {
    if (display_ == nullptr) return nullptr;
    DropBuffers();
    int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_GetWindowSizeInPixels(window_, &pixelWidth, &pixelHeight);
    // Ours in whole pixels where SDL's are, else in the window's own units.
    const int scale = width > 0 && pixelWidth % width == 0 && pixelWidth / width * height == pixelHeight
                          ? pixelWidth / width
                          : 1;
    // A 640x400 window shown in 1280x800 pixels gives scale 2 and a 1280x800 canvas. Shown in
    // 960x600 it does not divide evenly, so scale is 1 and the canvas 640x400.
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(width * scale, 1), std::max(height * scale, 1), 32,
                                             SDL_PIXELFORMAT_XRGB8888);
    const int fd = canvas_ != nullptr ? memfd_create("tumbarok-window", MFD_CLOEXEC) : -1;
    const std::size_t one = canvas_ != nullptr ? static_cast<std::size_t>(canvas_->pitch) * canvas_->h : 0;
    const std::size_t under = static_cast<std::size_t>(std::max(pixelWidth, 1)) * std::max(pixelHeight, 1) * 4;
    // One block holds both slots and then the black picture. For 1280x800 pixels at a pitch of
    // 5120, `one` is 4,096,000: the slots start at 0 and 4,096,000, the black picture at
    // 8,192,000, and the whole is 12,288,000 bytes.
    const std::size_t size = one * Slots + under;
    void* memory = MAP_FAILED;
    if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0)
        memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        // No shared memory: SDL's own way, whatever it costs.
        if (fd >= 0) close(fd);
        // From here display_ is null, so Show() returns false and SDL shows the window.
        Stop();
        return nullptr;
    }
    memory_ = memory;
    memorySize_ = size;
    wl_shm_pool* pool = wl_shm_create_pool(As<wl_shm>(shm_), fd, static_cast<std::int32_t>(size));
    close(fd);  // the pool has its own
    for (std::size_t i = 0; i < Slots; ++i) slot_[i] = static_cast<std::uint8_t*>(memory) + i * one;
    const int w = canvas_->w, h = canvas_->h;
    for (int row = 0; row < TileRows; ++row) {
        for (int column = 0; column < TileColumns; ++column) {
            Tile& tile = tiles_[static_cast<std::size_t>(row * TileColumns + column)];
            // Whole window units, so the tiles meet without a seam.
            const int x0 = w / scale * column / TileColumns * scale;
            // Multiplied before dividing, so each tile ends where the next begins. For w = 1280
            // and scale 2 the 640 units split at 213 and 426, which puts the edges at pixels 426
            // and 852.
            const int x1 = w / scale * (column + 1) / TileColumns * scale;
            const int y0 = h / scale * row / TileRows * scale;
            const int y1 = h / scale * (row + 1) / TileRows * scale;
            tile.area = {x0, y0, (column + 1 == TileColumns ? w : x1) - x0, (row + 1 == TileRows ? h : y1) - y0};
            for (std::size_t i = 0; i < Slots; ++i) {
                wl_buffer* made = nullptr;
                // A window under three units wide or high leaves some tiles empty, and a buffer of
                // size zero is a protocol error. Such a tile keeps null buffers; no rectangle
                // intersects it, so Flush() never attaches them.
                if (tile.area.w > 0 && tile.area.h > 0) {
                    // Each tile's buffer is a view into the slot's whole picture: it starts at the
                    // tile's first pixel and steps by the full pitch. In slot 1, the tile at x0 =
                    // 426, y0 = 0 starts at 4,096,000 + 1704.
                    const std::size_t at = i * one + static_cast<std::size_t>(y0) * canvas_->pitch + x0 * 4;
                    made = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(at), tile.area.w, tile.area.h,
                                                     canvas_->pitch, WL_SHM_FORMAT_XRGB8888);
                    wl_buffer_add_listener(made, &WaylandEvents::buffer, this);
                }
                tile.buffer[i] = made;
                // A new buffer has none of the picture yet, so the first frame that uses it copies
                // the whole tile.
                tile.stale[i].Add(tile.area);
            }
            auto* surface = As<wl_surface>(tile.surface);
            wl_surface_set_buffer_scale(surface, scale);
            // Said outright, or a compositor may blend the picture over what is beneath.
            wl_region* opaque = wl_compositor_create_region(As<wl_compositor>(compositor_));
            wl_region_add(opaque, 0, 0, tile.area.w / scale, tile.area.h / scale);
            wl_surface_set_opaque_region(surface, opaque);
            wl_region_destroy(opaque);
            wl_subsurface_set_position(As<wl_subsurface>(tile.subsurface), x0 / scale, y0 / scale);
        }
    }
    // Never written: its pages stay zero, black, and the tiles hide it.
    wl_buffer* beneath = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(one * Slots),
                                                   std::max(pixelWidth, 1), std::max(pixelHeight, 1),
                                                   std::max(pixelWidth, 1) * 4, WL_SHM_FORMAT_XRGB8888);
    under_ = beneath;
    // The buffers keep the pool's memory alive on the compositor's side.
    wl_shm_pool_destroy(pool);

    // The tiles' places take effect with this.
    auto* sdlSurface = As<wl_surface>(sdlSurface_);
    wl_surface_attach(sdlSurface, beneath, 0, 0);
    wl_surface_damage(sdlSurface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(sdlSurface);
    return canvas_;
}

// Reached through Dispatch(). Clearing the flag lets Flush() write into that slot again.
void WaylandPresent::Released(void* buffer) {
    for (Tile& tile : tiles_)
        for (std::size_t i = 0; i < Slots; ++i)
            if (tile.buffer[i] == buffer) tile.busy[i] = false;
}

// A frame callback fires once and is then ours to destroy. With frame_ null again, the next
// Flush() no longer waits.
void WaylandPresent::FrameDone(void* callback) {
    wl_callback_destroy(As<wl_callback>(callback));
    if (callback != frame_) return;
    frame_ = nullptr;
    // Called from inside SDL's wait: an event ends it, so a frame held for
    // this goes out now.
    const bool held = std::any_of(tiles_.begin(), tiles_.end(), [](const Tile& t) { return t.damage.count > 0; });
    if (held && wakeEvent_ != 0) {
        SDL_Event wake{};
        wake.type = wakeEvent_;
        SDL_PushEvent(&wake);
    }
}

// Reading must be prepared first, which fails while events are still queued, so those are
// dispatched until it succeeds. After that it has to end in a read or a cancel, or other readers
// of the display would be held up. The poll has a timeout of 0 and never waits.
void WaylandPresent::Dispatch() {
    auto* display = As<wl_display>(display_);
    auto* queue = As<wl_event_queue>(queue_);
    // What has come in already, without waiting for more.
    while (wl_display_prepare_read_queue(display, queue) != 0)
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return;
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) wl_display_read_events(display);
    else wl_display_cancel_read(display);
    wl_display_dispatch_queue_pending(display, queue);
}

// Only notes the change; the pixels are copied in Flush(). Both slots get it as stale, because the
// one not used next misses it. If change A goes out in slot 0 and then B in slot 1, slot 1 copies
// A and B but reports only B as damage.
bool WaylandPresent::Show(std::span<const SDL_Rect> rects) {
    if (display_ == nullptr) return false;
    for (const SDL_Rect& rect : rects) {
        for (Tile& tile : tiles_) {
            SDL_Rect part;
            if (SDL_IntersectRect(&rect, &tile.area, &part) != SDL_TRUE) continue;
            tile.damage.Add(part);
            for (Rects& stale : tile.stale) stale.Add(part);
        }
    }
    return true;
}

void WaylandPresent::Exposed() { exposed_ = display_ != nullptr; }

WaylandPresent::Wait WaylandPresent::Flush() {
    if (display_ == nullptr || canvas_ == nullptr) return Wait::Sent;
    auto* display = As<wl_display>(display_);
    // On a broken connection no answer will come, so the caller is not told to wait for one.
    if (wl_display_get_error(display) != 0) return Wait::Sent;
    if (exposed_) {
        // The decorations' new state waits for SDL's surface to be committed.
        exposed_ = false;
        wl_surface_commit(As<wl_surface>(sdlSurface_));
        wl_display_flush(display);
    }
    const bool changed = std::any_of(tiles_.begin(), tiles_.end(), [](const Tile& t) { return t.damage.count > 0; });
    if (!changed) return Wait::Sent;
    // Takes in releases before the busy flags are read below.
    Dispatch();
    const std::int64_t now = MonotonicNs();
    // A hidden window gets no frame callbacks: past FrameWaitNs a frame goes
    // out without one, so the picture is right when the window shows again.
    if (frame_ != nullptr && now - frameAskedNs_ < FrameWaitNs) return wakeEvent_ != 0 ? Wait::Frame : Wait::Buffer;

    bool held = false;
    // A commit 8 ms after the last asks for a frame callback; one 50 ms after does not.
    const bool paced = now - lastCommitNs_ < PaceNs;
    wl_callback* frame = nullptr;
    const auto* from = static_cast<const std::uint8_t*>(canvas_->pixels);
    for (Tile& tile : tiles_) {
        if (tile.damage.count == 0) continue;
        const auto free = std::find(tile.busy.begin(), tile.busy.end(), false);
        if (free == tile.busy.end()) {
            held = true;  // the compositor still has both: next time
            continue;
        }
        const std::size_t slot = static_cast<std::size_t>(free - tile.busy.begin());
        Rects& stale = tile.stale[slot];
        // Brings the slot up to date with all it missed, not just this frame's damage. Slot and
        // canvas share one pitch, so the same offset serves both.
        for (int i = 0; i < stale.count; ++i) {
            const SDL_Rect& rect = stale.list[static_cast<std::size_t>(i)];
            for (int y = rect.y; y < rect.y + rect.h; ++y) {
                const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * canvas_->pitch + rect.x * 4;
                std::memcpy(slot_[slot] + at, from + at, static_cast<std::size_t>(rect.w) * 4);
            }
        }
        stale.count = 0;

        auto* surface = As<wl_surface>(tile.surface);
        wl_surface_attach(surface, As<wl_buffer>(tile.buffer[slot]), 0, 0);
        if (damageBuffer_) {
            for (int i = 0; i < tile.damage.count; ++i) {
                const SDL_Rect& rect = tile.damage.list[static_cast<std::size_t>(i)];
                // Damage counts from the tile's own corner: x = 500 in a tile starting at 426
                // becomes 74.
                wl_surface_damage_buffer(surface, rect.x - tile.area.x, rect.y - tile.area.y, rect.w, rect.h);
            }
        } else {
            // Before version 4 damage is in the surface's own units.
            wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
        }
        // Cleared only for a tile that is sent. One skipped above keeps its damage, and so goes
        // out with a later call.
        tile.damage.count = 0;
        // One callback a frame: the compositor answers all of them at once.
        if (paced && frame == nullptr) {
            // Must be asked for before the commit, which it takes effect with.
            frame = wl_surface_frame(surface);
            // On SDL's queue: SDL's wait dispatches it, and so wakes for it.
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(frame), nullptr);
            wl_callback_add_listener(frame, &WaylandEvents::frame, this);
        }
        wl_surface_commit(surface);
        // Until its release event the compositor may still read this memory, so it must not be
        // written.
        tile.busy[slot] = true;
    }
    if (frame != nullptr) {
        // Still set only when FrameWaitNs ran out; the late answer is no longer wanted.
        if (frame_ != nullptr) wl_callback_destroy(As<wl_callback>(frame_));
        frame_ = frame;
        frameAskedNs_ = now;
    }
    lastCommitNs_ = now;
    // Requests are only buffered until now.
    wl_display_flush(display);
    return held ? Wait::Buffer : Wait::Sent;
}

#else

// Built without Wayland support, display_ is never set: Layout() gives no canvas and Show()
// returns false, so the window's picture is left to SDL.
void WaylandPresent::Start(SDL_Window*) {}
void WaylandPresent::Stop() {}
SDL_Surface* WaylandPresent::Layout() { return nullptr; }
bool WaylandPresent::Show(std::span<const SDL_Rect>) { return false; }
WaylandPresent::Wait WaylandPresent::Flush() { return Wait::Sent; }
void WaylandPresent::Exposed() {}
void WaylandPresent::DropBuffers() {}
void WaylandPresent::Dispatch() {}
void WaylandPresent::Global(std::uint32_t, const char*, std::uint32_t) {}
void WaylandPresent::Released(void*) {}
void WaylandPresent::FrameDone(void*) {}

#endif

}  // namespace platform::window
