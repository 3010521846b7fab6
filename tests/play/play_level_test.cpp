// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/play_level.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/auto_player/auto_player.hpp"
#include "game/play/landing.hpp"
#include "support/scripted_pc.hpp"

namespace {

using game::Cell;
using game::FloorColour;
using game::LevelState;
using game::UsedColour;
using playtest::AutoPlayer;

// Both dead squares hold value 0 and differ only in colour, so a check on the value alone cannot
// tell them apart. A block used up in a sum is different again: the landing checks expect it to
// keep its number and change only its colour to UsedColour.
constexpr Cell Floor{0, FloorColour};
constexpr Cell Used{0, UsedColour};
// The colour is fixed at 3 whatever the value, so these cells do not follow BlockColour. The cast
// is needed because brace initialisation refuses a narrowing conversion from int.
constexpr Cell Live(int value) { return Cell{static_cast<std::int16_t>(value), 3}; }

// io keeps references to pc and state, so those two must stay declared above it: members are built
// in declaration order. GoogleTest builds a new fixture for each test, but the cases looped over
// inside one test share the same machine and state and have to reset what they depend on.
struct PlayLevel : ::testing::Test {
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    console::Io io{pc, state};

    PlayLevel() {
        state.SoundOn = 1;
        state.Language = console::lang::English;
        // Three hours of scripted clock in milliseconds: 3 x 3600 x 1000 = 10,800,000.
        pc.SetClockLimitMs(3.0 * 3600 * 1000);
    }

