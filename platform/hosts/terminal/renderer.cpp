// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/renderer.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/seam/pc_cursor.hpp"
#include "platform/seam/pc_text.hpp"

using namespace platform::literals;

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; none of them is used as such here.
#undef lines
#undef columns

namespace platform {

namespace {

// The parameters of a plain SGR sequence, ESC [ params m; false for anything
// else.
bool SgrParams(const char* text, char* into, std::size_t room, std::uint8_t& length) {
    // An empty string fails at its first byte, so the second is not read. On any refusal `length`
    // is left as it was, and callers that start from a cleared Expanded then see 0.
    if (text == nullptr || text[0] != '\033' || text[1] != '[') return false;
    std::size_t n = 0;
    const char* p = text + 2;
    // The loop has no separate test for the end of the string: the closing NUL is neither digit
    // nor separator, so a sequence without its 'm' is refused there.
    for (; *p != 'm'; ++p) {
        const bool digit = *p >= '0' && *p <= '9';
        if ((!digit && *p != ';' && *p != ':') || n >= room) return false;
        into[n++] = *p;
    }
    // Bytes after the 'm', such as a second sequence or padding, cannot be merged into a parameter
    // list, and ESC [ m has nothing to merge.
    if (p[1] != '\0' || n == 0) return false;
    length = static_cast<std::uint8_t>(n);
    return true;
}

// A reset that may go out as the parameter 0: sgr0 holds ESC [ m or ESC [ 0 m
// (besides charset controls, which a full sgr0 at each redraw takes care of).
bool PlainReset(const char* sgr0) {
    return sgr0 != nullptr && (std::strstr(sgr0, "\033[m") != nullptr || std::strstr(sgr0, "\033[0m") != nullptr);
}

// A direct-colour entry names colours below 8 by index, so its setaf gives no
// RGB black. The sequence for 0x010101, with its three ones made zeros, does.
const char* DirectBlack(const char* cap) {
    // Static, so a result lasts only until the next call. PrepareLooks copies it with Expand at
    // once.
    static char text[64];
    const char* probe = tiparm(cap, 0x010101);
    if (probe == nullptr || std::strlen(probe) >= sizeof text) return tiparm(cap, 0);
    std::strcpy(text, probe);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isSep = [](char c) { return c == ':' || c == ';'; };
    // Searched from the end, as the colour stands last. ESC [ 38;2;1;1;1 m becomes ESC [
    // 38;2;0;0;0 m; the digit tests keep a 1 that is part of a longer number from matching. Near
    // the end of the string the first failed test stops the reading before it passes the NUL.
    for (std::size_t i = std::strlen(text); i-- > 0;) {
        if (text[i] == '1' && isSep(text[i + 1]) && text[i + 2] == '1' && isSep(text[i + 3]) && text[i + 4] == '1' &&
            !isDigit(text[i + 5]) && (i == 0 || !isDigit(text[i - 1]))) {
            text[i] = text[i + 2] = text[i + 4] = '0';
            return text;
        }
    }
    // No triple of ones was found, so the entry does not spell out RGB this way and index 0 has to
    // do.
    return tiparm(cap, 0);
}

constexpr EnlargeRequest EnglishRequest{"Please enlarge the terminal to 80 x 25"_pc, "it is now"_pc};

}  // namespace

// Keeps at most 22 bytes, leaving one for the terminator that PrepareLooks adds; the copy itself
// is not terminated. Anything null, empty or longer gives length 0, which AppendCup and CupLength
// answer by expanding afresh and Along by treating the move as unavailable.
void Renderer::Expand(Expanded& into, const char* text) {
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    into.length = 0;
    if (length == 0 || length >= sizeof into.text) return;
    std::memcpy(into.text, text, length);
    into.length = static_cast<std::uint8_t>(length);
}

// The capabilities and the mode must be stored first, since PrepareLooks and SetSize read them to
// build their tables.
void Renderer::Configure(const TerminalCaps& caps, ColourMode mode) {
    caps_ = caps;
    mode_ = mode;
    PrepareLooks();
    cufs_ = {};
    cubs_ = {};
    // A move of n columns is kept in slot n - 1; Cuf and Cub undo that shift.
    for (int n = 1; n <= TextScreen::Columns; ++n) {
        if (caps_.cuf != nullptr) Expand(cufs_[static_cast<std::size_t>(n - 1)], tiparm(caps_.cuf, n));
        if (caps_.cub != nullptr) Expand(cubs_[static_cast<std::size_t>(n - 1)], tiparm(caps_.cub, n));
    }
    // A line feed that also returned the carriage would land elsewhere; the
    // machine's output does no such mapping, and other cud1s are plain.
    cud1Length_ = static_cast<std::uint8_t>(caps_.cud1 != nullptr ? std::strlen(caps_.cud1) : 0);
    // The size is unchanged, but the cursor addresses were expanded from the old capabilities and
    // must be rebuilt.
    SetSize(rows_, columns_);
    Invalidate();
}

// Expands every colour for the mode and finds out whether looks can be merged: a single capability
// that is not a plain SGR sets mergeLooks_ to false, and SetLook then sends the whole sequences
// one by one.
void Renderer::PrepareLooks() {
    foregrounds_ = {};
    backgrounds_ = {};
    foregroundParams_ = {};
    backgroundParams_ = {};
    boldParam_ = blinkParam_ = reverseParam_ = Expanded{};
    bool plain = PlainReset(caps_.sgr0);
    // SgrParams stands to the left of && so that it still runs, and fills its parameter, once
    // `plain` is false.
    plain = SgrParams(caps_.bold, boldParam_.text, sizeof boldParam_.text, boldParam_.length) && plain;
    plain = SgrParams(caps_.blink, blinkParam_.text, sizeof blinkParam_.text, blinkParam_.length) && plain;
    plain = SgrParams(caps_.reverse, reverseParam_.text, sizeof reverseParam_.text, reverseParam_.length) && plain;
    if (mode_ != ColourMode::Mono) {
        auto colour = [&](const char* cap, int number) {
            return mode_ == ColourMode::Direct && number < 8 ? DirectBlack(cap) : tiparm(cap, number);
        };
        // There are only eight backgrounds, so entries 8 to 15 repeat 0 to 7: for pc 12 the
        // attribute is (12 & 7) << 4 = 0x40. SetLook uses just the first eight.
        for (std::size_t pc = 0; pc < 16; ++pc) {
            Expanded& fg = foregrounds_[pc];
            Expand(fg, colour(caps_.setaf, LookOf(static_cast<std::uint8_t>(pc), mode_).foreground));
            Expanded& bg = backgrounds_[pc];
            Expand(bg, colour(caps_.setab, LookOf(static_cast<std::uint8_t>((pc & 7) << 4), mode_).background));
            // SgrParams reads up to a NUL, which Expand does not write. The index is at most 22,
            // the last byte of the text.
            fg.text[fg.length] = bg.text[bg.length] = '\0';
            Expanded& fgp = foregroundParams_[pc];
            Expanded& bgp = backgroundParams_[pc];
            // A colour that did not expand is passed as null, so it counts as not plain and turns
            // merging off.
            plain = SgrParams(fg.length > 0 ? fg.text : nullptr, fgp.text, sizeof fgp.text, fgp.length) && plain;
            plain = SgrParams(bg.length > 0 ? bg.text : nullptr, bgp.text, sizeof bgp.text, bgp.length) && plain;
        }
    }
    mergeLooks_ = plain;
}

// Centres the picture and expands the address of each of its cells. On 30 rows by 100 columns top_
// is 2 and left_ is 10, so the picture's cell (0, 0) is the terminal's (2, 10).
void Renderer::SetSize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    top_ = (rows_ - TextScreen::Rows) / 2;
    left_ = (columns_ - TextScreen::Columns) / 2;
    redrawAll_ = true;
    cups_ = {};
    hpas_ = {};
    // In a terminal that is too small top_ and left_ may be negative; the tables stay empty, and
    // Frame draws the request instead of the picture.
    if (!Fits()) return;
    for (int row = 0; row < TextScreen::Rows; ++row)
        for (int column = 0; column < TextScreen::Columns; ++column)
            Expand(cups_[static_cast<std::size_t>(row * TextScreen::Columns + column)],
                   tiparm(caps_.cup, top_ + row, left_ + column));
    if (caps_.hpa != nullptr)
        for (int column = 0; column < TextScreen::Columns; ++column)
            Expand(hpas_[static_cast<std::size_t>(column)], tiparm(caps_.hpa, left_ + column));
}

