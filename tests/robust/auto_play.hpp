// SPDX-License-Identifier: GPL-2.0-or-later
// Plays the addition variant in a pane until the game has points, by reading
// the fall space off the screen: two blocks per column, then the sum on top.
#pragma once

#include <array>
#include <optional>
#include <sstream>

#include "robust/pane.hpp"

namespace robust {

// The screen's lines as code points, so columns count characters.
inline std::vector<std::u32string> Lines(const std::string& utf8) {
    std::vector<std::u32string> lines(1);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < utf8.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        lines.back().push_back(c);
        i += static_cast<std::size_t>(n);
    }
    return lines;
}

// The number on fall-space square (c, r), 1-based; none when it shows none.
inline std::optional<int> SquareNumber(const std::vector<std::u32string>& lines, int c, int r) {
    const std::size_t row = static_cast<std::size_t>(r + 2), col = static_cast<std::size_t>(3 * c + 24);
    if (row >= lines.size() || lines[row].size() < col + 3) return std::nullopt;
    int value = 0;
    bool any = false;
    for (std::size_t i = col; i < col + 3; ++i) {
        const char32_t ch = lines[row][i];
        if (ch >= U'0' && ch <= U'9') {
            value = value * 10 + static_cast<int>(ch - U'0');
            any = true;
        } else if (ch != U' ') {
            return std::nullopt;
        }
    }
    return any ? std::optional<int>(value) : std::nullopt;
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
        const auto lines = Lines(pane.Capture());
        // The upper half: on a loaded machine the block may have fallen a
        // few rows before the steering catches up; before the first point
        // nothing rests that high.
        for (int r = 1; r <= 10; ++r)
            for (int col = 1; col <= 9; ++col)
                if (auto n = SquareNumber(lines, col, r)) {
                    c = col;
                    v = *n;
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
