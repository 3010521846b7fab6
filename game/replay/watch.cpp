// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/replay/watch.hpp"

#include <cstdio>
#include <vector>

#include "game/flow/program.hpp"
#include "platform/hosts/headless/headless_machine.hpp"
#include "platform/files/whole_file.hpp"

namespace game::replay {

namespace {

// The list the recorded game found; a replayed name entry saves nothing.
struct RecordedLists final : scores::ListAccess {
    // Holds a reference, so the recording's list must outlive this object.
    explicit RecordedLists(const scores::ScoreList& list) : list_(list) {}
    scores::ScoreList Load(std::uint16_t) override { return list_; }
    // Nothing is saved; the name is kept for whoever checks the result.
    int Save(std::uint16_t, const scores::ScoreList& shown, const scores::ScoreEntry& entry) override {
        name = entry.Name;
        // The rank is found by address, not by value: the entry must be an element of the shown
        // list. At index 0 it ranks 1; a copy would leave the rank at 0.
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (&shown[i] == &entry) rank = static_cast<int>(i) + 1;
        return 0;
    }
    console::ShortString name;
    int rank = 0;

private:
    const scores::ScoreList& list_;
};

}  // namespace

int ReadRecording(const std::string& path, Recording& recording, std::string& problem) {
    std::vector<std::uint8_t> bytes;
    const platform::WholeRead read = platform::ReadWholeFile(path, MaxRecordingBytes, bytes, problem);
    // A file over the size limit was reachable but cannot be a recording, so it gets the same
    // status as one that fails to decode.
    if (read != platform::WholeRead::Read)
        return read == platform::WholeRead::TooLarge ? NotARecordingStatus : UnreadableStatus;
    problem = DecodeRecording(bytes, recording);
    return problem.empty() ? 0 : NotARecordingStatus;
}

// Gives an empty string when the fingerprints agree. The first call in a run may be slow, as the
// fingerprint is worked out by playing probe games.
std::string OtherRules(const Recording& recording) {
    const std::uint64_t own = OwnRulesFingerprint();
    if (recording.RulesFingerprint == own) return "";
    // Room enough for a decoded recording, whose version has at most 32 characters; snprintf would
    // cut anything longer.
    char line[160];
    std::snprintf(line, sizeof line, "recorded by Tumbarok %s under other rules (%016llx; this build's are %016llx)",
                  recording.MadeBy.c_str(), static_cast<unsigned long long>(recording.RulesFingerprint),
                  static_cast<unsigned long long>(own));
    return line;
}

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed, and bytes from 0x80 up would then be negative and pass for
        // control characters. As unsigned they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps a real line break, shown as \n, distinct from a backslash
        // and an n in the text, shown as \\n.
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c == '\r') {
            line += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            // Backslash, x, two hex digits and the terminator: byte 0x1B becomes \x1b.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    return line;
}

std::string DescribeResult(std::uint16_t variant, std::int16_t level, std::int16_t score) {
    return std::string(VariantSign(variant)) + " level " + std::to_string(level) + ", score " + std::to_string(score);
}

ReplayResult PlayRecording(platform::Machine& pc, const Recording& recording, platform::replay::ReplayPace pace,
                           platform::replay::ReplayEndHandler handler) {
    ProgramState state;
    // These are the settings Recorder::Begin notes; a setting recorded there but not restored here
    // could send the replay another way.
    state.Language = recording.Language;
    state.SoundOn = recording.SoundOn;
    state.DelayCalibration = recording.DelayCalibration;
    state.ScreenReadBackFailed = recording.ScreenReadBackFailed;
    state.GameMode = recording.Variant;
    state.MenuKey = Key::Enter;

    platform::replay::ReplayMachine machine(pc, recording.Tape, pace);
    if (handler != nullptr) machine.SetEndHandler(handler);
    console::Io io(machine, state);
    RecordedLists lists(recording.List);
    PlayGame(io, state, ProgramScreens{}, lists);
    machine.NoSound();
    machine.Finish();

    ReplayResult result;
    result.Level = state.Level;
    result.Score = state.GameScore;
    result.Inputs = machine.InputsTaken();
    result.ListRank = lists.rank;
    result.Name = lists.name;
    // Level and score are compared first because their message says more. The screen is hashed
    // only when both agree, and the list rank and name are returned without being compared.
    if (state.Level != recording.Level || state.GameScore != recording.Score) {
        result.Diverged = "the game ended at " + DescribeResult(recording.Variant, state.Level, state.GameScore) +
                          "; the recording says " +
                          DescribeResult(recording.Variant, recording.Level, recording.Score);
    } else if (ScreenHash(pc.Screen()) != recording.ScreenHash) {
        result.Diverged = "the game's last screen is not the recorded one";
    }
    return result;
}

// Replays on a headless machine and turns a ReplayDiverged exception into an ordinary result. In
// that case only Diverged and Inputs are filled in, so the level and score say nothing about the
// game.
ReplayResult CheckRecording(const Recording& recording) {
    platform::HeadlessMachine pc;
    try {
        return PlayRecording(pc, recording, platform::replay::ReplayPace::AsFastAsItCan);
    } catch (const platform::replay::ReplayDiverged& diverged) {
        ReplayResult result;
        result.Diverged = diverged.what();
        // The input at which the replay diverged is not counted: an Index of 5 gives 4.
        result.Inputs = diverged.Index - 1;
        return result;
    }
}

}  // namespace game::replay
