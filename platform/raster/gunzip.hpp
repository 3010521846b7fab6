// SPDX-License-Identifier: GPL-2.0-or-later
// The raster: VGA text mode as pixels and the PC font, for the window and the
// page.
//
// Unpacking of gzip data (deflate), small and self-contained, so the font can
// be read where no zlib is at hand.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::raster {

// True when the bytes start with the gzip magic.
bool IsGzip(std::span<const std::uint8_t> bytes);

// The unpacked contents of a gzip member, checked against its CRC and length;
// nullopt with a short reason in *error when the data is broken.
std::optional<std::vector<std::uint8_t>> Gunzip(std::span<const std::uint8_t> bytes, std::string* error);

}  // namespace platform::raster
