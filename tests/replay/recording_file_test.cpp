// SPDX-License-Identifier: GPL-2.0-or-later
// Damaged and hostile recordings: the reader names what is wrong and never
// takes one for a game.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/flow/program.hpp"
#include "game/replay/recorder.hpp"
#include "game/replay/recording_file.hpp"
#include "game/replay/watch.hpp"
#include "support/scripted_pc.hpp"
#include "platform/replay/input_tape.hpp"
#include "scores/score_file.hpp"
#include "support/temp_folder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using game::replay::DecodeRecording;
using game::replay::Recording;
using testing_support::TempFolder;

// A few seconds of a real game: level 1 chosen, Esc while blocks fall, the
// score list left with Enter.
const Bytes& RealRecording() {
    // Played once, on the first call, and then shared by the tests, so a test that damages the
    // bytes must work on its own copy.
    static const Bytes bytes = [] {
        TempFolder folder;
        for (std::uint16_t mode = 1; mode <= 4; ++mode) scores::SaveScoreList(mode, scores::DefaultScoreList());
        testing_support::ScriptedPc pc;
        game::ProgramState state;
        game::replay::Recorder recorder;
        state.Language = console::lang::English;
        state.SoundOn = 1;
        state.GameMode = 3;
        // Has to be set before PlayGame, which reaches the recorder only through the state.
        state.Recorder = &recorder;
        pc.PushText("1\r");
        // The scripted times are milliseconds on the machine's own clock, so the moves at 4 s, Esc
        // at 6 s and Enter at 9 s need no real waiting.
        pc.PushKeysAt(4000, {0, 75, 0, 80});
        pc.PushKeysAt(6000, {27});
        pc.PushKeysAt(9000, {13});
        console::Io io(pc, state);
        game::PlayGame(io, state);
        EXPECT_TRUE(recorder.Problems().empty());
        // The file is read while `folder` is still in scope; GameMode 3 above decides which last
        // game is asked for.
        return TempFolder::ReadBytes(scores::LastGameName(3));
    }();
    return bytes;
}

// Returns the reader's complaint, or an empty string when it accepts the bytes.
std::string Decode(const Bytes& bytes) {
    Recording r;
    return DecodeRecording(bytes, r);
}

// Each call decodes anew, so a test may change the result freely. EXPECT is used because a fatal
// ASSERT cannot stand in a function that returns a value.
Recording Decoded() {
    Recording r;
    EXPECT_EQ(DecodeRecording(RealRecording(), r), "");
    return r;
}

// Where the tape's length and the input count stand: just before the tape.
std::size_t TapeLengthAt(const Bytes& bytes, const Recording& r) { return bytes.size() - r.Tape.size() - 4; }

// Overwrites four existing bytes, lowest first: 0x01020304 becomes 04 03 02 01. The vector is not
// grown, so `at` + 4 must lie within it.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(RecordingFile, ARealRecordingDecodesAndReplays) {
    const Recording r = Decoded();
    EXPECT_EQ(r.Variant, 3);
    EXPECT_GT(r.Inputs, 20u);
    EXPECT_LT(RealRecording().size(), 2000u);
    // Encoding what was decoded gives the same bytes, so decoding loses nothing that the file
    // holds.
    EXPECT_EQ(game::replay::EncodeRecording(r), RealRecording());
    EXPECT_EQ(game::replay::CheckRecording(r).Diverged, "");
    // Made under this build's rules; any other fingerprint is named.
    EXPECT_EQ(r.RulesFingerprint, game::replay::OwnRulesFingerprint());
    EXPECT_EQ(game::replay::OtherRules(r), "");
    Recording other = r;
    // Flipping one bit is certain to give a different fingerprint, whatever the current one is.
    other.RulesFingerprint ^= 1u << 20;
    EXPECT_NE(game::replay::OtherRules(other).find("under other rules"), std::string::npos);
}

TEST(RecordingFile, CutShortAnywhereIsNamed) {
    const Bytes& whole = RealRecording();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::string problem = Decode(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
        // With fewer than four bytes the magic is incomplete, so the file is not known as a
        // recording at all; from four on it is one that ends too early.
        if (size < 4)
            EXPECT_EQ(problem, "not a Tumbarok recording") << size;
        else
            EXPECT_NE(problem.find("cut short"), std::string::npos) << size << ": " << problem;
    }
}

