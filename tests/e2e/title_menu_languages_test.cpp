// SPDX-License-Identifier: GPL-2.0-or-later
// The title screen and the main menu in a terminal, and spot checks of the
// German and Frisian texts.
#include <chrono>
#include <string>

#include "e2e/fixture.hpp"

namespace {

using TitleMenuLanguages = e2e::E2e;
using e2e::GameFolder;
using e2e::ScreenGrid;
using e2e::ShowsIn;

bool IsLetterGlyph(char32_t g) { return g == U'█' || g == U'▀' || g == U'▄'; }

// Observes `column, row` in two colours within the timeout.
bool SeesBoth(e2e::TmuxPane& pane, int column, int row, int first, int second) {
    // Each flag stays set once its colour was seen. A blinking cell has one colour per capture, so
    // no single screen could satisfy both.
    bool a = false, b = false;
    return pane.WaitFor("both colours at (" + std::to_string(column) + ", " + std::to_string(row) + ")",
                        [&](const ScreenGrid& g) {
                            a |= g.At(column, row).fg == first;
                            b |= g.At(column, row).fg == second;
                            return a && b;
                        },
                        std::chrono::seconds(5));
}

// Runs in one session, so the order counts: title, menu, box moved down, sound off, then the
// second variant. Each key is followed by a wait for its effect before the screen is judged.
TEST_F(TitleMenuLanguages, TitleThenMenuPanelsBlinkingBoxAndMoves) {
    GameFolder folder;
    pane_.Start(folder.Path(), e2e::GameBinary);
    ASSERT_TRUE(pane_.WaitForText(22, 25, " F2 = without sound  -  Enter = Continue"));
    // A copy of one screen, so the checks that follow all judge the same moment although the wall
    // is animated.
    ScreenGrid g = pane_.Capture();
    // The line is checked in pieces because the key names have another colour than the words
    // around them.
    EXPECT_TRUE(ShowsIn(g, 22, 25, " ", 3));
    EXPECT_TRUE(ShowsIn(g, 23, 25, "F2", 11));
    EXPECT_TRUE(ShowsIn(g, 25, 25, " = without sound  -  ", 3));
    EXPECT_TRUE(ShowsIn(g, 46, 25, "Enter", 11));
    EXPECT_TRUE(ShowsIn(g, 51, 25, " = Continue", 3));
    EXPECT_TRUE(ShowsIn(g, 1, 24, std::string(80, ' '), 0)) << "no wall on row 24";
    // Block letters in blue shades by row; (17, 3) is the first letter's corner.
    constexpr int RowColour[19] = {0, 0, 0, 1, 9, 3, 11, 3, 9, 1, 0, 0, 1, 9, 3, 11, 3, 9, 1};
    EXPECT_EQ(g.At(17, 3).glyph, U'█');
    int letters = 0;
    // The colour table is indexed by screen row, so its first three entries are fillers. Rows 3 to
    // 9 and 12 to 18 each run through 1, 9, 3, 11, 3, 9, 1; a letter cell in row 6 must have
    // colour 11.
    for (int row = 3; row <= 18; ++row)
        for (int column = 1; column <= 80; ++column) {
            const auto& cell = g.At(column, row);
            if (!IsLetterGlyph(cell.glyph)) continue;
            ++letters;
            EXPECT_TRUE(cell.fg == RowColour[row] && cell.bg == 0)
                << "letter at (" << column << ", " << row << ") in " << cell.fg;
        }
    // Without a minimum count, a screen with no letters at all would pass the loop.
    EXPECT_GT(letters, 200);
    // The red wall, with light-red streaks running over it.
    EXPECT_EQ(g.Text(1, 1, 4), "─┘ ┌");
    EXPECT_EQ(g.Text(1, 2, 4), " ┌─┘");
    // The streaks move, so one capture may miss them; the wait tries further captures. A blank
    // cell does not count, whatever its colour.
    EXPECT_TRUE(pane_.WaitFor("a light-red streak", [](const ScreenGrid& s) {
        for (int column = 1; column <= 80; ++column)
            if (s.At(column, 1).fg == 12 && s.At(column, 1).glyph != U' ') return true;
        return false;
    }));

    pane_.Keys({"Enter"});
    ASSERT_TRUE(WaitForMenu());
    g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 39, 15, "      F1", 11));
    EXPECT_TRUE(ShowsIn(g, 47, 15, "  -  Info", 3));
    EXPECT_TRUE(ShowsIn(g, 39, 16, "      F2", 11));
    EXPECT_TRUE(ShowsIn(g, 47, 16, "  -  Sound:  ", 3));
    EXPECT_TRUE(ShowsIn(g, 60, 16, "Yes   ", 15));
    EXPECT_TRUE(ShowsIn(g, 39, 17, "      F3", 11));
    EXPECT_TRUE(ShowsIn(g, 47, 17, "  -  Eng.", 3));
    EXPECT_TRUE(ShowsIn(g, 39, 18, "      X", 11));
    EXPECT_TRUE(ShowsIn(g, 46, 18, "   -  End   ", 3));
    EXPECT_TRUE(ShowsIn(g, 39, 20, "            v2.42  ", 4));
    EXPECT_TRUE(ShowsIn(g, 12, 11, "      TUMBAROK", 12));
    EXPECT_TRUE(ShowsIn(g, 12, 12, "    ▄▄▄▄▄▄▄▄▄▄▄    ", 4));
    EXPECT_TRUE(ShowsIn(g, 12, 18, "    █", 4));
    EXPECT_TRUE(ShowsIn(g, 12, 22, "    ▀▀▀▀▀▀▀▀▀▀▀    ", 4));
    EXPECT_TRUE(ShowsIn(g, 12, 23, "   ", 4));
    EXPECT_TRUE(ShowsIn(g, 15, 23, "Enter", 12));
    EXPECT_TRUE(ShowsIn(g, 20, 23, " - Play   ", 4));
    EXPECT_TRUE(ShowsIn(g, 20, 16, " - ", 3));
    EXPECT_TRUE(ShowsIn(g, 20, 18, " x ", 3));
    EXPECT_TRUE(ShowsIn(g, 20, 20, " : ", 3));
    // The banner: white block letters on the red wall, from column 7.
    int banner = 0;
    // Searches the full width, so a block glyph left over from the title outside columns 7 to 74
    // fails as well.
    for (int row = 3; row <= 7; ++row)
        for (int column = 1; column <= 80; ++column) {
            const auto& cell = g.At(column, row);
            if (!IsLetterGlyph(cell.glyph)) continue;
            ++banner;
            EXPECT_TRUE(column >= 7 && column <= 74 && cell.fg == 15 && cell.bg == 4)
                << "banner at (" << column << ", " << row << ")";
        }
    EXPECT_GT(banner, 100);
    EXPECT_TRUE(ShowsIn(g, 1, 2, "─┬─┴", 0, 4));

    // The box of the selected variant blinks light grey and cyan.
    EXPECT_TRUE(g.Shows(19, 13, "┌───┐") && g.Shows(19, 14, "│ + │") && g.Shows(19, 15, "└───┘"));
    EXPECT_TRUE(SeesBoth(pane_, 19, 13, 7, 3));
    pane_.Keys({"Down"});
    // The signs are two rows apart, so the new box's top edge falls on the old one's bottom edge
    // in row 15. The old top must be blank and the first sign must stand without its sides, or the
    // box was only drawn a second time.
    ASSERT_TRUE(pane_.WaitFor("the box on the second sign", [](const ScreenGrid& s) {
        return s.Shows(19, 15, "┌───┐") && s.Shows(19, 16, "│ - │") && s.Shows(19, 17, "└───┘") &&
               s.Shows(19, 13, "     ") && s.Shows(19, 14, "  +  ");
    }));
    EXPECT_TRUE(SeesBoth(pane_, 19, 17, 7, 3));
    // F2 switches the sound off in place.
    pane_.Keys({"F2"});
    // The trailing blanks matter: they show that nothing of the longer "Yes" is left behind.
    ASSERT_TRUE(pane_.WaitForText(60, 16, "No     "));
    EXPECT_EQ(pane_.Last().At(60, 16).fg, 15);
    // "2" plays the second variant.
    pane_.Type("2");
    ASSERT_TRUE(pane_.WaitForText(22, 7, "     » SUBUMRIX «"));
    EXPECT_TRUE(ShowsIn(pane_.Capture(), 22, 17, "    Rules of the game", 10));
    // The text is compared exactly as the game prints it, spelling included.
    EXPECT_TRUE(ShowsIn(pane_.Last(), 22, 20, "cube 2 must be larger then cube 1", 2));
}

