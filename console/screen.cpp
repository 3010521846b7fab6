// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/screen.hpp"

#include "console/timing.hpp"

namespace console {

// Draws frames and reads typed names and numbers through the machine, console and state held in
// Io. Both line editors take their first key from ReadAllowedKey and then hand over to EditLine,
// which calls back into them to store, drop and redraw characters. Esc travels through the shared
// QuitRequested flag: ReadAllowedKey clears it on entry, so a caller has to look at it before the
// next key is read.
void ShortString::Assign(platform::PcText text) {
    // Longer text is cut at 255, the most the length byte can count. Chars past the new Length
    // keep their old contents.
    Length = static_cast<std::uint8_t>(text.size() < Chars.size() ? text.size() : Chars.size());
    for (std::size_t i = 0; i < Length; ++i) Chars[i] = static_cast<std::uint8_t>(text[i]);
}

namespace {

// The eight writes of a frame, in their order; `put` writes one character.
template <class Put>
void DrawFrame(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b, const std::uint8_t (&glyph)[6],
               Put put) {
    enum { TopLeft, Horizontal, TopRight, Vertical, BottomLeft, BottomRight };
    put(l, t, glyph[TopLeft]);
    // The run goes one cell too far, onto the corner, which the next write replaces: with l = 1
    // and r = 4 it fills columns 2, 3 and 4, then TopRight takes column 4. The sides and the
    // bottom row overlap the lower corners in the same way, so the order of writes matters.
    for (int i = 1; i <= r - l; ++i) put(l + i, t, glyph[Horizontal]);
    put(r, t, glyph[TopRight]);
    for (int i = 1; i <= b - t; ++i) put(l, t + i, glyph[Vertical]);
    for (int i = 1; i <= b - t; ++i) put(r, t + i, glyph[Vertical]);
    put(l, b, glyph[BottomLeft]);
    for (int i = 1; i <= r - l; ++i) put(l + i, b, glyph[Horizontal]);
    put(r, b, glyph[BottomRight]);
}

}  // namespace

void DrawDoubleFrame(Io& io, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    static constexpr std::uint8_t Glyphs[6] = {Glyph(U'╔'), Glyph(U'═'), Glyph(U'╗'),
                                               Glyph(U'║'), Glyph(U'╚'), Glyph(U'╝')};
    auto& screen = io.pc.Screen();
    DrawFrame(left, top, right, bottom, Glyphs, [&](int column, int row, std::uint8_t ch) {
        screen.Poke(TextCellOffset(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)), ch);
    });
}

void DrawSingleFrame(Io& io, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    static constexpr std::uint8_t Glyphs[6] = {Glyph(U'┌'), Glyph(U'─'), Glyph(U'┐'),
                                               Glyph(U'│'), Glyph(U'└'), Glyph(U'┘')};
    // Every write through the console moves the cursor, so its place is kept here for the end.
    const int x = io.con.WhereX(), y = io.con.WhereY();
    DrawFrame(left, top, right, bottom, Glyphs, [&](int column, int row, std::uint8_t ch) {
        io.con.GotoXY(column, row);
        io.con.Write(ch);
    });
    io.con.GotoXY(x, y);
}

void CoverCursor(Io& io, std::uint8_t blockColour, std::uint8_t textColour) {
    io.con.TextColor(blockColour);
    const int x = io.con.WhereX(), y = io.con.WhereY();
    io.con.Write(FullBlock);
    // Writing the block moved the cursor on; going back puts it on the block, so the next
    // character written replaces it.
    io.con.GotoXY(x, y);
    io.con.TextColor(textColour);
}

std::uint8_t ReadAllowedKey(Io& io, const CharSet& allowed) {
    const CharSet set = allowed;
    io.state.QuitRequested = 0;
    // A set without extended keys, such as DigitKeys, leaves the prefix and its scan code as two
    // separate codes, each tested and refused by itself.
    const bool extended = set.Shares(ExtendedKeys);
    for (;;) {
        std::uint8_t code = io.pc.ReadKey();
        if (extended && code == Key::Extended) code = io.pc.ReadKey();
        // A set that contains Esc gets it as an ordinary key, with QuitRequested still 0.
        if (code == Key::Esc && !set.Contains(Key::Esc)) {
            io.state.QuitRequested = 1;
            return code;
        }
        if (set.Contains(code)) return code;
        if (io.state.SoundOn == 1) {
            io.pc.Sound(500);
            io.pc.Delay(20);
            io.pc.NoSound();
        }
    }
}

