// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "support/scripted_pc.hpp"
#include "support/expect_screen.hpp"

namespace {

using testing_support::ScriptedPc;
using testing_support::ExpectScreen;

// Checks the text-screen drawing routines and the keyboard input routines by running them on a
// scripted machine and reading back what they left there. A test places a window, colours, a
// cursor or queued key codes on the machine, calls a routine through the Io object, then compares
// cells, attributes, cursor position, recorded tones and unread keys. The Io is built from the
// machine and the state, so both are declared before it, and a state field set later in a test
// still reaches the routine. The table-driven input tests build a new machine, state and Io for
// each case, so keys and tones can't leak from one case into the next.
struct Screen : ::testing::Test {
    ScriptedPc pc;
    console::ToolkitState state;
    console::Io io{pc, state};

    // Paints every cell with its own attribute, so a stray attribute write shows.
    void PaintAttributes() {
        // Values wrap at 256, but neighbours still differ: one column to the right adds 1 and one
        // row down adds 80. Cell (1,1) gets 81 and cell (80,25) gets 2080 & 0xFF = 32, so a
        // scrolled line shows as a shift of 80.
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                pc.Screen().SetCell(column, row, '.', static_cast<std::uint8_t>((row * 80 + column) & 0xFF));
    }
};

TEST(ScreenOffset, TextCellOffsetOfCorners) {
    struct Case {
        std::int16_t column, row;
        std::uint16_t offset;
    };
    // Columns and rows count from 1 and a cell takes two bytes, so a row is 160 bytes. For column
    // 41, row 13 that is 12 * 160 = 1920 plus 40 * 2 = 80.
    constexpr Case cases[] = {{1, 1, 0}, {80, 1, 158}, {1, 2, 160}, {80, 25, 3998}, {41, 13, 1920 + 80}};
    for (const auto& c : cases) EXPECT_EQ(console::TextCellOffset(c.column, c.row), c.offset) << c.column;
}

TEST_F(Screen, DoubleFrameOnWholeScreenWritesCharactersOnlyAndNeverScrolls) {
    PaintAttributes();
    // The small window and the odd cursor position are there to be ignored: the frame must land on
    // whole-screen coordinates and leave the cursor, which is read relative to this window, at
    // 3,4.
    pc.Console().Window(5, 5, 20, 10);
    pc.Console().GotoXY(3, 4);
    console::DrawDoubleFrame(io, 1, 1, 80, 25);

    // ASSERT ends the test at the first wrong cell; EXPECT could report up to 2000 of them.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(pc.Attr(column, row), (row * 80 + column) & 0xFF) << column << "," << row;
    EXPECT_EQ(pc.Char(1, 1), 201);
    EXPECT_EQ(pc.Char(80, 1), 187);
    EXPECT_EQ(pc.Char(1, 25), 200);
    EXPECT_EQ(pc.Char(80, 25), 188);
    EXPECT_EQ(pc.Text(2, 1, 3), "═══");
    EXPECT_EQ(pc.Text(2, 25, 3), "═══");
    EXPECT_EQ(pc.Text(1, 12, 1), "║");
    EXPECT_EQ(pc.Text(80, 12, 1), "║");
    EXPECT_EQ(pc.Char(2, 2), '.');  // nothing moved up
    EXPECT_EQ(pc.Console().WhereX(), 3);
    EXPECT_EQ(pc.Console().WhereY(), 4);
}

// The order of drawing decides what remains when edges coincide or cross, so these pictures pin
// that order as well as the loop bounds.
TEST_F(Screen, DoubleFrameDegenerateShapes) {
    // left = right: corners overwrite each other, one column of ║ between.
    console::DrawDoubleFrame(io, 5, 3, 5, 6);
    // The two numbers after the picture are its top row and left column, the reverse of the
    // column-first order in the draw call. The picture starts at column 4, so its leading blank
    // also checks the cell left of the frame. The right-hand corners survive because they are
    // written after the left-hand ones.
    ExpectScreen(pc, R"(
 ╗
 ║
 ║
 ╝)", 3, 4);

    // right < left: the edge loops write nothing, only the corners and sides.
    console::DrawDoubleFrame(io, 30, 10, 28, 12);
    // Column 28 gets the right-hand pieces and column 30 the left-hand ones, so the frame stands
    // inside out with column 29 blank.
    ExpectScreen(pc, R"(
╗ ╔
║ ║
╝ ╚)", 10, 28);

    // bottom < top: no sides.
    console::DrawDoubleFrame(io, 40, 20, 43, 19);
    // The top edge stays on row 20 and the bottom edge on row 19, so the bottom edge appears above
    // the top one.
    ExpectScreen(pc, R"(
╚══╝
╔══╗)", 19, 40);
    // The row below both edges must stay blank, which would catch a side loop that ran on past the
    // bottom.
    EXPECT_EQ(pc.Text(40, 21, 4), "    ");
}

TEST_F(Screen, SingleFrameGoesThroughTheConsoleAndPutsTheCursorBack) {
    pc.Console().Window(11, 6, 30, 15);
    pc.Console().TextColor(14);
    pc.Console().TextBackground(1);
    pc.Console().GotoXY(7, 8);
    // These coordinates are relative to the window, unlike those of the double frame: column 2,
    // row 2 in a window starting at 11,6 is screen cell 12,7.
    console::DrawSingleFrame(io, 2, 2, 5, 4);
    EXPECT_EQ(pc.Text(12, 7, 4), "┌──┐");
    EXPECT_EQ(pc.Text(12, 8, 4), "│  │");
    EXPECT_EQ(pc.Text(12, 9, 4), "└──┘");
    // Background 1 in the high half and text colour 14 in the low half give 0x1E, so the frame
    // takes the console's current colours.
    EXPECT_EQ(pc.Attr(12, 7), 0x1E);
    EXPECT_EQ(pc.Attr(15, 9), 0x1E);
    EXPECT_EQ(pc.Attr(13, 8), 0x07);  // inside untouched
    EXPECT_EQ(pc.Console().WhereX(), 7);
    EXPECT_EQ(pc.Console().WhereY(), 8);
}

TEST_F(Screen, SingleFrameOnTheWindowsBottomRightCellScrollsIt) {
    pc.Console().Window(11, 6, 30, 15);
    pc.Console().TextBackground(2);
    pc.Console().GotoXY(4, 4);
    // The window is 20 columns by 10 rows, so this frame fills it exactly and its last cell is the
    // one that scrolls.
    console::DrawSingleFrame(io, 1, 1, 20, 10);
    // Every write into the bottom-right cell (the right side's last ║, the
    // bottom edge's last ─ and the corner) scrolls: the top line is gone and
    // blank lines in the current colours came in.
    EXPECT_EQ(pc.Text(11, 6, 20), "│                  │");
    // The bottom edge was written on row 15 and then moved up twice, by its own last character and
    // by the corner. The corner moved up once, so the two end on rows 13 and 14.
    EXPECT_EQ(pc.Text(11, 13, 20), "└───────────────────");
    EXPECT_EQ(pc.Text(11, 14, 20), std::string(19, ' ') + "┘");
    EXPECT_EQ(pc.Text(11, 15, 20), std::string(20, ' '));
    EXPECT_EQ(pc.Attr(11, 15), 0x27);
    EXPECT_EQ(pc.Attr(30, 15), 0x27);
    EXPECT_EQ(pc.Text(10, 14, 1), " ");  // outside the window untouched
    EXPECT_EQ(pc.Attr(10, 15), 0x07);
    // The cursor returns to its saved position in the window; it does not follow the text that
    // scrolled up.
    EXPECT_EQ(pc.Console().WhereX(), 4);
    EXPECT_EQ(pc.Console().WhereY(), 4);
}

TEST_F(Screen, CoverCursorParksOnABlockOfTheGivenColour) {
    pc.Console().TextBackground(0);
    pc.Console().TextColor(15);
    pc.Console().GotoXY(10, 3);
    // The first number is the colour of the block and the second is the text colour left set
    // afterwards.
    console::CoverCursor(io, 0, 0);
    EXPECT_EQ(pc.Char(10, 3), 219);
    EXPECT_EQ(pc.Attr(10, 3), 0x00);
    EXPECT_EQ(pc.Console().WhereX(), 10);
    EXPECT_EQ(pc.Console().WhereY(), 3);
    // The cursor was put back onto the block, so this letter replaces it and moves the cursor on
    // to column 11, where the next call draws.
    pc.Console().Write(std::uint8_t{'A'});
    EXPECT_EQ(pc.Char(10, 3), 'A');
    EXPECT_EQ(pc.Attr(10, 3), 0x00);  // black, as the colour was not set again

    pc.Console().TextBackground(1);
    console::CoverCursor(io, 1, 14);
    // The block takes text colour 1 on the current background 1, so it can't be told from the
    // background; the call then leaves text colour 14, giving 0x1E.
    EXPECT_EQ(pc.Attr(11, 3), 0x11);
    EXPECT_EQ(pc.Console().TextAttr(), 0x1E);
}

// ReadAllowedKey: what it returns, whether Esc became the quit request, how
// many refusal beeps sounded and how many codes it left unread.
struct KeyCase {
    const char* name;
    const console::CharSet* set;
    std::vector<std::uint8_t> keys;
    // Goes into SoundOn, where the value must be exactly 1 for a beep: the cases with 0 and 2
    // expect silence.
    std::uint8_t sound;
    int result;  // -1: not looked at (quit)
    std::uint8_t quit;
    int beeps;
    std::size_t left;
};

TEST_F(Screen, ReadAllowedKeyCases) {
    using namespace console;
    // The sets differ in how they treat an extended key, which arrives as 0 and then a second
    // code. With DigitKeys and ResetMenuKeys the two codes are refused one by one, giving two
    // beeps. With TitleScreenKeys and NameKeys the pair counts as one key, judged by its second
    // code, so a refusal beeps once.
    const KeyCase cases[] = {
        {"digit", &DigitKeys, {'7'}, 1, 55, 0, 0, 0},
        {"refused letter", &DigitKeys, {'a', '7'}, 1, 55, 0, 1, 0},
        {"Up read as two codes", &DigitKeys, {0, 72, '7'}, 1, 55, 0, 2, 0},
        {"silent when sound is off", &DigitKeys, {'a', 0, 72, '7'}, 0, 55, 0, 0, 0},
        {"silent unless sound is 1", &DigitKeys, {'a', '7'}, 2, 55, 0, 0, 0},
        {"Esc requests quit", &DigitKeys, {27, '7'}, 1, -1, 1, 0, 1},
        {"Esc after a refusal", &DigitKeys, {'x', 27}, 1, -1, 1, 1, 0},
        {"Esc allowed", &TitleScreenKeys, {27}, 1, 27, 0, 0, 0},
        {"F2 by its second code", &TitleScreenKeys, {0, 60}, 1, 60, 0, 0, 0},
        {"Up types H", &NameKeys, {0, 72}, 1, 72, 0, 0, 0},
        {"refused extended key", &TitleScreenKeys, {0, 133, 13}, 1, 13, 0, 1, 0},
        {"second code allowed in one-code mode", &ResetMenuKeys, {0, 59, '9'}, 1, 57, 0, 2, 0},
        {"stops at the first allowed key", &ResetMenuKeys, {'1', '2'}, 1, 49, 0, 0, 1},
    };
    for (const auto& c : cases) {
        ScriptedPc machine;
        ToolkitState st;
        st.SoundOn = c.sound;
        st.QuitRequested = 1;  // cleared on entry
        Io local(machine, st);
        for (std::uint8_t key : c.keys) machine.PushKeys({key});
        const std::uint8_t got = ReadAllowedKey(local, *c.set);
        if (c.result >= 0) {
            EXPECT_EQ(got, c.result) << c.name;
        }
        // The flag went in as 1, so a 0 here proves that the call cleared it.
        EXPECT_EQ(st.QuitRequested, c.quit) << c.name;
        int beeps = 0;
        // Switching the speaker off is recorded as a tone of 0 Hz, so counting all tones would
        // count a beep twice.
        for (const auto& tone : machine.Tones()) beeps += tone.Hz == 500;
        EXPECT_EQ(beeps, c.beeps) << c.name;
        EXPECT_EQ(machine.KeysLeft(), c.left) << c.name;
    }
}

TEST_F(Screen, RefusalBeepIsTwentyMsAt500Hz) {
    state.SoundOn = 1;
    pc.PushKeys({'a', '1'});
    console::ReadAllowedKey(io, console::DigitKeys);
    // Must be an ASSERT, as the lines below index both entries.
    ASSERT_EQ(pc.Tones().size(), 2u);
    EXPECT_EQ(pc.Tones()[0].Hz, 500);
    EXPECT_EQ(pc.Tones()[1].Hz, 0);
    EXPECT_DOUBLE_EQ(pc.Tones()[1].AtMs - pc.Tones()[0].AtMs, 20);
}

// ReadName: keys typed, the name stored, the quit request, and the refusal
// beeps.
struct NameCase {
    const char* name;
    std::vector<std::uint8_t> keys;
    std::string expected;  // UTF-8
    std::uint8_t quit;
    int beeps;
};

std::string Utf8(const console::ShortString& s) {
    std::string out;
    // Goes by the stored length and converts one byte at a time; code 130, for example, becomes
    // the two-byte é.
    for (std::uint8_t i = 0; i < s.Length; ++i) platform::AppendUtf8(out, s.Chars[i]);
    return out;
}

TEST_F(Screen, ReadNameCases) {
    std::vector<std::uint8_t> twenty;
    // Types a to t and then Enter. The field holds sixteen characters, so q to t are read and
    // dropped without a beep.
    for (int i = 0; i < 20; ++i) twenty.push_back(static_cast<std::uint8_t>('a' + i));
    twenty.push_back(13);
    // The ban on a leading space and the default name on Esc apply while nothing has been typed
    // yet. Once a letter has been typed and erased, a space is accepted and Esc gives an empty
    // name.
    const NameCase cases[] = {
        {"Esc first gives the default", {27}, "Jan Klaasen", 1, 0},
        {"Esc after two letters", {'A', 'b', 27}, "Ab", 1, 0},
        {"Esc after erasing all", {'A', 8, 27}, "", 1, 0},
        {"space first is refused", {' ', 'A', 13}, "A", 0, 1},
        {"sixteen characters at most, silently", twenty, "abcdefghijklmnop", 0, 0},
        {"Enter on an empty field is ignored", {'A', 8, 13, 'B', 13}, "B", 0, 0},
        {"may begin with a space after erasing", {'A', 8, ' ', 'x', 13}, " x", 0, 0},
        {"Left types K", {0, 75, 'a', 0, 75, 13}, "KaK", 0, 0},
        {"accented letters", {130, 164, 13}, "éñ", 0, 0},
        {"Backspace then more", {'A', 'b', 'c', 8, 'd', 13}, "Abd", 0, 0},
        {"refused key beeps", {'A', 200, 13}, "A", 0, 1},
    };
    for (const auto& c : cases) {
        ScriptedPc machine;
        console::ToolkitState st;
        st.SoundOn = 1;
        console::Io local(machine, st);
        for (std::uint8_t key : c.keys) machine.PushKeys({key});
        console::ShortString name;
        // A leftover value shows that the name is replaced on each way out, including Esc on an
        // erased field.
        name.Assign("zzz");
        console::ReadName(local, name);
        EXPECT_EQ(Utf8(name), c.expected) << c.name;
        EXPECT_EQ(st.QuitRequested, c.quit) << c.name;
        int beeps = 0;
        for (const auto& tone : machine.Tones()) beeps += tone.Hz == 500;
        EXPECT_EQ(beeps, c.beeps) << c.name;
        EXPECT_EQ(machine.KeysLeft(), 0u) << c.name;
    }
}

TEST_F(Screen, ReadNameEchoesAndRedrawsTheFieldOnBackspace) {
    pc.Console().TextColor(14);
    pc.Console().TextBackground(1);
    // Fills the screen with dots, so cells that were blanked can be told from cells never written.
    PaintAttributes();
    pc.Console().GotoXY(5, 2);
    pc.PushText("Abc");
    pc.PushKeys({8, 13});
    console::ShortString name;
    console::ReadName(io, name);
    // 18 blanks from the start of the field, then the shortened name.
    EXPECT_EQ(pc.Text(5, 2, 19), "Ab" + std::string(16, ' ') + ".");
    EXPECT_EQ(pc.Attr(5, 2), 0x1E);
    EXPECT_EQ(pc.Attr(22, 2), 0x1E);
    EXPECT_EQ(pc.Console().WhereX(), 7);
    EXPECT_EQ(pc.Console().WhereY(), 2);
}

struct NumberCase {
    const char* name;
    std::int16_t width;
    std::vector<std::uint8_t> keys;
    std::int16_t expected;  // the value starts at -5
    int beeps;
};

TEST_F(Screen, ReadNumberCases) {
    // Digits beyond the width are dropped silently, while Enter or Backspace on an empty field
    // beeps and reading goes on. Here the two codes of an extended key are refused separately.
    const NumberCase cases[] = {
        {"two digits at most", 2, {'1', '2', '3', 13}, 12, 0},
        {"leading zero", 2, {'0', '7', 13}, 7, 0},
        {"Enter first beeps", 2, {13, '5', 13}, 5, 1},
        {"Backspace on an empty field beeps", 2, {'5', 8, 8, '3', 13}, 3, 1},
        {"Enter on an emptied field beeps", 2, {'5', 8, 13, '4', 13}, 4, 1},
        {"three digits", 3, {'1', '2', '3', '4', 13}, 123, 0},
        {"extended key is two refusals", 2, {0, 72, '9', 13}, 9, 2},
        {"Esc first keeps the value", 2, {27}, -5, 0},
        {"Esc after a digit keeps the value", 3, {'4', 27}, -5, 0},
        {"Backspace and retype", 3, {'1', '2', 8, '9', 13}, 19, 0},
    };
    for (const auto& c : cases) {
        ScriptedPc machine;
        console::ToolkitState st;
        st.SoundOn = 1;
        console::Io local(machine, st);
        for (std::uint8_t key : c.keys) machine.PushKeys({key});
        // No case types its way to -5, so finding it afterwards means that Esc left the caller's
        // variable alone.
        std::int16_t value = -5;
        console::ReadNumber(local, c.width, value);
        EXPECT_EQ(value, c.expected) << c.name;
        int beeps = 0;
        for (const auto& tone : machine.Tones()) beeps += tone.Hz == 500;
        EXPECT_EQ(beeps, c.beeps) << c.name;
        EXPECT_EQ(machine.KeysLeft(), 0u) << c.name;
    }
}

TEST_F(Screen, ReadNumberWithQuitAlreadyRequestedReadsNothing) {
    // Unlike ReadAllowedKey, which clears the request on entry, ReadNumber must see it and return
    // at once, with the value and all three queued codes untouched.
    state.QuitRequested = 1;
    pc.PushText("12\r");
    std::int16_t value = 8;
    console::ReadNumber(io, 2, value);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(pc.KeysLeft(), 3u);
}

TEST_F(Screen, ReadNumberBlanksByWidthOnBackspace) {
    PaintAttributes();
    pc.Console().GotoXY(10, 4);
    pc.PushKeys({'1', '2', 8, 13});
    std::int16_t value = 0;
    console::ReadNumber(io, 3, value);
    EXPECT_EQ(pc.Text(10, 4, 5), "1   .");  // four blanks, then the digit again

    pc.Console().GotoXY(10, 6);
    pc.PushKeys({'1', '2', 8, 13});
    console::ReadNumber(io, 2, value);
    // Width 2 blanks just columns 10 and 11, as the dot at 12 survives. Width 3 blanked four
    // cells, so the count is not simply the width plus one.
    EXPECT_EQ(pc.Text(10, 6, 3), "1 .");
    EXPECT_EQ(value, 1);
}

}  // namespace
