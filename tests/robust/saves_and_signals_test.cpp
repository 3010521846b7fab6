// SPDX-License-Identifier: GPL-2.0-or-later
// Saves that fail and programs that are stopped from outside: the old list
// stays whole, no temporary file is left, and the terminal is given back in
// its normal modes.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <thread>

#include "platform/files/files.hpp"
#include "robust/as_nobody.hpp"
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

TEST(Saves, AFileSizeLimitFailsTheResetWith101AndKeepsTheOldList) {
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
TEST(Saves, BothProgramsStartUnderAFileSizeLimit) {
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

// Five descriptors leave none for the terminal description: the line names
// the limit, not the terminal.
TEST(Saves, BothProgramsNameTheOpenFileLimitWhenItStopsThem) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    for (const std::string* binary : {&GameBinary, &CleanBinary}) {
        Folder folder;
        Pane pane;
        // The leak checker's own look at the ending process needs descriptors
        // the limit leaves none of; the program's part is over by then.
        pane.Start(folder, *binary, 80, 25,
                   "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; ulimit -n 5;");
        EXPECT_EQ(pane.WaitForExit(), 1) << *binary;
        EXPECT_NE(pane.Stderr().find("Too many open files (see ulimit -n)"), std::string::npos) << pane.Stderr();
        EXPECT_NE(pane.Modes().find(" icanon"), std::string::npos) << pane.Modes();
    }
}

TEST(Saves, AFolderInPlaceOfTheListFailsTheResetWith5) {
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

// The list is read-only too: a list the player may write is reset in place
// (below), and a plain user running the tests owns the file.
TEST(Saves, AReadOnlyFolderFailsTheResetAndKeepsTheOldList) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    folder.Put("tmbKfile.dat", OldList);
    ::chmod((folder.Path() / "tmbKfile.dat").c_str(), 0444);
    fs::permissions(folder.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    Pane pane;
    pane.Start(folder, AsNobody(folder, CleanBinary));
    ASSERT_TRUE(pane.WaitFor("Choose the list"));
    pane.Keys("3");
    EXPECT_EQ(pane.WaitForExit(), 5);
    EXPECT_EQ(pane.Stderr().rfind("Runtime error 5: tmbKfile.dat: ", 0), 0u) << pane.Stderr();
    fs::permissions(folder.Path(), fs::perms::owner_all);
    EXPECT_TRUE(folder.Bytes("tmbKfile.dat") == OldList) << "the old list was changed";
    ExpectNothingLeftBehind(folder);
}

// A shared installation: the folder is not the player's, the list is
// writable for the player. The reset writes the list in place.
TEST(Saves, AWritableListInAFolderThePlayerMayNotWriteIsReset) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    folder.Put("tmbKfile.dat", OldList);
    ::chmod((folder.Path() / "tmbKfile.dat").c_str(), 0666);
    ::chmod(folder.Path().c_str(), 0555);
    Pane pane;
    pane.Start(folder, AsNobody(folder, CleanBinary));
    ASSERT_TRUE(pane.WaitFor("Choose the list"));
    pane.Keys("3");
    EXPECT_TRUE(pane.WaitFor("Press a key.")) << pane.Stderr();
    ::chmod(folder.Path().c_str(), 0755);
    const std::string list = folder.Bytes("tmbKfile.dat");
    ASSERT_EQ(list.size(), 3120u);
    EXPECT_EQ(list[0], 100);  // the defaults, rank 1 first
    ExpectNothingLeftBehind(folder);
}

struct Stop {
    const char* name;
    int signal;
};
void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

// Every signal whose default action ends the process (SIGXFSZ is ignored
// for the saves, SIGKILL cannot be caught): the program ends with 128 + N
// and the shell gets its terminal back: modes, main screen, cursor.
const Stop EndingSignals[] = {
    {"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},     {"SIGQUIT", SIGQUIT},     {"SIGILL", SIGILL},
    {"SIGTRAP", SIGTRAP}, {"SIGABRT", SIGABRT},   {"SIGBUS", SIGBUS},       {"SIGFPE", SIGFPE},
    {"SIGUSR1", SIGUSR1}, {"SIGSEGV", SIGSEGV},   {"SIGUSR2", SIGUSR2},     {"SIGPIPE", SIGPIPE},
    {"SIGALRM", SIGALRM}, {"SIGTERM", SIGTERM},   {"SIGSTKFLT", SIGSTKFLT}, {"SIGXCPU", SIGXCPU},
    {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF}, {"SIGIO", SIGIO},     {"SIGPWR", SIGPWR},
    {"SIGSYS", SIGSYS},   {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX},
};

void ExpectShellGetsTheTerminalBack(Pane& pane) {
    ExpectTerminalRestored(pane);
    EXPECT_EQ(pane.Format("#{alternate_on}"), "0\n") << "still in the alternate screen";
    EXPECT_EQ(pane.Format("#{cursor_flag}"), "1\n") << "the cursor is still hidden";
}

struct Where {
    const char* name;
    bool (*reach)(Pane&);
};
void PrintTo(const Where& w, std::ostream* os) { *os << w.name; }
const Where Places[] = {{"menu", ToMenu}, {"play", ToPlay}};

class Signals : public ::testing::TestWithParam<std::tuple<Stop, Where>> {};

TEST_P(Signals, TheGameEndsWith128PlusNAndGivesTheTerminalBack) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const auto& [stop, where] = GetParam();
    Folder folder;
    const std::string list = folder.Bytes("tmbPfile.dat"), language = folder.Bytes("tumblang.dat");
    Pane pane;
    pane.Start(folder, GameBinary, 80, 25, "ulimit -c 0;");
    ASSERT_TRUE(where.reach(pane));
    ASSERT_EQ(::kill(pane.Pid(), stop.signal), 0);
    EXPECT_EQ(pane.WaitForExit(), 128 + stop.signal) << stop.name;
    ExpectShellGetsTheTerminalBack(pane);
    EXPECT_TRUE(folder.Bytes("tmbPfile.dat") == list) << "the list was changed";
    EXPECT_EQ(folder.Bytes("tumblang.dat"), language);
    ExpectNothingLeftBehind(folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, Signals, ::testing::Combine(::testing::ValuesIn(EndingSignals), ::testing::ValuesIn(Places)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
                         });

class SignalsResetTool : public ::testing::TestWithParam<Stop> {};

TEST_P(SignalsResetTool, InTheResetToolItEndsAndGivesTheTerminalBack) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    folder.Put("tmbmfile.dat", OldList);
    Pane pane;
    pane.Start(folder, CleanBinary, 80, 25, "ulimit -c 0;");
    ASSERT_TRUE(pane.WaitFor("Choose the list"));
    ASSERT_EQ(::kill(pane.Pid(), GetParam().signal), 0);
    EXPECT_EQ(pane.WaitForExit(), 128 + GetParam().signal);
    ExpectShellGetsTheTerminalBack(pane);
    EXPECT_TRUE(folder.Bytes("tmbmfile.dat") == OldList) << "the old list was changed";
    ExpectNothingLeftBehind(folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalsResetTool,
                         ::testing::Values(Stop{"SIGTERM", SIGTERM}, Stop{"SIGHUP", SIGHUP}, Stop{"SIGINT", SIGINT},
                                           Stop{"SIGUSR1", SIGUSR1}, Stop{"SIGSEGV", SIGSEGV}),
                         [](const auto& test) { return std::string(test.param.name); });

// A process-wide signal goes to a thread that does not hold it: while the
// saving thread holds its signals to create or rename the temporary file,
// another thread (the audio output's) takes the signal and its handler runs
// beside the save. Saves in a loop, each process ended by a signal at a
// random moment: none may leave a temporary file.
TEST(Saves, ASignalTakenByAnotherThreadDuringASaveLeavesNoTemporaryFile) {
    Folder folder;
    std::mt19937 random(12);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int left = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::chdir(folder.Path().c_str()) != 0) ::_exit(2);
            struct sigaction action {};
            action.sa_handler = [](int) {
                platform::RemovePendingTemporary();
                // What a real handler does next (the terminal's reset) takes a while.
                const timespec pause{0, 200'000};
                ::nanosleep(&pause, nullptr);
                ::_exit(0);
            };
            sigemptyset(&action.sa_mask);
            ::sigaction(SIGTERM, &action, nullptr);
            std::thread([] {
                for (;;) ::pause();
            }).detach();
            for (;;) {
                platform::RecordFile file;
                file.Create("tmbPfile.dat", 4);
                file.Write("abcd");
                file.Close();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (const std::string& n : folder.Names())
            if (n[0] == '.') {
                ++left;
                fs::remove(folder.Path() / n);
            }
    }
    EXPECT_EQ(left, 0) << "temporary files left in 300 saves ended by a signal";
}

// Kills during the reset tool's saves, from every side: a handled signal
// takes the save's temporary file with it; one that cannot be handled may
// leave it, and the next save of that list removes it once it is old.
TEST(Saves, KillsDuringSavesLeaveNoTemporaryFileOnceTheNextSaveRan) {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    Folder folder;
    std::mt19937 random(10);
    std::uniform_int_distribution<int> delay(0, 12);
    const int signals[] = {SIGKILL, SIGTERM, SIGHUP};
    for (int i = 0; i < 18; ++i) {
        const int sig = signals[i % 3];
        // A SIGKILL's leftover stays until a save gets as far as removing
        // it, which a kill may forestall: a handled signal is judged by what
        // it adds.
        const std::vector<std::string> before = folder.Names();
        Pane pane;
        pane.Start(folder, CleanBinary);
        ASSERT_TRUE(pane.WaitFor("Choose the list"));
        pane.Keys("1");
        Pane::Sleep(delay(random));
        ::kill(pane.Pid(), sig);
        pane.WaitForExit();
        if (sig != SIGKILL) {
            for (const std::string& n : folder.Names())
                EXPECT_TRUE(n[0] != '.' || std::find(before.begin(), before.end(), n) != before.end())
                    << "left behind by " << sigabbrev_np(sig) << ": " << n;
        }
        EXPECT_EQ(folder.Bytes("tmbPfile.dat").size(), 3120u) << "a torn list after " << sigabbrev_np(sig);
        // What a SIGKILL left is made old, so the next save takes it.
        for (const std::string& n : folder.Names())
            if (n[0] == '.') fs::last_write_time(folder.Path() / n, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    }
    folder.Put(".tmbPfile.dat.Xy12Zw", "left by a killed save");
    fs::last_write_time(folder.Path() / ".tmbPfile.dat.Xy12Zw", fs::file_time_type::clock::now() - std::chrono::minutes(2));
    Pane pane;
    pane.Start(folder, CleanBinary);
    ASSERT_TRUE(pane.WaitFor("Choose the list"));
    pane.Keys("1");
    ASSERT_TRUE(pane.WaitFor("Press a key."));
    ExpectNothingLeftBehind(folder);
}

}  // namespace
}  // namespace robust
