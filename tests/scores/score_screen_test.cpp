// SPDX-License-Identifier: GPL-2.0-or-later
#include "scores/score_screen.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scripted_pc.hpp"
#include "support/temp_folder.hpp"

using testing_support::TempFolder;

namespace {

// Fixture for whole runs of the score screen on a scripted machine. A test queues its keys first,
// then calls Show, which returns when the screen is done, and afterwards reads the screen, the
// tones and the saved files.
class ScoreScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // Every mode needs its own complete list on disk before Show runs, since a file that is
        // too short ends the program. All four start out equal, which lets tests compare them or
        // copy one over another.
        for (std::uint16_t mode = 1; mode <= 4; ++mode) scores::SaveScoreList(mode, scores::DefaultScoreList());
        // With SoundOn at 0 the recorded tones are all 0 Hz, so the tone test depends on this
        // line.
        state_.SoundOn = 1;
    }
    void Show(std::uint8_t language, std::uint16_t mode, std::int16_t level, std::int16_t total,
              std::uint8_t readBackFailed = 0) {
        // The order differs from Show's own: readBackFailed goes before level and total here, but
        // stands last in Show so that it can default to 0.
        scores::ShowScoreList(io_, language, snapshot_, mode, readBackFailed, level, total);
    }
    // Screen text at list-window position (x, y): the window starts at (4, 11).
    std::string ListText(int x, int y, int length) const { return pc_.Text(x + 3, y + 10, length); }
    // Uses the same shift as ListText, so one (x, y) pair serves for text and colour: list cell
    // (7, 5) is screen cell (10, 15).
    std::uint8_t ListAttr(int x, int y) const { return pc_.Attr(x + 3, y + 10); }

    TempFolder folder_;
    testing_support::ScriptedPc pc_;
    console::ToolkitState state_;
    // Built from pc_ and state_, so it must stay declared after them: members are initialised in
    // order of declaration.
    console::Io io_{pc_, state_};
    console::ScreenSnapshot snapshot_;
};

}  // namespace


// PlaceResult changes the list it is given and returns a rank counted from 1, or 0 when the total
// gets no place.
TEST(ScoreScreenPlacement, WhereATotalEntersTheList) {
    struct Case {
        std::int16_t Total;
        int Rank;
    } const cases[] = {{95, 2}, {90, 3}, {10, 0}, {11, 12}, {101, 1}, {0, 0}, {-5, 0}};
    for (const Case& c : cases) {
        // A fresh list for each case, because the previous call has already inserted its row.
        scores::ScoreList list = scores::DefaultScoreList();
        EXPECT_EQ(scores::PlaceResult(list, 6, c.Total), c.Rank) << c.Total;
        // Rank 0 has no row to look at; going on would index list[-1].
        if (c.Rank == 0) continue;
        const scores::ScoreEntry& entry = list[c.Rank - 1];
        EXPECT_EQ(entry.Score, c.Total);
        EXPECT_EQ(entry.Level, 6);
        // The new row's name is 18 blanks, to be filled in later by the name entry.
        EXPECT_EQ(std::string(entry.Name.View()), std::string(18, ' '));
        // Everything below moved down one rank; the old rank 12 is gone.
        const scores::ScoreList defaults = scores::DefaultScoreList();
        // The index i counts from 0, so it starts just below the new row. For rank 2, list[2] must
        // hold what defaults[1] held; for rank 12 nothing lies below and the loop does not run.
        for (int i = c.Rank; i < 12; ++i) EXPECT_EQ(list[i].Score, defaults[i - 1].Score) << c.Total;
    }
}

TEST(ScoreScreenPlacement, ZerosAndUnsignedScores) {
    scores::ScoreList zeros{};
    // A total of 0 gets no place even where it would only have to equal the zeros already there.
    EXPECT_EQ(scores::PlaceResult(zeros, 1, 0), 0);
    EXPECT_EQ(scores::PlaceResult(zeros, 1, -1), 0);
    EXPECT_EQ(scores::PlaceResult(zeros, 1, 1), 1);
    // A stored 40000 is not a negative number: the highest total stays below it.
    scores::ScoreList high{};
    high[0].Score = 40000;
    // 32767 is the most a 16-bit signed total can hold. Read as signed, 40000 would be -25536 and
    // this total would come first instead of second.
    EXPECT_EQ(scores::PlaceResult(high, 1, 32767), 2);
}

