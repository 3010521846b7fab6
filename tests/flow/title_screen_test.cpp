// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/io.hpp"
#include "game/flow/banner.hpp"
#include "game/flow/title_screen.hpp"
#include "support/scripted_pc.hpp"

namespace {

// Holds a machine, a state and a console for one title screen. The order of the members matters:
// io is built from pc and state, so it must stay declared after them.
struct TitleRun {
    explicit TitleRun(std::uint8_t language, bool readsBack = true) {
        state.Language = language;
        state.SoundOn = 1;
        pc.SetScreenReadsBack(readsBack);
    }
    // True when the screen was left waiting for more keys.
    bool Run() {
        // Both flags are passed as references into the same state object, so whatever the screen
        // writes to them can be read from state afterwards.
        return platform::RunUntilScriptEnded(
            [&] { game::TitleScreen(io, state, state.SoundOn, state.ScreenReadBackFailed); });
    }
    std::vector<testing_support::ToneEvent> Beeps() const { return pc.Tones(); }
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    console::Io io{pc, state};
};

// Turns the one-byte characters of the art into UTF-8, the form in which the scripted machine
// returns screen text. The cast keeps codes above 127 from becoming negative where char is signed.
std::string Utf8(platform::PcText text) {
    std::string out;
    for (char ch : text) platform::AppendUtf8(out, static_cast<std::uint8_t>(ch));
    return out;
}

std::string Repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

// Odd wall rows use LineD and even rows LineE. Each is 19 units of 4 cells plus a different 4-cell
// tail, 19 * 4 + 4 = 80 columns.
const std::string LineD = Repeat("─┘ ┌", 19) + "─┘  ";
const std::string LineE = Repeat(" ┌─┘", 19) + " ┌──";

// Keys puts the key into the machine's queue, and SoundOn is the value expected once the screen
// has returned.
struct KeyCase {
    const char* Name;
    std::function<void(testing_support::ScriptedPc&)> Keys;
    std::uint8_t SoundOn;
};

// Sound ends up off for F2 and for '<', and on for the other keys listed. F2 arrives as extended
// code 60 and '<' is character 60, so both carry the same number.
TEST(TitleScreenKeys, TheLeavingKeyDecidesTheSound) {
    const KeyCase cases[] = {
        {"Enter", [](auto& pc) { pc.PushKeys({13}); }, 1},
        {"F2", [](auto& pc) { pc.PushExtended(60); }, 0},
        {"less-than", [](auto& pc) { pc.PushText("<"); }, 0},
        {"Esc", [](auto& pc) { pc.PushKeys({27}); }, 1},
        {"space", [](auto& pc) { pc.PushText(" "); }, 1},
        {"a", [](auto& pc) { pc.PushText("a"); }, 1},
        {"F1", [](auto& pc) { pc.PushExtended(59); }, 1},
        {"Up", [](auto& pc) { pc.PushExtended(72); }, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TitleRun run(console::lang::English);
        // Starting from 0 makes the expected 1 meaningful, because it can then only come from the
        // screen.
        run.state.SoundOn = 0;  // the screen sets it before reading
        c.Keys(run.pc);
        EXPECT_FALSE(run.Run());
        EXPECT_EQ(run.state.SoundOn, c.SoundOn);
        EXPECT_EQ(run.state.QuitRequested, 0);
        // No half of an extended key may stay in the queue, where the next screen would read it as
        // a key of its own.
        EXPECT_EQ(run.pc.KeysLeft(), 0u);
        EXPECT_TRUE(run.Beeps().empty());
    }
}

TEST(TitleScreenKeys, RefusedKeyBeepsOnceAndTheScreenWaitsOn) {
    TitleRun run(console::lang::Dutch);
    run.pc.PushKeys({9});  // Tab
    EXPECT_TRUE(run.Run());
    // One beep is two events, the tone going on at 500 Hz and going off about 20 ms later.
    ASSERT_EQ(run.Beeps().size(), 2u);
    EXPECT_EQ(run.Beeps()[0].Hz, 500);
    EXPECT_EQ(run.Beeps()[1].Hz, 0);
    EXPECT_NEAR(run.Beeps()[1].AtMs - run.Beeps()[0].AtMs, 20, 1);

    // No sweep while it waits on: no cell changes after the refusal.
    const double refusedAt = run.pc.NowMs();
    run.pc.PushKeysAt(refusedAt + 2000, {13});
    const std::string before = run.pc.ScreenText();
    EXPECT_FALSE(run.Run());
    EXPECT_EQ(run.pc.ScreenText(), before);
    EXPECT_EQ(run.state.SoundOn, 1);
    // Still the two events from Tab: the accepted Enter adds no tone.
    EXPECT_EQ(run.Beeps().size(), 2u);
}

// What the bottom line must show in one language. ConfirmColumn is the screen column, counted from
// 1, where ConfirmWord starts; it has to be changed along with the text before it.
struct PromptCase {
    std::uint8_t Language;
    const char* Prompt;
    const char* ConfirmWord;
    int ConfirmColumn;
};

// Counts characters, not bytes, by skipping UTF-8 continuation bytes, which have the form
// 10xxxxxx. "lûd" is 4 bytes but 3 glyphs, and screen columns go by glyphs.
int Glyphs(const std::string& utf8) {
    int n = 0;
    for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

// The line holds exactly the prompt at column 22, its key words in light cyan
// over their own letters and the rest in cyan.
void ExpectPrompt(const testing_support::ScriptedPc& pc, const PromptCase& c) {
    const std::string prompt = c.Prompt;
    // The padding makes the comparison cover all 80 columns, so leftovers of the longer or shorter
    // waiting text would be caught.
    EXPECT_EQ(pc.RowText(25), std::string(21, ' ') + prompt + std::string(static_cast<std::size_t>(80 - 21 - Glyphs(prompt)), ' '));
    EXPECT_EQ(pc.Text(23, 25, 2), "F2");
    EXPECT_EQ(pc.Text(c.ConfirmColumn, 25, 5), c.ConfirmWord);
    for (int column = 22; column < 22 + Glyphs(prompt); ++column) {
        // Columns 23 and 24 hold "F2", as each prompt begins with a space at column 22. The
        // confirm word takes 5 columns in every language, "Enter" or "Intro".
        const bool keyWord = column == 23 || column == 24 || (column >= c.ConfirmColumn && column < c.ConfirmColumn + 5);
        EXPECT_EQ(pc.Attr(column, 25), keyWord ? 11 : 3) << "column " << column;
    }
}

}  // namespace

namespace {

// Prompts for a screen that can be read back. The Dutch confirm word has 23 characters before it,
// so it starts at column 22 + 23 = 45.
const PromptCase Prompts[] = {
    {console::lang::Dutch, " F2 = geluid uit   -   Enter = Verder ", "Enter", 45},
    {console::lang::Spanish, " F2 = sin sonido   -   Intro = Seguir ", "Intro", 45},
    {console::lang::English, " F2 = without sound  -  Enter = Continue", "Enter", 46},
    {console::lang::German, " F2 = keine Laut  -  Enter = Weiter", "Enter", 43},
    {console::lang::Frisian, " F2 = sûnder lûd  -  Enter = Fierder", "Enter", 43},
};

// Prompts for a screen that cannot be read back. The Spanish, English and Frisian texts differ
// from the first table, and the confirm word moves with them in English (45 instead of 46) and
// Frisian (41 instead of 43).
const PromptCase SecondPrompts[] = {
    {console::lang::Dutch, " F2 = geluid uit   -   Enter = Verder ", "Enter", 45},
    {console::lang::Spanish, " F2 = sin sonido   -   Intro = Siguir ", "Intro", 45},
    {console::lang::English, " F2 = without sound  - Enter = Continue", "Enter", 45},
    {console::lang::German, " F2 = keine Laut  -  Enter = Weiter", "Enter", 43},
    {console::lang::Frisian, " F2 = gjin lûd  -  Enter = Fierder", "Enter", 41},
};

// The wall's character at a cell of rows 1 to 23.
std::uint8_t WallChar(int column, int row) {
    using namespace platform::literals;
    // The pattern repeats every 4 columns, with the tail taking over from column 77. Column 80 of
    // row 2 gives i = 79 % 4 = 3, which is '─' from the tail where the unit would give '┘'.
    const platform::PcText unit = row % 2 == 1 ? "─┘ ┌"_pc : " ┌─┘"_pc;
    const platform::PcText tail = row % 2 == 1 ? "─┘  "_pc : " ┌──"_pc;
    const auto i = static_cast<std::size_t>((column - 1) % 4);
    return platform::PcAt(column > 76 ? tail : unit, i);
}

// Indexed by screen row, with entry 0 unused. Rows 3 to 9 and 12 to 18 run from blue at the edges
// to light cyan in the middle; the rows not listed are 0 and hold no art.
constexpr std::uint8_t RowColour[26] = {0, 0, 0, 1, 9, 3, 11, 3, 9, 1, 0, 0, 1, 9, 3, 11, 3, 9, 1};

// The art of the read-back texts, by screen cell (space = none).
std::uint8_t ArtAt(int column, int row) {
    // Stays empty outside the two banners, so the bounds check below returns a space there, just
    // as it does to the right of a short art line.
    platform::PcText line;
    if (row >= 3 && row <= 9) line = game::banner::TitleTum[static_cast<std::size_t>(row - 3)];
    if (row >= 12 && row <= 18) line = game::banner::TitleBarok[static_cast<std::size_t>(row - 12)];
    const auto i = static_cast<std::size_t>(column - 1);
    return i < line.size() ? platform::PcAt(line, i) : std::uint8_t{' '};
}

TEST(TitleScreenReadBack, LettersInBlueShadesOverTheRedWallAndTheSweepRuns) {
    for (const PromptCase& c : Prompts) {
        SCOPED_TRACE(static_cast<int>(c.Language));
        TitleRun run(c.Language);
        run.pc.PushKeys({13});
        EXPECT_FALSE(run.Run());
        EXPECT_EQ(run.state.ScreenReadBackFailed, 0);
        ExpectPrompt(run.pc, c);
        EXPECT_EQ(run.pc.RowText(24), std::string(80, ' '));

        const testing_support::ScriptedPc& pc = run.pc;
        // Counts the wall cells lit by the sweep at the moment the screen returns.
        int lightRed = 0;
        EXPECT_EQ(pc.RowText(1), LineD);
        EXPECT_EQ(pc.RowText(2), LineE);
        for (int row = 1; row <= 23; ++row) {
            for (int column = 1; column <= 80; ++column) {
                const std::uint8_t art = ArtAt(column, row);
                const std::uint8_t attr = pc.Attr(column, row);
                // Art takes precedence over the wall and must keep its row's colour, which also
                // shows that the sweep does not recolour letters. Elsewhere a blank cell is
                // accepted, and any other must hold the wall's character in red or light red.
                if (art != ' ') {
                    EXPECT_EQ(pc.Char(column, row), art) << column << "," << row;
                    EXPECT_EQ(attr, RowColour[row]) << column << "," << row;
                } else if (pc.Char(column, row) != ' ') {
                    EXPECT_EQ(pc.Char(column, row), WallChar(column, row))
                        << column << "," << row;
                    EXPECT_TRUE(attr == 4 || attr == 12) << column << "," << row;
                    lightRed += attr == 12;
                }
            }
        }
        // After a full run of 40 steps the streaks stand at columns 40 + row - 1
        // and 40 columns on (where there is a wall character), at most two a row;
        // the cells they just left are red again.
        EXPECT_GT(lightRed, 11);
        EXPECT_LE(lightRed, 44);
        EXPECT_EQ(pc.Attr(40, 1), 12);
        // In row 20 the streaks stand at 40 + 20 - 1 = 59 and, 40 columns on, at 99 - 80 = 19.
        // Columns 58 and 18 were lit one step earlier.
        EXPECT_EQ(pc.Attr(59, 20), 12);
        EXPECT_EQ(pc.Attr(19, 20), 12);
        EXPECT_EQ(pc.Attr(58, 20), 4);
        EXPECT_EQ(pc.Attr(18, 20), 4);
    }
}

TEST(TitleScreenReadBack, KeyIsNoticedOnlyAfterEachRunOfFortySteps) {
    TitleRun run(console::lang::English);
    // Calibration and the first run end near 250 + 400 = 650 ms and the second run near 1050 ms,
    // so a key at 800 ms has to wait about 250 ms before it is noticed.
    run.pc.PushKeysAt(800, {13});  // during the second run
    const double start = run.pc.NowMs();
    EXPECT_FALSE(run.Run());
    // Calibration (~250 ms) then two runs of 40 waits of 10 ms.
    EXPECT_GT(run.pc.NowMs() - start, 250 + 2 * 400);
    EXPECT_LT(run.pc.NowMs() - start, 250 + 3 * 400);
    // Five delay calls belong to the calibration and 2 * 40 to the sweep. Another run would make
    // it 125.
    EXPECT_EQ(run.pc.DelayCalls(), 5u + 80u);
}

TEST(TitleScreenReadBack, CalibratesBehindItsWaitingText) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {console::lang::Dutch, "       even geduld ...  "},
        {console::lang::Spanish, "       patiencia por favor ...  "},
        {console::lang::English, "       one moment please ...  "},
        {console::lang::German, "       bitte warten ...       "},
        {console::lang::Frisian, "       efkes wachtsje ...  "},
    };
    for (const auto& [language, text] : cases) {
        SCOPED_TRACE(text);
        TitleRun run(language);
        // Calibration takes about 250 ms, so a limit of 100 ms freezes the screen while the
        // waiting text is still shown.
        run.pc.SetClockLimitMs(100);  // stop inside the first calibration pass
        EXPECT_TRUE(run.Run());
        // These texts are plain ASCII, so the byte count equals the number of columns. The Dutch
        // text has 24 characters, which puts the cursor at column 22 + 24 = 46.
        const std::string expected = text;
        EXPECT_EQ(run.pc.Text(22, 25, static_cast<int>(expected.size())), expected);
        // The text opens with 7 spaces, so column 30 lies on a letter.
        EXPECT_EQ(run.pc.Attr(22 + 8, 25), 3);
        // The cursor stands just after the text, on a black block.
        const int cursor = 22 + static_cast<int>(expected.size());
        EXPECT_EQ(run.io.con.CursorColumn(), cursor);
        // Character 219 is the full block; with attribute 0 it is black on black and cannot be
        // seen.
        EXPECT_EQ(run.pc.Char(cursor, 25), 219);
        EXPECT_EQ(run.pc.Attr(cursor, 25), 0);
    }
}

TEST(TitleScreenReadBack, FastDelayIsCalibrated) {
    TitleRun exact(console::lang::English);
    exact.pc.PushKeys({13});
    exact.Run();
    EXPECT_EQ(exact.state.DelayCalibration, 0);

    TitleRun fast(console::lang::English);
    // Every delay now lasts half as long as asked, so calibration must find a positive correction,
    // where an exact delay gives 0.
    fast.pc.SetDelayScale(0.5);
    fast.pc.PushKeys({13});
    fast.Run();
    EXPECT_GT(fast.state.DelayCalibration, 0);
}

TEST(TitleScreenNoReadBack, DrawsStraightWithoutSweepAndShowsTheSecondPrompt) {
    for (const PromptCase& c : SecondPrompts) {
        SCOPED_TRACE(static_cast<int>(c.Language));
        // Only the machine is told that reading back fails. The flag checked below has to be set
        // by the screen from its own test.
        TitleRun run(c.Language, false);
        run.pc.PushKeys({13});
        EXPECT_FALSE(run.Run());
        EXPECT_EQ(run.state.ScreenReadBackFailed, 1);
        EXPECT_EQ(run.state.SoundOn, 1);
        ExpectPrompt(run.pc, c);
        // The same column for every language although the prompts differ in length, so the cursor
        // is placed explicitly and not left where the text ended.
        EXPECT_EQ(run.io.con.CursorColumn(), 60);
        EXPECT_EQ(run.io.con.CursorRow(), 25);
        // Calibrated twice, and no sweep step waited.
        EXPECT_EQ(run.pc.DelayCalls(), 10u);

        const testing_support::ScriptedPc& pc = run.pc;
        // Checks a whole strip, its spaces included, for white. PcText has one byte per cell, so
        // its size is also the width on the screen.
        auto expectStrip = [&](int column, int row, platform::PcText line) {
            SCOPED_TRACE(row);
            EXPECT_EQ(pc.Text(column, row, static_cast<int>(line.size())), Utf8(line));
            for (int i = 0; i < static_cast<int>(line.size()); ++i) EXPECT_EQ(pc.Attr(column + i, row), 15);
        };
        for (int i = 0; i < 7; ++i) {
            expectStrip(17, 3 + i, game::banner::DirectLine(game::banner::TitleTum[static_cast<std::size_t>(i)], 16));
            expectStrip(8, 12 + i, game::banner::TitleBarokDirect[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(pc.Text(17, 3, 1), "█");
        // First and last cell of the upper banner. The bottom line is 41 cells wide and starts at
        // column 17, so it ends at 17 + 41 - 1 = 57.
        EXPECT_EQ(pc.Text(57, 9, 1), "▄");
        // Outside the strips the wall is untouched red.
        for (int row = 1; row <= 23; ++row)
            for (int column : {1, 2, 7, 77, 78, 79, 80}) EXPECT_EQ(pc.Attr(column, row), 4) << column << "," << row;
        // Rows 10 and 11 lie between the two banners and must show the bare wall across the full
        // width.
        EXPECT_EQ(pc.RowText(10), LineE);
        EXPECT_EQ(pc.RowText(11), LineD);
    }
}

// Needs no screen, since it checks only the widths that DirectLine returns: 33 cells for the first
// six rows and 41 for the last. The strips in the test above rely on the same calls.
TEST(TitleScreenArt, DirectTumKeepsTheSizesOfTheReadBackRows) {
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(game::banner::DirectLine(game::banner::TitleTum[i], 16).size(), i == 6 ? 41u : 33u);
}

}  // namespace
