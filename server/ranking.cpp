// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/ranking.hpp"

#include <algorithm>

#include "scores/score_file.hpp"

namespace server {

std::vector<StoredResult> RankList(std::vector<StoredResult> candidates) {
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
    // The game's own insertion decides; each entry carries its candidate's
    // index in its name, so the placed list says which result went where.
    scores::ScoreList list{};
    for (std::size_t i = 0; i < candidates.size() && i < 256; ++i) {
        if (candidates[i].Score <= 0) continue;
        scores::ScoreEntry entry;
        entry.Score = static_cast<std::uint16_t>(candidates[i].Score);
        entry.Level = candidates[i].Level;
        entry.Name.Length = 1;
        entry.Name.Chars[0] = static_cast<std::uint8_t>(i);
        scores::InsertEntry(list, entry);
    }
    std::vector<StoredResult> ranked;
    for (const scores::ScoreEntry& entry : list) {
        if (entry.Name.Length == 0) break;
        ranked.push_back(candidates[entry.Name.Chars[0]]);
    }
    return ranked;
}

}  // namespace server
