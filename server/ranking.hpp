// SPDX-License-Identifier: GPL-2.0-or-later
// A room's lists, ordered and tied as the game orders its own score list.
#pragma once

#include <vector>

#include "server/store.hpp"

namespace server {

inline constexpr int ListLength = 12;
inline constexpr std::uint16_t Variants = 4;

// Places `candidates` (any order; at most a list's worth, Store::Best) as
// the game would have placed them one after another in the order they
// arrived: best first, an equal score below the one that came first, a
// score of 0 nowhere.
std::vector<StoredResult> RankList(std::vector<StoredResult> candidates);

}  // namespace server
