// SPDX-License-Identifier: GPL-2.0-or-later
// A game recorded on the headless machine watched again in a window on
// Xvfb: the window's last frame shows, cell by cell against the PC font, the
// text of the headless machine's last screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/seam/pc_text.hpp"
#include "platform/raster/psf_font.hpp"
#include "platform/raster/text_mode_raster.hpp"
#include "support/temp_folder.hpp"
#include "support/tmux.hpp"
#include "window/window_child.hpp"
#include "window/window_shot.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace platform::raster;
using testing_support::Quote;
using testing_support::Shell;

const std::string GameBinary = TUMBAROK_BINARY_DIR "/game/tumbgame";
const std::string AutoRecBinary = TUMBAROK_BINARY_DIR "/tools/auto_player/tmbautorec";

// A child process with its output in `folder`, ended with the test.
class Child {
public:
    Child(const fs::path& folder, const fs::path& output, std::vector<std::string> argv, const std::string& display = "") {
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            if (chdir(folder.c_str()) != 0) _exit(120);
            const int in = open("/dev/null", O_RDONLY);
            const int err = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(err, 1);
            dup2(err, 2);
            window_test::SetWindowChildEnvironment(display);
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(122);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // The exit status once it ended within `timeout`, else -1.
    int Wait(std::chrono::milliseconds timeout) {
        for (const auto end = std::chrono::steady_clock::now() + timeout;; std::this_thread::sleep_for(20ms)) {
            int raw = 0;
            if (pid_ > 0 && waitpid(pid_, &raw, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            if (std::chrono::steady_clock::now() >= end) return -1;
        }
    }

private:
    pid_t pid_ = -1;
};

using window_test::Shot;

Shot TakeShot(const std::string& display, const std::string& window, const fs::path& ppm) {
    return window_test::TakeShot(display, window, ppm.string());
}

const PcFont& Font() {
    static const PcFont font = LoadPsfFile(DefaultFontPath, nullptr).value_or(PcFont{});
    return font;
}

// How the picture's cell fits `code`: the glyph's pixels all alike and the
// rest all alike (Fits), and those two apart (Seen). Colours are not
// compared, so a blink phase or hidden text does not matter.
enum class Fit { No, Fits, Seen, Solid };
// `cursor`: scanlines 13 and 14 are left out, where the cursor may stand.
Fit CellShows(const Shot& shot, int column, int row, std::uint8_t code, bool cursor = false) {
    int w = shot.width, h = shot.height;
    if (w * 3 >= h * 4) w = h * 4 / 3;
    else h = w * 3 / 4;
    const int x0 = (shot.width - w) / 2, y0 = (shot.height - h) / 2;
    std::uint32_t lit = 0, unlit = 0;
    bool seenLit = false, seenUnlit = false;
    for (int y = 0; y < CellHeight; ++y) {
        if (cursor && (y == 13 || y == 14)) continue;
        const std::uint8_t bits = Font().Row(code, y);
        for (int x = 0; x < CellWidth; ++x) {
            const bool on = x < 8 ? (bits & (0x80 >> x)) != 0 : code >= 0xC0 && code <= 0xDF && (bits & 1) != 0;
            const int px = (column - 1) * CellWidth + x, py = (row - 1) * CellHeight + y;
            const std::uint32_t rgb =
                shot.At(x0 + (px * w + PictureWidth - 1) / PictureWidth, y0 + (py * h + PictureHeight - 1) / PictureHeight);
            std::uint32_t& seen = on ? lit : unlit;
            bool& any = on ? seenLit : seenUnlit;
            if (!any) seen = rgb, any = true;
            else if (rgb != seen) return Fit::No;
        }
    }
    if (!seenLit || !seenUnlit) return Fit::Solid;  // blank or full: any colour fits
    return lit != unlit ? Fit::Seen : Fit::Fits;
}

// The first row whose text the picture does not show, 0 when it shows all.
// A cell that fits without its glyph standing out (blank, blinking off,
// hidden) would fit an empty window too: most glyphs must be seen. One cell
// may hold the cursor (a game that ends in the name entry leaves it there;
// the text of the headless screen does not show it).
int FirstRowNotShown(const Shot& shot, const std::vector<std::u32string>& rows) {
    if (shot.width == 0) return 1;
    int glyphs = 0, seen = 0;
    bool cursor = false;
    for (int r = 1; r <= 25; ++r) {
        int c = 1;
        for (const char32_t ch : rows[static_cast<std::size_t>(r - 1)]) {
            const int code = platform::PcCodeOf(ch);
            if (code < 0) return r;
            Fit fit = CellShows(shot, c, r, static_cast<std::uint8_t>(code));
            if (fit == Fit::No && !cursor) {
                fit = CellShows(shot, c, r, static_cast<std::uint8_t>(code), cursor = true);
            }
            ++c;
            if (fit == Fit::No) return r;
            if (fit != Fit::Solid) ++glyphs, seen += fit == Fit::Seen;
        }
    }
    return seen * 10 >= glyphs * 9 ? 0 : 26;
}

std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// final.txt holds well-formed UTF-8 of the PC glyphs.
std::u32string Utf32(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t ch = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
            ch = ch << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(ch);
        i += static_cast<std::size_t>(more) + 1;
    }
    return out;
}

bool OnPath(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

class WindowReplay : public ::testing::TestWithParam<int> {};

// Three Rights: eight times the recorded speed, so a two-minute game takes
// about fifteen seconds.
TEST_P(WindowReplay, TheLastFrameShowsTheHeadlessLastScreen) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (xvfb, xdotool, imagemagick)";
    if (!LoadPsfFile(DefaultFontPath, nullptr)) GTEST_SKIP() << DefaultFontPath << " missing (console-data)";
    testing_support::ScratchFolder scratch{"tmbwinrec"};
    const fs::path rec = scratch.Path() / "rec", game = scratch.Path() / "game";
    const std::string said = Shell(Quote(AutoRecBinary) + " " + Quote(rec.string()) + " --minutes 2 --level " +
                                   std::to_string(GetParam()));
    ASSERT_NE(said.find("s of play"), std::string::npos) << said;
    std::vector<std::u32string> rows;
    {
        std::ifstream in(rec / "final.txt");
        for (std::string row; std::getline(in, row);) rows.push_back(Utf32(row));
    }
    ASSERT_EQ(rows.size(), 25u);
    // A game folder with its lists and the recording to watch.
    fs::create_directory(game);
    for (const auto& entry : fs::directory_iterator(rec))
        if (entry.path().extension() != ".txt") fs::copy_file(entry.path(), game / entry.path().filename());
    const auto before = FolderBytes(game);

    // Xvfb tells its display number on the descriptor it is given.
    const fs::path number = scratch.Path() / "display";
    Child xvfb(scratch.Path(), "/dev/null", {"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>" +
                                                Quote(number.string())});
    std::string display;
    for (int i = 0; i < 250 && display.empty(); ++i, std::this_thread::sleep_for(20ms)) {
        std::ifstream in(number);
        std::getline(in, display);
    }
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    display = ":" + display;

    Child watch(game, scratch.Path() / "stderr.txt", {GameBinary, "--window", "--replay", "tmbPlast.rec"}, display);
    const std::string window = Shell("DISPLAY=" + display + " timeout 10 xdotool search --sync --name '^Tumbarok$' 2>/dev/null | head -1");
    ASSERT_FALSE(window.empty()) << Shell("cat " + Quote((scratch.Path() / "stderr.txt").string()));
    const std::string id = window.substr(0, window.find('\n'));
    Shell("DISPLAY=" + display + " xdotool windowfocus --sync " + id + " key --delay 50 Right Right Right");

    const fs::path ppm = scratch.Path() / "shot.ppm";
    int missing = 1;
    for (const auto end = std::chrono::steady_clock::now() + 90s; missing != 0 && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(200ms))
        missing = FirstRowNotShown(TakeShot(display, id, ppm), rows);
    if (const char* dir = std::getenv("TUMBAROK_WINDOW_SHOTS"); dir != nullptr && *dir != '\0')
        Shell("DISPLAY=" + display + " import -window " + id + " -strip " +
              Quote(std::string(dir) + "/replay-level" + std::to_string(GetParam()) + ".png"));
    EXPECT_EQ(missing, 0) << "row " << missing << " of the last screen is not in the window";

    int status = -1;
    for (int i = 0; i < 20 && status < 0; ++i) {
        Shell("DISPLAY=" + display + " xdotool key Return");
        status = watch.Wait(500ms);
    }
    EXPECT_EQ(status, 0) << Shell("cat " + Quote((scratch.Path() / "stderr.txt").string()));
    EXPECT_EQ(FolderBytes(game), before) << "the replay changed the folder";
}

INSTANTIATE_TEST_SUITE_P(Levels, WindowReplay, ::testing::Values(1, 20),
                         [](const auto& p) { return "Level" + std::to_string(p.param); });

}  // namespace
