// SPDX-License-Identifier: GPL-2.0-or-later
// Odd score-list files met by the real programs in a real terminal: the
// fatal exits with their one line, or the list shown as stored; never a
// crash, and never a file left half-written or a temporary file behind.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "robust/as_nobody.hpp"
#include "robust/pane.hpp"

namespace robust {
namespace {

constexpr std::size_t Record = 260, ListBytes = 12 * Record;

// Twelve records whose names all claim 255 characters.
std::string LongNames() {
    std::string bytes;
    for (int i = 0; i < 12; ++i) {
        std::string r(Record, 'W');
        r[0] = static_cast<char>(200 - i);
        r[1] = 0;
        r[2] = static_cast<char>(255);
        r[258] = 7;
        r[259] = 0;
        bytes += r;
    }
    return bytes;
}

std::string RandomList(std::size_t n) {
    std::mt19937 random(77);
    std::string bytes;
    std::uniform_int_distribution<int> byte(0, 255);
    while (bytes.size() < n) bytes.push_back(static_cast<char>(byte(random)));
    return bytes;
}

struct GameCase {
    const char* name;
    std::function<void(const Folder&)> prepare;
    int status;  // 0: the list is shown and a key goes back to the menu
};

void PrintTo(const GameCase& c, std::ostream* os) { *os << c.name; }

class OddFilesScoreFile : public ::testing::TestWithParam<GameCase> {};

// The game opens the addition list after a game ended with Esc.
TEST_P(OddFilesScoreFile, TheGameStopsWithItsNumberOrShowsTheList) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const GameCase& c = GetParam();
    Folder folder;
    c.prepare(folder);
    const std::string before = folder.Bytes("tmbPfile.dat");
    Pane pane;
    pane.Start(folder, GameBinary);
    ASSERT_TRUE(ToPlay(pane));
    pane.Keys("Escape");
    if (c.status != 0) {
        EXPECT_EQ(pane.WaitForExit(), c.status);
        const std::string err = pane.Stderr();
        EXPECT_EQ(err.rfind("Runtime error " + std::to_string(c.status) + ": tmbPfile.dat: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(pane.Modes().find(" icanon"), std::string::npos) << pane.Modes();
    } else {
        ASSERT_TRUE(pane.WaitFor("Score  Lev."));
        const std::string screen = pane.Settled();
        // The frame of the list still stands where it belongs.
        EXPECT_NE(screen.find("+ Addumerix +"), std::string::npos) << screen;
        pane.Keys("Enter");
        EXPECT_TRUE(pane.WaitFor("v2.42")) << "no way back to the menu";
        EXPECT_TRUE(pane.Running());
    }
    // A score of 0 earns no place: the file is left exactly as it was.
    EXPECT_TRUE(folder.Bytes("tmbPfile.dat") == before) << "the list was changed";
    for (const std::string& n : folder.Names()) EXPECT_NE(n[0], '.') << "left behind: " << n;
}

const GameCase GameCases[] = {
    {"missing", [](const Folder& f) { fs::remove(f.Path() / "tmbPfile.dat"); }, 2},
    {"empty", [](const Folder& f) { f.Put("tmbPfile.dat", ""); }, 100},
    {"one byte short", [](const Folder& f) { f.Put("tmbPfile.dat", f.Bytes("tmbPfile.dat").substr(0, ListBytes - 1)); }, 100},
    {"eleven records", [](const Folder& f) { f.Put("tmbPfile.dat", RandomList(11 * Record)); }, 100},
    {"a folder", [](const Folder& f) {
         fs::remove(f.Path() / "tmbPfile.dat");
         fs::create_directory(f.Path() / "tmbPfile.dat");
     }, 5},
    {"a pipe", [](const Folder& f) {
         fs::remove(f.Path() / "tmbPfile.dat");
         ::mkfifo((f.Path() / "tmbPfile.dat").c_str(), 0644);
     }, 5},
    {"a link to itself", [](const Folder& f) {
         fs::remove(f.Path() / "tmbPfile.dat");
         fs::create_symlink("tmbPfile.dat", f.Path() / "tmbPfile.dat");
     }, 3},
    {"thirteen records", [](const Folder& f) { f.Put("tmbPfile.dat", f.Bytes("tmbPfile.dat") + RandomList(Record)); }, 0},
    {"random bytes", [](const Folder& f) { f.Put("tmbPfile.dat", RandomList(ListBytes)); }, 0},
    {"names of 255", [](const Folder& f) { f.Put("tmbPfile.dat", LongNames()); }, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, OddFilesScoreFile, ::testing::ValuesIn(GameCases),
                         [](const auto& test) {
                             std::string n = test.param.name;
                             for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(OddFilesScoreFileAccess, AnUnreadableListStopsTheGameWith5) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    ::chmod((folder.Path() / "tmbPfile.dat").c_str(), 0);
    Pane pane;
    pane.Start(folder, AsNobody(folder, GameBinary));
    ASSERT_TRUE(ToPlay(pane));
    pane.Keys("Escape");
    EXPECT_EQ(pane.WaitForExit(), 5);
    EXPECT_EQ(pane.Stderr().rfind("Runtime error 5: tmbPfile.dat: ", 0), 0u) << pane.Stderr();
}

}  // namespace
}  // namespace robust

namespace robust {
namespace {

// A pipe that nobody writes, as the language file: both programs stop at
// once with 5 (an open that waited for a writer would hang them for good,
// before the terminal is even set up, deaf to Ctrl+C).
TEST(OddFilesLanguageFile, APipeStopsBothProgramsWith5AtOnce) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    for (const std::string* binary : {&GameBinary, &CleanBinary}) {
        Folder folder;
        fs::remove(folder.Path() / "tumblang.dat");
        ASSERT_EQ(::mkfifo((folder.Path() / "TUMBLANG.DAT").c_str(), 0644), 0);
        Pane pane;
        pane.Start(folder, *binary);
        EXPECT_EQ(pane.WaitForExit(std::chrono::seconds(2)), 5) << *binary;
        EXPECT_EQ(pane.Stderr().rfind("Runtime error 5: TUMBLANG.DAT: ", 0), 0u) << pane.Stderr();
    }
}

// Two spellings of one list in a folder: the game and the reset tool, which
// spell the name differently, use the same one of them.
TEST(OddFilesScoreFileNames, TwoSpellingsOfOneListBothProgramsUseTheSame) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    const std::string small = folder.Bytes("tmbPfile.dat");
    std::string capitals = LongNames();
    folder.Put("TMbPFILE.dat", capitals);
    {
        Pane pane;
        pane.Start(folder, GameBinary);
        ASSERT_TRUE(ToPlay(pane));
        pane.Keys("Escape");
        ASSERT_TRUE(pane.WaitFor("Score  Lev."));
        // The list of the capitals' file stands on the screen.
        EXPECT_TRUE(pane.WaitFor("WWWWWWWWWW")) << "the game did not read TMbPFILE.dat";
    }
    {
        Pane pane;
        pane.Start(folder, CleanBinary);
        ASSERT_TRUE(pane.WaitFor("Choose the list"));
        pane.Keys("1");
        ASSERT_TRUE(pane.WaitFor("Press a key."));
    }
    EXPECT_NE(folder.Bytes("TMbPFILE.dat"), capitals) << "the reset tool did not reset the file the game uses";
    EXPECT_EQ(folder.Bytes("tmbPfile.dat"), small) << "the other spelling was touched";
}

}  // namespace
}  // namespace robust
