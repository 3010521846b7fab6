// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/flow/program.hpp"
#include "game/play/level_setup.hpp"
#include "support/scripted_pc.hpp"

namespace {

using game::ProgramState;

// What the stand-in screens do and what they saw. The spine calls plain
// function pointers, so the script lives here for the length of one test.
struct Script {
    // One scripted answer of the menu. FakeMenu hands back key and mode as they stand, so a test
    // can pair them freely, such as Enter with mode 2.
    struct MenuStep {
        std::uint8_t key;
        std::uint16_t mode;
    };
    // The outcome of one played level. With gameOver and quit both 0 the program goes on to the
    // next level; either one set to 1 ends the game.
    struct LevelResult {
        std::int16_t levelScore;
        std::uint8_t gameOver;
        std::uint8_t quit;
    };
    // Arguments of one PlayLevel call together with the state fields as they stood on entry. They
    // are copied at once because the program goes on changing the state between levels.
    struct PlayCall {
        std::uint16_t variant;
        std::int16_t level, gameScore;
        std::uint16_t levelsPlayed;
        std::array<std::int16_t, 5> relief;
        std::uint8_t pauseOnEntry;
        platform::TimeOfDay start;
    };
    struct ScoreCall {
        std::uint16_t mode;
        std::uint8_t readBackFailed;
        std::int16_t level, total;
    };

    // Used up in order. Once it is empty FakeMenu answers 'X', so a test needs no closing step,
    // but the log then ends in one extra M.
    std::vector<MenuStep> menu;
    std::int16_t chosenLevel = 1;
    bool escInLevelChoice = false;
    // One entry is used for each level that is really played. A call that returns early on a quit
    // request uses none.
    std::vector<LevelResult> levels;

    std::string log;  // one letter a call: T title, M menu, I info, L level choice, P play, S scores
    std::vector<std::uint8_t> quitOnMenuEntry;
    // 99 is neither 0 nor 1, so a check for either value fails if the title screen was not called.
    std::uint8_t soundOnTitleEntry = 99, readBackOnTitleEntry = 99;
    std::vector<PlayCall> plays;
    std::vector<ScoreCall> scores;
    std::size_t menuAt = 0, levelAt = 0;
};

Script* script = nullptr;

// Notes the two flags as the program set them, then turns both round. Later checks can so tell
// whether the program keeps what the title screen wrote or puts back its own start values.
void FakeTitle(console::Io& io, ProgramState& state, std::uint8_t& sound, std::uint8_t& readBackFailed) {
    script->log += 'T';
    script->soundOnTitleEntry = sound;
    script->readBackOnTitleEntry = readBackFailed;
    sound = 0;
    readBackFailed = 1;
    state.DelayCalibration = 2;
    // Leave the console in some other state, as a real screen does.
    io.con.Window(10, 5, 40, 15);
    io.con.TextBackground(4);
    io.con.TextColor(14 + 128);
    io.con.ClrScr();
}

// The quit flag is recorded before anything else, including on the call that ends the run, so
// quitOnMenuEntry holds one entry for each M in the log.
void FakeMenu(console::Io&, ProgramState& state, std::uint8_t& key, std::uint16_t& mode) {
    script->log += 'M';
    script->quitOnMenuEntry.push_back(state.QuitRequested);
    if (script->menuAt >= script->menu.size()) {
        key = 'X';
        mode = 1;
        return;
    }
    key = script->menu[script->menuAt].key;
    mode = script->menu[script->menuAt].mode;
    ++script->menuAt;
}

void FakeInfo(console::Io&, const ProgramState&) { script->log += 'I'; }

// On Esc the caller's level is left alone, so the level that PlayLevel receives next shows what
// the program had put there beforehand.
void FakeLevelChoice(console::Io&, ProgramState& state, std::int16_t& level) {
    script->log += 'L';
    if (script->escInLevelChoice) {
        state.QuitRequested = 1;  // level stays as it was
        return;
    }
    level = script->chosenLevel;
}

void FakePlayLevel(console::Io& io, ProgramState& state, std::uint16_t variant, std::int16_t level,
                   std::int16_t gameScore, std::int16_t& levelScore, std::uint8_t& gameOver) {
    script->log += 'P';
    // Recorded before the early return below, so a call that plays nothing still shows up in
    // plays.
    script->plays.push_back({variant, level, gameScore, state.LevelsPlayed, state.FloorRelief, state.PauseDetected,
                             state.LevelStartTime});
    if (state.QuitRequested == 1) return;  // as the real one: nothing changes
    levelScore = 0;
    // at() throws when a test plays more levels than it scripted, which stops a runaway game
    // instead of reading past the end.
    const auto& r = script->levels.at(script->levelAt++);
    levelScore = r.levelScore;
    gameOver = r.gameOver;
    state.QuitRequested = r.quit;
    // Left set on purpose: the next level sees pauseOnEntry 0 only if the program clears the flag
    // between levels.
    state.PauseDetected = 1;
    io.pc.Sound(300);  // left sounding: the main loop turns it off
}

void FakeScores(console::Io&, std::uint8_t, console::ScreenSnapshot&, std::uint16_t mode, std::uint8_t readBackFailed,
                std::int16_t level, std::int16_t total, scores::ListAccess&) {
    script->log += 'S';
    script->scores.push_back({mode, readBackFailed, level, total});
}

struct Program : ::testing::Test {
    testing_support::ScriptedPc pc;
    ProgramState state;
    Script s;
    game::ProgramScreens screens;

