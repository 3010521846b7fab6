// Saves that fail and programs that are stopped from outside: the old list
// stays whole, no temporary file is left, and the terminal is given back in
// its normal modes.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include <algorithm>

#include "robust/pane.hpp"

namespace robust {
namespace {

// A list that tmbclean would overwrite: recognisable when it survives.
const std::string OldList(12 * 260, 'K');

void ExpectNothingLeftBehind(const Folder& folder) {
    for (const std::string& n : folder.Names()) EXPECT_NE(n[0], '.') << "left behind: " << n;
}

void ExpectTerminalRestored(const Pane& pane) {
    const std::string modes = pane.Modes();
    // stty -a lists "-icanon" / "-echo" when they are off.
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
}

// Less than one list may be written.
void LimitFileSize(pid_t pid) {
    const rlimit limit{2048, 2048};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);
}

TEST(RobustSave, AFileSizeLimitFailsTheResetWith101AndKeepsTheOldList) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    folder.Put("tmbKfile.dat", OldList);
    Pane pane;
    pane.Start(folder, CleanBinary);
    ASSERT_TRUE(pane.WaitFor("Choose the list"));
    LimitFileSize(pane.Pid());
    pane.Keys("3");
    EXPECT_EQ(pane.WaitForExit(), 101);
    const std::string err = pane.Stderr();
    EXPECT_EQ(err.rfind("Runtime error 101: tmbKfile.dat: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(folder.Bytes("tmbKfile.dat") == OldList) << "the old list was changed";
    ExpectNothingLeftBehind(folder);
    ExpectTerminalRestored(pane);
}

// A limit set before the start (ulimit -f in the shell) must not stop the
// programs before they write anything.
TEST(RobustSave, BothProgramsStartUnderAFileSizeLimit) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    struct {
        const std::string& binary;
        const char* shows;
    } const programs[] = {{CleanBinary, "Choose the list"}, {GameBinary, "Enter = Continue"}};
    for (const auto& p : programs) {
        Folder folder;
        Pane pane;
        pane.Start(folder, p.binary, 80, 25, "ulimit -f 2;");
        EXPECT_TRUE(pane.WaitFor(p.shows, std::chrono::seconds(5))) << p.binary << " ended with " << pane.WaitForExit(std::chrono::milliseconds(100));
    }
}

TEST(RobustSave, AFolderInPlaceOfTheListFailsTheResetWith5) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    fs::remove(folder.Path() / "tmbDfile.dat");
    fs::create_directory(folder.Path() / "tmbDfile.dat");
    Pane pane;
    pane.Start(folder, CleanBinary);
    ASSERT_TRUE(pane.WaitFor("Choose the list"));
    pane.Keys("4");
    EXPECT_EQ(pane.WaitForExit(), 5);
    EXPECT_EQ(pane.Stderr().rfind("Runtime error 5: tmbDfile.dat: ", 0), 0u) << pane.Stderr();
    EXPECT_TRUE(fs::is_directory(folder.Path() / "tmbDfile.dat"));
    ExpectNothingLeftBehind(folder);
    ExpectTerminalRestored(pane);
}

TEST(RobustSave, AReadOnlyFolderFailsTheResetAndKeepsTheOldList) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder does not stop root";
    Folder folder;
    folder.Put("tmbKfile.dat", OldList);
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    Pane pane;
    pane.Start(folder, CleanBinary);
    ASSERT_TRUE(pane.WaitFor("Choose the list"));
    pane.Keys("3");
    EXPECT_EQ(pane.WaitForExit(), 5);
    fs::permissions(folder.Path(), fs::perms::owner_all);
    EXPECT_TRUE(folder.Bytes("tmbKfile.dat") == OldList) << "the old list was changed";
    ExpectNothingLeftBehind(folder);
}

struct Stop {
    const char* name;
    int signal;
};

class RobustSignal : public ::testing::TestWithParam<Stop> {};

TEST_P(RobustSignal, DuringPlayTheGameEndsAndGivesTheTerminalBack) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    const std::string list = folder.Bytes("tmbPfile.dat"), language = folder.Bytes("tumblang.dat");
    Pane pane;
    pane.Start(folder, GameBinary);
    ASSERT_TRUE(ToPlay(pane));
    ASSERT_EQ(::kill(pane.Pid(), GetParam().signal), 0);
    const int status = pane.WaitForExit();
    EXPECT_NE(status, -1) << "still running after " << GetParam().name;
    EXPECT_NE(status, 0) << "a stop from outside is no normal end";
    ExpectTerminalRestored(pane);
    EXPECT_TRUE(folder.Bytes("tmbPfile.dat") == list) << "the list was changed";
    EXPECT_EQ(folder.Bytes("tumblang.dat"), language);
    ExpectNothingLeftBehind(folder);
}

TEST_P(RobustSignal, InTheResetToolItEndsAndGivesTheTerminalBack) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    folder.Put("tmbmfile.dat", OldList);
    Pane pane;
    pane.Start(folder, CleanBinary);
    ASSERT_TRUE(pane.WaitFor("Choose the list"));
    ASSERT_EQ(::kill(pane.Pid(), GetParam().signal), 0);
    EXPECT_GT(pane.WaitForExit(), 0);
    ExpectTerminalRestored(pane);
    EXPECT_TRUE(folder.Bytes("tmbmfile.dat") == OldList) << "the old list was changed";
    ExpectNothingLeftBehind(folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, RobustSignal,
                         ::testing::Values(Stop{"SIGTERM", SIGTERM}, Stop{"SIGHUP", SIGHUP}, Stop{"SIGINT", SIGINT}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace robust