// A total of 95 takes rank 2, so the cells show the list after the insertion: 50 has moved from
// rank 6 to rank 7, at the top of the right half, and 15 from rank 11 to rank 12. Ranks 1 to 6
// stand on rows 4 to 9 at the left, 7 to 12 on the same rows at the right.
TEST_F(ScoreScreen, WhatTheListShows) {
    pc_.PushText("Ann\r");
    Show(console::lang::English, 2, 4, 95);
    struct Cell {
        int X, Y;  // list window
        const char* Text;
        std::uint8_t Attr;
    } const cells[] = {
        {3, 2, "    of             ", 0x0F},
        {22, 2, "   Score", 0x0A},
        {30, 2, "  Lev. ", 0x09},
        {38, 2, "       of     ", 0x0F},
        {52, 2, "          Score", 0x0A},
        {67, 2, "  Lev.", 0x09},
        {37, 1, "█", 0x04},
        {37, 12, "█", 0x04},
        {4, 4, "1", 0x04},
        {7, 4, "Einstein    ", 0x0E},
        {26, 4, "100", 0x02},
        {33, 4, "1", 0x03},
        {7, 5, "Ann", 0x0E},
        {27, 5, "95", 0x02},
        {33, 5, "4", 0x03},
        {4, 9, "6", 0x04},
        {42, 4, "7", 0x04},
        {45, 4, "Kepler", 0x0E},
        {64, 4, "50", 0x02},
        {70, 4, "1", 0x03},
        {41, 7, "10", 0x04},
        {45, 7, "Noether", 0x0E},
        {41, 9, "12", 0x04},
        {64, 9, "15", 0x02},
        {4, 11, "       - Subumrix - ", 0x04},
        {41, 11, "       - Subumrix - ", 0x04},
    };
    for (const Cell& cell : cells) {
        // The length wanted is in screen cells, not bytes, so UTF-8 continuation bytes (10xxxxxx)
        // are subtracted. The full block has three bytes, two of them continuations, which gives
        // 1.
        EXPECT_EQ(ListText(cell.X, cell.Y, static_cast<int>(std::string_view(cell.Text).size() -
                                                            std::count_if(cell.Text, cell.Text + std::strlen(cell.Text),
                                                                          [](char ch) { return (ch & 0xC0) == 0x80; }))),
                  cell.Text)
            << cell.X << "," << cell.Y;
        EXPECT_EQ(ListAttr(cell.X, cell.Y), cell.Attr) << cell.X << "," << cell.Y;
    }
    // The wall around the list, red with black lines; the bottom-right cell is never written.
    EXPECT_EQ(pc_.Text(1, 1, 8), "─┴─┬─┴─┬");
    // The second row is the first one shifted by two cells, so the joints of the bricks alternate
    // from row to row.
    EXPECT_EQ(pc_.Text(1, 2, 8), "─┬─┴─┬─┴");
    EXPECT_EQ(pc_.Text(73, 25, 8), "─┴─┬─┴─ ");
    EXPECT_EQ(pc_.Attr(80, 25), 0x40);
    EXPECT_EQ(pc_.Attr(1, 1), 0x40);
    // The built-up banner: white letters, the wall showing between them.
    EXPECT_EQ(pc_.Text(4, 4, 7), "██┬─██┬");
    EXPECT_EQ(pc_.Attr(4, 4), 0x4F);
    // Column 6 is a gap between two strokes of the letter: it keeps the wall's attribute, while
    // column 4 has the letter's.
    EXPECT_EQ(pc_.Attr(6, 4), 0x40);
    // 219 is the full block in code page 437. The snapshot passed to the call must afterwards hold
    // the left stroke of the banner's first letter on all five rows.
    for (int y = 4; y <= 8; ++y) EXPECT_EQ(snapshot_.At(4, y), 219) << y;
}

