// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/flow/title_screen.hpp"

#include "console/draw.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "game/flow/banner.hpp"

namespace game {

namespace {

using namespace platform::literals;
using console::Texts;
using console::WriteAt;

// Draws the title over a wall of line glyphs, calibrates the delay and asks whether to play with
// sound. A test at the start finds out whether screen contents can be read back, and that result
// selects one of two endings: a light sweeping over the wall, or the title written directly from
// the banner lines with a second prompt. The snapshot in ProgramState serves twice: first it holds
// the title as a pattern for the build-up, then the finished screen for the sweep.
constexpr Texts CalibratingText{
    "       even geduld ...  "_pc,
    "       patiencia por favor ...  "_pc,
    "       one moment please ...  "_pc,
    "       bitte warten ...       "_pc,
    "       efkes wachtsje ...  "_pc,
};

constexpr Texts PromptText{
    " F2 = geluid uit   -   Enter = Verder "_pc,
    " F2 = sin sonido   -   Intro = Seguir "_pc,
    " F2 = without sound  -  Enter = Continue"_pc,
    " F2 = keine Laut  -  Enter = Weiter"_pc,
    " F2 = sûnder lûd  -  Enter = Fierder"_pc,
};

// Shown when the screen does not read back.
constexpr Texts SecondPromptText{
    " F2 = geluid uit   -   Enter = Verder "_pc,
    " F2 = sin sonido   -   Intro = Siguir "_pc,
    " F2 = without sound  - Enter = Continue"_pc,
    " F2 = keine Laut  -  Enter = Weiter"_pc,
    " F2 = gjin lûd  -  Enter = Fierder"_pc,
};

constexpr Texts ConfirmWord{"Enter"_pc, "Intro"_pc, "Enter"_pc, "Enter"_pc, "Enter"_pc};

// Column of the confirm word in each prompt, by language code (0 = none).
constexpr int ConfirmColumn[6] = {0, 45, 45, 46, 43, 43};
// Each column is MessageColumn plus the offset of the confirm word in its text, so a changed text
// needs a changed column. In the English prompts Enter stands 24 characters in, column 46, in the
// first, and 23 characters in, column 45, in the second.
constexpr int SecondConfirmColumn[6] = {0, 45, 45, 45, 43, 41};

constexpr int MessageColumn = 22;
constexpr int MessageRow = 25;

// Build-up colour of each letter row (index = row); rows 10 and 11 are empty.
constexpr std::uint8_t RowColour[19] = {
    0, 0, 0,
    Colour::Blue, Colour::LightBlue, Colour::Cyan, Colour::LightCyan, Colour::Cyan, Colour::LightBlue, Colour::Blue,
    0, 0,
    Colour::Blue, Colour::LightBlue, Colour::Cyan, Colour::LightCyan, Colour::Cyan, Colour::LightBlue, Colour::Blue};

// Both tops are tied to RowColour, which is indexed by screen row: the words fill rows 3 to 9 and
// 12 to 18, and 18 is its last index. Moving a word means moving its colours too.
constexpr int TumTop = 3;
constexpr int BarokTop = 12;

// The glyphs of the wall the light sweeps over.
bool IsWallGlyph(std::uint16_t code) {
    return code == console::Glyph(U'│') || code == console::Glyph(U'─') || code == console::Glyph(U'┘') ||
           code == console::Glyph(U'┌');
}

// Codes outside 1 to 5 map to entry 0, which keeps the index inside the six-entry column tables.
int LanguageIndex(std::uint8_t language) { return language >= 1 && language <= 5 ? language : 0; }

void TakeSnapshot(console::Io& io, console::ScreenSnapshot& snapshot) { console::ReadBack(io, snapshot, 1, 25); }

// Each row is 19 groups of four glyphs plus a closing group of four, 80 columns in all. Even rows
// carry the pattern shifted by two columns, so that the corners join up; rows 24 and 25 stay free
// for the prompt.
void WriteWall(console::Io& io) {
    for (int row = 1; row <= 23; row += 2) {
        io.con.GotoXY(1, row);
        for (int i = 0; i < 19; ++i) io.con.Write("─┘ ┌"_pc);
        io.con.Write("─┘  "_pc);
    }
    for (int row = 2; row <= 22; row += 2) {
        io.con.GotoXY(1, row);
        for (int i = 0; i < 19; ++i) io.con.Write(" ┌─┘"_pc);
        io.con.Write(" ┌──"_pc);
    }
}

void WritePrompt(console::Io& io, std::uint8_t language, const Texts& prompt, const int (&confirmColumn)[6]) {
    io.con.TextBackground(Colour::Black);
    io.con.TextColor(Colour::Cyan);
    WriteAt(io, MessageColumn, MessageRow, prompt.For(language));
    // Without a prompt text there is nothing to highlight, and the key names would stand alone on
    // the line.
    if (prompt.For(language).empty()) return;
    io.con.TextColor(Colour::LightCyan);
    WriteAt(io, 23, MessageRow, "F2"_pc);
    WriteAt(io, confirmColumn[LanguageIndex(language)], MessageRow, ConfirmWord.For(language));
}

// Two light-red streaks, 40 columns apart, run diagonally across the wall
// until a key is waiting; the key is looked at only after each 40 steps.
void SweepLight(console::Io& io, const console::ScreenSnapshot& snapshot) {
    // The glyph comes from the snapshot and is written back unchanged in a new colour. Cells that
    // hold no wall glyph are skipped, which keeps the sweep from recolouring the title letters.
    auto repaint = [&](int column, int row, int colour) {
        const std::uint16_t code = snapshot.At(column, row);
        if (!IsWallGlyph(code)) return;
        io.con.GotoXY(column, row);
        io.con.TextColor(colour);
        io.con.Write(static_cast<std::uint8_t>(code));
    };
    // Each step moves both streaks one column to the right and turns the cells they leave dark
    // red. In row 1, step 40 lights columns 40 and 80; step 1 of the next round lights 1 and 41
    // and darkens 80 and 40. The streaks have then swapped places, so the motion goes on without a
    // jump.
    for (;;) {
        for (int b = 1; b <= 40; ++b) {
            console::TimedWait(io, 10);
            for (int i = 1; i <= 22; ++i) {
                const int c1 = b + i - 1;
                const int c2 = c1 + 40 > 80 ? c1 + 40 - 80 : c1 + 40;
                const int p1 = c1 - 1 == 0 ? 80 : c1 - 1;
                const int p2 = c2 - 1 == 0 ? 80 : c2 - 1;
                repaint(p1, i, Colour::Red);
                repaint(c1, i, Colour::LightRed);
                repaint(p2, i, Colour::Red);
                repaint(c2, i, Colour::LightRed);
            }
        }
        if (io.pc.KeyPressed()) return;
    }
}

}  // namespace

void TitleScreen(console::Io& io, ProgramState& state, std::uint8_t& sound, std::uint8_t& readBackFailed) {
    console::ScreenSnapshot& snapshot = state.ScreenSnapshot;
    platform::TextConsole& con = io.con;

    io.pc.Showing(platform::ScreenKind::Title, state.Language);
    // Written black on black, only to see whether the buffer gives it back.
    console::ClearForReadBack(io);
    console::WriteLines(io, 1, TumTop, banner::TitleTum);
    console::WriteLines(io, 1, BarokTop, banner::TitleBarok);
    TakeSnapshot(io, snapshot);
    // One cell stands for the whole test: a full block of the title's top row, written just
    // before, must come back from the screen.
    readBackFailed = snapshot.At(17, 3) == console::FullBlock ? 0 : 1;

    console::WholeScreen(io);
    con.TextBackground(Colour::Black);
    con.TextColor(Colour::Red);
    con.ClrScr();
    WriteWall(io);

    // The colour changes only at cells that hold part of a letter; the row then picks its shade.
    const auto rowColour = [&](int column, int row) {
        if (console::IsBlockGlyph(snapshot.At(column, row))) con.TextColor(RowColour[row]);
    };
    console::BuildUpBlocks(io, snapshot, TumTop, BarokTop + 6, rowColour, [](int, int) {});

    con.TextBackground(Colour::Black);
    con.TextColor(Colour::Cyan);
    WriteAt(io, MessageColumn, MessageRow, CalibratingText.For(state.Language));
    console::CoverCursor(io, Colour::Black, Colour::Black);
    console::CalibrateDelay(io, state.DelayCalibration);

    WritePrompt(io, state.Language, PromptText, ConfirmColumn);

    // Taken again because the first snapshot held only the title; the sweep needs the wall around
    // it as well.
    TakeSnapshot(io, snapshot);
    console::WholeScreen(io);
    con.TextBackground(Colour::Black);

    if (readBackFailed == 0) {
        SweepLight(io, snapshot);
    } else {
        con.TextColor(Colour::White);
        for (std::size_t i = 0; i < banner::TitleTum.size(); ++i)
            WriteAt(io, 17, TumTop + static_cast<int>(i),
                    banner::DirectLine(banner::TitleTum[i], banner::TitleTumIndent));
        console::WriteLines(io, 8, BarokTop, banner::TitleBarokDirect);

        con.TextBackground(Colour::Black);
        con.TextColor(Colour::Cyan);
        console::CalibrateDelay(io, state.DelayCalibration);

        // The second prompt may be shorter than the first: blank the first
        // so that only the second stands on the line.
        con.TextColor(Colour::Cyan);
        con.GotoXY(MessageColumn, MessageRow);
        // As many blanks as the first prompt has characters. In English the second prompt is one
        // character shorter, so the last letter of the first would otherwise remain.
        for (std::size_t i = 0; i < PromptText.For(state.Language).size(); ++i) con.Write(std::uint8_t{' '});
        WritePrompt(io, state.Language, SecondPromptText, SecondConfirmColumn);
        con.GotoXY(60, MessageRow);
    }

    sound = 1;
    if (console::ReadAllowedKey(io, console::TitleScreenKeys) == Key::F2) sound = 0;
}

}  // namespace game
