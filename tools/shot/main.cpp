// SPDX-License-Identifier: GPL-2.0-or-later
// tmbshot: turns what a tmux pane shows (capture-pane -p -e) into a PNG of
// the PC text screen, drawn with the PC font, for the README's pictures.
// Usage: tmbshot <out.png> < capture
// It draws with the font built into the programs, so a picture is what the
// window and the page show.
#include <array>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "png_writer.hpp"
#include "platform/seam/pc_text.hpp"
#include "platform/raster/built_in_font.hpp"
#include "platform/raster/text_mode_raster.hpp"
#include "platform/hosts/terminal/pc_colours.hpp"

namespace {

// Reads a whole capture from standard input, walks through it once and fills a TextScreen, which
// is then rastered and written as a PNG. Escape sequences change the Pen, whose state carries on
// across characters and lines; each drawn character becomes a code page 437 byte with the
// attribute AttrOf makes from the pen at that moment. Colours are reduced to the 16 PC ones as
// they are read. This table does it for the ANSI numbers by swapping the red and blue bits: ANSI 1
// (red) is PC 4, and 11 (1011) is 14 (1110).
constexpr std::array<int, 16> AnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The comparison is strict, so of two equally near colours the lower number wins.
int NearestPc(platform::Rgb colour) {
    int best = 0;
    for (int pc = 1; pc < 16; ++pc)
        if (platform::ColourDistance(platform::PcPalette[static_cast<std::size_t>(pc)], colour) <
            platform::ColourDistance(platform::PcPalette[static_cast<std::size_t>(best)], colour))
            best = pc;
    return best;
}

int PcOfIndex(int index) {
    // The first 16 go by the table and not by nearness, so index 1 gives the same PC colour as SGR
    // 31.
    if (index < 16) return AnsiToPc[static_cast<std::size_t>(index)];
    return NearestPc(platform::Xterm256Rgb(index));
}

// The defaults are what SGR 0 goes back to, and 39 and 49 in Apply repeat them (7 and 0). Bold is
// kept apart from fg so that SGR 22 can end it without losing the colour.
struct Pen {
    int fg = 7, bg = 0;
    bool bold = false, blink = false, reverse = false;
};

// One SGR sequence's parameters applied to the pen.
void Apply(Pen& pen, const std::vector<int>& p) {
    // Walks by index because 38 and 48 use up the parameters after them; numbers not listed here
    // change nothing.
    for (std::size_t k = 0; k < p.size(); ++k) {
        const int v = p[k];
        if (v == 0) pen = Pen{};
        else if (v == 1) pen.bold = true;
        else if (v == 5) pen.blink = true;
        else if (v == 7) pen.reverse = true;
        else if (v == 22) pen.bold = false;
        else if (v == 25) pen.blink = false;
        else if (v == 27) pen.reverse = false;
        else if (v >= 30 && v <= 37) pen.fg = AnsiToPc[static_cast<std::size_t>(v - 30)];
        else if (v >= 90 && v <= 97) pen.fg = AnsiToPc[static_cast<std::size_t>(v - 90 + 8)];
        else if (v >= 40 && v <= 47) pen.bg = AnsiToPc[static_cast<std::size_t>(v - 40)];
        else if (v >= 100 && v <= 107) pen.bg = AnsiToPc[static_cast<std::size_t>(v - 100 + 8)];
        else if (v == 39) pen.fg = 7;
        else if (v == 49) pen.bg = 0;
        else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? pen.fg : pen.bg) = PcOfIndex(p[k + 2]);
            // 38;5;196 is three parameters: this skips two and the loop's own step the third, so 5
            // is not taken for blink.
            k += 2;
        } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            (v == 38 ? pen.fg : pen.bg) = NearestPc({p[k + 2], p[k + 3], p[k + 4]});
            k += 4;
        }
    }
}

