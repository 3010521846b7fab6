// SPDX-License-Identifier: GPL-2.0-or-later
// The machine in a window of its own (SDL2): the screen drawn as VGA text
// mode, letterboxed to a PC monitor's 4:3, keys from SDL as PC codes, the
// hold keys, and full screen on Alt+Enter or F11.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/local_clock.hpp"
#include "platform/machine.hpp"
#include "platform/raster/psf_font.hpp"
#include "platform/raster/text_mode_raster.hpp"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace platform::window {

struct WindowOptions {
    // Shows the 720 x 400 picture with square pixels instead of stretched to 4:3.
    bool squarePixels = false;
    bool fullScreen = false;
};

class WindowMachine final : public Machine {
public:
    // Opens the window; nullptr and the reason in *error when there is none.
    static std::unique_ptr<WindowMachine> Open(Speaker& speaker, const raster::PcFont& font,
                                               const WindowOptions& options, std::string* error);
    ~WindowMachine() override;

    // An X11 or Wayland display is named in the environment.
    static bool HasDisplay();

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    void Sound(std::uint16_t hz) override;
    void NoSound() override;
    TimeOfDay GetTime() override;
    void Delay(std::uint16_t ms) override;
    void Idle(std::uint32_t ms, bool endOnKey) override;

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

    void Flush();
    void Layout();
    void Present(const raster::PixelRect& changed);
    void Pump(std::int64_t timeoutNs);
    void PumpOnce(std::int64_t timeoutNs);
    void Handle(const SDL_Event& event);
    void Enqueue(std::uint8_t code);
    void ToggleFullScreen();
    std::uint64_t ElapsedMs() const;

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

    std::int64_t startNs_ = 0;
    std::uint64_t shownGeneration_ = ~0ull;
    int shownCursorColumn_ = -1, shownCursorRow_ = -1;
    std::uint64_t nextBlinkFrame_ = 0;

    std::uint16_t lastKeyMod_ = 0;
    bool held_ = false;
    std::int64_t lastPumpNs_ = 0;
    std::array<std::uint8_t, 256> keys_{};
    std::size_t keyHead_ = 0;
    std::size_t keyCount_ = 0;

    std::int64_t lastTick_ = -1;
    int sameTickReadings_ = 0;
    LocalClock localClock_;
};

}  // namespace platform::window
