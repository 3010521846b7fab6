// SPDX-License-Identifier: GPL-2.0-or-later
// A recorded game played again: watched on a front end, or checked on the
// headless machine as fast as it can go.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/replay/recording_file.hpp"
#include "platform/seam/machine.hpp"
#include "platform/replay/replay_machine.hpp"

namespace game::replay {

struct ReplayResult {
    std::int16_t Level = 0;
    std::int16_t Score = 0;
    std::uint32_t Inputs = 0;
    // The rank the result took in the list the game found (0: none), and
    // the name typed there, in PC codes.
    int ListRank = 0;
    console::ShortString Name;
    // "" when the game ended as recorded: the same level, score and final
    // screen, every input taken.
    std::string Diverged;
};

// Plays the game of `recording` on `pc`, which shows it; nothing is saved.
// A replay that leaves the recorded run throws ReplayDiverged, one the
// viewer stops ReplayStopped (unless a handler takes those ends).
ReplayResult PlayRecording(platform::Machine& pc, const Recording& recording, platform::replay::ReplayPace pace,
                           platform::replay::ReplayEndHandler handler = nullptr);

// The same on a headless machine as fast as it can go, exceptions caught.
ReplayResult CheckRecording(const Recording& recording);

// Reads and decodes the recording at `path`: 0, or the exit status below
// with `problem` saying what is wrong.
int ReadRecording(const std::string& path, Recording& recording, std::string& problem);

// "" when `recording` was made under this build's rules, else a line saying
// it was not (its game would not go as it went).
std::string OtherRules(const Recording& recording);

// A file's name as one line tells it: control characters and backslashes
// written as C escapes ("a\nb.rec" for a name with a newline).
std::string OneLine(std::string_view text);

// "+ level 3, score 57".
std::string DescribeResult(std::uint16_t variant, std::int16_t level, std::int16_t score);

// The exit statuses of a replay.
inline constexpr int NotARecordingStatus = 65;  // damaged, cut short, too large, another format
inline constexpr int UnreadableStatus = 66;     // missing, or cannot be read
inline constexpr int DivergedStatus = 67;       // the replay left the recorded game
inline constexpr int OtherRulesStatus = 68;     // made under other rules than this build's
inline constexpr int UnwrittenStatus = 101;     // --check's line could not be written (as a failed write)

}  // namespace game::replay
