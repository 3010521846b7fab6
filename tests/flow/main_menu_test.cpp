// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/io.hpp"
#include "game/flow/banner.hpp"
#include "game/flow/main_menu.hpp"
#include "support/scripted_pc.hpp"
#include "support/expect_screen.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace Colour = console::Colour;
using Keys = std::function<void(testing_support::ScriptedPc&)>;

// Plays scripted keys to the main menu and checks the key and variant it returns, the two panels
// and the banner, the tones with their times, and the language file. MenuRun joins a temporary
// folder, a scripted PC and the program state; Run queues the keys first and then lets the menu
// run until it returns or the script ends. Results are read afterwards from `key`, `mode`,
// `state`, the recorded tones and the screen in `pc`. Expected screens are built as pictures, one
// of characters and one of inks, or as pieces at single positions.
struct MenuRun {
    explicit MenuRun(std::uint8_t language, std::uint8_t soundOn = 1, std::uint8_t readBackFailed = 0) {
        state.Language = language;
        state.SoundOn = soundOn;
        state.ScreenReadBackFailed = readBackFailed;
        // The PC and the flag in `state` are given the same answer, so the menu sees a screen that
        // behaves as the flag says.
        pc.SetScreenReadsBack(readBackFailed == 0);
        pc.SetClockLimitMs(60'000);  // a script that never leaves ends here
    }
    // True when the menu returned.
    bool Run(const Keys& keys) {
        // The keys are queued before the menu starts, so the first one is waiting when the opening
        // animation ends. RunUntilScriptEnded gives true when the script ran out, hence the
        // negation.
        keys(pc);
        return !platform::RunUntilScriptEnded([&] { game::MainMenu(io, state, key, mode); });
    }
    testing_support::TempFolder folder;
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    console::Io io{pc, state};
    std::uint8_t key = 0;
    // Starts away from addition, so a case that expects 1 shows that the menu sets the variant
    // itself.
    std::uint16_t mode = game::mode::Division;
};

bool LanguageFileWritten() { return std::filesystem::exists("tumblang.dat"); }

int Glyphs(const std::string& utf8) {
    // Continuation bytes (top bits 10) are not counted, so "Lûd:" is 4 though it has 5 bytes; the
    // screen helpers take lengths in cells.
    int n = 0;
    for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

// A text expected at a window position, in one colour on black.
struct Piece {
    int Column, Row;  // absolute
    std::string Text;
    std::uint8_t Colour;
};

void ExpectPieces(const testing_support::ScriptedPc& pc, const std::vector<Piece>& pieces) {
    for (const Piece& p : pieces) {
        if (p.Text.empty()) continue;
        SCOPED_TRACE(p.Text);
        const int length = Glyphs(p.Text);
        EXPECT_EQ(pc.Text(p.Column, p.Row, length), p.Text) << "at " << p.Column << "," << p.Row;
        for (int i = 0; i < length; ++i) EXPECT_EQ(pc.Attr(p.Column + i, p.Row), p.Colour) << p.Column + i;
    }
}

// Right panel positions are relative to (39, 12), left panel ones to (12, 10).
Piece Right(int column, int row, std::string text, std::uint8_t colour) {
    // Both windows count from 1, so the offset is the corner less one: (14, 5) on the right is
    // (52, 16) on the screen, and (1, 14) on the left is (12, 23).
    return {column + 38, row + 11, std::move(text), colour};
}
Piece Left(int column, int row, std::string text, std::uint8_t colour) {
    return {column + 11, row + 9, std::move(text), colour};
}

// What the first drawing shows in one language. Texts are kept with their leading and trailing
// blanks, since those cells are compared too; ValueColumn is a panel column, so 22 is screen
// column 60 and 19 is 57. An empty text means the language leaves that place blank.
struct LanguageTexts {
    std::uint8_t Language;
    std::string SoundLabel, On, Off, Name, End, Play, KeyWord;
    int ValueColumn;
};

const LanguageTexts FirstDrawing[] = {
    {1, "  -  Geluid:", "Aan   ", "Uit   ", "  -  Ned.", "   -  Einde ", "   Enter - Spelen ", "Enter", 22},
    {2, "  -  Sonido:", "Sí    ", "No    ", "  -  Esp.", "   -  Fin   ", "   Intro - Jugar  ", "Intro", 22},
    {3, "  -  Sound:", "Yes   ", "No    ", "  -  Eng.", "   -  End   ", "   Enter - Play   ", "Enter", 22},
    {4, "", "Ja    ", "Nein   ", "", "", "", "", 22},
    {5, "  -  Lûd:", "Oan       ", "Ut         ", "  -  Fry.", "   -  Ein   ", "   Enter - Spylje ", "Enter", 19},
    {7, "", "", "", "", "", "", "", 22},
};

using testing_support::Ink;

const std::initializer_list<Ink> Inks = {
    {'r', Colour::Red},     {'R', Colour::LightRed}, {'c', Colour::Cyan},  {'C', Colour::LightCyan},
    {'w', Colour::White},   {'g', Colour::Green},    {'m', Colour::Magenta}, {'k', Colour::Black},
};

// The left panel, (12, 10) to (30, 22): the machine, the addition boxed
// (the key cut the blink short in cyan), and in the corner the black block
// that covers the cursor.
constexpr const char* Machine = R"(
█
      TUMBAROK
    ▄▄▄▄▄▄▄▄▄▄▄
    █  ┌───┐  █
    █  │ + │  █
    █  └───┘  █
    █    -    █
    █         █
    █    x    █
    █         █
    █    :    █
    ██▄      ▄█
    ▀▀▀▀▀▀▀▀▀▀▀)";
// Cell for cell with Machine: the five cyan cells in rows 4 to 6 are panel columns 8 to 12, the
// box at screen columns 19 to 23. Below it only the three cells around each sign are cyan.
constexpr const char* MachineColours = R"(
k..................
RRRRRRRRRRRRRR.....
rrrrrrrrrrrrrrrrrrr
rrrrrrrcccccrrrrrrr
rrrrrrrcccccrrrrrrr
rrrrrrrcccccrrrrrrr
rrrrrrrrcccrrrrrrrr
rrrrrrrrrrrrrrrrrrr
rrrrrrrrcccrrrrrrrr
rrrrrrrrrrrrrrrrrrr
rrrrrrrrcccrrrrrrrr
rrrrrmgrrrrrrcrrrrr
rrrrrrrrrrrrrrrrrrr)";

