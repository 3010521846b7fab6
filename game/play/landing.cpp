// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/landing.hpp"

#include "console/draw.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"

namespace game {

using namespace platform::literals;

namespace {

// ScoreSum plays one of these ten tones on each step of its animation, with i - 1 as the index, so
// a table must hold as many tones as that loop has steps. This one climbs evenly by 20 Hz, the
// next by 14 to 30 Hz.
constexpr std::array<std::uint16_t, 10> EvenTones{250, 270, 290, 310, 330, 350, 370, 390, 410, 430};
constexpr std::array<std::uint16_t, 10> UnevenTones{228, 243, 264, 289, 310, 324, 344, 364, 394, 424};

// RulesOf picks an entry by position, so the order is fixed. Every test is written without a
// division that could leave a remainder: 3 on 12 on 4 is correct for " : " because 12 == 3 * 4.
// LoneMiddleBroken looks one block ahead, when top and middle would be the middle and bottom of
// the next sum. With " - ", 5 on 8 is broken, as 5 - 8 leaves nothing above zero; with " : ", 12
// on 4 may stay, but 10 on 4 or 4 on 4 may not.
constexpr std::array<VariantRules, 4> Variants{{
    {" + "_pc, [](std::int32_t t, std::int32_t m, std::int32_t b) { return t == m + b; }, EvenTones, 440, true,
     nullptr, false},
    {" - "_pc, [](std::int32_t t, std::int32_t m, std::int32_t b) { return t == m - b; }, UnevenTones, 444,
     false, [](std::int32_t t, std::int32_t m) { return t <= m; }, false},
    {" x "_pc, [](std::int32_t t, std::int32_t m, std::int32_t b) { return t == m * b; }, EvenTones, 440, true,
     nullptr, true},
    {" : "_pc, [](std::int32_t t, std::int32_t m, std::int32_t b) { return m == t * b; }, UnevenTones, 444,
     false, [](std::int32_t t, std::int32_t m) { return t % m != 0 || t == m; }, false},
}};

// At hands out a reference to this cell, so it has to outlive the call.
constexpr Cell Below{0, FloorColour};

// A cell, with everything under the grid read as floor.
const Cell& At(const Playfield& p, int column, int row) { return row <= FallRows ? p(column, row) : Below; }

std::int16_t Plus(std::int16_t a, int b) { return static_cast<std::int16_t>(a + b); }

bool IsEmptyAt(const Playfield& p, int column, int row) { return IsEmpty(At(p, column, row)); }

void BlankSquare(console::Io& io, std::int16_t column, std::int16_t row) {
    FallSpaceWindow(io);
    EraseSquare(io, column, row);
    console::ParkCursor(io);
}

// The count goes up first, so RaiseFloor gets a number that includes the row being raised.
// level.row is left alone; a caller that still needs the block's place must adjust it.
void Raise(console::Io& io, LevelState& level) {
    ++level.raisedLines;
    RaiseFloor(io, level.raisedLines, level.playfield);
}

// The short falling tone of a held machine, then one floor row.
void RaiseForPause(console::Io& io, ProgramState& state, LevelState& level, bool blank) {
    // The tones fall from 380 to 200 Hz. A block still in the air is wiped from the screen at the
    // third; a stored one is left to RaiseFloor.
    for (int i = 1; i <= 10; ++i) {
        if (blank && i == 3) BlankSquare(io, level.column, level.row);
        console::Tone(io, static_cast<std::uint16_t>(400 - 20 * i));
        console::TimedWait(io, 2);
    }
    io.pc.NoSound();
    Raise(io, level);
    // The block's row goes up by one along with the floor, but never above row 1. LandBlock reads
    // its cells from this new row afterwards.
    if (level.row > 1) --level.row;
    // Clearing the flag makes one detected pause cost one row.
    state.PauseDetected = 0;
}

// Takes the top block away and turns the two below it into used squares. The grid is changed
// before the tune starts; the screen follows at the third and sixth tones. The clock is read on
// both sides of the tune to notice a held machine.
void ScoreSum(console::Io& io, ProgramState& state, const VariantRules& rules, LevelState& level,
              std::int16_t& levelScore) {
    const platform::TimeOfDay a = io.pc.GetTime();
    const std::int16_t column = level.column, row = level.row;
    ++level.sums;
    levelScore = Plus(levelScore, 1);
    // A second point rewards a long drop: from row 4 to row 8 counts, from row 5 to row 8 does
    // not. dropRow can date from an earlier block, so the key must still be Down as well.
    if (row - level.dropRow > 3 && level.key == Key::Down) levelScore = Plus(levelScore, 1);
    level.playfield(column, row) = Cell{};
    // Just the colour changes; both cells keep their values.
    level.playfield(column, row + 1).Colour = UsedColour;
    level.playfield(column, row + 2).Colour = UsedColour;
    for (int i = 1; i <= 10; ++i) {
        if (i == 3) {
            FallSpaceWindow(io);
            io.con.TextColor(UsedColour);
            io.con.TextBackground(Colour::Black);
            console::WriteAt(io, SquareColumn(column), row + 2, "███"_pc);
            console::WriteAt(io, SquareColumn(column), row + 1, "███"_pc);
            console::ParkCursor(io);
        }
        if (i == 6) BlankSquare(io, column, row);
        console::Tone(io, rules.RisingTones[static_cast<std::size_t>(i - 1)]);
        console::TimedWait(io, 4);
    }
    console::Tone(io, rules.FinalTone);
    console::TimedWait(io, 8);
    io.pc.NoSound();
    const platform::TimeOfDay b = io.pc.GetTime();
    std::int32_t end = platform::HundredthsOfDay(b);
    // Past midnight the end time would be smaller than the start, so a day in hundredths is added:
    // 23:59:59.90 to 0:00:00.00 then gives 10.
    if (b.Hour < a.Hour) end += 24 * 60 * 60 * 100;
    // The tune lasts about 48 ms; far longer means the machine was held.
    if (end > platform::HundredthsOfDay(a) + 40) state.PauseDetected = 1;
}

// The cell is emptied while level.row still names it, before the floor goes up. The tones fall
// from 560 to 200 Hz.
void RejectBlock(console::Io& io, LevelState& level) {
    level.playfield(level.column, level.row) = Cell{};
    for (int i = 1; i <= 10; ++i) {
        if (i == 3) BlankSquare(io, level.column, level.row);
        console::Tone(io, static_cast<std::uint16_t>(600 - 40 * i));
        console::TimedWait(io, 10);
    }
    io.pc.NoSound();
    Raise(io, level);
}

void RejectOnLoneMiddle(console::Io& io, LevelState& level) {
    level.playfield(level.column, level.row) = Cell{};
    BlankSquare(io, level.column, level.row);
    // The last tone sounds on; the next turn's checks silence it.
    for (int i = 1; i <= 10; ++i) {
        console::Tone(io, static_cast<std::uint16_t>(700 - 40 * i));
        console::TimedWait(io, 10);
    }
    Raise(io, level);
}

// Moves the block on the screen and in level.row only; the grid does not hold it until LandBlock
// stores it.
void StepDown(console::Io& io, LevelState& level) {
    ++level.row;
    EraseBlock(io, level.column, Plus(level.row, -1));
    DrawBlock(io, level.current, level.currentColour, level.column, level.row);
}

}  // namespace

const VariantRules& RulesOf(std::uint16_t variant) {
    return Variants[variant >= 1 && variant <= 4 ? variant - 1u : 0u];
}

std::uint8_t ReadGameKey(console::Io& io) {
    const std::uint8_t code = io.pc.ReadKey();
    return code == Key::Extended ? io.pc.ReadKey() : code;
}

// The first key is read without a test, so call this with a key waiting. A side move comes before
// the Down test, so a Down pressed during the wait drops the block in its new column.
void HandleFallKey(console::Io& io, std::uint8_t& quitRequested, LevelState& level) {
    const Playfield& playfield = level.playfield;
    std::int16_t& column = level.column;
    std::int16_t& row = level.row;
    std::uint8_t& key = level.key;
    quitRequested = 0;
    do {
        key = ReadGameKey(io);
        if (key == Key::Esc) {
            quitRequested = 1;
            return;
        }
    } while (io.pc.KeyPressed());
    const auto side = [&](int step) {
        EraseBlock(io, column, row);
        column = Plus(column, step);
        DrawBlock(io, level.current, level.currentColour, column, row);
        console::TimedWaitOrKey(io, level.delay);
        // Only Down survives the wait after a move.
        if (io.pc.KeyPressed()) key = ReadGameKey(io);
        // A completed move clears its key, so FallBlock sees Left or Right here only when the way
        // was blocked.
        if (key != Key::Down) key = NoKey;
    };
    // The edge is tested before the neighbouring cell, which keeps the column inside the grid.
    if (key == Key::Left && column != 1 && IsEmpty(playfield(column - 1, row))) side(-1);
    else if (key == Key::Right && column != FallColumns && IsEmpty(playfield(column + 1, row))) side(+1);
    if (key == Key::Down) {
        level.dropRow = row;
        // Under the last row IsEmptyAt sees floor, which ends the drop.
        while (IsEmptyAt(playfield, column, row + 1)) {
            EraseBlock(io, column, row);
            row = Plus(row, 1);
            DrawBlock(io, level.current, level.currentColour, column, row);
        }
    }
}

void RemoveSpecialBlock(console::Io& io, std::int16_t column, std::int16_t row, Playfield& playfield) {
    playfield(column, row) = Cell{};
    for (int i = 1; i <= 20; ++i) {
        console::Tone(io, static_cast<std::uint16_t>(300 + 10 * i));
        console::TimedWait(io, 2);
    }
    io.pc.NoSound();
    for (int i = 1; i <= 20; ++i) {
        console::Tone(io, static_cast<std::uint16_t>(200 + 5 * i));
        console::TimedWait(io, 2);
        console::Tone(io, static_cast<std::uint16_t>(240 + 5 * i));
        console::TimedWait(io, 2);
    }
    EraseSquare(io, column, row);
    console::ParkCursor(io);
    // i counts down, so these tone pairs climb too, from 200 and 240 Hz to 295 and 335 Hz.
    for (int i = 20; i >= 1; --i) {
        console::Tone(io, static_cast<std::uint16_t>(300 - 5 * i));
        console::TimedWait(io, 4);
        console::Tone(io, static_cast<std::uint16_t>(340 - 5 * i));
        console::TimedWait(io, 4);
    }
    io.pc.NoSound();
}

// Each round handles waiting keys, then moves the block down one row or marks it landed. The cell
// below is tested again after the keys, because a side move or a drop may have changed what lies
// under the block.
bool FallBlock(console::Io& io, ProgramState& state, LevelState& level) {
    const auto isSideKey = [&] { return level.key == Key::Left || level.key == Key::Right; };
    do {
        if (!IsEmptyAt(level.playfield, level.column, level.row + 1)) {
            level.landed = 1;
        } else {
            if (io.pc.KeyPressed()) HandleFallKey(io, state.QuitRequested, level);
            if (state.QuitRequested == 1) return false;
            if (isSideKey() || io.pc.KeyPressed() || level.key == Key::Down) {
                // Keys read here only stop the level or are dropped.
                do {
                    if (io.pc.KeyPressed()) level.key = ReadGameKey(io);
                    if (level.key == Key::Esc) {
                        state.QuitRequested = 1;
                        return false;
                    }
                } while (isSideKey() && io.pc.KeyPressed());
                if (IsEmptyAt(level.playfield, level.column, level.row + 1)) {
                    StepDown(io, level);
                    // With a key already waiting the delay is skipped, so the next round handles
                    // it at once.
                    if (!io.pc.KeyPressed()) console::TimedWaitOrKey(io, level.delay);
                } else {
                    level.landed = 1;
                }
            } else if (IsEmptyAt(level.playfield, level.column, level.row + 1)) {
                StepDown(io, level);
                console::TimedWaitOrKey(io, level.delay);
            } else {
                level.landed = 1;
            }
        }
        if (state.PauseDetected == 1 && level.landed == 0 && IsEmptyAt(level.playfield, level.column, level.row + 1))
            RaiseForPause(io, state, level, true);
    } while (level.landed != 1 && level.row != 19);
    return true;
}

// The block is stored first, since all later tests read it from the grid. Then come a pending
// pause, a special block, the sum of three and last the lone middle.
void LandBlock(console::Io& io, ProgramState& state, std::uint16_t variant, LevelState& level,
               std::int16_t& levelScore) {
    const VariantRules& rules = RulesOf(variant);
    level.playfield(level.column, level.row) = Cell{level.current, level.currentColour};

    // If neither case holds, the flag stays set and a later fall can still raise the row.
    if (state.PauseDetected == 1) {
        const Cell& middle = At(level.playfield, level.column, level.row + 1);
        const bool onDead = IsDead(middle);
        const bool onLoneBlock = !onDead && rules.PausedLandingOnBottom && middle.Value != 0 &&
                           IsDead(At(level.playfield, level.column, level.row + 2));
        if (onDead || onLoneBlock) RaiseForPause(io, state, level, false);
    }

    if (level.current >= 1000) {
        RemoveSpecialBlock(io, level.column, level.row, level.playfield);
        Raise(io, level);
        return;
    }

    // These cells are looked up only now because RaiseForPause may have changed level.row.
    const Cell& top = At(level.playfield, level.column, level.row);
    const Cell& middle = At(level.playfield, level.column, level.row + 1);
    const Cell& bottom = At(level.playfield, level.column, level.row + 2);
    // Row 17 is the last with two grid rows beneath it, 18 and 19.
    if (level.row <= 17 && !IsDead(bottom) && !IsDead(middle)) {
        if (rules.SumCorrect(top.Value, middle.Value, bottom.Value)) ScoreSum(io, state, rules, level, levelScore);
        else RejectBlock(io, level);
        return;  // the lone-middle rule cannot apply any more
    }
    // Variants without the rule have a null pointer, so that test must come first.
    if (rules.LoneMiddleBroken != nullptr && level.row <= 18 && IsLive(middle) && top.Colour != 0 &&
        rules.LoneMiddleBroken(top.Value, middle.Value))
        RejectOnLoneMiddle(io, level);
}

}  // namespace game