    // The script pointer and all six screens are in place before a test body runs, so a test only
    // fills in s and calls Run.
    void SetUp() override {
        script = &s;
        screens.TitleScreen = FakeTitle;
        screens.MainMenu = FakeMenu;
        screens.InfoPages = FakeInfo;
        screens.LevelChoice = FakeLevelChoice;
        screens.PlayLevel = FakePlayLevel;
        screens.ShowScoreList = FakeScores;
    }
    void TearDown() override { script = nullptr; }
    void Run() { game::RunProgram(pc, state, screens); }
};

// Entry i, counted from 0, survives only when the starting level is at least 12 + i. Start 14
// therefore keeps entries 0 to 2 and zeroes the last two.
TEST(ProgramRelief, TrimmedByTheStartingLevel) {
    struct Case {
        std::int16_t start;
        std::array<std::int16_t, 5> relief;
    };
    // 11 and 12 stand on either side of the first kept entry; 16 is the first start that keeps all
    // five, and 20 shows that nothing changes beyond it.
    const Case cases[] = {
        {1, {0, 0, 0, 0, 0}},  {11, {0, 0, 0, 0, 0}}, {12, {2, 0, 0, 0, 0}}, {13, {2, 2, 0, 0, 0}},
        {14, {2, 2, 2, 0, 0}}, {15, {2, 2, 2, 3, 0}}, {16, {2, 2, 2, 3, 3}}, {20, {2, 2, 2, 3, 3}},
    };
    for (const auto& c : cases) {
        ProgramState state;
        state.FloorRelief = {2, 2, 2, 3, 3};
        game::TrimFloorRelief(state, c.start);
        EXPECT_EQ(state.FloorRelief, c.relief) << c.start;
    }
}

TEST_F(Program, StartUpSetsSoundAndReadBackBeforeTheTitleAndEndsClearedLightGreyOnBlack) {
    // Both flags start opposite to the values expected on title entry, so the checks pass only if
    // the program assigns them itself.
    state.SoundOn = 0;
    state.ScreenReadBackFailed = 1;
    s.menu = {{'a', 1}, {'x', 1}};
    Run();
    EXPECT_EQ(s.log, "TMM");
    EXPECT_EQ(s.soundOnTitleEntry, 1);
    EXPECT_EQ(s.readBackOnTitleEntry, 0);
    EXPECT_EQ(state.SoundOn, 0);  // as the title screen left it

    EXPECT_EQ(pc.Console().WindowLeft(), 1);
    EXPECT_EQ(pc.Console().WindowTop(), 1);
    EXPECT_EQ(pc.Console().WindowRight(), 80);
    EXPECT_EQ(pc.Console().WindowBottom(), 25);
    // Every cell is checked because FakeTitle leaves a small window with a red background;
    // clearing without first restoring the full window and colours would leave cells with another
    // attribute.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(pc.Char(column, row), ' ') << column << "," << row;
            ASSERT_EQ(pc.Attr(column, row), 0x07) << column << "," << row;
        }
}

TEST_F(Program, MenuKeysChooseWhatHappens) {
    struct Case {
        std::vector<Script::MenuStep> menu;
        std::string log;
    };
    const Case cases[] = {
        {{{59, 1}}, "TMIM"},                              // F1: info pages, then the menu again
        {{{13, 1}}, "TMLPSM"},                            // Enter plays
        {{{'1', 1}, {'4', 4}}, "TMLPSMLPSM"},             // so do the digits 1 to 4
        {{{'0', 1}, {'5', 1}, {0, 1}, {27, 1}}, "TMMMMM"},  // other keys: back to the menu
        {{{'x', 1}, {13, 1}}, "TM"},                      // x ends at once
    };
    // Each case gets its own machine, state and script, so no log or key position carries over;
    // only the table of screens is shared with the fixture.
    for (const auto& c : cases) {
        testing_support::ScriptedPc machine;
        ProgramState st;
        Script local;
        script = &local;
        local.menu = c.menu;
        // Each level is lost at once, so a game adds exactly "LPS" to the log. Four results are
        // more than any case here uses.
        local.levels.assign(4, {1, 1, 0});
        game::RunProgram(machine, st, screens);
        EXPECT_EQ(local.log, c.log);
    }
    // The pointer still holds the address of the last case's local script, which no longer exists,
    // so it goes back to the fixture's own.
    script = &s;
}

