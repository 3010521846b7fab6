// SPDX-License-Identifier: GPL-2.0-or-later
// tmbicon: draws the desktop icon from the main menu's machine with its
// "+" box, cell by cell as the text screen shows it, at every hicolor size.
// Usage: tmbicon <folder>   writes <folder>/<N>x<N>/apps/tumbarok.png
//        tmbicon --rgba <N> <file>   writes the N x N picture as bare RGBA
//        bytes, which the window builds in as its icon
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/seam/pc_text.hpp"
#include "platform/seam/pc_palette.hpp"
#include "png_writer.hpp"

using namespace platform::literals;

namespace {

// The top of the menu's machine, its side walls drawn in closer so the
// picture is about square (cells are twice as high as wide).
constexpr platform::PcText Picture[] = {
    "▄▄▄▄▄▄▄"_pc,
    "█┌───┐█"_pc,
    "█│ + │█"_pc,
    "█└───┘█"_pc,
    "▀▀▀▀▀▀▀"_pc,
};
constexpr int Columns = 7, Rows = 5;

// The colours of the menu: machine red, the marked box light grey, its sign white.
int ColourOf(std::uint8_t code) {
    switch (code) {
    case 219: case 220: case 223: return 4;
    case '+': return 15;
    default: return 7;
    }
}

std::uint32_t Rgb(int pc) {
    const platform::Rgb c = platform::PcPalette[static_cast<std::size_t>(pc)];
    return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b);
}

// A box-drawing glyph as the arms it has from the cell's centre.
struct Arms {
    bool left, right, up, down;
};
bool LineArms(std::uint8_t code, Arms& arms) {
    switch (code) {
    case 196: arms = {true, true, false, false}; return true;   // ─
    case 179: arms = {false, false, true, true}; return true;   // │
    case 218: arms = {false, true, false, true}; return true;   // ┌
    case 191: arms = {true, false, false, true}; return true;   // ┐
    case 192: arms = {false, true, true, false}; return true;   // └
    case 217: arms = {true, false, true, false}; return true;   // ┘
    default: return false;
    }
}

packaging::Picture Draw(int size) {
    packaging::Picture picture(size, size);
    picture.Fill(0, 0, size, size, Rgb(0));
    const int line = std::max(1, static_cast<int>(std::lround(size / 28.0)));
    auto edgeX = [&](int c) { return static_cast<int>(std::lround(c * size / double(Columns))); };
    auto edgeY = [&](int r) { return static_cast<int>(std::lround(r * size / double(Rows))); };
    for (int r = 0; r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            const std::uint8_t code = platform::PcAt(Picture[r], static_cast<std::size_t>(c));
            const int x0 = edgeX(c), x1 = edgeX(c + 1), y0 = edgeY(r), y1 = edgeY(r + 1);
            const int cx = (x0 + x1 - line) / 2, cy = (y0 + y1 - line) / 2;
            const std::uint32_t ink = Rgb(ColourOf(code));
            Arms arms{};
            if (code == 219) {
                picture.Fill(x0, y0, x1, y1, ink);
            } else if (code == 220) {
                picture.Fill(x0, (y0 + y1) / 2, x1, y1, ink);
            } else if (code == 223) {
                picture.Fill(x0, y0, x1, (y0 + y1) / 2, ink);
            } else if (LineArms(code, arms)) {
                if (arms.left) picture.Fill(x0, cy, cx + line, cy + line, ink);
                if (arms.right) picture.Fill(cx, cy, x1, cy + line, ink);
                if (arms.up) picture.Fill(cx, y0, cx + line, cy + line, ink);
                if (arms.down) picture.Fill(cx, cy, cx + line, y1, ink);
            } else if (code == '+') {
                // The sign stands in the middle of the picture; drawn larger than its
                // cell so it still reads at 16 pixels, and centred to the pixel.
                const auto even = [&](double v) {
                    const int n = static_cast<int>(std::lround(v));
                    return n + ((n - size) & 1);
                };
                const int length = even(2.2 * size / Columns), thick = std::max(2 - (size & 1), even(size / (3.0 * Columns)));
                const int a = (size - length) / 2, b = (size - thick) / 2;
                picture.Fill(a, b, a + length, b + thick, ink);
                picture.Fill(b, a, b + thick, a + length, ink);
            }
        }
    }
    return picture;
}

}  // namespace

// For launchers that cut icons to their own shapes: the picture within
// the middle circle (40% of the size in radius) they always keep, on black.
packaging::Picture DrawMaskable(int size) {
    const int inner = size * 9 / 16;  // a square inside that circle
    const packaging::Picture icon = Draw(inner);
    packaging::Picture picture(size, size);
    picture.Fill(0, 0, size, size, Rgb(0));
    const int at = (size - inner) / 2;
    for (int y = 0; y < inner; ++y)
        std::copy_n(icon.rgba.begin() + static_cast<std::ptrdiff_t>(y) * inner * 4, inner * 4,
                    picture.rgba.begin() + (static_cast<std::ptrdiff_t>(y + at) * size + at) * 4);
    return picture;
}

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs("usage: tmbicon <folder> | tmbicon --rgba <size> <file> | tmbicon --maskable <file>\n", stdout);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--maskable") {
        if (!packaging::WritePng(argv[2], DrawMaskable(512))) {
            std::fprintf(stderr, "tmbicon: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--rgba") {
        const packaging::Picture picture = Draw(std::atoi(argv[2]));
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(picture.rgba.data()), static_cast<std::streamsize>(picture.rgba.size()));
        if (picture.rgba.empty() || !out.flush()) {
            std::fprintf(stderr, "tmbicon: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fputs("usage: tmbicon <folder> | tmbicon --rgba <size> <file> | tmbicon --maskable <file>\n", stderr);
        return 64;
    }
    for (int size : {16, 32, 48, 64, 128, 256, 512}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
        std::filesystem::create_directories(folder);
        if (!packaging::WritePng((folder / "tumbarok.png").string(), Draw(size))) {
            std::fprintf(stderr, "tmbicon: cannot write %s\n", (folder / "tumbarok.png").c_str());
            return 1;
        }
    }
    return 0;
}