// The expanded sequences stay, as they depend only on capabilities and size. A cursorVisible_ of
// -1 equals neither shown nor hidden, so ShowCursor will send its state again.
void Renderer::Invalidate() {
    redrawAll_ = true;
    lookKnown_ = false;
    attrKnown_ = false;
    cursorVisible_ = -1;
    cursorRow_ = cursorColumn_ = -1;
}

// What is already buffered goes out before a text that does not fit, so the bytes reach the sink
// in order. A text larger than the whole buffer bypasses it.
void Renderer::Append(const char* text, std::size_t length) {
    if (used_ + length > out_.size()) {
        FlushOut();
        if (length > out_.size()) {
            sink_(context_, text, length);
            return;
        }
    }
    std::memcpy(out_.data() + used_, text, length);
    used_ += length;
}

// Null is accepted, so capabilities the terminal lacks can be passed without a test.
void Renderer::Append(const char* text) {
    if (text != nullptr) Append(text, std::strlen(text));
}

void Renderer::FlushOut() {
    if (used_ > 0) sink_(context_, out_.data(), used_);
    used_ = 0;
}

// The text waits in the buffer ahead of whatever the next frame adds, and Frame flushes even when
// it finds nothing to draw.
void Renderer::Queue(const char* text) { Append(text); }

