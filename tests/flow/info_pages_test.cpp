// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/io.hpp"
#include "game/flow/info_pages.hpp"
#include "support/scripted_pc.hpp"

namespace {

// Runs the info pages against a scripted PC and checks, cell by cell, the characters and colours
// left on the screen for language numbers 1 to 5. A case builds an InfoRun, queues keys on its
// `pc`, calls Run and then reads the screen. Leaving with Esc makes Run true; running out of
// script makes it false, which is how a case looks at a page that is still open. The Expect
// helpers compare whole body rows and known colour groups. Columns and rows count from 1, and
// widths are counted in characters since the texts are UTF-8.
struct InfoRun {
    explicit InfoRun(std::uint8_t language) {
        state.Language = language;
        state.SoundOn = 1;
    }
    // Runs the pages; when the keys run out the page blinks until the clock
    // limit ends the run. True when the pages returned by themselves.
    bool Run(double blinkMs = 1000) {
        // The limit is a reading of the scripted clock, not a duration: a second Run on the same
        // object has to pass a later reading, such as NowMs() + 500.
        pc.SetClockLimitMs(blinkMs);
        try {
            game::InfoPages(io, state);
            return true;
        } catch (const platform::ScriptEnded&) {
            // The script's end unwinds out of InfoPages; the screen stays in `pc` as it stood,
            // ready for the checks.
            return false;
        }
    }
    // The visible part of a body row, from column 7, without trailing spaces.
    std::string Body(int row) const {
        // Columns 7 to 80 are 74 cells. On a blank row find_last_not_of gives npos, and npos + 1
        // wraps to 0, so the result is an empty string.
        std::string text = pc.Text(7, row, 74);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    // Declared before `io`, which is constructed from `pc` and `state`; members are built in this
    // order.
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    console::Io io{pc, state};
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Number of characters (not bytes) of a UTF-8 text.
int Length(const std::string& utf8) {
    int n = 0;
    // Continuation bytes have the top bits 10 and are skipped: "→" is E2 86 92 and counts 1, "ñ"
    // is C3 B1 and counts 1.
    for (unsigned char b : utf8) n += (b & 0xC0) != 0x80;
    return n;
}

TEST(InfoPagesFrame, TitleLabelLinesAndFooterPerLanguage) {
    const struct {
        std::uint8_t Language;
        const char* Label;
        const char* Footer;
    } cases[] = {
        {1, "    (Nederlands)", "    [Esc] terug     [Page Down] volgende pagina      [Page Up] vorige pagina"},
        {2, "    (español)   ", "    [Esc] regresar   [Av Pág] página siguiente      [Re Pág] página anterior"},
        {3, "    (English)   ", "    [Esc] back         [Page Down] next page         [Page Up] previous page"},
        {4, "    (Deutch)    ", "    [Esc] zurück        [Bild ↓] neue Pagina        [Bild ↑] alte Pagina"},
        {5, "    (Frysk)     ", "    [Esc] werom         [Page Down] nije pagina      [Page Up] âlde pagina"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.Language});
        InfoRun run(c.Language);
        ASSERT_FALSE(run.Run());
        // The row is read from column 2 because (1, 1) holds the cursor block. 23 blanks put the
        // name at column 25, the 20 characters of name and Info put the label at 45, and its 16
        // cells plus 10 blanks put the page number at 71: 23 + 20 + 16 + 20 = 79.
        EXPECT_EQ(run.pc.Text(2, 1, 79), std::string(23, ' ') + "TUMBAROK   Info     " + c.Label + "          - 1 -     ");
        for (int col = 45; col < 61; ++col) EXPECT_EQ(run.pc.Attr(col, 1), 7) << col;
        for (int col = 71; col < 76; ++col) EXPECT_EQ(run.pc.Attr(col, 1), 7) << col;
        const std::string line = Repeat("─", 80);
        EXPECT_EQ(run.pc.RowText(2), line);
        EXPECT_EQ(run.pc.RowText(24), line);
        std::string footer = c.Footer;
        // Padding is worked out from characters, not bytes: the German arrows take three bytes but
        // one column each. The footer must not exceed 80 characters, or the subtraction turns
        // negative and the cast makes it huge.
        footer += std::string(static_cast<std::size_t>(80 - Length(footer)), ' ');
        EXPECT_EQ(run.pc.RowText(25), footer);
        for (int col = 1; col <= 80; ++col) {
            EXPECT_EQ(run.pc.Attr(col, 2), 12) << col;
            EXPECT_EQ(run.pc.Attr(col, 24), 12) << col;
        }
        // Column 5 is the opening bracket after four blanks; the next check finds the last
        // character from the unpadded text, since `footer` is 80 long by now.
        EXPECT_EQ(run.pc.Attr(5, 25), 12);
        EXPECT_EQ(run.pc.Attr(Length(c.Footer), 25), 12);
    }
}

// The title blinks, light cyan then cyan (each half a 76 ms wait, which the
// clock's hundredths end at about 60 ms); the cursor sits on a black block
// at (1, 1).
TEST(InfoPagesFrame, TitleBlinks) {
    // The samples sit in the middle of phases of about 60 ms: 30 falls in the first (0 to 60,
    // light cyan), 90 in the second (60 to 120, cyan), and 150 and 210 in the next two. A sample
    // near a boundary would depend on clock rounding.
    const struct {
        double AtMs;
        std::uint8_t Attr;
    } cases[] = {{30, 11}, {90, 3}, {150, 11}, {210, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.AtMs);
        InfoRun run(3);
        ASSERT_FALSE(run.Run(c.AtMs));
        for (int col = 25; col <= 39; ++col) ASSERT_EQ(run.pc.Attr(col, 1), c.Attr) << col;
        EXPECT_EQ(run.pc.Char(1, 1), 219);
        EXPECT_EQ(run.pc.Attr(1, 1), 0);
        EXPECT_EQ(run.io.con.CursorColumn(), 1);
        EXPECT_EQ(run.io.con.CursorRow(), 1);
    }
}

struct PageLine {
    int Row;
    std::string Text;
};

// `next` moves on only when its row is met, so `lines` must be in rising row order, without
// duplicates and within rows 3 to 23; an entry out of order holds back those after it, and their
// rows are then expected to be blank. Rows not listed must be blank, and columns 1 to 6 are the
// margin.
void ExpectBody(const InfoRun& run, const std::vector<PageLine>& lines) {
    std::size_t next = 0;
    for (int row = 3; row <= 23; ++row) {
        const bool listed = next < lines.size() && lines[next].Row == row;
        EXPECT_EQ(run.Body(row), listed ? lines[next].Text : std::string()) << "row " << row;
        EXPECT_EQ(run.pc.Text(1, row, 6), "      ") << "row " << row;
        if (listed) ++next;
    }
}

// The arrow group's colours, from its first column.
void ExpectArrowGroup(const InfoRun& run, int row, int column, int conjunctionLength) {
    // For English the 19 cells are "[←]" light cyan, the comma white, " [→]" light cyan, " and"
    // white, " [↓]" light cyan and " ." with one more blank white. `conjunctionLength` counts the
    // blank before the word, so " and" is 4 and " en" is 3.
    std::vector<std::uint8_t> attrs = {11, 11, 11, 15, 11, 11, 11, 11};
    attrs.insert(attrs.end(), static_cast<std::size_t>(conjunctionLength), 15);
    attrs.insert(attrs.end(), {11, 11, 11, 11, 15, 15, 15});
    for (std::size_t i = 0; i < attrs.size(); ++i)
        EXPECT_EQ(run.pc.Attr(column + static_cast<int>(i), row), attrs[i]) << "column " << column + static_cast<int>(i);
}

void ExpectNameHighlighted(const InfoRun& run) {
    EXPECT_EQ(run.pc.Text(7, 4, 8), "TUMBAROK");
    for (int col = 7; col < 15; ++col) EXPECT_EQ(run.pc.Attr(col, 4), 11) << col;
    EXPECT_EQ(run.pc.Attr(16, 4), 15);
}

TEST(InfoPagesFirst, English) {
    InfoRun run(3);
    ASSERT_FALSE(run.Run());
    ExpectBody(run, {
        {4, "TUMBAROK is a challenging computer game. It consists of falling  cubes"},
        {5, "with numbers. If you place a number above two other numbers,  then the"},
        {6, "number above must be a certain sum of the two numbers beneath."},
        {8, "You can steer the cubes with the arrow-keys [←], [→] and [↓] ."},
        {10, "With the Pause/Break key it is possible to stop the game for  a while;"},
        {11, "but the \"fall-space\" will be becoming smaller and your playtime  too!"},
        {13, "For each good calculation you will obtain  1 point;  however,  if  you"},
        {14, "place a number rapidly, you will obtain 2 points.  Place them rapidly!"},
        {16, "When you have made 15 sums, you will enter into the  next  level.  For"},
        {17, "every empty line in the fall-space you will obtain 1 point  (max. 17)."},
        {18, "Depending on the level and the speed at which  you  have  played,  you"},
        {19, "will also receive a bonus: at most 1 point in level 1, till 100 points"},
        {20, "in level 20 and higher."},
        {22, "The sums are getting more difficult according as you  proceed  in  the"},
        {23, "game."},
    });
    ExpectNameHighlighted(run);
    // 44 characters come before the first bracket on row 8, so the group starts at 7 + 44 = 51;
    // the blank before it, in column 50, is still white.
    ExpectArrowGroup(run, 8, 51, 4);
    EXPECT_EQ(run.pc.Attr(50, 8), 15);
    EXPECT_EQ(run.pc.Attr(30, 23) & 0xF0, 0);  // the body window was cleared black
}

TEST(InfoPagesFirst, Dutch) {
    InfoRun run(1);
    ASSERT_FALSE(run.Run());
    ExpectBody(run, {
        {4, "TUMBAROK is een leuk en uitdagend spelprogramma.  Er  vallen  blokjes"},
        {5, "met getallen. Wordt er een  blokje  boven  twee  andere  blokjes  ge-"},
        {6, "geplaatst,  dan moet het getal in  het  bovenste  blokje  een  reken-"},
        {7, "som zijn van de getallen in de onderste twee blokjes."},
        {9, "De blokjes zijn bestuurbaar met de pijltjestoetsen [←], [→] en [↓] ."},
        {10, "Met de Pause/Break toets kun je het spel  stilzetten;  de \"valruimte\""},
        {11, "wordt dan echter wel kleiner en dus ook de bedenktijd!"},
        {13, "Je krijgt 1 punt voor elke goede  rekensom;  wanneer  je  een  blokje"},
        {14, "echter snel laat vallen dan krijg je 2 punten. Plaats ze snel!"},
        {16, "Heb je meer dan 15 sommen goed, dan kom je in  het  volgende  niveau."},
        {17, "Voor elke lege lijn in de valruimte krijg je dan  1  punt  (max. 17)."},
        {18, "Afhankelijk van  het  niveau  en  de  snelheid  waarmee  gespeeld  is"},
        {19, "ontvang je bovendien een bonus:  maximaal 1 punt na het voltooien van"},
        {20, "niveau 1 tot maximaal 100 punten na niveau 20."},
        {22, "De rekensommen worden moeilijker naarmate je meer niveau's hebt  vol-"},
        {23, "tooid."},
    });
    ExpectNameHighlighted(run);
    ExpectArrowGroup(run, 9, 58, 3);
}

// Spanish and Frisian follow the English page; like Dutch, the pause lines
// follow the key line at once.
TEST(InfoPagesFirst, SpanishAndFrisianLayout) {
    const struct {
        std::uint8_t Language;
        const char* First;
        const char* KeyLineEnd;
        int Conjunction;
    } cases[] = {
        {2, "TUMBAROK es un divertido juego de números. Consiste de bloques con nú-", "[←], [→] y  [↓] .", 3},
        {5, "TUMBAROK is in aardich en  útdaagjend  spultsjeprogramma.  Der  falle", "[←], [→] en [↓] .", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.Language});
        InfoRun run(c.Language);
        ASSERT_FALSE(run.Run());
        EXPECT_EQ(run.Body(4), c.First);
        ExpectNameHighlighted(run);
        const std::string keyLine = run.Body(9);
        const std::string end = c.KeyLineEnd;
        // Without this check a shorter line would make the unsigned subtraction below wrap, and
        // substr would throw instead of reporting a plain failure.
        ASSERT_GE(keyLine.size(), end.size());
        EXPECT_EQ(keyLine.substr(keyLine.size() - end.size()), end);
        // The start is counted in characters. The ending has 17 characters but 23 bytes, so a line
        // of 60 characters would put the bracket at 7 + 60 - 17 = 50.
        ExpectArrowGroup(run, 9, 7 + Length(keyLine) - Length(end), c.Conjunction);
        EXPECT_NE(run.Body(10).find("Paus"), std::string::npos);
        EXPECT_NE(run.Body(11), "");
        EXPECT_EQ(run.Body(8), "");
        EXPECT_EQ(run.Body(12), "");
        EXPECT_NE(run.Body(20).find("20"), std::string::npos);
        // Every other visible character must be white. The name is exempt because it was checked
        // above, and light cyan on row 9 because ExpectArrowGroup has already fixed where it
        // belongs; blanks are skipped.
        for (int row = 4; row <= 23; ++row)
            for (int col = 7; col <= 80; ++col)
                if (run.pc.Char(col, row) != ' ' && !(row == 4 && col < 15) && !(row == 9 && run.pc.Attr(col, row) == 11)) {
                    ASSERT_EQ(run.pc.Attr(col, row), 15) << col << ", " << row;
                }
    }
}

TEST(InfoPagesFirst, LinesFitSeventyColumnsAndGermanIsEmpty) {
    for (std::uint8_t language = 1; language <= 5; ++language) {
        SCOPED_TRACE(int{language});
        InfoRun run(language);
        ASSERT_FALSE(run.Run());
        int used = 0;
        for (int row = 3; row <= 23; ++row) {
            // Body reads to column 80, that is 74 cells, so a line longer than 70 is seen rather
            // than cut off.
            EXPECT_LE(Length(run.Body(row)), 70) << "row " << row;
            used += run.Body(row).empty() ? 0 : 1;
        }
        if (language == 4) {
            EXPECT_EQ(used, 0);
        } else {
            EXPECT_GE(used, 15);
        }
    }
}

TEST(InfoPagesSecond, RulesAndExamplePerLanguage) {
    const struct {
        std::uint8_t Language;
        std::vector<PageLine> Lines;
    } cases[] = {
        {3,
         {{4, "You can choose out of four versions of play."},
          {6, "The rules of the game are in"},
          {8, "Addumerix:   cube 3 = cube 2 + cube 1"},
          {10, "Subumrix:    cube 3 = cube 2 - cube 1"},
          {11, "             cube 2 must be larger than cube 1"},
          {13, "Mulumerix:   cube 3 = cube 2 x cube 1"},
          {15, "Divumerix    cube 3 = cube 2 : cube 1"},
          {16, "             cube 2 must be divisible by cube 1"},
          {17, "             cube 2 must be different to cube 1"},
          {20, "   2   →  cube 3"},
          {21, "   5   →  cube 2"},
          {22, "   3   →  cube 1"}}},
        {1,
         {{4, "Je kunt kiezen uit vier onderdelen."},
          {6, "De spelregels zijn in"},
          {8, "Addumerix:   blokje 3 = blokje 2 + blokje 1"},
          {10, "Subumrix:    blokje 3 = blokje 2 - blokje 1"},
          {11, "             blokje 2  moet groter zijn dan blokje 1"},
          {13, "Mulumerix:   blokje 3 = blokje 2 x blokje 1"},
          {15, "Divumerix    blokje 3 = blokje 2 : blokje 1"},
          {16, "             blokje 2 moet deelbaar zijn door blokje 1"},
          {17, "             blokje 2 mag niet gelijk zijn aan blokje 1"},
          {20, "   2   →  blokje 3"},
          {21, "   5   →  blokje 2"},
          {22, "   3   →  blokje 1"}}},
        {2,
         {{4, "Puedes eligir cuatro tipos de juego."},
          {6, "Las reglas del juego son en"},
          {8, "Addumerix:   bloque 3 = bloque 2 + bloque 1"},
          {10, "Subumrix:    bloque 3 = bloque 2 - bloque 1"},
          {11, "             el bloque 2 tiene que ser mayor que el bloque 1"},
          {13, "Mulumerix:   bloque 3 = bloque 2 x bloque 1"},
          {15, "Divumerix    bloque 3 = bloque 2 : bloque 1"},
          {16, "             el bloque 2 tiene que ser divisible por el bloque 1"},
          {17, "             el bloque 2 no puede ser igual al bloque 1"},
          {20, "   2   →  bloque 3"},
          {21, "   5   →  bloque 2"},
          {22, "   3   →  bloque 1"}}},
        {5,
         {{4, "Do kinst in kar meitsje út 4 ûnderdielen."},
          {6, "De spulregels binne yn"},
          {8, "Addumerix:   blokje 3 = blokje 2 + blokje 1"},
          {10, "Subumrix:    blokje 3 = blokje 2 - blokje 1"},
          {11, "             blokje 2 moat grutter wêze as blokje 1"},
          {13, "Mulamerix:   blokje 3 = blokje 2 x blokje 1"},
          {15, "Divamerix:   blokje 3 = blokje 2 : blokje 1"},
          {16, "             blokje 2 moat dielber wêze troch blokje 1"},
          {17, "             blokje 2 mei net gelyk wêze oan blokje 1"},
          {20, "   2   →  blokje 3"},
          {21, "   5   →  blokje 2"},
          {22, "   3   →  blokje 1"}}},
        {4,
         {{8, "Addumerix:"},
          {10, "Subumrix:"},
          {13, "Mulumerix:"},
          {15, "Divumerix"},
          {20, "   2   →"},
          {21, "   5   →"},
          {22, "   3   →"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.Language});
        InfoRun run(c.Language);
        run.pc.PushExtended(81);
        ASSERT_FALSE(run.Run());
        EXPECT_EQ(run.pc.Text(71, 1, 5), "- 2 -");
        ExpectBody(run, c.Lines);
        // Column 15 is the ninth cell of the name: the last letter of "Addumerix", but the colon
        // after the eight letters of "Subumrix".
        for (int row : {8, 10, 13, 15}) {
            EXPECT_EQ(run.pc.Attr(7, row), 11) << row;
            EXPECT_EQ(run.pc.Attr(15, row), 11) << row;
        }
        // These cells hold words, which the German page lacks. 7 + 13 = 20 is where the rule
        // starts after the name column, and 7 + 10 = 17 where the example's word follows its
        // arrow.
        if (c.Language != 4) {
            EXPECT_EQ(run.pc.Attr(7, 4), 15);
            EXPECT_EQ(run.pc.Attr(20, 8), 15);
            EXPECT_EQ(run.pc.Attr(20, 17), 15);
            EXPECT_EQ(run.pc.Attr(17, 20), 15);
        }
        // Black numbers on the colours the play engine gives 2, 5 and 3.
        const struct {
            int Row;
            std::uint8_t Attr;
        } blocks[] = {{20, 0x30}, {21, 0x50}, {22, 0x20}};
        // The number stands in column 10 with a coloured blank on each side. Columns 8 and 12 must
        // be white on black, which pins the block at three cells; column 14 is the arrow.
        for (const auto& b : blocks) {
            for (int col = 9; col <= 11; ++col) EXPECT_EQ(run.pc.Attr(col, b.Row), b.Attr) << col << ", " << b.Row;
            EXPECT_EQ(run.pc.Attr(8, b.Row), 15);
            EXPECT_EQ(run.pc.Attr(12, b.Row), 15);
            EXPECT_EQ(run.pc.Attr(14, b.Row), 15);
        }
    }
}

// Where the pages stand when the keys run out (or whether they returned).
TEST(InfoPagesNavigation, Keys) {
    // Extended keys arrive as 0 and then a code, and the codes equal capital letters: 81 is 'Q',
    // 73 'I', 72 'H' and 80 'P'. The cases show the pages take such a letter for the key itself,
    // while 'q' does nothing.
    const std::vector<std::uint8_t> PgDn = {0, 81}, PgUp = {0, 73}, Up = {0, 72}, Down = {0, 80}, F1 = {0, 59};
    const struct {
        const char* Name;
        std::vector<std::vector<std::uint8_t>> Keys;
        bool Returns;
        int Page;
        // The language label goes with the first change of page and does not come back on
        // returning to page 1; Up on page 1 changes nothing and leaves it.
        bool LabelShown;
    } cases[] = {
        {"Esc", {{27}}, true, 1, true},
        {"PgDn", {PgDn}, false, 2, false},
        {"Down", {Down}, false, 2, false},
        {"PgDn PgUp", {PgDn, PgUp}, false, 1, false},
        {"PgDn Up", {PgDn, Up}, false, 1, false},
        {"PgDn PgUp Esc", {PgDn, PgUp, {27}}, true, 1, false},
        {"PgDn Esc", {PgDn, {27}}, true, 2, false},
        {"Up and PgUp on page 1", {Up, PgUp}, false, 1, true},
        {"PgDn twice", {PgDn, PgDn}, false, 2, false},
        {"P", {{'P'}}, false, 2, false},
        {"Q then I", {{'Q'}, {'I'}}, false, 1, false},
        {"Q then H", {{'Q'}, {'H'}}, false, 1, false},
        {"letters, F1, Enter, Space", {{'a'}, {'x'}, F1, {13}, {' '}, {'q'}}, false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        InfoRun run(3);
        for (const auto& key : c.Keys)
            for (std::uint8_t code : key) run.pc.PushKeys({code});
        EXPECT_EQ(run.Run(), c.Returns);
        EXPECT_EQ(run.pc.KeysLeft(), 0u);
        EXPECT_EQ(run.pc.Text(71, 1, 5), c.Page == 1 ? "- 1 -" : "- 2 -");
        EXPECT_EQ(run.pc.Text(45, 1, 16), c.LabelShown ? "    (English)   " : std::string(16, ' '));
        // Page 1's body or page 2's.
        EXPECT_EQ(run.pc.Text(16, 4, 5), c.Page == 1 ? "is a " : "hoose");
        EXPECT_TRUE(run.pc.Tones().empty());
    }
}

// A second visit starts again at page 1 with its label.
TEST(InfoPagesNavigation, EveryVisitStartsAtPageOneWithLabel) {
    InfoRun run(5);
    run.pc.PushKeys({0, 81, 27});
    ASSERT_TRUE(run.Run());
    ASSERT_EQ(run.pc.Text(45, 1, 16), std::string(16, ' '));
    // The clock runs on from the first visit, so the limit is set 500 ms past the current reading.
    ASSERT_FALSE(run.Run(run.pc.NowMs() + 500));
    EXPECT_EQ(run.pc.Text(71, 1, 5), "- 1 -");
    EXPECT_EQ(run.pc.Text(45, 1, 16), "    (Frysk)     ");
}

}  // namespace
