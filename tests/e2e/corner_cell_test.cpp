// SPDX-License-Identifier: GPL-2.0-or-later
// The screen's bottom-right cell, which a terminal that wraps at once would
// scroll on when it is written: the menu's wall reaches into it.
#include <cstdlib>
#include <string>

#include "e2e/fixture.hpp"
#include "support/temp_folder.hpp"

namespace {

// tmux-256color wraps late. The same entry without its delayed wrap (xenl)
// is a terminal that wraps at once, where the cell is pushed into place by
// inserting the one before it (ich).
class CornerCell : public e2e::E2e, public ::testing::WithParamInterface<const char*> {};

TEST_P(CornerCell, TheMenusWallFillsTheLastCell) {
    testing_support::ScratchFolder terminfo{"tmbterminfo"};
    const std::string dir = terminfo.Path().string();
    const std::string compile = "infocmp -x tmux-256color | sed -e '1,/^tmux-256color|/s/^tmux-256color|/tmbwrapnow|/'"
                                " -e 's/\\<xenl, *//' >'" + dir + "/entry' && tic -x -o '" + dir + "' '" + dir +
                                "/entry' 2>/dev/null";
    if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "infocmp/tic (ncurses-bin) could not make the entry";
    e2e::GameFolder folder;
    // The menu standing where it belongs is also the proof that nothing scrolled.
    ASSERT_TRUE(StartToMenu(folder, GetParam(), dir));
    EXPECT_TRUE(pane_.WaitFor("the wall in the last two cells", [](const e2e::ScreenGrid& g) {
        return g.At(79, 25).bg == 4 && g.At(80, 25).bg == 4;
    }));
}

std::string TermName(const ::testing::TestParamInfo<const char*>& term) {
    return std::string(term.param) == "tmbwrapnow" ? "WrapsAtOnce" : "WrapsLate";
}

INSTANTIATE_TEST_SUITE_P(Terminals, CornerCell, ::testing::Values("tmux-256color", "tmbwrapnow"), TermName);

}  // namespace
