// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/clean/clean_menu.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scripted_pc.hpp"
#include "scores/score_file.hpp"
#include "support/temp_folder.hpp"

using testing_support::TempFolder;

namespace {

// Drives the list-cleaning menu with scripted keys and checks what it leaves behind: text and
// colours on the screen, tones, and files in a temporary folder. A test queues keys, starts the
// menu through Run and then reads the screen. When the queue is empty the script ends the menu
// with an exception, so Run gives false and the screen stays as it was at that key wait. Screen,
// folder and problems last through a whole test, so a second Run starts on what the first one
// left.
class CleanMenu : public ::testing::Test {
protected:
    // Runs the menu until it ends (true) or the script runs out of keys.
    bool Run(std::uint8_t language) {
        try {
            clean::RunCleanMenu(io_, language, &problems_);
            return true;
        } catch (const platform::ScriptEnded&) {
            return false;
        }
    }
    // Text at a position of the black field, whose window starts at (12, 3).
    std::string FieldText(int x, int y, int length) const { return pc_.Text(x + 11, y + 2, length); }
    std::uint8_t FieldAttr(int x, int y) const { return pc_.Attr(x + 11, y + 2); }

    // The expected bytes come from the score code's own writer, so a match says that the list was
    // reset, not that the file format is right. The helper file is removed again to keep it out of
    // later folder listings.
    std::vector<std::uint8_t> DefaultBytes() {
        scores::SaveScoreListAs(".reference", scores::DefaultScoreList());
        auto bytes = TempFolder::ReadBytes(".reference");
        std::filesystem::remove(".reference");
        return bytes;
    }

    TempFolder folder_;
    testing_support::ScriptedPc pc_;
    console::ToolkitState state_;  // as in the tool: quit flag and sound switch 0
    // Built from pc_ and state_, so it must stay declared after them: members are initialised in
    // the order of their declaration.
    console::Io io_{pc_, state_};
    std::vector<std::string> problems_;
};

}  // namespace

TEST_F(CleanMenu, MenuTextsPerLanguage) {
    struct Case {
        std::uint8_t Language;
        const char* Row5;
        const char* Row6;
        const char* Row13;
    } const cases[] = {
        {1, "  Kies welke scorelijst je wilt gaan", "  schoonmaken.", "  9  =  Einde"},
        {5, "  Kies welke scorelijst je wilt gaan", "  schoonmaken.", "  9  =  Einde"},
        {2, "  Elige la lista que quieres limpiar.", "", "  9  =  Fin  "},
        {3, "  Choose the list you want to clean.", "", "  9  =  End  "},
        {4, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Run(c.Language));
        const std::string blank(40, ' ');
        // Padding to 40 columns makes leftovers fail too: Spanish runs right after a Dutch case
        // and needs row 6 blank, where "schoonmaken." stood before.
        EXPECT_EQ(FieldText(8, 5, 40), (c.Row5 + blank).substr(0, 40)) << int(c.Language);
        EXPECT_EQ(FieldText(8, 6, 40), (c.Row6 + blank).substr(0, 40)) << int(c.Language);
        EXPECT_EQ(FieldText(8, 9, 37), "  1  =  Scorelijst van Addumerix  (+)");
        EXPECT_EQ(FieldText(8, 12, 37), "  4  =  Scorelijst van Divumerix  (:)");
        const std::string row13 = FieldText(8, 13, 40);
        // Only the length of the case's own text is compared, so row 13 is left open for language
        // 4.
        EXPECT_EQ(row13.substr(0, std::string(c.Row13).size()), c.Row13) << int(c.Language);
    }
    // Red panel, black field in light red.
    EXPECT_EQ(pc_.Attr(6, 2), 0x40);
    // The high half of a colour byte is the background: 0x40 is black on red, 0x0C light red on
    // black. Column 5 lies just outside the panel, and (67, 21) is panel again beyond the field.
    EXPECT_EQ(pc_.Attr(74, 23), 0x40);
    EXPECT_EQ(pc_.Attr(5, 2), 0x00);
    EXPECT_EQ(pc_.Attr(12, 3), 0x0C);
    EXPECT_EQ(pc_.Attr(67, 21), 0x40);
    EXPECT_EQ(FieldAttr(10, 9), 0x0C);
}