// Text padded to `width` glyphs.
std::string Padded(const std::string& text, int width, char pad = ' ') {
    // The width is counted in glyphs, and a text that is already wider comes back unchanged, as
    // max keeps the count from going negative.
    return text + std::string(static_cast<std::size_t>(std::max(0, width - Glyphs(text))), pad);
}
// One ink for every glyph of `text`.
std::string Inked(char ink, const std::string& text) {
    return std::string(static_cast<std::size_t>(Glyphs(text)), ink);
}

std::string Picture(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\n" + line;
    return out;
}

// The right panel, (39, 12) to (69, 21): key names light cyan, labels cyan,
// the sound value white, the version red.
void ExpectRightPanel(const testing_support::ScriptedPc& pc, const LanguageTexts& t, std::uint8_t soundOn) {
    const std::string value = soundOn == 1 ? t.On : t.Off;
    // The value must begin at ValueColumn, so key and label are padded to one cell less: in Dutch
    // they are 8 + 12 = 20 cells, padded to 21, with the value at 22. The area helpers take the
    // row before the column, the other way round from Text and Attr.
    testing_support::ExpectArea(pc, Picture({
                                        "",
                                        "",
                                        "",
                                        "      F1  -  Info",
                                        Padded("      F2" + t.SoundLabel, t.ValueColumn - 1) + value,
                                        "      F3" + t.Name,
                                        "      X" + t.End,
                                        "",
                                        "            v2.42",
                                        std::string(31, ' '),  // the panel's width
                                    }),
                                12, 39);
    testing_support::ExpectColours(pc, Picture({
                                           "",
                                           "",
                                           "",
                                           "CCCCCCCCccccccccc",
                                           Padded("CCCCCCCC" + Inked('c', t.SoundLabel), t.ValueColumn - 1, '.') +
                                               Inked('w', value),
                                           "CCCCCCCC" + Inked('c', t.Name),
                                           "CCCCCCC" + Inked('c', t.End),
                                           "",
                                           "rrrrrrrrrrrrrrrrrrr",
                                       }),
                                   Inks, 12, 39);
}