    // The defaults lie outside what the tests accept (a score of 0 or more, over 0 or 1), so an
    // output that was not written shows up as a failure.
    struct Result {
        std::int16_t score = -1;
        std::uint8_t over = 9;
        bool scriptEnded = false;
    };
    // Runs a level from score 0 on the fixture's machine, with the start time taken just before
    // the call. PlayLevel writes through references into the result, so values stored before a
    // ScriptEnded exception survive it; the exception becomes a flag that the tests can report
    // instead of an abort.
    Result Play(std::uint16_t variant, std::int16_t level) {
        Result r;
        state.LevelStartTime = pc.GetTime();
        try {
            game::PlayLevel(io, state, variant, level, 0, r.score, r.over);
        } catch (const platform::ScriptEnded&) {
            r.scriptEnded = true;
        }
        return r;
    }
    // Frequencies in the order they were sounded. A 0 entry means the sound was switched off, so a
    // list ending in 0 ended in silence.
    std::vector<std::uint16_t> Hz() const {
        std::vector<std::uint16_t> out;
        for (const auto& t : pc.Tones()) out.push_back(t.Hz);
        return out;
    }
};

// ---- landing -------------------------------------------------------------

enum class Outcome { OnePoint, TwoPoints, Wrong, LoneMiddle, Stays, Special };

// Lands one block per table row in column 4 and checks the points, the playfield, the screen and
// the tones. Variants 1 to 4 are addition, subtraction, multiplication and division. The expected
// outcome decides which group of checks runs: a scoring sum, a raised floor, or a block that
// simply stays.
TEST_F(PlayLevel, PlayLandingRules) {
    const struct {
        const char* name;
        std::uint16_t variant;
        std::int16_t row;
        int top;
        // Cells from directly beneath the landing row downwards; squares not listed stay empty,
        // apart from the floor in row 20.
        std::vector<Cell> below;
        // 80 is the scan code of Down, and 219 serves as a key that is not a drop.
        std::uint8_t key;
        // Row from which the block was dropped. The second point needs both key 80 and a distance
        // of at least 4: landing in row 17 from row 13 gives two points, from row 14 one, and from
        // row 1 with key 77 still one.
        std::int16_t dropRow;
        Outcome outcome;
    } cases[] = {
        {"add correct", 1, 17, 7, {Live(4), Live(3)}, 219, 20, Outcome::OnePoint},
        {"add dropped from 4 above", 1, 17, 7, {Live(4), Live(3)}, 80, 13, Outcome::TwoPoints},
        {"add dropped from 3 above", 1, 17, 7, {Live(4), Live(3)}, 80, 14, Outcome::OnePoint},
        {"add far but not dropped", 1, 17, 7, {Live(4), Live(3)}, 77, 1, Outcome::OnePoint},
        {"add wrong", 1, 17, 6, {Live(4), Live(3)}, 219, 20, Outcome::Wrong},
        {"add high in the shaft", 1, 5, 900, {Live(899), Live(1)}, 219, 20, Outcome::OnePoint},
        {"add on used", 1, 16, 7, {Used, Live(4), Live(3)}, 219, 20, Outcome::Stays},
        {"add on live over used", 1, 16, 6, {Live(4), Used}, 219, 20, Outcome::Stays},
        {"add in row 18", 1, 18, 6, {Live(4)}, 219, 20, Outcome::Stays},
        {"add in row 19", 1, 19, 6, {}, 219, 20, Outcome::Stays},
        {"sub correct", 2, 17, 5, {Live(9), Live(4)}, 219, 20, Outcome::OnePoint},
        {"sub wrong", 2, 17, 6, {Live(9), Live(4)}, 219, 20, Outcome::Wrong},
        {"sub equal on lone", 2, 18, 9, {Live(9)}, 219, 20, Outcome::LoneMiddle},
        {"sub smaller on lone over used", 2, 16, 3, {Live(9), Used}, 219, 20, Outcome::LoneMiddle},
        {"sub larger on lone", 2, 18, 12, {Live(9)}, 219, 20, Outcome::Stays},
        {"sub on floor", 2, 18, 1, {Floor}, 219, 20, Outcome::Stays},
        {"mul correct", 3, 17, 12, {Live(3), Live(4)}, 80, 2, Outcome::TwoPoints},
        {"mul wrong", 3, 17, 7, {Live(3), Live(4)}, 219, 20, Outcome::Wrong},
        {"mul large product", 3, 17, 999, {Live(999), Live(1)}, 219, 20, Outcome::OnePoint},
        {"mul on lone", 3, 18, 2, {Live(9)}, 219, 20, Outcome::Stays},
        {"div correct", 4, 17, 3, {Live(12), Live(4)}, 219, 20, Outcome::OnePoint},
        {"div wrong", 4, 17, 4, {Live(12), Live(4)}, 219, 20, Outcome::Wrong},
        {"div not a multiple", 4, 18, 12, {Live(5)}, 219, 20, Outcome::LoneMiddle},
        {"div equal", 4, 18, 5, {Live(5)}, 219, 20, Outcome::LoneMiddle},
        {"div multiple", 4, 18, 10, {Live(5)}, 219, 20, Outcome::Stays},
        {"special on a sum", 1, 17, 1000, {Live(4), Live(3)}, 80, 1, Outcome::Special},
        {"special on floor", 4, 19, 11111, {}, 219, 20, Outcome::Special},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pc.ClearTones();
        // The cases share one screen and some of them raise the floor, so the frame is drawn
        // afresh before each.
        game::DrawFallSpaceFrame(io);
        LevelState level;
        for (int col = 1; col <= 9; ++col) level.playfield(col, 20) = Floor;
        int r = c.row + 1;
        for (const Cell& cell : c.below) {
            level.playfield(4, r) = cell;
            // Only live cells are drawn; floor and used cells from the table exist in the
            // playfield alone.
            if (game::IsLive(cell)) game::DrawBlock(io, cell.Value, cell.Colour, 4, static_cast<std::int16_t>(r));
            ++r;
        }
        level.column = 4;
        level.row = c.row;
        level.current = static_cast<std::int16_t>(c.top);
        level.currentColour = 2;
        level.key = c.key;
        level.dropRow = c.dropRow;
        // The landing block is on screen and in level.current but not yet in the playfield.
        // Storing it, where the rules say it stays, is the job of LandBlock.
        game::DrawBlock(io, level.current, 2, 4, c.row);
        // Copied before the landing, because a raise moves this cell up into the row where the
        // block landed.
        const Cell middle = level.playfield(4, c.row + 1);
        // Starting from 3 shows that points are added and not assigned: one point must give 4, two
        // points 5.
        std::int16_t score = 3;
        state.PauseDetected = 0;

        game::LandBlock(io, state, c.variant, level, score);

        // Stays belongs to neither group. Special raises the floor without scoring, even when the
        // number lies on two live blocks.
        const bool scores = c.outcome == Outcome::OnePoint || c.outcome == Outcome::TwoPoints;
        const bool raises = c.outcome == Outcome::Wrong || c.outcome == Outcome::LoneMiddle ||
                            c.outcome == Outcome::Special;
        EXPECT_EQ(score, 3 + (c.outcome == Outcome::OnePoint ? 1 : c.outcome == Outcome::TwoPoints ? 2 : 0));
        EXPECT_EQ(level.sums, scores ? 1 : 0);
        EXPECT_EQ(level.raisedLines, raises ? 1 : 0);
        EXPECT_EQ(state.PauseDetected, 0);
        // A playfield square is three characters wide and starts at screen column 3 x column + 25,
        // three rows further down than its playfield row. Column 4, row 17 is therefore text
        // column 37, row 20.
        const std::string square = pc.Text(3 * 4 + 25, c.row + 3, 3);
        if (scores) {
            EXPECT_EQ(level.playfield(4, c.row), Cell{});
            // The two blocks of the sum stay in place with their numbers but turn dead; on screen
            // solid characters cover those numbers.
            EXPECT_EQ(level.playfield(4, c.row + 1), (Cell{c.below[0].Value, UsedColour}));
            EXPECT_EQ(level.playfield(4, c.row + 2), (Cell{c.below[1].Value, UsedColour}));
            EXPECT_EQ(square, "   ");
            EXPECT_EQ(pc.Text(37, c.row + 4, 3), "███");
            EXPECT_EQ(pc.Attr(37, c.row + 4), 0x09);
            EXPECT_EQ(pc.Text(37, c.row + 5, 3), "███");
            const std::vector<std::uint16_t> tones = Hz();
            ASSERT_EQ(tones.size(), 12u);
            // The tune depends on the variant's parity: addition and multiplication start at 250
            // and end 430, 440, while subtraction and division start at 228 and end 424, 444. The
            // twelfth entry switches the sound off.
            EXPECT_EQ(tones[0], c.variant % 2 == 1 ? 250 : 228);
            EXPECT_EQ(tones[9], c.variant % 2 == 1 ? 430 : 424);
            EXPECT_EQ(tones[10], c.variant % 2 == 1 ? 440 : 444);
            EXPECT_EQ(tones[11], 0);
        } else if (raises) {
            // Everything moved up a row; the landed block is gone.
            EXPECT_EQ(level.playfield(4, c.row), c.outcome == Outcome::Special && c.row == 19 ? Floor : middle);
            // The floor of row 20 has moved up to row 19. Screen position (40, 22) is the first
            // character of column 5, row 19, and 0x44 has the same colour in front and behind.
            EXPECT_EQ(level.playfield(4, 19), Floor);
            EXPECT_EQ(pc.Attr(40, 22), 0x44);
            // This is the square one row above the landing. A landed block that had been kept
            // would have risen into it, so blanks prove the block was removed before or during the
            // raise.
            EXPECT_EQ(pc.Text(37, c.row + 2, 3), "   ");
            const std::vector<std::uint16_t> tones = Hz();
            ASSERT_FALSE(tones.empty());
            // The lone-middle rule leaves its last tone sounding.
            EXPECT_EQ(tones.back(), c.outcome == Outcome::LoneMiddle ? 300 : 0);
        } else {
            // A block that stays is stored with its own colour and makes no sound.
            EXPECT_EQ(level.playfield(4, c.row), (Cell{level.current, 2}));
            EXPECT_TRUE(pc.Tones().empty());
        }
    }
}

// Starts each landing with PauseDetected already set. Where the rule applies, the floor rises once
// and the flag is cleared. Subtraction on a live block over a dead square is exempt: nothing moves
// and the flag remains set.
TEST_F(PlayLevel, PlayHeldLandings) {
    // Case A: on a dead square; case B (addition, multiplication): on a
    // live block that stands on a dead square.
    const struct {
        std::uint16_t variant;
        std::int16_t row;
        std::vector<Cell> below;
        bool raises;
    } cases[] = {
        {1, 19, {}, true},
        {4, 17, {Used, Live(2)}, true},
        {1, 18, {Live(5)}, true},
        {3, 17, {Live(5), Used}, true},
        {2, 18, {Live(5)}, false},
        {2, 17, {Live(5), Used}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << " row " << c.row);
        game::DrawFallSpaceFrame(io);
        LevelState level;
        for (int col = 1; col <= 9; ++col) level.playfield(col, 20) = Floor;
        int r = c.row + 1;
        for (const Cell& cell : c.below) level.playfield(4, r++) = cell;
        level.column = 4;
        level.row = c.row;
        // In these cases 20 completes no sum, is larger than the 5 under it in subtraction, and in
        // division lies on a used square, so a raise can come only from the hold.
        level.current = 20;  // stays wherever it lands
        level.currentColour = 5;
        state.PauseDetected = 1;
        std::int16_t score = 0;
        game::LandBlock(io, state, c.variant, level, score);
        EXPECT_EQ(level.raisedLines, c.raises ? 1 : 0);
        EXPECT_EQ(state.PauseDetected, c.raises ? 0 : 1);
        // Unlike a wrong sum, this raise keeps the landed block, and level.row follows it: a
        // landing in row 19 ends with the block stored in row 18.
        EXPECT_EQ(level.row, c.raises ? c.row - 1 : c.row);
        EXPECT_EQ(level.playfield(4, level.row), (Cell{20, 5}));
    }
}

// Lands a correct sum, 7 on 4 and 3, once without and once with a hold during the tune. The point
// is given both times; the hold only leaves PauseDetected set on return.
TEST_F(PlayLevel, PlayHeldSumTuneSetsPause) {
    for (const bool held : {false, true}) {
        LevelState level;
        for (int col = 1; col <= 9; ++col) level.playfield(col, 20) = Floor;
        level.playfield(4, 18) = Live(4);
        level.playfield(4, 19) = Live(3);
        level.column = 4;
        level.row = 17;
        level.current = 7;
        level.currentColour = 2;
        state.PauseDetected = 0;
        // Timed from the current clock because both passes use the same machine; 10 ms after the
        // call starts falls inside the tune.
        if (held) pc.HoldAt(pc.NowMs() + 10, 450);
        std::int16_t score = 0;
        game::LandBlock(io, state, 1, level, score);
        EXPECT_EQ(score, 1);
        EXPECT_EQ(state.PauseDetected, held ? 1 : 0) << held;
    }
}

// ---- whole levels ---------------------------------------------------------

TEST_F(PlayLevel, PlayAutomaticPlayerFinishesEachVariant) {
    for (std::uint16_t variant = 1; variant <= 4; ++variant) {
        for (std::int16_t lvl : {std::int16_t{1}, std::int16_t{19}}) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " level " << lvl);
            // Each run has its own machine and state, so clock, keys, screen and tones do not
            // carry over from the previous variant or level.
            testing_support::ScriptedPc machine;
            game::ProgramState st;
            st.Language = console::lang::English;
            st.SoundOn = 1;
            st.LevelsPlayed = static_cast<std::uint16_t>(lvl - 1);
            console::Io mio{machine, st};
            AutoPlayer player(machine.Host(), variant, lvl);
            // The player is also the random source: PlayLevel's draws call into it, which is how
            // it gets its turn to plan. It must be installed before the level starts.
            machine.SetRandomSource(&player);
            machine.SetClockLimitMs(3.0 * 3600 * 1000);
            st.LevelStartTime = machine.GetTime();
            std::int16_t score = -1;
            std::uint8_t over = 9;
            EXPECT_NO_THROW(game::PlayLevel(mio, st, variant, lvl, 100, score, over));
            EXPECT_EQ(over, 0);
            EXPECT_EQ(st.QuitRequested, 0);
            // The status line starts with 15 still to go, and a correct sum gives one or two
            // points, so a finished level cannot end below 15.
            EXPECT_GE(score, 15);
            EXPECT_LT(player.Plans(), 120);
        }
    }
}

