#include "game/play/level_end.hpp"

#include <array>
#include <cstddef>

#include "console/draw.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "game/play/level_setup.hpp"

namespace game {

namespace {

using namespace platform::literals;
namespace Colour = console::Colour;
namespace Key = console::Key;
using console::Texts;
using console::WriteAt;
using console::WholeScreen;
using console::ParkCursor;

constexpr platform::PcText BlankRow = "                                   "_pc;  // 35
constexpr platform::PcText UsedSquare = "███"_pc;

constexpr std::array<platform::PcText, 3> GameOverLetters{
    "▄▀▀    █   █▄ ▄█ █▀▀   ▄▀▀▄ █   █ █▀▀ █▀▄ "_pc,
    "█ ▄▄  █▄█  █ █ █ █▀▀   █  █  █ █  █▀▀ █▄▀ "_pc,
    "▀▄▄▀ █▀ ▀█ █   █ █▄▄   ▀▄▄▀   █   █▄▄ █ █ "_pc,
};
// The light-red copies run 8 columns further, over any yellow left there.
constexpr platform::PcText LettersTail = "        "_pc;

constexpr Texts PromptText{"Druk op [Enter]"_pc, "  Pulsa [Intro]"_pc, "  Press [Enter]"_pc, "Druk op [Enter]"_pc,
                           "Druk op [Enter]"_pc};
constexpr Texts KeyWordText{"[Enter]"_pc, "[Intro]"_pc, "[Enter]"_pc, ""_pc, "[Enter]"_pc};
constexpr Texts BonusWordOne{" punt bonus "_pc, " punto bonus"_pc, " point bonus"_pc, ""_pc, " punt bonus "_pc};
constexpr Texts BonusWordMany{" punten bonus "_pc, " puntos bonus "_pc, " points bonus "_pc, ""_pc,
                              " punten bonus "_pc};
constexpr Texts BeforeLevelText{"Niveau "_pc, "¡Nivel "_pc, " Level "_pc, ""_pc, " Nivo  "_pc};
constexpr Texts AfterLevelText{" bereikt!"_pc, " alcanzado!"_pc, " reached!"_pc, ""_pc, " berikt!"_pc};

// The game-over tune: each note is followed by a plain 10 ms delay; only
// after the first is the speaker silent during it.
struct Note {
    std::uint16_t Hz;
    std::int16_t Ms;
};
constexpr std::array<Note, 6> GameOverTune{{{700, 180}, {700, 180}, {600, 180}, {780, 180}, {700, 385}, {600, 470}}};

// Level bonus: levels 1 to 20 one by one, then by bands.
constexpr std::array<std::int16_t, 20> BonusByLevel{1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 8, 12, 20, 30, 40, 50, 60, 70, 80, 100};
struct BonusBand {
    std::int16_t FromLevel;
    std::int16_t Bonus;
};
constexpr std::array<BonusBand, 6> BonusBands{{{21, 100}, {30, 150}, {35, 175}, {40, 200}, {45, 250}, {50, 300}}};

// Wait per bonus point by bonus size: the larger the bonus, the faster it counts.
struct CountStep {
    std::int16_t Below;
    std::int16_t Ms;
};
constexpr std::array<CountStep, 3> BonusCountSteps{{{40, 44}, {101, 11}, {151, 4}}};
constexpr std::int16_t FastestCountStep = 2;

constexpr std::int16_t MaxLevelSeconds = 7000;

// The score in the status line, in white.
void WriteScore(console::Io& io, long score) {
    WholeScreen(io);
    io.con.GotoXY(10, 3);
    io.con.TextColor(Colour::White);
    io.con.Write(score);
    ParkCursor(io);
}

void RedrawSquare(console::Io& io, const Cell& cell, int column, int row) {
    if (IsEmpty(cell)) {
        EraseSquare(io, column, row);
    } else if (IsDead(cell)) {
        // Floor that moves down keeps the red of a raised floor line.
        io.con.GotoXY(SquareColumn(column), row);
        io.con.TextBackground(Colour::Black);
        io.con.TextColor(cell.Colour);
        io.con.Write(UsedSquare);
    } else {
        DrawBlock(io, cell.Value, cell.Colour, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));
    }
}

// Counts the 8 points up on screen, then moves rows 1 to lowest - shift down
// by shift rows and empties rows 1 and 2.
void RemoveRows(console::Io& io, std::int16_t gameScore, std::int16_t levelScore, int shift, int lowest,
                Playfield& field) {
    for (int k = 1; k <= 8; ++k) {
        WriteScore(io, static_cast<long>(levelScore) + gameScore + k);
        console::Tone(io, static_cast<std::uint16_t>(50 * k + 400));
        console::TimedWait(io, 40);
        io.pc.NoSound();
    }
    FallSpaceWindow(io);
    for (int r = lowest; r >= 3; --r) {
        for (int c = 1; c <= FallColumns; ++c) {
            field(c, r) = field(c, r - shift);
            RedrawSquare(io, field(c, r), c, r);
        }
    }
    for (int c = 1; c <= FallColumns; ++c) {
        for (int r = 1; r <= 2; ++r) {
            field(c, r) = Cell{};
            RedrawSquare(io, field(c, r), c, r);
        }
    }
}

bool RowIs(const Playfield& field, int row, std::uint16_t colour) {
    for (int c = 1; c <= FallColumns; ++c) {
        if (field(c, row).Colour != colour) return false;
    }
    return true;
}

std::int16_t LevelSecondsBetween(platform::TimeOfDay start, platform::TimeOfDay end) {
    long endHour = end.Hour;
    if (end.Hour < start.Hour) endHour += 24;  // crossed midnight
    long seconds = (endHour - start.Hour) * 3600L + (static_cast<long>(end.Minute) - start.Minute) * 60L +
                   (static_cast<long>(end.Second) - start.Second);
    if (seconds > MaxLevelSeconds) seconds = MaxLevelSeconds;
    // Only a level of more than a day could come out below zero.
    if (seconds < 0) seconds = 0;
    return static_cast<std::int16_t>(seconds);
}

}  // namespace

