// SPDX-License-Identifier: GPL-2.0-or-later
#include "scores/score_file.hpp"

#include <sys/resource.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/unprivileged.hpp"

using testing_support::TempFolder;

namespace {

std::string NameOf(const scores::ScoreEntry& entry) { return std::string(entry.Name.View()); }

// One list record as it lies in the file: the score in bytes 0 and 1, low byte first, the name's
// length in byte 2, the name from byte 3, and the level in bytes 258 and 259, low byte first. The
// filler stays in the bytes between the name's end and the level. A name may have at most 255
// characters, or it would run into the level.
std::vector<std::uint8_t> Record(std::uint16_t score, const std::string& name, std::int16_t level,
                                 std::uint8_t filler = 0) {
    std::vector<std::uint8_t> bytes(260, filler);
    bytes[0] = static_cast<std::uint8_t>(score & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(score >> 8);
    bytes[2] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), bytes.begin() + 3);
    // The conversion to unsigned wraps modulo 65536, so a negative level splits into bytes like
    // any other: -3 becomes 0xFFFD and is stored as FD FF.
    const auto raw = static_cast<std::uint16_t>(level);
    bytes[258] = static_cast<std::uint8_t>(raw & 0xFF);
    bytes[259] = static_cast<std::uint8_t>(raw >> 8);
    return bytes;
}

// Twelve records of 260 bytes make the 3120 bytes of a full list.
std::vector<std::uint8_t> Repeat(const std::vector<std::uint8_t>& record, int times) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

// googletest builds a new fixture, and with it a new folder, for each test. The tests name files
// without a path, so they need that folder to be the working directory.
class ScoreFile : public ::testing::Test {
protected:
    TempFolder folder_;
};

}  // namespace

TEST(ScoreFileDefaults, TableOfScoresLengthsAndNames) {
    const scores::ScoreList list = scores::DefaultScoreList();
    const std::uint16_t scoresWanted[12] = {100, 90, 80, 70, 60, 50, 40, 30, 25, 20, 15, 10};
    const int lengths[12] = {12, 13, 13, 13, 13, 13, 13, 13, 13, 12, 12, 12};
    std::set<std::string> words;
    for (int i = 0; i < 12; ++i) {
        const std::string name = NameOf(list[i]);
        EXPECT_EQ(list[i].Score, scoresWanted[i]) << i;
        EXPECT_EQ(list[i].Level, 1) << i;
        ASSERT_EQ(static_cast<int>(name.size()), lengths[i]) << i;
        // Without a space, find gives npos and the whole name is the word.
        const std::string word = name.substr(0, name.find(' '));
        EXPECT_GE(word.size(), 5u) << name;
        EXPECT_LE(word.size(), 10u) << name;
        // The cast is needed because isupper and islower are undefined for a negative char.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(word[0]))) << name;
        for (std::size_t c = 1; c < word.size(); ++c)
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(word[c]))) << name;
        // Behind the word only spaces may follow, so a second word fails here. A name that ends
        // with its word passes too, as the search then starts at the end and finds nothing.
        EXPECT_EQ(name.find_first_not_of(' ', word.size()), std::string::npos) << "padding of " << name;
        words.insert(word);
    }
    // The set drops duplicates, so twelve words mean that no name occurs twice.
    EXPECT_EQ(words.size(), 12u);
}

TEST_F(ScoreFile, SavedDefaultsAreExactBytesAndReadBack) {
    scores::SaveScoreList(3, scores::DefaultScoreList());
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"tmbKfile.dat"});
    const auto bytes = TempFolder::ReadBytes("tmbKfile.dat");
    ASSERT_EQ(bytes.size(), 3120u);
    const std::string first = NameOf(scores::DefaultScoreList()[0]);
    // The filler is 0 here, so comparing the whole record also proves that the bytes after the
    // name are saved as zeros.
    const auto expected = Record(100, first, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 260), expected);
    EXPECT_EQ(bytes[11 * 260], 10);  // rank 12 scores 10

    const scores::ScoreList back = scores::LoadScoreList(3);
    const scores::ScoreList defaults = scores::DefaultScoreList();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(back[i].Score, defaults[i].Score);
        EXPECT_EQ(NameOf(back[i]), NameOf(defaults[i]));
        EXPECT_EQ(back[i].Level, defaults[i].Level);
    }
}

