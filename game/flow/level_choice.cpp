// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/flow/level_choice.hpp"

#include <array>

#include "console/draw.hpp"
#include "console/screen.hpp"

namespace game {

namespace {

using namespace platform::literals;
using console::Texts;

// Shows the rules of the variant chosen in state.GameMode and asks for a starting level until the
// number is from 1 to 20 or the program is to quit. The texts and their places come from one
// constant table with an entry per variant, so the drawing code has no cases of its own for them.
// LevelChoice draws the frame, the prompt and that entry, then repeats the input. The number goes
// back through the caller's own variable.
struct Place {
    int Column, Row;
};

// Separate from the struct of the same name in the info pages: each sits in the unnamed namespace
// of its own source file, so they do not clash.
struct RuleLine {
    Place At;
    Texts Text;
};

// Everything the screen shows of one variant. German has no heading and no
// rule lines; Frisian keeps the Dutch first rule line.
// The variant name is the Dutch one everywhere but in Frisian.
struct VariantTitle {
    platform::PcText Common, Frisian;
    platform::PcText For(std::uint8_t language) const {
        return language == console::lang::Frisian ? Frisian : Common;
    }
};

struct VariantPage {
    VariantTitle Name;
    Place HeadingAt;
    Texts Heading;
    // How many of the three places in Rules are filled. It must agree with the entry: a higher
    // count would make LevelChoice write a default line at column 0, row 0.
    int RuleCount;
    std::array<RuleLine, 3> Rules;
};

constexpr Place TitleAt{22, 7};
constexpr Place PromptAt{22, 12};
// The input loop uses this row and the prompt uses the one in PromptAt, so the two have to change
// together.
constexpr int PromptRow = 12;

constexpr Texts Prompt{
    "Kies het niveau (1-20): "_pc, "Elige el nivel (1-20): "_pc, "Choose the level (1-20): "_pc, {},
    "Kies it nivo  (1-20): "_pc};

// Where the level is typed: right after each language's prompt.
constexpr int EntryColumn(std::uint8_t language) {
    // The Spanish prompt has 23 characters from column 22 and ends at 44, so typing starts at 45.
    // The English one has 25 and ends at 46, with one blank more before 48.
    if (language == console::lang::Spanish) return 45;
    if (language == console::lang::English) return 48;
    return 47;
}

// The order is that of the game modes: addition, subtraction, multiplication, division.
// LevelChoice finds an entry by its position, so entries cannot be reordered on their own.
constexpr std::array<VariantPage, 4> Variants{{
    {VariantTitle{"     » ADDUMERIX «"_pc, "     » ADDUMERIX «"_pc},
     {22, 18},
     Texts{"      Spelregel"_pc, "     Regla del juego "_pc, "    Rule of the game"_pc, {}, "      Spulregel "_pc},
     1,
     {{{{22, 20},
        Texts{"blokje 3 = blokje 2 + blokje 1"_pc, "bloque 3 = bloque 2 + bloque 1"_pc, "cube 3 = cube 2 + cube 1"_pc,
              {}, "blokje 3 = blokje 2 + blokje 1"_pc}}}}},
    {VariantTitle{"     » SUBUMRIX «"_pc, "     » SUBUMRIX «"_pc},
     {22, 17},
     Texts{"      Spelregels"_pc, "     Reglas del juego"_pc, "    Rules of the game"_pc, {}, "      Spulregels"_pc},
     2,
     {{{{22, 19},
        Texts{"blokje 3 = blokje 2 - blokje 1"_pc, "bloque 3 = bloque 2 - bloque 1"_pc, "cube 3 = cube 2 - cube 1"_pc,
              {}, "blokje 3 = blokje 2 - blokje 1"_pc}},
       {{22, 20},
        Texts{"blokje 2 moet groter zijn dan blokje 1"_pc, "el bloque 2 tiene que ser mayor que el bloque 1"_pc,
              "cube 2 must be larger then cube 1"_pc, {}, "blokje 2 moat grutter wêze as blokje 1"_pc}}}}},
    {VariantTitle{"  » MULUMERIX «"_pc, "  » MULAMERIX «"_pc},
     {22, 17},
     Texts{"    Spelregel"_pc, "   Regla del juego"_pc, "  Rule of the game"_pc, {}, "    Spulregel"_pc},
     1,
     {{{{22, 19},
        Texts{"blokje 3 = blokje 2 x blokje 1"_pc, "bloque 3 = bloque 2 x bloque 1"_pc, "blokje 3 = cube 2 x cube 1"_pc,
              {}, "blokje 3 = blokje 2 x blokje 1"_pc}}}}},
    {VariantTitle{"  » DIVUMERIX «"_pc, "  » DIVAMERIX «"_pc},
     {22, 17},
     Texts{"   Spelregels"_pc, "  Reglas del juego"_pc, "  Rules of the game"_pc, {}, "   Spulregels"_pc},
     3,
     {{{{20, 19},
        Texts{"blokje 3 = blokje 2 : blokje 1"_pc, "bloque 3 = bloque 2 : bloque 1"_pc, "cube 3 = cube 2 : cube 1"_pc,
              {}, "blokje 3 = blokje 2 : blokje 1"_pc}},
       {{20, 20},
        Texts{"blokje 2 moet deelbaar zijn door blokje 1"_pc, "el bloque 2 tiene que ser divisible por el bloque 1"_pc,
              "cube 2 must be divisible by cube 1"_pc, {}, "blokje 2 moat dielber wêze troch blokje 1"_pc}},
       {{20, 21},
        Texts{"blokje 2 mag niet gelijk zijn aan blokje 1"_pc, "el bloque 2 no puede ser igual al bloque 1"_pc,
              "cube 2 must be different to cube 1"_pc, {}, "blokje 2 mei net gelyk wêze oan blokje 1"_pc}}}}},
}};

}  // namespace

void LevelChoice(console::Io& io, ProgramState& state, std::int16_t& level) {
    platform::TextConsole& con = io.con;
    const std::uint8_t language = state.Language;
    io.pc.Showing(platform::ScreenKind::LevelChoice, language);

    console::WholeScreen(io);
    con.TextBackground(Colour::Black);
    con.TextColor(Colour::LightCyan);
    con.ClrScr();

    con.TextColor(Colour::Cyan);
    // The frame spans rows 10 to 14, which puts the prompt on its middle row. Titles stay above it
    // and headings and rules below it.
    console::DrawSingleFrame(io, 17, 10, 62, 14);

    con.TextColor(Colour::LightCyan);
    console::WriteAt(io, PromptAt.Column, PromptAt.Row, Prompt.For(language));

    // The mode counts from 1 and the table from 0. A mode of 0 or above 4 would index outside the
    // table; with this test the screen just lacks the rules and still asks for a level.
    if (state.GameMode >= 1 && state.GameMode <= Variants.size()) {
        const VariantPage& variant = Variants[state.GameMode - 1u];
        con.TextColor(Colour::Cyan);
        console::WriteAt(io, TitleAt.Column, TitleAt.Row, variant.Name.For(language));
        con.TextColor(Colour::LightGreen);
        console::WriteAt(io, variant.HeadingAt.Column, variant.HeadingAt.Row, variant.Heading.For(language));
        con.TextColor(Colour::Green);
        for (int i = 0; i < variant.RuleCount; ++i) {
            const RuleLine& rule = variant.Rules[static_cast<std::size_t>(i)];
            console::WriteAt(io, rule.At.Column, rule.At.Row, rule.Text.For(language));
        }
    }

    con.TextColor(Colour::White);
    const int x = EntryColumn(language);
    // Asks at least once. An entry of 0 or 21 leads to another round. When QuitRequested becomes 1
    // the loop ends with whatever level holds, so the caller must look at that flag before using
    // the number.
    do {
        con.GotoXY(x, PromptRow);
        // Wipes the rejected number. Writing the blanks moves the cursor, so it is put back before
        // the input starts.
        con.Write("      "_pc);
        con.GotoXY(x, PromptRow);
        console::ReadNumber(io, 2, level);
    } while (state.QuitRequested != 1 && (level < 1 || level > 20));
}

}  // namespace game
