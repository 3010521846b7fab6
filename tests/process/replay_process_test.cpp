// SPDX-License-Identifier: GPL-2.0-or-later
// tumbgame --replay FILE [--check] as a user types it: a file that is no
// recording, or a game that went otherwise, is one line on stderr and its
// status, told before any screen is set up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/replay/input_tape.hpp"
#include "process/caught_run.hpp"
#include "support/tape_edit.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::replay::Input;
using platform::replay::TapeEvent;
using testing_support::TempFolder;

const std::string GameBinary = TUMBAROK_BINARY_DIR "/game/tumbgame";
const std::string RecordBinary = TUMBAROK_BINARY_DIR "/tools/auto_player/tmbautorec";

using process_test::Lines;
using process_test::Outcome;
using process_test::Slurp;
using process_test::StatusOf;

// In the working folder, without a terminal or a display; a program that
// waits is ended after 20 s (status 124).
Outcome RunGame(const std::string& args) {
    return process_test::RunCaught("env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 '" + GameBinary + "' " + args);
}

std::uint32_t U32At(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Where the rules' fingerprint stands: after the version's name.
std::size_t FingerprintAt(const Bytes& b) { return 7 + b[6]; }

// Where the input count stands: after the fixed header and the twelve
// entries of the list, each with its name's length.
std::size_t InputCountAt(const Bytes& b) {
    std::size_t at = FingerprintAt(b) + 8 + 18;
    for (int i = 0; i < 12; ++i) at += 5 + b[at + 4];
    return at;
}

// The first steering key of the game, found by a check and read, moved one
// clock reading later. Returns the input (from 1) of that check.
std::uint32_t MoveOneKey(Bytes& bytes) {
    const std::size_t countAt = InputCountAt(bytes);
    const std::span<const std::uint8_t> tape(bytes.data() + countAt + 8, U32At(bytes, countAt + 4));
    std::vector<TapeEvent> events = testing_support::ReadTape(tape);
    const std::uint32_t at = testing_support::MoveAKeyOneReadingLater(events);
    if (at == 0) return 0;
    const std::vector<std::uint8_t> moved = testing_support::WriteTape(events);
    bytes.resize(countAt);
    PutU32(bytes, static_cast<std::uint32_t>(events.size()));
    PutU32(bytes, static_cast<std::uint32_t>(moved.size()));
    bytes.insert(bytes.end(), moved.begin(), moved.end());
    return at;
}

class ReplayProcess : public ::testing::Test {
protected:
    // One game of a minute by the automatic player, recorded as the game does.
    static void SetUpTestSuite() {
        recorded_ = new testing_support::ScratchFolder("tmb-replay-");
        const std::string command =
            "'" + RecordBinary + "' '" + recorded_->Path().string() + "' --minutes 1 >/dev/null";
        ASSERT_EQ(StatusOf(std::system(command.c_str())), 0);
    }
    static void TearDownTestSuite() {
        delete recorded_;
        recorded_ = nullptr;
    }
    static Bytes Good() { return TempFolder::ReadBytes((recorded_->Path() / "tmbPlast.rec").string()); }

    static testing_support::ScratchFolder* recorded_;
    TempFolder folder_;
};
testing_support::ScratchFolder* ReplayProcess::recorded_ = nullptr;

TEST_F(ReplayProcess, ACheckOfAGoodRecordingIsOneLineOnStdout) {
    TempFolder::WriteBytes("game.rec", Good());
    const Outcome o = RunGame("--replay game.rec --check");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("game.rec: + level ", 0), 0u) << o.out;
    EXPECT_NE(o.out.find(", score "), std::string::npos) << o.out;
    EXPECT_TRUE(o.out.ends_with(" inputs: as recorded\n")) << o.out;
    EXPECT_EQ(Lines(o.out), 1) << o.out;
    EXPECT_FALSE(fs::exists("tmbPlast.rec"));  // a replay keeps no recording of its own
}

