// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/window/window_machine.hpp"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/process/ending_signals.hpp"
#include "platform/files/files.hpp"
#include "platform/hosts/window/desktop.hpp"
#include "platform/hosts/window/window_keys.hpp"

namespace platform::window {

namespace {

using pc_core::NsPerMs;

// A PC monitor shows the 720 x 400 picture on a 4:3 tube.
constexpr int MonitorWidth = 4, MonitorHeight = 3;

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The display the environment names that did not answer, as a reason.
std::string Unanswered() {
    auto named = [](const char* variable) { return std::string(variable) + "=" + std::getenv(variable); };
    if (Named("DISPLAY") && Named("WAYLAND_DISPLAY"))
        return "neither " + named("WAYLAND_DISPLAY") + " nor " + named("DISPLAY") + " answers";
    return named(Named("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY") + " does not answer";
}

}  // namespace

bool WindowMachine::HasDisplay() { return Named("DISPLAY") || Named("WAYLAND_DISPLAY"); }

WindowMachine::WindowMachine(Speaker& speaker, const raster::PcFont& font, const WindowOptions& options)
    : speaker_(speaker), options_(options), raster_(font, raster::PixelLayout::Argb8888) {}

std::unique_ptr<WindowMachine> WindowMachine::Open(Speaker& speaker, const raster::PcFont& font,
                                                   const WindowOptions& options, std::string* error) {
    std::unique_ptr<WindowMachine> machine(new WindowMachine(speaker, font, options));
    if (!machine->Create(error)) return nullptr;
    return machine;
}

bool WindowMachine::Create(std::string* error) {
    if (!HasDisplay() && !Named("SDL_VIDEODRIVER")) {
        if (error != nullptr) *error = "no display: DISPLAY and WAYLAND_DISPLAY are not set";
        return false;
    }
    // Only the drivers of the displays named (X first, as SDL would): one
    // that does not answer is then an error, not a fall back to drawing
    // nowhere, and an absent Wayland says nothing on stderr. SDL_VIDEODRIVER
    // in the environment still wins.
    if (!Named("SDL_VIDEODRIVER")) {
        std::string drivers = Named("DISPLAY") ? "x11" : "";
        if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error != nullptr) *error = Named("SDL_VIDEODRIVER") ? SDL_GetError() : Unanswered();
        return false;
    }
    videoStarted_ = true;
    // On X11 the window's own shared-memory image takes our partial updates
    // directly; left to itself SDL would put an OpenGL renderer behind the
    // window surface, which without a GPU means llvmpipe's threads.
    const char* driver = SDL_GetCurrentVideoDriver();
    // Without a display SDL settles for drawing nowhere; only tests ask for that.
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if ((SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        (wanted == nullptr || SDL_strcasecmp(wanted, driver) != 0)) {
        if (error != nullptr) *error = "no display: DISPLAY and WAYLAND_DISPLAY are not set";
        return false;
    }
    if (SDL_strcmp(driver, "x11") == 0 || SDL_strcmp(driver, "offscreen") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    // The largest whole multiple of the picture that leaves a margin on the screen.
    const int baseWidth = raster::PictureWidth;
    const int baseHeight = options_.squarePixels ? raster::PictureHeight
                                                 : raster::PictureWidth * MonitorHeight / MonitorWidth;
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w * 9 / 10 / baseWidth, usable.h * 9 / 10 / baseHeight));

    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options_.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Tumbarok", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, baseWidth * scale,
                               baseHeight * scale, flags);
    if (window_ == nullptr) {
        if (error != nullptr) *error = SDL_GetError();
        return false;
    }
    WindowOpened(window_);
    fullScreen_ = options_.fullScreen;
    windowedWidth_ = baseWidth * scale;
    windowedHeight_ = baseHeight * scale;
    SDL_SetWindowMinimumSize(window_, raster::PictureWidth / 2, raster::PictureHeight / 2);
    SDL_StartTextInput();
    // The speaker keeps SDL from catching signals; without these, a signal
    // from outside (Ctrl+C in the starting terminal, a logout) during a save
    // would leave its temporary file behind.
    CatchEndingSignals(nullptr, true);
    x11_.Start(window_);
    wayland_.Start(window_);
    StartClock();
    return true;
}

