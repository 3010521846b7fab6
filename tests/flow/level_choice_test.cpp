// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/io.hpp"
#include "game/flow/level_choice.hpp"
#include "support/scripted_pc.hpp"

namespace {

// Runs the level question with a scripted keyboard and checks the drawn screen, the entry field
// and the outcome. A LevelChoiceRun is built for a language and a game variant, keys are queued on
// its `pc`, and Run gives true when the question was still waiting as they ran out, false after an
// accepted level or Esc. The results are then read from `state`, which holds the level and the
// quit flag, and from the screen. Whole-screen cases join the frame and the language's texts into
// one list of pieces for ExpectScreen.
struct LevelChoiceRun {
    explicit LevelChoiceRun(std::uint8_t language, std::uint16_t gameMode = game::mode::Addition) {
        state.Language = language;
        state.GameMode = gameMode;
        state.SoundOn = 1;
        state.Level = 1;
    }
    // True when the screen was left waiting for more keys.
    bool Run() {
        try {
            // The level goes in as `state.Level` itself, so the tests read the result there; it
            // starts at 1, the value still found after Esc without a refused entry.
            game::LevelChoice(io, state, state.Level);
            return false;
        } catch (const platform::ScriptEnded&) {
            return true;
        }
    }
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    console::Io io{pc, state};
};

struct Piece {
    int Column, Row;
    std::string Text;  // UTF-8
    std::uint8_t Attr;
};

// The frame as the screen shows it, in cyan on black.
std::vector<Piece> Frame() {
    // The edges hold 44 dashes between two corners, 46 cells from column 17 to 62, which is why
    // the sides stand at 17 and 62 on rows 11 to 13.
    std::vector<Piece> pieces;
    std::string top = "┌", bottom = "└";
    for (int i = 0; i < 44; ++i) {
        top += "─";
        bottom += "─";
    }
    pieces.push_back({17, 10, top + "┐", 3});
    pieces.push_back({17, 14, bottom + "┘", 3});
    for (int row = 11; row <= 13; ++row) {
        pieces.push_back({17, row, "│", 3});
        pieces.push_back({62, row, "│", 3});
    }
    return pieces;
}

struct ScreenCase {
    const char* Name;
    std::uint8_t Language;
    std::uint16_t GameMode;
    std::vector<Piece> Texts;
};

// Lays the pieces on a blank screen and compares the whole screen, then the
// colour of every cell of every piece.
void ExpectScreen(const testing_support::ScriptedPc& pc, const std::vector<Piece>& pieces) {
    // Code points, not UTF-8 bytes, so that a column number is an index: cell (17, 10) is
    // rows[9][16].
    std::vector<std::u32string> rows(25, std::u32string(80, U' '));
    auto decode = [](const std::string& utf8) {
        std::u32string out;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            // Takes sequences of one to three bytes. "─" is E2 94 80: the lead byte gives 2, and
            // two steps of six bits give 0x94 and then 0x2500.
            int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : 3;
            char32_t ch = len == 1 ? b : len == 2 ? (b & 0x1F) : (b & 0x0F);
            for (int k = 1; k < len; ++k) ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
            out.push_back(ch);
            i += static_cast<std::size_t>(len);
        }
        return out;
    };
    // Later pieces overwrite earlier ones, and each piece must end by column 80 to stay inside its
    // row.
    for (const Piece& p : pieces) {
        const std::u32string text = decode(p.Text);
        for (std::size_t i = 0; i < text.size(); ++i)
            rows[static_cast<std::size_t>(p.Row - 1)][static_cast<std::size_t>(p.Column - 1) + i] = text[i];
    }
    for (int row = 1; row <= 25; ++row) {
        std::string expected;
        for (char32_t ch : rows[static_cast<std::size_t>(row - 1)]) {
            // The code point goes back through the code page table so that `expected` is encoded
            // from a PC code by AppendUtf8. The first match is used; a character the table lacks
            // adds nothing, so the row comes out short and the comparison fails.
            for (int code = 0; code < 256; ++code)
                if (platform::Cp437[static_cast<std::size_t>(code)] == ch) {
                    platform::AppendUtf8(expected, static_cast<std::uint8_t>(code));
                    break;
                }
        }
        EXPECT_EQ(pc.RowText(row), expected) << "row " << row;
    }
    for (const Piece& p : pieces) {
        const int length = static_cast<int>(decode(p.Text).size());
        for (int c = p.Column; c < p.Column + length; ++c)
            EXPECT_EQ(pc.Attr(c, p.Row), p.Attr) << "cell (" << c << ", " << p.Row << ") of \"" << p.Text << "\"";
    }
}