// Where German has no text the field must be blank; an English or Frisian text there would be a
// failure. The blanks are as long as the field they cover.
TEST_F(TitleMenuLanguages, GermanShowsOnlyItsOwnTexts) {
    GameFolder folder(4);
    pane_.Start(folder.Path(), e2e::GameBinary);
    ASSERT_TRUE(pane_.WaitForText(22, 25, " F2 = keine Laut  -  Enter = Weiter"));
    EXPECT_TRUE(ShowsIn(pane_.Capture(), 43, 25, "Enter", 11));
    pane_.Keys({"Enter"});
    ASSERT_TRUE(WaitForMenu());
    ScreenGrid g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 39, 15, "      F1", 11));
    EXPECT_TRUE(ShowsIn(g, 47, 15, "  -  Info", 3));
    EXPECT_TRUE(ShowsIn(g, 60, 16, "Ja    ", 15));
    EXPECT_TRUE(ShowsIn(g, 47, 16, std::string(13, ' '), 0)) << "no sound label";
    EXPECT_TRUE(ShowsIn(g, 47, 17, std::string(9, ' '), 0)) << "no language name";
    EXPECT_TRUE(ShowsIn(g, 12, 23, std::string(18, ' '), 0)) << "no play line";

    pane_.Keys({"F1"});
    ASSERT_TRUE(pane_.WaitForText(71, 1, "- 1 -"));
    g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 1, 25, "    [Esc] zurück        [Bild ↓] neue Pagina        [Bild ↑] alte Pagina", 12));
    EXPECT_TRUE(ShowsIn(g, 45, 1, "    (Deutch)    ", 7));
    // From column 4, 77 blanks reach column 80, so the page body must be empty up to the right
    // edge.
    for (int row = 3; row <= 23; ++row) EXPECT_TRUE(ShowsIn(g, 4, row, std::string(77, ' '), 0)) << "row " << row;
    pane_.Keys({"Escape"});
    ASSERT_TRUE(WaitForMenu());
    // The box has not been moved in this session, so Enter starts the first variant.
    pane_.Keys({"Enter"});
    ASSERT_TRUE(pane_.WaitForText(22, 7, "     » ADDUMERIX «"));
    g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 22, 12, std::string(25, ' '), 0)) << "no prompt";
    EXPECT_TRUE(ShowsIn(g, 22, 18, std::string(20, ' '), 0)) << "no rules";
}

