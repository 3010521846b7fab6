// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/glyph_encoding.hpp"

#include <iconv.h>

#include <cstring>

#include "platform/seam/pc_text.hpp"

namespace platform {

namespace {

// Builds tables that give, for each of the 256 PC character codes, the bytes that draw it.
// GlyphsFor hands UTF-8 terminals the shared table made with Utf8Of; for other codesets it tries
// three sources per code in a fixed order. Converter looks for a single byte of the codeset,
// LineDrawingOf names letters to look up in acsc, and AsciiOf answers for whatever is left, so no
// entry ends up empty.
Glyph Utf8Of(char32_t ch) {
    Glyph g;
    if (ch < 0x80) {
        g.bytes[0] = static_cast<char>(ch);
        g.length = 1;
    } else if (ch < 0x800) {
        // For example U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
        g.bytes[0] = static_cast<char>(0xC0 | (ch >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (ch & 0x3F));
        g.length = 2;
    } else {
        // Three bytes are the longest form made here, so ch must not exceed U+FFFF. U+2500 gives
        // E2 94 80.
        g.bytes[0] = static_cast<char>(0xE0 | (ch >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (ch & 0x3F));
        g.length = 3;
    }
    return g;
}

// The DEC line-drawing characters that may stand in for a PC code, best
// first; none for most. Double lines become single ones, half blocks the top
// or bottom scan line, and a full block the checkerboard where the terminal
// has no block (xterm).
const char* LineDrawingOf(std::uint8_t code) {
    switch (code) {
    case 179: case 186: return "x";
    case 180: case 181: case 182: case 185: return "u";
    case 183: case 184: case 187: case 191: return "k";
    case 188: case 189: case 190: case 217: return "j";
    case 192: case 200: case 211: case 212: return "m";
    case 193: case 202: case 207: case 208: return "v";
    case 194: case 203: case 209: case 210: return "w";
    case 195: case 198: case 199: case 204: return "t";
    case 196: case 205: return "q";
    case 197: case 206: case 215: case 216: return "n";
    case 201: case 213: case 214: case 218: return "l";
    // Two letters are two separate tries, not a pair: 'h' is used if acsc lists it, otherwise 'a'.
    case 176: return "ha";
    case 177: case 178: return "a";
    case 219: case 221: case 222: case 254: return "0a";
    case 220: return "s";
    case 223: return "o";
    case 4: return "`";
    case 7: case 249: case 250: return "~";
    case 24: case 30: return "-";
    case 25: case 31: return ".";
    case 26: case 16: return "+";
    case 27: case 17: return ",";
    case 227: return "{";
    case 241: return "g";
    case 242: return "z";
    case 243: return "y";
    case 248: return "f";
    default: return "";
    }
}

// What stands in where the terminal has neither the glyph nor a line drawing.
char AsciiOf(std::uint8_t code) {
    // Indexed by the code itself, so the order of the characters matters: code 16 gives '>' and
    // code 24 gives '^'. The assertion keeps every code below 32 inside the string.
    constexpr std::string_view Control = " oOv***o0o0MFdd*><|!PS_|^v><L-^v";
    static_assert(Control.size() == 32);
    if (code < 32) return Control[code];
    if (code < 127) return static_cast<char>(code);
    switch (code) {
    case 127: return '^';
    case 155: return 'c';
    case 156: return 'L';
    case 157: return 'Y';
    case 158: return 'P';
    case 159: return 'f';
    case 166: return 'a';
    case 167: return 'o';
    case 168: return '?';
    case 169: case 170: return '-';
    case 171: case 172: return '%';
    case 173: return '!';
    case 174: return '<';
    case 175: return '>';
    case 176: return ':';
    case 177: case 178: return '#';
    case 179: case 186: return '|';
    case 196: case 205: return '-';
    case 219: case 220: case 221: case 222: case 223: case 254: return '#';
    case 224: return 'a';
    case 225: return 'B';
    case 226: return 'G';
    case 227: return 'p';
    case 228: return 'S';
    case 229: return 's';
    case 230: return 'u';
    case 231: return 't';
    case 232: return 'F';
    case 233: return 'O';
    case 234: return 'O';
    case 235: return 'd';
    case 236: return '8';
    case 237: return 'f';
    case 238: return 'e';
    case 239: return 'n';
    case 240: return '=';
    case 241: return '+';
    case 242: return '>';
    case 243: return '<';
    case 244: return '(';
    case 245: return ')';
    case 246: return '/';
    case 247: return '~';
    case 248: return 'o';
    case 249: case 250: return '.';
    case 251: return 'v';
    case 252: return 'n';
    case 253: return '2';
    case 255: return ' ';
    default: break;
    }
    // This must stay after the switch: 179, 186, 196 and 205 have already returned '|' or '-', and
    // the rest of the range, such as the corner 218, becomes '+'.
    if (code >= 179 && code <= 218) return '+';  // the other box pieces
    // Letters with accents: the bare letter.
    constexpr std::string_view Letters = "CueaaaaceeeiiiAAEaAooouuyOU";  // 128-154
    static_assert(Letters.size() == 27);
    // Code 130 reads index 2, 'e'. The asserted length of 27 matches the range 128 to 154 exactly.
    if (code >= 128 && code <= 154) return Letters[code - 128];
    constexpr std::string_view More = "aiounN";  // 160-165
    if (code >= 160 && code <= 165) return More[code - 160];
    return '?';
}

// Owns one iconv descriptor from UTF-8 to the codeset; copying is deleted because two destructors
// would close the same descriptor. When iconv does not know the codeset, iconv_open returns -1,
// Byte then refuses every character, and GlyphsFor goes on to its other sources.
class Converter {
public:
    explicit Converter(const char* codeset) : cd_(iconv_open(codeset, "UTF-8")) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The one byte `ch` is in the codeset, or -1. Characters that take more
    // than a byte (multibyte sets) are refused: they may be drawn double width.
    int Byte(char32_t ch) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return -1;
        Glyph in = Utf8Of(ch);
        char out[8];
        char* inp = in.bytes;
        std::size_t inLeft = in.length;
        char* outp = out;
        std::size_t outLeft = sizeof out;
        // Puts the descriptor back in its initial state, so that an earlier character, converted
        // or failed, cannot affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        const std::size_t n = iconv(cd_, &inp, &inLeft, &outp, &outLeft);
        // A nonzero n is either the error value or a count of inexact conversions, and both are
        // refused. The last test demands exactly one output byte, which also rules out a character
        // that needs a shift sequence before it.
        if (n != 0 || inLeft != 0 || sizeof out - outLeft != 1) return -1;
        const auto byte = static_cast<unsigned char>(out[0]);
        // Never a control character for a printable glyph.
        if (byte < 0x20 || byte == 0x7F) return -1;
        return byte;
    }

private:
    iconv_t cd_;
};

}  // namespace

const GlyphTable& Utf8Glyphs() {
    // Built once, on the first call; later calls return a reference to the same table, which lives
    // until the program ends.
    static const GlyphTable table = [] {
        GlyphTable out{};
        for (std::size_t code = 0; code < 256; ++code) out[code] = Utf8Of(Cp437[code]);
        return out;
    }();
    return table;
}

bool DrawsInUtf8(std::string_view codeset) {
    return codeset == "UTF-8" || codeset == "utf-8" || codeset == "utf8" || codeset == "ANSI_X3.4-1968" ||
           codeset.empty();
}

GlyphTable GlyphsFor(const char* codeset, const char* acsc, const char* smacs, const char* rmacs) {
    // The null test must come first, because a string_view cannot be made from a null pointer.
    if (codeset == nullptr || DrawsInUtf8(codeset)) return Utf8Glyphs();
    Converter converter(codeset);
    // All three strings are needed: acsc to find the character, smacs to switch to the
    // line-drawing set and rmacs to switch back. One null turns the whole step off and keeps
    // strlen from being called on it.
    const bool lines = acsc != nullptr && smacs != nullptr && rmacs != nullptr;
    const std::size_t enter = lines ? std::strlen(smacs) : 0, leave = lines ? std::strlen(rmacs) : 0;
    GlyphTable out{};
    for (std::size_t code = 0; code < 256; ++code) {
        Glyph& g = out[code];
        const char32_t ch = Cp437[code];
        // Plain ASCII skips iconv. Codes below 32 do not take this shortcut whatever the table
        // holds for them; they go through Byte, which refuses control characters.
        const int byte = ch < 0x80 && code >= 32 ? static_cast<int>(ch) : converter.Byte(ch);
        if (byte >= 0) {
            g.bytes[0] = static_cast<char>(byte);
            g.length = 1;
            continue;
        }
        // acsc pairs each DEC character with the one this terminal uses for it.
        if (lines && enter + 1 + leave <= sizeof g.bytes) {
            // The outer loop walks the candidates in order of preference and stops once a glyph is
            // set; the inner one scans acsc in pairs and ignores an odd last character. Code 196
            // looks for 'q': with acsc "qqxx" and three-byte smacs and rmacs, the glyph is 3 + 1 +
            // 3 = 7 bytes. The size test above has made sure that it fits in the 15 bytes of a
            // Glyph.
            for (const char* dec = LineDrawingOf(static_cast<std::uint8_t>(code)); *dec != '\0' && g.length == 0; ++dec)
                for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) {
                    if (p[0] != *dec) continue;
                    std::memcpy(g.bytes, smacs, enter);
                    g.bytes[enter] = p[1];
                    std::memcpy(g.bytes + enter + 1, rmacs, leave);
                    g.length = static_cast<std::uint8_t>(enter + 1 + leave);
                    break;
                }
            if (g.length > 0) continue;
        }
        // AsciiOf gives one character for any code, so this last step cannot fail.
        g.bytes[0] = AsciiOf(static_cast<std::uint8_t>(code));
        g.length = 1;
    }
    return out;
}

}  // namespace platform
