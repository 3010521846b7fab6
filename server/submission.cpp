// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/submission.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/replay/watch.hpp"
#include "platform/replay/input_tape.hpp"
#include "platform/seam/pc_text.hpp"

namespace server {

// Judges a submitted recording in two stages. ReadSubmission does the light part: it checks
// format, rules and length and fills the Submission. ReplaySubmission then plays a submission that
// passed and takes level, score and name from the outcome. Names from the game and from the
// request header both end in NameAsUtf8, so they are stored in one form. The verdict of either
// stage becomes the code a client sees through VerdictCode.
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

std::string ServerRules() {
    // Sixteen digits and the closing zero. The number is padded on the left, so 0x1f gives
    // "000000000000001f".
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(game::replay::OwnRulesFingerprint()));
    return hex;
}

namespace {

// A recording of another format says so in its first six bytes.
bool OfAnotherFormat(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || bytes[0] != 'T' || bytes[1] != 'M' || bytes[2] != 'B' || bytes[3] != 'R') return false;
    // Low byte first: 02 01 is 0x0102, or 258.
    const unsigned format = bytes[4] | bytes[5] << 8;
    return format != game::replay::FormatVersion;
}

std::int64_t TapeMs(std::span<const std::uint8_t> tape) {
    platform::replay::TapeReader reader(tape);
    platform::replay::TapeEvent event;
    // Stays 0 for a tape without events; otherwise the time of the last event stands for the
    // length of the game.
    std::int64_t last = 0;
    while (reader.Next(event)) last = event.AtMs;
    return last;
}

}  // namespace

Verdict ReadSubmission(std::span<const std::uint8_t> bytes, Submission& submission, std::string& problem) {
    // Asked before decoding, so that a recording of another format is told as other_version and
    // not as not_a_recording.
    if (OfAnotherFormat(bytes)) {
        problem = "a recording of another format than this server plays";
        return Verdict::OtherVersion;
    }
    game::replay::Recording& r = submission.Recording;
    problem = game::replay::DecodeRecording(bytes, r);
    if (!problem.empty()) return Verdict::NotARecording;
    // Another version under the same rules replays as it was played.
    problem = game::replay::OtherRules(r);
    if (!problem.empty()) return Verdict::OtherRules;
    // Inputs and play time are both bounded here, before the submission can take up a replay
    // worker.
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

bool ReadGivenName(std::string_view sent, std::string& utf8) {
    // A header carries bytes of Latin-1 at best: the name comes as
    // percent-encoded UTF-8 (encodeURIComponent).
    std::string text;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] != '%') {
            text += sent[i];
            continue;
        }
        const auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                     : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
        // Both digits must be present: in "%4" i + 2 is past the last character, and the name is
        // refused.
        if (i + 2 >= sent.size() || hex(sent[i + 1]) < 0 || hex(sent[i + 2]) < 0) return false;
        text += static_cast<char>(hex(sent[i + 1]) * 16 + hex(sent[i + 2]));
        i += 2;
    }
    std::vector<std::uint8_t> codes;
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence. A stray continuation byte or the lead of
        // a four-byte sequence gives 0 and is refused.
        const std::size_t length = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t ch = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : (b0 & 0x0F);
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            // Each further byte adds six bits. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 is
            // 0xE9, the letter é.
            ch = ch << 6 | (b & 0x3F);
        }
        const int code = platform::PcCodeOf(ch);
        if (code < 32 || code > 173) return false;
        codes.push_back(static_cast<std::uint8_t>(code));
        i += length;
    }
    // The game's entry takes sixteen at most.
    if (codes.empty() || codes.size() > 16) return false;
    if (std::all_of(codes.begin(), codes.end(), [](std::uint8_t c) { return c == ' '; })) return false;
    // Written from the codes and not from the text sent, so it has the same form as a name typed
    // in the game. On a refusal utf8 is left as it was.
    utf8 = NameAsUtf8(codes);
    return true;
}

Verdict ReplaySubmission(const Submission& submission, Replayed& replayed, std::string& problem) {
    const game::replay::ReplayResult result = game::replay::CheckRecording(submission.Recording);
    if (!result.Diverged.empty()) {
        problem = result.Diverged;
        return Verdict::Diverged;
    }
    replayed.Level = result.Level;
    replayed.Score = result.Score;
    // A name is taken only when the game reached its list; otherwise it is empty, and Submit falls
    // back on the name given in the header.
    replayed.Name = result.ListRank > 0 ? NameAsUtf8({result.Name.Chars.data(), result.Name.Length}) : "";
    return Verdict::Verified;
}

}  // namespace server