TEST_F(TitleMenuLanguages, FrisianTitleMenuAndMultiplicationLevelChoice) {
    GameFolder folder(5);
    pane_.Start(folder.Path(), e2e::GameBinary);
    ASSERT_TRUE(pane_.WaitForText(22, 25, " F2 = sûnder lûd  -  Enter = Fierder"));
    EXPECT_TRUE(ShowsIn(pane_.Capture(), 43, 25, "Enter", 11));
    pane_.Keys({"Enter"});
    ASSERT_TRUE(WaitForMenu());
    ScreenGrid g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 47, 16, "  -  Lûd: ", 3));
    // The value follows its label directly: the Frisian label has 10 cells from column 47, so the
    // value starts at 57, where the 13-cell English label puts it at 60. The û takes one cell.
    EXPECT_TRUE(ShowsIn(g, 57, 16, "Oan       ", 15));
    EXPECT_TRUE(ShowsIn(g, 47, 17, "  -  Fry.", 3));
    EXPECT_TRUE(ShowsIn(g, 46, 18, "   -  Ein   ", 3));
    EXPECT_TRUE(ShowsIn(g, 20, 23, " - Spylje ", 4));
    pane_.Type("3");
    ASSERT_TRUE(pane_.WaitForText(22, 12, "Kies it nivo  (1-20): "));
    g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 22, 7, "  » MULAMERIX «", 3));
    EXPECT_TRUE(ShowsIn(g, 22, 17, "    Spulregel", 10));
    EXPECT_TRUE(ShowsIn(g, 22, 19, "blokje 3 = blokje 2 x blokje 1", 2));
    pane_.Type("5");
    // The digit appears in column 47, right after the 25 cells that the English prompt fills from
    // column 22, although the Frisian prompt is shorter. Enter is not sent, so this checks only
    // the echo.
    ASSERT_TRUE(pane_.WaitForText(47, 12, "5"));
}

}  // namespace
