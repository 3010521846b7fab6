// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/browser/frame.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/hosts/browser/page.hpp"
#include "platform/raster/text_mode_raster.hpp"

namespace platform::browser {

namespace {

using raster::TextModeRaster;

// The font is built into the program (web/CMakeLists.txt) at the path the
// other front ends read it from.
TextModeRaster& Raster() {
    static std::optional<TextModeRaster> raster;
    if (!raster) {
        std::string error;
        const std::optional<raster::PcFont> font = raster::LoadPsfFile(raster::DefaultFontPath, &error);
        if (!font) {
            std::fprintf(stderr, "%s\n", raster::FontErrorLine(raster::DefaultFontPath, error).c_str());
            std::exit(1);
        }
        raster.emplace(*font, raster::PixelLayout::RgbaBytes);
    }
    return *raster;
}

}  // namespace

std::uint64_t PresentFrame(const TextScreen& screen, int cursorColumn, int cursorRow, std::uint64_t frame) {
    TextModeRaster& raster = Raster();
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
