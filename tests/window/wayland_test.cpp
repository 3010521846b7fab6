// SPDX-License-Identifier: GPL-2.0-or-later
// The window on Wayland (weston nested in Xvfb, as a desktop without X11
// for the program): the compositor going away, and a runtime error's box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts Xvfb and weston in it, then `game` (a shell command run in the
// scratch folder with only WAYLAND_DISPLAY), then `then` while it runs; the
// game's stderr goes to game.err and its status to status.
void RunOnWayland(const std::filesystem::path& scratch, const std::string& game, const std::string& then) {
    const std::string script = R"sh(
set -u
cd "$1"
mkdir -m 700 run
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s display ] && break; sleep 0.1; done
XDG_RUNTIME_DIR="$PWD/run" DISPLAY=":$(head -1 display)" weston --backend=x11-backend.so --socket=wl \
  --width=1000 --height=800 --idle-time=0 </dev/null >weston.log 2>&1 &
weston=$!
for _ in $(seq 1 100); do [ -S run/wl ] && break; sleep 0.1; done
(cd game && exec env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$PWD/../run" WAYLAND_DISPLAY=wl \
  SDL_AUDIODRIVER=dummy sh -c "$2") </dev/null >/dev/null 2>game.err &
game=$!
sleep 3
eval "$3"
for _ in $(seq 1 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill "$game" 2>/dev/null
wait "$game"
echo $? >status
kill "$weston" "$xvfb" 2>/dev/null
wait
)sh";
    std::FILE* pipe = ::popen("sh -s", "w");
    ASSERT_NE(pipe, nullptr);
    std::fprintf(pipe, "set -- '%s' '%s' '%s'\n%s", scratch.c_str(), game.c_str(), then.c_str(), script.c_str());
    ::pclose(pipe);
}

struct Wayland : ::testing::Test {
    void SetUp() override {
        for (const char* tool : {"Xvfb", "weston"})
            if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
                GTEST_SKIP() << tool << " is not installed (xvfb, weston)";
        std::filesystem::create_directory(scratch.Path() / "game");
        for (const auto& entry : std::filesystem::directory_iterator(TUMBAROK_BINARY_DIR "/data"))
            std::filesystem::copy_file(entry.path(), scratch.Path() / "game" / entry.path().filename());
    }
    TempFolder scratch;
};

// The compositor gone while the window is open: one line, and the status of
// a lost display, as on X11.
TEST_F(Wayland, LosingTheCompositorEndsWithOneLineOfOurs) {
    RunOnWayland(scratch.Path(), "exec " TUMBAROK_BINARY_DIR "/game/tumbgame --window", "kill $weston");
    EXPECT_EQ(Read(scratch.Path() / "status"), "69\n") << Read(scratch.Path() / "game.err");
    EXPECT_EQ(Read(scratch.Path() / "game.err"), "tumbgame: lost the display wl; the program ends\n");
}

// A runtime error before any window, without a terminal and without X11:
// SDL's box needs zenity there, so where there is none stderr says why.
TEST_F(Wayland, ABoxThatCannotComeSaysWhyOnStderr) {
    if (std::system("command -v zenity >/dev/null 2>&1") == 0) GTEST_SKIP() << "zenity is installed: the box comes";
    std::filesystem::remove(scratch.Path() / "game" / "tumblang.dat");
    RunOnWayland(scratch.Path(), "exec " TUMBAROK_BINARY_DIR "/game/tumbgame --window", ":");
    EXPECT_EQ(Read(scratch.Path() / "status"), "2\n");
    const std::string err = Read(scratch.Path() / "game.err");
    EXPECT_TRUE(err.starts_with("Runtime error 2: tumblang.dat: file not found\n")) << err;
    const std::size_t last = err.rfind('\n', err.size() - 2);
    EXPECT_TRUE(err.substr(last + 1).starts_with("(no message box: ")) << err;
    EXPECT_TRUE(err.ends_with("; on Wayland without X11 a box needs the program zenity)\n")) << err;
}

}  // namespace