// The cases cover a row in the left half and the first, a middle and the last row of the right
// half. Rank 10, for instance, is the fourth on the right and so stands on row 7.
TEST_F(ScoreScreen, NameIsTypedOnTheNewRowAndSaved) {
    struct Case {
        std::int16_t Total;
        int Rank, X, Y;
    } const cases[] = {{95, 2, 7, 5}, {45, 7, 45, 4}, {22, 10, 45, 7}, {11, 12, 45, 9}};
    for (const Case& c : cases) {
        // The run before this one saved its own result in the same list, which would shift the
        // ranks expected here.
        scores::SaveScoreList(1, scores::DefaultScoreList());
        pc_.PushText("Zoë");
        // Backspace (8) takes away the accented letter, 'e' replaces it and Enter (13) ends the
        // entry, so the name goes from Zoë to Zo to Zoe.
        pc_.PushKeys({8, 'e', 13});
        Show(console::lang::Dutch, 1, 3, c.Total);
        EXPECT_EQ(ListText(c.X, c.Y, 3), "Zoe") << c.Total;
        EXPECT_EQ(ListAttr(c.X, c.Y), 0x0E) << c.Total;
        EXPECT_EQ(state_.QuitRequested, 0);
        // Read back through the file, so this checks what was saved and not only what was drawn.
        const scores::ScoreList saved = scores::LoadScoreList(1);
        EXPECT_EQ(std::string(saved[c.Rank - 1].Name.View()), "Zoe") << c.Total;
        EXPECT_EQ(saved[c.Rank - 1].Score, c.Total);
        EXPECT_EQ(saved[c.Rank - 1].Level, 3);
        // The file keeps its full size however short the typed name is.
        EXPECT_EQ(TempFolder::ReadBytes("tmbPfile.dat").size(), 3120u);
    }
}

// After Esc as the first key the screen and the file differ: the row stays blank on screen, while
// the saved entry gets the default name. Esc also sets QuitRequested, which a name ended with
// Enter leaves at 0.
TEST_F(ScoreScreen, EscFirstSavesTheDefaultName) {
    pc_.PushKeys({27});
    Show(console::lang::English, 4, 2, 95);
    EXPECT_EQ(state_.QuitRequested, 1);
    EXPECT_EQ(ListText(7, 5, 18), std::string(18, ' '));
    EXPECT_EQ(std::string(scores::LoadScoreList(4)[1].Name.View()), "Jan Klaasen");
}

TEST_F(ScoreScreen, WithoutAPlaceItWaitsForOneKeyAndWritesNothing) {
    // Mode 1's file can stand in for mode 3's because SetUp wrote the same default list for both.
    TempFolder::WriteBytes("tmbKfile.dat", TempFolder::ReadBytes("tmbPfile.dat"));  // same bytes, other spelling
    const auto before = TempFolder::ReadBytes("tmbKfile.dat");
    // Writing the same list again would leave the bytes equal, so only the modification time can
    // reveal a needless save.
    const auto modified = std::filesystem::last_write_time("tmbKfile.dat");
    pc_.PushExtended(59);  // F1, taken whole
    // Set beforehand so that a reset to 0 would be noticed.
    state_.QuitRequested = 1;
    // A total of 10 gets no place in the default list.
    Show(console::lang::English, 3, 1, 10);
    EXPECT_EQ(pc_.KeysLeft(), 0u);
    EXPECT_EQ(state_.QuitRequested, 1);  // no name entry: untouched
    EXPECT_EQ(TempFolder::ReadBytes("tmbKfile.dat"), before);
    EXPECT_EQ(std::filesystem::last_write_time("tmbKfile.dat"), modified);
    EXPECT_EQ(ListText(4, 4, 3), "1  ");
}

