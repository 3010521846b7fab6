#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "support/temp_folder.hpp"

namespace {

// Each test runs in a fresh empty folder as its working directory.
struct BaseFiles : ::testing::Test {
    testing_support::TempFolder folder;

    static void Put(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& name) {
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

TEST_F(BaseFiles, NamesMatchWithoutRegardToCaseAndARewriteKeepsTheSpelling) {
    Put("TMbPFILE.dat", "abcdef");
    EXPECT_EQ(platform::ResolveFileName("tmbPfile.dat"), "TMbPFILE.dat");
    EXPECT_EQ(platform::ResolveFileName("TMBPFILE.DAT"), "TMbPFILE.dat");
    EXPECT_EQ(platform::ResolveFileName("tmbKfile.dat"), "tmbKfile.dat");  // none: as given

    platform::RecordFile in;
    in.OpenExisting("tmbPfile.dat", 3);
    char record[3];
    in.Read(record);
    EXPECT_EQ(std::string(record, 3), "abc");
    in.Close();

    platform::RecordFile out;
    out.Create("tmbPfile.dat", 2);
    out.Write("xy");
    out.Close();
    EXPECT_EQ(Names(), (std::vector<std::string>{"TMbPFILE.dat"}));
    EXPECT_EQ(Get("TMbPFILE.dat"), "xy");

    // A new file gets the spelling the program gives.
    platform::RecordFile fresh;
    fresh.Create("tmbKfile.dat", 1);
    fresh.Write("k");
    fresh.Close();
    EXPECT_EQ(Names(), (std::vector<std::string>{"TMbPFILE.dat", "tmbKfile.dat"}));
}

TEST_F(BaseFiles, AnExactMatchWinsOverOtherSpellings) {
    Put("TMBDFILE.DAT", "upper");
    Put("tmbDfile.dat", "exact");
    Put("tmbdfile.dat", "lower");
    EXPECT_EQ(platform::ResolveFileName("tmbDfile.dat"), "tmbDfile.dat");
}

TEST_F(BaseFiles, RecordsReadInOrderAndAnUnclosedRewriteIsAbandoned) {
    Put("tumblang.dat", std::string("\x03\x07", 2));
    {
        platform::RecordFile out;
        out.Create("tumblang.dat", 1);
        out.Write("\x05");
        // no Close: the rewrite is dropped
    }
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

TEST_F(BaseFiles, FatalErrorsExitWithTheirNumber) {
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.OpenExisting("tumblang.dat", 1);
        },
        ::testing::ExitedWithCode(2), "^Runtime error 2: tumblang.dat: ");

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

    Put("empty.dat", "");
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.OpenExisting("empty.dat", 1);
            char c;
            f.Read(&c);
        },
        ::testing::ExitedWithCode(100), "^Runtime error 100");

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

TEST_F(BaseFiles, AFolderWhereAFileShouldBe) {
    ASSERT_EQ(mkdir("tmbKfile.dat", 0755), 0);
    EXPECT_EXIT(
        {
            platform::RecordFile f;
            f.OpenExisting("tmbkfile.dat", 1);
        },
        ::testing::ExitedWithCode(5), "^Runtime error 5: tmbKfile.dat: ");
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

TEST_F(BaseFiles, AFailedRewriteLeavesTheOldFileIntactAndNoTemporaryFile) {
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

TEST_F(BaseFiles, TheCleanupHookRunsBeforeTheMessage) {
    EXPECT_EXIT(
        {
            platform::SetFatalCleanup([] { std::fputs("restored\n", stderr); });
            platform::FatalIoError(101, "x.dat", "disk full");
        },
        ::testing::ExitedWithCode(101), "^restored\nRuntime error 101: x.dat: disk full\n$");
}

}  // namespace