void ExpectPanels(const testing_support::ScriptedPc& pc, const LanguageTexts& t, std::uint8_t soundOn) {
    ExpectRightPanel(pc, t, soundOn);
    // Under the machine the play line, its key word light red; a language
    // without one leaves the row blank.
    testing_support::ExpectArea(pc, std::string(Machine) + "\n" + Padded(t.Play, 19), 10, 12);
    // Three blanks, the five letters of the key word, then the rest: 3 + 5 + 10 = 18 cells. Each
    // play line here has a five-letter key word, Enter or Intro.
    const std::string playColours = t.Play.empty() ? "" : "rrrRRRRRrrrrrrrrrr";
    testing_support::ExpectColours(pc, std::string(MachineColours) + "\n" + playColours, Inks, 10, 12);
}

TEST(MainMenuScreen, PanelTextsPositionsAndColoursPerLanguage) {
    for (std::uint8_t soundOn : {std::uint8_t{1}, std::uint8_t{0}})
        for (const LanguageTexts& t : FirstDrawing) {
            SCOPED_TRACE(std::to_string(t.Language) + (soundOn ? " sound on" : " sound off"));
            MenuRun run(t.Language, soundOn);
            ASSERT_TRUE(run.Run([](auto& pc) { pc.PushKeys({13}); }));
            ExpectPanels(run.pc, t, soundOn);
        }
}

struct SequenceCase {
    const char* Name;
    Keys Script;
    std::uint8_t Key;
    std::uint16_t Mode;
};

// Letters share codes with the extended keys: 'P' is 80 like Down, 'H' 72 like Up, and ';' 59 like
// F1. The key comes back as that code without its zero, so F1 and ';' give the same 59. Moves wrap
// both ways: Up from 1 gives 4, four Downs give 1, and "HH" goes 1, 4, 3.
TEST(MainMenuKeys, KeySequencesGiveKeyAndVariant) {
    const SequenceCase cases[] = {
        {"Enter at once", [](auto& pc) { pc.PushKeys({13}); }, 13, 1},
        {"Down Down Enter", [](auto& pc) { pc.PushExtended(80); pc.PushExtended(80); pc.PushKeys({13}); }, 13, 3},
        {"Up from the first", [](auto& pc) { pc.PushExtended(72); pc.PushKeys({13}); }, 13, 4},
        {"Down four times wraps", [](auto& pc) { for (int i = 0; i < 4; ++i) pc.PushExtended(80); pc.PushKeys({13}); }, 13, 1},
        {"P acts as Down", [](auto& pc) { pc.PushText("P"); pc.PushKeys({13}); }, 13, 2},
        {"H acts as Up", [](auto& pc) { pc.PushText("HH"); pc.PushKeys({13}); }, 13, 3},
        {"digit 1", [](auto& pc) { pc.PushText("1"); }, '1', 1},
        {"digit 4", [](auto& pc) { pc.PushText("4"); }, '4', 4},
        {"F1", [](auto& pc) { pc.PushExtended(59); }, 59, 1},
        {"semicolon acts as F1", [](auto& pc) { pc.PushText(";"); }, 59, 1},
        {"X", [](auto& pc) { pc.PushText("X"); }, 'X', 1},
        {"x after Down", [](auto& pc) { pc.PushExtended(80); pc.PushText("x"); }, 'x', 2},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MenuRun run(console::lang::English);
        ASSERT_TRUE(run.Run(c.Script));
        EXPECT_EQ(run.key, c.Key);
        EXPECT_EQ(run.mode, c.Mode);
        EXPECT_EQ(run.pc.KeysLeft(), 0u);
        EXPECT_FALSE(LanguageFileWritten());
    }
}

// Where the box of variant k stands (rows 2k + 2 to 2k + 4 of the left panel).
void ExpectBoxAt(const testing_support::ScriptedPc& pc, int k, const char* sign) {
    // The panel's row 1 is screen row 10, so panel row 2k + 2 is 9 + 2k + 2: the box of variant 1
    // starts on row 13, that of variant 3 on row 17, with the sign one row below.
    const int row = 9 + 2 * k + 2;
    EXPECT_EQ(pc.Text(19, row, 5), "┌───┐");
    EXPECT_EQ(pc.Text(19, row + 1, 5), std::string("│ ") + sign + " │");
    EXPECT_EQ(pc.Text(19, row + 2, 5), "└───┘");
    EXPECT_EQ(pc.Attr(19, row), Colour::Cyan);
}

