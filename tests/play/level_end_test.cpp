// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/full_rows.hpp"
#include "game/play/game_over.hpp"
#include "game/play/level_end.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/scripted_pc.hpp"
#include "support/expect_screen.hpp"

namespace {

using testing_support::ExpectScreen;

using game::Cell;
using game::Playfield;

// Used and Floor share the value 0 and differ in colour alone, so a row's kind can be told only by
// its colour.
constexpr Cell Used{0, game::UsedColour};
constexpr Cell Floor{0, game::FloorColour};

// pc and state must be declared before io, which is constructed from both. The field starts empty
// apart from row 20, the permanent floor below the 19 rows that the tests fill and clear.
struct Table {
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    console::Io io{pc, state};
    Playfield field;
    Table() {
        // Set because tests below read the recorded tones, both to check pitches and to find a
        // moment in time.
        state.SoundOn = 1;
        state.Language = console::lang::English;
        for (int c = 1; c <= game::FallColumns; ++c) field(c, 20) = Floor;
    }
    void FillRow(int row, Cell cell) {
        for (int c = 1; c <= game::FallColumns; ++c) field(c, row) = cell;
    }
    // The three characters of square (c, r) of the fall space.
    std::string Square(int c, int r) const { return pc.Text(3 * c + 25, r + 3, 3); }
};

// --- full rows -------------------------------------------------------------

TEST(LevelEndFullRows, UsedPairOnTheFloorIsRemovedAndEverythingDrops) {
    Table t;
    t.FillRow(18, Used);
    t.FillRow(19, Used);
    t.field(3, 17) = Cell{7, 7};
    t.field(3, 16) = Cell{12, 6};
    std::int16_t levelScore = 5;
    // levelScore is updated in place, from 5 to 13. The 100 is the score the level total is added
    // to on screen, which is why 113 is shown further down.
    game::ClearFullRows(t.io, 5, 0, 100, levelScore, t.field);
    EXPECT_EQ(levelScore, 13);
    // Two rows vanish below these squares, so both fall by two: row 17 to 19 and row 16 to 18,
    // still in the same order.
    EXPECT_EQ(t.field(3, 19), (Cell{7, 7}));
    EXPECT_EQ(t.field(3, 18), (Cell{12, 6}));
    // Skips the two fallen squares and demands an empty cell everywhere else, which also proves
    // that their old places in rows 16 and 17 were vacated.
    for (int r = 1; r <= 19; ++r) {
        for (int c = 1; c <= game::FallColumns; ++c) {
            if (c == 3 && r >= 18) continue;
            EXPECT_EQ(t.field(c, r), Cell{}) << c << "," << r;
        }
    }
    EXPECT_EQ(t.Square(3, 19), " 7 ");
    EXPECT_EQ(t.Square(3, 18), "12 ");
    EXPECT_EQ(t.Square(4, 19), "   ");
    // The score counts up by 8 with tones 450 to 800 Hz.
    EXPECT_EQ(t.pc.Text(10, 3, 3), "113");
    ASSERT_FALSE(t.pc.Tones().empty());
    EXPECT_EQ(t.pc.Tones().front().Hz, 450);
    // Looks one entry before the end because one more event is recorded after the 800 Hz tone. The
    // earlier assertion stops an empty list from being indexed.
    EXPECT_EQ(t.pc.Tones()[t.pc.Tones().size() - 2].Hz, 800);
}

TEST(LevelEndFullRows, FromLevel18TheStartingFloorBelowGoesToo) {
    Table t;
    t.FillRow(17, Used);
    t.FillRow(18, Used);
    // Row 19 is starting floor here, so the used pair rests on that rather than on row 20.
    t.FillRow(19, Floor);
    t.field(5, 16) = Cell{9, 2};
    t.field(5, 15) = Cell{20, 5};
    std::int16_t levelScore = 0;
    game::ClearFullRows(t.io, 18, 0, 0, levelScore, t.field);
    EXPECT_EQ(levelScore, 24);
    // Three rows go, the pair and the floor row under it, so row 16 lands on 19 and row 15 on 18.
    // Row 20 has to survive, as checked below.
    EXPECT_EQ(t.field(5, 19), (Cell{9, 2}));
    EXPECT_EQ(t.field(5, 18), (Cell{20, 5}));
    EXPECT_EQ(t.field(4, 19), Cell{});
    EXPECT_EQ(t.field(4, 20), Floor);
    EXPECT_EQ(t.Square(5, 19), " 9 ");
    EXPECT_EQ(t.Square(1, 19), "   ");
}

TEST(LevelEndFullRows, NothingWithoutUsedPairsEverywhereOrWithTooManyRaisedLines) {
    struct Case {
        std::int16_t level;
        std::uint16_t raised;
        bool lastColumnUsed;
    };
    // The first case has used rows that all lack column 9. In the others the whole field is used,
    // and the number of raised lines alone, 18 at level 5 or 19 at level 18, prevents the
    // clearing.
    const Case cases[] = {{5, 0, false}, {5, 18, true}, {18, 19, true}, {30, 25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " raised " << c.raised);
        Table t;
        for (int r = 1; r <= 19; ++r) t.FillRow(r, Used);
        if (!c.lastColumnUsed) {
            for (int r = 1; r <= 19; ++r) t.field(9, r) = Cell{3, 2};
        }
        // A copy taken before the call, so that values and colours can be compared cell by cell,
        // row 20 included.
        const Playfield before = t.field;
        std::int16_t levelScore = 40;
        game::ClearFullRows(t.io, c.level, c.raised, 0, levelScore, t.field);
        EXPECT_EQ(levelScore, 40);
        for (int r = 1; r <= 20; ++r) {
            for (int col = 1; col <= game::FallColumns; ++col) EXPECT_EQ(t.field(col, r), before(col, r));
        }
        EXPECT_TRUE(t.pc.Tones().empty());
    }
}

// --- game over -------------------------------------------------------------

TEST(LevelEndGameOver, EmptyTopRowReturnsFalseAndShowsNothing) {
    Table t;
    // Row 2 is just below the row that decides, so a square here must not end the game.
    t.field(4, 2) = Cell{5, 5};
    // Two marks that a wrongly started game-over display would disturb: it writes over columns 77
    // to 80 of the top row, as the next test shows.
    t.pc.Screen().SetCell(1, 1, 'A', 0x07);
    t.pc.Screen().SetCell(77, 1, '7', 0x07);
    const std::string before = t.pc.ScreenText();
    EXPECT_FALSE(game::CheckGameOver(t.io, t.state, t.field));
    // Only the hidden cursor's black block at (1, 1) may change.
    EXPECT_EQ(t.pc.Char(1, 1), 219);
    EXPECT_EQ(t.pc.Attr(1, 1), 0);
    // Puts back the one cell that was allowed to change, so that the whole screen can be compared
    // with the earlier text.
    t.pc.Screen().SetCell(1, 1, 'A', 0x07);
    EXPECT_EQ(t.pc.ScreenText(), before);
    EXPECT_TRUE(t.pc.Tones().empty());
}

TEST(LevelEndGameOver, FlashesUntilEnterOrEscAndIgnoresOtherKeys) {
    for (const std::uint8_t endKey : {std::uint8_t{13}, std::uint8_t{27}}) {
        Table t;
        t.field(9, 1) = Cell{4, 6};
        // The space and the x have to be read and passed over, the end key stops the loop, and the
        // y must still be waiting afterwards.
        t.pc.PushKeys({' ', 'x', endKey, 'y'});
        EXPECT_TRUE(game::CheckGameOver(t.io, t.state, t.field));
        EXPECT_EQ(t.pc.KeysLeft(), 1u);  // nothing read after the end key
        EXPECT_EQ(t.pc.Text(77, 1, 4), "   0");
        EXPECT_EQ(t.pc.Attr(80, 1), 10);
        EXPECT_EQ(t.pc.Text(32, 18, 15), "  Press [Enter]");
        ExpectScreen(t.pc, R"(
▄▀▀    █   █▄ ▄█ █▀▀   ▄▀▀▄ █   █ █▀▀ █▀▄
█ ▄▄  █▄█  █ █ █ █▀▀   █  █  █ █  █▀▀ █▄▀
▀▄▄▀ █▀ ▀█ █   █ █▄▄   ▀▄▄▀   █   █▄▄ █ █
)", 6, 21);
        // The mask drops background and blink, leaving the colour to be compared.
        EXPECT_EQ(t.pc.Attr(21, 7) & 0x0F, 14);
    }
}

TEST(LevelEndGameOver, SpaceAloneDoesNotEndIt) {
    Table t;
    t.field(1, 1) = Cell{3, 2};
    t.pc.PushKeys({' '});
    // No end key is scripted, so the clock limit is what stops the flashing; it surfaces as
    // ScriptEnded, one virtual minute ahead. That no key is left shows the space was read and did
    // not count.
    t.pc.SetClockLimitMs(t.pc.NowMs() + 60'000);
    EXPECT_THROW(game::CheckGameOver(t.io, t.state, t.field), platform::ScriptEnded);
    EXPECT_EQ(t.pc.KeysLeft(), 0u);
}

TEST(LevelEndGameOver, TuneWithPlainDelaysThenCurtain) {
    Table t;
    t.field(1, 1) = Cell{3, 2};
    t.pc.PushKeys({13});
    ASSERT_TRUE(game::CheckGameOver(t.io, t.state, t.field));
    const auto& tones = t.pc.Tones();
    // The loop below indexes ten tones, so fewer must stop the test here. More are allowed, since
    // sounds may follow the tune.
    ASSERT_GE(tones.size(), 10u);
    // A 0 is a silence and is recorded as an event like the notes, so it takes a place in the
    // order.
    const std::uint16_t tune[] = {700, 0, 700, 600, 780, 700, 600, 0, 400, 390};
    for (std::size_t i = 0; i < std::size(tune); ++i) EXPECT_EQ(tones[i].Hz, tune[i]) << i;
    // The silence after the first note is the 10 ms platform delay.
    EXPECT_NEAR(tones[2].AtMs - tones[1].AtMs, 10.0, 1.0);
}

// --- level end -------------------------------------------------------------

TEST(LevelEndBonus, ByLevelAndSpeed) {
    struct Case {
        std::int16_t level;
        std::uint16_t seconds;
        std::int16_t bonus;
    };
    // The level 20 values fit a full bonus up to 60 seconds that falls evenly to nothing at 150,
    // rounded: at 105 seconds 100 * 45 / 90 = 50, at 61 seconds 98.9 becomes 99. Level 1 shows the
    // rounding edge: 46 / 90 at 104 seconds gives 1, exactly half at 105 gives 0. Very long times
    // give 0, never a negative bonus.
    const Case cases[] = {
        {20, 60, 100}, {20, 105, 50}, {20, 150, 0}, {20, 151, 0}, {20, 61, 99}, {20, 0, 100},
        {1, 30, 1},    {1, 105, 0},   {1, 104, 1},  {5, 75, 2},   {16, 69, 45}, {12, 90, 8},
        {21, 60, 100}, {29, 60, 100}, {30, 60, 150}, {39, 60, 175}, {44, 60, 200}, {49, 60, 250},
        {50, 60, 300}, {120, 60, 300}, {50, 7000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(game::LevelBonus(c.level, c.seconds), c.bonus) << "level " << c.level << " in " << c.seconds;
    }
}

struct LevelEndRun {
    std::uint16_t seconds;
    std::uint16_t slow;
    std::int16_t earned;
    bool ended;
};

// Plays one level end on a fresh table. The start time goes into the state and the clock is set to
// the end time, so the length of the level is the difference the game works out itself.
LevelEndRun EndLevel(platform::TimeOfDay start, int endH, int endM, int endS, std::int16_t level, int filledRows) {
    Table t;
    t.state.LevelStartTime = start;
    t.pc.SetTimeOfDay(endH, endM, endS, 0);
    // Fills upwards from row 19: with 5 filled rows these are rows 15 to 19, leaving the 14 empty
    // ones that count towards the earned points.
    for (int r = 20 - filledRows; r <= 19; ++r) t.FillRow(r, Used);
    // A value no finished level in these tests earns, so an unwritten result stands out.
    std::int16_t earned = -1;
    const bool ended = game::CheckLevelEnd(t.io, t.state, t.field, 15, level, 10, 20, earned);
    return {t.state.LevelSeconds, t.state.SlowLevelCount, earned, ended};
}

TEST(LevelEndTime, SecondsAcrossMidnightAndCapped) {
    struct Case {
        platform::TimeOfDay start;
        int h, m, s;
        std::uint16_t seconds;
        std::uint16_t slow;
        std::int16_t earned;  // 14 empty rows plus the level-20 bonus
    };
    // The first start has 50 hundredths, yet 60 seconds are counted, so hundredths do not enter.
    // Across midnight 30 + 70 = 100 seconds, which is not yet slow; 105 is. Three hours would be
    // 10800 seconds but are held at 7000.
    const Case cases[] = {
        {{10, 0, 0, 50}, 10, 1, 0, 60, 0, 114},
        {{10, 0, 0, 0}, 10, 1, 45, 105, 1, 64},
        {{23, 59, 30, 0}, 0, 1, 10, 100, 0, 14 + 56},
        {{9, 0, 0, 0}, 12, 0, 0, 7000, 1, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const LevelEndRun run = EndLevel(c.start, c.h, c.m, c.s, 20, 5);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.seconds, c.seconds);
        EXPECT_EQ(run.slow, c.slow);
        EXPECT_EQ(run.earned, c.earned);
    }
}

TEST(LevelEndTime, FewerThanFifteenSumsChangesNothing) {
    Table t;
    const std::string before = t.pc.ScreenText();
    std::int16_t earned = -1;
    // 14 is one short of the 15 sums that end a level in the other tests; earned must keep its -1.
    EXPECT_FALSE(game::CheckLevelEnd(t.io, t.state, t.field, 14, 3, 0, 0, earned));
    EXPECT_EQ(earned, -1);
    EXPECT_EQ(t.state.LevelSeconds, 0);
    EXPECT_EQ(t.pc.ScreenText(), before);
}

// Runs the level end once to learn when the closing sweep begins, then again
// stopping inside the wait before it, while the bonus and announcement show.
struct Announcement {
    std::string bonusLine;
    std::string levelLine;
    std::uint8_t levelAttr;
    // Two characters are enough for the cases checked: 37 + 4 plus a bonus of 1 or 12 gives 42 or
    // 53.
    std::string score;
};

// Both passes use the same inputs on a new Table, and the virtual clock makes them run alike, so a
// time measured in the first is valid in the second.
Announcement ShowAnnouncement(std::uint8_t language, std::int16_t level, int seconds) {
    double sweepStart = 0;
    for (int pass = 0; pass < 2; ++pass) {
        Table t;
        t.state.Language = language;
        t.state.LevelStartTime = {10, 0, 0, 0};
        t.pc.SetTimeOfDay(10, seconds / 60, seconds % 60, 0);
        // Rows 5 to 19 are filled, so four rows stay empty and add four points.
        for (int r = 5; r <= 19; ++r) t.FillRow(r, Used);
        // Must be set before the level end is run. 200 ms ahead of the sweep falls in the wait,
        // after both lines have been written.
        if (pass == 1) t.pc.SetClockLimitMs(sweepStart - 200);
        std::int16_t earned = 0;
        try {
            game::CheckLevelEnd(t.io, t.state, t.field, 15, level, 30, 7, earned);
        } catch (const platform::ScriptEnded&) {
            // The table is declared outside the try block, so its screen still exists here,
            // exactly as it stood when the clock ran out.
            return {t.pc.Text(31, 5, 22), t.pc.Text(31, 8, 22), t.pc.Attr(31, 8), t.pc.Text(10, 3, 2)};
        }
        for (const testing_support::ToneEvent& e : t.pc.Tones()) {
            // The sweep is recognised by its 738 Hz tone (1266 - 528). Later matches overwrite
            // earlier ones, so the last such tone sets the time.
            if (e.Hz == 1266 - 24 * 22) sweepStart = e.AtMs;
        }
    }
    // Reached when the second pass finishes without being stopped. The empty result then lets the
    // caller go on and report its own mismatches.
    ADD_FAILURE() << "the level end did not stop before its closing sweep";
    return {};
}

TEST(LevelEndAnnouncement, TextsPerLanguage) {
    namespace lang = console::lang;
    struct Case {
        std::uint8_t language;
        std::int16_t level;
        const char* bonusLine;
        const char* levelLine;
    };
    // Level 1 in 30 seconds earns 1 point and level 12 earns 12, which covers singular and plural
    // as well as one-digit and two-digit level numbers. The level line names the next level. Lines
    // are padded to the 22 characters read from the screen.
    const Case cases[] = {
        {lang::Dutch, 1, "1 punt bonus          ", "Niveau 2 bereikt!     "},
        {lang::Spanish, 1, "1 punto bonus         ", "¡Nivel 2 alcanzado!   "},
        {lang::English, 1, "1 point bonus         ", " Level 2 reached!     "},
        {lang::German, 1, "1                     ", "2                     "},
        {lang::Frisian, 1, "1 punt bonus          ", " Nivo  2 berikt!      "},
        {lang::Dutch, 12, "12 punten bonus       ", "Niveau 13 bereikt!    "},
        {lang::Spanish, 12, "12 puntos bonus       ", "¡Nivel 13 alcanzado!  "},
        {lang::English, 12, "12 points bonus       ", " Level 13 reached!    "},
        {lang::German, 12, "12                    ", "13                    "},
        {lang::Frisian, 12, "12 punten bonus       ", " Nivo  13 berikt!     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << int{c.language} << " level " << c.level);
        const Announcement a = ShowAnnouncement(c.language, c.level, 30);
        EXPECT_EQ(a.bonusLine, c.bonusLine);
        EXPECT_EQ(a.levelLine, c.levelLine);
        // Colour 11 with the blink bit, on a black background.
        EXPECT_EQ(a.levelAttr, 11 + 128);
        // Score 7 + 30, four empty rows, then the bonus.
        EXPECT_EQ(a.score, std::to_string(37 + 4 + game::LevelBonus(c.level, 30)));
    }
}

TEST(LevelEndAnnouncement, NoBonusLeavesNothingToSee) {
    // At 150 seconds the level 20 bonus has just reached 0: the bonus line stays blank, while the
    // level line still appears.
    const Announcement a = ShowAnnouncement(console::lang::English, 20, 150);
    EXPECT_EQ(a.bonusLine, std::string(22, ' '));
    EXPECT_EQ(a.levelLine, " Level 21 reached!    ");
}

}  // namespace