std::vector<Piece> With(std::vector<Piece> texts) {
    // The frame comes first so that the texts are laid over it.
    std::vector<Piece> all = Frame();
    all.insert(all.end(), texts.begin(), texts.end());
    return all;
}

TEST(LevelChoice, ScreenPerLanguageAndVariant) {
    const std::vector<ScreenCase> cases = {
        {"Dutch addition", 1, 1,
         {{22, 12, "Kies het niveau (1-20): ", 11},
          {22, 7, "     » ADDUMERIX «", 3},
          {22, 18, "      Spelregel", 10},
          {22, 20, "blokje 3 = blokje 2 + blokje 1", 2}}},
        {"English subtraction", 3, 2,
         {{22, 12, "Choose the level (1-20): ", 11},
          {22, 7, "     » SUBUMRIX «", 3},
          {22, 17, "    Rules of the game", 10},
          {22, 19, "cube 3 = cube 2 - cube 1", 2},
          {22, 20, "cube 2 must be larger then cube 1", 2}}},
        {"English multiplication", 3, 3,
         {{22, 12, "Choose the level (1-20): ", 11},
          {22, 7, "  » MULUMERIX «", 3},
          {22, 17, "  Rule of the game", 10},
          {22, 19, "blokje 3 = cube 2 x cube 1", 2}}},
        {"Spanish division", 2, 4,
         {{22, 12, "Elige el nivel (1-20): ", 11},
          {22, 7, "  » DIVUMERIX «", 3},
          {22, 17, "  Reglas del juego", 10},
          {20, 19, "bloque 3 = bloque 2 : bloque 1", 2},
          {20, 20, "el bloque 2 tiene que ser divisible por el bloque 1", 2},
          {20, 21, "el bloque 2 no puede ser igual al bloque 1", 2}}},
        {"Spanish addition", 2, 1,
         {{22, 12, "Elige el nivel (1-20): ", 11},
          {22, 7, "     » ADDUMERIX «", 3},
          {22, 18, "     Regla del juego ", 10},
          {22, 20, "bloque 3 = bloque 2 + bloque 1", 2}}},
        {"Frisian multiplication", 5, 3,
         {{22, 12, "Kies it nivo  (1-20): ", 11},
          {22, 7, "  » MULAMERIX «", 3},
          {22, 17, "    Spulregel", 10},
          {22, 19, "blokje 3 = blokje 2 x blokje 1", 2}}},
        {"Frisian subtraction", 5, 2,
         {{22, 12, "Kies it nivo  (1-20): ", 11},
          {22, 7, "     » SUBUMRIX «", 3},
          {22, 17, "      Spulregels", 10},
          {22, 19, "blokje 3 = blokje 2 - blokje 1", 2},
          {22, 20, "blokje 2 moat grutter wêze as blokje 1", 2}}},
        {"Frisian division", 5, 4,
         {{22, 12, "Kies it nivo  (1-20): ", 11},
          {22, 7, "  » DIVAMERIX «", 3},
          {22, 17, "   Spulregels", 10},
          {20, 19, "blokje 3 = blokje 2 : blokje 1", 2},
          {20, 20, "blokje 2 moat dielber wêze troch blokje 1", 2},
          {20, 21, "blokje 2 mei net gelyk wêze oan blokje 1", 2}}},
        {"Dutch division", 1, 4,
         {{22, 12, "Kies het niveau (1-20): ", 11},
          {22, 7, "  » DIVUMERIX «", 3},
          {22, 17, "   Spelregels", 10},
          {20, 19, "blokje 3 = blokje 2 : blokje 1", 2},
          {20, 20, "blokje 2 moet deelbaar zijn door blokje 1", 2},
          {20, 21, "blokje 2 mag niet gelijk zijn aan blokje 1", 2}}},
        {"German: frame and title only", 4, 3, {{22, 7, "  » MULUMERIX «", 3}}},
        {"unknown language: frame and title only", 7, 2, {{22, 7, "     » SUBUMRIX «", 3}}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.Name);
        LevelChoiceRun run(c.Language, c.GameMode);
        ASSERT_TRUE(run.Run());
        ExpectScreen(run.pc, With(c.Texts));
        // The blanked entry field is white on black.
        EXPECT_EQ(run.pc.Attr(run.io.con.CursorColumn(), 12), 15);
    }
}