TEST(MainMenuKeys, DigitLeavesAtOnceWithoutMovingTheBox) {
    MenuRun run(console::lang::Dutch);
    ASSERT_TRUE(run.Run([](auto& pc) { pc.PushText("3"); }));
    EXPECT_EQ(run.key, '3');
    EXPECT_EQ(run.mode, 3);
    // The digit sets only the result: the box is still round the plus sign, and the third sign on
    // row 18 has no box.
    ExpectBoxAt(run.pc, 1, "+");
    EXPECT_EQ(run.pc.Text(19, 18, 5), "  x  ");
}

TEST(MainMenuKeys, MovingUnmarksTheOldVariant) {
    MenuRun run(console::lang::Dutch);
    ASSERT_TRUE(run.Run([](auto& pc) { pc.PushExtended(80); pc.PushExtended(80); pc.PushKeys({13}); }));
    // Neighbouring boxes share a row: 13 to 15, 15 to 17, 17 to 19. The old box has to be wiped
    // before the new one is drawn, or the wipe would take the new top edge on row 17, which this
    // check would catch.
    ExpectBoxAt(run.pc, 3, "x");
    // Addition and subtraction are unmarked: blanks around their signs.
    EXPECT_EQ(run.pc.Text(19, 13, 5), "     ");
    EXPECT_EQ(run.pc.Text(19, 14, 5), "  +  ");
    EXPECT_EQ(run.pc.Text(19, 16, 5), "  -  ");
    EXPECT_EQ(run.pc.Attr(21, 14), Colour::Cyan);
}

// The screen cell by cell, characters and colours.
std::vector<std::uint8_t> Cells(const testing_support::ScriptedPc& pc) {
    std::vector<std::uint8_t> cells;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            cells.push_back(pc.Char(column, row));
            cells.push_back(pc.Attr(column, row));
        }
    return cells;
}

std::vector<std::uint16_t> Hz(const std::vector<testing_support::ToneEvent>& tones) {
    std::vector<std::uint16_t> out;
    for (const auto& t : tones) out.push_back(t.Hz);
    return out;
}

TEST(MainMenuKeys, UnlistedKeysChangeNothing) {
    MenuRun plain(console::lang::Dutch);
    ASSERT_TRUE(plain.Run([](auto& pc) { pc.PushKeys({13}); }));

    MenuRun run(console::lang::Dutch);
    ASSERT_TRUE(run.Run([](auto& pc) {
        // Esc, small letters and 5 are not menu keys: 'h' and 'p' differ from the 'H' and 'P' that
        // act as arrows. The 13 after a zero still counts as Enter and ends the run.
        pc.PushKeys({27});
        pc.PushText("hp5");
        pc.PushKeys({0, 13});
    }));
    EXPECT_EQ(run.key, 13);
    EXPECT_EQ(run.mode, 1);
    EXPECT_EQ(run.state.SoundOn, 1);
    EXPECT_EQ(run.state.Language, 1);
    EXPECT_EQ(run.state.QuitRequested, 0);
    EXPECT_EQ(Cells(run.pc), Cells(plain.pc));
    EXPECT_EQ(Hz(run.pc.Tones()), Hz(plain.pc.Tones()));
    EXPECT_FALSE(LanguageFileWritten());
}

struct SoundSwitchCase {
    std::uint8_t Language;
    const char* Off;
    const char* On;
    int Column;  // absolute
};

TEST(MainMenuSound, F2SwitchesOffSilentlyAndOnWithTwoTones) {
    const SoundSwitchCase cases[] = {
        {1, "Uit    ", "Aan   ", 60},
        {2, "No     ", "Sí    ", 60},
        {3, "No     ", "Yes   ", 60},
        {4, "Nein   ", "Ja    ", 60},
        {5, "Ut         ", "Oan        ", 57},
    };
    for (const SoundSwitchCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Language));
        MenuRun run(c.Language);
        // Off: F2 then X.
        ASSERT_TRUE(run.Run([](auto& pc) { pc.PushExtended(60); pc.PushText("X"); }));
        EXPECT_EQ(run.state.SoundOn, 0);
        ExpectPieces(run.pc, {{c.Column, 16, c.Off, Colour::White}});

        // On again, from the first drawing with sound off: "<" acts as F2.
        MenuRun again(c.Language, 0);
        ASSERT_TRUE(again.Run([](auto& pc) { pc.PushText("<X"); }));
        EXPECT_EQ(again.state.SoundOn, 1);
        ExpectPieces(again.pc, {{c.Column, 16, c.On, Colour::White}});
        // Silent animation (the speaker only turned off), then the switch-on tones.
        const auto& tones = again.pc.Tones();
        ASSERT_EQ(Hz(tones), (std::vector<std::uint16_t>{0, 0, 600, 900, 0}));
        EXPECT_NEAR(tones[3].AtMs - tones[2].AtMs, 3, 0.5);
        EXPECT_NEAR(tones[4].AtMs - tones[3].AtMs, 3, 0.5);
    }
}