// A lost level reports over = 1 with QuitRequested 0; leaving with Esc gives the reverse, as the
// next test shows.
TEST_F(PlayLevel, PlayLevelLostByFillingTheTopRow) {
    AutoPlayer player(pc.Host(), 1, 5, AutoPlayer::Style::StayInMiddle);
    pc.SetRandomSource(&player);
    const Result r = Play(1, 5);
    EXPECT_FALSE(r.scriptEnded);
    EXPECT_EQ(r.over, 1);
    EXPECT_EQ(state.QuitRequested, 0);
    EXPECT_GE(r.score, 0);
}

TEST_F(PlayLevel, PlayEscDuringFallKeepsThePoints) {
    // Steer until the sixth block, then Esc while it falls.
    struct Quitter : AutoPlayer {
        using AutoPlayer::AutoPlayer;
        testing_support::ScriptedPc* m = nullptr;
        // The base class runs first so that Plans() is up to date. Its queued steering keys are
        // then cleared, as they could move or drop the block before Esc arrives 1500 ms later.
        int Next(int n) override {
            const int v = AutoPlayer::Next(n);
            if (Plans() >= 12) {
                m->ClearKeys();
                m->PushKeysAt(m->NowMs() + 1500, {27});
            }
            return v;
        }
    } player(pc.Host(), 1, 3);
    // The inherited constructors do not set m, so it has to be filled in before the player is
    // installed and Next can be called.
    player.m = &pc;
    pc.SetRandomSource(&player);
    const Result r = Play(1, 3);
    EXPECT_FALSE(r.scriptEnded);
    EXPECT_EQ(state.QuitRequested, 1);
    EXPECT_EQ(r.over, 0);
    EXPECT_GT(r.score, 0);
    // The score shown for the block that was falling is the one returned.
    EXPECT_EQ(pc.Text(3, 3, 7 + static_cast<int>(std::to_string(r.score).size())),
              "Score: " + std::to_string(r.score));
    // Esc leaves at once: the block is not stored, so no landing tone.
    EXPECT_TRUE(pc.Tones().empty() || pc.Tones().back().AtMs < pc.NowMs() - 1000);
}

