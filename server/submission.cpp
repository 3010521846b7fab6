// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/submission.hpp"

#include "game/replay/watch.hpp"
#include "platform/process/command_line.hpp"
#include "platform/replay/input_tape.hpp"
#include "platform/seam/pc_text.hpp"

namespace server {

const char* VerdictCode(Verdict verdict) {
    switch (verdict) {
    case Verdict::Verified: return "verified";
    case Verdict::NotARecording: return "not_a_recording";
    case Verdict::OtherVersion: return "other_version";
    case Verdict::OtherRules: return "other_rules";
    case Verdict::OverBudget: return "over_budget";
    case Verdict::Diverged: return "diverged";
    }
    return "not_a_recording";
}

std::string ServerRules() { return std::string(platform::ProgramVersion()); }

namespace {

// A recording of another format says so in its first six bytes.
bool OfAnotherFormat(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || bytes[0] != 'T' || bytes[1] != 'M' || bytes[2] != 'B' || bytes[3] != 'R') return false;
    const unsigned format = bytes[4] | bytes[5] << 8;
    return format != game::replay::FormatVersion;
}

std::int64_t TapeMs(std::span<const std::uint8_t> tape) {
    platform::replay::TapeReader reader(tape);
    platform::replay::TapeEvent event;
    std::int64_t last = 0;
    while (reader.Next(event)) last = event.AtMs;
    return last;
}

}  // namespace

Verdict ReadSubmission(std::span<const std::uint8_t> bytes, Submission& submission, std::string& problem) {
    if (OfAnotherFormat(bytes)) {
        problem = "a recording of another format than this server plays";
        return Verdict::OtherVersion;
    }
    game::replay::Recording& r = submission.Recording;
    problem = game::replay::DecodeRecording(bytes, r);
    if (!problem.empty()) return Verdict::NotARecording;
    // The version stands for the rules until recordings carry their own.
    if (r.MadeBy != platform::ProgramVersion()) {
        problem = "recorded by version " + r.MadeBy + "; this server replays " + std::string(platform::ProgramVersion());
        return Verdict::OtherVersion;
    }
    if (r.Inputs > MaxReplayInputs) {
        problem = std::to_string(r.Inputs) + " inputs, more than a replay here may take (" +
                  std::to_string(MaxReplayInputs) + ")";
        return Verdict::OverBudget;
    }
    submission.PlayMs = TapeMs(r.Tape);
    if (submission.PlayMs > MaxPlayMs) {
        problem = "a game of " + std::to_string(submission.PlayMs / 60000) + " minutes, longer than a replay here may take";
        return Verdict::OverBudget;
    }
    return Verdict::Verified;
}

std::string NameAsUtf8(std::span<const std::uint8_t> pcCodes) {
    std::string out;
    for (const std::uint8_t code : pcCodes) platform::AppendUtf8(out, code);
    return out;
}

Verdict ReplaySubmission(const Submission& submission, Replayed& replayed, std::string& problem) {
    const game::replay::ReplayResult result = game::replay::CheckRecording(submission.Recording);
    if (!result.Diverged.empty()) {
        problem = result.Diverged;
        return Verdict::Diverged;
    }
    replayed.Level = result.Level;
    replayed.Score = result.Score;
    replayed.Name = result.ListRank > 0 ? NameAsUtf8({result.Name.Chars.data(), result.Name.Length}) : "";
    return Verdict::Verified;
}

}  // namespace server
