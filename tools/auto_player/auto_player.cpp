// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/auto_player/auto_player.hpp"

#include <cstdlib>
#include <string>

#include "tests/support/shaft.hpp"

namespace playtest {

namespace {

using testing_support::Square;

// Steers falling blocks by reading the text screen and queuing timed keys on the headless machine.
// A draw through Next triggers Plan once the clock has moved; Plan reads the number about to fall,
// lets ChooseColumn score the columns and queues side keys, a Down and a late Enter. The timing
// rests on the level given at construction, which must match the game's.
constexpr std::uint8_t Left = 75, Right = 77, Down = 80, Enter = 13;

// The fall delays of levels 1 to 20 and beyond, as the player expects them.
int DelayOf(std::int16_t level) {
    // Indexed by level less one, so level 4 falls at 550 ms a row.
    static constexpr int delays[] = {1000, 800, 600, 550, 500, 450, 400, 390, 370, 360,
                                     320,  300, 260, 220, 180, 140, 120, 110, 110, 108};
    if (level < 1) return delays[0];
    if (level > 20) return delays[19];
    return delays[level - 1];
}

bool Correct(std::uint16_t variant, long top, long middle, long bottom) {
    switch (variant) {
        // In variant 2, 5 on 9 on 4 is correct, as 9 - 4 = 5.
        case 2: return top == middle - bottom;
        case 3: return top == middle * bottom;
        case 4: return middle == top * bottom;
        default: return top == middle + bottom;
    }
}

// Whether a block on a lone block would be taken away.
bool BreaksLoneMiddle(std::uint16_t variant, long top, long middle) {
    if (variant == 2) return top <= middle;
    // 7 on 3 leaves a remainder and breaks, 6 on 3 stays, 3 on 3 breaks as equal.
    if (variant == 4) return top % middle != 0 || top == middle;
    return false;
}

}  // namespace

int SeeNumber(const platform::TextScreen& screen, int column, int row) {
    return testing_support::NumberAt(testing_support::HeadlessScreen(screen), column, row).value_or(0);
}

AutoPlayer::AutoPlayer(platform::HeadlessMachine& pc, std::uint16_t variant, std::int16_t level, Style style)
    : pc_(pc), variant_(variant), level_(level), style_(style) {}

int AutoPlayer::Next(int n) {
    // Draws at one clock reading share a plan; -1 at the start makes the first draw plan.
    if (pc_.NowMs() != plannedAt_) Plan();
    return RandomSource::Next(n);
}

int AutoPlayer::ChooseColumn(int number) const {
    if (number >= 1000) return 5;  // taken away wherever it lands
    const testing_support::HeadlessScreen screen(pc_.Screen());
    const auto see = [&](int c, int r) { return testing_support::SquareAt(screen, c, r); };
    int best = 0;
    double bestScore = -1e9;
    for (int c = 1; c <= 9; ++c) {
        // The scan stops at row 20, so an empty column gives landing row 19.
        int first = 1;
        while (first < 20 && see(c, first).kind == Square::Empty) ++first;
        const int land = first - 1;
        const int moves = std::abs(c - 5);
        // Each sideways move costs falling room: column 1, four moves away, needs landing row 7 or
        // lower down.
        if (land < moves + 3) continue;
        bool reachable = true;
        // The columns crossed need the same room, or the block would catch on a stack.
        for (int p = 5; p != c; p += (c > 5 ? 1 : -1)) {
            int top = 1;
            while (top < 20 && see(p, top).kind == Square::Empty) ++top;
            if (top - 1 < moves + 3) reachable = false;
        }
        if (!reachable) continue;
        const Square middle = see(c, land + 1);
        const Square bottom = see(c, land + 2);
        double score;
        // Landing row 17 is the last with two rows beneath it inside the 19 scanned.
        if (land <= 17 && middle.kind == Square::Live && bottom.kind == Square::Live)
            score = Correct(variant_, number, middle.value, bottom.value) ? 100 : -100;
        else if (middle.kind == Square::Live)
            score = land <= 18 && BreaksLoneMiddle(variant_, number, middle.value) ? -100 : 50;
        else
            score = 20;
        // At most 1.9 for depth and 0.04 for distance, so this settles ties without reordering the
        // classes of 100, 50, 20 and -100.
        score += land / 10.0 - moves / 100.0;
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best == 0 ? 5 : best;
}

void AutoPlayer::Plan() {
    plannedAt_ = pc_.NowMs();
    ++plans_;
    const double now = pc_.NowMs();
    const double d = DelayOf(level_);
    // Drops the rest of the last plan, its late Enter included, before new keys are queued.
    pc_.ClearKeys();
    // Whatever the game waits for after the last block (game over), a late
    // Enter answers it.
    const double late = now + 60 * d + 5000;
    if (style_ == Style::StayInMiddle) {
        lastTarget_ = 5;
        pc_.KeyAt(late, {platform::KeyEvent::Code, Enter});
        return;
    }
    const int number = SeeNumber(pc_.Screen(), 62, 8);
    if (number == 0) {
        pc_.KeyAt(late, {platform::KeyEvent::Code, Enter});
        return;  // level start: nothing falls yet
    }
    const int target = ChooseColumn(number);
    lastTarget_ = target;
    const int moves = std::abs(target - 5);
    const std::uint8_t side = target < 5 ? Left : Right;
    // The first key waits for the first fall step; each later one comes
    // while the block falls a row after the move before it.
    for (int i = 0; i < moves; ++i) {
        // With d = 1000 and two moves, the keys come at 0 and 2500 ms from now, and Down at 4000.
        const double at = i == 0 ? now : now + d + 1.5 * d * i;
        pc_.KeyAt(at, {platform::KeyEvent::Extended, side});
    }
    pc_.KeyAt(moves == 0 ? now : now + d + 1.5 * d * moves, {platform::KeyEvent::Extended, Down});
    pc_.KeyAt(late, {platform::KeyEvent::Code, Enter});
}

}  // namespace playtest
