// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files/error_output.hpp"
#include "platform/files/files.hpp"
#include "support/temp_folder.hpp"
#include "support/unprivileged.hpp"

namespace {

using testing_support::AsUnprivileged;

// Each test runs in a fresh empty folder as its working directory.
struct Files : ::testing::Test {
    // Put, Get and Names act on the working directory, so a test that calls chdir must change back
    // before it uses them for this folder again.
    testing_support::TempFolder folder;

    static void Put(const std::string& name, const std::string& bytes) {
        // The stream is a temporary, so the file is written out and closed when the statement
        // ends, before the code under test opens it.
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& name) {
        // A file that cannot be opened reads as an empty string. Tests that must tell a missing
        // file from an empty one look at Names as well.
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names in the folder, sorted (hidden ones too, so a leftover
    // temporary file shows).
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        DIR* d = opendir(".");
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Files, NamesMatchWithoutRegardToCaseAndARewriteKeepsTheSpelling) {
    Put("TMbPFILE.dat", "abcdef");
    EXPECT_EQ(platform::ResolveFileName("tmbPfile.dat"), "TMbPFILE.dat");
    EXPECT_EQ(platform::ResolveFileName("TMBPFILE.DAT"), "TMbPFILE.dat");
    EXPECT_EQ(platform::ResolveFileName("tmbKfile.dat"), "tmbKfile.dat");  // none: as given

    platform::RecordFile in;
    // With records of 3 bytes, one read takes the first half of the six bytes.
    in.OpenExisting("tmbPfile.dat", 3);
    char record[3];
    in.Read(record);
    EXPECT_EQ(std::string(record, 3), "abc");
    in.Close();

    platform::RecordFile out;
    out.Create("tmbPfile.dat", 2);
    out.Write("xy");
    out.Close();
    // A single name shows that the rewrite replaced the file found on disk and did not add a
    // second one in the spelling asked for.
    EXPECT_EQ(Names(), (std::vector<std::string>{"TMbPFILE.dat"}));
    EXPECT_EQ(Get("TMbPFILE.dat"), "xy");

    // A new file gets the spelling the program gives.
    platform::RecordFile fresh;
    fresh.Create("tmbKfile.dat", 1);
    fresh.Write("k");
    fresh.Close();
    EXPECT_EQ(Names(), (std::vector<std::string>{"TMbPFILE.dat", "tmbKfile.dat"}));
}

TEST_F(Files, AmongSeveralSpellingsTheFirstInByteOrderWinsWhateverIsAsked) {
    Put("tmbDfile.dat", "exact");
    Put("tmbdfile.dat", "lower");
    Put("TMBDFILE.DAT", "upper");
    // In byte order capitals come before small letters (M is 77, m is 109), so TMBDFILE.DAT wins
    // even when another name matches the request exactly.
    for (const char* asked : {"tmbDfile.dat", "tmbdfile.dat", "TMBDFILE.DAT", "tmbdFILE.dat"})
        EXPECT_EQ(platform::ResolveFileName(asked), "TMBDFILE.DAT") << asked;
}

TEST_F(Files, RecordsReadInOrderAndAnUnclosedRewriteIsAbandoned) {
    Put("tumblang.dat", std::string("\x03\x07", 2));
    {
        platform::RecordFile out;
        out.Create("tumblang.dat", 1);
        out.Write("\x05");
        // no Close: the rewrite is dropped
    }
    // Both old bytes must still be there, which shows that Write alone does not touch the file
    // under its real name.
    EXPECT_EQ(Get("tumblang.dat"), std::string("\x03\x07", 2));
    EXPECT_EQ(Names(), (std::vector<std::string>{"tumblang.dat"}));

    platform::RecordFile in;
    in.OpenExisting("tumblang.dat", 1);
    char a = 0, b = 0;
    in.Read(&a);
    in.Read(&b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 7);
}

TEST_F(Files, FatalErrorsExitWithTheirNumber) {
    // EXPECT_EXIT runs its block in a child process, so the fatal exit ends the child while the
    // test goes on. The pattern is matched against what the child wrote to stderr.
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.OpenExisting("tumblang.dat", 1);
        },
        ::testing::ExitedWithCode(2), "^Runtime error 2: tumblang.dat: ");

