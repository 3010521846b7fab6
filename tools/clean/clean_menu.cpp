// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/clean/clean_menu.hpp"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/draw.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "platform/files/files.hpp"
#include "platform/files/whole_file.hpp"
#include "scores/score_file.hpp"

using namespace platform::literals;

namespace clean {

namespace {

namespace Colour = console::Colour;

// Runs the menu that puts score lists back to their defaults. RunCleanMenu draws the menu, turns
// the key into an index and hands that list to ResetList, which rewrites the file, has the
// recordings removed and reads the new entries back onto the screen; ShowConfirmation then adds
// its lines beneath them. The same index selects the list, its confirmation and its mark in the
// menu, so those tables must keep one order. Recordings that can't be removed don't stop the loop;
// they are gathered as messages for the caller.
struct ListItem {
    std::uint8_t Key;
    platform::PcText MenuLine;
    std::string_view FileName;  // the game's file, matched without regard to case
    std::uint16_t BaseTone;
    std::uint16_t Mode;  // the game's variant, whose recordings go with the list
};
// The position counts: key '3' picks index 2 and the menu shows that entry in row 11. The menu
// lines are the same in every language.
constexpr ListItem Lists[4] = {
    {'1', "  1  =  Scorelijst van Addumerix  (+)"_pc, "TMbPFILE.dat", 100, 1},
    {'2', "  2  =  Scorelijst van Subumrix   (-)"_pc, "tmbmfile.dat", 150, 2},
    {'3', "  3  =  Scorelijst van Mulumerix  (x)"_pc, "tmbkfile.dat", 200, 3},
    {'4', "  4  =  Scorelijst van Divumerix  (:)"_pc, "tmbdfile.dat", 250, 4},
};

// The tool speaks Dutch, Spanish and English; Frisian gets the Dutch texts,
// other languages none.
enum TextLanguage { Dutch, Spanish, English, NoTexts };
// The result indexes Menus and Confirmations, which hold Dutch, Spanish and English in that order.
// NoTexts is 3, one past their end, so it must be tested before either table is used.
TextLanguage TextLanguageFor(std::uint8_t language) {
    switch (language) {
    case console::lang::Dutch:
    case console::lang::Frisian: return Dutch;
    case console::lang::Spanish: return Spanish;
    case console::lang::English: return English;
    default: return NoTexts;
    }
}

// Prompt2 may be empty where the prompt fits on one line; DrawMenu then skips its row.
struct MenuTexts {
    platform::PcText Prompt1, Prompt2, EndItem;
};
constexpr MenuTexts Menus[3] = {
    {"  Kies welke scorelijst je wilt gaan"_pc, "  schoonmaken."_pc, "  9  =  Einde"_pc},
    {"  Elige la lista que quieres limpiar."_pc, {}, "  9  =  Fin  "_pc},
    {"  Choose the list you want to clean."_pc, {}, "  9  =  End  "_pc},
};

// Rows 16 to 19 of the listing; an empty line is not written.
struct Confirmation {
    platform::PcText Lines[4];
};
// The first index is the list, in the order of Lists, the second the language. An empty third line
// keeps the key prompt in row 19.
constexpr Confirmation Confirmations[4][3] = {
    {
    {{"Het bestand  tmbpfile.DAT  met de lijst  van "_pc, "beste spelers van het onderdeel Addumerix is "_pc, "nu schoongemaakt.  "_pc, "Druk op een toets."_pc}},
    {{"El archivo   tmbpfile.DAT  con la  lista  de "_pc, "los mejores jugadores de  Addumerix ha  sido "_pc, "limpiado.          "_pc, "Pulsa una tecla."_pc}},
    {{"The file  tmbpfile.DAT  with the list of the "_pc, "best players of Addumerix has been cleaned. "_pc, {}, "Press a key."_pc}},
    },
    {
    {{"Het bestand  tmbmfile.DAT  met de lijst van "_pc, "beste spelers van  het  onderdeel  Subumrix "_pc, "is  nu  schoongemaakt.  "_pc, "Druk op een toets."_pc}},
    {{"El archivo  tmbmfile.DAT  con la  lista  de "_pc, "los mejores jugadores de  Subumrix ha  sido "_pc, "limpiado.          "_pc, "Pulsa una tecla."_pc}},
    {{"The file  tmbmfile.DAT  with the list of the "_pc, "best players of Subumrix has been cleaned. "_pc, {}, "Press a key."_pc}},
    },
    {
    {{"Het  bestand  tmbkfile.DAT met de lijst van "_pc, "beste spelers van het  onderdeel  Mulumerix "_pc, "is nu schoongemaakt. "_pc, "Druk op een toets."_pc}},
    {{"El archivo   tmbkfile.DAT  con la  lista  de "_pc, "los mejores jugadores de  Mulumerix ha  sido "_pc, "limpiado.          "_pc, "Pulsa una tecla."_pc}},
    {{"The file  tmbkfile.DAT  with the list of the "_pc, "best players of Mulumerix has been cleaned. "_pc, {}, "Press a key."_pc}},
    },
    {
    {{"Het bestand  tmbdfile.DAT  met de lijst van "_pc, "beste spelers van het  onderdeel  Divumerix"_pc, "is nu schoongemaakt.  "_pc, "Druk op een toets."_pc}},
    {{"El archivo   tmbdfile.DAT  con la  lista  de "_pc, "los mejores jugadores de  Divumerix ha  sido "_pc, "limpiado.          "_pc, "Pulsa una tecla."_pc}},
    {{"The file  tmbdfile.DAT  with the list of the "_pc, "best players of Divumerix has been cleaned. "_pc, {}, "Press a key."_pc}},
    },
};

// Paints the whole menu anew each time, since ResetList leaves its listing and another window
// behind. The layers go from back to front: black screen, red panel, then a smaller black panel
// that leaves the red as a border.
void DrawMenu(console::Io& io, TextLanguage texts, const bool (&reset)[4]) {
    console::WholeScreen(io);
    io.con.TextBackground(Colour::Black);
    io.con.ClrScr();
    io.con.Window(6, 2, 74, 23);
    io.con.TextBackground(Colour::Red);
    io.con.ClrScr();
    io.con.Window(12, 3, 67, 20);
    io.con.TextBackground(Colour::Black);
    io.con.TextColor(Colour::LightRed);
    io.con.ClrScr();
    if (texts != NoTexts) {
        io.con.GotoXY(8, 5);
        io.con.Write(Menus[texts].Prompt1);
        if (!Menus[texts].Prompt2.empty()) {
            io.con.GotoXY(8, 6);
            io.con.Write(Menus[texts].Prompt2);
        }
    }
    for (int i = 0; i < 4; ++i) {
        // A list already reset in this run is shown darker, but can be chosen again.
        io.con.TextColor(reset[i] ? Colour::Red : Colour::LightRed);
        io.con.GotoXY(8, 9 + i);
        io.con.Write(Lists[i].MenuLine);
    }
    // The loop may have ended on the darker colour, so the end item needs its own setting.
    io.con.TextColor(Colour::LightRed);
    if (texts != NoTexts) {
        io.con.GotoXY(8, 13);
        io.con.Write(Menus[texts].EndItem);
    }
    console::CoverCursor(io, Colour::Black, Colour::Black);
}

// Every name in the working folder that is `name` without regard to case.
std::vector<std::string> EverySpelling(const std::string& name) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(".");
    // If the folder can't be read, the plain name is still tried. A readable folder without a
    // match gives an empty result and nothing to remove.
    if (dir == nullptr) return {name};
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) found.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return found;
}

