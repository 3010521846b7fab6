// SPDX-License-Identifier: GPL-2.0-or-later
#include "scores/score_screen.hpp"

#include <array>

#include "console/draw.hpp"
#include "console/timing.hpp"

using namespace platform::literals;

namespace scores {

namespace {

namespace Colour = console::Colour;
using console::ParkCursor;
using console::WriteAt;

// Each row begins with three blanks because ReadBannerBack writes it from column 1; BuildBanner's
// direct writing cuts these three and starts at column 4, so the letters land in the same place.
constexpr std::array<platform::PcText, 5> Banner = {
    "   ██  ██ ▀██▀ ▄████   ██  ██     ▄████  ▄████▄  ▄████▄  █████▄  ████  ▄████"_pc,
    "   ██  ██  ██  ██      ██  ██     ██     ██  ▀▀  ██  ██  ██  ██  ██    ██    "_pc,
    "   ██████  ██  ██ ▄▄   ██████     ▀███▄  ██      ██  ██  █████▀  ████  ▀███▄ "_pc,
    "   ██  ██  ██  ██  ██  ██  ██        ██  ██  ▄▄  ██  ██  ██ ██   ██       ██ "_pc,
    "   ██  ██ ▄██▄ ▀████▀  ██  ██     ████▀  ▀████▀  ▀████▀  ██  ██  ████  ████▀ "_pc,
};
constexpr int BannerTop = 4;

// Tones of the banner build-up, one segment per 20 columns: the rising tone
// step * (c - first + 1) + base, a wait, then the second tone (0 = the
// variant's high tone).
struct BuildSegment {
    std::uint16_t Step, Base;
    std::int16_t WaitMs;
    std::uint16_t SecondTone;
    // When false, the tones sound only for the cells in the banner's top row, not for those of the
    // rows below.
    bool EveryCell;
};
constexpr BuildSegment BuildSegments[4] = {
    {17, 200, 3, 0, true},
    {18, 540, 5, 300, false},
    {17, 200, 7, 0, false},
    {18, 540, 9, 300, false},
};

// An empty BarText leaves the bar plain in that language. LeftX and RightX count columns within
// the list window, not on the screen.
struct VariantLook {
    std::uint16_t HighTone;
    console::Texts BarText;
    platform::PcText LeftTitle, RightTitle;
    platform::PcText FrisianLeftTitle, FrisianRightTitle;
    std::int16_t LeftX, RightX;
};
constexpr VariantLook Variants[4] = {
    {400, {{}, {}, {}, {}, {}}, "       + Addumerix +       "_pc, "       + Addumerix + "_pc, "       + Addumerix +       "_pc,
     "       + Addumerix + "_pc, 4, 41},
    {600,
     {{}, {}, "     TumBarok  is Fun!       "_pc, {}, "     TumBarok is aardich!       "_pc},
     "       - Subumrix - "_pc, "       - Subumrix - "_pc, "       - Subumrix - "_pc, "       - Subumrix - "_pc, 4, 41},
    {600, {{}, {}, {}, {}, {}}, "    x Mulumerix x"_pc, "    x Mulumerix x"_pc, "    x Mulamerix x"_pc, "    x Mulamerix x        "_pc, 8,
     45},
    {600,
     {{}, "   ¡TumBarok es divertido!   "_pc, {}, {}, "    TumBarok is divedaasje!   "_pc},
     "       : Divumerix :"_pc, "       : Divumerix :"_pc, "       : Divamerix :"_pc, "       : Divamerix :"_pc, 4, 41},
};

// The heading's connecting words ("of" twice) per language.
constexpr platform::PcText FirstWordDutch = "    van            "_pc;
// An empty text here keeps the Dutch word that DrawListFrame has already written. The others are
// 15 characters long, so from column 7 they end where the Dutch text ends (column 21) and the
// headings after them do not move.
constexpr console::Texts FirstWord{{}, "de             "_pc, "of             "_pc, {}, "fan            "_pc};
constexpr console::Texts SecondWord{"       van    "_pc, "       de     "_pc, "       of     "_pc, "       van    "_pc,
                                    "       fan    "_pc};

// Where an entry stands in the list window.
struct EntryColumns {
    // Columns within the list window. Score is where a two-digit score starts and Level where a
    // one-digit level starts; WriteEntries moves wider numbers to the left.
    std::int16_t Rank, Name, Score, Level;
};
constexpr EntryColumns LeftColumns{4, 7, 27, 33};
constexpr EntryColumns RightColumns{42, 45, 64, 70};

// Ranks 1 to 6 take rows 4 to 9 of the left half, and ranks 7 to 12 the same rows of the right
// half.
int EntryRow(int rank) { return rank <= 6 ? rank + 3 : rank - 3; }
const EntryColumns& ColumnsFor(int rank) { return rank <= 6 ? LeftColumns : RightColumns; }
// Ranks 10 to 12 have two digits: their number starts one column earlier.
int RankColumn(int rank) { return rank >= 10 ? ColumnsFor(rank).Rank - 1 : ColumnsFor(rank).Rank; }

constexpr int BannerBottom = BannerTop + static_cast<int>(Banner.size()) - 1;

// Draws the banner on a cleared screen to get its cells into `snapshot`. This has to come before
// the brick wall is drawn, since it wipes the screen; BuildBanner then works from the snapshot.
void ReadBannerBack(console::Io& io, console::ScreenSnapshot& snapshot) {
    console::ClearForReadBack(io);
    console::WriteLines(io, 1, BannerTop, Banner);
    console::ReadBack(io, snapshot, BannerTop, BannerBottom);
}

void BuildTones(console::Io& io, const BuildSegment& segment, int c, std::uint16_t highTone) {
    // The number of columns before this segment. Taking 1 off first keeps column 20 in the first
    // segment: column 1 gives 17 * 1 + 200 = 217, column 20 gives 540, and column 21 starts the
    // next segment with 18 * 1 + 540 = 558.
    const int first = (c - 1) / 20 * 20;
    console::Tone(io, static_cast<std::uint16_t>(segment.Step * (c - first) + segment.Base));
    console::TimedWait(io, segment.WaitMs);
    console::Tone(io, segment.SecondTone != 0 ? segment.SecondTone : highTone);
    io.pc.Delay(1);
}

void BuildBanner(console::Io& io, const console::ScreenSnapshot& snapshot, const VariantLook& look,
                 std::uint8_t readBackFailed) {
    io.con.TextColor(Colour::White);
    const auto tones = [&](int column, int row) {
        // Columns 1 to 80 give segments 0 to 3; a column past 80 would index beyond the table.
        const BuildSegment& segment = BuildSegments[(column - 1) / 20];
        if (segment.EveryCell || row == BannerTop) BuildTones(io, segment, column, look.HighTone);
    };
    console::BuildUpBlocks(io, snapshot, BannerTop, BannerBottom, tones, [](int, int) {});
    // BuildTones leaves its second tone on, so the speaker has to be turned off after the last
    // cell.
    io.pc.NoSound();
    io.con.TextColor(Colour::White);
    // Without a usable snapshot the banner is written directly, over whatever the build-up has
    // drawn.
    if (readBackFailed == 1) {
        for (std::size_t i = 0; i < Banner.size(); ++i)
            WriteAt(io, 4, BannerTop + static_cast<int>(i), Banner[i].substr(3));
    }
}

// Moves a blue bar down from screen row 12 to row 22. Each step first clears two rows to black,
// which wipes the bar of the step before and puts a piece of the red divider in its place, then
// draws the bar on the lower row. At p = 1 these are rows 11 and 12, at p = 11 rows 21 and 22.
void SweepBar(console::Io& io, const VariantLook& look, std::uint8_t language) {
    const platform::PcText barText = look.BarText.For(language);
    for (int p = 1; p <= 11; ++p) {
        io.con.Window(4, p + 10, 76, p + 11);
        io.con.TextBackground(Colour::Black);
        io.con.TextColor(Colour::Red);
        io.con.ClrScr();
        // Column 37 is the middle of the 73-column window and the same column in which
        // DrawListFrame draws the whole divider.
        io.con.GotoXY(37, 1);
        io.con.Write(console::FullBlock);
        io.con.Window(4, p + 11, 76, p + 11);
        io.con.TextBackground(Colour::Blue);
        io.con.TextColor(Colour::White);
        io.con.ClrScr();
        if (!barText.empty()) {
            io.con.GotoXY(21, 1);
            io.con.Write(barText);
        }
        io.con.GotoXY(1, 1);
        console::CoverCursor(io, Colour::Blue, Colour::White);
        // Rises with the bar, from 265 at the first step to 915 at the last.
        console::Tone(io, static_cast<std::uint16_t>(65 * p + 200));
        console::TimedWait(io, 30);
    }
    io.pc.NoSound();
}

void DrawListFrame(console::Io& io, std::uint8_t language) {
    // This window stays set after the function returns: WriteEntries, WriteTitle and the name
    // entry in ShowScoreList all give their positions relative to it. Clearing it also removes the
    // bar left on its last row.
    io.con.Window(4, 11, 76, 22);
    io.con.TextBackground(Colour::Black);
    io.con.TextColor(Colour::White);
    io.con.ClrScr();
    const platform::PcText levelTitle = language == console::lang::English ? "  Lev.  "_pc : "  Niv.  "_pc;
    io.con.GotoXY(3, 2);
    io.con.Write(FirstWordDutch);
    if (const platform::PcText word = FirstWord.For(language); !word.empty()) {
        io.con.GotoXY(7, 2);
        io.con.Write(word);
    }
    io.con.TextColor(Colour::LightGreen);
    io.con.Write("   Score"_pc);
    io.con.TextColor(Colour::LightBlue);
    io.con.Write(levelTitle);
    io.con.TextColor(Colour::White);
    io.con.Write(SecondWord.For(language));
    io.con.TextColor(Colour::LightGreen);
    io.con.Write("          Score"_pc);
    io.con.TextColor(Colour::LightBlue);
    // The last two blanks are cut because the text starts at column 67: six characters end at
    // column 72, while all eight would run past the window's 73 columns.
    io.con.Write(levelTitle.substr(0, 6));
    io.con.TextColor(Colour::Red);
    io.con.TextBackground(Colour::Black);
    // Drawn after the headings, since the blanks at the end of the left level title reach column
    // 37 and would wipe the divider's piece in that row.
    for (int y = 1; y <= 12; ++y) {
        io.con.GotoXY(37, y);
        io.con.Write(console::FullBlock);
    }
}

void WriteTitle(console::Io& io, platform::PcText text, std::int16_t x) {
    io.con.TextColor(Colour::Red);
    // Row 11 lies below the entries, which end at row 9.
    io.con.GotoXY(x, 11);
    io.con.Write(text);
    ParkCursor(io);
}

void WriteEntries(console::Io& io, const ScoreList& list, const VariantLook& look, std::uint8_t language) {
    const bool frisian = language == console::lang::Frisian;
    for (int k = 1; k <= 12; ++k) {
        const ScoreEntry& entry = list[static_cast<std::size_t>(k - 1)];
        const EntryColumns& columns = ColumnsFor(k);
        const int row = EntryRow(k);
        io.con.TextColor(Colour::Yellow);
        // Falls by 60 with each rank, from 860 for rank 1 to 200 for rank 12.
        console::Tone(io, static_cast<std::uint16_t>(920 - 60 * k));
        console::TimedWait(io, 40);
        io.con.GotoXY(RankColumn(k), row);
        io.con.Write(k);
        // Two blanks bring the name to its column: rank 1 at column 4 puts it at 7, and rank 10,
        // two digits from column 41, puts it at 45. ShowScoreList sets the cursor by
        // EntryColumns::Name, so the two must agree.
        io.con.Write("  "_pc);
        io.con.Write(entry.Name.View());
        // Goes back to write the number again in red; the first time it was written in yellow
        // along with the name.
        io.con.GotoXY(RankColumn(k), row);
        io.con.TextColor(Colour::Red);
        io.con.Write(k);
        // Wider numbers start further left so that they all end in one column.
        io.con.TextColor(Colour::Green);
        // A score of 25 starts at column 27 in the left half and one of 100 at column 26, so both
        // end at column 28.
        const int scoreShift = entry.Score >= 1000 ? 2 : entry.Score >= 100 ? 1 : 0;
        io.con.GotoXY(columns.Score - scoreShift, row);
        io.con.Write(static_cast<long>(entry.Score));
        io.con.TextColor(Colour::Cyan);
        // A two-digit level starts one column earlier, so that its last digit stands under the
        // one-digit levels.
        io.con.GotoXY(entry.Level > 9 ? columns.Level - 1 : columns.Level, row);
        io.con.Write(static_cast<long>(entry.Level));
        ParkCursor(io);
        if (k == 6) WriteTitle(io, frisian ? look.FrisianLeftTitle : look.LeftTitle, look.LeftX);
        if (k == 12) {
            WriteTitle(io, frisian ? look.FrisianRightTitle : look.RightTitle, look.RightX);
            // The tone of the last entry goes on until the right title is written.
            io.pc.NoSound();
        }
    }
}

}  // namespace

int PlaceResult(ScoreList& list, std::int16_t level, std::int16_t total) {
    // Must come before the cast below: a total of -1 would turn into 65535 and take first place.
    if (total <= 0) return 0;
    ScoreEntry entry;
    entry.Score = static_cast<std::uint16_t>(total);
    entry.Level = level;
    entry.Name.Assign("                  "_pc);
    return InsertEntry(list, entry);
}

void ShowScoreList(console::Io& io, std::uint8_t language, console::ScreenSnapshot& snapshot, std::uint16_t mode,
                   std::uint8_t readBackFailed, std::int16_t level, std::int16_t total) {
    // A plain ListAccess loads from and saves to the score files.
    ListAccess files;
    ShowScoreList(io, language, snapshot, mode, readBackFailed, level, total, files);
}

void ShowScoreList(console::Io& io, std::uint8_t language, console::ScreenSnapshot& snapshot, std::uint16_t mode,
                   std::uint8_t readBackFailed, std::int16_t level, std::int16_t total, ListAccess& lists) {
    const VariantLook& look = Variants[mode >= 1 && mode <= 4 ? mode - 1 : 0];
    ScoreList list = lists.Load(mode);
    // Placed before anything is drawn, so the list appears with the new result already in it, its
    // name still blank; the rank also decides which kind of screen is announced and whether a name
    // is asked for.
    const int rank = PlaceResult(list, level, total);
    io.pc.Showing(rank > 0 ? platform::ScreenKind::NameEntry : platform::ScreenKind::AnyKey, language);

    ReadBannerBack(io, snapshot);
    console::DrawBrickWall(io);
    BuildBanner(io, snapshot, look, readBackFailed);
    SweepBar(io, look, language);
    DrawListFrame(io, language);
    WriteEntries(io, list, look, language);

    if (rank > 0) {
        io.con.TextColor(Colour::Yellow);
        io.con.GotoXY(ColumnsFor(rank).Name, EntryRow(rank));
        // Has to be a reference: ReadName fills in the name within `list`, and SaveResult may look
        // for this very element by its address.
        ScoreEntry& entry = list[static_cast<std::size_t>(rank - 1)];
        ReadName(io, entry.Name);
        // The rank that comes back is not used; the screen keeps showing the list as it was
        // loaded, even if the saved one differs by then.
        lists.Save(mode, list, entry);
        return;
    }
    // One key press; a key without a character brings its second code too.
    if (io.pc.ReadKey() == console::Key::Extended && io.pc.KeyPressed()) io.pc.ReadKey();
}

}  // namespace scores