// Only the pointer is kept, so the context must stay valid for as long as the source can be
// called.
void Renderer::SetEnlargeRequest(EnlargeRequestSource source, const void* context) {
    enlargeSource_ = source;
    enlargeContext_ = context;
}

// Both phrases fall back together, so an empty request never leaves English mixed with another
// language.
EnlargeRequest Renderer::Words() const {
    const EnlargeRequest words = enlargeSource_ != nullptr ? enlargeSource_(enlargeContext_) : EnglishRequest;
    return words.Request.empty() ? EnglishRequest : words;
}

// Frame compares character codes, not the bytes they are written as, so without this a new table
// would not show on cells already drawn.
void Renderer::SetGlyphs(const GlyphTable& glyphs) {
    glyphs_ = glyphs;
    Invalidate();
}

// After sgr0 the look is known but matches no PC attribute, its colours being the terminal's
// defaults. Clearing attrKnown_ keeps SetLook from returning early on the old attribute.
void Renderer::Reset() {
    Append(caps_.sgr0);
    shownLook_ = Shown{};
    lookKnown_ = true;
    attrKnown_ = false;
}

void Renderer::AddParam(char* params, std::size_t& length, const Expanded& param) {
    if (length > 0) params[length++] = ';';
    std::memcpy(params + length, param.text, param.length);
    length += param.length;
}

