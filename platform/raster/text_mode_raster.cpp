// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/raster/text_mode_raster.hpp"

#include <algorithm>

#include "platform/seam/pc_cursor.hpp"

namespace platform::raster {

namespace {

// Never a real cell's key: real keys fit in 18 bits.
constexpr std::uint32_t NothingDrawn = 0xFFFFFFFFu;

// Glyph rows counted from 0 at the top, both ends included.
constexpr int CursorFirstLine = 13;
constexpr int CursorLastLine = 14;

// The line-drawing codes, whose ninth column repeats the eighth so lines join.
constexpr bool RepeatsEighthColumn(std::uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

}  // namespace

// Argb8888 is a native 32-bit word; the other layout is fixed by byte order in memory: red, green,
// blue, then 0xFF. The colour 0xAA5500 becomes the bytes AA 55 00 FF, which a little-endian host
// reads as 0xFF0055AA.
std::array<std::uint32_t, 16> PackedPalette(PixelLayout layout) {
    std::array<std::uint32_t, 16> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint32_t rgb = VgaPalette[i];
        if (layout == PixelLayout::Argb8888) {
            out[i] = 0xFF000000u | rgb;
        } else {
            const std::uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                           static_cast<std::uint8_t>(b), 0xFF};
            std::uint32_t value = 0;
            std::copy_n(bytes, 4, reinterpret_cast<std::uint8_t*>(&value));
            out[i] = value;
        }
    }
    return out;
}

// The pixels are filled from palette_[0], so palette_ must be initialised before them.
TextModeRaster::TextModeRaster(const PcFont& font, PixelLayout layout)
    : font_(font),
      palette_(PackedPalette(layout)),
      pixels_(static_cast<std::size_t>(PictureWidth * PictureHeight), palette_[0]) {
    Invalidate();
}

// Leaves the pixels alone; it makes every cell differ from its remembered key, so the next Update
// redraws them all.
void TextModeRaster::Invalidate() { drawn_.fill(NothingDrawn); }

// Computes a key of everything that shapes each cell's look and redraws only the cells whose key
// changed. Returns whether any did.
bool TextModeRaster::Update(const TextScreen& screen, int cursorColumn, int cursorRow, std::uint64_t frame) {
    const BlinkPhase phase = BlinkPhase::AtFrame(frame);
    const auto& cells = screen.Cells();
    const bool cursorOnScreen = cursorColumn >= 1 && cursorColumn <= TextScreen::Columns && cursorRow >= 1 &&
                                cursorRow <= TextScreen::Rows;
    // The cursor position counts from 1: column 5 of row 1 is cell 4. Off the screen it becomes
    // -1, which matches no cell.
    const int cursorCell = cursorOnScreen ? (cursorRow - 1) * TextScreen::Columns + cursorColumn - 1 : -1;

    changed_.Clear();
    anyBlinking_ = false;
    cursorOn_ = false;
    for (int cell = 0; cell < TextScreen::Columns * TextScreen::Rows; ++cell) {
        const std::uint8_t ch = cells[static_cast<std::size_t>(cell * 2)];
        const std::uint8_t attr = cells[static_cast<std::size_t>(cell * 2 + 1)];
        const bool blinks = (attr & 0x80) != 0;
        anyBlinking_ = anyBlinking_ || blinks;
        const bool hidden = blinks && !phase.CharsShown;
        const bool cursorHere = cell == cursorCell && CursorShowsOn(attr);
        // Noted whatever the blink phase, and before unchanged cells are skipped. Otherwise
        // NextBlinkFrame would find no edge while the cursor is dark, and it would never come back
        // on by itself.
        cursorOn_ = cursorOn_ || cursorHere;
        const bool cursor = cursorHere && phase.CursorShown;
        // Character in bits 0 to 7, attribute in 8 to 15, hidden in 16, cursor in 17. Character
        // 0x41 with attribute 0x1F under a shown cursor gives 0x21F41.
        const std::uint32_t key = ch | static_cast<std::uint32_t>(attr) << 8 |
                                  static_cast<std::uint32_t>(hidden) << 16 | static_cast<std::uint32_t>(cursor) << 17;
        auto& drawn = drawn_[static_cast<std::size_t>(cell)];
        if (drawn == key) continue;
        drawn = key;
        const int column = cell % TextScreen::Columns, row = cell / TextScreen::Columns;
        DrawCell(column, row, ch, attr, hidden, cursor);
        // The loop runs row by row, left to right, the order RegionList needs to join neighbours.
        changed_.Add(column, row);
    }
    changed_.Finish();
    return !changed_.Empty();
}

// Relies on the flags of the last Update. An edge is strictly later than the frame given: with a
// period of 16, frame 20 gives 32 and frame 32 gives 48. Returns 0 when nothing blinks.
std::uint64_t TextModeRaster::NextBlinkFrame(std::uint64_t frame) const {
    std::uint64_t next = 0;
    auto consider = [&](std::uint64_t period) {
        const std::uint64_t edge = (frame / period + 1) * period;
        if (next == 0 || edge < next) next = edge;
    };
    if (anyBlinking_) consider(CharBlinkFrames);
    if (cursorOn_) consider(CursorBlinkFrames);
    return next;
}

void TextModeRaster::DrawCell(int column, int row, std::uint8_t ch, std::uint8_t attr, bool hidden, bool cursor) {
    const std::uint32_t fg = palette_[attr & 0x0F];
    // Bit 7 is the blink flag, so only three bits choose the background, colours 0 to 7.
    const std::uint32_t bg = palette_[(attr >> 4) & 0x07];
    const bool repeat = RepeatsEighthColumn(ch);
    std::uint32_t* line = pixels_.data() + (row * CellHeight) * PictureWidth + column * CellWidth;
    for (int y = 0; y < CellHeight; ++y, line += PictureWidth) {
        if (cursor && y >= CursorFirstLine && y <= CursorLastLine) {
            std::fill_n(line, CellWidth, fg);
            continue;
        }
        // A hidden character draws as plain background, but the cursor lines above are still
        // drawn.
        const std::uint8_t bits = hidden ? 0 : font_.Row(ch, y);
        for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80 >> x)) != 0 ? fg : bg;
        // Bit 0 is the glyph's eighth pixel. Only the line-drawing codes carry it over; elsewhere
        // the ninth column is background and separates the letters.
        line[8] = repeat && (bits & 0x01) != 0 ? fg : bg;
    }
}

}  // namespace platform::raster