bool RemoveExactly(const std::string& name, std::string& problem) {
    // A file that is already gone counts as removed, since the outcome is the one wanted.
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
        problem = std::strerror(errno);
        return false;
    }
    platform::CurrentFileHost().Removed(name.c_str());
    return true;
}

// The games kept of the old list go with it, in every spelling the folder
// has. Whatever stays is told after the screen is given back: the tool's
// screen has no room for it.
void RemoveRecordings(std::uint16_t mode, std::vector<std::string>* problems) {
    for (const std::string& name : {scores::LastGameName(mode), scores::BestGameName(mode)}) {
        // The names are all collected before the first removal, so the folder isn't changed while
        // it is being read.
        for (const std::string& spelling : EverySpelling(name)) {
            std::string problem;
            // RemoveExactly stands first in the condition so that it runs even when problems is
            // null; only the message is dropped then. A failure doesn't keep the other files from
            // being tried.
            if (!RemoveExactly(spelling, problem) && problems != nullptr)
                problems->push_back(spelling + ": not removed with its list: " + problem);
        }
    }
}

void ResetList(console::Io& io, const ListItem& item, std::vector<std::string>* problems) {
    // The removal is passed as a callback, which leaves its moment to ResetScoreList.
    scores::ResetScoreList(item.FileName, [&] { RemoveRecordings(item.Mode, problems); });

    // Two rows taller than the menu's panel: rows 3 to 22 make 20, enough for the confirmation's
    // last line in row 19, where the menu's 18 would not do.
    io.con.Window(12, 3, 67, 22);
    io.con.TextBackground(Colour::Black);
    io.con.TextColor(Colour::LightRed);
    io.con.ClrScr();
    platform::RecordFile file;
    // The entries are read back from the file instead of taken from the defaults, so the listing
    // shows what was stored.
    file.OpenExisting(item.FileName, scores::ScoreEntrySize);
    scores::ScoreEntry entry;
    // Twelve entries fill rows 3 to 14, clear of the confirmation from row 16 on. The pitch climbs
    // with them: for the second list from 60 + 150 = 210 Hz to 720 + 150 = 870 Hz.
    for (int i = 1; i <= 12; ++i) {
        scores::ReadScoreEntry(file, entry);
        io.con.GotoXY(5, i + 2);
        io.con.Write("        "_pc);
        io.con.Write(i);
        io.con.Write(" : "_pc);
        io.con.Write(entry.Name.View());
        io.con.Write("   "_pc);
        io.con.Write(static_cast<long>(entry.Score));
        // These tones always sound: the tool has no sound switch of its own.
        io.pc.Sound(static_cast<std::uint16_t>(60 * i + item.BaseTone));
        console::TimedWait(io, 76);
    }
    // Sound takes no duration, so the last tone has to be ended here.
    io.pc.NoSound();
    file.Close();
}

