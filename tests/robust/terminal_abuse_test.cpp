// SPDX-License-Identifier: GPL-2.0-or-later
// Garbage, key floods and resizes on every screen of both programs in a
// real terminal: no crash, no hang (a real key still acts afterwards), and
// nothing happens that no key asked for.
#include <algorithm>

#include "robust/pane.hpp"

namespace robust {
namespace {

// Sends garbage for the flood time, in bursts, checking now and then that the
// program runs.
template <class Make>
void Flood(Pane& pane, Make make) {
    const auto end = std::chrono::steady_clock::now() + FloodTime();
    while (std::chrono::steady_clock::now() < end && pane.Running()) {
        pane.Bytes(make());
        Pane::Sleep(30);
    }
}

struct Screen {
    const char* name;
    const std::string& binary;
    bool (*reach)(Pane&);  // from the start to the screen
    const char* stays;     // shown as long as the screen stands
    const char* key;       // a real key that leaves it
    const char* next;      // shown after that key
};

bool ToTitle(Pane& pane) { return pane.WaitFor("Enter = Continue"); }
bool ToInfo(Pane& pane) {
    if (!ToMenu(pane)) return false;
    pane.Keys("F1");
    return pane.WaitFor("[Page Down] next page");
}
bool ToClean(Pane& pane) { return pane.WaitFor("Choose the list"); }

void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

const Screen Screens[] = {
    {"title", GameBinary, ToTitle, "Enter = Continue", "Enter", "v2.42"},
    {"menu", GameBinary, ToMenu, "v2.42", "Enter", "Choose the level"},
    {"info", GameBinary, ToInfo, "[Page Down] next page", "Escape", "v2.42"},
    {"level_choice", GameBinary, ToLevelChoice, "Choose the level", "'1' Enter", "Level: 1"},
    {"play", GameBinary, ToPlay, "Level: 1", "Escape", "Score  Lev."},
    {"score_list", GameBinary, ToScoreList, "Score  Lev.", "Enter", "v2.42"},
    {"reset_tool", CleanBinary, ToClean, "Choose the list", "Escape", ""},
};

class TerminalAbuseGarbage : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    }
    // The screen still stands, and its real key still leaves it.
    void ExpectStillThereAndAnswering(Pane& pane, const Screen& s) {
        ASSERT_TRUE(pane.Running()) << "ended; stderr: " << pane.Stderr();
        const std::string screen = pane.Settled(std::chrono::milliseconds(300));
        EXPECT_NE(screen.find(s.stays), std::string::npos) << "left the screen without a key:\n" << screen;
        pane.Keys(s.key);
        if (*s.next != '\0') EXPECT_TRUE(pane.WaitFor(s.next, std::chrono::seconds(10)));
        else EXPECT_EQ(pane.WaitForExit(), 0);
    }
    Folder folder_;
    Pane pane_;
};

TEST_P(TerminalAbuseGarbage, InputThatIsNoKeyChangesNothing) {
    const Screen& s = GetParam();
    pane_.Start(folder_, s.binary);
    ASSERT_TRUE(s.reach(pane_));
    std::mt19937 random(1234);
    Flood(pane_, [&] { return NonKeyGarbage(random); });
    ExpectStillThereAndAnswering(pane_, s);
}

TEST_P(TerminalAbuseGarbage, ResizeStormsAndATooSmallTerminal) {
    const Screen& s = GetParam();
    pane_.Start(folder_, s.binary);
    ASSERT_TRUE(s.reach(pane_));
    std::mt19937 random(99);
    std::uniform_int_distribution<int> width(10, 200), height(3, 60);
    const auto end = std::chrono::steady_clock::now() + FloodTime();
    while (std::chrono::steady_clock::now() < end && pane_.Running()) pane_.Resize(width(random), height(random));
    pane_.Resize(60, 20);
    EXPECT_TRUE(pane_.WaitFor("Please enlarge the terminal to 80 x 25 (it is now 60 x 20)."));
    pane_.Resize(100, 30);
    // The picture comes back, centred.
    ASSERT_TRUE(pane_.WaitFor(s.stays));
    const std::string screen = pane_.Settled(std::chrono::milliseconds(300));
    EXPECT_EQ(screen.find("enlarge"), std::string::npos) << screen;
    pane_.Resize(80, 25);
    ExpectStillThereAndAnswering(pane_, s);
}

INSTANTIATE_TEST_SUITE_P(Screens, TerminalAbuseGarbage, ::testing::ValuesIn(Screens),
                         [](const auto& test) { return std::string(test.param.name); });

// After a flood the type-ahead may still be full, and a full one drops keys,
// as the PC's did: Esc is pressed again until it is taken. A long flood may
// have ended the game by itself (blocks left to fall raise the floor): its
// game-over notice takes Enter. The flood sends faster than any keyboard, so
// the terminal may hold a backlog of it for a while yet.
bool EscapeReaches(Pane& pane, const char* shows) {
    Pane::Sleep(500);
    for (int i = 0; i < 30; ++i) {
        pane.Keys(pane.Capture().find("Press [Enter]") != std::string::npos ? "Enter" : "Escape");
        for (int j = 0; j < 40; ++j, Pane::Sleep(50))
            if (shows ? pane.Capture().find(shows) != std::string::npos : !pane.Running()) return true;
    }
    ADD_FAILURE() << "Esc was never taken:\n" << pane.Capture();
    return false;
}

