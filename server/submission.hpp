// SPDX-License-Identifier: GPL-2.0-or-later
// A submitted recording: read and checked against this server's game before
// any replay, then replayed with the game's own code.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "game/replay/recording_file.hpp"

namespace server {

enum class Verdict { Verified, NotARecording, OtherVersion, OtherRules, OverBudget, Diverged };

// The error code a client reads ("not_a_recording" ...).
const char* VerdictCode(Verdict verdict);

// A replay costs well under a microsecond an input (a ten-minute game at
// level 20 takes some 34,000 inputs and 2 ms); these bound it to well under
// a second of one core, some five hours of play at level 20.
inline constexpr std::uint32_t MaxReplayInputs = 1'000'000;
inline constexpr std::int64_t MaxPlayMs = 5LL * 3600 * 1000;
// A body larger than this is refused before it is read whole: it is far
// above any game within the budget.
inline constexpr std::size_t MaxSubmissionBytes = 2u << 20;

struct Submission {
    game::replay::Recording Recording;
    std::int64_t PlayMs = 0;  // the sum of the tape's milliseconds
};

// Decodes `bytes` and refuses what this server does not replay: not a
// recording, another version or rules, a replay over the budget.
Verdict ReadSubmission(std::span<const std::uint8_t> bytes, Submission& submission, std::string& problem);

struct Replayed {
    std::int16_t Level = 0;
    std::int16_t Score = 0;
    std::string Name;  // as typed, in UTF-8; "" when it entered no list
};

// Replays it on the headless machine: Verified when it ended as recorded.
Verdict ReplaySubmission(const Submission& submission, Replayed& replayed, std::string& problem);

// The PC text of a name as UTF-8.
std::string NameAsUtf8(std::span<const std::uint8_t> pcCodes);
// A name a client gives for a result whose game asked for none, held to what
// the game's name entry takes: 1 to 16 PC characters 32-173, not all spaces.
// It comes percent-encoded, as UTF-8; `utf8` gets it decoded. False when it
// is no such name.
bool ReadGivenName(std::string_view sent, std::string& utf8);

// The rules this server plays by, as /api/health names them.
std::string ServerRules();

}  // namespace server