TEST_F(ReplayProcess, AFileThatIsNoRecordingIsOneLineAndItsStatus) {
    const Bytes good = Good();
    fs::create_directory("folder.rec");
    ASSERT_EQ(mkfifo("fifo.rec", 0644), 0);
    TempFolder::WriteBytes("huge.rec", {});
    fs::resize_file("huge.rec", (8u << 20) + 8192 + 1);
    TempFolder::WriteBytes("cut.rec", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    Bytes newer = good;
    newer[4] = 3;
    TempFolder::WriteBytes("newer.rec", newer);
    Bytes older = good;
    older[4] = 1;
    TempFolder::WriteBytes("older.rec", older);
    Bytes otherRules = good;
    otherRules[FingerprintAt(otherRules)] ^= 1;
    TempFolder::WriteBytes("rules.rec", otherRules);
    struct Case {
        const char* file;
        int status;
        const char* problem;
    };
    const Case cases[] = {
        {"missing.rec", 66, "file not found"},
        {"folder.rec", 66, "a folder, not a file"},
        {"fifo.rec", 66, "not a regular file"},
        {"huge.rec", 65, "larger than any recording (8396801 bytes)"},
        {"cut.rec", 65, "cut short in its inputs"},
        {"newer.rec", 65, "a recording of another version of the game (format 3; this one plays format 2)"},
        {"older.rec", 65, "a recording of another version of the game (format 1; this one plays format 2)"},
        {"rules.rec", 68, ""},
    };
    // Watching fails the same way: the file is read before any front end
    // starts (without a terminal one would end with status 1).
    for (const char* mode : {" --check", "", " --terminal"}) {
        for (const Case& c : cases) {
            const Outcome o = RunGame(std::string("--replay ") + c.file + mode);
            EXPECT_EQ(o.status, c.status) << c.file << mode;
            if (c.status == 68) {
                // Named with both fingerprints, before anything is replayed.
                const std::string head = std::string("tumbgame: ") + c.file + ": recorded by Tumbarok ";
                EXPECT_EQ(o.err.rfind(head, 0), 0u) << o.err;
                EXPECT_NE(o.err.find(" under other rules ("), std::string::npos) << o.err;
                EXPECT_EQ(Lines(o.err), 1) << o.err;
            } else {
                EXPECT_EQ(o.err, std::string("tumbgame: ") + c.file + ": " + c.problem + "\n") << c.file << mode;
            }
            EXPECT_EQ(o.out, "") << c.file << mode;
        }
    }
}

TEST_F(ReplayProcess, AMovedKeyIsCaughtAndItsInputNamed) {
    Bytes moved = Good();
    const std::uint32_t at = MoveOneKey(moved);
    ASSERT_GT(at, 0u);
    TempFolder::WriteBytes("moved.rec", moved);
    const Outcome o = RunGame("--check --replay=moved.rec");
    EXPECT_EQ(o.status, 67);
    EXPECT_EQ(o.out, "");
    const std::string head = "tumbgame: moved.rec: diverged: input ";
    ASSERT_EQ(o.err.rfind(head, 0), 0u) << o.err;
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    // Where the game first asked for what the tape no longer has.
    const unsigned long input = std::stoul(o.err.substr(head.size()));
    EXPECT_GE(input, at) << o.err;
    EXPECT_LE(input, at + 3) << o.err;
}

TEST_F(ReplayProcess, InATerminalABadFileSetsNothingUp) {
    const Bytes good = Good();
    TempFolder::WriteBytes("cut.rec", Bytes(good.begin(), good.begin() + 100));
    // script(1) gives it a terminal and keeps what it wrote there.
    const int raw = std::system(("timeout 20 script -qec \"'" + GameBinary +
                                 "' --replay cut.rec 2>err.txt\" typescript.txt </dev/null >/dev/null")
                                    .c_str());
    EXPECT_EQ(StatusOf(raw), 65);
    EXPECT_EQ(Slurp("err.txt"), "tumbgame: cut.rec: cut short in its score list\n");
    EXPECT_EQ(Slurp("typescript.txt").find('\033'), std::string::npos) << Slurp("typescript.txt");
}

// The check's line is its answer: one that cannot be written fails the check.
TEST_F(ReplayProcess, ACheckWhoseLineCannotBeWrittenFails) {
    TempFolder::WriteBytes("game.rec", Good());
    for (const char* out : {">/dev/full", ">&-"}) {
        const int raw = std::system(("'" + GameBinary + "' --replay game.rec --check " + out + " 2>err.txt").c_str());
        EXPECT_EQ(StatusOf(raw), 101) << out;
        EXPECT_EQ(Slurp("err.txt").rfind("tumbgame: standard output: ", 0), 0u) << out << ": " << Slurp("err.txt");
        EXPECT_EQ(Lines(Slurp("err.txt")), 1) << out;
    }
}

// A name with a newline (or any control character) stays on its one line.
TEST_F(ReplayProcess, AFileNameIsToldOnOneLine) {
    TempFolder::WriteBytes("a\nb\\c\x1b.rec", Good());
    Outcome o = RunGame("--replay \"$(printf 'a\\nb\\\\c\\033.rec')\" --check");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.rfind("a\\nb\\\\c\\x1b.rec: + level ", 0), 0u) << o.out;
    EXPECT_EQ(Lines(o.out), 1) << o.out;
    TempFolder::WriteBytes("d\ne.rec", {'T', 'M', 'B', 'R'});
    o = RunGame("--replay \"$(printf 'd\\ne.rec')\"");
    EXPECT_EQ(o.status, 65);
    EXPECT_EQ(o.err, "tumbgame: d\\ne.rec: cut short in its header\n");
}

// The launcher prepares no game folder for a replay, which needs none: it
// works where none can be made.
TEST_F(ReplayProcess, TheLauncherReplaysWithoutAGameFolder) {
    TempFolder::WriteBytes("game.rec", Good());
    fs::create_directory("bin");
    fs::copy_file(TUMBAROK_BINARY_DIR "/packaging/tumbarok", "bin/tumbarok");
    fs::create_symlink(GameBinary, "bin/tumbgame");
    TempFolder::WriteBytes("home", {1});  // a file where HOME's folder would be
    for (const char* env : {"env -i PATH=/usr/bin:/bin", "env -i PATH=/usr/bin:/bin HOME=\"$PWD/home\""}) {
        const Outcome o = process_test::RunCaught(std::string(env) + " sh bin/tumbarok --replay game.rec --check");
        EXPECT_EQ(o.status, 0) << env << ": " << o.err;
        EXPECT_EQ(o.out.rfind(fs::current_path().string() + "/game.rec: + level ", 0), 0u) << o.out;
    }
    EXPECT_EQ(TempFolder::ReadBytes("home"), Bytes{1});
}

}  // namespace
