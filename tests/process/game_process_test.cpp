// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/temp_folder.hpp"
#include "support/tmux.hpp"

namespace {

// Runs the built game as a separate process and checks its exit status, what it says on stderr and
// that it draws nothing when it cannot start. The fixture makes a scratch root with a play folder
// in it; a test puts files there, RunGame runs the game in that folder, and the captured output
// lands in the root. The last test needs a real terminal, so it plays through a tmux pane and has
// a shell script leave the status and stderr in files.
struct Outcome {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out, err;
};

// A file that is missing reads as an empty string, which the wait for status.txt in the last test
// relies on.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the game in `dir` with stdin from /dev/null and stdout and stderr to
// files, so it has no terminal.
Outcome RunGame(const std::string& dir) {
    const std::string binary = TUMBAROK_BINARY_DIR "/game/tumbgame";
    // Both files land beside the game's folder, not in it. The child opens them after its chdir,
    // so dir must be an absolute path.
    const std::string outPath = dir + "/../stdout.txt", errPath = dir + "/../stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        // Statuses 120 to 122 mark a child that failed before the game ran, apart from the
        // statuses the tests expect. _exit keeps the forked copy of the test program from running
        // its exit handlers or flushing its buffers a second time.
        if (chdir(dir.c_str()) != 0) _exit(120);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(121);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // No display either, or it would open a window.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(binary.c_str(), "tumbgame", static_cast<char*>(nullptr));
        // Reached when execl fails, as it does not return otherwise.
        _exit(122);
    }
    Outcome o;
    int raw = 0;
    // A failed fork or a child ended by a signal leaves status at -1.
    if (pid > 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
    o.out = Slurp(outPath);
    o.err = Slurp(errPath);
    return o;
}

struct GameProcess : ::testing::Test {
    // A fresh folder each set-up: the table tests set up again for each case.
    std::optional<testing_support::ScratchFolder> scratch;
    std::string root, dir;
    void SetUp() override {
        // emplace destroys a folder still held before making the new one, so the mkdir below finds
        // no play folder from an earlier case.
        scratch.emplace("tmb-game-");
        root = scratch->Path().string();
        ASSERT_FALSE(root.empty());
        dir = root + "/play";
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    }
    void TearDown() override { scratch.reset(); }
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the game starts. name may lead into a subfolder that exists.
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
};

TEST_F(GameProcess, LanguageFileProblemsEndTheProgramWithTheirNumber) {
    struct Case {
        const char* name;
        void (*prepare)(GameProcess&);
        int status;
    };
    const Case cases[] = {
        {"no language file", [](GameProcess&) {}, 2},
        {"empty language file", [](GameProcess& t) { t.Put("tumblang.dat", ""); }, 100},
        {"a folder in its place",
         [](GameProcess& t) { mkdir((t.dir + "/tumblang.dat").c_str(), 0755); }, 5},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        c.prepare(*this);
        const Outcome o = RunGame(dir);
        EXPECT_EQ(o.status, c.status) << c.name;
        const std::string prefix = "Runtime error " + std::to_string(c.status) + ":";
        // rfind from position 0 can match at the very start alone, so this asks whether the text
        // begins with the prefix.
        EXPECT_EQ(o.err.rfind(prefix, 0), 0u) << c.name << ": " << o.err;
        if (c.status == 2) {
            // The same first line, then how to play.
            EXPECT_EQ(o.err.rfind("Runtime error 2: tumblang.dat: file not found\n", 0), 0u) << o.err;
            EXPECT_NE(o.err.find("'tumbarok'"), std::string::npos) << o.err;
            EXPECT_NE(o.err.find("game folder"), std::string::npos) << o.err;
        } else {
            // The first newline is also the last character, so there is exactly one line.
            EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << c.name << ": one line";
        }
        EXPECT_EQ(o.out, "") << c.name << ": nothing drawn";
    }
}

TEST_F(GameProcess, WithoutATerminalItSaysSoInOneLineAndDrawsNothing) {
    // The file is found whatever its case, and bytes after the first are ignored.
    for (const char* name : {"tumblang.dat", "TUMBLANG.DAT"}) {
        TearDown();
        SetUp();
        Put(name, "\x03\x09\x09");
        const Outcome o = RunGame(dir);
        // This also rules out -1, the status of a game that crashed; 2 would mean the file was not
        // found under this name.
        EXPECT_GT(o.status, 0) << name;
        EXPECT_NE(o.status, 2) << name;
        EXPECT_EQ(o.err.rfind("Runtime error", 0), std::string::npos) << name << ": " << o.err;
        // Needed before the next check: on an empty string find gives npos and size() - 1 wraps
        // round to the same value, so the two would compare equal.
        ASSERT_FALSE(o.err.empty()) << name;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << name << ": " << o.err;
        EXPECT_EQ(o.out, "") << name;
        EXPECT_EQ(Slurp(dir + "/" + name), "\x03\x09\x09") << name;
    }
}

// What a recording could not keep is told on stderr at the end, also when a
// runtime error ends the program first.
TEST_F(GameProcess, ARecordingsProblemIsToldAfterALaterRuntimeError) {
    if (!testing_support::TmuxAvailable()) GTEST_SKIP() << "tmux is not available";
    const std::string seed = TUMBAROK_BINARY_DIR "/tools/seed/tmbseed '" + dir + "' >/dev/null";
    ASSERT_EQ(std::system(seed.c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/tmbPlast.rec").c_str(), 0755), 0);
    // With a file inside, the folder can be neither removed by rmdir nor replaced by a rename.
    Put("tmbPlast.rec/inside", "x");
    // The status is written under another name and then moved, so the polling below cannot read it
    // half written. By then the game has ended and err.txt is complete.
    Put("run.sh", "'" TUMBAROK_BINARY_DIR "/game/tumbgame' 2>../err.txt; echo $? >../status.tmp; mv ../status.tmp ../status.txt\n");
    testing_support::TmuxPane pane("tmbgame");
    pane.Open("cd '" + dir + "' && sh run.sh", 80, 25, "start-server \\; set -wg remain-on-exit on \\; ");
    // Polls 400 times, 25 ms apart, so it gives up after about 10 s. It reports the failure itself
    // and returns false, so that the caller's ASSERT_TRUE can end the test.
    const auto waitFor = [&pane](const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            if (pane.Capture().find(text) != std::string::npos) return true;
            usleep(25000);
        }
        ADD_FAILURE() << "never showed \"" << text << "\":\n" << pane.Capture();
        return false;
    };
    // Returns as soon as Escape is sent; what follows differs between the two games, so the caller
    // waits for it.
    const auto playOneAndStop = [&] {
        pane.Keys("Enter");
        if (!waitFor("Choose the level")) return false;
        pane.Keys("1 Enter");
        if (!waitFor("Level: 1")) return false;
        pane.Keys("Escape");
        return true;
    };
    ASSERT_TRUE(waitFor("Enter = Continue"));
    pane.Keys("Enter");
    ASSERT_TRUE(waitFor("v2.42"));
    ASSERT_TRUE(playOneAndStop());
    ASSERT_TRUE(waitFor("Score  Lev."));
    pane.Keys("Enter");
    ASSERT_TRUE(waitFor("v2.42"));  // the game has ended, its recording refused
    // Removed between the games: the first must end normally to meet the recording's problem, the
    // second must then stop with runtime error 2.
    ASSERT_EQ(unlink((dir + "/tmbPfile.dat").c_str()), 0);
    ASSERT_TRUE(playOneAndStop());
    for (int i = 0; i < 400 && Slurp(root + "/status.txt").empty(); ++i) usleep(25000);
    EXPECT_EQ(Slurp(root + "/status.txt"), "2\n");
    // The order matters too: the runtime error comes first, then the problem kept since the first
    // game.
    EXPECT_EQ(Slurp(root + "/err.txt"),
              "Runtime error 2: tmbPfile.dat: file not found\ntumbgame: tmbPlast.rec: not a regular file\n");
}

}  // namespace