// Checks where numbers of different widths start and end. On the left 1000 fills columns 25 to 28,
// but a single digit stands in column 27, with a blank after it.
TEST_F(ScoreScreen, NumbersEndInOneColumn) {
    scores::ScoreList list = scores::DefaultScoreList();
    list[0].Score = 1000;
    list[1].Score = 5;
    // Rank 3 is row 6; the two digits fill columns 32 and 33, where a one-digit level stands in
    // 33.
    list[2].Level = 12;
    list[6].Score = 40000;
    list[6].Level = -3;
    scores::SaveScoreList(1, list);
    pc_.PushKeys({' '});
    // A total of 0 gets no place, so the prepared list is shown as it is and one key ends the run.
    Show(console::lang::English, 1, 1, 0);
    EXPECT_EQ(ListText(25, 4, 4), "1000");
    EXPECT_EQ(ListText(26, 5, 3), " 5 ");
    EXPECT_EQ(ListText(32, 6, 2), "12");
    // Starting one column early shows that column 61 is blank, so the number has no digit or sign
    // before the 4.
    EXPECT_EQ(ListText(61, 4, 5), " 4000");  // 40000 shown unsigned, from column 62
    EXPECT_EQ(ListText(62, 4, 5), "40000");
    EXPECT_EQ(ListText(70, 4, 2), "-3");
}

TEST_F(ScoreScreen, HeadingAndTitlesPerLanguage) {
    struct Case {
        std::uint8_t Language;
        std::uint16_t Mode;
        const char* FirstWord;   // window (3, 2), 19 wide
        const char* SecondWord;  // window (38, 2)
        const char* Level;       // window (30, 2); the divider follows
        int LeftX;
        const char* Left;
        int RightX;
        const char* Right;
    } const cases[] = {
        {console::lang::German, 1, "    van            ", "       van    ", "  Niv. ", 4, "       + Addumerix +       ", 41,
         "       + Addumerix + "},
        {console::lang::Spanish, 4, "    de             ", "       de     ", "  Niv. ", 4, "       : Divumerix :", 41,
         "       : Divumerix :"},
        {console::lang::Frisian, 3, "    fan            ", "       fan    ", "  Niv. ", 8, "    x Mulamerix x", 45,
         "    x Mulamerix x        "},
        {console::lang::English, 3, "    of             ", "       of     ", "  Lev. ", 8, "    x Mulumerix x", 45,
         "    x Mulumerix x"},
        {console::lang::Frisian, 4, "    fan            ", "       fan    ", "  Niv. ", 4, "       : Divamerix :", 41,
         "       : Divamerix :"},
    };
    // Each run has a total of 0, so no name is asked for, one space ends it and the lists on disk
    // stay as they were.
    for (const Case& c : cases) {
        pc_.PushKeys({' '});
        Show(c.Language, c.Mode, 1, 0);
        const std::string where = "language " + std::to_string(c.Language) + " mode " + std::to_string(c.Mode);
        EXPECT_EQ(ListText(3, 2, 19), c.FirstWord) << where;
        EXPECT_EQ(ListText(38, 2, 14), c.SecondWord) << where;
        EXPECT_EQ(ListText(30, 2, 7), c.Level) << where;
        // The byte count serves as the cell count here because the titles are plain ASCII.
        EXPECT_EQ(ListText(c.LeftX, 11, static_cast<int>(std::strlen(c.Left))), c.Left) << where;
        EXPECT_EQ(ListText(c.RightX, 11, static_cast<int>(std::strlen(c.Right))), c.Right) << where;
        // Five cells in is a blank in every one of these titles, so this also shows that the
        // blanks are written in the title's colour.
        EXPECT_EQ(ListAttr(c.RightX + 5, 11), 0x04) << where;
    }
}

TEST_F(ScoreScreen, DirectBannerWhenTheScreenDoesNotReadBack) {
    // Two settings go together: the machine stops giving back what is on screen, and the last
    // argument of Show tells the score screen so.
    pc_.SetScreenReadsBack(false);
    pc_.PushKeys({' '});
    Show(console::lang::English, 2, 1, 0, 1);
    const char* rows[5] = {
        "██  ██ ▀██▀ ▄████   ██  ██     ▄████  ▄████▄  ▄████▄  █████▄  ████  ▄████",
        "██  ██  ██  ██      ██  ██     ██     ██  ▀▀  ██  ██  ██  ██  ██    ██    ",
        "██████  ██  ██ ▄▄   ██████     ▀███▄  ██      ██  ██  █████▀  ████  ▀███▄ ",
        "██  ██  ██  ██  ██  ██  ██        ██  ██  ▄▄  ██  ██  ██ ██   ██       ██ ",
        "██  ██ ▄██▄ ▀████▀  ██  ██     ████▀  ▀████▀  ▀████▀  ██  ██  ████  ████▀ ",
    };
    // Widths in screen cells. The byte size of a row would be too large, since each block
    // character takes three bytes in UTF-8.
    const int lengths[5] = {73, 74, 74, 74, 74};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pc_.Text(4, 4 + i, lengths[i]), rows[i]) << "row " << 4 + i;
        // Blanks between the letters must have the banner's colour too, unlike in the built-up
        // banner, where the wall shows through.
        for (int c = 4; c < 4 + lengths[i]; ++c) ASSERT_EQ(pc_.Attr(c, 4 + i), 0x4F) << c << "," << 4 + i;
    }
}