TEST_F(CleanMenu, ResetWritesTheDefaultsListsThemAndMarksTheItem) {
    // The old file is junk under a spelling of its own. The reset must replace its content and
    // keep that name, so the folder still holds one file afterwards.
    TempFolder::WriteBytes("tmbKfile.dat", std::vector<std::uint8_t>(10, 0xEE));  // the game's spelling
    pc_.PushKeys({'3'});
    EXPECT_FALSE(Run(console::lang::English));  // stops at the key wait after the listing
    EXPECT_EQ(folder_.Files(), std::vector<std::string>{"tmbKfile.dat"});
    EXPECT_EQ(TempFolder::ReadBytes("tmbKfile.dat"), DefaultBytes());

    // Listing window starts at (12, 3); every score ends in its column 34.
    const scores::ScoreList defaults = scores::DefaultScoreList();
    EXPECT_EQ(FieldText(5, 3, 30), "        1 : " + std::string(defaults[0].Name.View()) + "   100");
    // Place 12 takes a digit more than place 1 and its score 10 a digit less than 100, so both
    // rows fill the same 30 characters, columns 5 to 34.
    EXPECT_EQ(FieldText(5, 14, 30), "        12 : " + std::string(defaults[11].Name.View()) + "   10");
    for (int i = 1; i <= 12; ++i) {
        EXPECT_NE(FieldText(34, i + 2, 1), " ") << i;
        EXPECT_EQ(FieldText(35, i + 2, 1), " ") << i;
    }
    EXPECT_EQ(FieldText(5, 16, 45), "The file  tmbkfile.DAT  with the list of the ");
    EXPECT_EQ(FieldText(5, 17, 44), "best players of Mulumerix has been cleaned. ");
    EXPECT_EQ(FieldText(5, 18, 20), std::string(20, ' '));
    EXPECT_EQ(FieldText(5, 19, 12), "Press a key.");

    // Rising tones from 260 to 920 Hz, 76 ms apart, with the sound switch off.
    std::vector<std::uint16_t> heard;
    for (const auto& tone : pc_.Tones()) heard.push_back(tone.Hz);
    std::vector<std::uint16_t> expected;
    // The steps are 60 Hz: 260 for place 1, 320 for place 2, up to 920 for place 12. The single 0
    // after them is the speaker going off, once and at the end.
    for (int i = 1; i <= 12; ++i) expected.push_back(static_cast<std::uint16_t>(60 * i + 200));
    expected.push_back(0);
    EXPECT_EQ(heard, expected);
    const double gap = pc_.Tones()[1].AtMs - pc_.Tones()[0].AtMs;  // a long wait, read on a 10 ms clock
    EXPECT_GE(gap, 50);
    EXPECT_LE(gap, 90);

}

TEST_F(CleanMenu, ResetItemsTurnRedForTheRun) {
    // 'x' answers the key wait after the first listing and the extended key the one after the
    // second. The script then ends at the redrawn menu, where item n stands on row 8 + n and its
    // colour can be read.
    pc_.PushKeys({'3', 'x', '2'});
    pc_.PushExtended(59);  // taken whole by the key wait
    EXPECT_FALSE(Run(console::lang::English));
    EXPECT_EQ(FieldAttr(10, 11), 0x04);
    EXPECT_EQ(FieldAttr(10, 10), 0x04);
    EXPECT_EQ(FieldAttr(10, 9), 0x0C);
}

TEST_F(CleanMenu, TheSameListTwiceListsTheSame) {
    pc_.PushKeys({'1'});
    EXPECT_FALSE(Run(console::lang::Dutch));
    const std::string first = pc_.ScreenText();
    // This Run opens a new menu, so 'y' meets the menu itself, which passes over it, and not the
    // key wait of the first listing. '1' then resets a list that already holds the defaults.
    pc_.PushKeys({'y', '1'});
    EXPECT_FALSE(Run(console::lang::Dutch));
    EXPECT_EQ(pc_.ScreenText(), first);
    EXPECT_EQ(FieldText(5, 18, 19), "nu schoongemaakt.  ");
    EXPECT_EQ(TempFolder::ReadBytes("TMbPFILE.dat"), DefaultBytes());
}

TEST_F(CleanMenu, ConfirmationsPerLanguage) {
    struct Case {
        std::uint8_t Language;
        std::uint8_t Key;
        const char* Row16;
        const char* Row19;
    } const cases[] = {
        {2, '4', "El archivo   tmbdfile.DAT  con la  lista  de ", "Pulsa una tecla."},
        {5, '2', "Het bestand  tmbmfile.DAT  met de lijst van ", "Druk op een toets."},
        {4, '2', "                                             ", "                  "},
    };
    for (const Case& c : cases) {
        pc_.PushKeys({c.Key});
        EXPECT_FALSE(Run(c.Language));
        // The compared length is that of the expected text, so the blank rows of language 4 are
        // written out as spaces; an empty string would check nothing. They also show that no Dutch
        // text is left from the case before.
        const std::string row16 = c.Row16, row19 = c.Row19;
        EXPECT_EQ(FieldText(5, 16, static_cast<int>(row16.size())), row16) << int(c.Language);
        EXPECT_EQ(FieldText(5, 19, static_cast<int>(row19.size())), row19) << int(c.Language);
        // Column 13 holds the place number of the first row: eight spaces from column 5, then the
        // 1.
        EXPECT_EQ(FieldText(13, 3, 1), "1") << int(c.Language);  // the listing is there in every language
        pc_.ClearKeys();
    }
}