TEST_F(ScoreFile, FieldsDecodeAsStoredAndJunkAfterTheNameIsIgnored) {
    // 40000 is unsigned, -3 signed; the 250 bytes after "Maria" are junk.
    auto bytes = Repeat(Record(7, "x", 2), 12);
    // 40000 is 0x9C40, stored as 40 9C; read as a signed number it would come out as -25536.
    const auto first = Record(40000, "Maria", -3, 0xAB);
    std::copy(first.begin(), first.end(), bytes.begin());
    TempFolder::WriteBytes("tmbPfile.dat", bytes);
    const scores::ScoreList list = scores::LoadScoreList(1);
    EXPECT_EQ(list[0].Score, 40000);
    EXPECT_EQ(NameOf(list[0]), "Maria");
    EXPECT_EQ(list[0].Level, -3);
    // The last record still reads as written, so the junk in the first has not shifted the ones
    // behind it.
    EXPECT_EQ(list[11].Score, 7);
}

TEST_F(ScoreFile, NameBytesPastTheLengthAreWrittenAsZeros) {
    scores::ScoreList list = scores::DefaultScoreList();
    // The whole character array is filled before the length is cut to 3, so a save that copied the
    // array as it stands would put '#' into the bytes checked below.
    list[0].Name.Chars.fill('#');
    list[0].Name.Length = 3;
    scores::SaveScoreList(2, list);
    const auto bytes = TempFolder::ReadBytes("tmbmfile.dat");
    ASSERT_EQ(bytes.size(), 3120u);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 6), "###");
    // The name field ends at byte 257; the level follows it.
    for (int i = 6; i < 258; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST_F(ScoreFile, ThirteenRecordsReadAsTwelveAndSaveAsTwelve) {
    // Thirteen records are 3380 bytes; after loading and saving, the first 3120 must be left.
    auto bytes = Repeat(Record(50, "Old", 4), 12);
    const auto extra = Record(999, "Thirteenth", 9);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    TempFolder::WriteBytes("tmbDfile.dat", bytes);
    const scores::ScoreList list = scores::LoadScoreList(4);
    EXPECT_EQ(NameOf(list[11]), "Old");
    scores::SaveScoreList(4, list);
    EXPECT_EQ(TempFolder::ReadBytes("tmbDfile.dat"), Repeat(Record(50, "Old", 4), 12));
}

TEST_F(ScoreFile, BothSpellingsReachOneFile) {
    scores::SaveScoreListAs("TMbPFILE.dat", scores::DefaultScoreList());
    scores::ScoreList list = scores::LoadScoreList(1);
    EXPECT_EQ(list[0].Score, 100);
    list[0].Score = 123;
    scores::SaveScoreList(1, list);
    // The existing file keeps its own spelling.
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"TMbPFILE.dat"});
    // A third spelling finds the new score, so the save above went into the existing file.
    EXPECT_EQ(scores::LoadScoreListFrom("tmbpfile.DAT")[0].Score, 123);
}

using ScoreFileDeath = ScoreFile;

TEST_F(ScoreFileDeath, MissingAndShortFilesEndTheProgram) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The
    // text is a pattern looked for in what the child writes to stderr.
    EXPECT_EXIT(scores::LoadScoreList(1), ::testing::ExitedWithCode(2), "Runtime error 2: tmbPfile.dat");
    // One byte short of a full list.
    TempFolder::WriteBytes("tmbmfile.dat", std::vector<std::uint8_t>(3119, 0));
    EXPECT_EXIT(scores::LoadScoreList(2), ::testing::ExitedWithCode(100), "Runtime error 100: tmbmfile.dat");
}

TEST_F(ScoreFileDeath, FailedWriteLeavesTheOldFileIntact) {
    auto old = Repeat(Record(77, "Keep me", 5), 12);
    TempFolder::WriteBytes("tmbKfile.dat", old);
    // Called only inside EXPECT_EXIT, so the lowered limit holds for the child and not for the
    // tests after it. A write past the limit raises SIGXFSZ, which ends a process by default; exit
    // code 101 comes about only if the save sees a failed write instead.
    const auto saveUnderSizeLimit = [] {
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        scores::SaveScoreList(3, scores::DefaultScoreList());
    };
    EXPECT_EXIT(saveUnderSizeLimit(), ::testing::ExitedWithCode(101), "Runtime error 101: tmbKfile.dat");
    EXPECT_EQ(TempFolder::ReadBytes("tmbKfile.dat"), old);
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"tmbKfile.dat"});  // no temporary file left
}

