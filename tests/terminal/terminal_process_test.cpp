// SPDX-License-Identifier: GPL-2.0-or-later
// The front end in a real terminal: this test program runs itself in an
// 80 x 25 tmux pane (a private tmux server) as the program under test.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/hosts/terminal/terminal_machine.hpp"
#include "support/temp_folder.hpp"
#include "support/tmux.hpp"

namespace {

using namespace platform::literals;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The program under test: a brown frame, then every key code into a file
// until 'q'. Runs only when started by the tests below.
TEST(TerminalProcessChild, Run) {
    const char* out = std::getenv("TMB_TERM_CHILD");
    if (out == nullptr) GTEST_SKIP() << "started by TerminalProcess tests only";
    platform::SilentSpeaker speaker;
    platform::TerminalMachine pc(speaker);
    auto& con = pc.Console();
    con.TextColor(6);
    con.GotoXY(1, 1);
    con.Write("╔═╗ ☼↑"_pc);
    con.TextColor(14);
    con.TextBackground(1);
    con.Write(" Ready"_pc);
    std::FILE* file = std::fopen(out, "w");
    std::fprintf(file, "pid %d\n", static_cast<int>(getpid()));
    std::fflush(file);
    for (;;) {
        const std::uint8_t key = pc.ReadKey();
        if (key == 'q') break;
        std::fprintf(file, "%d ", key);
        std::fflush(file);
    }
    std::fclose(file);
}

class TerminalProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
        ASSERT_FALSE(dir_.empty());
    }
    // Starts the program; afterwards the shell records its exit status and
    // the terminal modes, the modes last and whole, so once they are there
    // everything is.
    void Start() {
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string command = "TERM=tmux-256color TMB_TERM_CHILD=" + dir_ + "/keys " + self +
                                    " --gtest_filter=TerminalProcessChild.Run; echo $? > " + dir_ +
                                    "/status; stty -a > " + dir_ + "/stty.tmp; mv " + dir_ + "/stty.tmp " + dir_ +
                                    "/stty; sleep 60";
        pane_.Open(command, 80, 25);
        ASSERT_TRUE(WaitFor("keys"));
        // The first frame is out once the program waits for keys.
        for (int i = 0; i < 200 && Capture().find(" Ready") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    bool WaitFor(const std::string& name) {
        for (int i = 0; i < 100; ++i) {
            if (!ReadAll(dir_ + "/" + name).empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string Capture() { return pane_.Capture("-e"); }
    testing_support::ScratchFolder scratch_{"tmb_term_"};
    std::string dir_ = scratch_.Path().string();
    testing_support::TmuxPane pane_{"tmbterm"};  // ends before the folder goes
};

TEST_F(TerminalProcess, DrawsDecodesAndRestoresOnNormalEnd) {
    Start();
    const std::string pane = Capture();
    EXPECT_NE(pane.find("╔═╗ ☼↑"), std::string::npos) << pane;
    EXPECT_NE(pane.find("38;5;130"), std::string::npos) << "brown as xterm-256 130\n" << pane;
    // Up, F1, é, then keys that must vanish (Ctrl+Up, Alt+x, a cursor report), then x.
    pane_.Keys("Up F1");
    pane_.Literal("é");
    pane_.Keys("C-Up M-x");
    pane_.Literal("\033[12;40Rx");
    pane_.Keys("q");
    ASSERT_TRUE(WaitFor("stty"));
    EXPECT_EQ(ReadAll(dir_ + "/keys").substr(ReadAll(dir_ + "/keys").find('\n') + 1), "0 72 0 59 130 120 ");
    EXPECT_EQ(ReadAll(dir_ + "/status"), "0\n");
    const std::string modes = ReadAll(dir_ + "/stty");
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
}

TEST_F(TerminalProcess, RestoresOnSigterm) {
    Start();
    const std::string keys = ReadAll(dir_ + "/keys");
    const int pid = std::atoi(keys.c_str() + 4);
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    ASSERT_TRUE(WaitFor("stty"));
    EXPECT_EQ(ReadAll(dir_ + "/status"), "143\n");
    const std::string modes = ReadAll(dir_ + "/stty");
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;
}

}  // namespace
