// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/flow/info_pages.hpp"

#include <array>

#include "console/draw.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"

namespace game {

namespace {

using namespace platform::literals;
using console::Texts;
using platform::PcText;

// Shows the two help pages in the player's language until Esc. InfoPages draws the parts both
// pages share, then calls ShowInfoPage for one page at a time and steps its page number by the key
// that comes back. ShowInfoPage clears the body window, has the page drawn from the constant
// tables, and blinks the title while it waits for a key that AllowedOn accepts. The tables hold
// whole-screen positions, which BodyGoto turns into positions inside the body window, so that
// window must be active whenever body text is written.
constexpr PcText Title = "                        TUMBAROK   Info"_pc;
constexpr PcText Name = "TUMBAROK"_pc;

// Every label is padded to 16 characters, the width of the blanks that ShowInfoPage writes over it
// on page 2. A longer label would leave its tail on the screen.
constexpr Texts LanguageLabel{"    (Nederlands)"_pc, "    (español)   "_pc, "    (English)   "_pc, "    (Deutch)    "_pc,
                              "    (Frysk)     "_pc};

// Each text stays under 80 characters, so it fits row 25 without reaching the last cell of the
// screen.
constexpr Texts Footer{
    "    [Esc] terug     [Page Down] volgende pagina      [Page Up] vorige pagina"_pc,
    "    [Esc] regresar   [Av Pág] página siguiente      [Re Pág] página anterior"_pc,
    "    [Esc] back         [Page Down] next page         [Page Up] previous page"_pc,
    "    [Esc] zurück        [Bild ↓] neue Pagina        [Bild ↑] alte Pagina"_pc,
    "    [Esc] werom         [Page Down] nije pagina      [Page Up] âlde pagina"_pc};

// Passed to the wait after each title colour, so one full blink is two waits of 76, or 152
// together, unless a key cuts them short.
constexpr int BlinkHalfMs = 76;

// The body window starts at screen column 4, row 3; body text starts at
// screen column 7.
constexpr int BodyLeft = 4, BodyTop = 3;
// Leaves 74 cells up to the right edge at column 80, which is the limit for a line of body text.
constexpr int TextColumn = 7;

// One line of page 1; Arrows: the arrow-key group follows the text.
struct BodyLine {
    // A row of the whole screen, not of the window. The body window covers rows 3 to 23, so a
    // value outside that range would miss it.
    int Row;
    PcText Text;
    // Set on one line of each page. The group adds 18 or 19 cells after the text, so that line has
    // to be shorter than the others.
    bool Arrows = false;
};

// One language's rules text. The array has a fixed size of 20, so the places after the last real
// line hold default lines with empty text, and Count tells the drawing loop where to stop.
struct FirstPage {
    int Count;
    std::array<BodyLine, 20> Lines;
    PcText And;  // the word between → and ↓ in the arrow group
};

// Rows that are left out, such as 7 and 9, become the blank lines between paragraphs, because the
// window is cleared before the page is drawn.
constexpr FirstPage EnglishPage{
    15,
    {{{4, "Tumbarok is a challenging computer game. It consists of falling  cubes"_pc},
      {5, "with numbers. If you place a number above two other numbers,  then the"_pc},
      {6, "number above must be a certain sum of the two numbers beneath."_pc},
      {8, "You can steer the cubes with the arrow-keys "_pc, true},
      {10, "With the Pause/Break key it is possible to stop the game for  a while;"_pc},
      {11, "but the \"fall-space\" will be becoming smaller and your playtime  too!"_pc},
      {13, "For each good calculation you will obtain  1 point;  however,  if  you"_pc},
      {14, "place a number rapidly, you will obtain 2 points.  Place them rapidly!"_pc},
      {16, "When you have made 15 sums, you will enter into the  next  level.  For"_pc},
      {17, "every empty line in the fall-space you will obtain 1 point  (max. 17)."_pc},
      {18, "Depending on the level and the speed at which  you  have  played,  you"_pc},
      {19, "will also receive a bonus: at most 1 point in level 1, till 100 points"_pc},
      {20, "in level 20 and higher."_pc},
      {22, "The sums are getting more difficult according as you  proceed  in  the"_pc},
      {23, "game."_pc}}},
    " and"_pc};

// One line longer than the other pages: the first paragraph takes rows 4 to 7 and the text still
// runs on to row 23, the last row of the body window.
constexpr FirstPage DutchPage{
    16,
    {{{4, "Tumbarok is een leuk en uitdagend spelprogramma.  Er  vallen  blokjes"_pc},
      {5, "met getallen. Wordt er een  blokje  boven  twee  andere  blokjes  ge-"_pc},
      {6, "geplaatst,  dan moet het getal in  het  bovenste  blokje  een  reken-"_pc},
      {7, "som zijn van de getallen in de onderste twee blokjes."_pc},
      {9, "De blokjes zijn bestuurbaar met de pijltjestoetsen "_pc, true},
      {10, "Met de Pause/Break toets kun je het spel  stilzetten;  de \"valruimte\"  "_pc},
      {11, "wordt dan echter wel kleiner en dus ook de bedenktijd!"_pc},
      {13, "Je krijgt 1 punt voor elke goede  rekensom;  wanneer  je  een  blokje"_pc},
      {14, "echter snel laat vallen dan krijg je 2 punten. Plaats ze snel! "_pc},
      {16, "Heb je meer dan 15 sommen goed, dan kom je in  het  volgende  niveau."_pc},
      {17, "Voor elke lege lijn in de valruimte krijg je dan  1  punt  (max. 17).   "_pc},
      {18, "Afhankelijk van  het  niveau  en  de  snelheid  waarmee  gespeeld  is"_pc},
      {19, "ontvang je bovendien een bonus:  maximaal 1 punt na het voltooien van"_pc},
      {20, "niveau 1 tot maximaal 100 punten na niveau 20."_pc},
      {22, "De rekensommen worden moeilijker naarmate je meer niveau's hebt  vol-"_pc},
      {23, "tooid."_pc}}},
    " en"_pc};

// The conjunction has a blank on both sides here, and the arrow text after it starts with one too,
// so two blanks stand before the down arrow.
constexpr FirstPage SpanishPage{
    15,
    {{{4, "TUMBAROK es un divertido juego de números. Consiste de bloques con nú-"_pc},
      {5, "meros que van cayendo. Si colocas un número encima de otros dos, el"_pc},
      {6, "número de arriba tiene que ser una suma determinada de los dos núme-"_pc},
      {7, "ros de abajo."_pc},
      {9, "Puedes dirigir los bloques con las teclas de flecha "_pc, true},
      {10, "Con la tecla Pausa/Inter puedes parar el juego un rato; pero el"_pc},
      {11, "\"espacio de caída\" se hará más pequeño, ¡y tu tiempo de juego también!"_pc},
      {13, "Por cada cálculo correcto obtienes 1 punto; pero si colocas un número"_pc},
      {14, "rápidamente, obtienes 2 puntos. ¡Colócalos rápidamente!"_pc},
      {16, "Cuando hayas hecho 15 sumas, pasarás al nivel siguiente. Por cada"_pc},
      {17, "línea vacía del espacio de caída obtienes 1 punto (máx. 17)."_pc},
      {18, "Según el nivel y la velocidad con la que hayas jugado, recibirás"_pc},
      {19, "además una bonificación: como máximo 1 punto en el nivel 1, hasta 100"_pc},
      {20, "puntos en el nivel 20 y superiores."_pc},
      {22, "Las sumas se vuelven más difíciles a medida que avanzas en el juego."_pc}}},
    " y "_pc};

// Uses the same rows as the Spanish page, with the arrow line on row 9 and the last line on row
// 22.
constexpr FirstPage FrisianPage{
    15,
    {{{4, "TUMBAROK is in aardich en  útdaagjend  spultsjeprogramma.  Der  falle"_pc},
      {5, "blokjes mei getallen. As der in blokje boppe twa oare blokjes pleatst"_pc},
      {6, "wurdt, dan moat it getal yn it boppeste blokje in bepaalde som wêze"_pc},
      {7, "fan de getallen yn de ûnderste twa blokjes."_pc},
      {9, "Do kinst de blokjes stjoere mei de pylktoetsen "_pc, true},
      {10, "Mei de Pause/Break-toets kinsto it spul efkes stilsette; de \"falromte\""_pc},
      {11, "wurdt dan lykwols lytser en dêrmei ek de betinktiid!"_pc},
      {13, "Do krijst 1 punt foar elke goede som; ast do in blokje lykwols fluch"_pc},
      {14, "falle litst, dan krijsto 2 punten. Pleats se fluch!"_pc},
      {16, "Hasto 15 sommen goed, dan giesto troch nei it folgjende nivo. Foar"_pc},
      {17, "elke lege line yn de falromte krijsto dan 1 punt (maks. 17)."_pc},
      {18, "Ofhinklik fan it nivo en de fluggens wêrmei't do spile hast, krijsto"_pc},
      {19, "boppedat in bonus: op syn heechst 1 punt op nivo 1, oant 100 punten"_pc},
      {20, "op nivo 20 en heger."_pc},
      {22, "De sommen wurde hieltyd dreger, hoe fierder asto yn it spul komst."_pc}}},
    " en"_pc};

// A count that runs past the last line would draw empty default lines.
constexpr bool CountMatchesLines(const FirstPage& page) {
    // The range comes first, since a count above 20 would make the drawing loop index past the
    // array.
    if (page.Count < 1 || page.Count > static_cast<int>(page.Lines.size())) return false;
    // A text must be empty exactly from index Count on. With 15 lines filled and a Count of 14,
    // index 14 has text where none is expected and the check fails; with 16, index 15 is empty
    // where text is expected.
    for (std::size_t i = 0; i < page.Lines.size(); ++i)
        if (page.Lines[i].Text.empty() != (static_cast<int>(i) >= page.Count)) return false;
    return true;
}
// Checked while compiling, so adding or removing a line without adjusting the count stops the
// build.
static_assert(CountMatchesLines(EnglishPage) && CountMatchesLines(DutchPage) && CountMatchesLines(SpanishPage) &&
              CountMatchesLines(FrisianPage));

// German has no first page.
const FirstPage* FirstPageFor(std::uint8_t language) {
    // The result points at constants that live as long as the program, so the caller has nothing
    // to release.
    if (language == console::lang::Dutch) return &DutchPage;
    if (language == console::lang::Spanish) return &SpanishPage;
    if (language == console::lang::English) return &EnglishPage;
    if (language == console::lang::Frisian) return &FrisianPage;
    // German and any unlisted code end up here. DrawFirstPage then draws nothing, which leaves the
    // body window blank.
    return nullptr;
}

// The empty braces are the German place. WriteBody skips empty text, so a language can be left out
// of a table without a special case in the drawing code.
constexpr Texts IntroFirst{"Je kunt kiezen uit vier onderdelen."_pc, "Puedes eligir cuatro tipos de juego."_pc,
                           "You can choose out of four versions of play."_pc, {},
                           "Do kinst in kar meitsje út 4 ûnderdielen."_pc};
constexpr Texts IntroSecond{"De spelregels zijn in "_pc, "Las reglas del juego son en"_pc,
                            "The rules of the game are in"_pc, {}, "De spulregels binne yn "_pc};

struct VariantName {
    int Row;
    PcText Common, Frisian;  // every language but Frisian has the Dutch names
};

// The rows are those of each variant's first line in RuleLines, so name and rule stand side by
// side. Moving one means moving the other.
constexpr std::array<VariantName, 4> VariantNames{{
    {8, "Addumerix:"_pc, "Addumerix:"_pc},
    {10, "Subumrix:"_pc, "Subumrix:"_pc},
    {13, "Mulumerix:"_pc, "Mulamerix:"_pc},
    {15, "Divumerix"_pc, "Divamerix:"_pc},
}};

// The names start at column 7 and take at most 10 cells, up to column 16, so the rules at column
// 20 stay clear of them.
constexpr int RuleColumn = 20;

struct RuleLine {
    int Row;
    Texts Text;
};

// Grouped by variant: row 8, rows 10 and 11, row 13, and rows 15 to 17. The extra rows carry the
// conditions on the two lower numbers.
constexpr std::array<RuleLine, 7> RuleLines{{
    {8, {"blokje 3 = blokje 2 + blokje 1"_pc, "bloque 3 = bloque 2 + bloque 1"_pc, "cube 3 = cube 2 + cube 1"_pc, {},
         "blokje 3 = blokje 2 + blokje 1"_pc}},
    {10, {"blokje 3 = blokje 2 - blokje 1"_pc, "bloque 3 = bloque 2 - bloque 1"_pc, "cube 3 = cube 2 - cube 1"_pc, {},
          "blokje 3 = blokje 2 - blokje 1"_pc}},
    {11, {"blokje 2  moet groter zijn dan blokje 1"_pc, "el bloque 2 tiene que ser mayor que el bloque 1"_pc,
          "cube 2 must be larger than cube 1"_pc, {}, "blokje 2 moat grutter wêze as blokje 1"_pc}},
    {13, {"blokje 3 = blokje 2 x blokje 1"_pc, "bloque 3 = bloque 2 x bloque 1"_pc, "cube 3 = cube 2 x cube 1"_pc, {},
          "blokje 3 = blokje 2 x blokje 1"_pc}},
    {15, {"blokje 3 = blokje 2 : blokje 1"_pc, "bloque 3 = bloque 2 : bloque 1"_pc, "cube 3 = cube 2 : cube 1"_pc, {},
          "blokje 3 = blokje 2 : blokje 1"_pc}},
    {16, {"blokje 2 moet deelbaar zijn door blokje 1"_pc, "el bloque 2 tiene que ser divisible por el bloque 1"_pc,
          "cube 2 must be divisible by cube 1"_pc, {}, "blokje 2 moat dielber wêze troch blokje 1"_pc}},
    {17, {"blokje 2 mag niet gelijk zijn aan blokje 1"_pc, "el bloque 2 no puede ser igual al bloque 1"_pc,
          "cube 2 must be different to cube 1"_pc, {}, "blokje 2 mei net gelyk wêze oan blokje 1"_pc}},
}};

// The example stack 2 = 5 - 3, in the colours the play engine gives those
// numbers.
struct ExampleBlock {
    int Row;
    PcText Block;
    // Applied just for the three cells of the block; DrawSecondPage sets the background back to
    // black afterwards.
    int Background;
    Texts Label;
};

// The row text from column 7 starts with seven blanks and has its arrow at column 14. The block
// covers columns 9 to 11, all of them blanks, so it can be drawn over that text.
constexpr int BlockColumn = 9;

// Listed from top to bottom as the blocks lie on each other. Block 3 on top is block 2 minus block
// 1, 5 - 3 = 2, which is the subtraction rule of row 10.
constexpr std::array<ExampleBlock, 3> Example{{
    {20, " 2 "_pc, Colour::Cyan, {"  blokje 3"_pc, "  bloque 3"_pc, "  cube 3"_pc, {}, "  blokje 3"_pc}},
    {21, " 5 "_pc, Colour::Magenta, {"  blokje 2"_pc, "  bloque 2"_pc, "  cube 2"_pc, {}, "  blokje 2"_pc}},
    {22, " 3 "_pc, Colour::Green, {"  blokje 1"_pc, "  bloque 1"_pc, "  cube 1"_pc, {}, "  blokje 1"_pc}},
}};

// Body positions are given on the screen; the body window is offset.
void BodyGoto(platform::TextConsole& con, int column, int row) {
    // Window positions count from 1, hence the + 1. Screen column 7, row 4 becomes column 7 - 4 +
    // 1 = 4, row 4 - 3 + 1 = 2.
    con.GotoXY(column - BodyLeft + 1, row - BodyTop + 1);
}

void WriteBody(platform::TextConsole& con, int column, int row, PcText text) {
    // Returns before the cursor moves. Code that goes on writing at the cursor after this call
    // therefore relies on the text not being empty.
    if (text.empty()) return;
    BodyGoto(con, column, row);
    con.Write(text);
}

// Writes on from the cursor, so it must directly follow the WriteBody call of its line. It ends in
// white, the colour the next body lines expect.
void WriteArrowGroup(platform::TextConsole& con, PcText conjunction) {
    con.TextColor(Colour::LightCyan);
    con.Write("[←]"_pc);
    con.TextColor(Colour::White);
    con.Write(","_pc);
    con.TextColor(Colour::LightCyan);
    con.Write(" [→]"_pc);
    con.TextColor(Colour::White);
    con.Write(conjunction);
    con.TextColor(Colour::LightCyan);
    con.Write(" [↓]"_pc);
    con.TextColor(Colour::White);
    con.Write(" . "_pc);
}

void DrawFirstPage(platform::TextConsole& con, std::uint8_t language) {
    const FirstPage* page = FirstPageFor(language);
    // No page for this language: the window stays as ShowInfoPage cleared it, and the page keys
    // still work.
    if (page == nullptr) return;
    for (int i = 0; i < page->Count; ++i) {
        const BodyLine& line = page->Lines[static_cast<std::size_t>(i)];
        WriteBody(con, TextColumn, line.Row, line.Text);
        if (line.Arrows) WriteArrowGroup(con, page->And);
        if (i == 1) {
            // The product name in capitals over the start of the first line.
            con.TextColor(Colour::LightCyan);
            WriteBody(con, TextColumn, page->Lines[0].Row, Name);
            con.TextColor(Colour::White);
        }
    }
}

// For German the intro, the rules and the labels are empty, so just the variant names, the arrows
// and the number blocks appear.
void DrawSecondPage(platform::TextConsole& con, std::uint8_t language) {
    const bool frisian = language == console::lang::Frisian;
    WriteBody(con, TextColumn, 4, IntroFirst.For(language));
    WriteBody(con, TextColumn, 6, IntroSecond.For(language));
    con.TextColor(Colour::LightCyan);
    for (const VariantName& name : VariantNames) WriteBody(con, TextColumn, name.Row, frisian ? name.Frisian : name.Common);
    con.TextColor(Colour::White);
    for (const RuleLine& rule : RuleLines) WriteBody(con, RuleColumn, rule.Row, rule.Text.For(language));
    for (const ExampleBlock& block : Example) {
        // The arrow text goes first and the label continues at the cursor. The block is drawn
        // last, over the blanks before the arrow; in the reverse order those blanks would wipe it.
        WriteBody(con, TextColumn, block.Row, "       →"_pc);
        con.Write(block.Label.For(language));
        con.TextColor(Colour::Black);
        con.TextBackground(block.Background);
        WriteBody(con, BlockColumn, block.Row, block.Block);
        // Without this reset the next row's arrow and label would be written on the block's
        // background.
        con.TextBackground(Colour::Black);
        con.TextColor(Colour::White);
    }
}

// Shows the title in one colour for half a blink. The text ends before column 45, so writing it
// again and again leaves the language label and the page number alone. The cursor goes back to the
// blank first cell, where CoverCursor deals with it.
void WriteTitle(console::Io& io, int colour) {
    io.con.TextColor(colour);
    io.con.GotoXY(1, 1);
    io.con.Write(Title);
    io.con.GotoXY(1, 1);
    console::CoverCursor(io, Colour::Black, Colour::Black);
    console::TimedWaitOrKey(io, BlinkHalfMs);
}

// The last page turns back only, the first forward only.
bool AllowedOn(int page, std::uint8_t key) {
    // These rules also keep the page number in range: InfoPages adds or subtracts without a check
    // and relies on page 1 refusing Up and page 2 refusing Down.
    if (key == Key::Esc) return true;
    if (page == 1) return key == Key::Down || key == Key::PgDn;
    return key == Key::Up || key == Key::PgUp;
}

}  // namespace

std::uint8_t ShowInfoPage(console::Io& io, const ProgramState& state, int page) {
    platform::TextConsole& con = io.con;
    // The previous page left the body window active, and the page number lies outside it on row 1.
    console::WholeScreen(io);
    con.TextColor(Colour::LightGrey);
    con.GotoXY(71, 1);
    con.Write(page == 1 ? "- 1 -"_pc : "- 2 -"_pc);
    if (page == 2) {
        // The language label goes, and stays gone for the rest of the visit.
        con.GotoXY(45, 1);
        // 16 blanks cover columns 45 to 60, the full width of the label. InfoPages writes the
        // label once, before its loop, so returning to page 1 does not restore it.
        con.Write("                "_pc);
    }

    // From here positions count from the window's corner. The clearing below is held to rows 3 to
    // 23, which spares the title, both rules and the footer.
    con.Window(BodyLeft, BodyTop, 80, 23);
    con.TextBackground(Colour::Black);
    con.ClrScr();
    con.TextColor(Colour::White);
    if (page == 1) DrawFirstPage(con, state.Language);
    if (page == 2) DrawSecondPage(con, state.Language);

    for (;;) {
        // The title is on row 1, outside the body window, so the whole screen must be active
        // before it is written.
        console::WholeScreen(io);
        con.TextBackground(Colour::Black);
        WriteTitle(io, Colour::LightCyan);
        WriteTitle(io, Colour::Cyan);
        // Looked at once per blink, yet the response is quick because a waiting key ends both
        // title waits early.
        if (io.pc.KeyPressed()) {
            // One code at a time: the 0 before a scan code is simply dropped.
            const std::uint8_t key = io.pc.ReadKey();
            // A refused key has already been read and is lost; the blinking simply goes on. Since
            // codes are compared without their leading 0, a typed capital P counts as Down.
            if (AllowedOn(page, key)) return key;
        }
    }
}

// The label, the rules and the footer are drawn here once and stay up while the pages change,
// because ShowInfoPage clears nothing but the body window.
void InfoPages(console::Io& io, const ProgramState& state) {
    platform::TextConsole& con = io.con;
    io.pc.Showing(platform::ScreenKind::Info, state.Language);
    console::WholeScreen(io);
    con.TextBackground(Colour::Black);
    con.TextColor(Colour::LightCyan);
    con.ClrScr();
    con.GotoXY(1, 1);
    con.Write(Title);

    con.TextColor(Colour::LightGrey);
    con.GotoXY(45, 1);
    con.Write(LanguageLabel.For(state.Language));

    constexpr PcText Rule =
        "────────────────────────────────────────────────────────────────────────────────"_pc;
    // A shorter line would leave a gap at the right edge and a longer one would run on into the
    // next row.
    static_assert(Rule.size() == 80);
    con.TextColor(Colour::LightRed);
    con.GotoXY(1, 2);
    con.Write(Rule);
    con.GotoXY(1, 25);
    con.Write(Footer.For(state.Language));
    con.GotoXY(1, 24);
    con.Write(Rule);

    int page = 1;
    std::uint8_t key = 0;
    // The key that ended a page picks the next one: Down on page 1 gives 2, Up on page 2 gives 1.
    // Esc changes nothing and ends the loop.
    do {
        key = ShowInfoPage(io, state, page);
        if (key == Key::Down || key == Key::PgDn) ++page;
        if (key == Key::Up || key == Key::PgUp) --page;
    } while (key != Key::Esc);
}

}  // namespace game
