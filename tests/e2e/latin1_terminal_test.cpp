// SPDX-License-Identifier: GPL-2.0-or-later
// The game in a terminal that is not UTF-8: a tmux pane made into an
// ISO-8859-1 terminal by luit, the game started in an ISO-8859-1 locale
// generated for the test. What the pane shows must be the picture, drawn
// with Latin-1 letters and the terminal's line-drawing set, never the "âââ"
// of UTF-8 bytes read as Latin-1.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using e2e::ScreenGrid;

// A private locale folder (LOCPATH) holding en_US.ISO-8859-1, made once and
// removed when the test program ends; empty when it cannot be made.
const fs::path& Latin1Locales() {
    static const testing_support::ScratchFolder scratch("tmb-latin1-");
    static const fs::path folder = [] {
        if (scratch.Path().empty()) return fs::path();
        const std::string command = "localedef -i en_US -f ISO-8859-1 '" +
                                    (scratch.Path() / "en_US.ISO-8859-1").string() + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? scratch.Path() : fs::path();
    }();
    return folder;
}

struct Latin1Terminal : e2e::E2e {
    void SetUp() override {
        E2e::SetUp();
        if (IsSkipped()) return;
        if (std::system("command -v luit >/dev/null 2>&1") != 0) GTEST_SKIP() << "luit (x11-utils) is not installed";
        if (Latin1Locales().empty()) GTEST_SKIP() << "localedef cannot make en_US.ISO-8859-1 (package locales)";
    }

    // The game behind luit, as in an xterm started in that locale.
    void StartGame(const e2e::GameFolder& folder) {
        const fs::path script = folder.Path() / "latin1-game.sh";
        std::ofstream(script) << "#!/bin/sh\nexport TERM=xterm-256color LOCPATH='" << Latin1Locales().string()
                              << "' LC_ALL=en_US.ISO-8859-1\n"
                              << "exec luit -encoding ISO-8859-1 -- '" << e2e::GameBinary << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        pane_.Start(folder.Path(), script.string());
    }
};

bool HasMojibake(const ScreenGrid& g) {
    for (int row = 1; row <= e2e::Rows; ++row)
        for (int column = 1; column <= e2e::Columns; ++column)
            if (g.At(column, row).glyph == U'â' || g.At(column, row).glyph == U'Â') return true;
    return false;
}

TEST_F(Latin1Terminal, TitleAndMenuAreDrawnWithLatin1LettersAndLines) {
    e2e::GameFolder folder(5);  // Frisian: û in the title and the menu
    StartGame(folder);
    ASSERT_TRUE(pane_.WaitForText(22, 25, " F2 = sûnder lûd  -  Enter = Fierder"));
    ScreenGrid g = pane_.Capture();
    EXPECT_FALSE(HasMojibake(g)) << g.Dump();
    EXPECT_EQ(g.Text(1, 1, 8), "─┘ ┌─┘ ┌") << g.Dump();
    pane_.Keep("latin1-title");

    pane_.Keys({"Enter"});
    ASSERT_TRUE(pane_.WaitFor("the main menu", [](const ScreenGrid& s) {
        return s.Shows(39, 20, "            v2.42") && s.Shows(21, 20, ":");
    }));
    g = pane_.Capture();
    EXPECT_FALSE(HasMojibake(g)) << g.Dump();
    EXPECT_TRUE(g.Shows(52, 16, "Lûd: Oan")) << g.Dump();
    // The machine: its walls and the box, in the terminal's line-drawing set.
    EXPECT_EQ(g.Text(16, 12, 11), "⎽⎽⎽⎽⎽⎽⎽⎽⎽⎽⎽") << g.Dump();
    EXPECT_EQ(g.Text(16, 13, 11), "▒  ┌───┐  ▒") << g.Dump();
    EXPECT_EQ(g.Text(16, 22, 11), "⎺⎺⎺⎺⎺⎺⎺⎺⎺⎺⎺") << g.Dump();
    pane_.Keep("latin1-menu");
    pane_.Keys({"x"});
    EXPECT_EQ(pane_.WaitForExit(), 0);
}

}  // namespace