// Sends only the difference between the terminal's look and the wanted one. For the attribute 0x1E
// the foreground index is 14 and the background index 1.
void Renderer::SetLook(std::uint8_t attr) {
    if (attrKnown_ && attr == shownAttr_) return;
    const CellLook look = LookOf(attr, mode_);
    const std::size_t fg = attr & 0x0F;
    const std::size_t bg = (attr >> 4) & 0x07;
    // Attributes can only be switched off all together.
    const bool reset = !lookKnown_ || (shownLook_.bold && !look.bold) || (shownLook_.blink && !look.blink) ||
                       (shownLook_.reverse && !look.reverse);
    // Reset comes first and clears shownLook_, so the comparisons after it add back everything the
    // new look needs.
    if (!mergeLooks_) {
        if (reset) Reset();
        if (look.bold && !shownLook_.bold) Append(caps_.bold);
        if (look.blink && !shownLook_.blink) Append(caps_.blink);
        if (look.reverse && !shownLook_.reverse) Append(caps_.reverse);
        if (mode_ != ColourMode::Mono) {
            if (look.foreground != shownLook_.foreground) Append(foregrounds_[fg].text, foregrounds_[fg].length);
            if (look.background != shownLook_.background) Append(backgrounds_[bg].text, backgrounds_[bg].length);
        }
    } else {
        // Large enough for the worst case: the 0 and five parameters of up to 23 bytes with a
        // separator each, 1 + 5 * 24 = 121.
        char params[128];
        std::size_t n = 0;
        if (!lookKnown_) {
            Reset();  // whole, with any charset part, once per redraw
        } else if (reset) {
            // The 0 must lead, since SGR parameters act from left to right and a later one would
            // undo the rest. With parameters 37 and 44 for the colours, leaving bold sends ESC [
            // 0;37;44 m.
            params[n++] = '0';
            shownLook_ = Shown{};
        }
        if (look.bold && !shownLook_.bold) AddParam(params, n, boldParam_);
        if (look.blink && !shownLook_.blink) AddParam(params, n, blinkParam_);
        if (look.reverse && !shownLook_.reverse) AddParam(params, n, reverseParam_);
        if (mode_ != ColourMode::Mono) {
            if (look.foreground != shownLook_.foreground) AddParam(params, n, foregroundParams_[fg]);
            if (look.background != shownLook_.background) AddParam(params, n, backgroundParams_[bg]);
        }
        // Different attributes can have the same look in this mode. Then there is nothing to send,
        // and an empty list would itself be a reset.
        if (n > 0) {
            Append("\033[", 2);
            Append(params, n);
            Append("m", 1);
        }
    }
    shownLook_.bold = look.bold;
    shownLook_.blink = look.blink;
    shownLook_.reverse = look.reverse;
    // In mono no colour is sent, so the shown colours stay at -1, the default.
    if (mode_ != ColourMode::Mono) {
        shownLook_.foreground = look.foreground;
        shownLook_.background = look.background;
    }
    shownAttr_ = attr;
    attrKnown_ = true;
}

// Row and column of the picture, 0-based.
void Renderer::AppendCup(int row, int column) {
    // The reset loses the look, which is why PutCell calls SetLook after the move and not before.
    if (!caps_.moveInStandout && (shownLook_.bold || shownLook_.blink || shownLook_.reverse)) Reset();
    const Expanded& e = cups_[static_cast<std::size_t>(row * TextScreen::Columns + column)];
    if (e.length > 0) Append(e.text, e.length);
    else Append(tiparm(caps_.cup, top_ + row, left_ + column));
}

// Measures what AppendCup would send, without the reset that may go ahead of it.
std::size_t Renderer::CupLength(int row, int column) {
    const Expanded& e = cups_[static_cast<std::size_t>(row * TextScreen::Columns + column)];
    if (e.length > 0) return e.length;
    const char* text = tiparm(caps_.cup, top_ + row, left_ + column);
    return text != nullptr ? std::strlen(text) : 0;
}

bool Renderer::LooksAlike(std::uint8_t ch, std::uint8_t attr, std::uint8_t other) const {
    if (attr == other) return true;
    // A blank shows only its background: a change of foreground or blink
    // on it is not seen, so it need not be sent.
    if (ch != 0 && ch != ' ' && ch != 0xFF) return false;
    // Reverse counts too, because under it the colours trade places and a blank shows the
    // foreground. The comparison is of looks, not attributes, so two backgrounds that map to the
    // same colour are alike.
    return LookOf(attr, mode_).background == LookOf(other, mode_).background &&
           LookOf(attr, mode_).reverse == LookOf(other, mode_).reverse;
}

// Takes terminal coordinates, not those of the picture: callers working on the picture add top_
// and left_ first.
bool Renderer::IsLastCell(int row, int column) const {
    return row == rows_ - 1 && column == columns_ - 1 && caps_.autoMargins && !caps_.newlineGlitch;
}

const Renderer::Expanded& Renderer::Hpa(int column) { return hpas_[static_cast<std::size_t>(column)]; }

const Renderer::Expanded& Renderer::Cuf(int count) {
    static const Expanded none{};
    return count >= 1 && count <= TextScreen::Columns ? cufs_[static_cast<std::size_t>(count - 1)] : none;
}

const Renderer::Expanded& Renderer::Cub(int count) {
    static const Expanded none{};
    return count >= 1 && count <= TextScreen::Columns ? cubs_[static_cast<std::size_t>(count - 1)] : none;
}

