// SPDX-License-Identifier: GPL-2.0-or-later
// A whole game in a terminal: an automatic player reads the fall space and
// the "Now" number off the screen and steers blocks onto pairs they complete,
// until the level ends; then Esc, the score list with a typed name, the file
// on disk, and X.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "e2e/fixture.hpp"
#include "support/shaft.hpp"

namespace {

using PlayGame = e2e::E2e;
using e2e::GameFolder;
using e2e::ScreenGrid;
using e2e::ShowsIn;
using testing_support::Square;
using testing_support::SquareColumn;
using testing_support::SquareRow;
using namespace std::chrono_literals;

// The test types this level and derives later values from it: level 11 is announced next, and the
// score entry carries level 12.
constexpr int StartLevel = 10;
constexpr auto FallDelay = 360ms;  // level 10
// Sorted from high to low; the rank search and the expected list after the insertion both rely on
// that order.
constexpr int DefaultScores[12] = {100, 90, 80, 70, 60, 50, 40, 30, 25, 20, 15, 10};

Square SeeSquare(const ScreenGrid& g, int c, int r) { return testing_support::SquareAt(g, c, r); }
// Cells without a number give -1, so a missing number fails a check for a positive one instead of
// passing as a value.
int NumberAt(const ScreenGrid& g, int column, int row) {
    return testing_support::NumberAt(g, column, row).value_or(-1);
}

// A row of the fall space that counts as empty at the level end: blank, or
// already one of the light-blue bars.
bool RowEmptyOrBar(const ScreenGrid& g, int r) {
    bool bar = true;
    // Nine squares of three cells make 27 cells, columns 28 to 54. One cell with another glyph or
    // colour rules out a bar.
    for (int i = 0; i < 27; ++i) bar &= g.At(28 + i, SquareRow(r)).glyph == U'█' && g.At(28 + i, SquareRow(r)).fg == 9;
    if (bar) return true;
    for (int c = 1; c <= 9; ++c)
        if (SeeSquare(g, c, r).kind != Square::Empty) return false;
    return true;
}

int NowNumber(const ScreenGrid& g) { return NumberAt(g, 18, 8); }
// The count of blocks still to come is three cells wide from column 42, so the digit 0 itself
// stands in column 44. Its colour is checked too; the text alone does not count as the end.
bool LevelEnded(const ScreenGrid& g) { return g.Shows(42, 1, "  0") && g.At(44, 1).fg == 14; }
bool GameLost(const ScreenGrid& g) { return g.RowText(18).find("Press [Enter]") != std::string::npos; }

class Player {
public:
    // Keeps a reference, so the pane must outlive the player.
    explicit Player(e2e::TmuxPane& pane) : pane_(pane) {}

    // Plays until the level-end screen starts; false when it never does.
    bool PlayLevel(std::chrono::seconds budget) {
        // The budget is looked at only between turns. A turn or wait that has begun runs to its
        // own timeout, so the call can last somewhat longer.
        const auto until = std::chrono::steady_clock::now() + budget;
        while (std::chrono::steady_clock::now() < until) {
            int row = 0;
            bool ended = false;
            if (!pane_.WaitFor("a new block or the level end", [&](const ScreenGrid& g) {
                    // Tested before the start square, so that a finished game is not taken for
                    // another turn. A lost game sets the same flag.
                    if (LevelEnded(g) || GameLost(g)) return ended = true;
                    const int now = NowNumber(g);
                    // A new block appears in column 5 and may have fallen one row before the
                    // capture, so rows 1 and 2 are both tried. It counts only when its value
                    // equals "Now": with 7 in the square and 12 under "Now", the wait goes on.
                    for (int r = 1; r <= 2; ++r) {
                        const Square s = SeeSquare(g, 5, r);
                        if (s.kind == Square::Live && s.value == now && (r == 1 || SeeSquare(g, 5, 1).kind == Square::Empty)) {
                            row = r;
                            return true;
                        }
                        // The topmost occupied square decides. If it is not the announced block,
                        // whatever lies beneath it must not be taken for one.
                        if (s.kind != Square::Empty) break;
                    }
                    return false;
                }, 10s))
                return false;
            // Tells the two endings apart: true for a finished level, false for a lost game.
            if (ended) return LevelEnded(pane_.Last());
            Turn(pane_.Last(), row);
        }
        return false;
    }

