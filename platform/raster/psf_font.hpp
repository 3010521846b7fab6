// SPDX-License-Identifier: GPL-2.0-or-later
// The raster: VGA text mode as pixels and the PC font, for the window and the
// page.
//
// The PC's 8 x 16 text-mode font, read from a PSF font file (versions 1 and
// 2, as Linux consoles use), with the first 256 glyphs in PC code order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::raster {

// Where Debian's console-data package puts the PC font.
inline constexpr const char* DefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr const char* FontPackage = "console-data";

struct PcFont {
    static constexpr int Glyphs = 256;
    static constexpr int Height = 16;

    // Row `row` (0 = top) of the glyph for `code`; bit 7 is the leftmost pixel.
    std::uint8_t Row(std::uint8_t code, int row) const { return rows[code * Height + row]; }

    std::array<std::uint8_t, Glyphs * Height> rows{};
};

// Parses unpacked PSF bytes. The font must be 8 pixels wide and 16 high with
// at least 256 glyphs; otherwise nullopt and a short reason in *error.
std::optional<PcFont> ParsePsf(std::span<const std::uint8_t> bytes, std::string* error);

// PSF bytes as found in a file: gzip-packed or not.
std::optional<PcFont> LoadPsf(std::span<const std::uint8_t> bytes, std::string* error);

// Reads and parses a font file; *error tells what went wrong, without the path.
std::optional<PcFont> LoadPsfFile(const std::string& path, std::string* error);

// The one line a program shows when its font cannot be used.
std::string FontErrorLine(const std::string& path, const std::string& error);

}  // namespace platform::raster