// Called once with `emit` false for the price and again with true to send. Both calls choose
// alike, as a tie goes to hpa. `Never` is far above the 22 bytes an Expanded can hold, so a
// missing move loses to any that exists.
std::size_t Renderer::Along(int from, int to, bool emit) {
    constexpr std::size_t Never = 1000;
    if (from == to) return 0;
    const Expanded& hpa = Hpa(to);
    const Expanded& step = to > from ? Cuf(to - from) : Cub(from - to);
    const std::size_t hpaLength = hpa.length > 0 ? hpa.length : Never;
    const std::size_t stepLength = step.length > 0 ? step.length : Never;
    if (emit) {
        if (hpaLength <= stepLength) Append(hpa.text, hpa.length);
        else Append(step.text, step.length);
    }
    return std::min(hpaLength, stepLength);
}

// Row and column of the picture, 0-based. The cheapest of a full cursor
// address; within the row, writing a short gap over (where its cells already
// look as they would in the current look) or a move along it; to the next
// row, a line feed and a move along.
void Renderer::MoveTo(const TextScreen& screen, int row, int column) {
    // Already there, which is the usual case for neighbouring cells: PutCell advances the tracked
    // column after each glyph.
    if (row == cursorRow_ && column == cursorColumn_) return;
    const std::size_t cup = CupLength(row, column);
    std::size_t best = cup;
    enum { Cup, Bridge, Slide, Down } way = Cup;
    // Where moving with attributes on is unsafe, only cup (which resets
    // them first) or writing the gap over will do.
    const bool mayMove = caps_.moveInStandout || !(shownLook_.bold || shownLook_.blink || shownLook_.reverse);
    // The relative ways need a known starting point; with the cursor at -1 only the full address
    // is left.
    if (cursorRow_ >= 0 && cursorColumn_ >= 0 && row == cursorRow_) {
        if (column > cursorColumn_ && attrKnown_) {
            std::size_t bytes = 0;
            bool same = true;
            // Counting stops once the gap costs as much as the best so far. From column 10 to 12
            // over one-byte glyphs a bridge costs 2 bytes, against 7 for ESC [ 5;13 H.
            for (int c = cursorColumn_; c < column && same && bytes < best; ++c) {
                // The gap is judged by the new screen, so writing over a changed cell that is not
                // yet drawn still leaves the right content there. The terminal's last cell is
                // never bridged, since writing it would scroll.
                same = LooksAlike(screen.CharAt(c + 1, row + 1), screen.AttrAt(c + 1, row + 1), shownAttr_) &&
                       !IsLastCell(top_ + row, left_ + c);
                bytes += glyphs_[screen.CharAt(c + 1, row + 1)].length;
            }
            if (same && bytes < best) best = bytes, way = Bridge;
        }
        const std::size_t along = Along(cursorColumn_, column, false);
        if (mayMove && along < best) best = along, way = Slide;
    } else if (mayMove && cursorRow_ >= 0 && cursorColumn_ >= 0 && row == cursorRow_ + 1 && cud1Length_ > 0) {
        // The line feed keeps the column, so the move along starts from the old one and costs
        // nothing when the target is straight below.
        const std::size_t down = cud1Length_ + Along(cursorColumn_, column, false);
        if (down < best) best = down, way = Down;
    }
    switch (way) {
    case Bridge:
        for (int c = cursorColumn_; c < column; ++c) {
            const Glyph& g = glyphs_[screen.CharAt(c + 1, row + 1)];
            Append(g.bytes, g.length);
        }
        break;
    case Slide: Along(cursorColumn_, column, true); break;
    case Down:
        Append(caps_.cud1, cud1Length_);
        Along(cursorColumn_, column, true);
        break;
    case Cup: AppendCup(row, column); break;
    }
    // Every way ends on the target, so the tracked position is set once here.
    cursorRow_ = row;
    cursorColumn_ = column;
}

// Puts back what Save took. The bytes written in between are not touched: the caller has to settle
// used_ itself.
void Renderer::Restore(const Position& p) {
    shownLook_ = p.look;
    lookKnown_ = p.lookKnown;
    attrKnown_ = p.attrKnown;
    shownAttr_ = p.attr;
    cursorRow_ = p.row;
    cursorColumn_ = p.column;
}

