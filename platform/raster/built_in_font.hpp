// SPDX-License-Identifier: GPL-2.0-or-later
// The raster: VGA text mode as pixels and the PC font, for the window and the
// page.
//
// The PC font the programs carry, so the window needs no font file.
#pragma once

#include <cstdint>
#include <span>

#include "platform/raster/psf_font.hpp"

namespace platform::raster {

// The font file as it was at build time (default8x16.psf.gz of console-data).
std::span<const std::uint8_t> PcFontFile();

// Its glyphs, unpacked on first use.
const PcFont& BuiltInFont();

}  // namespace platform::raster