TEST(LevelChoice, EntryColumnPerLanguage) {
    const struct {
        std::uint8_t Language;
        int PromptEnd;  // last column of the prompt, 0 for none
        int Column;
    } cases[] = {{1, 45, 47}, {2, 44, 45}, {3, 46, 48}, {4, 0, 47}, {5, 43, 47}};
    // Prompts start at column 22: the Dutch one has 24 characters and ends at 45, yet the digit
    // goes to 47, leaving one blank; the Spanish digit follows at once in 45.
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.Language});
        LevelChoiceRun run(c.Language);
        run.pc.PushText("7");
        ASSERT_TRUE(run.Run());
        // Blank from the prompt (or, without one, from its place) to the digit.
        const int blankFrom = c.PromptEnd > 0 ? c.PromptEnd + 1 : 22;
        if (c.PromptEnd > 0) {
            EXPECT_EQ(run.pc.Text(c.PromptEnd - 1, 12, 2), ": ");
        }
        // For Dutch this reads 3 cells from column 46 and expects a blank, the 7 and the still
        // empty cell after it; without a prompt, from column 22, 25 blanks come before the digit.
        EXPECT_EQ(run.pc.Text(blankFrom, 12, c.Column - blankFrom + 2),
                  std::string(static_cast<std::size_t>(c.Column - blankFrom), ' ') + "7 ");
        EXPECT_EQ(run.pc.Attr(c.Column, 12), 15);
        EXPECT_EQ(run.io.con.CursorColumn(), c.Column + 1);
    }
}

// Level is written even when the number is refused: "21" and Enter leaves 21 while the question
// goes on, and Esc after a refused "25" leaves 25 with the quit flag set. So QuitRequested has to
// be looked at before Level is used. Digits typed but not entered are dropped by Esc ("4" keeps
// 1), a third digit is ignored ("123" gives 12), and of these cases only an empty Enter beeps.
TEST(LevelChoice, EntrySequences) {
    const struct {
        const char* Keys;
        bool Waits;  // still asking when the keys run out
        std::int16_t Level;
        std::uint8_t Quit;
        std::size_t Beeps;
    } cases[] = {
        {"5\r", false, 5, 0, 0},
        {"20\r", false, 20, 0, 0},
        {"1\r", false, 1, 0, 0},
        {"21\r", true, 21, 0, 0},
        {"0\r", true, 0, 0, 0},
        {"00\r", true, 0, 0, 0},
        {"07\r", false, 7, 0, 0},
        {"123\r", false, 12, 0, 0},
        {"\r", true, 1, 0, 1},
        {"\r5\r", false, 5, 0, 1},
        {"99\r0\r13\r", false, 13, 0, 0},
        {"\x1b", false, 1, 1, 0},
        {"4\x1b", false, 1, 1, 0},
        {"25\r\x1b", false, 25, 1, 0},
    };
    for (const auto& c : cases) {
        // PrintToString shows the control characters as escapes, so a failure names the keys
        // legibly.
        SCOPED_TRACE(testing::PrintToString(std::string(c.Keys)));
        LevelChoiceRun run(3);
        run.pc.PushText(c.Keys);
        EXPECT_EQ(run.Run(), c.Waits);
        EXPECT_EQ(run.state.Level, c.Level);
        EXPECT_EQ(run.state.QuitRequested, c.Quit);
        std::size_t beeps = 0;
        // The beep is known by its 500 Hz; other entries, such as a speaker-off of 0 Hz, do not
        // count.
        for (const testing_support::ToneEvent& tone : run.pc.Tones()) beeps += tone.Hz == 500;
        EXPECT_EQ(beeps, c.Beeps);
    }
}

// A refused level blanks the field and leaves every other cell as it was.
TEST(LevelChoice, RefusedLevelOnlyBlanksTheField) {
    // Division has the most text under the frame, three rule lines, and so the most that clearing
    // the field could damage. The untouched run gives the cells to compare with.
    LevelChoiceRun fresh(1, game::mode::Division);
    ASSERT_TRUE(fresh.Run());
    LevelChoiceRun refused(1, game::mode::Division);
    refused.pc.PushText("21\r");
    ASSERT_TRUE(refused.Run());
    EXPECT_EQ(refused.pc.ScreenText(), fresh.pc.ScreenText());
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(refused.pc.Attr(column, row), fresh.pc.Attr(column, row)) << column << ", " << row;
    // The cursor is back at the Dutch entry column, ready for a new number.
    EXPECT_EQ(refused.io.con.CursorColumn(), 47);
    EXPECT_EQ(refused.io.con.CursorRow(), 12);
}

}  // namespace
