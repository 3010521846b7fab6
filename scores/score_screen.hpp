// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "console/screen.hpp"
#include "scores/score_file.hpp"

namespace scores {

// Puts a finished game into the list: at the first rank whose stored score
// (unsigned) is below the total (signed), pushing the rest down. Returns the
// rank 1-12, or 0 when the result did not enter. The new name is 18 spaces.
int PlaceResult(ScoreList& list, std::int16_t level, std::int16_t total);

// Where the screen finds its list and puts a result: the files, unless a
// recording or a replay stands in.
class ListAccess {
public:
    virtual ~ListAccess() = default;
    virtual ScoreList Load(std::uint16_t mode) { return LoadScoreList(mode); }
    // The result's rank in the list as saved (0: it is not there).
    virtual int Save(std::uint16_t mode, const ScoreList& shown, const ScoreEntry& entry) {
        return SaveResult(mode, shown, entry);
    }
};

// Places a finished game in its variant's list, shows the list, and takes a
// name when the result earned a place (the list is then saved).
void ShowScoreList(console::Io& io, std::uint8_t language, console::ScreenSnapshot& snapshot, std::uint16_t mode,
                   std::uint8_t readBackFailed, std::int16_t level, std::int16_t total, ListAccess& lists);
// The same on the files.
void ShowScoreList(console::Io& io, std::uint8_t language, console::ScreenSnapshot& snapshot, std::uint16_t mode,
                   std::uint8_t readBackFailed, std::int16_t level, std::int16_t total);

}  // namespace scores
