// SPDX-License-Identifier: GPL-2.0-or-later
// The score-list name entry after a game with points: the one place the game
// rewrites a file. Garbage, signals and a failing save there.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "robust/auto_play.hpp"

namespace robust {
namespace {

constexpr std::size_t Record = 260;

class NameEntry : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    }
    // Plays to a score, ends the game and waits at the name entry.
    bool ToNameEntry(const std::string& list) {
        folder_.Put("tmbPfile.dat", list);
        pane_.Start(folder_, GameBinary);
        if (!ToPlay(pane_)) return false;
        if (!PlayForPoints(pane_)) {
            ADD_FAILURE() << "no points scored:\n" << pane_.Capture();
            return false;
        }
        pane_.Keys("Escape");
        if (!pane_.WaitFor("Score  Lev.")) return false;
        pane_.Settled();
        return pane_.Running();
    }
    void ExpectNothingLeftBehind() {
        for (const std::string& n : folder_.Names()) EXPECT_NE(n[0], '.') << "left behind: " << n;
    }
    Folder folder_;
    Pane pane_;
};

TEST_F(NameEntry, GarbageIsNoPartOfTheNameAndThirteenRecordsAreSavedAsTwelve) {
    const std::string list = ZeroList(13);
    ASSERT_TRUE(ToNameEntry(list));
    std::mt19937 random(3);
    for (int i = 0; i < 20; ++i) pane_.Bytes(NonKeyGarbage(random));
    pane_.Text("Ann");
    pane_.Keys("Enter");
    ASSERT_TRUE(pane_.WaitFor("v2.42"));
    const std::string saved = folder_.Bytes("tmbPfile.dat");
    ASSERT_EQ(saved.size(), 12 * Record);
    EXPECT_EQ(static_cast<int>(saved[2]), 3);
    EXPECT_EQ(saved.substr(3, 3), "Ann");
    EXPECT_GT(static_cast<unsigned char>(saved[0]), 0);
    // The old ranks 1 to 11 follow, moved down one.
    for (int i = 1; i < 12; ++i) EXPECT_TRUE(saved.substr(i * Record, Record) == list.substr((i - 1) * Record, Record)) << i;
    ExpectNothingLeftBehind();
}

TEST_F(NameEntry, AFailingSaveStopsWith101AndKeepsTheOldList) {
    const std::string list = ZeroList();
    ASSERT_TRUE(ToNameEntry(list));
    const rlimit limit{2048, 2048};
    ASSERT_EQ(::prlimit(pane_.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);
    pane_.Text("Bob");
    pane_.Keys("Enter");
    EXPECT_EQ(pane_.WaitForExit(), 101);
    EXPECT_EQ(pane_.Stderr().rfind("Runtime error 101: tmbPfile.dat: ", 0), 0u) << pane_.Stderr();
    EXPECT_TRUE(folder_.Bytes("tmbPfile.dat") == list) << "the old list was changed";
    ExpectNothingLeftBehind();
    EXPECT_NE(pane_.Modes().find(" icanon"), std::string::npos) << pane_.Modes();
}

// Keys that come faster than any typist, all in one go: none is lost, so
// the Enter at the end of a pasted name still ends the entry.
TEST_F(NameEntry, ABurstOfKeysEndingInEnterSavesTheName) {
    ASSERT_TRUE(ToNameEntry(ZeroList()));
    std::string burst;
    for (int i = 0; i < 149; ++i) burst += static_cast<char>('a' + i % 26);
    pane_.Bytes({burst + "\r"});
    ASSERT_TRUE(pane_.WaitFor("v2.42"));
    const std::string saved = folder_.Bytes("tmbPfile.dat");
    ASSERT_EQ(saved.size(), 12 * Record);
    EXPECT_EQ(saved.substr(2, 17), "\x10" + burst.substr(0, 16));
}

// The name is typed while another program rewrites the list: what it wrote
// stays, and the result takes its place by score among it.
TEST_F(NameEntry, AListChangedDuringTheNameEntryKeepsTheChange) {
    ASSERT_TRUE(ToNameEntry(ZeroList()));
    std::string changed = ZeroList();
    changed[0] = static_cast<char>(0xF4);  // 500 points
    changed[1] = 1;
    changed.replace(2, 9, "\x08Outsider");
    folder_.Put("tmbPfile.dat", changed);
    pane_.Text("Dee");
    pane_.Keys("Enter");
    ASSERT_TRUE(pane_.WaitFor("v2.42"));
    const std::string saved = folder_.Bytes("tmbPfile.dat");
    ASSERT_EQ(saved.size(), 12 * Record);
    EXPECT_EQ(saved.substr(3, 8), "Outsider");
    EXPECT_EQ(saved.substr(Record + 2, 4), "\x03" "Dee");
    EXPECT_TRUE(saved.substr(2 * Record) == changed.substr(Record, 10 * Record)) << "the rest moved down one";
    ExpectNothingLeftBehind();
}

// Two games in one folder, both at the name entry of the same list: both
// results are in the file afterwards.
TEST_F(NameEntry, TwoGamesSavingOneListKeepBothResults) {
    ASSERT_TRUE(ToNameEntry(ZeroList()));
    Folder second;  // its game folder is the first one's
    fs::remove_all(second.Path());
    fs::create_directory_symlink(folder_.Path(), second.Path());
    Pane other;
    other.Start(second, GameBinary);
    ASSERT_TRUE(ToPlay(other));
    ASSERT_TRUE(PlayForPoints(other)) << other.Capture();
    other.Keys("Escape");
    ASSERT_TRUE(other.WaitFor("Score  Lev."));
    other.Settled();

    pane_.Text("Alpha");
    pane_.Keys("Enter");
    ASSERT_TRUE(pane_.WaitFor("v2.42"));
    other.Text("Bravo");
    other.Keys("Enter");
    ASSERT_TRUE(other.WaitFor("v2.42"));
    const std::string saved = folder_.Bytes("tmbPfile.dat");
    ASSERT_EQ(saved.size(), 12 * Record);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) names.push_back(saved.substr(i * Record + 3, static_cast<unsigned char>(saved[i * Record + 2])));
    EXPECT_NE(std::find(names.begin(), names.end(), "Alpha"), names.end()) << names[0] << ", " << names[1];
    EXPECT_NE(std::find(names.begin(), names.end(), "Bravo"), names.end()) << names[0] << ", " << names[1];
    EXPECT_EQ(names[2], "Zero0");
    ExpectNothingLeftBehind();
}

class NameEntrySignal : public NameEntry, public ::testing::WithParamInterface<int> {};

TEST_P(NameEntrySignal, EndsItWithTheListUntouchedAndTheTerminalBack) {
    const std::string list = ZeroList();
    ASSERT_TRUE(ToNameEntry(list));
    pane_.Text("Cy");
    ASSERT_TRUE(pane_.WaitFor("Cy"));
    ASSERT_EQ(::kill(pane_.Pid(), GetParam()), 0);
    EXPECT_GT(pane_.WaitForExit(), 0);
    const std::string modes = pane_.Modes();
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
    EXPECT_TRUE(folder_.Bytes("tmbPfile.dat") == list) << "the list was changed";
    ExpectNothingLeftBehind();
}

INSTANTIATE_TEST_SUITE_P(Signals, NameEntrySignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

}  // namespace
}  // namespace robust