void ClearFullRows(console::Io& io, std::int16_t level, std::uint16_t raisedLines, std::int16_t gameScore,
                   std::int16_t& levelScore, Playfield& playfield) {
    // From level 18 on the scan also reaches the lowest starting-floor row.
    const int lastRow = (level > 17 ? 19 : 18) - static_cast<int>(raisedLines);
    FallSpaceWindow(io);
    io.con.TextBackground(Colour::Black);
    std::array<bool, FallColumns> marked{};
    if (lastRow < 1) return;
    std::int16_t score = levelScore;
    for (int j = 1; j <= lastRow; ++j) {
        bool allMarked = true;
        for (int c = 1; c <= FallColumns; ++c) {
            if (playfield(c, j).Colour == UsedColour && playfield(c, j + 1).Colour == UsedColour) {
                marked[static_cast<std::size_t>(c - 1)] = true;
            }
            allMarked = allMarked && marked[static_cast<std::size_t>(c - 1)];
        }
        if (allMarked) {
            score = static_cast<std::int16_t>(score + 8);
            if (RowIs(playfield, j, FloorColour)) {
                RemoveRows(io, gameScore, levelScore, 1, j, playfield);
            } else if (RowIs(playfield, j, UsedColour)) {
                RemoveRows(io, gameScore, levelScore, 2, j + 1, playfield);
            }
        }
        levelScore = score;
    }
}