namespace {

// Builds the full tone sequence: 80 banner columns, 11 bar steps and 12 falling entry tones, each
// part closed by a 0 for silence. Only highTone depends on the mode.
std::vector<std::uint16_t> ExpectedTones(std::uint16_t highTone) {
    std::vector<std::uint16_t> hz;
    for (int c = 1; c <= 80; ++c) {
        // The columns fall into four segments of 20, and step runs from 1 to 20 in each. Column 21
        // gives segment 1, step 1, so its first tone is 18 + 540 = 558 Hz.
        const int segment = (c - 1) / 20, step = c - segment * 20;
        const bool rising17 = segment % 2 == 0;
        const auto first = static_cast<std::uint16_t>(rising17 ? 17 * step + 200 : 18 * step + 540);
        const std::uint16_t second = rising17 ? highTone : 300;
        // In the first segment the pair sounds five times per column, afterwards once. That makes
        // 200 tones for columns 1 to 20 and 120 for the rest.
        for (int cell = 0; cell < (segment == 0 ? 5 : 1); ++cell) {
            hz.push_back(first);
            hz.push_back(second);
        }
    }
    hz.push_back(0);
    for (int p = 1; p <= 11; ++p) hz.push_back(static_cast<std::uint16_t>(65 * p + 200));
    hz.push_back(0);
    for (int k = 1; k <= 12; ++k) hz.push_back(static_cast<std::uint16_t>(920 - 60 * k));
    hz.push_back(0);
    return hz;
}

// Drops the times, so that the pitches can be compared exactly and the timing separately, with a
// tolerance.
std::vector<std::uint16_t> Heard(const testing_support::ScriptedPc& pc) {
    std::vector<std::uint16_t> hz;
    for (const auto& tone : pc.Tones()) hz.push_back(tone.Hz);
    return hz;
}

}  // namespace

TEST_F(ScoreScreen, TonesOfBannerBarAndEntries) {
    pc_.PushKeys({' '});
    Show(console::lang::English, 1, 1, 0);
    EXPECT_EQ(Heard(pc_), ExpectedTones(400));
    const auto& tones = pc_.Tones();
    EXPECT_NEAR(tones[1].AtMs - tones[0].AtMs, 3, 0.5);    // TimedWait(3)
    EXPECT_NEAR(tones[2].AtMs - tones[1].AtMs, 1, 0.5);    // the 1 ms delay
    // Index 200 is the first tone of column 21: 20 columns of 5 pairs come before it.
    EXPECT_NEAR(tones[201].AtMs - tones[200].AtMs, 5, 0.5);  // column 21

    testing_support::ScriptedPc quiet;
    console::ToolkitState quietState;  // SoundOn 0
    console::Io quietIo(quiet, quietState);
    quiet.PushKeys({' '});
    scores::ShowScoreList(quietIo, console::lang::English, snapshot_, 3, 0, 1, 0);
    for (const auto& tone : quiet.Tones()) EXPECT_EQ(tone.Hz, 0);
    EXPECT_EQ(quiet.Screen().CharAt(7, 14), pc_.Screen().CharAt(7, 14));

    testing_support::ScriptedPc loud;
    console::ToolkitState loudState;
    loudState.SoundOn = 1;
    console::Io loudIo(loud, loudState);
    loud.PushKeys({' '});
    // The same mode and arguments as the silent run, so that the two clocks can be compared below.
    scores::ShowScoreList(loudIo, console::lang::English, snapshot_, 3, 0, 1, 0);
    EXPECT_EQ(Heard(loud), ExpectedTones(600));
    EXPECT_NEAR(quiet.NowMs(), loud.NowMs(), 1.0);  // same timing without sound
}

