// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the core in a window of its own (SDL2).
//
// The machine in a window of its own (SDL2): the screen drawn as VGA text
// mode, letterboxed to a PC monitor's 4:3, keys from SDL as PC codes, the
// hold keys, and full screen on Alt+Enter or F11.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/pc_core/local_clock.hpp"
#include "platform/seam/machine.hpp"
#include "platform/pc_core/pc_core.hpp"
#include "platform/raster/psf_font.hpp"
#include "platform/raster/text_mode_raster.hpp"
#include "platform/hosts/window/wayland_present.hpp"
#include "platform/hosts/window/x11_present.hpp"

#include <SDL_rect.h>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace platform::window {

struct WindowOptions {
    // Shows the 720 x 400 picture with square pixels instead of stretched to 4:3.
    bool squarePixels = false;
    bool fullScreen = false;
};

class WindowMachine final : public pc_core::PcCore {
public:
    // Opens the window; nullptr and the reason in *error when there is none.
    static std::unique_ptr<WindowMachine> Open(Speaker& speaker, const raster::PcFont& font,
                                               const WindowOptions& options, std::string* error);
    ~WindowMachine() override;

    // An X11 or Wayland display is named in the environment.
    static bool HasDisplay();

    // What the window shows, as 0xRRGGBB at window pixel (x, y), and where
    // in the window the picture stands; for tests.
    std::uint32_t ShownRgb(int x, int y);
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Rect PictureRect() const { return picture_; }
    // Handles what has arrived and shows the screen as it is now.
    void Refresh();
    bool FullScreen() const { return fullScreen_; }

private:
    WindowMachine(Speaker& speaker, const raster::PcFont& font, const WindowOptions& options);
    bool Create(std::string* error);

    // The host side: SDL's event queue, the window's surface.
    std::int64_t HostNowNs() override { return MonotonicNs(); }
    std::int64_t HostDayNs() override;
    void HostWait(std::int64_t deadlineNs, bool wakeOnKey) override;
    std::uint64_t HostPresent(std::uint64_t frame) override;
    void HostSound(std::uint16_t hz, std::int64_t atNs) override;

    void Layout();
    void Present(std::span<const raster::CellRect> changed);
    void ShowWhole();
    SDL_Rect Scale(const raster::PixelRect& changed);
    void Handle(const SDL_Event& event);
    void ToggleFullScreen();

    Speaker& speaker_;
    WindowOptions options_;
    raster::TextModeRaster raster_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    bool videoStarted_ = false;
    bool fullScreen_ = false;
    // The window's size before full screen, to go back to.
    int windowedWidth_ = 0, windowedHeight_ = 0;
    bool layoutNeeded_ = true;
    Rect picture_;
    // For each picture pixel column and row of the window, the source pixel.
    std::vector<int> sourceX_, sourceY_;
    std::array<SDL_Rect, raster::RegionList::MaxRegions> shown_{};

    std::uint64_t shownGeneration_ = ~0ull;
    int shownCursorColumn_ = -1, shownCursorRow_ = -1;
    std::uint64_t nextBlinkFrame_ = 0;

    std::uint16_t lastKeyMod_ = 0;
    LocalClock localClock_;
    X11Present x11_;
    WaylandPresent wayland_;
};

}  // namespace platform::window
