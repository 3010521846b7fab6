// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/browser/frame.hpp"

#include <optional>

#include "platform/hosts/browser/page.hpp"
#include "platform/raster/built_in_font.hpp"
#include "platform/raster/text_mode_raster.hpp"

namespace platform::browser {

namespace {

using raster::TextModeRaster;

// Turns the text screen into page updates through one rasteriser, built on first use and kept,
// because each update is judged against what it drew before. The text cells and the picture go to
// the page separately, each only when it changed.
TextModeRaster& Raster() {
    static std::optional<TextModeRaster> raster;
    if (!raster) raster.emplace(raster::BuiltInFont(), raster::PixelLayout::RgbaBytes);
    return *raster;
}

}  // namespace

std::uint64_t PresentFrame(const TextScreen& screen, int cursorColumn, int cursorRow, std::uint64_t frame) {
    TextModeRaster& raster = Raster();
    static std::uint64_t textGeneration = 0;
    if (screen.Generation() != textGeneration) {
        textGeneration = screen.Generation();
        tmb_page_text(screen.Cells().data(), TextScreen::Bytes);
    }
    // Not tied to the text check above: a moved cursor or a blink edge changes the picture while
    // the screen's generation, and so the page's text, stays the same.
    if (raster.Update(screen, cursorColumn, cursorRow, frame)) {
        // One call a changed region: the page uploads each by itself.
        for (const raster::CellRect& cells : raster.ChangedRegions()) {
            const raster::PixelRect changed = raster::PixelRect::OfCells(cells);
            tmb_page_present(reinterpret_cast<const std::uint8_t*>(raster.Pixels()), raster::PictureWidth,
                             raster::PictureHeight, changed.Left, changed.Top, changed.Width(), changed.Height());
        }
    }
    return raster.NextBlinkFrame(frame);
}

}  // namespace platform::browser