    // Three bytes hold one whole record of 2 and a single byte more, so the second read fails. The
    // message gives the name on disk, short.dat, not the SHORT.DAT that was asked for.
    Put("short.dat", "abc");
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.OpenExisting("SHORT.DAT", 2);
            char record[2];
            f.Read(record);
            f.Read(record);  // one byte left
        },
        ::testing::ExitedWithCode(100), "^Runtime error 100: short.dat: ");

    // Opening an empty file succeeds in itself; the error comes from the first read, with the same
    // number as a file that ends too early.
    Put("empty.dat", "");
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.OpenExisting("empty.dat", 1);
            char c;
            f.Read(&c);
        },
        ::testing::ExitedWithCode(100), "^Runtime error 100");

    // A missing folder gives 3, apart from the 2 of a missing file in a folder that exists.
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.OpenExisting("nofolder/x.dat", 1);
        },
        ::testing::ExitedWithCode(3), "^Runtime error 3");
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.Create("nofolder/x.dat", 1);
        },
        ::testing::ExitedWithCode(3), "^Runtime error 3");
}

TEST_F(Files, AFolderWhereAFileShouldBe) {
    ASSERT_EQ(mkdir("tmbKfile.dat", 0755), 0);
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.OpenExisting("tmbkfile.dat", 1);
        },
        ::testing::ExitedWithCode(5), "^Runtime error 5: tmbKfile.dat: ");
    // The block runs on to Close, so the test does not fix which of the three calls reports the
    // folder.
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.Create("tmbKfile.dat", 1);
            f.Write("x");
            f.Close();
        },
        ::testing::ExitedWithCode(5), "^Runtime error 5");
    EXPECT_EQ(Names(), (std::vector<std::string>{"tmbKfile.dat"}));
}

TEST_F(Files, AFailedRewriteLeavesTheOldFileIntactAndNoTemporaryFile) {
    // Twelve records of 260 make 3120 bytes. Under the limit of 1000, three records fit (780) and
    // the fourth would reach 1040, so the new file cannot be completed.
    const std::string old(12 * 260, 'o');
    Put("tmbPfile.dat", old);
    // The file-size limit makes the write fail part way (disk full alike).
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = 1000;
            setrlimit(RLIMIT_FSIZE, &limit);
            platform::RecordFile f;
            f.Create("TMBPFILE.DAT", 260);
            const std::string record(260, 'n');
            for (int i = 0; i < 12; ++i) f.Write(record.data());
            f.Close();
        },
        ::testing::ExitedWithCode(101), "^Runtime error 101: tmbPfile.dat: ");
    EXPECT_EQ(Get("tmbPfile.dat"), old);
    EXPECT_EQ(Names(), (std::vector<std::string>{"tmbPfile.dat"}));
}

// A pipe never blocks the program: it is refused at once, for reading and
// for a rewrite.
TEST_F(Files, APipeWhereAFileShouldBeIsError5AtOnce) {
    ASSERT_EQ(mkfifo("tumblang.dat", 0644), 0);
    // A plain open of a pipe for reading waits for a writer. If the child hung like that, the
    // signal would end it without an exit code, and ExitedWithCode would fail.
    const auto withAlarm = [](const std::function<void()>& body) {
        alarm(5);  // a hang ends the child with SIGALRM instead
        body();
    };
    EXPECT_EXIT(withAlarm([] {
                    platform::RecordFile f;
                    f.OpenExisting("tumblang.dat", 1);
                }),
                ::testing::ExitedWithCode(5), "^Runtime error 5: tumblang.dat: is not a regular file");
    EXPECT_EXIT(withAlarm([] {
                    platform::RecordFile f;
                    f.Create("TUMBLANG.DAT", 1);
                }),
                ::testing::ExitedWithCode(5), "^Runtime error 5: tumblang.dat: ");
    platform::RecordFile f;
    // These two report the refusal by returning false, so they can run in the test process itself.
    EXPECT_FALSE(f.TryOpenExisting("tumblang.dat", 1));
    platform::FileLock lock;
    EXPECT_FALSE(lock.Take("tumblang.dat", 10));
}

