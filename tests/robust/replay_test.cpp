// SPDX-License-Identifier: GPL-2.0-or-later
// A game played in a real pane, by keys read off the screen, is kept as a
// recording that checks out on the headless machine and, watched in a pane,
// ends on the very screen the player saw: glyphs and colours.
#include <sstream>

#include "robust/auto_play.hpp"

namespace robust {
namespace {

// The first cell where two screens differ, or "".
std::string FirstDifference(const testing_support::ScreenGrid& a, const testing_support::ScreenGrid& b) {
    for (int r = 1; r <= testing_support::Rows; ++r)
        for (int c = 1; c <= testing_support::Columns; ++c) {
            const auto &x = a.At(c, r), &y = b.At(c, r);
            // A blank's foreground is not seen.
            if (x.glyph != y.glyph || x.bg != y.bg || x.blink != y.blink || (x.glyph != U' ' && x.fg != y.fg))
                return "cell (" + std::to_string(c) + ", " + std::to_string(r) + ") differs:\n" + a.Dump() + "\nwatched:\n" +
                       b.Dump();
        }
    return "";
}

TEST(Replay, AGamePlayedInAPaneChecksOutAndReplaysToTheScreenItEndedOn) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    folder.Put("tmbPfile.dat", ZeroList());  // the game ends in the name entry
    testing_support::ScreenGrid ended;
    {
        Pane pane;
        pane.Start(folder, GameBinary);
        ASSERT_TRUE(ToPlay(pane));
        ASSERT_TRUE(PlayForPoints(pane)) << pane.Capture();
        pane.Keys("Escape");
        ASSERT_TRUE(pane.WaitFor("Score  Lev."));
        pane.Settled();
        pane.Text("Replayer");
        ASSERT_TRUE(pane.WaitFor("Replayer"));
        pane.Settled();
        ended = pane.Grid();
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("v2.42"));
        pane.Keys("x");
        ASSERT_EQ(pane.WaitForExit(), 0) << pane.Stderr();
    }
    // The pane's own figures: the row of the name, at rank 1.
    int score = -1, level = -1;
    for (int r = 1; r <= testing_support::Rows && score < 0; ++r) {
        const std::string row = ended.RowText(r);
        if (const auto at = row.find("Replayer"); at != std::string::npos)
            std::istringstream(row.substr(at + 8)) >> score >> level;
    }
    ASSERT_GT(score, 0) << ended.Dump();
    ASSERT_TRUE(fs::exists(folder.Path() / "tmbPlast.rec"));
    EXPECT_EQ(folder.Bytes("tmbPbest.rec"), folder.Bytes("tmbPlast.rec")) << "rank 1 is also the best game";

    const std::string said = Shell("cd '" + folder.Path().string() + "' && '" + GameBinary +
                                   "' --replay tmbPlast.rec --check; echo \"status=$?\"");
    EXPECT_NE(said.find("tmbPlast.rec: + level " + std::to_string(level) + ", score " + std::to_string(score) + ", "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("as recorded\nstatus=0"), std::string::npos) << said;

    const fs::path script = folder.Root() / "watch.sh";
    std::ofstream(script) << "#!/bin/sh\nexec '" << GameBinary << "' --terminal --replay tmbPlast.rec\n";
    fs::permissions(script, fs::perms::owner_all);
    Pane watch;
    watch.Start(folder, script.string());
    std::string difference;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(150); std::chrono::steady_clock::now() < end;
         Pane::Sleep(50)) {
        if (watch.Capture().find("Replayer") == std::string::npos) continue;
        difference = FirstDifference(ended, watch.Grid());
        if (difference.empty()) break;
    }
    EXPECT_EQ(difference, "");
    ASSERT_TRUE(watch.Running()) << "the last screen stays until a key";
    // A key taken while the recorded Enter is still ahead is the viewer's
    // and dropped; the one after that ends the watching.
    int status = -1;
    for (int i = 0; i < 20 && status < 0; ++i) {
        watch.Keys("Enter");
        status = watch.WaitForExit(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(status, 0) << watch.Stderr();
}

}  // namespace
}  // namespace robust