// Packs the PC attribute byte: foreground in bits 0 to 3, background in 4 to 6, blink in bit 7.
std::uint8_t AttrOf(const Pen& pen) {
    int fg = pen.fg, bg = pen.bg;
    // Brightening comes before the swap. Bold 4 on 0 gives 0x0C; reversed, the 12 becomes the
    // background, loses its high bit and gives 0x40.
    if (pen.bold && fg < 8) fg += 8;
    if (pen.reverse) std::swap(fg, bg);
    return static_cast<std::uint8_t>((fg & 0x0F) | (bg & 0x07) << 4 | (pen.blink ? 0x80 : 0));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs("usage: tmbshot <out.png> < capture\n"
                   "Draws a tmux pane's capture (capture-pane -p -e) as a PNG of the PC text screen.\n",
                   stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs("usage: tmbshot <out.png> < capture\n", stderr);
        return 64;
    }
    const platform::raster::PcFont& font = platform::raster::BuiltInFont();
    std::map<char32_t, std::uint8_t> pcOf;
    // Runs downwards so that the lowest code is written last and wins if the table holds a
    // character twice.
    for (int code = 255; code >= 0; --code) pcOf[platform::Cp437[static_cast<std::size_t>(code)]] = static_cast<std::uint8_t>(code);

    const std::string capture{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    platform::TextScreen screen;
    Pen pen;
    // Cells are counted from 1, and the loop below stops once the screen's last row is filled.
    int column = 1, row = 1;
    for (std::size_t i = 0; i < capture.size() && row <= platform::TextScreen::Rows;) {
        const auto b = static_cast<unsigned char>(capture[i]);
        if (b == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
            // Starts with one 0, so an empty "ESC[m" acts as a reset. For "1;33" the digits make
            // 1, the ';' adds a new 0, and that grows to 33.
            std::vector<int> params(1, 0);
            std::size_t j = i + 2;
            for (; j < capture.size() && (std::isdigit(static_cast<unsigned char>(capture[j])) || capture[j] == ';'); ++j)
                if (capture[j] == ';') params.push_back(0);
                else params.back() = params.back() * 10 + (capture[j] - '0');
            if (j < capture.size() && capture[j] == 'm') Apply(pen, params);
            // Steps past the byte that stopped the scan. If the capture ends inside a sequence,
            // this lands beyond its end and the loop stops.
            i = j + 1;
            continue;
        }
        if (b == '\n') {
            ++row;
            column = 1;
            ++i;
            continue;
        }
        char32_t ch = b;
        int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // The mask keeps the lead byte's data bits and each following byte adds six: e2 94 80
        // starts as 2, becomes 0x94, then U+2500.
        if (more > 0) ch = b & (0x3F >> more);
        for (int k = 0; k < more && i + 1 + static_cast<std::size_t>(k) < capture.size(); ++k)
            ch = ch << 6 | (static_cast<unsigned char>(capture[i + 1 + static_cast<std::size_t>(k)]) & 0x3F);
        i += 1 + static_cast<std::size_t>(more);
        // Tested after i has moved on; a control character takes up no column.
        if (b < 0x20) continue;
        const auto code = pcOf.find(ch);
        if (column <= platform::TextScreen::Columns)
            screen.SetCell(column, row, code != pcOf.end() ? code->second : '?', AttrOf(pen));
        // Goes on counting past the right edge, so the rest of a long line is dropped and not
        // wrapped.
        ++column;
    }

    platform::raster::TextModeRaster raster(font, platform::raster::PixelLayout::Argb8888);
    raster.Update(screen, 0, 0, 0);
    packaging::Picture picture(platform::raster::PictureWidth, platform::raster::PictureHeight);
    // Copies pixel by pixel as rectangles of one by one; the mask removes the alpha byte of
    // Argb8888.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.Fill(x, y, x + 1, y + 1, raster.PixelAt(x, y) & 0xFFFFFF);
    if (!packaging::WritePng(argv[1], picture)) {
        std::fprintf(stderr, "tmbshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
