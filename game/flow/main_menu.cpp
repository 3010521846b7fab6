// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/flow/main_menu.hpp"

#include "console/draw.hpp"
#include "console/language_file.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "game/flow/banner.hpp"

namespace game {

namespace {

using namespace platform::literals;
using console::ParkCursor;
using console::Texts;
using console::WriteAt;

// --- texts of the first drawing -------------------------------------------
constexpr Texts SoundLabel{
    "  -  Geluid:        "_pc, "  -  Sonido:        "_pc, "  -  Sound:         "_pc, {}, "  -  Lûd:           "_pc};
// The Frisian value is longer because it starts at column 19 instead of 22. Its blanks reach past
// column 27 and so cover the value of the language shown before it.
constexpr Texts SoundOnValue{"Aan   "_pc, "Sí    "_pc, "Yes   "_pc, "Ja    "_pc, "Oan       "_pc};
constexpr Texts SoundOffValue{"Uit   "_pc, "No    "_pc, "No    "_pc, "Nein   "_pc, "Ut         "_pc};
constexpr Texts LanguageName{"  -  Ned."_pc, "  -  Esp."_pc, "  -  Eng."_pc, {}, "  -  Fry."_pc};
// Begins with one blank more than the other labels because the key text before it, X, is one
// character shorter than F1. The words then line up at column 14.
constexpr Texts EndLabel{"   -  Einde "_pc, "   -  Fin   "_pc, "   -  End   "_pc, {}, "   -  Ein   "_pc};
constexpr Texts PlayLine{
    "   Enter - Spelen "_pc, "   Intro - Jugar  "_pc, "   Enter - Play   "_pc, {}, "   Enter - Spylje "_pc};
// Printed in a brighter colour at column 4, exactly over the same word in PlayLine, so both must
// name the key alike.
constexpr Texts PlayKeyWord{"Enter"_pc, "Intro"_pc, "Enter"_pc, {}, "Enter"_pc};

// --- texts of the F3 handler ------------------------------------------------
constexpr Texts SwitchedSoundLabel{"Geluid:   "_pc, "Sonido:   "_pc, "Sound:    "_pc, {}, "Lûd:        "_pc};
constexpr Texts SwitchedEndLabel{"Einde "_pc, "Fin   "_pc, "End   "_pc, {}, "Ein   "_pc};
constexpr Texts SwitchedPlayLine{
    "   Enter - Spelen"_pc, "   Intro - Jugar "_pc, "   Enter - Play  "_pc, {}, "   Enter - Spylje "_pc};

// --- texts of the F2 handler ------------------------------------------------
// German has none of its own; it shows the value of the first drawing so the
// screen does not keep showing the old setting.
constexpr Texts SwitchedOffValue{"Uit    "_pc, "No     "_pc, "No     "_pc, "Nein   "_pc, "Ut         "_pc};
// Padded so that it also covers the off value it replaces.
constexpr Texts SwitchedOnValue{"Aan   "_pc, "Sí    "_pc, "Yes   "_pc, "Ja    "_pc, "Oan        "_pc};

// --- tones ------------------------------------------------------------------
struct ColumnTone {
    int Column;
    std::uint16_t Hz;
};
// Just the listed columns start a tone. For the others BuildUpTone gives 0 and no new tone is
// started.
constexpr ColumnTone BuildUpTones[] = {
    {1, 98},   {4, 110},  {8, 122},  {12, 130}, {14, 143}, {16, 158}, {20, 176}, {24, 188},
    {26, 207}, {30, 228}, {34, 243}, {38, 264}, {42, 289}, {46, 310}, {50, 324}, {54, 344},
    {58, 364}, {62, 374}, {66, 394}, {70, 414}, {74, 434}, {78, 444}, {80, 434},
};
constexpr std::uint16_t PanelTones[] = {98, 110, 122, 130, 143, 158, 176, 189};
// One per bar row, rows 10 to 23.
constexpr std::uint16_t BarTones[] = {98, 98, 110, 110, 122, 122, 130, 130, 143, 143, 158, 176, 176, 189};

// --- the machine and its signs ---------------------------------------------
constexpr platform::PcText Machine[] = {
    "    ▄▄▄▄▄▄▄▄▄▄▄    "_pc, "    █  ┌───┐  █    "_pc, "    █  │ + │  █    "_pc, "    █  └───┘  █    "_pc,
    "    █         █    "_pc, "    █         █    "_pc, "    █         █    "_pc, "    █         █    "_pc,
    "    █         █    "_pc, "    █         █    "_pc, "    ▀▀▀▀▀▀▀▀▀▀▀    "_pc,
};
// The 11 machine lines take rows 3 to 13 of the left panel, which leaves row 14 for the play line.
// The sign rows, 2 * mode + 3, are counted to fit this top row.
constexpr int MachineTop = 3;
// Index 0 is a filler so that the modes 1 to 4 can be used as indexes directly. The tables below
// do the same.
constexpr platform::PcText Signs[5] = {{}, " + "_pc, " - "_pc, " x "_pc, " : "_pc};
// Five wide, to blank the sides of the selection box as well. Written at column 8 they put the
// sign in column 10, the same cell as the three-wide signs written at column 9.
constexpr platform::PcText UnmarkedSigns[5] = {{}, "  +  "_pc, "  -  "_pc, "  x  "_pc, "  :  "_pc};
// Wraps around: above mode 1 comes 4, above 4 comes 3. ModeBelow is its exact reverse.
constexpr std::uint16_t ModeAbove[5] = {0, 4, 1, 2, 3};
constexpr std::uint16_t ModeBelow[5] = {0, 2, 3, 4, 1};

// --- keys -------------------------------------------------------------------
enum class Action { Leave, LeaveWithMode, ToggleSound, NextLanguage, MoveUp, MoveDown };
struct KeyAction {
    std::uint8_t Code;
    Action What;
};
// Codes are read one at a time, so the 0 of an extended key is just another
// unlisted code, and ";" "<" "=" "H" "P" act as F1 F2 F3 Up Down.
constexpr KeyAction Dispatch[] = {
    {Key::Enter, Action::Leave},        {'1', Action::LeaveWithMode}, {'2', Action::LeaveWithMode},
    {'3', Action::LeaveWithMode},       {'4', Action::LeaveWithMode}, {Key::F1, Action::Leave},
    {Key::F2, Action::ToggleSound},     {Key::F3, Action::NextLanguage}, {Key::Up, Action::MoveUp},
    {Key::Down, Action::MoveDown},      {'X', Action::Leave},         {'x', Action::Leave},
};

// Sets a window of 19 columns and 15 rows. Positions in the left-panel code count from its corner,
// so this must be called after anything that changed the window.
void LeftPanel(console::Io& io) { io.con.Window(12, 10, 30, 24); }
void RightPanel(console::Io& io) { io.con.Window(39, 12, 69, 21); }

int ValueColumn(std::uint8_t language) { return language == console::lang::Frisian ? 19 : 22; }

std::uint16_t BuildUpTone(int column) {
    for (const ColumnTone& t : BuildUpTones)
        if (t.Column == column) return t.Hz;
    return 0;
}

// Works from the snapshot, so ReadBack must have filled it first. The pause on even columns alone
// halves the number of waits.
void BuildUpBanner(console::Io& io, const ProgramState& state) {
    io.con.TextColor(Colour::White);
    console::BuildUpBlocks(io, state.ScreenSnapshot, 1, 25, [](int, int) {}, [&](int column, int) {
        if (const std::uint16_t hz = BuildUpTone(column); hz != 0) console::Tone(io, hz);
        if (column % 2 == 0) console::TimedWait(io, 1);
    });
}

// Expects the right panel to be the active window with its background already set. Any soundOn
// other than 1 counts as off.
void DrawSoundValue(console::Io& io, std::uint8_t language, std::uint8_t soundOn, const Texts& on,
                    const Texts& off) {
    io.con.TextColor(Colour::White);
    WriteAt(io, ValueColumn(language), 5, soundOn == 1 ? on.For(language) : off.For(language));
}

void DrawRightPanelTexts(console::Io& io, const ProgramState& state) {
    const std::uint8_t language = state.Language;
    io.con.TextBackground(Colour::Black);
    const platform::PcText keys[] = {"      F1"_pc, "      F2"_pc, "      F3"_pc, "      X"_pc};
    const platform::PcText labels[] = {"  -  Info"_pc, SoundLabel.For(language), LanguageName.For(language),
                                       EndLabel.For(language)};
    // Each label continues at the cursor behind its key. The sound value has to follow this loop,
    // because the blanks that end the sound label run across its column.
    for (int i = 0; i < 4; ++i) {
        io.con.TextColor(Colour::LightCyan);
        WriteAt(io, 1, 4 + i, keys[i]);
        io.con.TextColor(Colour::Cyan);
        io.con.Write(labels[i]);
    }
    DrawSoundValue(io, language, state.SoundOn, SoundOnValue, SoundOffValue);
    io.con.TextColor(Colour::Red);
    WriteAt(io, 1, 9, "            v2.42  "_pc);
}

// Moves a one-row blue bar down the left panel from row 11 to row 24. Each step makes the bar's
// old row the window and clears it, then does the same with the next row in blue, so clearing
// never touches more than one row. It leaves the window on the last row; DrawLeftPanel sets the
// panel again.
void SlideBar(console::Io& io) {
    for (int i = 10; i <= 23; ++i) {
        // Rows 10 to 23 give indexes 0 to 13, one for each of the 14 tones.
        console::Tone(io, BarTones[i - 10]);
        console::TimedWait(io, 20);
        io.con.Window(12, i, 30, i);
        io.con.TextBackground(Colour::Black);
        io.con.ClrScr();
        io.con.Window(12, i + 1, 30, i + 1);
        io.con.TextBackground(Colour::Blue);
        io.con.TextColor(Colour::White);
        io.con.ClrScr();
        io.con.Write("      TUMBAROK "_pc);
        io.con.GotoXY(1, 1);
        console::CoverCursor(io, Colour::Blue, Colour::White);
    }
    io.pc.NoSound();
}

void WriteSingle(console::Io& io, int column, int row, int colour, platform::PcText glyph) {
    io.con.TextColor(colour);
    WriteAt(io, column, row, glyph);
}

void DrawLeftPanel(console::Io& io, std::uint8_t language) {
    LeftPanel(io);
    io.con.TextBackground(Colour::Black);
    io.con.ClrScr();
    io.con.TextColor(Colour::LightRed);
    WriteAt(io, 1, 2, "      TUMBAROK"_pc);
    io.con.TextColor(Colour::Red);
    // The machine goes first and the signs, the play line and the small blocks are written over or
    // below it. Its picture already contains the box around the plus sign, the mode the menu
    // starts with.
    for (int i = 0; i < static_cast<int>(std::size(Machine)); ++i) WriteAt(io, 1, MachineTop + i, Machine[i]);
    io.con.TextColor(Colour::Red);
    WriteAt(io, 1, 14, PlayLine.For(language));
    io.con.TextColor(Colour::LightRed);
    WriteAt(io, 4, 14, PlayKeyWord.For(language));
    io.con.TextColor(Colour::Cyan);
    io.con.TextBackground(Colour::Black);
    // Mode 1 lands on row 5 and mode 4 on row 11. Two rows per sign leave room for the box edges
    // between them.
    for (int k = 1; k <= 4; ++k) WriteAt(io, 9, 2 * k + 3, Signs[k]);
    // These three cells lie inside the machine but outside columns 8 to 12, so drawing and wiping
    // the selection box does not touch them.
    WriteSingle(io, 7, 12, Colour::Green, "▄"_pc);
    WriteSingle(io, 14, 12, Colour::Cyan, "▄"_pc);
    WriteSingle(io, 6, 12, Colour::Magenta, "█"_pc);
    io.pc.NoSound();
}

// Uses the colours the caller has set. For mode 2 the sign is on row 7 and the box takes rows 6 to
// 8. Row 6 is also the bottom edge of the box of mode 1, so the old box must be wiped before a new
// one is drawn.
void DrawBox(console::Io& io, std::uint16_t mode) {
    const int s = 2 * mode + 3;
    WriteAt(io, 8, s - 1, "┌───┐"_pc);
    io.con.GotoXY(8, s);
    io.con.Write("│ "_pc);
    io.con.Write(platform::PcAt(Signs[mode], 1));
    io.con.Write(" │"_pc);
    WriteAt(io, 8, s + 1, "└───┘"_pc);
}

void Unmark(console::Io& io, std::uint16_t mode) {
    const int s = 2 * mode + 3;
    io.con.TextColor(Colour::Cyan);
    io.con.TextBackground(Colour::Black);
    WriteAt(io, 8, s - 1, "     "_pc);
    WriteAt(io, 8, s, UnmarkedSigns[mode]);
    WriteAt(io, 8, s + 1, "     "_pc);
    ParkCursor(io);
}

// One blink, light grey then cyan; both halves end early on a waiting key.
void BlinkBox(console::Io& io, std::uint16_t mode) {
    const int s = 2 * mode + 3;
    io.con.TextBackground(Colour::Black);
    io.con.TextColor(Colour::LightGrey);
    DrawBox(io, mode);
    // The sign is first drawn in the box colour and then written again brighter, with light cyan
    // for multiplication and white for the rest.
    io.con.TextColor(mode == mode::Multiplication ? Colour::LightCyan : Colour::White);
    io.con.GotoXY(10, s);
    io.con.Write(platform::PcAt(Signs[mode], 1));
    ParkCursor(io);
    console::TimedWaitOrKey(io, 76);
    io.con.TextColor(Colour::Cyan);
    io.con.TextBackground(Colour::Black);
    DrawBox(io, mode);
    ParkCursor(io);
    console::TimedWaitOrKey(io, 76);
}

void ToggleSound(console::Io& io, ProgramState& state) {
    RightPanel(io);
    io.con.TextBackground(Colour::Black);
    io.con.TextColor(Colour::White);
    const std::uint8_t language = state.Language;
    // Switching off returns without a sound; switching on plays two rising tones as a
    // confirmation. The right panel stays the active window either way.
    if (state.SoundOn == 1) {
        state.SoundOn = 0;
        WriteAt(io, ValueColumn(language), 5, SwitchedOffValue.For(language));
        ParkCursor(io);
        return;
    }
    state.SoundOn = 1;
    WriteAt(io, ValueColumn(language), 5, SwitchedOnValue.For(language));
    ParkCursor(io);
    console::Tone(io, 600);
    console::TimedWait(io, 3);
    console::Tone(io, 900);
    io.pc.Delay(3);
    io.pc.NoSound();
}

void NextLanguage(console::Io& io, ProgramState& state) {
    std::uint8_t language = static_cast<std::uint8_t>(state.Language + 1);
    // German is reached only through the language file.
    if (language == console::lang::German) language = console::lang::Frisian;
    // Frisian plus one gives 6, which wraps to Dutch. Together with the line above, the round is
    // Dutch, Spanish, English, Frisian and back.
    if (language == 6) language = console::lang::Dutch;
    state.Language = language;

    io.con.TextBackground(Colour::Black);
    RightPanel(io);
    io.con.TextColor(Colour::Cyan);
    // Must come before the sound value. Its trailing blanks clear the value Frisian shows from
    // column 19, but they also reach column 22, where the other languages have theirs.
    WriteAt(io, 14, 5, SwitchedSoundLabel.For(language));
    DrawSoundValue(io, language, state.SoundOn, SoundOnValue, SoundOffValue);
    io.con.TextColor(Colour::LightCyan);
    // Written again mainly to bring the cursor to the place where the language name continues.
    WriteAt(io, 1, 6, "      F3"_pc);
    io.con.TextColor(Colour::Cyan);
    io.con.Write(LanguageName.For(language));
    io.con.TextColor(Colour::Cyan);
    WriteAt(io, 14, 7, SwitchedEndLabel.For(language));
    // The play line belongs to the other panel, so the window changes here and the position below
    // counts from the left panel's corner.
    LeftPanel(io);
    io.con.TextColor(Colour::Red);
    WriteAt(io, 1, 14, SwitchedPlayLine.For(language));
    io.con.TextColor(Colour::LightRed);
    WriteAt(io, 4, 14, language == console::lang::Spanish ? "Intro"_pc : "Enter"_pc);
    ParkCursor(io);
    console::Tone(io, 700);
    console::TimedWait(io, 3);
    console::Tone(io, 750);
    console::TimedWait(io, 3);
    console::Tone(io, 1000);
    io.pc.Delay(3);
    io.pc.NoSound();
}

const KeyAction* FindAction(std::uint8_t code) {
    for (const KeyAction& entry : Dispatch)
        if (entry.Code == code) return &entry;
    // The leading 0 of an extended key ends here too. The menu ignores it and reads the real code
    // on its next round.
    return nullptr;
}

}  // namespace

// Builds the menu screen step by step, then blinks the selected sign until a key leaves. The
// caller gets that key in key and the selected variant, 1 to 4, in mode. Sound and language
// changes go straight into state, so they hold at once.
void MainMenu(console::Io& io, ProgramState& state, std::uint8_t& key, std::uint16_t& mode) {
    platform::TextConsole& con = io.con;
    state.MenuEntryLanguage = state.Language;

    // Written black on black, to be read back and built up column by column.
    console::ClearForReadBack(io);
    console::WriteLines(io, 2, 3, banner::MenuBanner);
    // Must happen before the brick wall is drawn over the banner, since the snapshot is taken from
    // the screen.
    console::ReadBack(io, state.ScreenSnapshot, 1, 25);

    console::DrawBrickWall(io);

    BuildUpBanner(io, state);
    if (state.ScreenReadBackFailed == 1) {
        con.TextColor(Colour::White);
        // Without a snapshot the banner is written directly. The lines lose their 5 leading
        // blanks, so they start at column 2 + 5 = 7, and they do not overwrite the wall with
        // blanks.
        for (std::size_t i = 0; i < banner::MenuBanner.size(); ++i)
            WriteAt(io, 7, 3 + static_cast<int>(i),
                    banner::DirectLine(banner::MenuBanner[i], banner::MenuBannerIndent));
    }

    RightPanel(io);
    con.TextBackground(Colour::Black);
    con.ClrScr();
    for (std::uint16_t hz : PanelTones) {
        console::Tone(io, hz);
        console::TimedWait(io, 20);
    }
    DrawRightPanelTexts(io, state);

    SlideBar(io);
    DrawLeftPanel(io, state.Language);

    // Whatever mode the caller passed in is replaced; the first selection is addition, matching
    // the box in the machine picture.
    mode = mode::Addition;
    for (;;) {
        io.pc.Showing(platform::ScreenKind::Menu, state.Language);  // F3 may have changed it
        // Needed on every round, because ToggleSound leaves the right panel active and the box
        // would be drawn there.
        LeftPanel(io);
        // Blinks at least once after each key, so a newly selected sign is shown even when more
        // keys are waiting.
        do {
            BlinkBox(io, mode);
        } while (!io.pc.KeyPressed());

        const std::uint8_t code = io.pc.ReadKey();
        const KeyAction* entry = FindAction(code);
        if (entry == nullptr) continue;
        bool leave = false;
        switch (entry->What) {
            case Action::Leave: leave = true; break;
            case Action::LeaveWithMode:
                // Turns the digit into its value: '3' - '0' is 3. The number keys choose and leave
                // in one step, while Enter, F1 and X keep the current selection.
                mode = static_cast<std::uint16_t>(code - '0');
                leave = true;
                break;
            case Action::ToggleSound: ToggleSound(io, state); break;
            case Action::NextLanguage: NextLanguage(io, state); break;
            case Action::MoveUp:
                // Has to run while mode still names the old sign; after the change it would wipe
                // the new one.
                Unmark(io, mode);
                mode = ModeAbove[mode];
                break;
            case Action::MoveDown:
                Unmark(io, mode);
                mode = ModeBelow[mode];
                break;
        }
        if (!leave) continue;
        // Compared with the language at entry, so going all the way round back to it writes no
        // file.
        if (state.Language != state.MenuEntryLanguage) console::WriteLanguageFile(state.Language);
        key = code;
        return;
    }
}

}  // namespace game