TEST(RecordingFile, DamagedBytesAreNamed) {
    const Recording r = Decoded();
    // Taken from the undamaged file and captured by the cases below. The tape length stands at
    // this offset and the input count four bytes before it.
    const std::size_t tapeLength = TapeLengthAt(RealRecording(), r);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* problem;
    };
    // Most cases break one value so that a single check answers. A length above MaxTapeBytes is
    // refused as such, although the file is also too short for it, while a length one above the
    // real tape passes that limit and is reported as cut short.
    const Case cases[] = {
        {"magic", [](Bytes& b) { b[0] = 'X'; }, "not a Tumbarok recording"},
        {"a newer format", [](Bytes& b) { b[4] = 3; },
         "a recording of another version of the game (format 3; this one plays format 2)"},
        {"the format before the rules' fingerprint", [](Bytes& b) { b[4] = 1; },
         "a recording of another version of the game (format 1; this one plays format 2)"},
        {"larger than the limit", [](Bytes& b) { b.resize(game::replay::MaxRecordingBytes + 1); },
         "larger than any recording"},
        {"a tape longer than any",
         [&](Bytes& b) { PutU32(b, tapeLength, static_cast<std::uint32_t>(game::replay::MaxTapeBytes + 1)); },
         "more inputs than any game takes"},
        {"a tape length of 4 G", [&](Bytes& b) { PutU32(b, tapeLength, 0xFFFFFFFF); }, "more inputs than any game takes"},
        {"a tape beyond the file",
         [&](Bytes& b) { PutU32(b, tapeLength, static_cast<std::uint32_t>(r.Tape.size() + 1)); },
         "cut short in its inputs"},
        {"trailing bytes", [](Bytes& b) { b.push_back(0); }, "bytes after the end of the recording"},
        {"one input more said", [&](Bytes& b) { PutU32(b, tapeLength - 4, r.Inputs + 1); },
         "fewer inputs than the header says"},
        {"one input fewer said", [&](Bytes& b) { PutU32(b, tapeLength - 4, r.Inputs - 1); },
         "more inputs than the header says"},
        {"4 G inputs said", [&](Bytes& b) { PutU32(b, tapeLength - 4, 0xFFFFFFFF); }, "fewer inputs than the header says"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up.
        Bytes bytes = RealRecording();
        c.damage(bytes);
        EXPECT_EQ(Decode(bytes), c.problem) << c.what;
    }
}

TEST(RecordingFile, HeaderFieldsOutOfRangeAreNamed) {
    struct Case {
        std::function<void(Recording&)> set;
        const char* problem;
    };
    const Case cases[] = {
        {[](Recording& r) { r.Variant = 0; }, "no such variant (0)"},
        {[](Recording& r) { r.Variant = 5; }, "no such variant (5)"},
        {[](Recording& r) { r.Language = 0; }, "no such language (0)"},
        {[](Recording& r) { r.Language = 6; }, "no such language (6)"},
        {[](Recording& r) { r.SoundOn = 2; }, "a switch that is neither 0 nor 1"},
        {[](Recording& r) { r.ScreenReadBackFailed = 255; }, "a switch that is neither 0 nor 1"},
        {[](Recording& r) { r.DelayCalibration = -1; }, "a delay calibration out of range (-1)"},
        {[](Recording& r) { r.DelayCalibration = 101; }, "a delay calibration out of range (101)"},
        {[](Recording& r) { r.DelayCalibration = 512; }, "a delay calibration out of range (512)"},
        {[](Recording& r) { r.Level = 0; }, "a level reached out of range (0)"},
        {[](Recording& r) { r.Level = -32768; }, "a level reached out of range (-32768)"},
        {[](Recording& r) { r.Level = 1001; }, "a level reached out of range (1001)"},
        {[](Recording& r) { r.Score = -1; }, "a score below 0"},
        {[](Recording& r) { r.MadeBy = "2.42\n"; }, "a version name that is not plain text"},
    };
    for (const Case& c : cases) {
        Recording r = Decoded();
        c.set(r);
        // The encoder writes these values as they are, so the refusal comes from the reader.
        EXPECT_EQ(Decode(game::replay::EncodeRecording(r)), c.problem);
    }
    // At the edges of their ranges they are a recording.
    Recording r = Decoded();
    // Each value is the last one accepted: 101, 1001 and 6 are refused above. '~' is the highest
    // printable ASCII character, and 32 of them fill the version name.
    r.DelayCalibration = 100;
    r.Level = 1000;
    r.Language = 5;
    r.MadeBy = std::string(32, '~');
    r.List[0].Name.Length = 255;
    EXPECT_EQ(Decode(game::replay::EncodeRecording(r)), "");
    // A version name over 32 bytes cannot be written, so it is not read.
    Bytes bytes = game::replay::EncodeRecording(r);
    // Byte 6 is the length of the version name and its text starts at byte 7. Inserting a
    // character along with the new length keeps the later fields in step, so the length is the
    // only thing wrong.
    bytes[6] = 33;
    bytes.insert(bytes.begin() + 7, 'x');
    EXPECT_EQ(Decode(bytes), "a version name too long");
}

