// SPDX-License-Identifier: GPL-2.0-or-later
// The icon as an image viewer reads it (ImageMagick decodes our PNGs).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST(Icon, EveryHicolorSizeShowsTheMachineWithItsPlusBox) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    for (int size : {16, 32, 48, 64, 128, 256, 512}) {
        const std::string file = std::string(TUMBAROK_BINARY_DIR "/icons/hicolor/") + std::to_string(size) + "x" +
                                 std::to_string(size) + "/apps/tumbarok.png";
        const int mid = size / 2;
        // Size, then along the middle row: the sign, the machine's red wall at the
        // left edge, the box's grey line in the next cell, black inside the box.
        const std::string probe = "convert '" + file + "' -format '%w %h %[hex:p{" + std::to_string(mid) + "," +
                                  std::to_string(mid) + "}] %[hex:p{0," + std::to_string(mid) + "}] %[hex:p{" +
                                  std::to_string(size * 3 / 14) + "," + std::to_string(mid) + "}] %[hex:p{" +
                                  std::to_string(size * 2 / 7) + "," + std::to_string(mid) + "}]' info:";
        EXPECT_EQ(Shell(probe), std::to_string(size) + " " + std::to_string(size) + " FFFFFF AA0000 AAAAAA 000000")
            << file;
    }
}

}  // namespace