namespace {

// The loop both line editors share, after the first character: keys from
// `keys()` until Enter with at least one character. A character is taken
// while fewer than `limit` are; Backspace takes the last back and `redraw`
// shows the field again. False when Esc ended it.
template <class Keys, class Add, class Remove, class Redraw>
bool EditLine(Io& io, int limit, Keys keys, Add add, Remove remove, Redraw redraw) {
    // The caller has already stored and shown the first character. With a limit of 16, 15 more are
    // taken; further ones are dropped without a beep.
    int count = 1;
    for (;;) {
        // The set is asked for anew each time, since it may depend on how much is left in the
        // field.
        const std::uint8_t key = ReadAllowedKey(io, keys());
        if (io.state.QuitRequested == 1) return false;
        if (key != Key::Enter && key != Key::Backspace && count < limit) {
            add(key);
            ++count;
            io.con.Write(key);
        }
        if (key == Key::Backspace && count > 0) {
            // The character must go before the redraw, which shows what the caller still holds.
            remove();
            redraw();
            --count;
        }
        if (key == Key::Enter && count > 0) return true;
    }
}

// Blanks `cells` cells at (x, y) and puts the cursor back there.
void BlankField(Io& io, int x, int y, int cells) {
    io.con.GotoXY(x, y);
    for (int i = 0; i < cells; ++i) io.con.Write(std::uint8_t{' '});
    io.con.GotoXY(x, y);
}

}  // namespace

void ReadName(Io& io, ShortString& name) {
    ShortString w;
    // The default name is the result only when Esc is the very first key.
    w.Assign(DefaultPlayerName);
    const int startX = io.con.WhereX(), startY = io.con.WhereY();

    const std::uint8_t key = ReadAllowedKey(io, NameStartKeys);
    if (io.state.QuitRequested == 1) {
        name = w;
        return;
    }
    w.Length = 1;
    w.Chars[0] = key;
    io.con.Write(key);

    // Esc keeps what was typed.
    EditLine(
        io, 16, [] { return NameKeys; }, [&](std::uint8_t ch) { w.Chars[w.Length++] = ch; },
        [&] { --w.Length; },
        [&] {
            BlankField(io, startX, startY, 18);
            io.con.Write(w.View());
        });
    name = w;
}

void ReadNumber(Io& io, std::int16_t width, std::int16_t& value) {
    // Must come before ReadAllowedKey, which would clear the flag: after an Esc in one field, the
    // number fields that follow are passed over.
    if (io.state.QuitRequested == 1) return;
    const int startX = io.con.WhereX(), startY = io.con.WhereY();
    io.con.GotoXY(startX, startY);

    const std::uint8_t key = ReadAllowedKey(io, DigitKeys);
    if (io.state.QuitRequested == 1) return;
    std::uint8_t digits[3] = {key, 0, 0};
    int length = 1;
    io.con.Write(key);

    const bool entered = EditLine(
        io, width, [&] { return length == 0 ? DigitKeys : DigitEditKeys; },
        [&](std::uint8_t ch) {
            // Keeps a width above 3 from writing past the array.
            if (length < 3) digits[length++] = ch;
        },
        [&] { --length; },
        [&] {
            BlankField(io, startX, startY, width == 3 ? 4 : width == 2 ? 2 : 0);
            for (int i = 0; i < length; ++i) io.con.Write(digits[i]);
        });
    if (!entered) return;
    int number = 0;
    // Digits 4, 0, 7 give 4, 40, 407. Three digits reach at most 999, which fits the 16-bit value.
    for (int i = 0; i < length; ++i) number = number * 10 + (digits[i] - '0');
    value = static_cast<std::int16_t>(number);
}

}  // namespace console
