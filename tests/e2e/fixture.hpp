// SPDX-License-Identifier: GPL-2.0-or-later
// Shared set-up: a seeded folder, a pane, and the way from start-up to the
// main menu.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "e2e/tmux_driver.hpp"

namespace e2e {

// The (glyph, colour) checks of one text in one colour.
::testing::AssertionResult ShowsIn(const ScreenGrid& g, int column, int row, const std::string& text, int fg,
                                   int bg = 0);

class E2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed: the end-to-end tests need it";
    }

    // Starts the game (with TERM=`term`, TERMINFO=`terminfo` where given) and
    // leaves the title screen with Enter; true once the main menu stands and
    // waits for keys.
    bool StartToMenu(GameFolder& folder, const std::string& term = "tmux-256color",
                     const std::string& terminfo = "");
    bool WaitForMenu();
    bool WaitForTitlePrompt();
    // After the program has ended: the shell's normal screen is back, the
    // program's exit status was 0 and the terminal's modes are restored.
    void ExpectTerminalGivenBack();

    TmuxPane pane_;
};

}  // namespace e2e