// One hold early in the fall must raise the floor a single time, with the falling scale from 380
// to 200 in steps of 20. Row 19 (screen row 22) then shows floor while row 18 (screen row 21)
// still has a black background.
TEST_F(PlayLevel, PlayHoldDuringFallRaisesFloorOnce) {
    pc.HoldAt(2500, 3000);
    pc.PushKeysAt(9000, {27});
    const Result r = Play(1, 1);
    EXPECT_FALSE(r.scriptEnded);
    EXPECT_EQ(state.QuitRequested, 1);
    EXPECT_EQ(pc.Attr(40, 22), 0x44);
    EXPECT_EQ(pc.Attr(40, 21) >> 4, 0);
    EXPECT_EQ(pc.Text(24, 23, 4), "░▒▓█");
    std::vector<std::uint16_t> tones = Hz();
    while (!tones.empty() && tones.front() == 0) tones.erase(tones.begin());
    const std::vector<std::uint16_t> falling{380, 360, 340, 320, 300, 280, 260, 240, 220, 200, 0};
    EXPECT_EQ(tones, falling);
    // It fell on from where it was on screen: one row per second, with the
    // row lost to the raise.
    int blockRow = 0;
    // Screen column 41 is the middle character of column 5, where the block falls untouched.
    // Screen rows 4 to 21 are playfield rows 1 to 18, which leaves out the raised floor in row 19.
    for (int row = 4; row <= 21; ++row)
        if ((pc.Attr(41, row) >> 4) != 0) blockRow = row - 3;
    EXPECT_GE(blockRow, 4);
    EXPECT_LE(blockRow, 8);
}