TEST_F(Program, LostGameReachesTheScoreListWithTheLastLevelAndAllPoints) {
    s.menu = {{'3', 3}};
    s.chosenLevel = 5;
    // Two levels are passed and the third is lost, so the game covers levels 5, 6 and 7.
    s.levels = {{10, 0, 0}, {20, 0, 0}, {3, 1, 0}};
    Run();
    ASSERT_EQ(s.plays.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.plays[i].variant, 3);
        EXPECT_EQ(s.plays[i].level, 5 + static_cast<int>(i));
        // The count already includes the level about to be played: 1 on the first call, 3 on the
        // third.
        EXPECT_EQ(s.plays[i].levelsPlayed, i + 1);
        EXPECT_EQ(s.plays[i].pauseOnEntry, 0);  // cleared before every level
        EXPECT_EQ(s.plays[i].relief, (std::array<std::int16_t, 5>{0, 0, 0, 0, 0}));
    }
    // The score handed in covers earlier levels only: 10 after the first, 10 + 20 = 30 after the
    // second.
    EXPECT_EQ(s.plays[1].gameScore, 10);
    EXPECT_EQ(s.plays[2].gameScore, 30);
    ASSERT_EQ(s.scores.size(), 1u);
    EXPECT_EQ(s.scores[0].mode, 3);
    // A lost level does not move the number on, so the list gets 7, the level on which the game
    // ended.
    EXPECT_EQ(s.scores[0].level, 7);
    EXPECT_EQ(s.scores[0].total, 33);  // the lost level's points count
    EXPECT_EQ(s.scores[0].readBackFailed, 1);
}

TEST_F(Program, AbandonedGameReachesTheScoreListWithTheNextLevel) {
    s.menu = {{13, 1}};
    s.chosenLevel = 5;
    // The third level ends by quitting, not by losing. The level number still moves on, so 5, 6, 7
    // is reported as 8, and the points are 10 + 20 + 4 = 34.
    s.levels = {{10, 0, 0}, {20, 0, 0}, {4, 0, 1}};
    Run();
    ASSERT_EQ(s.scores.size(), 1u);
    EXPECT_EQ(s.scores[0].level, 8);
    EXPECT_EQ(s.scores[0].total, 34);
    // The quit request is cleared before the menu comes back.
    EXPECT_EQ(s.quitOnMenuEntry, (std::vector<std::uint8_t>{0, 0}));
}

// Esc does not skip the game: PlayLevel is still called with level 1 and returns at once. As that
// is not a lost game, the number moves on to 2 before the score list is shown.
TEST_F(Program, EscInTheLevelChoiceGivesLevelTwoAndScoreZero) {
    s.menu = {{13, 2}};
    s.escInLevelChoice = true;
    Run();
    EXPECT_EQ(s.log, "TMLPSM");
    ASSERT_EQ(s.plays.size(), 1u);
    EXPECT_EQ(s.plays[0].level, 1);
    ASSERT_EQ(s.scores.size(), 1u);
    EXPECT_EQ(s.scores[0].mode, 2);
    EXPECT_EQ(s.scores[0].level, 2);
    EXPECT_EQ(s.scores[0].total, 0);
}

TEST_F(Program, EveryGameStartsAfreshAndEachLevelReadsTheClock) {
    pc.SetTimeOfDay(10, 20, 30, 0);
    s.menu = {{'1', 1}, {'1', 1}};
    // Starting at 16 trims nothing, so the first level shows the complete relief that the program
    // fills in for a new game.
    s.chosenLevel = 16;
    // The first two results belong to the first game, levels 16 and 17 with 50 + 7 = 57 points;
    // the third belongs to the second game, which starts again at 16.
    s.levels = {{50, 0, 0}, {7, 1, 0}, {5, 1, 0}};
    state.SlowLevelCount = 9;
    Run();
    ASSERT_EQ(s.plays.size(), 3u);
    EXPECT_EQ(s.plays[0].relief, (std::array<std::int16_t, 5>{2, 2, 2, 3, 3}));
    EXPECT_EQ(s.plays[2].gameScore, 0);
    EXPECT_EQ(s.plays[2].levelsPlayed, 1u);
    EXPECT_EQ(s.plays[2].level, 16);
    EXPECT_EQ(s.plays[0].start.Hour, 10);
    EXPECT_EQ(s.plays[0].start.Minute, 20);
    EXPECT_EQ(s.plays[0].start.Second, 30);
    EXPECT_EQ(state.SlowLevelCount, 0u);
    ASSERT_EQ(s.scores.size(), 2u);
    EXPECT_EQ(s.scores[0].total, 57);
    EXPECT_EQ(s.scores[0].level, 17);
    EXPECT_EQ(s.scores[1].total, 5);
    // The tone a screen left sounding is turned off after the game.
    ASSERT_FALSE(pc.Tones().empty());
    // FakePlayLevel leaves 300 Hz sounding, so the last tone event must be the program's own
    // switch to 0.
    EXPECT_EQ(pc.Tones().back().Hz, 0);
    EXPECT_EQ(pc.SoundingHz(), 0);
}

}  // namespace
