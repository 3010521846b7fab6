// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/level_end.hpp"

#include <array>
#include <cstddef>

#include "console/draw.hpp"
#include "console/timing.hpp"
#include "game/play/full_rows.hpp"
#include "game/play/level_setup.hpp"

namespace game {

namespace {

using namespace platform::literals;
using console::Texts;
using console::WriteAt;
using console::WholeScreen;
using console::ParkCursor;

// The number is written just before these words, hence the leading space.
constexpr Texts BonusWordOne{" punt bonus "_pc, " punto bonus"_pc, " point bonus"_pc, ""_pc, " punt bonus "_pc};
constexpr Texts BonusWordMany{" punten bonus "_pc, " puntos bonus "_pc, " points bonus "_pc, ""_pc,
                              " punten bonus "_pc};
constexpr Texts BeforeLevelText{"Niveau "_pc, "¡Nivel "_pc, " Level "_pc, ""_pc, " Nivo  "_pc};
constexpr Texts AfterLevelText{" bereikt!"_pc, " alcanzado!"_pc, " reached!"_pc, ""_pc, " berikt!"_pc};

// Level bonus: levels 1 to 20 one by one, then by bands.
constexpr std::array<std::int16_t, 20> BonusByLevel{1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 8, 12, 20, 30, 40, 50, 60, 70, 80, 100};
struct BonusBand {
    std::int16_t FromLevel;
    std::int16_t Bonus;
};
// Ordered by rising level, because LevelBonus lets the last matching band win: level 32 passes 21
// and 30 and gets 150.
constexpr std::array<BonusBand, 6> BonusBands{{{21, 100}, {30, 150}, {35, 175}, {40, 200}, {45, 250}, {50, 300}}};

// Wait per bonus point by bonus size: the larger the bonus, the faster it counts.
struct CountStep {
    std::int16_t Below;
    std::int16_t Ms;
};
// The first limit above the bonus wins, so the limits must rise: 39 waits 44 ms a point, 40 waits
// 11, 101 waits 4, and from 151 on FastestCountStep applies.
constexpr std::array<CountStep, 3> BonusCountSteps{{{40, 44}, {101, 11}, {151, 4}}};
constexpr std::int16_t FastestCountStep = 2;

constexpr std::int16_t MaxLevelSeconds = 7000;

// Works from hours, minutes and seconds, with a day added past midnight: 23:58:30 to 0:01:10 is
// 3600 - 3420 - 20 = 160 seconds.
std::int16_t LevelSecondsBetween(platform::TimeOfDay start, platform::TimeOfDay end) {
    long endHour = end.Hour;
    if (end.Hour < start.Hour) endHour += 24;  // crossed midnight
    long seconds = (endHour - start.Hour) * 3600L + (static_cast<long>(end.Minute) - start.Minute) * 60L +
                   (static_cast<long>(end.Second) - start.Second);
    // The cap comes before the narrowing below, as a day's worth of seconds would not fit in 16
    // bits.
    if (seconds > MaxLevelSeconds) seconds = MaxLevelSeconds;
    // Only a level of more than a day could come out below zero.
    if (seconds < 0) seconds = 0;
    return static_cast<std::int16_t>(seconds);
}

// The level's score so far at the top of the screen.
void ShowLevelScore(console::Io& io, long shown) {
    WholeScreen(io);
    io.con.TextBackground(Colour::Black);
    io.con.GotoXY(42, 1);
    io.con.Write("  "_pc);
    io.con.TextColor(Colour::Yellow);
    io.con.Write("0"_pc);
    io.con.GotoXY(3, 3);
    io.con.Write("Score: "_pc);
    io.con.TextColor(Colour::White);
    io.con.Write(shown);
    ParkCursor(io);
}

// Each empty row fills with a light-blue bar for a point.
void FillEmptyRows(console::Io& io, std::int16_t emptyRows, long shown) {
    // The window is set again on every round because WriteScore works with the whole screen. The
    // tone climbs 50 Hz a row, from 350 Hz.
    for (int i = 1; i <= emptyRows; ++i) {
        FallSpaceWindow(io);
        io.con.GotoXY(1, i);
        io.con.TextColor(Colour::LightBlue);
        io.con.Write(FloorLine);
        console::Tone(io, static_cast<std::uint16_t>(50 * i + 300));
        console::TimedWait(io, 40);
        WriteScore(io, shown + i);
    }
    io.pc.NoSound();
    console::TimedWait(io, 500);
}

// A bar runs down the fall space and clears it.
void RunBarDown(console::Io& io) {
    // Each round blanks the row where the previous one drew the bar, so a single bar seems to
    // move. It ends on screen row 22, where RunBarUp picks it up.
    for (int r = 1; r <= 19; ++r) {
        io.con.TextColor(Colour::Blue);
        WriteAt(io, 24, r + 2, BlankLine);
        WriteAt(io, 24, r + 3, BorderLine);
        ParkCursor(io);
        console::Tone(io, static_cast<std::uint16_t>(1200 - 24 * r));
        console::TimedWait(io, 40);
    }
    io.pc.NoSound();
}

// Without a bonus, 20 spaces wipe the place where the text would stand.
void ShowLevelBonus(console::Io& io, std::int16_t levelBonus, std::uint8_t language) {
    io.con.GotoXY(31, 5);
    if (levelBonus == 0) {
        io.con.Write("                    "_pc);  // 20
    } else {
        io.con.TextColor(Colour::LightGreen);
        io.con.Write(static_cast<long>(levelBonus));
        io.con.TextColor(Colour::Green);
        io.con.Write((levelBonus == 1 ? BonusWordOne : BonusWordMany).For(language));
    }
}

// The score counts up by the level bonus, a tick per point.
void CountLevelBonus(console::Io& io, std::int16_t levelBonus, long from) {
    // Stays in force when no limit in the table lies above the bonus.
    std::int16_t stepMs = FastestCountStep;
    for (const CountStep& step : BonusCountSteps) {
        if (levelBonus < step.Below) {
            stepMs = step.Ms;
            break;
        }
    }
    // A bonus of zero skips the loop, leaving the score as FillEmptyRows left it.
    for (int i = 1; i <= levelBonus; ++i) {
        WriteScore(io, from + i);
        console::Tone(io, 505);
        console::TimedWait(io, stepMs);
        console::Tone(io, 520);
        io.pc.Delay(3);
        console::Tone(io, 505);
        console::TimedWait(io, 4);
    }
    io.pc.NoSound();
}

void ShowLevelReached(console::Io& io, std::int16_t level, std::uint8_t language) {
    io.con.GotoXY(31, 8);
    io.con.TextColor(Colour::LightCyan + Colour::Blink);
    io.con.TextBackground(Colour::Black);
    io.con.Write(BeforeLevelText.For(language));
    // The level reached is the one after the level just played; widening comes before the
    // addition.
    io.con.Write(static_cast<long>(level) + 1);
    io.con.Write(AfterLevelText.For(language));
    ParkCursor(io);
    console::TimedWait(io, 2500);
}

// The bar runs back up and leaves an empty framed fall space.
void RunBarUp(console::Io& io) {
    // The side line replaces the bar drawn one round earlier, and the last bar stays on row 3 as
    // the top edge. The tones climb from 738 to 1170 Hz, nearly the way down in reverse.
    for (int r = 22; r >= 4; --r) {
        io.con.TextColor(Colour::Blue);
        WriteAt(io, 24, r - 1, BorderLine);
        WriteAt(io, 24, r, SideLine);
        ParkCursor(io);
        console::Tone(io, static_cast<std::uint16_t>(1266 - 24 * r));
        console::TimedWait(io, 40);
    }
    io.pc.NoSound();
    console::TimedWait(io, 500);
}

}  // namespace

// Looks up the full bonus by level, then lowers it for time: whole up to 60 seconds, nothing after
// 150. A level below 1 counts as level 1.
std::int16_t LevelBonus(std::int16_t level, std::uint16_t seconds) {
    std::int16_t bonus = BonusByLevel.front();
    if (level > static_cast<std::int16_t>(BonusByLevel.size())) {
        for (const BonusBand& band : BonusBands) {
            if (level >= band.FromLevel) bonus = band.Bonus;
        }
    } else if (level >= 1) {
        bonus = BonusByLevel[static_cast<std::size_t>(level - 1)];
    }
    if (seconds > 150) return 0;
    if (seconds > 60) {
        // Linear fall-off over 90 s, rounded to nearest with halves away from zero.
        const long lost = ((static_cast<long>(seconds) - 60) * bonus * 2 + 90) / 180;
        bonus = static_cast<std::int16_t>(bonus - lost);
    }
    return bonus;
}

// Runs the level end in the order the player sees it, once 15 sums are made. Before that it
// returns false and leaves bonus and state untouched.
bool CheckLevelEnd(console::Io& io, ProgramState& state, const Playfield& playfield, std::uint16_t sums,
                   std::int16_t level, std::int16_t gameScore, std::int16_t levelScore, std::int16_t& bonus) {
    // Comes before the test on sums, so a tone left sounding by the last landing stops on every
    // call.
    io.pc.NoSound();
    if (sums < 15) return false;

    // The time is taken before the animations, which would otherwise count as playing time.
    state.LevelEndTime = io.pc.GetTime();
    state.LevelSeconds = static_cast<std::uint16_t>(LevelSecondsBetween(state.LevelStartTime, state.LevelEndTime));
    // Call this once per finished level: each slow one adds to a count that takes away floor
    // relief.
    UpdateFloorRelief(state, state.LevelSeconds);

    const std::int16_t emptyRows = CountEmptyRows(playfield);
    // Both scores are 16 bits wide; the sum is made in long so that it cannot overflow.
    const long shown = static_cast<long>(levelScore) + gameScore;
    ShowLevelScore(io, shown);
    FillEmptyRows(io, emptyRows, shown);
    RunBarDown(io);

    const std::int16_t levelBonus = LevelBonus(level, state.LevelSeconds);
    ShowLevelBonus(io, levelBonus, state.Language);
    CountLevelBonus(io, levelBonus, shown + emptyRows);
    // The scores came in by value, so the points counted on screen reach the caller only through
    // bonus.
    bonus = static_cast<std::int16_t>(emptyRows + levelBonus);

    ShowLevelReached(io, level, state.Language);
    RunBarUp(io);
    return true;
}

}  // namespace game