// One key check after a gap of `ms` (63 or more).
Bytes WithGap(std::uint64_t ms) {
    // The upper six bits hold the gap and the lower two the kind of input, 0 being a key check. A
    // gap field of 63 says that the rest, `ms` - 63, follows.
    Bytes tape = {63 << 2};
    // Seven bits a byte, lowest first, with bit 7 set while more follow. For 263 ms the rest is
    // 200, written as 0xC8, 0x01; for 63 ms it is 0, still written as one byte. Below 63 the
    // unsigned subtraction would wrap to a huge gap.
    for (std::uint64_t more = ms - 63; ; more >>= 7) {
        tape.push_back(static_cast<std::uint8_t>(more >= 0x80 ? (more & 0x7F) | 0x80 : more));
        if (more < 0x80) break;
    }
    return tape;
}

// Tapes written byte by byte: what the tape reader refuses.
TEST(RecordingFile, ATapeThatIsNoTapeIsNamedWithItsInput) {
    constexpr std::uint8_t Long = 63 << 2;  // a gap whose length follows as a varint
    struct Case {
        const char* what;
        Bytes tape;
        // The count a header would give; the tape must hold exactly this many inputs.
        std::uint32_t inputs;
        const char* problem;
    };
    // The clock readings are signed changes in hundredths of a second, stored as a varint with the
    // sign in the lowest bit. 0x80, 0xD8, 0x9E, 0x08 is 17,280,000, half of which is 8,640,000,
    // one day forward; starting with 0xFF, 0xD7 it is 17,279,999, one day back. Both are just out
    // of range.
    const Case cases[] = {
        {"a varint that never ends", [] {
             // The leading 0 is a complete first input, so the complaint must name input 2.
             Bytes t = {0, Long};
             t.insert(t.end(), 4096, 0xFF);
             return t;
         }(), 2, "input 2: a number that never ends"},
        {"ten bytes of continuation", {Long, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, 1,
         "input 1: a number that never ends"},
        {"a gap cut short", {0, Long, 0x80}, 2, "input 2: cut short in its time"},
        {"a gap of centuries", {Long | 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 1,
         "input 1: a gap between two inputs longer than a day"},
        {"a gap of a day and a millisecond", WithGap(86'400'001), 1, "input 1: a gap between two inputs longer than a day"},
        {"a key read without its code", {1, 2}, 2, "input 2: a key read without its code"},
        {"a reading a day forward", {3, 0x80, 0xD8, 0x9E, 0x08}, 1, "input 1: a clock reading out of range"},
        {"a reading a day back", {3, 0xFF, 0xD7, 0x9E, 0x08}, 1, "input 1: a clock reading out of range"},
        {"a reading cut short", {3, 0x80}, 1, "input 1: a clock reading cut short"},
        {"an empty tape said to hold one", {}, 1, "fewer inputs than the header says"},
        {"one input said to hold none", {0}, 0, "more inputs than the header says"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::replay::CheckTape(c.tape, c.inputs), c.problem) << c.what;
    // The same in a recording.
    Recording r = Decoded();
    r.Tape = cases[0].tape;
    // The count goes with the tape, so that the bad number is what gets reported, in the same
    // words CheckTape uses.
    r.Inputs = cases[0].inputs;
    EXPECT_EQ(Decode(game::replay::EncodeRecording(r)), "input 2: a number that never ends");
    // A day's gap is the longest a tape holds.
    EXPECT_EQ(platform::replay::CheckTape(WithGap(86'400'000), 1), "");
    // Just inside the day, either way, is a reading.
    EXPECT_EQ(platform::replay::CheckTape(Bytes{3, 0xFE, 0xD7, 0x9E, 0x08, 3, 0xFD, 0xD7, 0x9E, 0x08}, 2), "");
}

}  // namespace