    int Blocks() const { return blocks_; }
    int Matches() const { return matches_; }

private:
    // The square that a block dropped in column c comes to rest on, with the
    // live run on top of that column.
    struct Column {
        // Rows count downwards from 1 to 19, so an empty column lands a block in row 19.
        int landing = 19;
        int run = 0;
        int middle = 0, bottom = 0;
    };
    // Scans down from row 1 to the first occupied square. The falling block itself is skipped, or
    // column 5 would seem to end at it.
    static Column Look(const ScreenGrid& g, int c, int fallingRow) {
        Column col;
        int top = 20;
        for (int r = 1; r <= 19; ++r) {
            if (c == 5 && r == fallingRow) continue;
            if (SeeSquare(g, c, r).kind != Square::Empty) {
                top = r;
                break;
            }
        }
        // With the highest occupied square in row 15 a block lands in row 14; a column filled to
        // the top gives 0. An empty column leaves top at 20, the floor, which reads as dead, so
        // the run stays 0.
        col.landing = top - 1;
        const Square a = SeeSquare(g, c, top), b = SeeSquare(g, c, top + 1);
        if (a.kind == Square::Live) {
            // Looks no deeper than two squares, so a run of 2 means at least two live squares. The
            // bottom value is meaningful only then.
            col.run = b.kind == Square::Live ? 2 : 1;
            col.middle = a.value;
            col.bottom = b.value;
        }
        return col;
    }

    // Gives each usable column a cost, steers to the cheapest and drops the block. The row must be
    // where the block was seen in column 5; it is kept up to date while the block falls.
    void Turn(const ScreenGrid& g, int row) {
        ++blocks_;
        const int number = SeeSquare(g, 5, row).value;
        int target = 5, best = 1000;
        for (int c = 1; c <= 9; ++c) {
            const Column col = Look(g, c, row);
            const int distance = c > 5 ? c - 5 : 5 - c;
            int cost;
            // A completed pair costs only its distance, 0 to 4. With 3 and 4 on top of a column, a
            // falling 7 matches there. The value 1000 is how the reader reports the ☼ block, which
            // has no sum to match.
            if (col.run == 2 && col.landing <= 17 && col.middle + col.bottom == number && number < 1000) cost = distance;
            else if (col.run < 2 && col.landing >= 3) cost = 20 + 2 * distance + (col.run == 1 ? 0 : 1);
            else continue;
            // The strict comparison keeps the leftmost column on a tie: at equal cost, column 4
            // wins over column 6. If no column qualifies, the target stays 5 and the cost 1000.
            if (cost < best) best = cost, target = c;
        }
        // Costs under 20 come from matches alone. This counts the aim, even if the block then
        // fails to reach its column.
        if (best < 20) ++matches_;
        int column = 5;
        // Steps one column at a time, with the row refreshed by each move. Once the block is at
        // row 17 or a move fails, steering stops and the block is dropped where it is.
        while (column != target && row < 17) {
            const int step = target < column ? -1 : 1;
            if (!Move(step < 0 ? "Left" : "Right", column, column + step, row)) break;
            column += step;
        }
        if (std::getenv("E2E_TRACE"))
            std::fprintf(stderr, "block %d at row %d: target %d (cost %d), reached %d, still %s\n", number, row, target, best,
                        column, g.Text(42, 1, 2).c_str());
        pane_.Keys({"Down"});
        // The drop is instant; the next turn must not see this block again.
        pane_.WaitFor("the block to leave its square", [&](const ScreenGrid& s) {
            // Judged at the column actually reached, not the target. A changed value also ends the
            // wait, since another block may already show there, and so does the level end.
            const Square q = SeeSquare(s, column, row);
            return q.kind != Square::Live || q.value != number || LevelEnded(s);
        }, 3s);
    }

    // One step sideways; keys that arrive during the wait after a move are
    // dropped by the game, so the next key waits for the next fall step.
    bool Move(const char* key, int from, int to, int& row) {
        // Sends the key up to three times, as the game may drop one. On success the row holds
        // where the block was last seen; on failure it is unchanged.
        for (int attempt = 0; attempt < 3; ++attempt) {
            pane_.Keys({key});
            int at = 0;
            const auto moved = [&](const ScreenGrid& s) {
                // The block can fall while the key is under way, so the row it had and the three
                // below are searched. The square it came from must be empty in the same row, which
                // tells a step from a live square that merely lies in the next column.
                for (int r = row; r <= row + 3 && r <= 19; ++r)
                    if (SeeSquare(s, to, r).kind == Square::Live && SeeSquare(s, from, r).kind == Square::Empty) {
                        at = r;
                        return true;
                    }
                return false;
            };
            // Two fall steps plus 600 ms, 1320 ms in all, are allowed before the key is sent
            // again.
            if (!WaitQuiet(moved, FallDelay * 2 + 600ms)) continue;
            row = at;
            const int seen = at;
            // Waits for the block to show lower down, which means the next fall step has come. The
            // result is ignored: if nothing is seen in time, the row from the sideways step stands
            // and the move still counts.
            WaitQuiet([&](const ScreenGrid& s) {
                for (int r = seen + 1; r <= seen + 3 && r <= 19; ++r)
                    if (SeeSquare(s, to, r).kind == Square::Live) {
                        row = r;
                        return true;
                    }
                return false;
            }, FallDelay * 2 + 600ms);
            return true;
        }
        return false;
    }

