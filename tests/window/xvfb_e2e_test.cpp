// SPDX-License-Identifier: GPL-2.0-or-later
// Both programs in a window on a real X server (Xvfb), driven with xdotool
// and checked cell by cell on screenshots taken with ImageMagick's import.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/seam/pc_text.hpp"
#include "platform/raster/psf_font.hpp"
#include "platform/raster/text_mode_raster.hpp"
#include "support/temp_folder.hpp"
#include "window/window_close.hpp"
#include "window/window_child.hpp"
#include "window/window_shot.hpp"

namespace {

using namespace std::chrono_literals;
using namespace platform::raster;
using testing_support::TempFolder;
using namespace window_test::shown;

const char* const GameBinary = TUMBAROK_BINARY_DIR "/game/tumbgame";
const char* const CleanBinary = TUMBAROK_BINARY_DIR "/tools/clean/tmbclean";

bool OnPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// A private X server. It picks its display number itself, or takes the first
// free one of TUMBAROK_XVFB_DISPLAYS ("131-139") where a machine is shared
// and each user keeps to numbers of their own.
class XServer {
public:
    XServer() {
        int first = -1, last = -1;
        if (const char* range = std::getenv("TUMBAROK_XVFB_DISPLAYS");
            range != nullptr && std::sscanf(range, "%d-%d", &first, &last) < 1)
            first = -1;
        if (first < 0) {
            Start(nullptr);
            return;
        }
        if (last < first) last = first;
        for (int number = first; number <= last && display_.empty(); ++number)
            Start((":" + std::to_string(number)).c_str());
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }
    // The server goes away, as when a desktop session ends under a program.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    // Runs Xvfb on `display` (nullptr: one it picks); the number it reports
    // means it is up, none (it ended) that the display was taken.
    void Start(const char* display) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            if (display != nullptr)
                execlp("Xvfb", "Xvfb", display, "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                       "tcp", static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) {
            display_ = ":" + number;
        } else if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    std::string display_;
};

// One program run in a window: no terminal (stdin from /dev/null, output to
// files), so it picks the window itself.
class WindowProgram {
public:
    WindowProgram(const std::string& binary, const std::filesystem::path& folder, const std::string& display)
        : display_(display), folder_(folder) {
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            if (chdir(folder.c_str()) != 0) _exit(120);
            const int in = open("/dev/null", O_RDONLY);
            const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            window_test::SetWindowChildEnvironment(display);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(122);
        }
        window_ = X("search --sync --name '^Tumbarok$'", 10);
        if (!window_.empty()) X("windowfocus --sync " + window_, 5);
    }
    ~WindowProgram() {
        if (pid_ > 0 && !Ended()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool HasWindow() const { return !window_.empty(); }
    std::string Errors() const {
        std::ifstream in(folder_ / "stderr.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void Keys(const std::string& keys) { X("key --delay 30 " + keys, 5); }
    // The close button of the window's frame.
    bool Close() { return AskWindowToClose(display_, window_); }

    // The window's pixels as 0xRRGGBB, row by row.
    using Shot = window_test::Shot;
    Shot Take() { return window_test::TakeShot(display_, window_, (folder_ / "shot.ppm").string()); }
    // Keeps a screenshot as PNG when TUMBAROK_WINDOW_SHOTS names a folder.
    void Keep(const std::string& name) {
        const char* dir = std::getenv("TUMBAROK_WINDOW_SHOTS");
        if (dir == nullptr || *dir == '\0') return;
        std::system(("DISPLAY=" + display_ + " import -window " + window_ + " -strip '" + dir + "/" + name +
                     ".png' 2>/dev/null")
                        .c_str());
    }

    bool WaitFor(const std::function<bool(const Shot&)>& test, std::chrono::milliseconds timeout = 10s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        do {
            last_ = Take();
            if (test(last_)) return true;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    const Shot& Last() const { return last_; }

    bool Ended(std::chrono::milliseconds timeout = 0ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
                pid_ = -1;
                return true;
            }
            if (pid_ < 0) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(20ms);
        }
    }
    int Status() const { return status_; }

private:
    std::string X(const std::string& command, int seconds) {
        return Output("DISPLAY=" + display_ + " timeout " + std::to_string(seconds) + " xdotool " + command +
                      " 2>/dev/null | head -1");
    }

    std::string display_;
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string window_;
    Shot last_;
};

// The version row is drawn late in the menu's build-up, the signs last.
bool MenuIsUp(const window_test::Shot& s) {
    return Shows(s, 39, 20, U"            v2.42", 4) && Shows(s, 21, 14, U"+", -1) && Shows(s, 21, 20, U":", -1);
}

struct WindowE2e : ::testing::Test {
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (xvfb, xdotool, imagemagick)";
        if (!LoadPsfFile(DefaultFontPath, nullptr)) GTEST_SKIP() << DefaultFontPath << " missing (console-data)";
        server.emplace();
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
        for (const auto& entry : std::filesystem::directory_iterator(TUMBAROK_BINARY_DIR "/data"))
            std::filesystem::copy_file(entry.path(), folder.Path() / entry.path().filename());
    }

    TempFolder folder;
    std::optional<XServer> server;
};

TEST_F(WindowE2e, GameTitleMenuInfoLevelAndEnd) {
    WindowProgram game(GameBinary, folder.Path(), server->Display());
    ASSERT_TRUE(game.HasWindow()) << game.Errors();

    ASSERT_TRUE(game.WaitFor([](const auto& s) { return Shows(s, 23, 25, U"F2", 11); })) << game.Errors();
    const auto& title = game.Last();
    EXPECT_EQ(title.width * 3, title.height * 4) << "a 4:3 window at first";
    EXPECT_TRUE(CellShows(title, 17, 3, 219, 1)) << "the probe cell, blue";
    EXPECT_TRUE(Shows(title, 1, 2, U" ┌─┘", 4)) << "the wall, red on black";
    EXPECT_TRUE(Shows(title, 25, 25, U" = without sound  -  ", 3));
    game.Keep("title");

    game.Keys("Return");
    // The left panel's frame comes after the signs.
    ASSERT_TRUE(game.WaitFor([](const auto& s) { return MenuIsUp(s) && Shows(s, 12, 12, U"    ▄▄▄▄▄▄▄▄▄▄▄    ", 4); }));
    EXPECT_TRUE(Shows(game.Last(), 39, 15, U"      F1", 11));
    EXPECT_TRUE(Shows(game.Last(), 47, 15, U"  -  Info", 3));
    game.Keep("menu");

    game.Keys("F1");
    ASSERT_TRUE(game.WaitFor([](const auto& s) { return Shows(s, 71, 1, U"- 1 -", 7); }));
    EXPECT_TRUE(Shows(game.Last(), 7, 4, U"TUMBAROK", 11));
    game.Keys("Escape");
    ASSERT_TRUE(game.WaitFor(MenuIsUp));

    game.Keys("Return");
    ASSERT_TRUE(game.WaitFor([](const auto& s) { return Shows(s, 22, 12, U"Choose the level (1-20): ", 11); }));
    game.Keys("1 Return");
    ASSERT_TRUE(game.WaitFor([](const auto& s) { return Shows(s, 2, 1, U" Level: ", 4) && Shows(s, 10, 1, U"1", 12); }));
    EXPECT_TRUE(Shows(game.Last(), 24, 3, U"░▒▓█▓▒░▒▓▒░▒▓▒░▒▓▒░▒▓▒░▓▒░▓▒▓▒▓█▓▒░", 1));
    EXPECT_TRUE(Shows(game.Last(), 34, 1, U" Still: ", 2));
    game.Keys("Left Left Right");
    game.Keep("level");

    // Esc ends the game; a key leaves the score list; X in the menu ends the program.
    game.Keys("Escape");
    ASSERT_TRUE(game.WaitFor([](const auto& s) { return !Shows(s, 2, 1, U" Level: ", 4); }));
    std::this_thread::sleep_for(1s);
    game.Keep("scores");
    game.Keys("Return");
    ASSERT_TRUE(game.WaitFor(MenuIsUp));
    game.Keys("x");
    ASSERT_TRUE(game.Ended(5s));
    EXPECT_EQ(game.Status(), 0) << game.Errors();
}

// The folder's files by name, with their bytes.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> FolderContents(const std::filesystem::path& folder) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "stdout.txt" || name == "stderr.txt" || name == "shot.ppm") continue;
        files.emplace_back(name, TempFolder::ReadBytes(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// From the title through the menu and the level choice into a level-1 game.
::testing::AssertionResult StartLevelOne(WindowProgram& game) {
    if (!game.WaitFor([](const auto& s) { return Shows(s, 23, 25, U"F2", 11); }))
        return ::testing::AssertionFailure() << "no title: " << game.Errors();
    game.Keys("Return");
    if (!game.WaitFor(MenuIsUp)) return ::testing::AssertionFailure() << "no menu";
    game.Keys("Return");
    if (!game.WaitFor([](const auto& s) { return Shows(s, 22, 12, U"Choose the level (1-20): ", 11); }))
        return ::testing::AssertionFailure() << "no level choice";
    game.Keys("1 Return");
    if (!game.WaitFor([](const auto& s) { return Shows(s, 2, 1, U" Level: ", 4); }))
        return ::testing::AssertionFailure() << "no level";
    return ::testing::AssertionSuccess();
}

TEST_F(WindowE2e, ClosingTheWindowEndsTheGameAtOnceAndLeavesTheFiles) {
    const auto before = FolderContents(folder.Path());
    WindowProgram game(GameBinary, folder.Path(), server->Display());
    ASSERT_TRUE(game.HasWindow()) << game.Errors();
    ASSERT_TRUE(StartLevelOne(game));

    // In the middle of a level, and during a hold too, where it waits for a key.
    game.Keys("Pause");
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(game.Close());
    ASSERT_TRUE(game.Ended(2s)) << "still running after the close";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    EXPECT_EQ(game.Status(), 0) << game.Errors();
    EXPECT_EQ(game.Errors(), "");
    // Nothing written, nothing left behind.
    EXPECT_EQ(FolderContents(folder.Path()), before);
}

// The display lost in a level, and while a runtime error's message box is
// up (SDL draws the box from a child process, which loses it too): one line
// of ours, said once, and the status kept for a lost display.
TEST_F(WindowE2e, LosingTheDisplayEndsWithOneLineOfOurs) {
    for (const bool withBox : {false, true}) {
        SCOPED_TRACE(withBox ? "message box up" : "in a level");
        if (!server) server.emplace();
        ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
        WindowProgram game(GameBinary, folder.Path(), server->Display());
        ASSERT_TRUE(game.HasWindow()) << game.Errors();
        ASSERT_TRUE(StartLevelOne(game));
        std::string expected;
        if (withBox) {
            std::filesystem::remove(folder.Path() / "tmbPfile.dat");
            game.Keys("Escape");
            expected = "Runtime error 2: tmbPfile.dat: file not found\n";
            const auto end = std::chrono::steady_clock::now() + 10s;
            while (game.Errors() != expected && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(50ms);
            ASSERT_EQ(game.Errors(), expected);
            std::this_thread::sleep_for(1s);  // the box comes up
            ASSERT_FALSE(game.Ended()) << "the box waits for the player";
        }
        const std::string display = server->Display();
        server->Stop();
        server.reset();
        ASSERT_TRUE(game.Ended(5s)) << "still running without its display";
        EXPECT_EQ(game.Status(), 69);
        EXPECT_EQ(game.Errors(), expected + "tumbgame: lost the display " + display + "; the program ends\n");
    }
}

TEST_F(WindowE2e, CleanToolMenuAndEnd) {
    WindowProgram tool(CleanBinary, folder.Path(), server->Display());
    ASSERT_TRUE(tool.HasWindow()) << tool.Errors();
    ASSERT_TRUE(tool.WaitFor([](const auto& s) { return Shows(s, 19, 15, U"  9  =  End  ", 12); })) << tool.Errors();
    EXPECT_TRUE(Shows(tool.Last(), 19, 7, U"  Choose the list you want to clean.", 12));
    tool.Keep("clean");
    tool.Keys("9");
    ASSERT_TRUE(tool.Ended(5s));
    EXPECT_EQ(tool.Status(), 0) << tool.Errors();
}

}  // namespace
