// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host: the core on a real terminal.
//
// The bytes that draw each PC glyph on a terminal.
//
// UTF-8 terminals get the glyphs' Unicode forms. A terminal whose locale names
// another character set gets, glyph by glyph, that set's own character where
// it has one (Latin-1 letters, say), else the terminal's line-drawing set
// (terminfo acsc, entered and left around the one cell so no state carries
// over), else a plain ASCII stand-in.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

struct Glyph {
    char bytes[15];
    std::uint8_t length = 0;
};
using GlyphTable = std::array<Glyph, 256>;

const GlyphTable& Utf8Glyphs();

// UTF-8, and C/POSIX (ASCII: "ANSI_X3.4-1968"), which is taken as UTF-8 as
// ever, since such a locale mostly means none was set up.
bool DrawsInUtf8(std::string_view codeset);

// The table for a terminal of `codeset` (nl_langinfo's name). acsc, smacs and
// rmacs may be null: no line-drawing set.
GlyphTable GlyphsFor(const char* codeset, const char* acsc, const char* smacs, const char* rmacs);

}  // namespace platform