void ShowConfirmation(console::Io& io, std::size_t list, TextLanguage texts) {
    // Must come before the lookup, as NoTexts has no column in Confirmations.
    if (texts == NoTexts) return;
    const Confirmation& confirmation = Confirmations[list][texts];
    for (int i = 0; i < 4; ++i) {
        if (confirmation.Lines[i].empty()) continue;
        // Counts on the window ResetList has just set, so it has to run straight after it.
        io.con.GotoXY(5, 16 + i);
        io.con.Write(confirmation.Lines[i]);
    }
}

}  // namespace

void RunCleanMenu(console::Io& io, std::uint8_t language, std::vector<std::string>* problems) {
    const TextLanguage texts = TextLanguageFor(language);
    bool reset[4] = {false, false, false, false};
    // A quit request left from before would end the menu at its first key.
    io.state.QuitRequested = 0;
    for (;;) {
        io.pc.Showing(platform::ScreenKind::ResetMenu, language);
        DrawMenu(io, texts, reset);
        const std::uint8_t key = console::ReadAllowedKey(io, console::ResetMenuKeys);
        // Must come before the index is worked out: '9' would give 8, far past the four lists.
        if (io.state.QuitRequested == 1 || key == '9') break;
        // Counts on ResetMenuKeys letting through only 1 to 4 besides the keys that end the menu.
        const std::size_t list = static_cast<std::size_t>(key - '1');
        reset[list] = true;
        ResetList(io, Lists[list], problems);
        ShowConfirmation(io, list, texts);
        console::CoverCursor(io, Colour::Black, Colour::Black);
        io.pc.Showing(platform::ScreenKind::AnyKey, language);
        // Any key; one without a character is taken whole.
        if (io.pc.ReadKey() == console::Key::Extended && io.pc.KeyPressed()) io.pc.ReadKey();
    }
    // Undoes the menu's window and colours, so the caller gets back a cleared, light grey on black
    // screen.
    console::WholeScreen(io);
    io.con.TextColor(Colour::LightGrey);
    io.con.TextBackground(Colour::Black);
    io.con.ClrScr();
}

}  // namespace clean