TEST_F(ScoreScreen, BarTextsWhileTheBarSweeps) {
    // Stop the run just after the last bar step starts: the bar stands on row 22.
    double lastBarMs = 0;
    {
        testing_support::ScriptedPc pc;
        console::ToolkitState state;
        // Sound must be on here, as the step is found by its pitch. The time also holds for the
        // silent runs below, because switching sound off does not change the timing.
        state.SoundOn = 1;
        console::Io io(pc, state);
        pc.PushKeys({' '});
        scores::ShowScoreList(io, console::lang::English, snapshot_, 2, 0, 1, 0);
        // The eleventh bar step sounds at 65 * 11 + 200 = 915 Hz, above the highest entry tone of
        // 860.
        for (const auto& tone : pc.Tones())
            if (tone.Hz == 65 * 11 + 200) lastBarMs = tone.AtMs;
        // Without this check a missing tone would leave the clock limit at 10 ms, long before the
        // bar.
        ASSERT_GT(lastBarMs, 0);
    }
    struct Case {
        std::uint16_t Mode;
        std::uint8_t Language;
        const char* Text;  // at screen (24, 22)
    } const cases[] = {
        {2, console::lang::English, "     TumBarok  is Fun!       "},
        {2, console::lang::Frisian, "     TumBarok is aardich!       "},
        {4, console::lang::Spanish, "   ¡TumBarok es divertido!   "},
        {4, console::lang::Frisian, "    TumBarok is divedaasje!   "},
        {2, console::lang::Dutch, "                              "},
        {1, console::lang::English, "                              "},
        {3, console::lang::Frisian, "                              "},
    };
    for (const Case& c : cases) {
        testing_support::ScriptedPc pc;
        console::ToolkitState state;
        console::Io io(pc, state);
        pc.SetClockLimitMs(lastBarMs + 10);
        // The clock limit ends the call by an exception, which leaves the screen as it was in the
        // middle of the sweep.
        EXPECT_THROW(scores::ShowScoreList(io, c.Language, snapshot_, c.Mode, 0, 1, 0), platform::ScriptEnded);
        const std::string text = c.Text;
        // The inverted exclamation mark is two bytes in UTF-8 but one cell, hence the 1 taken off.
        EXPECT_EQ(pc.Text(24, 22, static_cast<int>(text.size() - (text.find("¡") != std::string::npos ? 1 : 0))),
                  text)
            << c.Mode << "/" << int(c.Language);
        EXPECT_EQ(pc.Attr(4, 22), 0x11);  // the covered cursor
        EXPECT_EQ(pc.Attr(5, 22), 0x1F);
        EXPECT_EQ(pc.Attr(76, 22), 0x1F);
        // The bar ends at column 76; the next cell still belongs to the wall.
        EXPECT_EQ(pc.Attr(77, 22), 0x40);
        // Column 40 is list column 37, the divider between the halves: it already stands on the
        // rows the bar has left.
        EXPECT_EQ(pc.Text(40, 21, 1), "█");
        EXPECT_EQ(pc.Attr(40, 21), 0x04);
        EXPECT_EQ(pc.Text(40, 12, 1), "█");
        EXPECT_EQ(pc.Attr(39, 12), 0x04);  // cleared black, red text colour
    }
}

TEST_F(ScoreScreen, ShortFileEndsTheGameBeforeDrawing) {
    // One byte less than the 3120 of a complete list, in the file that mode 2 reads.
    TempFolder::WriteBytes("tmbmfile.dat", std::vector<std::uint8_t>(3119, 1));
    // The call ends the process, so it runs in a child process, which must exit with code 100 and
    // print the message to standard error.
    EXPECT_EXIT(Show(console::lang::English, 2, 1, 50), ::testing::ExitedWithCode(100), "Runtime error 100");
}
