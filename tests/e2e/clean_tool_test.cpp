// SPDX-License-Identifier: GPL-2.0-or-later
// tmbclean in a terminal: the menu, a reset with its listing, the file it
// leaves, and the end.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/fixture.hpp"

namespace {

using CleanTool = e2e::E2e;
using e2e::GameFolder;
using e2e::ScreenGrid;
using e2e::ShowsIn;

// Indexed by rank - 1. Each value is below 256, so the high byte built from it for the expected
// file is 0 throughout.
constexpr int Scores[12] = {100, 90, 80, 70, 60, 50, 40, 30, 25, 20, 15, 10};
// Lengths of the default names by rank. They set how many cells are read back from the screen and
// also stand as the length byte in the expected file.
constexpr int NameLengths[12] = {12, 13, 13, 13, 13, 13, 13, 13, 13, 12, 12, 12};

// Listing rows stand at (5, i + 2) of the window (12, 3) to (67, 22).
int ListRow(int rank) { return rank + 4; }
// Window column 5 of a window whose left edge is screen column 12: 12 + 5 - 1 = 16.
constexpr int ListColumn = 16;

TEST_F(CleanTool, CleanToolResetsAListToTheDefaultsItShows) {
    GameFolder folder;
    // Spoil the subtraction list so that the reset has something to undo.
    std::vector<std::uint8_t> spoiled(3120, 0xAB);
    {
        // 3120 bytes are twelve records of 260, the size of a whole list. The inner block closes
        // the stream, so the bytes are written out before the tool starts.
        std::ofstream out(folder.Path() / "tmbmfile.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(spoiled.data()), static_cast<std::streamsize>(spoiled.size()));
    }
    pane_.Start(folder.Path(), e2e::CleanBinary);
    ASSERT_TRUE(pane_.WaitForText(19, 15, "  9  =  End  "));
    ScreenGrid g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 19, 7, "  Choose the list you want to clean.", 12));
    const char* items[4] = {"  1  =  Scorelijst van Addumerix  (+)", "  2  =  Scorelijst van Subumrix   (-)",
                            "  3  =  Scorelijst van Mulumerix  (x)", "  4  =  Scorelijst van Divumerix  (:)"};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ShowsIn(g, 19, 11 + i, items[i], 12));
    EXPECT_TRUE(ShowsIn(g, 19, 15, "  9  =  End  ", 12));
    // Red panel (6, 2) to (74, 23) around the black field (12, 3) to (67, 20).
    EXPECT_EQ(g.At(6, 2).bg, 4);
    EXPECT_EQ(g.At(74, 23).bg, 4);
    EXPECT_EQ(g.At(11, 10).bg, 4);
    EXPECT_EQ(g.At(12, 3).bg, 0);
    EXPECT_EQ(g.At(67, 20).bg, 0);
    // Row 21 is still red while the menu stands; the black field reaches row 22 only for the
    // listing.
    EXPECT_EQ(g.At(40, 21).bg, 4);
    EXPECT_EQ(g.At(5, 2).bg, 0);

    pane_.Type("2");
    ASSERT_TRUE(pane_.WaitForText(16, 21, "Press a key."));
    g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 16, 18, "The file  tmbmfile.DAT  with the list of the ", 12));
    EXPECT_TRUE(ShowsIn(g, 16, 19, "best players of Subumrix has been cleaned. ", 12));

    // The listing: rank, name as stored, score ending in column 34 of the
    // window. The expected file is built from it and the default table.
    std::vector<std::uint8_t> expected;
    for (int i = 1; i <= 12; ++i) {
        const std::string rank = std::to_string(i);
        const std::string head = std::string(8, ' ') + rank + " : ";
        ASSERT_TRUE(ShowsIn(g, ListColumn, ListRow(i), head, 12));
        // The head is 12 characters for ranks 1 to 9 and 13 from rank 10 on, so the name starts at
        // column 28 or 29. Rank 1: 28 + 12 + 3 + 3 - 1 = 45, rank 10: 29 + 12 + 3 + 2 - 1 = 45.
        const int nameAt = ListColumn + static_cast<int>(head.size());
        // The name is taken from the screen, not from a table here: the test holds the file to
        // what the tool showed, and fixes only the name's length and that it is not blank.
        const std::string name = g.Text(nameAt, ListRow(i), NameLengths[i - 1]);
        const std::string score = std::to_string(Scores[i - 1]);
        EXPECT_TRUE(ShowsIn(g, nameAt + NameLengths[i - 1], ListRow(i), "   " + score, 12));
        EXPECT_EQ(nameAt + NameLengths[i - 1] + 3 + static_cast<int>(score.size()) - 1, 11 + 34)
            << "scores end in one column";
        EXPECT_NE(name.find_first_not_of(' '), std::string::npos);
        // The score goes in low byte first, then the length, then the text from byte 3. Rank 1
        // starts with 100, 0, 12; bytes that are not set stay 0.
        std::vector<std::uint8_t> record(260, 0);
        record[0] = static_cast<std::uint8_t>(Scores[i - 1] & 0xFF);
        record[1] = static_cast<std::uint8_t>(Scores[i - 1] >> 8);
        record[2] = static_cast<std::uint8_t>(NameLengths[i - 1]);
        for (std::size_t k = 0; k < name.size(); ++k) record[3 + k] = static_cast<std::uint8_t>(name[k]);
        record[258] = 1;
        expected.insert(expected.end(), record.begin(), record.end());
    }
    // Comparing the whole file also proves its size and that none of the 0xAB filling is left, not
    // even behind a short name.
    EXPECT_EQ(folder.Bytes("tmbmfile.dat"), expected);

    pane_.Keys({"Space"});
    ASSERT_TRUE(pane_.WaitForText(19, 15, "  9  =  End  "));
    g = pane_.Capture();
    EXPECT_TRUE(ShowsIn(g, 19, 12, items[1], 4)) << "a list reset in this run is shown in red";
    EXPECT_TRUE(ShowsIn(g, 19, 11, items[0], 12));
    pane_.Type("9");
    EXPECT_EQ(pane_.WaitForExit(), 0);
}

TEST_F(CleanTool, CleanToolInGermanShowsOnlyTheItems) {
    GameFolder folder(4);
    pane_.Start(folder.Path(), e2e::CleanBinary);
    ASSERT_TRUE(pane_.WaitForText(19, 14, "  4  =  Scorelijst van Divumerix  (:)"));
    const ScreenGrid g = pane_.Capture();
    // The colour 0 is not compared, as the text is all blanks. 40 cells cover the 36 of the
    // English prompt, and 13 below are the exact width of the end item.
    EXPECT_TRUE(ShowsIn(g, 19, 7, std::string(40, ' '), 0)) << "no prompt";
    EXPECT_TRUE(ShowsIn(g, 19, 15, std::string(13, ' '), 0)) << "no end item";
    pane_.Keys({"Escape"});
    EXPECT_EQ(pane_.WaitForExit(), 0);
}

}  // namespace
