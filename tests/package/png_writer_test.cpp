// SPDX-License-Identifier: GPL-2.0-or-later
// Our PNG encoder against a real decoder (ImageMagick), with pictures that
// reach the deflate's corners: long runs, far and near matches, noise, and
// more than 256 colours (RGBA instead of a palette).
#include "png_writer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace {

// Writes generated pictures as PNG files, lets ImageMagick decode them to raw RGBA bytes and
// compares those with the picture's own pixels. The test makes, decodes and deletes one temporary
// file for each picture. If convert cannot read a file, its output does not match and the
// comparison fails.
std::string Decoded(const std::string& file) {
    std::string out;
    if (FILE* pipe = ::popen(("convert '" + file + "' -depth 8 rgba:-").c_str(), "r")) {
        char buffer[65536];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

TEST(PngWriter, ImageMagickReadsBackEveryPixel) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(7);
    const struct {
        const char* name;
        int width, height;
        std::uint32_t (*colour)(int x, int y, std::mt19937& r);
    } cases[] = {
        {"flat", 300, 200, [](int, int, std::mt19937&) { return 0x123456u; }},
        {"stripes of 16 colours", 257, 131,
         [](int x, int y, std::mt19937&) { return static_cast<std::uint32_t>(((x / 3 + y) % 16) * 0x0F0F0F); }},
        {"noise in a few colours", 200, 150,
         [](int, int, std::mt19937& r) { return static_cast<std::uint32_t>(r() % 5) * 0x330000u; }},
        {"many colours", 311, 97,
         [](int x, int y, std::mt19937& r) {
             // With x and y in the upper bytes, each pixel has a colour of its own, far more than
             // 256.
             return static_cast<std::uint32_t>(x << 16 | y << 8 | (r() % 3 == 0 ? r() % 256 : 9));
         }},
    };
    for (const auto& c : cases) {
        packaging::Picture picture(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) picture.Fill(x, y, x + 1, y + 1, c.colour(x, y, random) & 0xFFFFFF);
        // The process id keeps test programs running at the same time from overwriting each
        // other's file.
        const std::string file = "/tmp/tmb-png-" + std::to_string(::getpid()) + ".png";
        ASSERT_TRUE(packaging::WritePng(file, picture));
        const std::string pixels = Decoded(file);
        // Removed before the comparison, so a mismatch leaves no file behind.
        std::remove(file.c_str());
        EXPECT_EQ(pixels, std::string(picture.rgba.begin(), picture.rgba.end())) << c.name;
    }
}

}  // namespace