TEST(MainMenuSound, F2WithSoundOnMakesNoTone) {
    MenuRun run(console::lang::Dutch);
    ASSERT_TRUE(run.Run([](auto& pc) { pc.PushKeys({13}); }));
    const std::size_t animation = run.pc.Tones().size();
    MenuRun off(console::lang::Dutch);
    ASSERT_TRUE(off.Run([](auto& pc) { pc.PushExtended(60); pc.PushKeys({13}); }));
    EXPECT_EQ(off.pc.Tones().size(), animation);
}

// Texts as F3 redraws them, which differ from the first drawing: SoundLabel and End hold the bare
// word without the leading dash, and start at panel column 14.
struct SwitchedTexts {
    std::uint8_t From, To;
    std::string SoundLabel, Value, Name, End, Play, KeyWord;
    int ValueColumn;
};

TEST(MainMenuLanguage, F3DrawsTheNextLanguageAndPlaysItsTones) {
    // The order is 1, 2, 3, 5 and back to 1; German, 4, is passed over but moves on to 5 when the
    // menu starts in it.
    const SwitchedTexts cases[] = {
        {1, 2, "Sonido:   ", "Sí    ", "  -  Esp.", "Fin   ", "   Intro - Jugar ", "Intro", 22},
        {2, 3, "Sound:    ", "Yes   ", "  -  Eng.", "End   ", "   Enter - Play  ", "Enter", 22},
        {3, 5, "Lûd:        ", "Oan       ", "  -  Fry.", "Ein   ", "   Enter - Spylje ", "Enter", 19},
        {4, 5, "Lûd:        ", "Oan       ", "  -  Fry.", "Ein   ", "   Enter - Spylje ", "Enter", 19},
        {5, 1, "Geluid:   ", "Aan   ", "  -  Ned.", "Einde ", "   Enter - Spelen", "Enter", 22},
    };
    for (const SwitchedTexts& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.From));
        MenuRun run(c.From);
        ASSERT_TRUE(run.Run([](auto& pc) { pc.PushExtended(61); pc.PushText("X"); }));
        EXPECT_EQ(run.state.Language, c.To);
        EXPECT_EQ(run.key, 'X');
        // substr counts bytes. Five bytes of "Lûd:" are its 4 glyphs and nothing is split; the
        // play texts are plain ASCII, so the key word in cells 4 to 8 leaves substr(8) for cell 9
        // on.
        ExpectPieces(run.pc, {
                                 Right(1, 4, "      F1", Colour::LightCyan),
                                 Right(14, 5, c.SoundLabel.substr(0, 5), Colour::Cyan),
                                 Right(c.ValueColumn, 5, c.Value, Colour::White),
                                 Right(1, 6, "      F3", Colour::LightCyan),
                                 Right(9, 6, c.Name, Colour::Cyan),
                                 Right(14, 7, c.End, Colour::Cyan),
                                 Left(1, 14, c.Play.substr(0, 3), Colour::Red),
                                 Left(4, 14, c.KeyWord, Colour::LightRed),
                                 Left(9, 14, c.Play.substr(8), Colour::Red),
                             });
        const auto& tones = run.pc.Tones();
        ASSERT_GE(tones.size(), 4u);
        const std::vector<testing_support::ToneEvent> last(tones.end() - 4, tones.end());
        EXPECT_EQ(Hz(last), (std::vector<std::uint16_t>{700, 750, 1000, 0}));
        EXPECT_NEAR(last[3].AtMs - last[0].AtMs, 9, 1);
        ASSERT_TRUE(LanguageFileWritten());
        EXPECT_EQ(testing_support::TempFolder::ReadBytes("tumblang.dat"), std::vector<std::uint8_t>{c.To});
    }
}

