// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/seam/pc_text.hpp"
#include "platform/raster/psf_font.hpp"
#include "platform/raster/text_mode_raster.hpp"

namespace {

using namespace platform::raster;
using platform::PcCodeOf;
using platform::TextScreen;

// Draws text screens with the real console font and checks the resulting pixels, the blink timing
// and the reported changes. A test fills `screen` through SetCell, calls Update to bring the
// raster's picture up to that state, then reads pixels or the changed rectangles. The raster
// remembers what it last drew, so the order of Update calls and their frame numbers is part of
// each test. The font is loaded once and shared; when loading fails the result is null and the
// drawing tests are skipped. The pixel layout test needs no font and stands outside the fixture.
const PcFont* ConsoleFont() {
    static const std::optional<PcFont> font = LoadPsfFile(DefaultFontPath, nullptr);
    return font ? &*font : nullptr;
}

// Each test draws with the console font (the real glyphs are what matters)
// in 0xRRGGBB-comparable pixels.
struct TextModeRasterDrawing : ::testing::Test {
    void SetUp() override {
        // GTEST_SKIP returns from SetUp here, so `raster` stays empty, and the test body that
        // would dereference it does not run.
        if (ConsoleFont() == nullptr) GTEST_SKIP() << DefaultFontPath << " missing (console-data)";
        raster.emplace(*ConsoleFont());
    }
    // Without the mask a filled top byte, such as the 0xFF of Argb8888, would make each comparison
    // with VgaPalette fail.
    std::uint32_t Rgb(int x, int y) const { return raster->PixelAt(x, y) & 0xFFFFFFu; }
    // The RGB of pixel (x, y) inside cell (column, row), 1-based cells.
    std::uint32_t CellPixel(int column, int row, int x, int y) const {
        return Rgb((column - 1) * CellWidth + x, (row - 1) * CellHeight + y);
    }
    // The default cursor (0, 0) lies off the 1-based screen, so no cursor is drawn. The result
    // tells whether the picture changed.
    bool Update(std::uint64_t frame = 0, int cursorColumn = 0, int cursorRow = 0) {
        return raster->Update(screen, cursorColumn, cursorRow, frame);
    }