// A cell number counts along the rows: 165 is row 2, column 5.
void Renderer::DrawChanges(const TextScreen& screen, bool byLook) {
    const auto& order = byLook ? byLook_ : changed_;
    for (std::size_t i = 0; i < changedCount_; ++i) {
        const int cell = order[i];
        PutCell(screen, cell / TextScreen::Columns, cell % TextScreen::Columns);
    }
}

void Renderer::PutCell(const TextScreen& screen, int row, int column) {
    // With auto margins and no delayed wrap, writing the terminal's last cell
    // would scroll it: it is written one cell to the left and pushed into place
    // by inserting the cell before it, where the terminal can insert; else it
    // is left alone.
    if (IsLastCell(top_ + row, left_ + column)) {
        // Picture column 0 has no cell to its left to push from. Either way the cursor is then
        // taken as unknown, and the next move sends a full address.
        if (column > 0 && CanInsert()) PutLastCellByInserting(screen, row, column);
        cursorRow_ = cursorColumn_ = -1;
        return;
    }
    // Moving comes before the look: a bridge is written in the look the terminal has now, and
    // AppendCup may reset it.
    MoveTo(screen, row, column);
    SetLook(screen.AttrAt(column + 1, row + 1));
    const Glyph& g = glyphs_[screen.CharAt(column + 1, row + 1)];
    Append(g.bytes, g.length);
    ++cursorColumn_;
    // After the last column terminals differ on where the cursor is, so its position is given up.
    if (left_ + cursorColumn_ >= columns_) cursorRow_ = cursorColumn_ = -1;  // wrap pending
}

// Insert mode is of use only if it can also be switched off.
bool Renderer::CanInsert() const {
    return caps_.ich1 != nullptr || caps_.ich != nullptr || (caps_.smir != nullptr && caps_.rmir != nullptr);
}

// For column 79, the content of 79 is written at 78, the cursor goes back to 78, and inserting the
// content of 78 there pushes the first glyph into 79. Nothing is ever written directly to the last
// cell.
void Renderer::PutLastCellByInserting(const TextScreen& screen, int row, int column) {
    auto put = [&](int c) {
        SetLook(screen.AttrAt(c + 1, row + 1));
        const Glyph& g = glyphs_[screen.CharAt(c + 1, row + 1)];
        Append(g.bytes, g.length);
    };
    MoveTo(screen, row, column - 1);
    put(column);
    // The glyph moved the cursor on by one; MoveTo needs to know this to find its way back.
    cursorColumn_ = column;
    MoveTo(screen, row, column - 1);
    if (caps_.ich1 != nullptr || caps_.ich != nullptr) {
        if (caps_.ich1 != nullptr) Append(caps_.ich1);
        else Append(tiparm(caps_.ich, 1));
        put(column - 1);
    } else {
        // Insert mode must end right after the one glyph, or all later writing would shift the
        // cells to its right.
        Append(caps_.smir);
        put(column - 1);
        Append(caps_.rmir);
    }
}

// Around a centred picture the terminal is black, as the PC's border.
void Renderer::PaintMargins() {
    if (rows_ == TextScreen::Rows && columns_ == TextScreen::Columns) return;
    if (mode_ == ColourMode::Mono || caps_.backColourErase) return;  // clear did it
    static constexpr char Spaces[] = "                                                                ";
    // Blanks the columns from `from` up to but not including `to`, in terminal coordinates and in
    // the look Frame set before the clear. The terminal's last cell is left out, as writing it
    // would scroll.
    auto blanks = [&](int row, int from, int to) {
        if (IsLastCell(row, to - 1)) --to;
        if (from >= to) return;
        Append(tiparm(caps_.cup, row, from));
        for (int left = to - from; left > 0;) {
            const int n = left < 64 ? left : 64;
            Append(Spaces, static_cast<std::size_t>(n));
            left -= n;
        }
    };
    for (int row = 0; row < rows_; ++row) {
        // On 30 by 100 the rows 0 to 1 and 27 to 29 are blanked whole, and rows 2 to 26 in columns
        // 0 to 9 and 90 to 99.
        if (row < top_ || row >= top_ + TextScreen::Rows) {
            blanks(row, 0, columns_);
        } else {
            blanks(row, 0, left_);
            blanks(row, left_ + TextScreen::Columns, columns_);
        }
    }
    cursorRow_ = cursorColumn_ = -1;
}

