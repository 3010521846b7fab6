// SPDX-License-Identifier: GPL-2.0-or-later
// A window's picture on an X display, read through ImageMagick's import.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace window_test
