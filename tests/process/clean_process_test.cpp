// SPDX-License-Identifier: GPL-2.0-or-later
// tmbclean as a user starts it: in a folder, in a terminal of 80 x 25.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/tmux.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the built tools as separate processes in a scratch folder and judges them by exit status,
// by the files they leave and by what the terminal shows. Tests that need the menu write the
// language file first, then start the tool in a tmux pane through StartInTmux, wait for a text
// before each key that answers it, and read the final status from the dead pane. The others go
// through the shell directly and run without tmux.
const std::string CleanBinary = TUMBAROK_BINARY_DIR "/tools/clean/tmbclean";
const std::string SeedBinary = TUMBAROK_BINARY_DIR "/tools/seed/tmbseed";

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content; the stream closes on return, so a program started afterwards sees
// all the bytes.
void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The value from std::system is a wait status, not an exit code; -1 stands for a shell that did
// not end by itself.
int ExitStatus(int systemResult) { return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1; }


// The default list, written out here on its own so that a change of the
// program's table shows.
std::vector<std::uint8_t> DefaultListBytes() {
    // Trailing blanks are part of the data: the first name is 12 characters long and the second
    // 13, and the length byte records the difference.
    const struct {
        std::uint16_t Score;
        const char* Name;
    } rows[12] = {{100, "Einstein    "}, {90, "Newton       "}, {80, "Gauss        "}, {70, "Euler        "},
                  {60, "Curie        "},   {50, "Kepler       "}, {40, "Huygens      "}, {30, "Pascal       "},
                  {25, "Noether      "},   {20, "Fermat      "},  {15, "Darwin      "},  {10, "Tintin      "}};
    std::vector<std::uint8_t> bytes;
    for (const auto& row : rows) {
        // A record is 260 bytes: the score in bytes 0 and 1, low byte first, the name's length in
        // byte 2, the characters from byte 3, and a 1 in byte 258. The rest stays zero.
        std::vector<std::uint8_t> record(260, 0);
        // The high byte keeps its 0, which holds only while the default scores stay below 256.
        record[0] = static_cast<std::uint8_t>(row.Score);
        const std::string name = row.Name;
        record[2] = static_cast<std::uint8_t>(name.size());
        std::copy(name.begin(), name.end(), record.begin() + 3);
        record[258] = 1;
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

class CleanProcess : public ::testing::Test {
protected:
    // Starts tmbclean in an 80 x 25 tmux pane that stays after the end.
    static bool TmuxAvailable() { return testing_support::TmuxAvailable(); }
    // The script stores its own process id and then uses exec, so the number in the pid file is
    // that of the tool itself. The redirect text is pasted after the program name and needs its
    // own leading blank.
    bool StartInTmux(const std::string& firstText, const std::string& redirect = "") {
        std::ofstream(folder_ / "run.sh") << "cd '" << folder_.string() << "' && echo $$ > pid && exec '" << CleanBinary
                                          << "'" << redirect << "\n";
        // With remain-on-exit tmux keeps the pane after the program ends; without it EndStatus
        // would have no status to read.
        pane_.Open("sh '" + (folder_ / "run.sh").string() + "'", 80, 25,
                   "start-server \\; set -wg remain-on-exit on \\; ");
        return WaitFor(firstText);
    }
    std::string Capture() { return pane_.Capture(); }
    // Polls up to 200 times, 25 ms apart, so it gives up after about five seconds. The failure it
    // records does not stop the test; callers that cannot go on wrap it in ASSERT_TRUE.
    bool WaitFor(const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            if (Capture().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ADD_FAILURE() << "never showed \"" << text << "\":\n" << Capture();
        return false;
    }
    void Keys(const std::string& keys) { pane_.Keys(keys); }
    // The exit status once the program has ended, -1 if it does not end.
    int EndStatus() {
        for (int i = 0; i < 200; ++i) {
            const std::string dead = pane_.Format("#{pane_dead} #{pane_dead_status}");
            // A dead pane reads like "1 0", flag first; skipping two characters leaves the status.
            if (dead.rfind("1 ", 0) == 0) return std::atoi(dead.c_str() + 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return -1;
    }
    void WriteLanguage(std::uint8_t language) { WriteBytes(folder_ / "tumblang.dat", {language}); }

    testing_support::ScratchFolder scratch_{"tmbclean"};
    // Initialised from scratch_, so it must follow it.
    fs::path folder_ = scratch_.Path();
    testing_support::TmuxPane pane_{"tmbclean"};  // ends before the folder goes
};

}  // namespace

TEST_F(CleanProcess, WithoutALanguageFileItStopsWithStatus2) {
    // Needs no terminal, because the tool stops before it draws anything.
    const std::string command =
        "cd '" + folder_.string() + "' && '" + CleanBinary + "' </dev/null >out.txt 2>err.txt";
    EXPECT_EQ(ExitStatus(std::system(command.c_str())), 2);
    std::ifstream err(folder_ / "err.txt");
    const std::string message{std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()};
    EXPECT_EQ(message.rfind("Runtime error 2", 0), 0u) << message;
    EXPECT_EQ(fs::file_size(folder_ / "out.txt"), 0u);  // nothing drawn
}

TEST_F(CleanProcess, ResetWritesExactlyTheDefaultsThenNineEnds) {
    WriteLanguage(3);
    // As long as a real list, 12 x 260 = 3120 bytes, so any byte the reset fails to write remains
    // as 0x55.
    WriteBytes(folder_ / "tmbKfile.dat", std::vector<std::uint8_t>(3120, 0x55));
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not available";
    ASSERT_TRUE(StartInTmux("Choose the list"));
    Keys("3");
    ASSERT_TRUE(WaitFor("Press a key."));
    // Read while the tool still waits for a key: the list must be complete by then, not only at
    // the end.
    EXPECT_EQ(ReadBytes(folder_ / "tmbKfile.dat"), DefaultListBytes());
    EXPECT_FALSE(fs::exists(folder_ / "tmbkfile.dat"));  // the existing spelling was kept

    // Nothing of the list is open while the tool waits for the key.
    std::ifstream pidFile(folder_ / "pid");
    int pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        // With an error code, a descriptor that closes during the walk gives an empty target
        // instead of an exception.
        std::error_code ec;
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        // The shortened name matches the list in either spelling of its K.
        EXPECT_EQ(target.find("file.dat"), std::string::npos) << target;
    }
    const std::string screen = Capture();
    EXPECT_NE(screen.find("        1 : Einstein       100"), std::string::npos) << screen;
    EXPECT_NE(screen.find("        12 : Tintin         10"), std::string::npos) << screen;

    Keys("x");
    ASSERT_TRUE(WaitFor("9  =  End"));
    Keys("9");
    EXPECT_EQ(EndStatus(), 0);
}

TEST_F(CleanProcess, ARecordingThatCannotGoIsOneLineOnStderrAfterTheScreen) {
    WriteLanguage(3);
    // A folder with something in it stands where the recording should be, so removing it as a file
    // fails.
    fs::create_directories(folder_ / "tmbKbest.rec" / "inside");
    WriteBytes(folder_ / "tmbKlast.rec", {1});
    // This one carries the letter of another list and must survive the reset.
    WriteBytes(folder_ / "tmbPlast.rec", {1});
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not available";
    ASSERT_TRUE(StartInTmux("Choose the list", " 2>err.txt"));
    Keys("3");
    ASSERT_TRUE(WaitFor("Press a key."));
    EXPECT_EQ(ReadBytes(folder_ / "err.txt").size(), 0u);  // nothing while the screen is the tool's
    Keys("x");
    ASSERT_TRUE(WaitFor("9  =  End"));
    Keys("9");
    EXPECT_EQ(EndStatus(), 0);
    const std::vector<std::uint8_t> err = ReadBytes(folder_ / "err.txt");
    EXPECT_EQ(std::string(err.begin(), err.end()), "tmbclean: tmbKbest.rec: not removed with its list: Is a directory\n");
    // With no list there beforehand, the tool creates it under the lower-case spelling.
    EXPECT_EQ(ReadBytes(folder_ / "tmbkfile.dat"), DefaultListBytes());
    // The failure on the first recording must not keep the second from being removed.
    EXPECT_FALSE(fs::exists(folder_ / "tmbKlast.rec"));
    EXPECT_TRUE(fs::exists(folder_ / "tmbPlast.rec"));
}

TEST_F(CleanProcess, EscEndsIt) {
    WriteLanguage(2);
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not available";
    ASSERT_TRUE(StartInTmux("Elige la lista"));
    Keys("Escape");
    EXPECT_EQ(EndStatus(), 0);
    // Leaving with Esc must not create a list.
    EXPECT_FALSE(fs::exists(folder_ / "tmbmfile.dat"));
}

TEST_F(CleanProcess, SeedPreparesAFolderAndOverwritesNothing) {
    const fs::path game = folder_ / "a" / "game";
    // Neither a nor game exists yet, so the tool has to create the parent folder too.
    ASSERT_EQ(ExitStatus(std::system(("'" + SeedBinary + "' '" + game.string() + "'").c_str())), 0);
    EXPECT_EQ(ReadBytes(game / "tumblang.dat"), std::vector<std::uint8_t>{3});
    for (const char* name : {"tmbPfile.dat", "tmbmfile.dat", "tmbKfile.dat", "tmbDfile.dat"})
        EXPECT_EQ(ReadBytes(game / name), DefaultListBytes()) << name;

    WriteBytes(game / "tumblang.dat", {1});
    fs::remove(game / "tmbKfile.dat");
    // Two bytes are no valid list, but the name alone decides: the file stays as it is.
    WriteBytes(game / "TMBKFILE.DAT", {9, 9});  // another spelling counts as present
    ASSERT_EQ(ExitStatus(std::system(("'" + SeedBinary + "' '" + game.string() + "'").c_str())), 0);
    EXPECT_EQ(ReadBytes(game / "tumblang.dat"), std::vector<std::uint8_t>{1});
    EXPECT_EQ(ReadBytes(game / "TMBKFILE.DAT"), (std::vector<std::uint8_t>{9, 9}));
    // Tells the two spellings apart only on a file system that respects case.
    EXPECT_FALSE(fs::exists(game / "tmbKfile.dat"));
}
