// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host: the core on a real terminal.
//
// Draws the 80 x 25 buffer on a terminal: each frame is built in one buffer
// and handed out whole, so the terminal is woken once per frame, not once per
// cursor jump.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/hosts/terminal/glyph_encoding.hpp"
#include "platform/seam/machine.hpp"
#include "platform/hosts/terminal/pc_colours.hpp"
#include "platform/hosts/terminal/terminal_caps.hpp"
#include "platform/seam/text_screen.hpp"

namespace platform {

class Renderer {
public:
    // Where a frame's bytes go; called once per frame (more only if a frame
    // outgrows the buffer).
    using Sink = void (*)(void* context, const char* text, std::size_t length);

    Renderer(Sink sink, void* context) : sink_(sink), context_(context) {}

    void Configure(const TerminalCaps& caps, ColourMode mode);
    // The terminal's size; the next frame draws everything.
    void SetSize(int rows, int columns);
    // Forget what the terminal shows (after a resume): draw everything next.
    void Invalidate();

    // Brings the terminal up to date with the screen and the console cursor
    // (1-based, absolute). Does nothing when nothing changed.
    void Frame(const TextScreen& screen, int cursorColumn, int cursorRow);

    // How glyphs are written (UTF-8 unless set); the next frame draws everything.
    void SetGlyphs(const GlyphTable& glyphs);

    // The words of the request to enlarge the terminal (English without them).
    void SetEnlargeRequest(EnlargeRequestSource source, const void* context);

    // Sends `text` with the next frame (even one that draws nothing).
    void Queue(const char* text);

    bool Fits() const { return rows_ >= TextScreen::Rows && columns_ >= TextScreen::Columns; }

private:
    struct Shown {  // what the terminal's attributes are now; -1: default
        int foreground = -1, background = -1;
        bool bold = false, blink = false, reverse = false;
    };

    // A capability expanded once and kept: tiparm is slow enough to show in
    // the idle figures.
    struct Expanded {
        char text[23];
        std::uint8_t length = 0;  // 0: not expanded (yet, or too long)
    };
    static void Expand(Expanded& into, const char* text);
    void PrepareLooks();
    void AddParam(char* params, std::size_t& length, const Expanded& param);

    void Append(const char* text, std::size_t length);
    void Append(const char* text);
    void FlushOut();
    void Reset();  // sgr0
    void SetLook(std::uint8_t attr);
    void AppendCup(int row, int column);
    std::size_t CupLength(int row, int column);
    const Expanded& Hpa(int column);
    const Expanded& Cuf(int count);
    const Expanded& Cub(int count);
    // The cheapest way along the row from the cursor's column; appends it
    // when `emit`. Returns its length.
    std::size_t Along(int from, int to, bool emit);
    // Where the terminal stands, for drawing a frame twice and keeping the
    // shorter.
    struct Position {
        Shown look;
        bool lookKnown, attrKnown;
        std::uint8_t attr;
        int row, column;
    };
    Position Save() const { return {shownLook_, lookKnown_, attrKnown_, shownAttr_, cursorRow_, cursorColumn_}; }
    void Restore(const Position& p);
    void DrawChanges(const TextScreen& screen, bool byLook);
    void DrawChangesTheShorterWay(const TextScreen& screen, const std::array<std::uint16_t, 256>& perLook, int looks);
    void ShowCursor(const TextScreen& screen, int cursorColumn, int cursorRow);
    void MoveTo(const TextScreen& screen, int row, int column);
    void PutCell(const TextScreen& screen, int row, int column);
    bool IsLastCell(int row, int column) const;
    bool CanInsert() const;
    void PutLastCellByInserting(const TextScreen& screen, int row, int column);
    bool LooksAlike(std::uint8_t ch, std::uint8_t attr, std::uint8_t other) const;
    void PaintMargins();
    EnlargeRequest Words() const;
    void DrawTooSmall();

    Sink sink_;
    void* context_;
    TerminalCaps caps_;
    GlyphTable glyphs_ = Utf8Glyphs();
    EnlargeRequestSource enlargeSource_ = nullptr;
    const void* enlargeContext_ = nullptr;
    const char* shownRequest_ = nullptr;  // the words on the terminal now
    ColourMode mode_ = ColourMode::Mono;
    int rows_ = 0, columns_ = 0;
    int top_ = 0, left_ = 0;  // where the picture's first cell is (0-based)

    bool redrawAll_ = true;
    bool lookKnown_ = false;
    Shown shownLook_;
    std::uint8_t shownAttr_ = 0;
    bool attrKnown_ = false;
    int cursorRow_ = -1, cursorColumn_ = -1;  // the terminal's cursor; -1: unknown
    int cursorVisible_ = -1;
    std::uint64_t shownGeneration_ = 0;
    int shownCursorColumn_ = 0, shownCursorRow_ = 0;
    std::array<std::uint8_t, TextScreen::Bytes> shown_{};
    std::array<Expanded, TextScreen::Rows * TextScreen::Columns> cups_{};  // the picture's cells
    // Colour sequences by PC colour, whole and as SGR parameters. When every
    // look capability is a plain SGR (ESC [ ... m), a change of look goes out
    // as one sequence: reset, attributes and both colours together.
    std::array<Expanded, 16> foregrounds_{}, backgrounds_{};
    std::array<Expanded, 16> foregroundParams_{}, backgroundParams_{};
    Expanded boldParam_, blinkParam_, reverseParam_;
    bool mergeLooks_ = false;
    std::array<Expanded, TextScreen::Columns> hpas_{};  // the picture's columns
    std::array<Expanded, TextScreen::Columns> cufs_{};  // 1 to 80 columns
    std::array<Expanded, TextScreen::Columns> cubs_{};
    std::uint8_t cud1Length_ = 0;
    // The changed cells of a frame, in row order and by look.
    std::array<std::uint16_t, TextScreen::Rows * TextScreen::Columns> changed_{}, byLook_{};
    std::size_t changedCount_ = 0;

    // Room for a full frame in the worst looks; only the margins of a very
    // large terminal may take a second write.
    std::array<char, 128 * 1024> out_{};
    std::size_t used_ = 0;
};

}  // namespace platform