WindowMachine::~WindowMachine() {
    if (window_ != nullptr) {
        x11_.Stop();
        wayland_.Stop();
        WindowClosed();
        ReleaseEndingSignals();
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowMachine::Layout() {
    layoutNeeded_ = false;
    // On Wayland SDL's window surface would be drawn through OpenGL.
    surface_ = wayland_.Layout();
    if (surface_ == nullptr) surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) return;
    const int width = surface_->w, height = surface_->h;
    const int aspectW = options_.squarePixels ? raster::PictureWidth : MonitorWidth;
    const int aspectH = options_.squarePixels ? raster::PictureHeight : MonitorHeight;
    Rect r;
    if (width * aspectH >= height * aspectW) {
        r.h = height;
        r.w = height * aspectW / aspectH;
    } else {
        r.w = width;
        r.h = width * aspectH / aspectW;
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    picture_ = r;
    sourceX_.resize(static_cast<std::size_t>(r.w));
    sourceY_.resize(static_cast<std::size_t>(r.h));
    for (int x = 0; x < r.w; ++x) sourceX_[static_cast<std::size_t>(x)] = x * raster::PictureWidth / r.w;
    for (int y = 0; y < r.h; ++y) sourceY_[static_cast<std::size_t>(y)] = y * raster::PictureHeight / r.h;
    SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
    raster_.Invalidate();
    x11_.Wrap(surface_);
}


// Scales the changed parts of the picture onto the window, nearest pixel,
// and shows just those.
void WindowMachine::Present(std::span<const raster::CellRect> changed) {
    if (surface_ == nullptr || picture_.w <= 0 || picture_.h <= 0) return;
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    std::size_t count = 0;
    for (const raster::CellRect& cells : changed) {
        const SDL_Rect shown = Scale(raster::PixelRect::OfCells(cells));
        if (shown.w > 0 && shown.h > 0) shown_[count++] = shown;
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (count == 0) return;
    const std::span<const SDL_Rect> rects(shown_.data(), count);
    if (!x11_.Show(rects) && !wayland_.Show(rects))
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(count));
}

// The bars around the picture too.
void WindowMachine::ShowWhole() {
    if (surface_ == nullptr) return;
    const SDL_Rect all{0, 0, surface_->w, surface_->h};
    if (!wayland_.Show({&all, 1})) SDL_UpdateWindowSurface(window_);
}

// Scales one part onto the window; the window rectangle it covers.
SDL_Rect WindowMachine::Scale(const raster::PixelRect& changed) {
    // The window pixels whose source lies inside `changed`.
    auto first = [](int source, int size, int span) {
        return static_cast<int>((static_cast<std::int64_t>(source) * size + span - 1) / span);
    };
    const int x0 = first(changed.Left, picture_.w, raster::PictureWidth);
    const int x1 = first(changed.Right, picture_.w, raster::PictureWidth);
    const int y0 = first(changed.Top, picture_.h, raster::PictureHeight);
    const int y1 = first(changed.Bottom, picture_.h, raster::PictureHeight);
    if (x1 <= x0 || y1 <= y0) return {};

    const SDL_PixelFormat* format = surface_->format;
    const bool direct = format->BytesPerPixel == 4 && format->Rmask == 0xFF0000u && format->Gmask == 0x00FF00u &&
                        format->Bmask == 0x0000FFu;
    const std::uint32_t* source = raster_.Pixels();
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* row = source + sourceY_[static_cast<std::size_t>(y)] * raster::PictureWidth;
        auto* out = static_cast<std::uint8_t*>(surface_->pixels) + (picture_.y + y) * surface_->pitch;
        if (direct) {
            auto* pixels = reinterpret_cast<std::uint32_t*>(out) + picture_.x;
            for (int x = x0; x < x1; ++x) pixels[x] = row[sourceX_[static_cast<std::size_t>(x)]];
        } else {
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t argb = row[sourceX_[static_cast<std::size_t>(x)]];
                const Uint32 value = SDL_MapRGB(format, static_cast<Uint8>(argb >> 16),
                                                static_cast<Uint8>(argb >> 8), static_cast<Uint8>(argb));
                SDL_memcpy(out + (picture_.x + x) * format->BytesPerPixel, &value, format->BytesPerPixel);
            }
        }
    }
    return {picture_.x + x0, picture_.y + y0, x1 - x0, y1 - y0};
}