// The list is read-only too: a writable list in a read-only folder is
// rewritten in place, and a plain user owns the list the test wrote.
TEST_F(ScoreFileDeath, ReadOnlyFolderRefusesTheSave) {
    auto old = Repeat(Record(77, "Keep me", 5), 12);
    TempFolder::WriteBytes("tmbKfile.dat", old);
    std::filesystem::permissions(folder_.Path() / "tmbKfile.dat",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    // Without write permission no file can be created or renamed in the folder, while read and
    // execute still let the other user find the list.
    std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Root is not held back by permission bits, so the save has to run as another user. The 0 is
    // returned only if the save comes back, which would fail the comparison with 5.
    EXPECT_EQ(testing_support::AsUnprivileged([] {
                  scores::SaveScoreList(3, scores::DefaultScoreList());
                  return 0;
              }),
              5);
    EXPECT_EQ(TempFolder::ReadBytes("tmbKfile.dat"), old);
}

scores::ScoreEntry Entry(std::uint16_t score, const char* name) {
    scores::ScoreEntry entry;
    entry.Score = score;
    entry.Level = 3;
    entry.Name.Assign(platform::PcText(name));
    return entry;
}

// A result typed at one game's name entry while other programs saved the
// same list: what they saved stays, and the result goes where the ranking
// rule puts it in the list as it stands now.
TEST_F(ScoreFile, ASavedResultIsPlacedIntoTheListAsItStandsNow) {
    const scores::ScoreList loaded = scores::DefaultScoreList();
    scores::ScoreList shown = loaded;
    const scores::ScoreEntry mine = Entry(85, "Mine");
    // 85 goes between 90 and 80, so its rank is 3. From here on the shown list already holds the
    // result, while the loaded one does not.
    ASSERT_EQ(scores::InsertEntry(shown, mine), 3);

    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        std::vector<std::string> top;  // the first names in the file afterwards
    };
    const Case cases[] = {
        {"unchanged", [] {}, {"Einstein", "Newton", "Mine", "Gauss", "Euler"}},
        {"another game saved 95", [&] {
             // The copy starts from the list without "Mine", as another program would have read
             // it. With 95 added, the scores run 100, 95, 90, 85, so "Mine" moves to rank 4.
             scores::ScoreList other = loaded;
             scores::InsertEntry(other, Entry(95, "Other"));
             scores::SaveScoreList(1, other);
         }, {"Einstein", "Other", "Newton", "Mine", "Gauss"}},
        {"the list was reset to zeros", [] {
             // Any score above zero beats an empty entry, so 85 takes rank 1 and rank 2 keeps its
             // empty name.
             scores::SaveScoreList(1, scores::ScoreList{});
         }, {"Mine", ""}},
        {"the list filled with higher scores", [] {
             scores::ScoreList high;
             for (auto& e : high) e = Entry(500, "High");
             scores::SaveScoreList(1, high);
         }, {"High", "High"}},  // no place left: the file stays as the other program left it
        {"the list was removed", [] { std::filesystem::remove("tmbPfile.dat"); },
         {"Einstein", "Newton", "Mine", "Gauss", "Euler"}},  // the list shown is written
    };
    for (const Case& c : cases) {
        // Each case starts from the same file, whatever the one before left in it.
        scores::SaveScoreList(1, loaded);
        c.meanwhile();
        // The entry is passed beside the shown list because the two serve different cases: a list
        // found in the file takes the entry alone, and the shown list is needed when there is no
        // file.
        scores::SaveResult(1, shown, mine);
        const scores::ScoreList now = scores::LoadScoreList(1);
        for (std::size_t i = 0; i < c.top.size(); ++i) {
            const std::string name = NameOf(now[i]);
            // The default names are padded with spaces, so only the part before the first space is
            // compared.
            EXPECT_EQ(name.substr(0, name.find(' ')), c.top[i]) << c.name << ", rank " << i + 1;
        }
        EXPECT_EQ(folder_.Files(), std::vector<std::string>{"tmbPfile.dat"}) << c.name;
    }
}