bool CheckGameOver(console::Io& io, const ProgramState& state, const Playfield& playfield) {
    WholeScreen(io);
    ParkCursor(io);
    if (RowIs(playfield, 1, 0)) return false;

    io.con.GotoXY(77, 1);
    io.con.Write("   "_pc);
    io.con.TextColor(Colour::LightGreen + Colour::Blink);
    io.con.Write("0"_pc);
    ParkCursor(io);

    for (std::size_t i = 0; i < GameOverTune.size(); ++i) {
        console::Tone(io, GameOverTune[i].Hz);
        console::TimedWait(io, GameOverTune[i].Ms);
        if (i == 0) io.pc.NoSound();
        io.pc.Delay(10);
    }
    io.pc.NoSound();

    // Two bars close in from the top and the bottom of the fall space.
    for (int i = 1; i <= 9; ++i) {
        io.con.TextColor(Colour::Blue);
        WriteAt(io, 24, i + 2, BlankRow);
        WriteAt(io, 24, i + 3, BorderLine);
        WriteAt(io, 24, 22 - i, BorderLine);
        WriteAt(io, 24, 23 - i, BlankRow);
        WriteAt(io, 24, 24 - i, BlankRow);
        ParkCursor(io);
        console::Tone(io, 400);
        console::TimedWait(io, 35);
        console::Tone(io, 390);
        console::TimedWait(io, 35);
    }
    io.pc.NoSound();

    io.con.GotoXY(77, 1);
    io.con.Write("   "_pc);
    io.con.TextColor(Colour::LightGreen);
    io.con.Write("0"_pc);

    const platform::PcText keyWord = KeyWordText.For(state.Language);
    io.con.TextColor(Colour::Red);
    WriteAt(io, 32, 18, PromptText.For(state.Language));
    for (;;) {
        io.con.TextColor(Colour::Red);
        WriteAt(io, 40, 18, keyWord);
        ParkCursor(io);
        console::TimedWaitOrKey(io, 30);
        io.con.TextColor(Colour::LightRed);
        WriteAt(io, 40, 18, keyWord);

        io.con.TextColor(Colour::LightRed);
        for (int row = 5; row <= 8; ++row) WriteAt(io, 15, row, "       "_pc);
        WriteAt(io, 22, 4, "                                         "_pc);  // 41
        for (int line = 0; line < 3; ++line) {
            WriteAt(io, 21, 6 + line, GameOverLetters[static_cast<std::size_t>(line)]);
            io.con.Write(LettersTail);
        }
        ParkCursor(io);
        console::TimedWaitOrKey(io, 76);

        io.con.TextColor(Colour::Red);
        WriteAt(io, 40, 18, keyWord);
        ParkCursor(io);
        console::TimedWaitOrKey(io, 76);
        io.con.TextColor(Colour::LightRed);
        WriteAt(io, 40, 18, keyWord);

        io.con.TextColor(Colour::Yellow);
        for (int line = 0; line < 3; ++line) {
            WriteAt(io, 21, 6 + line, GameOverLetters[static_cast<std::size_t>(line)]);
        }
        ParkCursor(io);
        console::TimedWaitOrKey(io, 76);

        if (io.pc.KeyPressed()) {
            const std::uint8_t key = io.pc.ReadKey();
            if (key == Key::Enter || key == Key::Esc) break;
        }
    }
    return true;
}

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

bool CheckLevelEnd(console::Io& io, ProgramState& state, const Playfield& playfield, std::uint16_t sums,
                   std::int16_t level, std::int16_t gameScore, std::int16_t levelScore, std::int16_t& bonus) {
    io.pc.NoSound();
    if (sums < 15) return false;

    state.LevelEndTime = io.pc.GetTime();
    state.LevelSeconds = static_cast<std::uint16_t>(LevelSecondsBetween(state.LevelStartTime, state.LevelEndTime));
    UpdateFloorRelief(state, state.LevelSeconds);

    const std::int16_t emptyRows = CountEmptyRows(playfield);
    const long shown = static_cast<long>(levelScore) + gameScore;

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

    // Each empty row fills with a light-blue bar for a point.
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

    for (int r = 1; r <= 19; ++r) {
        io.con.TextColor(Colour::Blue);
        WriteAt(io, 24, r + 2, BlankRow);
        WriteAt(io, 24, r + 3, BorderLine);
        ParkCursor(io);
        console::Tone(io, static_cast<std::uint16_t>(1200 - 24 * r));
        console::TimedWait(io, 40);
    }
    io.pc.NoSound();

    const std::int16_t levelBonus = LevelBonus(level, state.LevelSeconds);
    io.con.GotoXY(31, 5);
    if (levelBonus == 0) {
        io.con.Write("                    "_pc);  // 20
    } else {
        io.con.TextColor(Colour::LightGreen);
        io.con.Write(static_cast<long>(levelBonus));
        io.con.TextColor(Colour::Green);
        io.con.Write((levelBonus == 1 ? BonusWordOne : BonusWordMany).For(state.Language));
    }

    std::int16_t stepMs = FastestCountStep;
    for (const CountStep& step : BonusCountSteps) {
        if (levelBonus < step.Below) {
            stepMs = step.Ms;
            break;
        }
    }
    for (int i = 1; i <= levelBonus; ++i) {
        WriteScore(io, shown + emptyRows + i);
        console::Tone(io, 505);
        console::TimedWait(io, stepMs);
        console::Tone(io, 520);
        io.pc.Delay(3);
        console::Tone(io, 505);
        console::TimedWait(io, 4);
    }
    io.pc.NoSound();
    bonus = static_cast<std::int16_t>(emptyRows + levelBonus);

    io.con.GotoXY(31, 8);
    io.con.TextColor(Colour::LightCyan + Colour::Blink);
    io.con.TextBackground(Colour::Black);
    io.con.Write(BeforeLevelText.For(state.Language));
    io.con.Write(static_cast<long>(level) + 1);
    io.con.Write(AfterLevelText.For(state.Language));
    ParkCursor(io);
    console::TimedWait(io, 2500);

    // The bar runs back up and leaves an empty framed fall space.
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
    return true;
}

}  // namespace game
