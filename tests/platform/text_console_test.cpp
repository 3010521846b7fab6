// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "support/scripted_pc.hpp"

using namespace platform::literals;

// The source text holds these seven characters as 20 UTF-8 bytes, six of three bytes and é of two,
// so a size of 7 shows that the literal turns a whole character into one PC code.
TEST(TextConsolePcText, LiteralsBecomePcCodes) {
    constexpr auto text = "░▒▓█☼→é"_pc;
    // Must stop the test on failure: the loop below runs to text.size() and would read past the
    // seven expected codes if the text came out longer.
    ASSERT_EQ(text.size(), 7u);
    const std::uint8_t expected[] = {176, 177, 178, 219, 15, 26, 130};
    for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(platform::PcAt(text, i), expected[i]) << i;
}

namespace {

using testing_support::ScriptedPc;

// pc has to stay above con: members are initialised in this order, and con is a reference obtained
// from pc. GoogleTest builds a new fixture for each test, so no screen or cursor state carries
// over.
struct TextConsole : ::testing::Test {
    ScriptedPc pc;
    platform::TextConsole& con = pc.Console();
};

TEST_F(TextConsole, WindowHomesTheCursorAndBadWindowsAreIgnored) {
    con.GotoXY(5, 5);
    con.Window(11, 6, 30, 15);
    EXPECT_EQ(con.WhereX(), 1);
    EXPECT_EQ(con.WhereY(), 1);
    EXPECT_EQ(con.CursorColumn(), 11);
    EXPECT_EQ(con.CursorRow(), 6);
    // Moves the cursor off home, so that a refused window which still homed it would show up as
    // (1, 1) instead of (3, 2).
    con.GotoXY(3, 2);
    struct Bad {
        int l, t, r, b;
    };
    // One rule is broken at a time: left 0, top 0, right past 80, bottom past 25, left beyond
    // right, top beyond bottom.
    for (const Bad w : {Bad{0, 1, 80, 25}, Bad{1, 0, 80, 25}, Bad{1, 1, 81, 25}, Bad{1, 1, 80, 26},
                        Bad{20, 1, 19, 25}, Bad{1, 10, 80, 9}}) {
        con.Window(w.l, w.t, w.r, w.b);
        EXPECT_EQ(con.WindowLeft(), 11) << w.l << "," << w.t << "," << w.r << "," << w.b;
        EXPECT_EQ(con.WindowBottom(), 15);
        EXPECT_EQ(con.WhereX(), 3);  // not homed either
        EXPECT_EQ(con.WhereY(), 2);
    }
    con.Window(7, 7, 7, 7);  // one cell is a window
    EXPECT_EQ(con.CursorColumn(), 7);
}

TEST_F(TextConsole, PositionsOutsideTheWindowAreIgnored) {
    con.Window(11, 6, 30, 15);
    // The window is 20 wide and 10 high, so this is its last valid position: column 11 + 20 - 1 =
    // 30, row 6 + 10 - 1 = 15.
    con.GotoXY(20, 10);
    EXPECT_EQ(con.CursorColumn(), 30);
    EXPECT_EQ(con.CursorRow(), 15);
    struct Pos {
        int x, y;
    };
    // Ignored means not clamped either: clamping (21, 1) would give (20, 1), and the row check
    // would catch it.
    for (const Pos p : {Pos{0, 1}, Pos{1, 0}, Pos{21, 1}, Pos{1, 11}, Pos{-3, -3}}) {
        con.GotoXY(p.x, p.y);
        EXPECT_EQ(con.WhereX(), 20) << p.x << "," << p.y;
        EXPECT_EQ(con.WhereY(), 10) << p.x << "," << p.y;
    }
}

TEST_F(TextConsole, WritesWrapAtTheRightEdgeAndScrollOnTheBottomRightCell) {
    con.Window(11, 6, 15, 8);  // 5 x 3
    con.TextColor(14);
    con.TextBackground(1);
    con.Write("ABCDEFG"_pc);
    EXPECT_EQ(pc.Text(11, 6, 5), "ABCDE");
    EXPECT_EQ(pc.Text(11, 7, 5), "FG   ");
    EXPECT_EQ(con.WhereX(), 3);
    EXPECT_EQ(con.WhereY(), 2);

    // HIJ fills the second row and KLMNO the third. Writing O scrolls at once, without waiting for
    // another character, so ABCDE is gone and the cursor stands at the start of a blank last row.
    con.Write("HIJKLMNO"_pc);  // O is the bottom-right cell
    EXPECT_EQ(pc.Text(11, 6, 5), "FGHIJ");
    EXPECT_EQ(pc.Text(11, 7, 5), "KLMNO");
    EXPECT_EQ(pc.Text(11, 8, 5), "     ");
    EXPECT_EQ(pc.Attr(11, 8), 0x1E);  // the new line in the current attribute
    EXPECT_EQ(pc.Attr(15, 8), 0x1E);
    EXPECT_EQ(con.WhereX(), 1);
    EXPECT_EQ(con.WhereY(), 3);
    EXPECT_EQ(pc.Text(10, 6, 1), " ");  // outside untouched
    EXPECT_EQ(pc.Attr(16, 8), 0x07);

    // Follows on from the scroll: the cursor is at (1, 3) of the window, which is screen column
    // 11, row 8.
    con.Write(-305L);
    EXPECT_EQ(pc.Text(11, 8, 5), "-305 ");
    con.GotoXY(1, 1);
    con.Write(0);
    EXPECT_EQ(pc.Text(11, 6, 2), "0G");
}

TEST_F(TextConsole, ColourAndBackgroundMakeTheAttribute) {
    struct Case {
        int colour, background;
        std::uint8_t attr;
    };
    // Colour sits in the low four bits, background in the next three and blink in the top bit: 14
    // + 128 on 1 gives 128 + 16 + 14 = 0x9E.
    const Case cases[] = {
        {7, 0, 0x07},      {15, 7, 0x7F},  {14 + 128, 1, 0x9E},  // blink
        {4, 9, 0x14},      // background 0-7: 9 is 1
        {16 + 3, 0, 0x03}, // above 15 and not blink: the low four bits
        {128, 4, 0xC0},
    };
    for (const auto& c : cases) {
        con.TextColor(c.colour);
        con.TextBackground(c.background);
        EXPECT_EQ(con.TextAttr(), c.attr) << c.colour << "/" << c.background;
        // Setting the background keeps colour and blink, and the other way round.
        con.TextBackground(c.background);
        con.TextColor(c.colour);
        EXPECT_EQ(con.TextAttr(), c.attr) << c.colour << "/" << c.background;
    }
}

TEST_F(TextConsole, ClearScreenFillsOnlyTheWindowWithTheCurrentAttribute) {
    con.Write("X"_pc);
    con.Window(3, 3, 6, 4);
    con.TextBackground(4);
    con.TextColor(15);
    // Five characters in a window four wide leave text on both rows, so the clear has something to
    // remove and a cursor to bring home.
    con.Write("abcde"_pc);
    con.ClrScr();
    EXPECT_EQ(con.WhereX(), 1);
    EXPECT_EQ(con.WhereY(), 1);
    for (int row = 3; row <= 4; ++row)
        for (int column = 3; column <= 6; ++column) {
            EXPECT_EQ(pc.Char(column, row), ' ');
            EXPECT_EQ(pc.Attr(column, row), 0x4F);
        }
    EXPECT_EQ(pc.Attr(2, 3), 0x07);
    EXPECT_EQ(pc.Attr(7, 4), 0x07);
    EXPECT_EQ(pc.Text(1, 1, 1), "X");
}

TEST_F(TextConsole, ScreenBufferByOffsetAndReadBackSwitch) {
    platform::TextScreen& screen = pc.Screen();
    // A row takes 160 bytes and a cell two, character first, then attribute. Offset 160 * 2 + 4 *
    // 2 is therefore row 3, column 5, counting from 1.
    screen.Poke(160 * 2 + 4 * 2, 'Q');
    screen.Poke(160 * 2 + 4 * 2 + 1, 0x1E);
    EXPECT_EQ(pc.Char(5, 3), 'Q');
    EXPECT_EQ(pc.Attr(5, 3), 0x1E);
    EXPECT_EQ(screen.Peek(160 * 2 + 4 * 2), 'Q');
    const auto before = screen.Cells();
    screen.Poke(-1, 1);
    // 80 * 25 * 2 = 4000 is the first offset past the screen, as -1 is the last before it. Writes
    // there are dropped and a read gives 0.
    screen.Poke(4000, 1);
    EXPECT_EQ(screen.Cells(), before);
    EXPECT_EQ(screen.Peek(4000), 0);

    pc.SetScreenReadsBack(false);
    EXPECT_NE(screen.Peek(160 * 2 + 4 * 2), 'Q');
    EXPECT_EQ(pc.Char(5, 3), 'Q');  // the screen itself still shows it
}

TEST(TextConsoleHeadless, ClockSettingsAndHoldsAreDeterministic) {
    ScriptedPc pc;
    pc.SetTimeOfDay(23, 59, 59, 99);
    // 20 ms is two hundredths: .99 goes to .00 of the next day, then to .01.
    pc.Delay(20);
    auto t = pc.GetTime();
    EXPECT_EQ(t.Hour, 0);
    EXPECT_EQ(t.Minute, 0);
    EXPECT_EQ(t.Second, 0);
    EXPECT_EQ(t.Hundredths, 1);

    // An earlier time set late in a run is still a time of day.
    pc.AdvanceMs(5000);
    pc.SetTimeOfDay(0, 0, 1, 0);
    t = pc.GetTime();
    EXPECT_EQ(t.Hour, 0);
    EXPECT_EQ(t.Second, 1);

    pc.SetTimeOfDayAt(pc.NowMs() + 100, 9, 30, 0, 0);
    const double heldAt = pc.NowMs() + 300;
    pc.HoldAt(heldAt, 1000);
    // Runs 50 ms past the clock setting due at +100, hence 5 hundredths after 9:30.
    pc.Delay(150);
    t = pc.GetTime();
    EXPECT_EQ(t.Hour, 9);
    EXPECT_EQ(t.Minute, 30);
    EXPECT_EQ(t.Hundredths, 5);
    // A delay the hold falls into ends when the hold lets go.
    pc.Delay(200);
    EXPECT_DOUBLE_EQ(pc.NowMs(), heldAt + 1000);

    // Keys scripted for later arrive then; a read waits for them.
    pc.PushKeysAt(pc.NowMs() + 50, {'a'});
    EXPECT_FALSE(pc.KeyPressed());
    EXPECT_EQ(pc.ReadKey(), 'a');
    // True means the body ran out of script, here a read with no key left; a body that returns by
    // itself gives false.
    EXPECT_TRUE(platform::RunUntilScriptEnded([&] { pc.ReadKey(); }));
    EXPECT_FALSE(platform::RunUntilScriptEnded([] {}));
}

}  // namespace
