// SPDX-License-Identifier: GPL-2.0-or-later
// Drives a real program in its own tmux server, in a pane of 80 x 25 with a
// 256-colour terminal, and reads the pane back as a ScreenGrid.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/screen_grid.hpp"
#include "support/temp_folder.hpp"
#include "support/tmux.hpp"

namespace e2e {

inline const std::string GameBinary = TUMBAROK_BINARY_DIR "/game/tumbgame";
inline const std::string CleanBinary = TUMBAROK_BINARY_DIR "/tools/clean/tmbclean";
inline const std::string SeedBinary = TUMBAROK_BINARY_DIR "/tools/seed/tmbseed";

using testing_support::Cell;
using testing_support::Columns;
using testing_support::NotPc;
using testing_support::PcColourOfXterm;
using testing_support::Rows;
using testing_support::ScreenGrid;
using testing_support::Shell;
using testing_support::TmuxAvailable;
using testing_support::Utf32;
using testing_support::Utf8;

// A temporary game folder seeded by tmbseed (English, default score lists).
class GameFolder {
public:
    explicit GameFolder(std::uint8_t language = 3);
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& Path() const { return scratch_.Path(); }
    void SetLanguage(std::uint8_t language) const;
    std::vector<std::uint8_t> Bytes(const std::string& name) const;

private:
    testing_support::ScratchFolder scratch_{"tmbe2e"};
};

class TmuxPane {
public:
    TmuxPane() = default;  // the server goes with the pane, whatever happened
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Runs `binary` in `folder` with TERM=`term` (and TERMINFO=`terminfo`
    // where given). When it ends, the pane's shell prints "E2E-EXIT=<status>"
    // and the terminal modes, and stays.
    void Start(const std::filesystem::path& folder, const std::string& binary,
               const std::string& term = "tmux-256color", const std::string& terminfo = "");

    // tmux key names ("Enter", "F1", "Down", "Escape"), one send each.
    void Keys(std::initializer_list<const char*> keys);
    // Literal text.
    void Type(const std::string& text);

    // The pane's size in characters.
    void Resize(int columns, int rows);

    ScreenGrid Capture();
    std::string CapturePlain();
    // With E2E_KEEP_CAPTURES=<folder>, saves the pane with its colours as
    // <folder>/<name>.txt, for looking at later.
    void Keep(const std::string& name);

    // Polls the pane until `ready` holds; on timeout records a failure with
    // the last screen and returns false. `what` names the state awaited.
    bool WaitFor(const std::string& what, const std::function<bool(const ScreenGrid&)>& ready,
                 std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Waits until the text stands at (column, row).
    bool WaitForText(int column, int row, const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // The program's exit status once the pane's shell has printed it, -1 on
    // timeout.
    int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    const ScreenGrid& Last() const { return last_; }

private:
    testing_support::TmuxPane pane_{"tmbe2e"};
    ScreenGrid last_;
};

}  // namespace e2e
