// SPDX-License-Identifier: GPL-2.0-or-later
// A recorded game as a file: what the game carried in from before it, what
// it found in its score list at the end, how it ended, and the tape of its
// inputs (platform/replay/input_tape.hpp). Little-endian throughout:
//
//   "TMBR", u16 format (2), u8 n and n bytes: the version that recorded it,
//   u64 the fingerprint of its rules (OwnRulesFingerprint), u8 variant
//   (1-4), u8 language (1-5), u8 sound (0/1), i16 delay calibration
//   (0-MaxDelayCalibration), u8 screen read-back failed (0/1), i16 level
//   reached (1-MaxLevel), i16 score (0 or more), u64 FNV-1a hash of the
//   final screen's 4000 bytes, 12 x (u16 score, i16 level, u8 n, n bytes
//   of name): the list as the game found it, u32 inputs, u32 n and n bytes:
//   the tape. Nothing follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/seam/text_screen.hpp"
#include "scores/score_file.hpp"

namespace game::replay {

inline constexpr std::uint16_t FormatVersion = 2;
// Far more than hours of play; a larger file is not a recording.
inline constexpr std::size_t MaxTapeBytes = 8u << 20;
inline constexpr std::size_t MaxRecordingBytes = MaxTapeBytes + 8192;
// What no game carries in or reaches. The calibration stretches the short
// waits by (1 + c / 10) where the PC's delays run fast: every host here
// delays in real time and measures 0, and 100 would mean delays eleven times
// too fast. No one plays a thousand levels.
inline constexpr std::int16_t MaxDelayCalibration = 100;
inline constexpr std::int16_t MaxLevel = 1000;

struct Recording {
    std::string MadeBy;  // the program's version
    std::uint64_t RulesFingerprint = 0;
    std::uint16_t Variant = 1;
    std::uint8_t Language = 3;
    std::uint8_t SoundOn = 1;
    std::int16_t DelayCalibration = 0;
    std::uint8_t ScreenReadBackFailed = 0;
    std::int16_t Level = 1;
    std::int16_t Score = 0;
    std::uint64_t ScreenHash = 0;
    scores::ScoreList List{};
    std::uint32_t Inputs = 0;
    std::vector<std::uint8_t> Tape;
};

std::vector<std::uint8_t> EncodeRecording(const Recording& recording);
// "" when `bytes` are a whole, well-formed recording (its tape included),
// else what is wrong with them.
std::string DecodeRecording(std::span<const std::uint8_t> bytes, Recording& recording);

std::uint64_t ScreenHash(const platform::TextScreen& screen);

// This build's rules (the tables and constants a game's course depends on)
// as one number, worked out from them at the first call. A recording made
// under another number does not replay as it was played.
std::uint64_t OwnRulesFingerprint();

// "+", "-", "x", ":".
std::string_view VariantSign(std::uint16_t variant);
// The files of a variant's last game and of its list's best result.
using scores::BestGameName;
using scores::LastGameName;

}  // namespace game::replay
