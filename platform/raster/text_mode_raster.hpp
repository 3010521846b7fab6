// SPDX-License-Identifier: GPL-2.0-or-later
// The raster: VGA text mode as pixels and the PC font, for the window and the
// page.
//
// VGA text mode as pixels: the 80 x 25 text screen drawn as the card drew it
// (720 x 400, 9 x 16 cells, the PC font, the VGA palette, character blink and
// the underline cursor). Pure: no window system, only a pixel buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/seam/pc_palette.hpp"
#include "platform/raster/changed_regions.hpp"
#include "platform/raster/psf_font.hpp"
#include "platform/seam/text_screen.hpp"

namespace platform::raster {

inline constexpr int CellWidth = 9;
inline constexpr int CellHeight = 16;
inline constexpr int PictureWidth = TextScreen::Columns * CellWidth;   // 720
inline constexpr int PictureHeight = TextScreen::Rows * CellHeight;    // 400

// The card's 16 colours as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> VgaPalette = [] {
    std::array<std::uint32_t, 16> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = PackedRgb(PcPalette[i]);
    return out;
}();

// How a pixel is stored in the buffer.
enum class PixelLayout {
    Argb8888,   // 32-bit value 0xAARRGGBB (SDL_PIXELFORMAT_ARGB8888)
    RgbaBytes,  // bytes R, G, B, A in memory (a canvas's ImageData)
};

// The palette as pixel values in a layout, alpha opaque.
std::array<std::uint32_t, 16> PackedPalette(PixelLayout layout);

// The card's vertical refresh, and what blinks on which frame: characters
// with attribute bit 7 show for 16 frames and hide for 16, the cursor
// changes every 8.
inline constexpr int CardHz = 70;
inline constexpr int CharBlinkFrames = 16;
inline constexpr int CursorBlinkFrames = 8;

// The card's frame number at a time in milliseconds.
constexpr std::uint64_t CardFrameAt(std::uint64_t ms) { return ms * CardHz / 1000; }
// The first millisecond at which the frame number is at least `frame`.
constexpr std::uint64_t MsOfCardFrame(std::uint64_t frame) { return (frame * 1000 + CardHz - 1) / CardHz; }

struct BlinkPhase {
    bool CharsShown = true;
    bool CursorShown = true;

    static constexpr BlinkPhase AtFrame(std::uint64_t frame) {
        return {(frame / CharBlinkFrames) % 2 == 0, (frame / CursorBlinkFrames) % 2 == 0};
    }
};

// Pixel rectangle, right and bottom exclusive; empty when Width() == 0.
struct PixelRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    static PixelRect OfCells(const CellRect& cells) {
        return {cells.Left * CellWidth, cells.Top * CellHeight, cells.Right * CellWidth, cells.Bottom * CellHeight};
    }
};

class TextModeRaster {
public:
    explicit TextModeRaster(const PcFont& font, PixelLayout layout = PixelLayout::Argb8888);

    // Brings the picture up to date with the screen, the cursor (absolute,
    // 1-based; outside the screen = none) and the card's frame number.
    // Redraws only the cells whose look changed; returns whether any did.
    bool Update(const TextScreen& screen, int cursorColumn, int cursorRow, std::uint64_t frame);

    // 720 x 400 pixels, row by row, PictureWidth pixels a row.
    const std::uint32_t* Pixels() const { return pixels_.data(); }
    std::uint32_t PixelAt(int x, int y) const { return pixels_[static_cast<std::size_t>(y * PictureWidth + x)]; }
    // What the last Update redrew (the smallest rectangle holding it).
    PixelRect Changed() const { return PixelRect::OfCells(changed_.Bounds()); }
    // The same as a few rectangles of cells (PixelRect::OfCells), to show
    // only those.
    std::span<const CellRect> ChangedRegions() const { return changed_.Regions(); }

    // The first frame after `frame` at which the picture would change by
    // blinking alone, given what the last Update saw; 0 when nothing blinks.
    std::uint64_t NextBlinkFrame(std::uint64_t frame) const;

    // Forgets what is drawn, so the next Update draws every cell.
    void Invalidate();

private:
    void DrawCell(int column, int row, std::uint8_t ch, std::uint8_t attr, bool hidden, bool cursor);

    PcFont font_;
    std::array<std::uint32_t, 16> palette_;
    std::vector<std::uint32_t> pixels_;
    // Per cell: what is drawn there (character, attribute, hidden, cursor).
    std::array<std::uint32_t, TextScreen::Columns * TextScreen::Rows> drawn_{};
    RegionList changed_;
    bool anyBlinking_ = false;
    bool cursorOn_ = false;
};

}  // namespace platform::raster
