// SPDX-License-Identifier: GPL-2.0-or-later
// The window on Wayland (weston nested in Xvfb, as a desktop without X11
// for the program): its picture as it changes and after resizes, the
// compositor going away, and a runtime error's box.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_folder.hpp"
#include "window/window_shot.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test::shown;
using testing_support::TempFolder;
using window_test::Shot;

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

// The shell's output, trailing newlines dropped.
std::string Output(const std::filesystem::path& folder, const std::string& script) {
    std::string out;
    if (std::FILE* pipe = ::popen(("cd '" + folder.string() + "' && " + script).c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The game in a window on weston in Xvfb, looked at through weston's own
// window on that X server; weston's scene graph (--debug) says where in it
// the game's window stands.
class WestonWindow {
public:
    explicit WestonWindow(const std::filesystem::path& scratch) : scratch_(scratch) {
        Output(scratch_, R"sh(
mkdir -m 700 run
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display </dev/null >/dev/null 2>&1 & echo $! >xvfb.pid
for _ in $(seq 1 100); do [ -s display ] && break; sleep 0.1; done
XDG_RUNTIME_DIR="$PWD/run" DISPLAY=":$(head -1 display)" weston --backend=x11-backend.so --socket=wl \
  --width=1000 --height=800 --idle-time=0 --debug </dev/null >weston.log 2>&1 & echo $! >weston.pid
for _ in $(seq 1 100); do [ -S run/wl ] && break; sleep 0.1; done
(cd game && exec env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$PWD/../run" WAYLAND_DISPLAY=wl \
  SDL_AUDIODRIVER=dummy LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=)sh" TUMBAROK_SOURCE_DIR
                         R"sh(/tests/window/lsan.supp" )sh" TUMBAROK_BINARY_DIR R"sh(/game/tumbgame --window) \
  </dev/null >/dev/null 2>game.err & echo $! >game.pid
)sh");
        display_ = ":" + Output(scratch_, "head -1 display");
        output_ = X("search --sync --class weston");
    }
    ~WestonWindow() { Output(scratch_, "kill $(cat game.pid weston.pid xvfb.pid) 2>/dev/null; sleep 0.2"); }
    bool Up() const { return !output_.empty(); }
    std::string Errors() const { return Read(scratch_ / "game.err"); }

    void Keys(const std::string& keys) { X("windowfocus --sync " + output_ + " key --delay 30 " + keys); }

    // The game's window as weston shows it, or an empty shot.
    Shot Take() {
        const std::string graph = Output(scratch_, "XDG_RUNTIME_DIR=\"$PWD/run\" WAYLAND_DISPLAY=wl timeout 5 "
                                                   "weston-debug scene-graph 2>/dev/null");
        const std::size_t view = graph.find("top-level window 'Tumbarok'");
        const std::size_t at = graph.find("position: (", view);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (view == std::string::npos || at == std::string::npos ||
            std::sscanf(graph.c_str() + at, "position: (%d, %d) -> (%d, %d)", &x0, &y0, &x1, &y1) != 4)
            return {};
        const Shot output = window_test::TakeShot(display_, output_, (scratch_ / "shot.ppm").string());
        Shot shot;
        shot.width = x1 - x0;
        shot.height = y1 - y0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) shot.rgb.push_back(output.At(x, y));
        return shot;
    }
    bool WaitFor(const std::function<bool(const Shot&)>& test) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        do {
            last_ = Take();
            if (last_.width > 0 && test(last_)) return true;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    const Shot& Last() const { return last_; }
    // Keeps weston's screen as PNG when TUMBAROK_WINDOW_SHOTS names a folder.
    void Keep(const std::string& name) {
        const char* dir = std::getenv("TUMBAROK_WINDOW_SHOTS");
        if (dir == nullptr || *dir == '\0') return;
        Output(scratch_, "DISPLAY=" + display_ + " import -window " + output_ + " -strip '" + dir + "/wayland-" + name +
                             ".png' 2>/dev/null");
    }

private:
    std::string X(const std::string& command) {
        return Output(scratch_, "DISPLAY=" + display_ + " timeout 10 xdotool " + command + " 2>/dev/null | head -1");
    }

    std::filesystem::path scratch_;
    std::string display_, output_;
    Shot last_;
};

bool TitleIsUp(const Shot& s) { return Shows(s, 23, 25, U"F2", 11) && Shows(s, 1, 2, U" ┌─┘", 4); }
bool MenuIsUp(const Shot& s) {
    return Shows(s, 39, 15, U"      F1", 11) && Shows(s, 47, 15, U"  -  Info", 3) && Shows(s, 21, 20, U":", -1);
}

// Every change reaches the screen (the picture goes out in tiles, each
// only where it changed), and a new size (full screen and back) is laid out
// and drawn whole, bars and all.
TEST_F(Wayland, TheWindowShowsEachChangeAndEachNewSize) {
    for (const char* tool : {"xdotool", "import", "weston-debug"})
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << tool << " is not installed (xdotool, imagemagick, weston)";
    WestonWindow window(scratch.Path());
    ASSERT_TRUE(window.Up()) << "weston did not start";

    ASSERT_TRUE(window.WaitFor(TitleIsUp)) << window.Errors();
    EXPECT_EQ(window.Last().width * 3, window.Last().height * 4) << "a 4:3 window at first";
    EXPECT_TRUE(CellShows(window.Last(), 17, 3, 219, 1)) << "the probe cell, blue";
    window.Keys("Return");
    ASSERT_TRUE(window.WaitFor(MenuIsUp));
    window.Keep("menu");

    window.Keys("F11");
    ASSERT_TRUE(window.WaitFor([](const Shot& s) { return s.width == 1000 && s.height == 800 && MenuIsUp(s); }));
    // The bars above and below the 4:3 picture.
    EXPECT_EQ(window.Last().At(500, 10), 0u);
    EXPECT_EQ(window.Last().At(500, 790), 0u);
    window.Keys("F1");
    ASSERT_TRUE(window.WaitFor([](const Shot& s) { return s.width == 1000 && Shows(s, 71, 1, U"- 1 -", 7); }));
    EXPECT_TRUE(Shows(window.Last(), 7, 4, U"TUMBAROK", 11));
    window.Keep("info");

    window.Keys("Escape F11");
    ASSERT_TRUE(window.WaitFor([](const Shot& s) { return s.width == 720 && MenuIsUp(s); }));
    EXPECT_EQ(window.Last().height, 540);
    EXPECT_EQ(window.Errors(), "");
}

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