    TextScreen screen;
    std::optional<TextModeRaster> raster;
};

TEST_F(TextModeRasterDrawing, GlyphRowsAndTheNinthColumn) {
    struct Case {
        char32_t glyph;
        bool ninthRepeats;
        bool eighthLit;  // in the font, on some row
    };
    // █ ─ ┘ ┌ are line-drawing codes (192-223); ░ and the letters are not.
    const Case cases[] = {{U'█', true, true},  {U'─', true, true},  {U'┘', true, false},
                          {U'┌', true, true},  {U'░', false, true}, {U'A', false, false}, {U'é', false, false}};
    const std::uint8_t attr = 0x1E;  // yellow on blue
    int column = 1;
    for (const Case& c : cases) screen.SetCell(column++, 5, static_cast<std::uint8_t>(PcCodeOf(c.glyph)), attr);
    ASSERT_TRUE(Update());

    // 0x1E splits into foreground 0xE = 14 and, from bits 4 to 6, background 1.
    const std::uint32_t fg = VgaPalette[14], bg = VgaPalette[1];
    column = 1;
    for (const Case& c : cases) {
        const auto code = static_cast<std::uint8_t>(PcCodeOf(c.glyph));
        bool eighthEverLit = false;
        for (int y = 0; y < CellHeight; ++y) {
            // One byte per pixel row with the leftmost pixel in bit 7: x = 0 tests 0x80 and x = 7
            // tests 0x01.
            const std::uint8_t bits = ConsoleFont()->Row(code, y);
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(CellPixel(column, 5, x, y), (bits & (0x80 >> x)) != 0 ? fg : bg)
                    << "code " << int(code) << " x " << x << " y " << y;
            const bool eighth = (bits & 1) != 0;
            eighthEverLit = eighthEverLit || eighth;
            // The ninth column has no bit in the font. It copies the eighth for line-drawing codes
            // and is background for the rest, so ░ stays dark here even on rows where its eighth
            // pixel is lit.
            EXPECT_EQ(CellPixel(column, 5, 8, y), c.ninthRepeats && eighth ? fg : bg)
                << "code " << int(code) << " y " << y;
        }
        // Guards the fixture: the rule is only seen where the eighth is lit.
        EXPECT_EQ(eighthEverLit, c.eighthLit) << int(code);
        ++column;
    }
}

TEST_F(TextModeRasterDrawing, AttributeColoursComeFromThePalette) {
    // Bit 7 is blink, never a bright background.
    const std::uint8_t attrs[] = {0x07, 0x1E, 0x4F, 0x70, 0x0C, 0x2A, 0x6E, 0x59, 0x08};
    int column = 1;
    // Code 219 is the full block, so a pixel inside it shows the foreground; it is also a
    // line-drawing code, so x = 8 does too.
    for (const std::uint8_t attr : attrs) screen.SetCell(column++, 1, 219, attr);
    screen.SetCell(column++, 1, 219, 0xF4);
    screen.SetCell(column++, 1, 32, 0xF4);
    Update();
    column = 1;
    for (const std::uint8_t attr : attrs) {
        EXPECT_EQ(CellPixel(column, 1, 3, 3), VgaPalette[attr & 0x0F]) << int(attr);
        EXPECT_EQ(CellPixel(column, 1, 8, 3), VgaPalette[attr & 0x0F]) << int(attr);
        ++column;
    }
    // 0xF4 is blink, background 7, foreground 4. If bit 7 brightened the background, the blank
    // cell next to this one would show colour 15 instead of 7.
    EXPECT_EQ(CellPixel(column, 1, 3, 3), VgaPalette[4]);
    EXPECT_EQ(CellPixel(column + 1, 1, 3, 3), VgaPalette[7]);
    // Untouched cells are blank: black.
    EXPECT_EQ(CellPixel(80, 25, 4, 8), 0x000000u);
}

TEST_F(TextModeRasterDrawing, BlinkingCellShowsSixteenFramesAndHidesSixteen) {
    screen.SetCell(10, 10, 219, 0x8C);  // blinking light red on black
    screen.SetCell(11, 10, 219, 0x0C);  // the same, steady
    const struct {
        std::uint64_t frame;
        bool shown;
        bool changes;
    } steps[] = {{0, true, true}, {15, true, false}, {16, false, true}, {31, false, false}, {32, true, true}};
    // The phase flips every 16 frames: 0 to 15 shown, 16 to 31 hidden, 32 shown again. Frame 0
    // counts as a change because the first Update draws everything, which is also why the
    // rectangle is not checked there.
    for (const auto& s : steps) {
        EXPECT_EQ(Update(s.frame), s.changes) << s.frame;
        EXPECT_EQ(CellPixel(10, 10, 4, 8), s.shown ? VgaPalette[12] : VgaPalette[0]) << s.frame;
        EXPECT_EQ(CellPixel(11, 10, 4, 8), VgaPalette[12]) << s.frame;
        if (s.changes && s.frame > 0) {
            // Only the blinking cell is redrawn.
            const PixelRect r = raster->Changed();
            EXPECT_EQ(r.Left, 9 * CellWidth);
            EXPECT_EQ(r.Top, 9 * CellHeight);
            EXPECT_EQ(r.Width(), CellWidth);
            EXPECT_EQ(r.Height(), CellHeight);
        }
    }
    EXPECT_EQ(raster->NextBlinkFrame(32), 48u);
    // Frames at 70 Hz: a phase lasts about 229 ms.
    EXPECT_EQ(CardFrameAt(228), 15u);
    // 229 ms at 70 Hz is 16.03 frames, while 228 ms is 15.96 and still frame 15. MsOfCardFrame
    // rounds up, so waiting the time it gives does reach the frame.
    EXPECT_EQ(CardFrameAt(229), 16u);
    EXPECT_EQ(MsOfCardFrame(16), 229u);
}

TEST_F(TextModeRasterDrawing, CursorIsAnUnderlineWhereThePcShowsIt) {
    screen.SetCell(5, 2, 'A', 0x1E);
    screen.SetCell(6, 2, 219, 0x11);  // one colour: the covered cursor
    auto underline = [&](int column) {
        bool all = true, none = true;
        for (int y = 13; y <= 14; ++y)
            for (int x = 0; x < CellWidth; ++x) {
                const bool fg = CellPixel(column, 2, x, y) == VgaPalette[14];
                all = all && fg;
                none = none && !fg;
            }
        return all ? 1 : none ? 0 : -1;
    };

    Update(0, 5, 2);
    EXPECT_EQ(underline(5), 1);
    EXPECT_EQ(CellPixel(5, 2, 0, 12), VgaPalette[1]);  // line 12 stays background
    // The cursor flips every 8 frames, twice as fast as a blinking cell: on from 0, off from 8, on
    // from 16.
    EXPECT_EQ(raster->NextBlinkFrame(0), 8u);
    Update(8, 5, 2);
    EXPECT_EQ(underline(5), 0);
    Update(16, 5, 2);
    EXPECT_EQ(underline(5), 1);

    // Moved onto a one-colour cell: not seen, and nothing blinks any more.
    EXPECT_TRUE(Update(16, 6, 2));
    EXPECT_EQ(underline(5), 0);
    EXPECT_EQ(CellPixel(6, 2, 0, 13), VgaPalette[1]);
    // 0 means that no later frame will change the picture by itself.
    EXPECT_EQ(raster->NextBlinkFrame(16), 0u);
    EXPECT_FALSE(Update(24, 6, 2));
    // Off the screen: none.
    EXPECT_FALSE(Update(24, 0, 0));
}

TEST_F(TextModeRasterDrawing, RedrawsOnlyWhatChanged) {
    EXPECT_TRUE(Update());
    EXPECT_EQ(raster->Changed().Width(), PictureWidth);
    EXPECT_EQ(raster->Changed().Height(), PictureHeight);
    // No cell blinks and no cursor shows, so a later frame number alone redraws nothing.
    EXPECT_FALSE(Update(100));
    EXPECT_TRUE(raster->Changed().Empty());

    screen.SetCell(3, 4, 'x', 0x07);
    screen.SetCell(70, 6, 'y', 0x07);
    EXPECT_TRUE(Update(100));
    // Changed is one rectangle around both cells, with Right and Bottom exclusive: columns 3 to 70
    // give 2 and 70 cell widths, rows 4 to 6 give 3 and 6 cell heights.
    const PixelRect r = raster->Changed();
    EXPECT_EQ(r.Left, 2 * CellWidth);
    EXPECT_EQ(r.Right, 70 * CellWidth);
    EXPECT_EQ(r.Top, 3 * CellHeight);
    EXPECT_EQ(r.Bottom, 6 * CellHeight);
    // Writing what is already there changes nothing on the glass.
    screen.SetCell(3, 4, 'x', 0x07);
    EXPECT_FALSE(Update(100));
    raster->Invalidate();
    EXPECT_TRUE(Update(100));
}

TEST_F(TextModeRasterDrawing, DrawingOnlyChangesGivesTheSamePictureAsDrawingAll) {
    std::uint32_t seed = 12345;
    // The unsigned arithmetic wraps by definition. The shift drops the low bits, which repeat
    // after short periods in such a generator.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::uint64_t frame = 0;
    for (int step = 0; step < 60; ++step) {
        for (int i = 0; i < 40; ++i)
            screen.SetCell(static_cast<int>(next() % 80) + 1, static_cast<int>(next() % 25) + 1,
                           static_cast<std::uint8_t>(next()), static_cast<std::uint8_t>(next()));
        frame += next() % 20;
        // Columns 0 to 81 and rows 0 to 26 reach one past the screen on each side, so cursors that
        // are not shown are covered too.
        const int column = static_cast<int>(next() % 82), row = static_cast<int>(next() % 27);
        // Copied before Update, which draws into the same buffer.
        const std::vector<std::uint32_t> before(raster->Pixels(), raster->Pixels() + PictureWidth * PictureHeight);
        raster->Update(screen, column, row, frame);
        // A new raster has no earlier picture to build on, so it draws every cell and serves as
        // the reference.
        TextModeRaster fresh(*ConsoleFont());
        fresh.Update(screen, column, row, frame);
        ASSERT_EQ(std::memcmp(raster->Pixels(), fresh.Pixels(), PictureWidth * PictureHeight * 4), 0) << step;
        // A front end that shows only the changed regions shows every change.
        std::vector<bool> shown(before.size());
        for (const CellRect& cells : raster->ChangedRegions()) {
            const PixelRect r = PixelRect::OfCells(cells);
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) shown[static_cast<std::size_t>(y * PictureWidth + x)] = true;
        }
        // Only one direction is required: a changed pixel must lie in a region, but a region may
        // hold pixels that stayed the same.
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_TRUE(shown[i] || before[i] == raster->Pixels()[i]) << step << " pixel " << i;
    }
}

TEST(TextModeRasterPixelLayouts, RgbaBytesAreInMemoryOrder) {
    const auto rgba = PackedPalette(PixelLayout::RgbaBytes);
    std::uint8_t bytes[4];
    // Copying the bytes out tests their order in memory whatever the machine's byte order;
    // comparing the number would not.
    std::memcpy(bytes, &rgba[6], 4);  // brown
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(bytes[1], 0x55);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(PackedPalette(PixelLayout::Argb8888)[6], 0xFFAA5500u);
}

}  // namespace