TEST(MainMenuLanguage, GermanSwitchesToFrisianWithAllItsTexts) {
    MenuRun run(console::lang::German);
    ASSERT_TRUE(run.Run([](auto& pc) { pc.PushText("=X"); }));  // "=" acts as F3
    EXPECT_EQ(run.state.Language, console::lang::Frisian);
    // Full 31-cell rows show what is not drawn: F3 writes the bare sound and end words, so the
    // dash that the German first drawing lacks stays missing, while the F3 row brings its own.
    EXPECT_EQ(run.pc.Text(39, 16, 31), "      F2     Lûd: Oan          ");
    EXPECT_EQ(run.pc.Text(39, 17, 31), "      F3  -  Fry.              ");
    EXPECT_EQ(run.pc.Text(39, 18, 31), "      X      Ein               ");
    EXPECT_EQ(run.pc.Text(12, 23, 19), "   Enter - Spylje  ");
}

TEST(MainMenuLanguage, CyclingBackWritesNothing) {
    MenuRun run(console::lang::Dutch);
    ASSERT_TRUE(run.Run([](auto& pc) {
        // From Dutch, four steps go 2, 3, 5 and 1. The language on leaving equals the one on
        // entry, held in MenuEntryLanguage, so no file appears.
        for (int i = 0; i < 4; ++i) pc.PushExtended(61);
        pc.PushText("X");
    }));
    EXPECT_EQ(run.state.Language, console::lang::Dutch);
    EXPECT_EQ(run.state.MenuEntryLanguage, console::lang::Dutch);
    EXPECT_FALSE(LanguageFileWritten());
}

TEST(MainMenuLanguage, FileFollowsTheLanguageOnLeaving) {
    MenuRun run(console::lang::Dutch);
    // The old file is longer than the new one, so the check that only {2} remains shows it is
    // replaced, not overwritten in its first byte.
    testing_support::TempFolder::WriteBytes("tumblang.dat", {1, 9, 9});
    ASSERT_TRUE(run.Run([](auto& pc) { pc.PushExtended(61); pc.PushText("X"); }));
    EXPECT_EQ(run.key, 'X');
    EXPECT_EQ(testing_support::TempFolder::ReadBytes("tumblang.dat"), std::vector<std::uint8_t>{2});
}

// The build-up tones, one per listed column, then the panel run and the bar.
const std::vector<std::uint16_t> AnimationTones = {
    98,  110, 122, 130, 143, 158, 176, 188, 207, 228, 243, 264, 289, 310, 324, 344, 364, 374, 394, 414, 434, 444, 434,
    98,  110, 122, 130, 143, 158, 176, 189,                                      // right panel
    98,  98,  110, 110, 122, 122, 130, 130, 143, 143, 158, 176, 176, 189, 0, 0,  // bar, speaker off twice
};

TEST(MainMenuAnimation, ToneTableAndWaits) {
    MenuRun run(console::lang::English);
    ASSERT_TRUE(run.Run([](auto& pc) { pc.PushKeys({13}); }));
    // Each build-up tone is started for every row of its column.
    std::vector<std::uint16_t> distinct;
    std::vector<int> repeats;
    const auto& tones = run.pc.Tones();
    for (std::size_t i = 0; i < tones.size(); ++i) {
        // Repeats are folded only in the build-up, the first 23 x 25 = 575 tones; neighbouring
        // columns there differ in pitch, so one group is one column. The bar's pairs, such as 98,
        // 98, come later and must stay as two entries.
        if (i < 23 * 25 && i > 0 && tones[i].Hz == tones[i - 1].Hz) {
            ++repeats.back();
            continue;
        }
        distinct.push_back(tones[i].Hz);
        repeats.push_back(1);
    }
    EXPECT_EQ(distinct, AnimationTones);
    for (std::size_t i = 0; i < 23; ++i) EXPECT_EQ(repeats[i], 25) << i;
    // The column 4 tone starts after the waits of column 2 (25 ms).
    EXPECT_NEAR(tones[25].AtMs - tones[0].AtMs, 25, 1);
    // 40 even columns x 25 waits of 1 ms, and 22 waits of 20 ms.
    EXPECT_EQ(run.pc.DelayCalls(), 1000u + 22u);

    MenuRun silent(console::lang::English, 0);
    ASSERT_TRUE(silent.Run([](auto& pc) { pc.PushKeys({13}); }));
    EXPECT_TRUE(Hz(silent.pc.Tones()) == (std::vector<std::uint16_t>{0, 0}));
    EXPECT_EQ(silent.pc.DelayCalls(), 1000u + 22u);
    EXPECT_NEAR(silent.pc.NowMs(), run.pc.NowMs(), 1);
}

