// SPDX-License-Identifier: GPL-2.0-or-later
// The seam: the PC as the programs see it, the one interface between the game
// and the hosts.
//
// Text in the PC character set (code page 437).
//
// Source files spell screen text as the glyphs the player sees; the `_pc`
// literal turns such UTF-8 text into PC codes at compile time, so a glyph the
// PC cannot show is a compile error rather than a wrong cell on the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// PC text: one byte per cell, the byte being the PC character code.
using PcText = std::string_view;

// The glyph of every PC code, control range included (as the PC's text mode
// shows them): 15 is ☼, 24-27 are ↑↓→←.
inline constexpr std::array<char32_t, 256> Cp437 = {
    U' ',    U'☺',    U'☻',    U'♥',    U'♦',    U'♣',    U'♠',    U'•',
    U'◘',    U'○',    U'◙',    U'♂',    U'♀',    U'♪',    U'♫',    U'☼',
    U'►',    U'◄',    U'↕',    U'‼',    U'¶',    U'§',    U'▬',    U'↨',
    U'↑',    U'↓',    U'→',    U'←',    U'∟',    U'↔',    U'▲',    U'▼',
    U' ',    U'!',    U'"',    U'#',    U'$',    U'%',    U'&',    U'\'',
    U'(',    U')',    U'*',    U'+',    U',',    U'-',    U'.',    U'/',
    U'0',    U'1',    U'2',    U'3',    U'4',    U'5',    U'6',    U'7',
    U'8',    U'9',    U':',    U';',    U'<',    U'=',    U'>',    U'?',
    U'@',    U'A',    U'B',    U'C',    U'D',    U'E',    U'F',    U'G',
    U'H',    U'I',    U'J',    U'K',    U'L',    U'M',    U'N',    U'O',
    U'P',    U'Q',    U'R',    U'S',    U'T',    U'U',    U'V',    U'W',
    U'X',    U'Y',    U'Z',    U'[',    U'\\',   U']',    U'^',    U'_',
    U'`',    U'a',    U'b',    U'c',    U'd',    U'e',    U'f',    U'g',
    U'h',    U'i',    U'j',    U'k',    U'l',    U'm',    U'n',    U'o',
    U'p',    U'q',    U'r',    U's',    U't',    U'u',    U'v',    U'w',
    U'x',    U'y',    U'z',    U'{',    U'|',    U'}',    U'~',    U'⌂',
    U'Ç',    U'ü',    U'é',    U'â',    U'ä',    U'à',    U'å',    U'ç',
    U'ê',    U'ë',    U'è',    U'ï',    U'î',    U'ì',    U'Ä',    U'Å',
    U'É',    U'æ',    U'Æ',    U'ô',    U'ö',    U'ò',    U'û',    U'ù',
    U'ÿ',    U'Ö',    U'Ü',    U'¢',    U'£',    U'¥',    U'₧',    U'ƒ',
    U'á',    U'í',    U'ó',    U'ú',    U'ñ',    U'Ñ',    U'ª',    U'º',
    U'¿',    U'⌐',    U'¬',    U'½',    U'¼',    U'¡',    U'«',    U'»',
    U'░',    U'▒',    U'▓',    U'│',    U'┤',    U'╡',    U'╢',    U'╖',
    U'╕',    U'╣',    U'║',    U'╗',    U'╝',    U'╜',    U'╛',    U'┐',
    U'└',    U'┴',    U'┬',    U'├',    U'─',    U'┼',    U'╞',    U'╟',
    U'╚',    U'╔',    U'╩',    U'╦',    U'╠',    U'═',    U'╬',    U'╧',
    U'╨',    U'╤',    U'╥',    U'╙',    U'╘',    U'╒',    U'╓',    U'╫',
    U'╪',    U'┘',    U'┌',    U'█',    U'▄',    U'▌',    U'▐',    U'▀',
    U'α',    U'ß',    U'Γ',    U'π',    U'Σ',    U'σ',    U'µ',    U'τ',
    U'Φ',    U'Θ',    U'Ω',    U'δ',    U'∞',    U'φ',    U'ε',    U'∩',
    U'≡',    U'±',    U'≥',    U'≤',    U'⌠',    U'⌡',    U'÷',    U'≈',
    U'°',    U'∙',    U'·',    U'√',    U'ⁿ',    U'²',    U'■',    U'\u00A0',
};

// The PC code of a Unicode character, or -1 when the PC has none. ASCII
// (control codes included) maps to itself; other characters are looked up in
// the upper half first, then among the control-range glyphs.
constexpr int PcCodeOf(char32_t ch) {
    if (ch < 0x80) return static_cast<int>(ch);
    for (int code = 128; code < 256; ++code)
        if (Cp437[static_cast<std::size_t>(code)] == ch) return code;
    for (int code = 1; code < 32; ++code)
        if (Cp437[static_cast<std::size_t>(code)] == ch) return code;
    if (ch == U'⌂') return 127;
    return -1;
}

namespace detail {

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    constexpr Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
};

template <std::size_t N>
struct PcBuffer {
    char chars[N]{};
    std::size_t size = 0;
};

// Decodes UTF-8 and converts to PC codes. Throwing makes a bad literal a
// compile-time error.
template <std::size_t N>
consteval PcBuffer<N> ToPc(const Utf8Literal<N>& text) {
    PcBuffer<N> out;
    std::size_t i = 0;
    const std::size_t end = N - 1;  // drop the terminating zero
    while (i < end) {
        const auto b0 = static_cast<unsigned char>(text.bytes[i]);
        char32_t ch = 0;
        std::size_t len = 1;
        if (b0 < 0x80) {
            ch = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            ch = b0 & 0x1F;
            len = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            ch = b0 & 0x0F;
            len = 3;
        } else if ((b0 & 0xF8) == 0xF0) {
            ch = b0 & 0x07;
            len = 4;
        } else {
            throw "invalid UTF-8 in PC text";
        }
        if (i + len > end) throw "truncated UTF-8 in PC text";
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(text.bytes[i + k]);
            if ((b & 0xC0) != 0x80) throw "invalid UTF-8 in PC text";
            ch = (ch << 6) | (b & 0x3F);
        }
        const int code = PcCodeOf(ch);
        if (code < 0) throw "character outside the PC character set";
        out.chars[out.size++] = static_cast<char>(code);
        i += len;
    }
    return out;
}

template <Utf8Literal S>
inline constexpr PcBuffer<sizeof(S.bytes)> PcStorage = ToPc(S);

}  // namespace detail

inline namespace literals {
// "░▒▓█"_pc is the PC text 176 177 178 219.
template <detail::Utf8Literal S>
constexpr PcText operator""_pc() {
    return PcText(detail::PcStorage<S>.chars, detail::PcStorage<S>.size);
}
}  // namespace literals

// The PC code at position i of a PC text.
constexpr std::uint8_t PcAt(PcText text, std::size_t i) {
    return static_cast<std::uint8_t>(text[i]);
}

// Appends the UTF-8 form of one PC code to out (for display and test output).
template <class String>
void AppendUtf8(String& out, std::uint8_t code) {
    const char32_t ch = Cp437[code];
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

}  // namespace platform