// Several waiting keys: the last counts, Esc among them stops at once; a
// key during the wait after a move is dropped unless it is Down.
TEST_F(PlayLevel, PlayFallKeys) {
    const struct {
        const char* name;
        // Special keys arrive as 0 followed by a scan code: 75 is Left, 77 Right, 80 Down. 'K' and
        // 'P' have the codes 75 and 80, so they steer the same way without the leading 0; 27 is
        // Esc.
        std::vector<std::uint8_t> first, during;
        int column;
        bool dropped;
        bool quitAtOnce;
    } cases[] = {
        {"left", {0, 75}, {}, 4, false, false},
        {"shift K", {'K'}, {}, 4, false, false},
        {"last of several", {0, 75, 0, 77, 0, 77}, {}, 6, false, false},
        {"Esc among several", {0, 75, 27, 0, 77}, {}, 5, false, true},
        {"left then left during the wait", {0, 75}, {0, 75}, 4, false, false},
        {"left then Down during the wait", {0, 75}, {0, 80}, 4, true, false},
        {"left then Esc during the wait", {0, 75}, {27}, 4, false, false},
        {"down", {'P'}, {}, 5, true, false},
        {"right at a block", {0, 77}, {}, 5, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScriptedPc machine;
        game::ProgramState st;
        st.Language = console::lang::English;
        console::Io mio{machine, st};
        machine.SetClockLimitMs(3600 * 1000);
        // The block appears at about 0 ms and takes its first step at 1000.
        for (std::uint8_t k : c.first) machine.PushKeysAt(900, {k});
        for (std::uint8_t k : c.during) machine.PushKeysAt(1400, {k});
        // Ends the runs that have not quit already, leaving the block on screen for its position
        // to be read.
        machine.PushKeysAt(4100, {27});
        std::int16_t score = 0;
        std::uint8_t over = 0;
        std::string tag = c.name;
        if (tag == "right at a block") {
            // Put a block beside the start through the starting screen: none
            // on level 1, so test this one on the key handler directly.
            game::LevelState block;
            for (int col = 1; col <= 9; ++col) block.playfield(col, 20) = Floor;
            block.playfield(6, 1) = Live(3);
            block.current = 4;
            block.currentColour = 2;
            block.delay = 1000;
            block.key = 219;
            block.column = 5;
            block.row = 1;
            block.dropRow = 20;
            std::uint8_t quit = 0;
            // The keys queued above are timed for 900 ms or later, so the direct call needs one
            // that is waiting now. The key field starts at 219 so that 77 afterwards can only come
            // from the handler.
            machine.PushKeys({0, 77});
            game::HandleFallKey(mio, quit, block);
            EXPECT_EQ(block.column, 5);
            EXPECT_EQ(block.key, 77);  // a move that cannot be made leaves the key
            EXPECT_EQ(block.row, 1);
            continue;
        }
        EXPECT_NO_THROW(game::PlayLevel(mio, st, 1, 1, 0, score, over));
        EXPECT_EQ(st.QuitRequested, 1);
        // 1100 ms separates an Esc taken at 900 from the one sent at 4100.
        EXPECT_EQ(machine.NowMs() < 1100, c.quitAtOnce);
        int column = 0, row = 0;
        // Finds a square by its background colour, going down the rows, so the lowest match wins.
        // A dropped block lying in row 19 is therefore reported even if a newer block is already
        // higher up.
        for (int r = 1; r <= 19; ++r)
            for (int col = 1; col <= 9; ++col)
                if ((machine.Attr(3 * col + 25, r + 3) >> 4) != 0) {
                    column = col;
                    row = r;
                }
        EXPECT_EQ(column, c.column);
        if (c.dropped) EXPECT_EQ(row, 19);
        else EXPECT_LT(row, 8);
    }
}

// ---- status texts ---------------------------------------------------------

TEST_F(PlayLevel, PlayStatusTextsInEachLanguage) {
    // Language 4 shows bare numbers without labels; the others pad their labels so that the
    // numbers end in the same columns.
    const struct {
        std::uint8_t language;
        const char* row1;
        const char* type;
        const char* falling;
        const char* next;
    } cases[] = {
        {1, " Niv.:  7", "       Bew.: x ", "    Valt:", "  Volg.:"},
        {2, " Nivel: 7", "       Tipo: x ", "    Cae:", "   Sig.:"},
        {3, " Level: 7", "       Type: x ", "     Now:", "   Next:"},
        {4, "7", " x ", "", ""},
        {5, " Niv.:  7", "       Bew.: x ", "    Falt:", "  Folg.:"},
    };
    const char* empties[] = {"       Leeg: 19", "      Vacío: 19", "      Empty: 19", "19", "      Leech: 19"};
    const char* stills[] = {"   Nog: 15", "Faltan: 15", " Still: 15", "15", "  Noch: 15"};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        testing_support::ScriptedPc machine;
        game::ProgramState st;
        st.Language = c.language;
        st.LevelsPlayed = 6;
        console::Io mio{machine, st};
        // Esc comes before the first step at 1000 ms, so the screen still shows the opening state
        // of the level.
        machine.PushKeysAt(500, {27});
        std::int16_t score = 0;
        std::uint8_t over = 0;
        // The 40 passed in is the score so far, and it must be on screen before any sum is made.
        game::PlayLevel(mio, st, 3, 7, 40, score, over);
        const std::string row1(c.row1);
        EXPECT_EQ(machine.Text(2, 1, static_cast<int>(row1.size())), row1);
        EXPECT_EQ(machine.Text(3, 3, 9), "Score: 40");
        EXPECT_EQ(machine.Attr(3, 3), 14);
        EXPECT_EQ(machine.Attr(10, 3), 15);
        const std::string type(c.type);
        EXPECT_EQ(machine.Text(64, 3, static_cast<int>(type.size() == 3 ? 3 : 15)), type);
        const std::string empty(empties[c.language - 1]);
        if (c.language == 4) {
            EXPECT_EQ(machine.Text(77, 1, 2), "19");
            EXPECT_EQ(machine.Text(42, 1, 2), "15");
            // These are the columns the labels occupy in the other languages; they must be blank
            // here and not merely lack the right word.
            EXPECT_EQ(machine.Text(64, 1, 13), std::string(13, ' '));
            EXPECT_EQ(machine.Text(13, 6, 9), std::string(9, ' '));
        } else {
            // The width is written as 15 and not taken from size(), since the í in the Spanish
            // text is two bytes in UTF-8 but one screen column.
            EXPECT_EQ(machine.Text(64, 1, 15), empty);
            const std::string still(stills[c.language - 1]);
            EXPECT_EQ(machine.Text(34, 1, 10), still);
            EXPECT_EQ(machine.Text(13, 6, static_cast<int>(std::string(c.falling).size())), c.falling);
            EXPECT_EQ(machine.Text(59, 6, static_cast<int>(std::string(c.next).size())), c.next);
        }
        EXPECT_EQ(machine.Attr(77, 1), 11);
        EXPECT_EQ(machine.Attr(42, 1), 14);
        // The falling number in its own colour, the next in yellow.
        EXPECT_EQ(machine.Attr(19, 8) >> 4, 0);
        EXPECT_EQ(machine.Attr(62, 8), 14);
        // No random source is installed here, so the checks ask only that a nonzero number can be
        // read in both places, not which number it is.
        EXPECT_NE(playtest::SeeNumber(machine.Screen(), 18, 8), 0);
        EXPECT_NE(playtest::SeeNumber(machine.Screen(), 62, 8), 0);
    }
}

}  // namespace
