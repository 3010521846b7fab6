// SPDX-License-Identifier: GPL-2.0-or-later
// Writes pictures as PNG files: indexed when they have at most 256 opaque
// colours, else RGBA; compressed by a small deflate of our own, so no
// compression library is needed for a few flat-coloured pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace packaging {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // row after row, 4 bytes a pixel

    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t rgb);  // [x0, x1) x [y0, y1), opaque
};

std::vector<std::uint8_t> EncodePng(const Picture& picture);
bool WritePng(const std::string& path, const Picture& picture);

}  // namespace packaging
