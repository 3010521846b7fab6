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

    const struct {
        int row;
        const char* text;
    } page1[] = {
        {4, "TUMBAROK is a challenging computer game. It consists of falling  cubes"},
        {5, "with numbers. If you place a number above two other numbers,  then the"},
        {6, "number above must be a certain sum of the two numbers beneath."},
        {7, ""},
        {8, "You can steer the cubes with the arrow-keys [←], [→] and [↓] ."},
        {10, "With the Pause/Break key it is possible to stop the game for  a while;"},
        {11, "but the \"fall-space\" will be becoming smaller and your playtime  too!"},
        {13, "For each good calculation you will obtain  1 point;  however,  if  you"},
        {14, "place a number rapidly, you will obtain 2 points.  Place them rapidly!"},
        {16, "When you have made 15 sums, you will enter into the  next  level.  For"},
        {17, "every empty line in the fall-space you will obtain 1 point  (max. 17)."},
        {18, "Depending on the level and the speed at which  you  have  played,  you"},
        {19, "will also receive a bonus: at most 1 point in level 1, till 100 points"},
        {20, "in level 20 and higher."},
        {21, ""},
        {22, "The sums are getting more difficult according as you  proceed  in  the"},
        {23, "game."},
    };
    for (const auto& line : page1) EXPECT_EQ(BodyText(g, line.row), line.text) << "row " << line.row;
    EXPECT_TRUE(ShowsIn(g, 7, 4, "TUMBAROK", 11));
    EXPECT_TRUE(ShowsIn(g, 15, 4, " is a challenging", 15));
    // The arrow group: keys in light cyan, the words between in white.
    const int arrows = 7 + 44;
    EXPECT_TRUE(ShowsIn(g, arrows, 8, "[←]", 11));
    EXPECT_TRUE(ShowsIn(g, arrows + 3, 8, ",", 15));
    EXPECT_TRUE(ShowsIn(g, arrows + 4, 8, " [→]", 11));
    EXPECT_TRUE(ShowsIn(g, arrows + 8, 8, " and", 15));
    EXPECT_TRUE(ShowsIn(g, arrows + 12, 8, " [↓]", 11));

    pane_.Keys({"PageDown"});
    ASSERT_TRUE(pane_.WaitForText(71, 1, "- 2 -"));
    g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 45, 1, std::string(16, ' '), 7)) << "page 2 takes the language label away";
    EXPECT_TRUE(ShowsIn(g, 7, 4, "You can choose out of four versions of play.", 15));
    EXPECT_TRUE(ShowsIn(g, 7, 6, "The rules of the game are in", 15));
    const struct {
        int row;
        const char* name;
        const char* rule;
    } page2[] = {
        {8, "Addumerix:", "cube 3 = cube 2 + cube 1"},     {10, "Subumrix:", "cube 3 = cube 2 - cube 1"},
        {11, nullptr, "cube 2 must be larger than cube 1"}, {13, "Mulumerix:", "cube 3 = cube 2 x cube 1"},
        {15, "Divumerix", "cube 3 = cube 2 : cube 1"},     {16, nullptr, "cube 2 must be divisible by cube 1"},
        {17, nullptr, "cube 2 must be different to cube 1"},
    };
    for (const auto& line : page2) {
        if (line.name) {
            EXPECT_TRUE(ShowsIn(g, 7, line.row, line.name, 11));
        }
        EXPECT_TRUE(ShowsIn(g, 20, line.row, line.rule, 15));
    }
    // The example stack 2 = 5 - 3 in the play engine's colours.
    const struct {
        int row;
        const char* block;
        int bg;
        const char* label;
    } example[] = {{20, " 2 ", 3, "cube 3"}, {21, " 5 ", 5, "cube 2"}, {22, " 3 ", 2, "cube 1"}};
    for (const auto& line : example) {
        EXPECT_TRUE(ShowsIn(g, 9, line.row, line.block, 0, line.bg));
        EXPECT_TRUE(ShowsIn(g, 14, line.row, "→", 15));
        std::string label = g.Text(15, line.row, 20);
        EXPECT_EQ(label.substr(label.find_first_not_of(' '), 6), line.label) << "row " << line.row;
    }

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
