// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/play_level.hpp"

#include "console/draw.hpp"
#include "console/timing.hpp"
#include "game/play/full_rows.hpp"
#include "game/play/game_over.hpp"
#include "game/play/landing.hpp"
#include "game/play/level_end.hpp"
#include "game/play/level_setup.hpp"
#include "game/play/next_number.hpp"

namespace game {

namespace {

using namespace platform::literals;
using console::Texts;

// German has only the score label.
constexpr Texts OperationLabel{"       Bew.:"_pc, "       Tipo:"_pc, "       Type:"_pc, {}, "       Bew.:"_pc};
constexpr Texts LevelLabel{" Niv.:  "_pc, " Nivel: "_pc, " Level: "_pc, {}, " Niv.:  "_pc};
constexpr Texts ScoreLabel{"Score: "_pc, "Score: "_pc, "Score: "_pc, "Score: "_pc, "Score: "_pc};
constexpr Texts FallingLabel{"    Valt:"_pc, "    Cae:"_pc, "     Now:"_pc, {}, "    Falt:"_pc};
constexpr Texts NextLabel{"  Volg.:"_pc, "   Sig.:"_pc, "   Next:"_pc, {}, "  Folg.:"_pc};
// The non-empty labels are 13 characters wide, so from column 64 they end just before column 77,
// where DrawBlockTexts puts the count. StillLabel does the same with 8 characters, from column 34
// to the number at 42.
constexpr Texts EmptyRowsLabel{"       Leeg: "_pc, "      Vacío: "_pc, "      Empty: "_pc, {}, "      Leech: "_pc};
constexpr Texts StillLabel{"   Nog: "_pc, "Faltan: "_pc, " Still: "_pc, {}, "  Noch: "_pc};

constexpr std::uint16_t SumsPerLevel = 15;
// The first draw counts too, so at most 99 redraws follow it.
constexpr std::uint16_t MaxNextDraws = 100;

// Leaves the cursor right behind the text; DrawScoreTexts relies on this to write the operator,
// level and score without moving it.
void Label(console::Io& io, std::uint8_t language, const Texts& texts, int column, int row, int colour) {
    io.con.GotoXY(column, row);
    io.con.TextColor(colour);
    io.con.Write(texts.For(language));
}

void DrawScoreTexts(console::Io& io, const ProgramState& state, const VariantRules& rules, std::int16_t level,
                    std::int16_t gameScore, std::int16_t levelScore) {
    console::WholeScreen(io);
    io.con.TextBackground(Colour::Black);
    Label(io, state.Language, OperationLabel, 64, 3, Colour::Green);
    io.con.TextColor(Colour::LightGreen);
    io.con.Write(rules.Operator);
    Label(io, state.Language, LevelLabel, 2, 1, Colour::Red);
    io.con.TextColor(Colour::LightRed);
    io.con.Write(static_cast<long>(level));
    Label(io, state.Language, ScoreLabel, 3, 3, Colour::Yellow);
    io.con.TextColor(Colour::White);
    io.con.Write(static_cast<long>(levelScore) + gameScore);
}

// Number fields are blanked before they are written, since a shorter number would leave old digits
// standing, as when the empty rows go from 10 to 9.
void DrawBlockTexts(console::Io& io, const ProgramState& state, const LevelState& level) {
    console::WholeScreen(io);
    io.con.TextBackground(Colour::Black);
    Label(io, state.Language, FallingLabel, 13, 6, Colour::Cyan);
    io.con.TextColor(level.currentColour);
    io.con.GotoXY(18, 8);
    io.con.Write("     "_pc);
    io.con.GotoXY(18, 8);
    WriteBlockNumber(io, level.current);

    Label(io, state.Language, NextLabel, 59, 6, Colour::Red);
    io.con.TextColor(Colour::Yellow);
    io.con.GotoXY(61, 8);
    io.con.Write("      "_pc);
    io.con.GotoXY(62, 8);
    WriteBlockNumber(io, level.next);

    Label(io, state.Language, EmptyRowsLabel, 64, 1, Colour::Cyan);
    io.con.GotoXY(77, 1);
    io.con.Write("   "_pc);
    io.con.GotoXY(77, 1);
    io.con.TextColor(Colour::LightCyan);
    io.con.Write(static_cast<long>(CountEmptyRows(level.playfield)));

    Label(io, state.Language, StillLabel, 34, 1, Colour::Green);
    io.con.Write("  "_pc);
    io.con.GotoXY(42, 1);
    io.con.TextColor(Colour::Yellow);
    io.con.Write(static_cast<long>(SumsPerLevel - level.sums));
}

// Redraws while the number equals the falling block, if the variant's rules ask for it. The limit
// is needed because the field may keep yielding the same number; after the last draw an equal one
// is accepted. The colour is set last so that it belongs to the number finally kept.
void ChooseNext(console::Io& io, const ProgramState& state, const VariantRules& rules, std::uint16_t variant,
                std::int16_t levelNumber, LevelState& level, bool avoidCurrent) {
    level.next = ChooseNextNumber(io.pc, variant, levelNumber, state.LevelsPlayed, level.playfield);
    if (avoidCurrent && rules.RedrawEqualNext)
        for (std::uint16_t draws = 1; draws < MaxNextDraws && level.next == level.current; ++draws)
            level.next = ChooseNextNumber(io.pc, variant, levelNumber, state.LevelsPlayed, level.playfield);
    level.nextColour = BlockColour(level.next, state.ScreenReadBackFailed);
}

}  // namespace

// Each pass of the loop handles one block: settle the field, test for the end, promote the next
// block, let it fall and land it. The level ends through game over, the level end with its bonus,
// or FallBlock returning false, which skips landing and bonus.
void PlayLevel(console::Io& io, ProgramState& state, std::uint16_t variant, std::int16_t level,
               std::int16_t gameScore, std::int16_t& levelScore, std::uint8_t& gameOver) {
    if (state.QuitRequested == 1) return;
    const VariantRules& rules = RulesOf(variant);
    LevelState play;
    InitLevel(io, state.QuitRequested, gameOver, play.playfield, levelScore, play.sums, play.raisedLines);
    // Chosen while the grid holds just floor row 20, before the starting blocks are placed. There
    // is no falling block yet to differ from, hence false.
    ChooseNext(io, state, rules, variant, level, play, false);
    PlaceStartingBlocks(io, state, level, play.playfield);

    for (;;) {
        // Full rows are cleared before the two end tests, so these judge the field as it stands
        // afterwards, including the effects of the block landed in the previous pass.
        ClearFullRows(io, level, play.raisedLines, gameScore, levelScore, play.playfield);
        if (CheckGameOver(io, state, play.playfield)) {
            gameOver = 1;
            return;
        }
        if (CheckLevelEnd(io, state, play.playfield, play.sums, level, gameScore, levelScore, play.bonus)) {
            levelScore = static_cast<std::int16_t>(levelScore + play.bonus);
            return;
        }
        DrawScoreTexts(io, state, rules, level, gameScore, levelScore);

        play.landed = 0;
        play.delay = FallDelay(level);
        // The next block must move up before ChooseNext runs, which overwrites play.next and
        // compares the new number with play.current.
        play.current = play.next;
        play.currentColour = play.nextColour;
        ChooseNext(io, state, rules, variant, level, play, true);
        DrawBlockTexts(io, state, play);

        // The block starts in the middle of the nine columns, in the top row.
        play.column = 5;
        play.row = 1;
        DrawBlock(io, play.current, play.currentColour, play.column, play.row);
        console::TimedWait(io, play.delay);
        play.key = NoKey;

        if (!FallBlock(io, state, play)) return;
        LandBlock(io, state, variant, play, levelScore);
    }
}

}  // namespace game
