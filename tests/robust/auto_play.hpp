// SPDX-License-Identifier: GPL-2.0-or-later
// Plays the addition variant in a pane until the game has points, by reading
// the fall space off the screen: two blocks per column, then the sum on top.
#pragma once

#include <array>

#include "robust/pane.hpp"
#include "support/shaft.hpp"

namespace robust {

// A list that any score enters at rank 1: all score 0.
inline std::string ZeroList(int records = 12) {
    std::string bytes;
    for (int i = 0; i < records; ++i) {
        std::string r(260, '\0');
        const std::string name = "Zero" + std::to_string(i);
        r[2] = static_cast<char>(name.size());
        r.replace(3, name.size(), name);
        r[258] = 1;
        bytes += r;
    }
    return bytes;
}

inline int GameScore(const std::string& screen) {
    const std::size_t at = screen.find("Score: ");
    return at == std::string::npos ? -1 : std::atoi(screen.c_str() + at + 7);
}

// From a level of play: drops blocks until the score is positive. False when
// it did not get there in time.
inline bool PlayForPoints(Pane& pane, std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::array<std::vector<int>, 10> live;  // per column, bottom up, since the last used squares
    const auto end = std::chrono::steady_clock::now() + limit;
    auto falling = [&](int& c, int& v) {
        const testing_support::ScreenGrid screen = pane.Grid();
        // The upper half: on a loaded machine the block may have fallen a
        // few rows before the steering catches up; before the first point
        // nothing rests that high. The special block (☼) goes wherever it
        // lands: it is left to fall.
        for (int r = 1; r <= 10; ++r)
            for (int col = 1; col <= 9; ++col)
                if (const auto s = testing_support::SquareAt(screen, col, r);
                    s.kind == testing_support::Square::Live && s.value < 1000) {
                    c = col;
                    v = s.value;
                    return true;
                }
        return false;
    };
    while (std::chrono::steady_clock::now() < end) {
        if (GameScore(pane.Capture()) > 0) return true;
        int column = 0, value = 0;
        if (!falling(column, value)) {
            Pane::Sleep(20);
            continue;
        }
        int target = 0;
        for (int c = 1; c <= 9 && !target; ++c)
            if (live[c].size() >= 2 && live[c][live[c].size() - 1] + live[c][live[c].size() - 2] == value) target = c;
        const bool sum = target != 0;
        for (int d = 0; d <= 4 && !target; ++d)
            for (int c : {5 - d, 5 + d})
                if (!target && c >= 1 && c <= 9 && live[c].size() < 2) target = c;
        if (!target) return false;  // no room left without a wrong landing
        // One side step per key: the game keeps only the last of keys that
        // wait together.
        for (int tries = 0; column != target && tries < 40; ++tries) {
            pane.Keys(column < target ? "Right" : "Left");
            int now = column, v = 0;
            for (int i = 0; i < 30 && now == column; ++i, Pane::Sleep(20))
                if (!falling(now, v)) break;
            if (now == column && !falling(now, v)) break;  // it fell below the upper half
            column = now;
        }
        if (column != target) {
            // Missed: wait for it to land and start over from the screen.
            for (int i = 0; i < 500 && falling(column, value); ++i) Pane::Sleep(20);
            return false;
        }
        pane.Keys("Down");
        for (int i = 0; i < 100; ++i, Pane::Sleep(20)) {
            int c = 0, v = 0;
            if (!falling(c, v) || c != target || v != value) break;
        }
        if (sum) live[target].clear();
        else live[target].push_back(value);
        Pane::Sleep(100);
    }
    return false;
}

}  // namespace robust