void Renderer::DrawTooSmall() {
    Reset();
    Append(caps_.clear);
    // PC text, one byte a cell, written glyph by glyph like the picture.
    const EnlargeRequest words = Words();
    // Frame compares this address, not the characters, to see whether the words have changed.
    shownRequest_ = words.Request.data();
    char text[256];
    // The explicit lengths mean the words need no terminator. A text beyond 255 bytes is cut. On
    // 60 columns by 20 rows the English reads "Please enlarge the terminal to 80 x 25 (it is now
    // 60 x 20)."
    std::snprintf(text, sizeof text, "%.*s (%.*s %d x %d).", static_cast<int>(words.Request.size()),
                  words.Request.data(), static_cast<int>(words.SizeNow.size()), words.SizeNow.data(), columns_,
                  rows_);
    // Word-wrapped into the width there is, centred.
    const char* parts[16];
    int lengths[16];
    int count = 0;
    const char* p = text;
    while (*p != '\0' && count < 16) {
        int length = static_cast<int>(std::strlen(p));
        if (length > columns_) {
            // Breaks at the last space that leaves the line within the width, or in mid-word if
            // there is none. At width 10 "Please enlarge" is cut at 6, and the next line starts
            // after the space. At width 0 nothing advances, and the limit of 16 parts ends the
            // loop.
            int cut = columns_;
            while (cut > 0 && p[cut] != ' ') --cut;
            length = cut > 0 ? cut : columns_;
        }
        parts[count] = p;
        lengths[count] = length;
        ++count;
        p += length;
        while (*p == ' ') ++p;
    }
    const int top = rows_ > count ? (rows_ - count) / 2 : 0;
    for (int i = 0; i < count && top + i < rows_; ++i) {
        const int left = columns_ > lengths[i] ? (columns_ - lengths[i]) / 2 : 0;
        int length = lengths[i];
        if (IsLastCell(top + i, left + length - 1)) --length;
        Append(tiparm(caps_.cup, top + i, left));
        for (int k = 0; k < length; ++k) {
            // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
            const Glyph& g = glyphs_[static_cast<std::uint8_t>(parts[i][k])];
            Append(g.bytes, g.length);
        }
    }
    cursorRow_ = cursorColumn_ = -1;
}

// Cells of one look together cost fewer changes of look but more moves:
// where several looks take turns (a streak of light over a wall) draw the
// frame both ways and keep the shorter.
void Renderer::DrawChangesTheShorterWay(const TextScreen& screen, const std::array<std::uint16_t, 256>& perLook,
                                        int looks) {
    const auto& cells = screen.Cells();
    const std::size_t room = out_.size() - used_;
    // (Both drafts must fit in the buffer: a cell takes at most a move,
    // a change of look and a glyph, well under 128 bytes.)
    if (!redrawAll_ && looks > 1 && changedCount_ * 2 * 128 < room) {
        // By look, the one the terminal has first, then in order of
        // first appearance; each in row order.
        std::array<std::uint16_t, 256> start{};
        // A counting sort: each look gets a run of slots as long as its count. With 3 cells of one
        // look and 2 of the next, the runs start at 1 and 4, that is at slots 0 and 3.
        std::uint16_t next = 0;
        auto place = [&](std::uint8_t attr) {
            if (perLook[attr] == 0 || start[attr] != 0) return;
            start[attr] = static_cast<std::uint16_t>(next + 1);  // 1-based, 0: not placed
            next = static_cast<std::uint16_t>(next + perLook[attr]);
        };
        // Starting with the look already set saves one change.
        if (attrKnown_) place(shownAttr_);
        for (std::size_t i = 0; i < changedCount_; ++i) place(cells[changed_[i] * 2 + 1]);
        for (std::size_t i = 0; i < changedCount_; ++i) {
            const std::uint8_t attr = cells[changed_[i] * 2 + 1];
            // changed_ is read in row order, so each run keeps that order.
            byLook_[start[attr]++ - 1] = changed_[i];
        }
        // Both drafts start from this state and lie one behind the other in the buffer. Nothing
        // may be flushed in between, since a draft already sent could not be dropped.
        const Position before = Save();
        const std::size_t from = used_;
        DrawChanges(screen, false);
        const std::size_t inRows = used_ - from;
        const Position afterRows = Save();
        Restore(before);
        DrawChanges(screen, true);
        const std::size_t inLooks = used_ - from - inRows;
        if (inLooks < inRows) {
            // The second draft moves down over the first, and the two ranges may overlap. The
            // tracked state is already that of the second draft.
            std::memmove(out_.data() + from, out_.data() + from + inRows, inLooks);
            used_ = from + inLooks;
        } else {
            used_ = from + inRows;
            // The second draft left the state as if it had been sent; here it is dropped, so the
            // state goes back to the end of the first.
            Restore(afterRows);
        }
    } else {
        DrawChanges(screen, false);
    }
}