TEST_F(Files, AFolderRemovedWhileInUseIsAMissingPath) {
    // Kept as an absolute path, because no relative path leads back once the folder below has been
    // removed.
    const std::filesystem::path here = std::filesystem::current_path();
    ASSERT_EQ(mkdir("gone", 0755), 0);
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((here / "gone").c_str()), 0);
    // The child inherits the removed folder as its working directory. The bare file name then
    // gives error 3, not the 2 of a missing file.
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.Create("tmbPfile.dat", 1);
        },
        ::testing::ExitedWithCode(3), "^Runtime error 3: tmbPfile.dat: folder not found");
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.OpenExisting("tmbPfile.dat", 1);
        },
        ::testing::ExitedWithCode(3), "^Runtime error 3");
    // The working directory belongs to the whole process, so it has to be put back by hand.
    ASSERT_EQ(chdir(here.c_str()), 0);
}

// Temporary files of a program that was killed during a save go at the next
// save of that file, once they are a minute old; nothing else is touched.
TEST_F(Files, ARewriteRemovesOldTemporaryFilesOfThatFileOnly) {
    Put("tmbPfile.dat", "old");
    // A temporary name is a dot, the file's name in either case, another dot and six characters.
    // Both of these fit and are made old below.
    const std::vector<std::string> stale = {".tmbPfile.dat.a1B2c3", ".TMBPFILE.DAT.zzzzzz"};
    // Each of these fails one condition: the first is too young, the second belongs to another
    // file, the third ends in eight characters and the last has no leading dot.
    const std::vector<std::string> kept = {".tmbPfile.dat.young1", ".tmbKfile.dat.a1B2c3", ".tmbPfile.dat.toolong1",
                                           "tmbPfile.dat.a1B2c3"};
    for (const auto& n : stale) Put(n, "x");
    for (const auto& n : kept) Put(n, "x");
    // Two minutes back, safely past the one-minute limit.
    const utimbuf old{std::time(nullptr) - 120, std::time(nullptr) - 120};
    for (const auto& n : stale) utime(n.c_str(), &old);
    // Starts at 1 so that the first kept name stays new; its age is the one thing that saves it.
    for (std::size_t i = 1; i < kept.size(); ++i) utime(kept[i].c_str(), &old);

    platform::RecordFile f;
    f.Create("tmbPfile.dat", 3);
    f.Write("new");
    f.Close();
    std::vector<std::string> expected = kept;
    expected.push_back("tmbPfile.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(Get("tmbPfile.dat"), "new");
}

// What the exit signal handlers call: the rewrite's temporary file goes.
TEST_F(Files, ThePendingTemporaryFileCanBeRemovedFromAHandler) {
    Put("tmbKfile.dat", "old");
    platform::RecordFile f;
    f.Create("tmbKfile.dat", 3);
    f.Write("new");
    // The two names are the list itself and the temporary file that Create has made beside it.
    ASSERT_EQ(Names().size(), 2u);
    platform::RemovePendingTemporary();
    EXPECT_EQ(Names(), (std::vector<std::string>{"tmbKfile.dat"}));
    // The rewrite was never closed, so removing its temporary file leaves the old contents as they
    // were.
    EXPECT_EQ(Get("tmbKfile.dat"), "old");
}

// Shared installations: a folder the player may not write, with lists the
// player may. The rewrite goes into the file itself, whole; a file that is
// write-protected too is still refused. Read-only for its owner as well, so
// the case holds for a plain user, who owns it, as for nobody under root.
TEST_F(Files, AWritableFileInAReadOnlyFolderIsRewrittenInPlace) {
    Put("tmbPfile.dat", std::string(3 * 4, 'o'));  // one record more than written
    Put("tmbKfile.dat", "keep");
    chmod("tmbPfile.dat", 0666);
    chmod("tmbKfile.dat", 0444);
    chmod(folder.Path().c_str(), 0555);
    EXPECT_EQ(AsUnprivileged([] {
                  platform::RecordFile f;
                  f.Create("TMBPFILE.DAT", 4);
                  for (const char* r : {"abcd", "efgh", "ijkl"}) f.Write(r);
                  f.Close();
                  return 0;
              }),
              0);
    EXPECT_EQ(Get("tmbPfile.dat"), "abcdefghijkl");
    EXPECT_EQ(AsUnprivileged([] {
                  platform::RecordFile f;
                  f.Create("tmbKfile.dat", 4);
                  return 1;
              }),
              5);
    EXPECT_EQ(Get("tmbKfile.dat"), "keep");
    chmod(folder.Path().c_str(), 0700);
    EXPECT_EQ(Names(), (std::vector<std::string>{"tmbKfile.dat", "tmbPfile.dat"}));
}

// A list that is a symbolic link stays one: the file it leads to is
// replaced beside itself, wherever the link points from.
TEST_F(Files, ASaveThroughASymbolicLinkRewritesItsTargetAndKeepsTheLink) {
    ASSERT_EQ(mkdir("lists", 0755), 0);
    Put("lists/plus.dat", "old+");
    Put("lists/kere.dat", "oldx");
    // An uncommon mode, so that the check further down can tell whether the new file took over the
    // old one's permissions.
    chmod("lists/plus.dat", 0640);
    const std::string absolute = (folder.Path() / "lists/kere.dat").string();
    ASSERT_EQ(symlink("lists/plus.dat", "tmbPfile.dat"), 0);
    ASSERT_EQ(symlink(absolute.c_str(), "tmbKfile.dat"), 0);
    // One link is relative and the other absolute. Each tuple holds the name asked for, the link,
    // the text the link must keep and the new bytes; the first also asks in another case.
    for (const auto& [asked, link, target, bytes] :
         {std::tuple{"TMBPFILE.DAT", "tmbPfile.dat", "lists/plus.dat", "new+"},
          std::tuple{"tmbKfile.dat", "tmbKfile.dat", absolute.c_str(), "newx"}}) {
        platform::RecordFile f;
        f.Create(asked, 4);
        f.Write(bytes);
        f.Close();
        // readlink adds no terminating zero. The zeroed buffer and the limit of one byte less
        // supply it.
        char text[4096] = {};
        ASSERT_GT(readlink(link, text, sizeof text - 1), 0) << link << " is no longer a link";
        EXPECT_STREQ(text, target);
        EXPECT_EQ(Get(link), bytes);
        // The lock taken through the link is the one on the new file.
        platform::FileLock lock, other;
        ASSERT_TRUE(lock.Take(asked, 50));
        // Two locks exclude each other only if they are on the same file, so this refusal shows
        // that the link and its target lead to one lock.
        EXPECT_FALSE(other.Take(target, 0)) << link;
    }
    struct stat st {};
    ASSERT_EQ(stat("lists/plus.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No extra name here or in lists means that no temporary file was left beside the links or
    // beside their targets.
    EXPECT_EQ(Names(), (std::vector<std::string>{"lists", "tmbKfile.dat", "tmbPfile.dat"}));
    ASSERT_EQ(chdir("lists"), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"kere.dat", "plus.dat"}));
    ASSERT_EQ(chdir(".."), 0);
}

TEST_F(Files, ALinkIntoAReadOnlyFolderIsWrittenThroughAndALinkToNothingIsError2) {
    ASSERT_EQ(mkdir("shared", 0755), 0);
    Put("shared/plus.dat", "old+");
    chmod("shared/plus.dat", 0666);
    // The list may be written but its folder may not, so the new bytes have to go into the file
    // that the link leads to.
    chmod("shared", 0555);
    // The other user needs to pass through this folder to reach the link and the shared folder.
    chmod(folder.Path().c_str(), 0755);
    ASSERT_EQ(symlink("shared/plus.dat", "tmbPfile.dat"), 0);
    EXPECT_EQ(AsUnprivileged([] {
                  platform::RecordFile f;
                  f.Create("tmbPfile.dat", 4);
                  f.Write("new+");
                  f.Close();
                  return 0;
              }),
              0);
    EXPECT_EQ(Get("shared/plus.dat"), "new+");
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it to the list.
    ASSERT_EQ(lstat("tmbPfile.dat", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    chmod("shared", 0755);

    // A link to no file is not followed to make one.
    ASSERT_EQ(symlink("shared/gone.dat", "tmbKfile.dat"), 0);
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.Create("tmbKfile.dat", 4);
        },
        ::testing::ExitedWithCode(2), "^Runtime error 2: tmbKfile.dat: a symbolic link to a file that does not exist");
    // The refusal must not have created the missing target either.
    EXPECT_NE(access("shared/gone.dat", F_OK), 0);
    ASSERT_EQ(lstat("tmbKfile.dat", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Files, ALockHeldElsewhereIsWaitedForOnlySoLong) {
    Put("tmbDfile.dat", "list");
    // flock locks belong to an open file and not to a process, so a second open here can stand in
    // for another program.
    const int other = open("tmbDfile.dat", O_RDONLY);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    platform::FileLock blocked;
    EXPECT_FALSE(blocked.Take("TMBDFILE.DAT", 50));
    // Closing the only descriptor releases the flock, so the next Take can succeed.
    close(other);
    platform::FileLock free;
    EXPECT_TRUE(free.Take("tmbDfile.dat", 50));
    // There is no tmbKfile.dat, and Take answers false for it without ending the program.
    platform::FileLock missing;
    EXPECT_FALSE(missing.Take("tmbKfile.dat", 50));
}

// A rewrite renames a new file over the locked one; a program that waited
// for the old file's lock must lock the new file, or two saves overlap.
TEST_F(Files, ALockFollowsTheFileThatStandsUnderTheName) {
    Put("tmbDfile.dat", "one");
    {
        platform::FileLock first;
        ASSERT_TRUE(first.Take("tmbDfile.dat", 50));
        // Opened before the rewrite, this descriptor stays on the old file after the new one has
        // taken over the name.
        const int stale = open("tmbDfile.dat", O_RDONLY);  // what a waiting program holds
        platform::RecordFile f;
        f.Create("tmbDfile.dat", 3);
        f.Write("two");
        f.Close();
        EXPECT_EQ(flock(stale, LOCK_EX | LOCK_NB), -1) << "the old file is still locked by the first";
        close(stale);
        platform::FileLock second;
        // The first lock is still held, but on the old file. Taking the lock by name must reach
        // the new one, which is free.
        EXPECT_TRUE(second.Take("tmbDfile.dat", 50)) << "the new file carries no lock";
        const int third = open("tmbDfile.dat", O_RDONLY);
        // This descriptor was opened by name after the rewrite, so it is on the new file. The
        // refusal shows that the second lock is there too.
        EXPECT_EQ(flock(third, LOCK_EX | LOCK_NB), -1) << "the second lock is not on the new file";
        close(third);
    }
}

TEST_F(Files, TheHostRestoresBeforeTheFatalLineAndShowsItAfter) {
    EXPECT_EXIT(
        {
            struct Restoring final : platform::FileHost {
                void BeforeFatalLine() override { std::fputs("restored\n", stderr); }
                void AfterFatalLine(const char* line) override { std::fprintf(stderr, "shown: %s\n", line); }
            } host;
            const platform::FileHostScope handedOver(host);
            platform::FatalIoError(101, "x.dat", "disk full");
        },
        ::testing::ExitedWithCode(101),
        "^restored\nRuntime error 101: x.dat: disk full\nshown: Runtime error 101: x.dat: disk full\n$");
}

}  // namespace

// The audio output quiets stderr from a thread of its own while its
// libraries set up; a line meant to be read, written meanwhile, must still
// reach the real stderr (once the quiet ends), and the chatter must not.
TEST(ErrorOutput, ALineWrittenWhileAnotherThreadQuietsStderrIsNotLost) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int saved = ::dup(2);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    std::promise<void> quiet;
    std::thread chatter([&] {
        platform::QuietStderr q;
        quiet.set_value();
        const ssize_t n = ::write(2, "chatter\n", 8);
        (void)n;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    quiet.get_future().wait();
    platform::WriteToStderr("Runtime error 2: tumblist.dat: gone\n");
    chatter.join();
    ::dup2(saved, 2);
    ::close(saved);
    char buffer[128] = {};
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "Runtime error 2: tumblist.dat: gone\n");
}
