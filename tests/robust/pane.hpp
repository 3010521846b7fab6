// SPDX-License-Identifier: GPL-2.0-or-later
// A program in a pane of its own tmux server, for abuse from outside: raw
// bytes, resizes, signals. The pane's shell records the exit status and the
// terminal modes after the program ends, and the program's pid at start.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/screen_grid.hpp"
#include "support/temp_folder.hpp"
#include "support/tmux.hpp"

namespace robust {

namespace fs = std::filesystem;

inline const std::string GameBinary = TUMBAROK_BINARY_DIR "/game/tumbgame";
inline const std::string CleanBinary = TUMBAROK_BINARY_DIR "/tools/clean/tmbclean";
inline const std::string SeedBinary = TUMBAROK_BINARY_DIR "/tools/seed/tmbseed";

using testing_support::Shell;
using testing_support::TmuxAvailable;

inline std::string Slurp(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How long each flood lasts: TUMBAROK_ROBUST_SECONDS, or a minute with
// TUMBAROK_LONG=1, else a short default.
inline std::chrono::milliseconds FloodTime(double shortSeconds = 3) {
    if (const char* s = std::getenv("TUMBAROK_ROBUST_SECONDS")) return std::chrono::milliseconds(static_cast<long>(std::atof(s) * 1000));
    if (const char* l = std::getenv("TUMBAROK_LONG"); l && std::string(l) == "1") return std::chrono::seconds(60);
    return std::chrono::milliseconds(static_cast<long>(shortSeconds * 1000));
}

// A seeded game folder (English, default lists) removed afterwards.
class Folder {
public:
    Folder() { Shell("'" + SeedBinary + "' '" + path_.string() + "'"); }
    // A test may have locked files and folders away: open them up again so
    // that all goes.
    ~Folder() { Shell("chmod -R u+rwx '" + root_.string() + "' 2>/dev/null"); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& Path() const { return path_; }
    // Files beside the game folder: status, modes, pid of the run.
    const fs::path& Root() const { return root_; }
    std::string Bytes(const std::string& name) const { return Slurp(path_ / name); }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Everything in the game folder, hidden files too.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    testing_support::ScratchFolder scratch_{"tmbrobust"};
    fs::path root_ = scratch_.Path(), path_ = root_ / "game";
};

class Pane {
public:
    Pane() = default;  // the server goes with the pane
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // Runs `binary` in folder.Path() in a width x height pane. `limits` is
    // put before the program in the shell (e.g. "ulimit -f 2;").
    void Start(const Folder& folder, const std::string& binary, int width = 80, int height = 25,
               const std::string& limits = "") {
        root_ = folder.Root();
        const fs::path script = root_ / "run.sh";
        // The run's own files by full name: the game folder may be a link
        // to another run's folder (two programs sharing one folder).
        const std::string r = "'" + root_.string() + "'/";
        std::ofstream(script) << "cd '" << folder.Path().string() << "' || exit 1\n"
                              << "rm -f " << r << "status " << r << "modes " << r << "pid\n"
                              // $$ of a subshell is its parent's: a shell of its own
                              // (the limits after the shell's own redirections: under
                              // ulimit -n 5 it has no descriptor to spare for them)
                              << "sh -c 'echo $$ >\"$1\"pid.tmp; mv \"$1\"pid.tmp \"$1\"pid; " << limits << " exec \"$0\"' '"
                              << binary << "' " << r << " 2>" << r << "stderr\n"
                              << "echo $? >" << r << "status.tmp; stty -a >" << r << "modes 2>&1; mv " << r
                              << "status.tmp " << r << "status\n"
                              << "exec sleep 600\n";
        pane_.Open("sh '" + script.string() + "'", width, height);
        pane_.KeepSize();
        for (int i = 0; i < 200 && !fs::exists(root_ / "pid"); ++i) Sleep(10);
    }

    pid_t Pid() const { return static_cast<pid_t>(std::atoi(Slurp(root_ / "pid").c_str())); }
    bool Running() const { return !fs::exists(root_ / "status") && ::kill(Pid(), 0) == 0; }
    // The exit status once the program has ended, -1 if it does not end in
    // time (or >= 128 for a signal, as the shell reports it).
    int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        for (auto end = Clock::now() + timeout; Clock::now() < end; Sleep(20))
            if (fs::exists(root_ / "status")) return std::atoi(Slurp(root_ / "status").c_str());
        return -1;
    }
    std::string Modes() const { return Slurp(root_ / "modes"); }
    std::string Stderr() const { return Slurp(root_ / "stderr"); }

    void Keys(const std::string& keys) { pane_.Keys(keys); }
    void Text(const std::string& text) { pane_.Literal(text); }
    // Raw bytes, whatever they are; each piece goes whole in one send, so an
    // escape sequence is never cut by a pause.
    void Bytes(const std::vector<std::string>& pieces) {
        std::string args;
        char hex[4];
        for (std::size_t i = 0; i <= pieces.size(); ++i) {
            if (i == pieces.size() || (args.size() > 600 && !args.empty())) {
                if (!args.empty()) pane_.Hex(args);
                args.clear();
            }
            if (i == pieces.size()) break;
            for (unsigned char c : pieces[i]) {
                std::snprintf(hex, sizeof hex, " %02x", c);
                args += hex;
            }
        }
    }
    void Resize(int width, int height) { pane_.Resize(width, height); }
    std::string Capture() { return pane_.Capture(); }
    // The pane with its colours.
    testing_support::ScreenGrid Grid() { return testing_support::ScreenGrid::Parse(pane_.Capture("-e -N")); }
    // A tmux format of the pane, such as "#{alternate_on}".
    std::string Format(const std::string& format) { return pane_.Format(format); }
    // Waits until the pane shows `text`; on timeout a failure with the screen.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        std::string screen;
        for (auto end = Clock::now() + timeout; Clock::now() < end; Sleep(25)) {
            screen = Capture();
            if (screen.find(text) != std::string::npos) return true;
        }
        ADD_FAILURE() << "the pane never showed \"" << text << "\":\n" << screen << "\nstderr: " << Stderr();
        return false;
    }
    // Waits until the screen stops changing (for `quiet`), so two captures
    // can be compared.
    std::string Settled(std::chrono::milliseconds quiet = std::chrono::milliseconds(600)) {
        std::string last = Capture();
        for (auto end = Clock::now() + std::chrono::seconds(10), stable = Clock::now(); Clock::now() < end; Sleep(50)) {
            const std::string now = Capture();
            if (now != last) {
                last = now;
                stable = Clock::now();
            } else if (Clock::now() - stable >= quiet) {
                break;
            }
        }
        return last;
    }

    static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    using Clock = std::chrono::steady_clock;
    testing_support::TmuxPane pane_{"tmbrobust"};
    fs::path root_;
};

// The ways to the screens of the game, from its start.
inline bool ToMenu(Pane& pane) {
    if (!pane.WaitFor("Enter = Continue")) return false;
    pane.Keys("Enter");
    return pane.WaitFor("v2.42");
}
inline bool ToLevelChoice(Pane& pane) {
    if (!ToMenu(pane)) return false;
    pane.Keys("Enter");
    return pane.WaitFor("Choose the level");
}
inline bool ToPlay(Pane& pane) {
    if (!ToLevelChoice(pane)) return false;
    pane.Keys("1 Enter");
    return pane.WaitFor("Level: 1");
}
inline bool ToScoreList(Pane& pane) {
    if (!ToPlay(pane)) return false;
    pane.Keys("Escape");
    return pane.WaitFor("Score  Lev.");
}

// Input that is no key at all: escape sequences the PC has no key for,
// terminal replies, strings, broken UTF-8 and control codes without a key.
// None of it has Esc on its own, Ctrl+C, Ctrl+Z or Ctrl+S.
inline std::vector<std::string> NonKeyGarbage(std::mt19937& random) {
    static const char* const pieces[] = {
        "\x1b[1;5A", "\x1b[1;2B", "\x1b[3;5~", "\x1b[15;3~", "\x1b[99~", "\x1b[200~", "\x1b[201~", "\x1b[I", "\x1b[O",
        "\x1b[<0;12;7M", "\x1b[<0;12;7m", "\x1b[?1;2c", "\x1b[>0;95;0c", "\x1b[24;80R", "\x1b]11;rgb:0000/0000/0000\x07",
        "\x1b]52;c;aGVsbG8=\x1b\\", "\x1bP1$r0m\x1b\\", "\x1b_Gi=1;OK\x1b\\", "\x1b^privacy\x1b\\", "\x1b[1;5P", "\x1bO5A",
        "\x1b[?2004h", "\x1b[=1u", "\x1b[97;5u", "\x1b[27;5;13~", "\x1b[1;3C",
        "\x80", "\xbf", "\xc0\xaf", "\xe2\x82", "\xf0\x9f\x98", "\xff", "\xfe", "\xed\xa0\x80", "\xf4\x90\x80\x80",
        "\xe2\x98\x83", "\xf0\x9f\x98\x80",  // a snowman and a smiley: outside the PC set
        "\x01", "\x02", "\x04", "\x05", "\x06", "\x07", "\x0b", "\x0c", "\x0e", "\x0f", "\x10", "\x11", "\x12",
        "\x14", "\x15", "\x16", "\x17", "\x18", "\x19", "\x1c", "\x1d", "\x1e", "\x1f", "\x00",
    };
    std::vector<std::string> out;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int i = 0; i < 60; ++i) {
        std::string p = pieces[pick(random)];
        if (p.empty()) p.push_back('\0');  // "\x00" is an empty C string
        out.push_back(p);
    }
    return out;
}

// Random bytes with the keys that stop, hold or suspend taken out.
inline std::vector<std::string> RandomBytes(std::mt19937& random, std::size_t n) {
    std::string bytes;
    std::uniform_int_distribution<int> byte(0, 255);
    while (bytes.size() < n) {
        const auto b = static_cast<char>(byte(random));
        if (b != 0x1b && b != 0x03 && b != 0x1a && b != 0x13) bytes.push_back(b);
    }
    return {bytes};
}

}  // namespace robust