// The banner's letters white on the red wall, the wall black on red.
constexpr std::uint8_t Letter = Colour::White | Colour::Red << 4;
// Shifting comes before the or, so the background lands in the high four bits: 0 | 4 << 4 is 0x40,
// and white letters are 0x4F.
constexpr std::uint8_t Wall = Colour::Black | Colour::Red << 4;

// The banner line of a row, from the letters' column on (space = none).
std::uint8_t BannerAt(int column, int row) {
    // Five banner lines stand on rows 3 to 7, so row 3 is index 0 and column 2 is the first
    // character. The test comes first because a smaller number would wrap in the casts below.
    if (row < 3 || row > 7 || column < 2) return ' ';
    const platform::PcText line = game::banner::MenuBanner[static_cast<std::size_t>(row - 3)];
    const auto i = static_cast<std::size_t>(column - 2);
    return i < line.size() ? platform::PcAt(line, i) : std::uint8_t{' '};
}

TEST(MainMenuBanner, BuiltUpWhiteOnTheRedWall) {
    MenuRun run(console::lang::English);
    ASSERT_TRUE(run.Run([](auto& pc) { pc.PushKeys({13}); }));
    for (int row = 1; row <= 9; ++row)
        for (int column = 1; column <= 80; ++column) {
            const std::uint8_t letter = BannerAt(column, row);
            if (letter != ' ') {
                EXPECT_EQ(run.pc.Char(column, row), letter) << column << "," << row;
                EXPECT_EQ(run.pc.Attr(column, row), Letter) << column << "," << row;
            } else {
                EXPECT_EQ(run.pc.Attr(column, row), Wall) << column << "," << row;
                // A blank in the banner is not drawn: the wall shows through, so the cell must
                // hold some wall character, not a blank.
                EXPECT_NE(run.pc.Char(column, row), ' ') << column << "," << row;
            }
        }
    const std::string lineA = [] {
        std::string s;
        // 19 groups of 4 are 76 cells; the four added below make 80, ending in a line on row 1 and
        // in a blank on row 25.
        for (int i = 0; i < 19; ++i) s += "─┴─┬";
        return s;
    }();
    EXPECT_EQ(run.pc.RowText(1), lineA + "─┴──");
    EXPECT_EQ(run.pc.Text(1, 25, 80), lineA + "─┴─ ");
}

TEST(MainMenuBanner, DrawnStraightWhenTheScreenDoesNotReadBack) {
    MenuRun run(console::lang::English, 1, 1);
    ASSERT_TRUE(run.Run([](auto& pc) { pc.PushKeys({13}); }));
    for (int row = 3; row <= 7; ++row) {
        const platform::PcText direct =
            game::banner::DirectLine(game::banner::MenuBanner[static_cast<std::size_t>(row - 3)], 5);
        for (int column = 1; column <= 80; ++column) {
            // The direct line starts at column 7, five to the right of BannerAt's first column,
            // and 5 is what DirectLine is given. Columns 1 to 6 give a negative index, which the
            // signed comparison sends to the wall branch.
            const int i = column - 7;
            if (i >= 0 && i < static_cast<int>(direct.size())) {
                // Letters, and blanks between them, white on red.
                EXPECT_EQ(run.pc.Char(column, row), platform::PcAt(direct, static_cast<std::size_t>(i)));
                EXPECT_EQ(run.pc.Attr(column, row), Letter) << column << "," << row;
            } else {
                EXPECT_EQ(run.pc.Attr(column, row), Wall) << column << "," << row;
            }
        }
    }
    // The rest of the wall is untouched by what the buffer gave back.
    for (int row : {1, 2, 8, 9})
        for (int column = 1; column <= 80; ++column) EXPECT_EQ(run.pc.Attr(column, row), Wall);
}

TEST(MainMenuTiming, FirstKeyIsReadAboutOneAndAHalfSecondsIn) {
    MenuRun run(console::lang::English);
    ASSERT_TRUE(run.Run([](auto& pc) { pc.PushKeys({13}); }));
    // 1000 ms of build-up, 22 x 20 ms, and one blink cut short.
    EXPECT_GT(run.pc.NowMs(), 1440);
    EXPECT_LT(run.pc.NowMs(), 1460);
}

}  // namespace
