// SPDX-License-Identifier: GPL-2.0-or-later
// A window's picture on an X display, read through ImageMagick's import,
// and what it shows cell by cell.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/raster/psf_font.hpp"
#include "platform/raster/text_mode_raster.hpp"
#include "platform/seam/pc_text.hpp"
#include "support/tmux.hpp"

namespace window_test {

struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    // 0xRRGGBB, or 0xFFFFFFFF outside the picture.
    std::uint32_t At(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0xFFFFFFFFu : rgb[static_cast<std::size_t>(y * width + x)];
    }
};

// The picture of `window` on `display`, by way of the file `ppm`; empty
// when it cannot be had.
inline Shot TakeShot(const std::string& display, const std::string& window, const std::string& ppm) {
    Shot shot;
    const std::string command = "DISPLAY=" + display + " import -window " + window + " -depth 8 " +
                                testing_support::Quote(ppm) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return shot;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> shot.width >> shot.height >> max;
    in.get();
    if (magic != "P6" || max != 255) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(shot.width * shot.height * 3));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        shot.rgb.push_back(static_cast<std::uint32_t>(bytes[i]) << 16 | bytes[i + 1] << 8 | bytes[i + 2]);
    return shot;
}

namespace shown {

using namespace platform::raster;

inline const PcFont& Font() {
    static const PcFont font = LoadPsfFile(DefaultFontPath, nullptr).value_or(PcFont{});
    return font;
}

// Whether cell (column, row) of the window's picture shows PC code `code` in
// colour `fg` (-1: any one colour) on one background colour. The picture fills the window's
// height or width at 4:3, centred; each picture pixel is looked at where
// nearest scaling puts it.
inline bool CellShows(const Shot& shot, int column, int row, std::uint8_t code, int fg) {
    int w = shot.width, h = shot.height;
    if (w * 3 >= h * 4) w = h * 4 / 3;
    else h = w * 3 / 4;
    const int x0 = (shot.width - w) / 2, y0 = (shot.height - h) / 2;
    std::optional<std::uint32_t> background, foreground;
    for (int y = 0; y < CellHeight; ++y) {
        const std::uint8_t bits = Font().Row(code, y);
        for (int x = 0; x < CellWidth; ++x) {
            const bool lit = x < 8 ? (bits & (0x80 >> x)) != 0 : code >= 0xC0 && code <= 0xDF && (bits & 1) != 0;
            const int px = (column - 1) * CellWidth + x, py = (row - 1) * CellHeight + y;
            const std::uint32_t rgb = shot.At(x0 + (px * w + PictureWidth - 1) / PictureWidth,
                                              y0 + (py * h + PictureHeight - 1) / PictureHeight);
            if (lit) {
                if (!foreground) foreground = fg >= 0 ? VgaPalette[static_cast<std::size_t>(fg)] : rgb;
                if (rgb != *foreground) return false;
            } else if (!background) {
                background = rgb;
            } else if (rgb != *background) {
                return false;
            }
        }
    }
    return true;
}

// The text (UTF-8, PC glyphs) from (column, row) on, in colour fg.
inline bool Shows(const Shot& shot, int column, int row, const std::u32string& text, int fg) {
    for (const char32_t ch : text) {
        const int code = platform::PcCodeOf(ch);
        if (code < 0 || !CellShows(shot, column++, row, static_cast<std::uint8_t>(code), fg)) return false;
    }
    return true;
}

}  // namespace shown

}  // namespace window_test
