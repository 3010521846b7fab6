// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/full_rows.hpp"

#include <array>
#include <cstddef>

#include "console/draw.hpp"
#include "console/timing.hpp"

namespace game {

namespace {

using namespace platform::literals;

// Finds completed rows in the playfield, awards 8 points for each find and closes the gap on
// screen and in the field together. ClearFullRows scans from the top down and decides by cell
// colour; RemoveRows animates the score, moves the rows above down and redraws each square it
// changes. Score and squares are drawn in different windows, so the fall space window must be set
// again after every WriteScore.
constexpr platform::PcText UsedSquare = "███"_pc;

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
    // levelScore does not contain the new points yet, so the count starts from the old total: with
    // 100 in the game and 16 in the level it shows 117 to 124, while the tone rises from 450 to
    // 800.
    for (int k = 1; k <= 8; ++k) {
        WriteScore(io, static_cast<long>(levelScore) + gameScore + k);
        console::Tone(io, static_cast<std::uint16_t>(50 * k + 400));
        console::TimedWait(io, 40);
        io.pc.NoSound();
    }
    FallSpaceWindow(io);
    // Runs from the bottom up so that each source row is read before it is overwritten. Stopping
    // at row 3 keeps r - shift at 1 or more for a shift of 2.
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

}  // namespace

void WriteScore(console::Io& io, long score) {
    console::WholeScreen(io);
    io.con.GotoXY(10, 3);
    io.con.TextColor(Colour::White);
    io.con.Write(score);
    console::ParkCursor(io);
}

bool RowIs(const Playfield& field, int row, std::uint16_t colour) {
    for (int c = 1; c <= FallColumns; ++c) {
        if (field(c, row).Colour != colour) return false;
    }
    return true;
}

void ClearFullRows(console::Io& io, std::int16_t level, std::uint16_t raisedLines, std::int16_t gameScore,
                   std::int16_t& levelScore, Playfield& playfield) {
    // From level 18 on the scan also reaches the lowest starting-floor row.
    const int lastRow = (level > 17 ? 19 : 18) - static_cast<int>(raisedLines);
    FallSpaceWindow(io);
    io.con.TextBackground(Colour::Black);
    std::array<bool, FallColumns> marked{};
    // With enough raised lines no row is left to scan, for example 18 of them at level 17; the
    // level score then stays as it was.
    if (lastRow < 1) return;
    std::int16_t score = levelScore;
    for (int j = 1; j <= lastRow; ++j) {
        bool allMarked = true;
        for (int c = 1; c <= FallColumns; ++c) {
            // Looks one row below the scanned one, so the playfield must reach to lastRow + 1: row
            // 20 from level 18 on with no raised lines.
            if (playfield(c, j).Colour == UsedColour && playfield(c, j + 1).Colour == UsedColour) {
                marked[static_cast<std::size_t>(c - 1)] = true;
            }
            allMarked = allMarked && marked[static_cast<std::size_t>(c - 1)];
        }
        if (allMarked) {
            score = static_cast<std::int16_t>(score + 8);
            // A floor row goes alone, a used row together with the one below it. With j = 10 a
            // floor row is replaced by row 9, while used rows 10 and 11 are replaced by rows 8 and
            // 9.
            if (RowIs(playfield, j, FloorColour)) {
                RemoveRows(io, gameScore, levelScore, 1, j, playfield);
            } else if (RowIs(playfield, j, UsedColour)) {
                RemoveRows(io, gameScore, levelScore, 2, j + 1, playfield);
            }
        }
        // Stored only after RemoveRows, which counts up from the old value.
        levelScore = score;
    }
}

}  // namespace game
