// SPDX-License-Identifier: GPL-2.0-or-later
// A game recorded on the headless machine (tmbautorec's automatic player)
// watched again in a terminal: the same last screen as the headless one, the
// viewer's keys, and no file of the game folder touched.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::GameFolder;
using e2e::ScreenGrid;
using testing_support::Quote;

const std::string AutoRecBinary = TUMBAROK_BINARY_DIR "/tools/auto_player/tmbautorec";

// One recorded game: its folder (recording, final.txt) and how long it played.
struct Recorded {
    testing_support::ScratchFolder dir{"tmbrec"};
    std::vector<std::string> finalRows;
    double playSeconds = 0;
};

// Plays a two-minute game from `level` on the headless machine.
void Record(int level, Recorded& out) {
    const std::string said = testing_support::Shell(Quote(AutoRecBinary) + " " + Quote(out.dir.Path().string()) +
                                   " --minutes 2 --level " + std::to_string(level));
    const auto at = said.find(" s of play");
    ASSERT_NE(at, std::string::npos) << said;
    out.playSeconds = std::stod(said.substr(said.rfind(", ", at) + 2));
    std::ifstream in(out.dir.Path() / "final.txt");
    for (std::string row; std::getline(in, row);) out.finalRows.push_back(row);
    ASSERT_EQ(out.finalRows.size(), 25u);
}

std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "e2e-run.sh") continue;  // the driver's own
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

bool ShowsRows(const ScreenGrid& g, const std::vector<std::string>& rows) {
    for (int r = 1; r <= e2e::Rows; ++r)
        if (g.RowText(r) != rows[static_cast<std::size_t>(r - 1)]) return false;
    return true;
}

class Replay : public e2e::E2e {
protected:
    // Watches the folder's own copy of the recording in the pane.
    void Watch(const Recorded& game) {
        fs::copy_file(game.dir.Path() / "tmbPlast.rec", folder_.Path() / "tmbPlast.rec");
        const fs::path script = game.dir.Path() / "watch.sh";
        std::ofstream(script) << "#!/bin/sh\nexec " << Quote(e2e::GameBinary) << " --terminal --replay tmbPlast.rec\n";
        fs::permissions(script, fs::perms::owner_all);
        before_ = FolderBytes(folder_.Path());
        started_ = Clock::now();
        pane_.Start(folder_.Path(), script.string());
    }
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - started_).count(); }

    // The last screen is the headless one, and it stays until a key.
    void ExpectEndAsRecorded(const Recorded& game, std::chrono::seconds timeout) {
        ASSERT_TRUE(pane_.WaitFor("the recorded last screen", [&](const ScreenGrid& g) { return ShowsRows(g, game.finalRows); },
                                  timeout));
        ended_ = Seconds();
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(ShowsRows(pane_.Capture(), game.finalRows)) << pane_.Last().Dump();
        EXPECT_EQ(pane_.CapturePlain().find("E2E-EXIT="), std::string::npos) << "ended without a key";
        int status = -1;
        for (int i = 0; i < 20 && status < 0; ++i) {
            pane_.Keys({"Enter"});  // a key taken while the replay still runs is the viewer's, dropped
            status = pane_.WaitForExit(500ms);
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(FolderBytes(folder_.Path()), before_) << "the replay changed the folder";
    }

    GameFolder folder_;
    std::map<std::string, std::string> before_;
    Clock::time_point started_;
    double ended_ = 0;
};

// Level 1 at its own pace; level 20 with Right pressed three times, eight
// times as fast.
struct Case {
    int level;
    int rights;
};
class ReplayPaces : public Replay, public ::testing::WithParamInterface<Case> {};

TEST_P(ReplayPaces, EndsOnTheHeadlessLastScreenAndLeavesTheFolderAsItWas) {
    Recorded game;
    ASSERT_NO_FATAL_FAILURE(Record(GetParam().level, game));
    Watch(game);
    ASSERT_TRUE(pane_.WaitFor("the replay to start", [](const ScreenGrid& g) { return g.RowText(1).find_first_not_of(' ') != std::string::npos; }));
    for (int i = 0; i < GetParam().rights; ++i) pane_.Keys({"Right"});
    ExpectEndAsRecorded(game, std::chrono::seconds(static_cast<int>(game.playSeconds) + 60));
    if (GetParam().rights == 0) EXPECT_GT(ended_, game.playSeconds * 0.9) << "at the recorded pace";
    else EXPECT_LT(ended_, game.playSeconds / 2) << "sped up";
}

INSTANTIATE_TEST_SUITE_P(Levels, ReplayPaces, ::testing::Values(Case{1, 0}, Case{20, 3}),
                         [](const auto& p) { return "Level" + std::to_string(p.param.level); });

TEST_F(Replay, SpacePausesAndEscStopsWithTheTerminalBack) {
    Recorded game;
    ASSERT_NO_FATAL_FAILURE(Record(20, game));
    Watch(game);
    ASSERT_TRUE(pane_.WaitFor("play", [](const ScreenGrid& g) { return g.Shows(2, 1, " Level: "); }));
    std::this_thread::sleep_for(1s);
    pane_.Keys({"Space"});
    std::this_thread::sleep_for(300ms);
    const std::string paused = pane_.Capture().Dump();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(pane_.Capture().Dump(), paused) << "the screen moved while paused";
    pane_.Keys({"Space"});
    EXPECT_TRUE(pane_.WaitFor("play to go on", [&](const ScreenGrid& g) { return g.Dump() != paused; }, 5s));

    pane_.Keys({"Escape"});
    EXPECT_EQ(pane_.WaitForExit(), 0);
    ExpectTerminalGivenBack();
    EXPECT_EQ(FolderBytes(folder_.Path()), before_);
}

}  // namespace