TEST_F(CleanMenu, NineOrEscEndsWithAPlainScreen) {
    for (const std::uint8_t key : {std::uint8_t{'9'}, std::uint8_t{27}}) {
        pc_.PushKeys({'a', '0', key});  // refused silently first
        EXPECT_TRUE(Run(console::lang::English)) << int(key);
        // No key may be left over: an 'a' or '0' that ended the menu early would also make Run
        // true.
        EXPECT_EQ(pc_.KeysLeft(), 0u);
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
                ASSERT_EQ(pc_.Char(column, row), ' ') << column << "," << row;
                ASSERT_EQ(pc_.Attr(column, row), 0x07) << column << "," << row;
            }
    }
    EXPECT_TRUE(pc_.Tones().empty());
    EXPECT_TRUE(folder_.Files().empty());
}

TEST_F(CleanMenu, AResetRemovesTheRecordingsOfThatListOnly) {
    const std::vector<std::string> others = {"tmbPlast.rec", "tmbPbest.rec", "tmbmlast.rec", "tmbmbest.rec",
                                             "tmbDlast.rec", "tmbDbest.rec"};
    // The letter after "tmb" tells the lists apart: P, m, K and D for the items 1 to 4. Item 3 is
    // reset below, so these six files must stay.
    for (const std::string& name : others) TempFolder::WriteBytes(name, {1, 2, 3});
    // Every spelling goes: the game reads the first in byte order, which may
    // be any of them.
    TempFolder::WriteBytes("tmbKlast.rec", {1});
    TempFolder::WriteBytes("TMBKLAST.REC", {1});
    TempFolder::WriteBytes("tmbklast.rec", {1});
    TempFolder::WriteBytes("TMBKBEST.REC", {2});
    pc_.PushKeys({'3'});
    EXPECT_FALSE(Run(console::lang::English));
    std::vector<std::string> expected = others;
    expected.push_back("tmbkfile.dat");
    // The folder listing is compared in byte order, where the capitals D and P come before k and
    // m.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder_.Files(), expected);
    EXPECT_TRUE(problems_.empty());
}

// A reset cut short must never leave an old recording beside a reset list:
// the recordings go first, then the list is written.
struct NotedChanges final : platform::FileHost {
    // Removals and saves go into one list, so that their order against each other can be checked.
    std::vector<std::string> seen;
    void Saved(const char* name) override { seen.push_back(std::string("saved ") + name); }
    void Removed(const char* name) override { seen.push_back(std::string("removed ") + name); }
};

TEST_F(CleanMenu, TheRecordingsGoBeforeTheListIsReset) {
    TempFolder::WriteBytes("tmbPlast.rec", {1});
    TempFolder::WriteBytes("tmbPbest.rec", {1});
    NotedChanges changes;
    {
        // The notes are taken only inside this block; `changes` is declared outside it and so
        // outlives the scope that refers to it.
        const platform::FileHostScope handedOver(changes);
        pc_.PushKeys({'1'});
        EXPECT_FALSE(Run(console::lang::English));
    }
    const std::vector<std::string>& seen = changes.seen;
    EXPECT_EQ(seen, (std::vector<std::string>{"removed tmbPlast.rec", "removed tmbPbest.rec", "saved TMbPFILE.dat"}));
}

TEST_F(CleanMenu, ARecordingThatStaysIsToldAndTheResetGoesOn) {
    // A folder under the recording's name cannot be removed as a file.
    std::filesystem::create_directory("tmbDlast.rec");
    // An empty folder could still be deleted by a call such as remove(); with a file inside it
    // stays.
    TempFolder::WriteBytes("tmbDlast.rec/inside", {1});
    TempFolder::WriteBytes("tmbDbest.rec", {1});
    // Two resets, each followed by a key for its wait, then the end. Run gives true only if the
    // failure in list 4 stops neither its own reset nor the menu.
    pc_.PushKeys({'4', 'x', '2', 'x', '9'});
    EXPECT_TRUE(Run(console::lang::English));
    EXPECT_EQ(TempFolder::ReadBytes("tmbdfile.dat"), DefaultBytes());
    EXPECT_EQ(TempFolder::ReadBytes("tmbmfile.dat"), DefaultBytes());
    EXPECT_FALSE(std::filesystem::exists("tmbDbest.rec"));
    // One entry in all: the other recording of list 4 was removed, and list 2 had none to remove,
    // which is no problem.
    EXPECT_EQ(problems_, std::vector<std::string>{"tmbDlast.rec: not removed with its list: Is a directory"});
}
