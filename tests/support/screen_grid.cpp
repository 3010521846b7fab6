// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/screen_grid.hpp"

#include <cstddef>
#include <vector>

#include "platform/hosts/terminal/pc_colours.hpp"

namespace testing_support {

// Turns a terminal capture into a grid of coloured cells and reads text back from it. Parse walks
// the bytes once: SGR sequences change a pen through ApplySgr, other escapes are skipped, and each
// remaining character is decoded by NextCodePoint and stored with the pen's state. Colours come
// from a reverse search of the PC-to-xterm table, where the lowest PC number wins if entries are
// equal and an index not found gives NotPc. Text, Shows and Dump read through At and encode with
// Utf8.
int PcColourOfXterm(int index) {
    for (std::size_t pc = 0; pc < platform::PcToXterm256.size(); ++pc)
        if (platform::PcToXterm256[pc] == index) return static_cast<int>(pc);
    return NotPc;
}

namespace {

// One UTF-8 sequence from `s` at `i`; advances `i`. Bad bytes come out as U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    // The caller must ensure i < s.size(). The lead byte is consumed at once, so every path
    // advances i and the callers' loops end.
    const auto lead = static_cast<unsigned char>(s[i++]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) return lead;
    // The lead's high bits give the number of bytes to follow, its low bits the top of the code
    // point. For E2 98 BA, extra is 2 and cp goes 0x2, 0x98, 0x263A.
    if ((lead & 0xE0) == 0xC0) extra = 1, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) extra = 2, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) extra = 3, cp = lead & 0x07;
    else return U'\uFFFD';
    for (; extra > 0; --extra) {
        // The offending byte is not consumed, so it starts the next character: C3 followed by 'A'
        // gives U+FFFD, then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return U'\uFFFD';
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Parse keeps one pen for the whole capture, so colours carry over line ends until a sequence
// changes them.
struct Pen {
    int fg = NotPc, bg = NotPc;
    bool blink = false;
};

void ApplySgr(std::string_view params, Pen& pen) {
    std::vector<int> p;
    int value = 0;
    bool any = false;
    for (const char ch : params) {
        if (ch >= '0' && ch <= '9') {
            value = value * 10 + (ch - '0');
            any = true;
        } else if (ch == ';' || ch == ':') {
            p.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    // Runs for empty params too, so a bare ESC [ m gives a single 0 and resets the pen.
    p.push_back(any ? value : 0);
    for (std::size_t k = 0; k < p.size(); ++k) {
        const int code = p[k];
        if (code == 0) pen = Pen{};
        else if (code == 5 || code == 6) pen.blink = true;
        else if (code == 25) pen.blink = false;
        else if (code == 39) pen.fg = NotPc;
        else if (code == 49) pen.bg = NotPc;
        else if ((code == 38 || code == 48) && k + 1 < p.size()) {
            // The operands must be skipped along with the code: in 38;5;25 the 5 and 25 would
            // otherwise switch blinking on and off.
            int colour = NotPc;
            if (p[k + 1] == 5 && k + 2 < p.size()) {
                colour = PcColourOfXterm(p[k + 2]);
                k += 2;
            } else if (p[k + 1] == 2 && k + 4 < p.size()) {
                k += 4;  // true colour: the front end never sends it
            } else {
                // Also reached when 5 or 2 lacks its operands; the colour then becomes NotPc.
                ++k;
            }
            (code == 38 ? pen.fg : pen.bg) = colour;
        } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
            pen.fg = NotPc;  // the 16-colour path is not the one under test
        } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
            pen.bg = NotPc;
        }
    }
}

}  // namespace

const Cell& ScreenGrid::At(int column, int row) const {
    static const Cell outside{};
    // Without this, column 81 would read the first cell of the next row; instead Text gets blanks
    // past the edge.
    if (column < 1 || column > Columns || row < 1 || row > Rows) return outside;
    return cells_[static_cast<std::size_t>((row - 1) * Columns + (column - 1))];
}

std::string ScreenGrid::Text(int column, int row, int length) const {
    std::u32string out;
    for (int c = column; c < column + length; ++c) out += At(c, row).glyph;
    return Utf8(out);
}

std::string ScreenGrid::Dump() const {
    std::string out;
    for (int row = 1; row <= Rows; ++row) out += RowText(row) + "|\n";
    return out;
}

bool ScreenGrid::Shows(int column, int row, std::string_view text) const {
    // The length is counted in glyphs, as cells are: a three-byte character takes one column.
    const std::u32string wanted = Utf32(text);
    return Text(column, row, static_cast<int>(wanted.size())) == text;
}

ScreenGrid ScreenGrid::Parse(std::string_view capture) {
    ScreenGrid grid;
    Pen pen;
    int row = 1, column = 1;
    std::size_t i = 0;
    while (i < capture.size()) {
        const char ch = capture[i];
        if (ch == '\033') {
            // CSI ... final byte; only SGR ('m') changes the pen.
            if (i + 1 < capture.size() && capture[i + 1] == '[') {
                // If the capture ends before a final byte, i passes the end and the loop stops
                // with the pen unchanged.
                std::size_t end = i + 2;
                while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
                if (end < capture.size() && capture[end] == 'm') ApplySgr(capture.substr(i + 2, end - i - 2), pen);
                i = end + 1;
            } else if (i + 1 < capture.size() && (capture[i + 1] == '(' || capture[i + 1] == ')')) {
                i += 3;  // character set designation
            } else {
                i += 2;
            }
            continue;
        }
        if (ch == '\n') {
            ++row;
            column = 1;
            ++i;
            continue;
        }
        const char32_t glyph = NextCodePoint(capture, i);
        // Characters beyond the grid are still decoded and counted, but not stored, so a long line
        // cannot spill into the next row.
        if (row <= Rows && column <= Columns)
            grid.cells_[static_cast<std::size_t>((row - 1) * Columns + (column - 1))] = {glyph, pen.fg, pen.bg,
                                                                                         pen.blink};
        ++column;
    }
    return grid;
}

std::u32string Utf32(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) out += NextCodePoint(utf8, i);
    return out;
}

std::string Utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t cp : text) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // The reverse of NextCodePoint: 0x263A splits into 0x2, 0x18 and 0x3A, giving E2 98
            // BA.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace testing_support
