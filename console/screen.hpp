// SPDX-License-Identifier: GPL-2.0-or-later
// Screen frames, the hidden cursor and filtered keyboard input.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "console/io.hpp"
#include "console/pc_names.hpp"

namespace console {

// A set over the 256 key codes: code k is bit k mod 8 of byte k div 8.
class CharSet {
public:
    constexpr CharSet() = default;
    constexpr CharSet(std::initializer_list<std::uint8_t> codes) {
        for (std::uint8_t code : codes) Add(code);
    }
    static constexpr CharSet Range(int first, int last) {
        CharSet set;
        for (int code = first; code <= last; ++code) set.Add(static_cast<std::uint8_t>(code));
        return set;
    }
    constexpr CharSet& Add(std::uint8_t code) {
        bits_[code / 8] = static_cast<std::uint8_t>(bits_[code / 8] | (1u << (code % 8)));
        return *this;
    }
    constexpr CharSet operator+(const CharSet& other) const {
        CharSet out = *this;
        for (std::size_t i = 0; i < bits_.size(); ++i)
            out.bits_[i] = static_cast<std::uint8_t>(bits_[i] | other.bits_[i]);
        return out;
    }
    constexpr bool Contains(std::uint8_t code) const { return (bits_[code / 8] >> (code % 8)) & 1u; }
    constexpr bool Shares(const CharSet& other) const {
        for (std::size_t i = 0; i < bits_.size(); ++i)
            if (bits_[i] & other.bits_[i]) return true;
        return false;
    }

private:
    std::array<std::uint8_t, 32> bits_{};
};

inline constexpr CharSet ExtendedKeys{Key::F1, Key::Home, Key::Up,   Key::PgUp, Key::Left, Key::Right,
                                      Key::End, Key::Down, Key::PgDn, Key::Ins,  Key::Del};
inline constexpr CharSet NameStartKeys = CharSet::Range(33, 173);
inline constexpr CharSet NameKeys = CharSet{Key::Backspace, Key::Enter} + CharSet::Range(32, 173);
inline constexpr CharSet DigitKeys = CharSet::Range('0', '9');
inline constexpr CharSet DigitEditKeys = CharSet{Key::Backspace, Key::Enter} + DigitKeys;
inline constexpr CharSet TitleScreenKeys = CharSet{Key::Enter, Key::Esc, Key::Space} + CharSet::Range('0', '}');
inline constexpr CharSet ResetMenuKeys{'1', '2', '3', '4', '9'};

// A name as the score files store it: a length byte and up to 255 PC codes.
struct ShortString {
    std::uint8_t Length = 0;
    std::array<std::uint8_t, 255> Chars{};

    platform::PcText View() const {
        return platform::PcText(reinterpret_cast<const char*>(Chars.data()), Length);
    }
    void Assign(platform::PcText text);
};

inline constexpr platform::PcText DefaultPlayerName = "Jan Klaasen";

// 80 x 25 character codes read back from the screen buffer, indexed by
// column 1-80 and row 1-25.
class ScreenSnapshot {
public:
    std::uint16_t& At(int column, int row) { return cells_[Index(column, row)]; }
    std::uint16_t At(int column, int row) const { return cells_[Index(column, row)]; }

private:
    static std::size_t Index(int column, int row) {
        return static_cast<std::size_t>((row - 1) * 80 + (column - 1));
    }
    std::array<std::uint16_t, 80 * 25> cells_{};
};

// Byte offset of a cell's character in the screen buffer (absolute, 1-based).
constexpr std::uint16_t TextCellOffset(std::int16_t column, std::int16_t row) {
    return static_cast<std::uint16_t>((row - 1) * 160 + (column - 1) * 2);
}

// Double-line frame written straight into the buffer: characters only, the
// cursor does not move and nothing scrolls. Absolute positions.
void DrawDoubleFrame(Io& io, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
// Single-line frame through the console in the current colours;
// window-relative; the cursor ends where it was.
void DrawSingleFrame(Io& io, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
// Parks the cursor on a solid block of blockColour, then sets textColour.
void CoverCursor(Io& io, std::uint8_t blockColour, std::uint8_t textColour);

// Waits for a key in `allowed`; Esc (when not allowed) sets QuitRequested
// and returns at once. Refused keys beep at 500 Hz when SoundOn is 1.
std::uint8_t ReadAllowedKey(Io& io, const CharSet& allowed);
// A name of 1 to 16 characters typed at the cursor.
void ReadName(Io& io, ShortString& name);
// 1 to `width` digits typed at the cursor; Esc leaves value as it was.
void ReadNumber(Io& io, std::int16_t width, std::int16_t& value);

}  // namespace console
