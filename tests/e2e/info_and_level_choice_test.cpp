// SPDX-License-Identifier: GPL-2.0-or-later
// The info pages and the level choice, as a player sees them in a terminal.
#include <string>

#include "e2e/fixture.hpp"

namespace {

using InfoAndLevelChoice = e2e::E2e;
using e2e::GameFolder;
using e2e::ScreenGrid;
using e2e::ShowsIn;

std::string Rule() {
    std::string out;
    for (int i = 0; i < 80; ++i) out += "─";
    return out;
}

// The page body text from column 7, trailing blanks not counted.
std::string BodyText(const ScreenGrid& g, int row) {
    std::string text = g.Text(7, row, 74);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

TEST_F(InfoAndLevelChoice, InfoPagesShowBothPagesFooterAndBlinkingTitle) {
    GameFolder folder;
    ASSERT_TRUE(StartToMenu(folder));
    pane_.Keys({"F1"});
    ASSERT_TRUE(pane_.WaitForText(71, 1, "- 1 -"));
    ScreenGrid g = pane_.Capture();

    EXPECT_TRUE(ShowsIn(g, 45, 1, "    (English)   ", 7));
    EXPECT_TRUE(ShowsIn(g, 71, 1, "- 1 -", 7));
    EXPECT_TRUE(ShowsIn(g, 1, 2, Rule(), 12));
    EXPECT_TRUE(ShowsIn(g, 1, 24, Rule(), 12));
    EXPECT_TRUE(ShowsIn(g, 1, 25, "    [Esc] back         [Page Down] next page         [Page Up] previous page", 12));

    // The title blinks between light cyan and cyan.
    bool sawLight = false, sawDark = false;
    pane_.WaitFor("the title in both colours", [&](const ScreenGrid& s) {
        if (s.Shows(25, 1, "TUMBAROK   Info")) {
            sawLight |= s.At(25, 1).fg == 11;
            sawDark |= s.At(25, 1).fg == 3;
        }
        return sawLight && sawDark;
    });
    EXPECT_EQ(g.Text(2, 1, 38), std::string(23, ' ') + "TUMBAROK   Info");

    // The pages' text is the unit test's; here one line shows it comes
    // through the terminal: the name highlighted, the arrows as glyphs.
    EXPECT_TRUE(ShowsIn(g, 7, 4, "TUMBAROK", 11));
    EXPECT_EQ(BodyText(g, 8), "You can steer the cubes with the arrow-keys [←], [→] and [↓] .");

    pane_.Keys({"PageDown"});
    ASSERT_TRUE(pane_.WaitForText(71, 1, "- 2 -"));
    g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 45, 1, std::string(16, ' '), 7)) << "page 2 takes the language label away";
    EXPECT_TRUE(ShowsIn(g, 7, 8, "Addumerix:", 11));
    EXPECT_TRUE(ShowsIn(g, 9, 21, " 5 ", 0, 5)) << "the example's middle block on magenta";

    pane_.Keys({"PageUp"});
    ASSERT_TRUE(pane_.WaitForText(71, 1, "- 1 -"));
    EXPECT_TRUE(ShowsIn(pane_.Capture(), 45, 1, std::string(16, ' '), 7)) << "the label does not come back";
    pane_.Keys({"Escape"});
    EXPECT_TRUE(WaitForMenu());
}

TEST_F(InfoAndLevelChoice, LevelChoiceShowsRulesAndRefusesOutOfRangeLevels) {
    GameFolder folder;
    ASSERT_TRUE(StartToMenu(folder));
    pane_.Keys({"Enter"});
    ASSERT_TRUE(pane_.WaitForText(22, 12, "Choose the level (1-20): "));
    ScreenGrid g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 22, 12, "Choose the level (1-20): ", 11));
    EXPECT_TRUE(ShowsIn(g, 22, 7, "     » ADDUMERIX «", 3));
    EXPECT_TRUE(ShowsIn(g, 22, 18, "    Rule of the game", 10));
    EXPECT_TRUE(ShowsIn(g, 22, 20, "cube 3 = cube 2 + cube 1", 2));
    // The single frame (17, 10) to (62, 14) in cyan.
    EXPECT_TRUE(ShowsIn(g, 17, 10, "┌", 3));
    EXPECT_TRUE(ShowsIn(g, 62, 10, "┐", 3));
    EXPECT_TRUE(ShowsIn(g, 17, 14, "└", 3));
    EXPECT_TRUE(ShowsIn(g, 62, 14, "┘", 3));
    EXPECT_TRUE(ShowsIn(g, 17, 12, "│", 3));
    EXPECT_TRUE(ShowsIn(g, 18, 10, "────────────────────────────────────────────", 3));

    // 21 is refused: the field is blanked and read again, the rest stays.
    pane_.Type("21");
    ASSERT_TRUE(pane_.WaitForText(48, 12, "21"));
    EXPECT_TRUE(ShowsIn(pane_.Capture(), 48, 12, "21", 15));
    pane_.Keys({"Enter"});
    ASSERT_TRUE(pane_.WaitForText(48, 12, "      "));
    EXPECT_TRUE(pane_.Capture().Shows(22, 12, "Choose the level (1-20): "));
    pane_.Type("7");
    ASSERT_TRUE(pane_.WaitForText(48, 12, "7 "));
    pane_.Keys({"Enter"});
    // Level 7 starts: the fall space and the level number.
    ASSERT_TRUE(pane_.WaitForText(2, 1, " Level: 7"));
    g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 2, 1, " Level: ", 4));
    EXPECT_TRUE(ShowsIn(g, 10, 1, "7", 12));
    pane_.Keys({"Escape"});
}

}  // namespace
