// SPDX-License-Identifier: GPL-2.0-or-later
// The recording reader, and the replay of whatever it accepts, on arbitrary
// bytes.
//
// An input that starts as a recording ("TMBR") is the file. Any other is the
// tape of a recording whose header is a fresh game's (+, English, sound on,
// this build's rules):
// its inputs up to the first fault are replayed, so the game itself meets
// arbitrary keys and clock readings.
//
// Checked: a file is accepted or refused with a text, never a fault; one
// accepted is written back byte for byte as it was read; a replay of any
// accepted recording ends, as recorded or diverged, and throws nothing; one
// that went as recorded ended at the recorded level and score, every input
// taken.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "game/replay/recording_file.hpp"
#include "game/replay/watch.hpp"
#include "platform/replay/input_tape.hpp"
#include "scores/score_file.hpp"

namespace {

using game::replay::Recording;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "recording fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

void Replay(const Recording& recording) {
    const game::replay::ReplayResult result = game::replay::CheckRecording(recording);
    if (!result.Diverged.empty()) return;
    if (result.Level != recording.Level || result.Score != recording.Score)
        Fail("a replay as recorded ended elsewhere", std::to_string(result.Level) + "/" + std::to_string(result.Score));
    if (result.Inputs != recording.Inputs)
        Fail("a replay as recorded left inputs", std::to_string(result.Inputs) + " of " + std::to_string(recording.Inputs));
}

void AsFile(std::span<const std::uint8_t> bytes) {
    Recording recording;
    const std::string problem = game::replay::DecodeRecording(bytes, recording);
    if (!problem.empty()) return;
    const std::vector<std::uint8_t> again = game::replay::EncodeRecording(recording);
    if (again.size() != bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin()))
        Fail("written back otherwise", std::to_string(again.size()) + " bytes of " + std::to_string(bytes.size()));
    Replay(recording);
}

// The inputs up to the first fault, written again as the recorder writes them.
void AsTape(std::span<const std::uint8_t> bytes) {
    std::vector<platform::replay::TapeEvent> events;
    platform::replay::TapeReader reader(bytes);
    for (platform::replay::TapeEvent event; reader.Next(event);) events.push_back(event);
    platform::replay::TapeWriter writer(32 + 21 * events.size());
    writer.Start(0);
    for (const platform::replay::TapeEvent& e : events) {
        switch (e.Kind) {
        case platform::replay::Input::KeyRead: writer.KeyRead(e.Code, e.AtMs); break;
        case platform::replay::Input::Reading: writer.Reading(platform::replay::TimeOfDayOf(e.OfDay), e.AtMs); break;
        default: writer.KeyCheck(e.Kind == platform::replay::Input::KeyWaiting, e.AtMs); break;
        }
    }
    if (writer.Overflowed()) Fail("the tape written again overflowed", std::to_string(events.size()));

    Recording recording;
    recording.MadeBy = "fuzz";
    recording.RulesFingerprint = game::replay::OwnRulesFingerprint();
    recording.List = scores::DefaultScoreList();
    recording.Inputs = writer.Count();
    recording.Tape.assign(writer.Bytes().begin(), writer.Bytes().end());
    Recording decoded;
    const std::vector<std::uint8_t> file = game::replay::EncodeRecording(recording);
    if (const std::string problem = game::replay::DecodeRecording(file, decoded); !problem.empty())
        Fail("a tape written again refused", problem);
    Replay(decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (size >= 4 && data[0] == 'T' && data[1] == 'M' && data[2] == 'B' && data[3] == 'R')
        AsFile(bytes);
    else
        AsTape(bytes);
    return 0;
}