    // A wait whose timeout is not a failure.
    bool WaitQuiet(const std::function<bool(const ScreenGrid&)>& ready, std::chrono::milliseconds timeout) {
        // Takes a fresh capture for each try and reports a timeout only through its result, so the
        // caller can retry.
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until)
            if (ready(pane_.Capture())) return true;
        return false;
    }

    e2e::TmuxPane& pane_;
    int blocks_ = 0;
    int matches_ = 0;
};

const char* const ScoreBanner[5] = {
    "   ██  ██ ▀██▀ ▄████   ██  ██     ▄████  ▄████▄  ▄████▄  █████▄  ████  ▄████",
    "   ██  ██  ██  ██      ██  ██     ██     ██  ▀▀  ██  ██  ██  ██  ██    ██    ",
    "   ██████  ██  ██ ▄▄   ██████     ▀███▄  ██      ██  ██  █████▀  ████  ▀███▄ ",
    "   ██  ██  ██  ██  ██  ██  ██        ██  ██  ▄▄  ██  ██  ██ ██   ██       ██ ",
    "   ██  ██ ▄██▄ ▀████▀  ██  ██     ████▀  ▀████▀  ▀████▀  ██  ██  ████  ████▀ ",
};

TEST_F(PlayGame, AutomaticPlayerFinishesALevelThenEscScoreListFileAndExit) {
    GameFolder folder;
    ASSERT_TRUE(StartToMenu(folder));
    pane_.Keys({"Enter"});
    ASSERT_TRUE(pane_.WaitForText(22, 12, "Choose the level (1-20): "));
    pane_.Type(std::to_string(StartLevel));
    pane_.Keys({"Enter"});
    const auto levelStart = std::chrono::steady_clock::now();

    // The first block and the status texts around the fall space.
    ASSERT_TRUE(pane_.WaitFor("the first block", [](const ScreenGrid& g) {
        // Both must agree in one capture, as block and "Now" could be caught half drawn. Later
        // checks take the block's colour from this screen.
        return SeeSquare(g, 5, 1).kind == Square::Live && NowNumber(g) == SeeSquare(g, 5, 1).value;
    }));
    {
        const ScreenGrid& g = pane_.Last();
        EXPECT_TRUE(ShowsIn(g, 24, 3, "░▒▓█▓▒░▒▓▒░▒▓▒░▒▓▒░▒▓▒░▓▒░▓▒▓▒▓█▓▒░", 1));
        EXPECT_TRUE(ShowsIn(g, 24, 12, "░▒▓█", 1));
        EXPECT_TRUE(ShowsIn(g, 55, 12, "█▓▒░", 1));
        EXPECT_TRUE(ShowsIn(g, 24, 23, "░▒▓█▓▒░▒▓▒░▒▓▒░▒▓▒░▒▓▒░▓▒░▓▒▓▒▓█▓▒░", 1));
        EXPECT_TRUE(ShowsIn(g, 2, 1, " Level: ", 4));
        EXPECT_TRUE(ShowsIn(g, 10, 1, std::to_string(StartLevel), 12));
        EXPECT_TRUE(ShowsIn(g, 34, 1, " Still: ", 2));
        EXPECT_TRUE(ShowsIn(g, 42, 1, "15", 14));
        EXPECT_TRUE(ShowsIn(g, 64, 1, "      Empty: ", 3));
        EXPECT_TRUE(ShowsIn(g, 77, 1, "19", 11));
        EXPECT_TRUE(ShowsIn(g, 3, 3, "Score: ", 14));
        EXPECT_TRUE(ShowsIn(g, 10, 3, "0", 15));
        EXPECT_TRUE(ShowsIn(g, 64, 3, "       Type:", 2));
        EXPECT_TRUE(ShowsIn(g, 76, 3, " + ", 10));
        EXPECT_TRUE(ShowsIn(g, 13, 6, "     Now:", 3));
        EXPECT_TRUE(ShowsIn(g, 59, 6, "   Next:", 4));
        // The block's colour is read from the screen instead of being fixed, since its value
        // differs from game to game.
        const int colour = g.At(SquareColumn(5), SquareRow(1)).bg;
        EXPECT_TRUE(ShowsIn(g, 18, 8, g.Text(SquareColumn(5), SquareRow(1), 3), colour))
            << "\"Now\" shows the falling block in its colour";
        EXPECT_GT(NumberAt(g, 62, 8), 0);
        EXPECT_EQ(g.At(63, 8).fg, 14);
    }

    pane_.Keep("level-in-progress");
    Player player(pane_);
    ASSERT_TRUE(player.PlayLevel(90s)) << player.Blocks() << " blocks, " << player.Matches() << " aimed at pairs";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - levelStart).count();
    std::printf("level played: %d blocks, %d aimed at pairs, %.1f s\n", player.Blocks(), player.Matches(), seconds);

    // The level end: empty rows fill with light-blue bars, one point each,
    // then the bonus and the announcement of the next level.
    const ScreenGrid atEnd = pane_.Last();
    // Conversion stops at the padding after the digits: "42   " gives 42.
    const int base = std::atoi(atEnd.Text(10, 3, 5).c_str());
    int empty = 0;
    for (int r = 1; r <= 19; ++r) empty += RowEmptyOrBar(atEnd, r) ? 1 : 0;
    EXPECT_GE(empty, 1);
    ASSERT_TRUE(pane_.WaitFor("the empty rows as light-blue bars", [&](const ScreenGrid& g) {
        // The bars are expected from the top row down, checked at the first and last of their 27
        // cells. With a base of 42 and 5 empty rows the score must then show 47.
        for (int r = 1; r <= empty; ++r)
            if (!(g.At(28, SquareRow(r)).glyph == U'█' && g.At(54, SquareRow(r)).fg == 9)) return false;
        return g.Shows(10, 3, std::to_string(base + empty));
    }));
    const std::string announcement = " Level " + std::to_string(StartLevel + 1) + " reached!";
    ASSERT_TRUE(pane_.WaitForText(31, 8, announcement));
    const ScreenGrid shown = pane_.Capture();
    pane_.Keep("level-end");
    EXPECT_TRUE(ShowsIn(shown, 31, 8, announcement, 11));
    // Column 31 holds the leading space of the announcement; column 32 is its first letter.
    EXPECT_TRUE(shown.At(32, 8).blink) << "the announcement blinks";
    // Level 10 is worth 6, falling off linearly after one minute.
    int bonus = 0;
    // Twenty blanks mean that no bonus was given, which is accepted only after more than 140
    // seconds of play.
    if (shown.Shows(31, 5, std::string(20, ' '))) {
        EXPECT_GT(seconds, 140.0) << "no bonus shown for a quick level";
    } else {
        // Three cells are read, and conversion stops after the digits: "6 p" gives 6. The words
        // after the number start right behind it, so their column depends on its length.
        bonus = std::stoi(shown.Text(31, 5, 3));
        EXPECT_EQ(shown.At(31, 5).fg, 10);
        const std::string digits = std::to_string(bonus);
        EXPECT_TRUE(ShowsIn(shown, 31 + static_cast<int>(digits.size()), 5, " points bonus ", 2));
        // The full bonus is demanded only below 59 seconds, a second short of the minute, because
        // the test's clock and the game's need not agree exactly. Beyond that only the upper limit
        // is checked.
        if (seconds < 59) {
            EXPECT_EQ(bonus, 6);
        }
        EXPECT_LE(bonus, 6);
    }
    const int levelTotal = base + empty + bonus;
    EXPECT_TRUE(ShowsIn(shown, 10, 3, std::to_string(levelTotal), 15));

    // The next level starts; Esc ends the game at once.
    ASSERT_TRUE(pane_.WaitForText(2, 1, " Level: " + std::to_string(StartLevel + 1), 20s));
    pane_.Keys({"Escape"});

    // The score list: the result enters above the first lower score.
    int rank = 1;
    while (rank <= 12 && DefaultScores[rank - 1] >= levelTotal) ++rank;
    ASSERT_LE(rank, 12) << "a total of " << levelTotal << " should enter the default list";
    ASSERT_TRUE(pane_.WaitForText(44, 21, "       + Addumerix + ", 20s));
    ScreenGrid g = pane_.Capture();
    for (int line = 0; line < 5; ++line) {
        // Converted to code points so that an index matches a screen column; in UTF-8 each block
        // glyph takes several bytes. Blanks are skipped, so only the letters are checked.
        const std::u32string banner = e2e::Utf32(ScoreBanner[line]);
        for (std::size_t i = 0; i < banner.size(); ++i) {
            if (banner[i] == U' ') continue;
            const auto& cell = g.At(static_cast<int>(i) + 1, line + 4);
            EXPECT_TRUE(cell.glyph == banner[i] && cell.fg == 15 && cell.bg == 4)
                << "banner at (" << i + 1 << ", " << line + 4 << ")\n" << g.Dump();
        }
    }
    EXPECT_TRUE(ShowsIn(g, 7, 21, "       + Addumerix +       ", 4));
    EXPECT_TRUE(ShowsIn(g, 6, 12, "    of             ", 15));
    EXPECT_TRUE(ShowsIn(g, 25, 12, "   Score", 10));
    EXPECT_TRUE(ShowsIn(g, 33, 12, "  Lev.", 9));
    EXPECT_TRUE(ShowsIn(g, 40, 12, "█", 4)) << "the divider";
    for (int k = 1; k <= 12; ++k) {
        // Ranks 1 to 6 fill rows 14 to 19 on the left, and 7 to 12 the same rows on the right.
        // Ranks 10 to 12 begin one column earlier to keep the numbers right-aligned.
        const int row = k <= 6 ? k + 13 : k + 7;
        const int rankColumn = k <= 6 ? 7 : (k <= 9 ? 45 : 44);
        EXPECT_TRUE(ShowsIn(g, rankColumn, row, std::to_string(k), 4)) << "rank " << k;
        // Entries below the new one move down a place, so rank k shows the old entry k - 1, at
        // index k - 2. The old twelfth score drops out.
        const int score = k < rank ? DefaultScores[k - 1] : (k == rank ? levelTotal : DefaultScores[k - 2]);
        // Scores are right-aligned in four cells: 90 on the left starts in column 30, 100 in 29.
        // One digit cannot occur, as a total that enters the list is above 10.
        const int scoreColumn = (k <= 6 ? 28 : 65) + (score >= 1000 ? 0 : score >= 100 ? 1 : 2);
        EXPECT_TRUE(ShowsIn(g, scoreColumn, row, std::to_string(score), 2)) << "rank " << k;
        const int level = k == rank ? StartLevel + 2 : 1;
        EXPECT_TRUE(ShowsIn(g, (k <= 6 ? 35 : 72) + (level > 9 ? 0 : 1), row, std::to_string(level), 3))
            << "rank " << k;
    }
    const int nameColumn = rank <= 6 ? 10 : 48;
    const int nameRow = rank <= 6 ? rank + 13 : rank + 7;
    EXPECT_TRUE(g.Shows(nameColumn, nameRow, std::string(18, ' ')));

    pane_.Type("E2E Tester");
    ASSERT_TRUE(pane_.WaitForText(nameColumn, nameRow, "E2E Tester"));
    EXPECT_TRUE(ShowsIn(pane_.Capture(), nameColumn, nameRow, "E2E Tester", 14));
    pane_.Keep("score-list-name");
    pane_.Keys({"Enter"});
    ASSERT_TRUE(WaitForMenu());

    // The file: twelve records, the new one little-endian with its name.
    const std::vector<std::uint8_t> file = folder.Bytes("tmbPfile.dat");
    ASSERT_EQ(file.size(), 3120u);
    // Each record has 260 bytes: score in 0 and 1, name length in 2, name from 3 to 257, level in
    // 258 and 259. The size check before this keeps the pointer within the data.
    const std::uint8_t* record = file.data() + 260 * (rank - 1);
    EXPECT_EQ(record[0] | record[1] << 8, levelTotal);
    EXPECT_EQ(record[2], 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 3), 10), "E2E Tester");
    EXPECT_EQ(record[258] | record[259] << 8, StartLevel + 2);
    bool zeros = true;
    // The ten letters end at byte 12; bytes 13 to 257 must be zero, so no leftovers follow the
    // name.
    for (int i = 3 + 10; i < 258; ++i) zeros &= record[i] == 0;
    EXPECT_TRUE(zeros) << "the name field after the name";
    for (int k = 1; k <= 12; ++k) {
        const std::uint8_t* r = file.data() + 260 * (k - 1);
        // The same shift as on the screen, now for the stored scores.
        const int want = k < rank ? DefaultScores[k - 1] : (k == rank ? levelTotal : DefaultScores[k - 2]);
        EXPECT_EQ(r[0] | r[1] << 8, want) << "rank " << k;
    }

    // X ends the program and gives the terminal back as it was.
    pane_.Type("X");
    EXPECT_EQ(pane_.WaitForExit(), 0);
    ExpectTerminalGivenBack();
}

}  // namespace