std::uint64_t WindowMachine::HostPresent(std::uint64_t frame) {
    // Wayland's frame goes out here, once the compositor is ready for it:
    // its frame callback wakes the wait; a buffer it still holds is looked
    // for again at the next card frame.
    const auto next = [&] {
        std::uint64_t again = 0;
        switch (wayland_.Flush()) {
        case WaylandPresent::Wait::Sent: break;
        case WaylandPresent::Wait::Buffer: again = frame + 1; break;
        case WaylandPresent::Wait::Frame:
            again = frame + 1 + static_cast<std::uint64_t>(WaylandPresent::FrameWaitNs) * pc_core::CardHz / 1'000'000'000;
            break;
        }
        return again != 0 && (nextBlinkFrame_ == 0 || nextBlinkFrame_ > again) ? again : nextBlinkFrame_;
    };
    const TextConsole& console = Console();
    const int column = console.CursorColumn(), row = console.CursorRow();
    if (!layoutNeeded_ && Screen().Generation() == shownGeneration_ && column == shownCursorColumn_ &&
        row == shownCursorRow_ && (nextBlinkFrame_ == 0 || frame < nextBlinkFrame_))
        return next();
    const bool whole = layoutNeeded_;
    if (layoutNeeded_) Layout();
    if (raster_.Update(Screen(), column, row, frame)) {
        if (whole) {
            const raster::CellRect all{0, 0, TextScreen::Columns, TextScreen::Rows};
            Present({&all, 1});
            ShowWhole();
        } else {
            Present(raster_.ChangedRegions());
        }
    }
    shownGeneration_ = Screen().Generation();
    shownCursorColumn_ = column;
    shownCursorRow_ = row;
    nextBlinkFrame_ = raster_.NextBlinkFrame(frame);
    return next();
}

void WindowMachine::Refresh() { PcCore::Refresh(); }

void WindowMachine::ToggleFullScreen() {
    fullScreen_ = !fullScreen_;
    if (fullScreen_) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Where no window manager carries out full screen (a bare X server),
    // SDL keeps the screen's size as the window's after it; the picture
    // would then be laid out for a window that is not there.
    if (!fullScreen_) SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    layoutNeeded_ = true;
}

void WindowMachine::Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Closing the window is the player's way out; it comes only between
        // the game's steps, so no file is being written.
        EndIfDisplayLost();
        _exit(0);
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: _exit(0);
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: layoutNeeded_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
            // A compositor keeps what it was given; only the frame around it changed.
            if (wayland_.Active()) wayland_.Exposed();
            else if (surface_ != nullptr && !layoutNeeded_) SDL_UpdateWindowSurface(window_);
            break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        lastKeyMod_ = event.key.keysym.mod;
        const KeyMeaning meaning = MeaningOfKey(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0);
        if (meaning.action == KeyAction::ToggleFullScreen) {
            ToggleFullScreen();
        } else if (meaning.action == KeyAction::Key) {
            if (meaning.event.kind == KeyEvent::Interrupt) _exit(130);
            PutKey(meaning.event);
        }
        break;
    }
    case SDL_KEYUP: lastKeyMod_ = event.key.keysym.mod; break;
    case SDL_TEXTINPUT:
        if (!TakesTextWith(lastKeyMod_)) break;
        ForEachTypedCode(event.text.text, [this](std::uint8_t code) { PutKey({KeyEvent::Code, code}); });
        break;
    default: break;
    }
}

void WindowMachine::HostWait(std::int64_t deadlineNs, bool) {
    SDL_Event event;
    int got = 0;
    const std::int64_t now = MonotonicNs();
    if (deadlineNs < 0) {
        got = SDL_WaitEvent(&event);
    } else if (deadlineNs <= now) {
        SDL_PumpEvents();
    } else {
        // Whole milliseconds, rounded up: a wait never ends before its time.
        got = SDL_WaitEventTimeout(&event, static_cast<int>((deadlineNs - now + NsPerMs - 1) / NsPerMs));
    }
    if (got != 0) Handle(event);
    // The queue is up to date now; asking the display again would only cost.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(event);
}

std::int64_t WindowMachine::HostDayNs() { return localClock_.DayNs(RealtimeNs()); }

void WindowMachine::HostSound(std::uint16_t hz, std::int64_t) {
    if (hz == 0) speaker_.NoSound();
    else speaker_.Sound(hz);
}

std::uint32_t WindowMachine::ShownRgb(int x, int y) {
    if (surface_ == nullptr || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
    const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
    Uint32 value = 0;
    SDL_memcpy(&value, row + x * surface_->format->BytesPerPixel, surface_->format->BytesPerPixel);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface_->format, &r, &g, &b);
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

}  // namespace platform::window