// 150 keys that come in one go, the last of them a key that acts: while
// the screen reads keys, none of them is lost, so the last one acts.
struct Burst {
    const char* name;
    bool (*reach)(Pane&);
    std::string filler;  // a key that changes nothing there, sent 149 times...
    std::string last;    // ...then this one
    const char* shows;   // what the last key leads to
};

void PrintTo(const Burst& b, std::ostream* os) { *os << b.name; }

class TerminalAbuseBurst : public ::testing::TestWithParam<Burst> {};

TEST_P(TerminalAbuseBurst, TheLastKeyOfABurstActs) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const Burst& b = GetParam();
    Folder folder;
    Pane pane;
    pane.Start(folder, GameBinary);
    ASSERT_TRUE(b.reach(pane));
    std::string bytes;
    for (int i = 0; i < 149; ++i) bytes += b.filler;
    pane.Bytes({bytes + b.last});
    EXPECT_TRUE(pane.WaitFor(b.shows, std::chrono::seconds(20)));
}

// Refused keys at the level choice beep 20 ms each, and the digit still
// arrives before the Enter; letters mean nothing in the menu; in play the
// arrows move the block.
const Burst Bursts[] = {
    {"level_choice", ToLevelChoice, "a", "5\r", "Level: 5"},
    {"menu", ToMenu, "z", "2", "Choose the level"},
    {"play", ToPlay, "\x1b[D", "\x1b", "Score  Lev."},
};

INSTANTIATE_TEST_SUITE_P(Screens, TerminalAbuseBurst, ::testing::ValuesIn(Bursts),
                         [](const auto& test) { return std::string(test.param.name); });

// Random bytes are mostly keys: on the screens that only Esc leaves they may
// steer and drop, but must not end the level or the tool.
TEST(TerminalAbuseFlood, RandomBytesDuringPlayNeverEndTheLevelOnTheirOwn) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    Pane pane;
    pane.Start(folder, GameBinary);
    ASSERT_TRUE(ToPlay(pane));
    std::mt19937 random(5);
    // Drops may fill the fall space, which is a game over, not a crash; the
    // flood stops there.
    const auto end = std::chrono::steady_clock::now() + FloodTime();
    while (std::chrono::steady_clock::now() < end && pane.Running()) {
        if (pane.Capture().find("Score  Lev.") != std::string::npos) break;
        pane.Bytes(RandomBytes(random, 300));
        Pane::Sleep(30);
    }
    ASSERT_TRUE(pane.Running()) << "ended; stderr: " << pane.Stderr();
    EscapeReaches(pane, "Score  Lev.");
}

TEST(TerminalAbuseFlood, KeyFloodsDuringPlayAndInTheResetTool) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    {
        Folder folder;
        Pane pane;
        pane.Start(folder, GameBinary);
        ASSERT_TRUE(ToPlay(pane));
        std::vector<std::string> arrows;
        for (int i = 0; i < 300; ++i) arrows.push_back(i % 2 ? "\x1b[D" : "\x1b[C");
        // Left alone long enough, the blocks raise the floor to a game over:
        // the flood stops there.
        const auto end = std::chrono::steady_clock::now() + FloodTime();
        while (std::chrono::steady_clock::now() < end && pane.Running() &&
               pane.Capture().find("Press [Enter]") == std::string::npos) {
            pane.Bytes(arrows);
            Pane::Sleep(30);
        }
        ASSERT_TRUE(pane.Running()) << pane.Stderr();
        EXPECT_NE(pane.Capture().find("Level: 1"), std::string::npos) << pane.Capture();
        EXPECT_EQ(pane.Capture().find("Score  Lev."), std::string::npos) << "the level ended without Esc";
        EscapeReaches(pane, "Score  Lev.");
    }
    {
        Folder folder;
        Pane pane;
        pane.Start(folder, CleanBinary);
        ASSERT_TRUE(ToClean(pane));
        std::mt19937 random(8);
        // Without 9 (End): the digits 1-4 reset lists, which is what they ask for.
        const auto end = std::chrono::steady_clock::now() + FloodTime();
        while (std::chrono::steady_clock::now() < end && pane.Running()) {
            std::vector<std::string> bytes = RandomBytes(random, 300);
            std::replace(bytes[0].begin(), bytes[0].end(), '9', '8');
            pane.Bytes(bytes);
            Pane::Sleep(30);
        }
        ASSERT_TRUE(pane.Running()) << pane.Stderr();
        // The tool may still be saving from the flood's backlog: look at the
        // folder once it has ended, when no save can be under way.
        EscapeReaches(pane, nullptr);
        EXPECT_EQ(pane.WaitForExit(), 0);
        for (const char* name : {"tmbPfile.dat", "tmbmfile.dat", "tmbKfile.dat", "tmbDfile.dat"})
            EXPECT_EQ(folder.Bytes(name).size(), 3120u) << name;
        for (const std::string& n : folder.Names()) EXPECT_NE(n[0], '.') << "left behind: " << n;
    }
}

}  // namespace
}  // namespace robust