void Renderer::ShowCursor(const TextScreen& screen, int cursorColumn, int cursorRow) {
    int wantCursor = 0;
    if (cursorColumn >= 1 && cursorColumn <= TextScreen::Columns && cursorRow >= 1 &&
        cursorRow <= TextScreen::Rows) {
        const std::uint8_t attr = screen.AttrAt(cursorColumn, cursorRow);
        wantCursor = CursorShowsOn(attr) ? 1 : 0;
    }
    // Sent only on a change, or when the state is unknown.
    if (wantCursor != cursorVisible_) {
        Append(wantCursor != 0 ? caps_.cnorm : caps_.civis);
        cursorVisible_ = wantCursor;
    }
    // Done after the cells are drawn, because drawing leaves the cursor wherever the last cell
    // was. A hidden cursor is not worth a move.
    if (wantCursor != 0) MoveTo(screen, cursorRow - 1, cursorColumn - 1);
}

void Renderer::Frame(const TextScreen& screen, int cursorColumn, int cursorRow) {
    if (!redrawAll_ && screen.Generation() == shownGeneration_ && cursorColumn == shownCursorColumn_ &&
        cursorRow == shownCursorRow_) {
        // Queued text still has to go out.
        FlushOut();
        return;
    }

    if (!Fits()) {
        // The request stays on the terminal as it is until a full redraw is due or its words
        // change.
        if (redrawAll_ || Words().Request.data() != shownRequest_) {
            if (cursorVisible_ != 0) Append(caps_.civis);
            cursorVisible_ = 0;
            DrawTooSmall();
        }
    } else {
        const auto& cells = screen.Cells();
        if (redrawAll_) {
            // The look is set before the clear, since a terminal with backColourErase fills the
            // cleared area with the current background.
            if (mode_ == ColourMode::Mono) Reset();
            else SetLook(0x07);
            Append(caps_.clear);
            cursorRow_ = cursorColumn_ = -1;
            PaintMargins();
        }
        changedCount_ = 0;
        std::array<std::uint16_t, 256> perLook{};
        int looks = 0;
        for (std::uint16_t cell = 0; cell < TextScreen::Rows * TextScreen::Columns; ++cell) {
            const std::size_t at = std::size_t{cell} * 2;
            // A redraw takes every cell, as shown_ no longer tells what is on the terminal.
            if (redrawAll_ || cells[at] != shown_[at] || !LooksAlike(cells[at], cells[at + 1], shown_[at + 1])) {
                changed_[changedCount_++] = cell;
                if (perLook[cells[at + 1]]++ == 0) ++looks;
            }
        }
        DrawChangesTheShorterWay(screen, perLook, looks);
        // Attributes of skipped blanks are stored too, though they were not sent. They agree in
        // background and reverse with what the terminal shows, so later comparisons still hold.
        shown_ = cells;
        ShowCursor(screen, cursorColumn, cursorRow);
    }
    FlushOut();
    // Cleared even when only the request was drawn: SetSize sets it again before the picture can
    // fit.
    redrawAll_ = false;
    shownGeneration_ = screen.Generation();
    shownCursorColumn_ = cursorColumn;
    shownCursorRow_ = cursorRow;
}

}  // namespace platform
